// Shared by the fuzz targets of roads, lights and fires: the world with the
// game bases, the road, light, marker, fire and light-manager classes, a
// "runway" directory over the work directory, and the fatal exit turned
// into an exception (objects_fuzz.h).
#pragma once

#include <cstring>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/scenery/roads.h"
#include "sim/scenery/scenery_lights.h"
#include "sim/weapons/conflag.h"
#include "sim/weapons/vk_light.h"
#include "tests/fuzz/objects_fuzz.h"

namespace scenery_lights_fuzz {

inline const fuzz::Files& set_up(const char* target) {
    static const fuzz::Files& f = [&]() -> const fuzz::Files& {
        const fuzz::Files& files = objects_fuzz::files(target);
        fuzz::write_file(files.dir + "obj_list.dat", "\"OBJECT_LIST\" 0", 15);
        fuzz::write_file(files.dir + "grthreat.dat", "\"GR_THREAT_LIST\" 0", 18);
        runway_path = files.path;
        setup_trig_tables();
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        init_object_sounds();
        init_lighting();
        for (auto init : {init_minimal_class, init_groundob_class, init_wpt_class, init_road_class, init_target_class,
                          init_colt_class, init_citylite_class, init_runway_lights_class, init_clearing_class,
                          init_conflag_class, init_vk_light_class})
            init();
        mark_object_ids();
        return files;
    }();
    return f;
}

// Objects made during a run go; the light table is emptied.
inline void tidy() {
    kill_all_objects();
    delete_objects_above_mark();
    free_pathnet();
    clear_lights();
}

}  // namespace scenery_lights_fuzz
