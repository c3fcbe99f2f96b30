// Shared by the helicopter's fuzz targets: the world with class Vortak, its
// part shapes (one small shape under every name), a threat object, and a
// helicopter read from a record.
#pragma once

#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "tests/fuzz/objects_fuzz.h"
#include "tools/shapetool/shape_model.h"

namespace heli_fuzz {

// The files a helicopter reads into its work directory: a small shape
// under every part and debris name, "easyheli.dat" and the shatter files.
inline void write_vortak_files(const fuzz::Files& f) {
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-512, 0, -512}, {512, 0, -512}, {0, 512, 0}};
    level.polygons = {{0x20, {0, 1, 2}}};
    shapekit::ShapeModel model;
    model.levels.push_back(level);
    const std::string box = shapekit::write_fsd(model);
    for (const VortakPartRow& row : vortak_part_rows)
        for (const char* name : {row.normal, row.spinning, row.alternative})
            if (name != nullptr)
                for (const std::string& file : {std::string(name), "s" + std::string(name)})
                    fuzz::write_file(f.dir + file, box.data(), box.size());
    for (const char* name : {"vkcol.fsd", "vktail.fsd"})  // the collision shape; the tail thrown off as debris
        fuzz::write_file(f.dir + name, box.data(), box.size());
    // The shadows every helicopter casts, whole and less its broken parts.
    for (const char* name : {"shad_bod.fsd", "shad_rot.fsd", "genshad.fsd"}) fuzz::write_file(f.dir + name, box.data(), box.size());
    for (int mask = 0; mask < 16; ++mask) {
        const std::string name = "vkshad" + std::string(mask < 10 ? "0" : "") + std::to_string(mask) + ".fsd";
        fuzz::write_file(f.dir + name, box.data(), box.size());
    }
    const std::string params = "MAX_G 3.5\nMAX_SPEED 160\nDRAFT_SPEED 3000\n";
    fuzz::write_file(f.dir + "easyheli.dat", params.data(), params.size());
    // Shatter files for the objects read (the default ones by size class) and for the rotors.
    for (const std::string& name : {"default0.sha", "default1.sha", "default2.sha", "default3.sha", "rotors.sha",
                                    "ground.sha"})
        fuzz::write_file(f.dir + name, "0\n", 2);
    shatter_path = f.path;
}

inline void set_up(const char* target) {
    const fuzz::Files& f = objects_fuzz::files(target);
    fuzz::write_file(f.dir + "obj_list.dat", "\"OBJECT_LIST\" 0", 15);
    fuzz::write_file(f.dir + "grthreat.dat", "\"GR_THREAT_LIST\" 0", 18);
    write_vortak_files(f);
    set_shape_dir(f.path);
    set_shape_texture_dir(f.path);
    setup_trig_tables();
    setup_objects();
    setup_world();
    build_random_table();
    init_a_world_class();
    init_a_mobile_class();
    init_object_sounds();
    init_vortak_class();
    ClassRecord* threat = create_class(sizeof(ClassRecord), "Threat", sizeof(AWorldData), class_a_world);
    attach_object(new_object(threat));
    mark_object_ids();
}

// A helicopter named `name` read from `body` (a fatal message throws).
inline int32_t read_vortak(const char* name, const char* body_text, size_t size) {
    static Symbol* fd_read = getsym("fd_read");
    // The threat model the helicopter registers with: the one of the set-up
    // goes with the first run's clear-up, so each run attaches its own.
    if (find_threater() == 0) attach_object(new_object(class_by_name("Threat")));
    RecordBody body{};
    body.size = static_cast<int32_t>(std::min<size_t>(size, RECORD_BODY_MAX));
    std::memcpy(body.text, body_text, static_cast<size_t>(body.size));
    const int32_t id = new_object(class_vortak);
    base_data(id)->symbolic_name = getsym(name);
    getsym(name)->value = make_object_value(id);
    send2(id, fd_read, reinterpret_cast<intptr_t>(&body));
    return id;
}

// A wingman's record (the player's reads its pilot files) read as "Vortak2"
// and standing as the player's helicopter "Vortak1".
inline int32_t read_player() {
    const char body[] = ":Type VORTAK 2 ";
    const int32_t player = read_vortak("Vortak2", body, sizeof body - 1);
    getsym("Vortak1")->value = make_object_value(player);
    return player;
}

// After a run that read the player: the viewer and the player's name free.
inline void clear_player() {
    set_viewer_object(0);
    getsym("Vortak1")->value = make_int_value(0);
}

inline void clear() {
    reset_placeholders();
    kill_all_objects();
    delete_objects_above_mark();
}

}  // namespace heli_fuzz
