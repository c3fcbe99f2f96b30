// The demo world's classes: what a game's classes do with world files, on a
// small scale. Each reads its record body by key in its fd_read handler,
// joins the world, and writes the same keys back in fd_write, so that a
// saved demo world loads again into the same objects.
//
//   Crate  (World)   :render <low byte of the instance flags> :label "<text>"
//   Beacon (Mobile)  :period <centiseconds> :watch <symbolic name> :blinks <count>
//                    updated every period; :watch may name a later record
//   Marker (World)   :colour ( <red> <green> <blue> ) :note "<text>"
//
// make_demo_classes runs after setup_world. Header only: the demo program,
// its benchmark and the tests include it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"

namespace worldkit {

inline constexpr int DEMO_TEXT_MAX = 31;  // characters of a label or note

struct CrateData {
    WorldData world;
    char label[DEMO_TEXT_MAX + 1];
};

struct BeaconData {
    MobileData mobile;
    int32_t period;   // centiseconds between updates
    int32_t watched;  // object id, or 0
    int32_t blinks;   // updates so far
};

struct MarkerData {
    WorldData world;
    uint8_t colour[3];  // red, green, blue
    char note[DEMO_TEXT_MAX + 1];
};

inline RecordBody* body_of(intptr_t argument) { return reinterpret_cast<RecordBody*>(argument); }

inline void read_text(RecordBody* body, const char* key, char (&out)[DEMO_TEXT_MAX + 1]) {
    if (reader_find_key(body, key)) reader_read_token(body, out, sizeof out);
}

// World's fd_read: the object joins the world.
inline void join_world(int32_t id, intptr_t body) { class_send2(class_world, id, getsym("fd_read"), body); }

inline intptr_t crate_fd_read(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    CrateData* data = instance_as<CrateData>(id);
    if (data == nullptr) return 0;
    int32_t render = 0;
    if (reader_find_key(body_of(body), ":render") && reader_read_int(body_of(body), &render)) {
        data->world.render_flags = static_cast<uint32_t>(render) & 0xFFu;
    }
    read_text(body_of(body), ":label", data->label);
    join_world(id, body);
    return id;
}

inline intptr_t crate_fd_write(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    const CrateData* data = instance_as<CrateData>(id);
    if (data == nullptr) return id;
    const std::string text = ":render " + std::to_string(data->world.render_flags) + " :label \"" + data->label + "\"";
    record_body_append(body_of(body), text.c_str());
    return id;
}

inline intptr_t beacon_fd_read(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    BeaconData* data = instance_as<BeaconData>(id);
    if (data == nullptr) return 0;
    data->period = 100;
    if (reader_find_key(body_of(body), ":period")) reader_read_int(body_of(body), &data->period);
    if (data->period < 1) data->period = 1;
    if (reader_find_key(body_of(body), ":watch")) load_symbolic_id(body_of(body), &data->watched);
    if (reader_find_key(body_of(body), ":blinks")) reader_read_int(body_of(body), &data->blinks);
    data->mobile.world.countdown = data->period;
    data->mobile.world.base.flags |= OBJ_WANTS_UPDATES;
    join_world(id, body);
    return id;
}

inline intptr_t beacon_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BeaconData* data = instance_as<BeaconData>(id);
    if (data == nullptr) return 0;
    ++data->blinks;
    data->mobile.world.countdown = data->period;
    return 1;
}

inline intptr_t beacon_fd_write(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    const BeaconData* data = instance_as<BeaconData>(id);
    if (data == nullptr) return id;
    const BaseData* watched = base_data(data->watched);
    const char* name = watched != nullptr && watched->symbolic_name != nullptr ? watched->symbolic_name->name : "nil";
    const std::string text = ":period " + std::to_string(data->period) + " :watch " + name + " :blinks " +
                             std::to_string(data->blinks);
    record_body_append(body_of(body), text.c_str());
    return id;
}

inline intptr_t marker_fd_read(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    MarkerData* data = instance_as<MarkerData>(id);
    if (data == nullptr) return 0;
    char open[2];
    if (reader_find_key(body_of(body), ":colour") && reader_read_token(body_of(body), open, sizeof open) &&
        std::strcmp(open, "(") == 0) {
        for (uint8_t& c : data->colour) {
            int32_t value = 0;
            if (!reader_read_int(body_of(body), &value)) break;
            c = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
    read_text(body_of(body), ":note", data->note);
    join_world(id, body);
    return id;
}

inline intptr_t marker_fd_write(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    const MarkerData* data = instance_as<MarkerData>(id);
    if (data == nullptr) return id;
    char text[RECORD_BODY_MAX + 1];
    std::snprintf(text, sizeof text, ":colour ( %d %d %d ) :note \"%s\"", data->colour[0], data->colour[1],
                  data->colour[2], data->note);
    record_body_append(body_of(body), text);
    return id;
}

// Crate, Beacon and Marker, made once per world set-up.
inline void make_demo_classes() {
    ClassRecord* crate = create_class(sizeof(ClassRecord), "Crate", sizeof(CrateData), class_world);
    declare_method(crate, "fd_read", 2, crate_fd_read);
    declare_method(crate, "fd_write", 2, crate_fd_write);
    ClassRecord* beacon = create_class(sizeof(ClassRecord), "Beacon", sizeof(BeaconData), class_mobile);
    declare_method(beacon, "fd_read", 2, beacon_fd_read);
    declare_method(beacon, "fd_write", 2, beacon_fd_write);
    declare_method(beacon, "update", 1, beacon_update);
    ClassRecord* marker = create_class(sizeof(ClassRecord), "Marker", sizeof(MarkerData), class_world);
    declare_method(marker, "fd_read", 2, marker_fd_read);
    declare_method(marker, "fd_write", 2, marker_fd_write);
}

}  // namespace worldkit
