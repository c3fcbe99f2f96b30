// Shared by the destructible scenery's fuzz targets: the animated objects'
// world with the world blocks of area 1, the classes Animcult (and kin) and
// Rearm_Site, and the seven helipad shapes in the work directory.
#pragma once

#include <string>

#include "sim/ai/threat.h"
#include "sim/scenery/animcult.h"
#include "sim/scenery/rearm_site.h"
#include "sim/scenery/rearm_site_local.h"
#include "tests/fuzz/objects_anim_fuzz.h"

namespace cultural_fuzz {

inline const fuzz::Files& set_up(const char* target) {
    static const fuzz::Files& made = [&]() -> const fuzz::Files& {
        const fuzz::Files& f = objects_fuzz::set_up_animated(target);
        shapekit::ShapeLevel level;
        level.range = 1000;
        level.points = {{-4096, 0, -4096}, {4096, 0, -4096}, {4096, 0, 4096}, {-4096, 0, 4096}, {0, 512, 0}};
        level.polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 3, 4}}};
        shapekit::ShapeModel model;
        model.levels.push_back(level);
        const std::string pad = shapekit::write_fsd(model);
        for (const char* name : {"Helipad.fsd", "Helipads.fsd", "Heli_d.fsd", "Heli_red.fsd", "Heli_rs.fsd",
                                 "Heli_blu.fsd", "Heli_bs.fsd"})
            fuzz::write_file(f.dir + name, pad.data(), pad.size());
        init_Threat_class();
        setup_world_blocks(1);
        new_threater();
        init_animcult_class();
        init_rearm_site_class();
        mark_object_ids();
        return f;
    }();
    return made;
}

inline void clear() {
    objects_fuzz::clear_animated();
    forget_rearm_site_shapes();
}

}  // namespace cultural_fuzz
