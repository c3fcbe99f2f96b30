// Shared by the animated objects' fuzz targets: the world with the game
// bases and the classes Explode, Animate, Anim2d, Dead, Rock, Dieing and
// Debris, 5-point shapes "crate.fsd" and "rotshat.fsd" and the animation
// "lid.fkf" in the work directory, which also serves as "anim" and "anim2d".
#pragma once

#include <string>

#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/anim2d.h"
#include "sim/objects/animate.h"
#include "sim/scenery/wrecks.h"
#include "sim/weapons/explode.h"
#include "tests/fuzz/objects_fuzz.h"
#include "tools/shapetool/shape_model.h"

namespace objects_fuzz {

inline const fuzz::Files& set_up_animated(const char* target) {
    static const fuzz::Files& made = [&]() -> const fuzz::Files& {
        const fuzz::Files& f = files(target);
        shapekit::ShapeLevel level;
        level.range = 1000;
        level.points = {{-512, 0, -512}, {512, 0, -512}, {512, 0, 512}, {-512, 0, 512}, {0, 1024, 0}};
        level.polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 3, 4}}};
        shapekit::ShapeModel model;
        model.levels.push_back(level);
        const std::string shape = shapekit::write_fsd(model);
        const std::string lid = "KVRAnimation 1 1 0 40\nn \"lid\" 5 0 0 0 0\n0 0 0 0 0\n20 0 0 2000 0\n0 End\n";
        for (const char* name : {"crate.fsd", "rotshat.fsd"}) fuzz::write_file(f.dir + name, shape.data(), shape.size());
        fuzz::write_file(f.dir + "lid.fkf", lid.data(), lid.size());
        fuzz::write_file(f.dir + "obj_list.dat", "\"OBJECT_LIST\" 0", 15);
        fuzz::write_file(f.dir + "grthreat.dat", "\"GR_THREAT_LIST\" 0", 18);
        set_shape_dir(f.path);
        set_shape_texture_dir(f.path);
        anim_path = anim2d_path = f.path;
        setup_trig_tables();
        setup_objects();
        setup_world();
        build_random_table();
        init_view();
        init_a_world_class();
        init_a_mobile_class();
        init_Explode_class();
        init_animate_class();
        init_anim2d_class();
        init_dead_class();
        init_rock_class();
        init_dieing_class();
        init_debris_class();
        mark_object_ids();
        return f;
    }();
    return made;
}

// Ends a run: every object made by it goes, and the caches.
inline void clear_animated() {
    kill_all_objects();
    delete_objects_above_mark();
    free_animations();
    free_anim2d_defs();
}

}  // namespace objects_fuzz
