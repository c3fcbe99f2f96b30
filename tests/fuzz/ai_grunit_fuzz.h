// Shared by the ground unit's fuzz targets: the animated objects' world with
// the Threat on area 1's grid, the class Grunit, one guidance system
// ("sight") and a unit parameter file "unit.prm" in the work directory.
#pragma once

#include <cstring>

#include "dunmoss/runtime/symbols.h"
#include "sim/ai/grunit.h"
#include "sim/ai/threat.h"
#include "sim/weapons/guidance.h"
#include "tests/fuzz/objects_anim_fuzz.h"

namespace grunit_fuzz {

inline const fuzz::Files& set_up(const char* target) {
    static const fuzz::Files& made = [&]() -> const fuzz::Files& {
        const fuzz::Files& f = objects_fuzz::set_up_animated(target);
        const char prm[] = "PARAM_FILE_VERSION 1\nSTRENGTH 50\nGUIDANCE sight\nMAX_SPEED 10\nTYPE TRUCK 1\nEND\n";
        fuzz::write_file(f.dir + "unit.prm", prm, sizeof prm - 1);
        init_Threat_class();
        setup_world_blocks(1);
        init_Grunit_class();
        GuidanceSystem sight{};
        std::strcpy(sight.name, "sight");
        sight.scan_interval = 100;
        sight.range = 2048000;
        guidance_table.push_back(sight);
        mark_object_ids();
        return f;
    }();
    return made;
}

// A few frames of the unit in a squad of its own (a stand-in leader).
inline void run_frames(int32_t id) {
    GrunitData* unit = grunit_data(id);
    if (unit == nullptr) return;
    unit->sarge = id;
    for (int frame = 0; frame < 3; ++frame) update_world_objects();
}

}  // namespace grunit_fuzz
