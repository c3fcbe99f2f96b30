// The class Conflag and new_conflag.
#include "sim/weapons/conflag.h"

#include <algorithm>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/world_local.h"
#include "sim/weapons/vk_light.h"
#include "sim/weapons/weapons_placeholder.h"

// Runs a timed emitter: new_conflag copies a source object's position into a new object, and each
// update then spends frame_delta from two counters, one to the next puff and one to the end of
// life. Puffs are separate fire and smoke objects, announced through their own broadcast flags. A
// burning Conflag that runs out makes a smokeless-flame-free successor before it is killed; the
// successor has the fire flag 0, so the chain stops there. init_conflag_class has to run first,
// since creation is refused without the class.
ClassRecord* class_conflag = nullptr;

namespace {

Symbol* kill_message = nullptr;

WorldData& world_of(ConflagData& data) { return data.aworld.world; }

// spread - r, r below 2 x spread.
int32_t scatter(int32_t spread) {
    // A spread of 1024 draws r from 0 to 2047 and so gives 1024 down to -1023. Zero or less means
    // no scatter, and the doubled span is capped to fit random_int's argument.
    if (spread <= 0) return 0;
    const int64_t span = int64_t{spread} * 2;
    const int32_t r = random_int(static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX)));
    return static_cast<int32_t>(spread - int64_t{r});
}

intptr_t conflag_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ConflagData* data = conflag_data(id);
    if (data == nullptr) return 0;
    WorldData& world = world_of(*data);
    const int32_t ft = frame_delta;
    // At most one puff is made per update, and time left over is dropped: with countdown 3 and a
    // frame of 5 the next wait is the full interval. A new Conflag has countdown 0, so it emits on
    // its first frame of nonzero length.
    if (data->countdown < ft) {
        data->countdown = data->interval;
        const int32_t point[3] = {world.base.x + scatter(world.radius), world.base.y,
                                  world.base.z + scatter(world.radius)};
        // The smoke flag passed here is 0 because the column is made separately below, with or
        // without a fire.
        if (data->fire != 0) new_fire(point, nullptr, CONFLAG_FIRE_SIZE, 0, CONFLAG_FIRE_DURATION, 1);
        new_bsmoke(point, CONFLAG_SMOKE_SIZE, CONFLAG_SMOKE_TIME, 0, nullptr, 1, 0);
    } else {
        data->countdown -= ft;
    }
    if (ft < data->life) {
        data->life -= ft;
        return id;
    }
    if (data->fire != 0) {
        const int32_t interval = data->interval > 0 ? data->interval : 1;
        // This must precede the kill, as new_conflag reads the position from this object. The size
        // 100 / interval gives the same interval back (33 gives 3, then 33 again), and a 5 cs
        // frame gives a life of 80 cs.
        new_conflag(id, world.radius, 16 * ft, 100 / interval, 0);
    }
    send1(id, kill_message);
    return id;
}

intptr_t conflag_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    ConflagData* data = conflag_data(id);
    if (data == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    world_printf(out, "%ld\n%ld\n%ld\n%ld\n", long{data->interval}, long{data->countdown}, long{data->life},
                 long{data->fire});
    return id;
}

intptr_t conflag_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    ConflagData* data = conflag_data(id);
    if (data == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int v[4] = {};
    // All four values are read, in the order they were saved, before one is stored, so a short
    // file leaves these fields as they were.
    for (int& value : v)
        if (!sfread_int(in, &value)) return 0;
    // An interval out of the made range would emit every frame or never.
    data->interval = std::clamp(v[0], CONFLAG_FAST_INTERVAL, 100);
    data->countdown = v[1];
    data->life = v[2];
    data->fire = v[3] != 0 ? 1 : 0;
    return id;
}

intptr_t conflag_video_silent(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

}  // namespace

ConflagData* conflag_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_conflag == nullptr || record->object_class != class_conflag) return nullptr;
    return instance_as<ConflagData>(id);
}

int32_t new_conflag(int32_t source, int32_t spread, int32_t life, int32_t size, int32_t fire) {
    const BaseData* from = base_data(source);
    if (class_conflag == nullptr || from == nullptr) return 0;
    // Copied before new_object, so nothing later relies on the source pointer staying valid.
    const Vector at{from->x, from->y, from->z};
    const int32_t id = new_object(class_conflag);
    ConflagData* data = conflag_data(id);
    if (data == nullptr) return 0;
    WorldData& world = world_of(*data);
    world.base.x = at.x;
    world.base.y = at.y;
    world.base.z = at.z;
    world.radius = spread;
    if (size <= 0) size = 1;
    data->fire = fire;
    data->countdown = 0;
    data->life = life;
    // Size 1 waits 100 cs, size 3 waits 33, and 20 or more waits 5. The size was raised to at
    // least 1 above to keep the division valid.
    data->interval = size > CONFLAG_SLOW_SIZE ? CONFLAG_FAST_INTERVAL : 100 / size;
    attach_object(id);
    video_record_object(id);
    // A life of 500 cs asks for a light of 1500, the extra being the fade time. The sums are made
    // in 64 bits and capped.
    const int64_t light_life = int64_t{life} + CONFLAG_LIGHT_FADE;
    add_light_source(Vector{at.x, static_cast<int32_t>(std::min<int64_t>(int64_t{at.y} + CONFLAG_LIGHT_HEIGHT, INT32_MAX)),
                            at.z},
                     CONFLAG_LIGHT_SHIFT, static_cast<int32_t>(std::min<int64_t>(light_life, INT32_MAX)),
                     CONFLAG_LIGHT_FADE);
    return id;
}

int init_conflag_class() {
    kill_message = getsym("kill");
    class_conflag = create_class(sizeof(ClassRecord), "Conflag", sizeof(ConflagData), class_a_world);
    ClassRecord* c = class_conflag;
    declare_method(c, "update", 1, conflag_update);
    declare_method(c, "save_state", 2, conflag_save_state);
    declare_method(c, "load_state", 2, conflag_load_state);
    declare_method(c, "video_silent", 1, conflag_video_silent);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}
