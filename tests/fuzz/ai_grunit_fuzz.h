// Shared by the ground unit's fuzz targets: the animated objects' world with
// the Threat on area 1's grid, the class Grunit, one guidance system
// ("sight") and a unit parameter file "unit.prm" in the work directory;
// infantry when a target asks for it.
#pragma once

#include <cstring>
#include <string>

#include "dunmoss/files/tokens.h"

#include "dunmoss/runtime/symbols.h"
#include "sim/ai/grunit.h"
#include "sim/ai/man.h"
#include "sim/weapons/ground_weapon.h"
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

// Infantry on top: the class Man, its default weapon and guidance systems
// and an animation set "man.dat" on the crate's lid animation.
inline void add_men(const fuzz::Files& f) {
    static const bool done = [&] {
        init_Grunit_class();
        init_Man_class();
        GrWeaponSystem gun{};
        std::strcpy(gun.name, "mangun");
        gun.max_range = 600 * 1024;
        gun.upper_bound = 200 * 1024;
        gun.muzzle_speed = 800;
        gr_weapon_table.push_back(gun);
        GuidanceSystem guide{};
        std::strcpy(guide.name, "manguide");
        guide.scan_interval = 100;
        guide.range = 800 * 1024;
        guidance_table.push_back(guide);
        const char set[] = "PARAM_FILE_VERSION 1\nSTRENGTH 5\nRUN_SPEED 10\nDEADSHAPE crate.fsd\n"
                           "FKF 3 STAWAL lid.fkf WAL lid.fkf STADIE lid.fkf\nEND\n";
        fuzz::write_file(f.dir + "man.dat", set, sizeof set - 1);
        return true;
    }();
    (void)done;
}

// The Animate part of a snapshot of a new object of the class (after the
// class name): the well-formed start that state fuzzing builds on.
inline std::string animate_part(const fuzz::Files& f, ClassRecord* c) {
    const int32_t id = new_object(c);
    FileHandle* out = sfopen(f.path, "part.txt", "w");
    class_send2(class_animate, id, getsym("save_state"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    delete_object(id);
    FileHandle* in = sfopen(f.path, "part.txt", "r");
    std::string text;
    for (int ch = sfgetc(in); ch >= 0; ch = sfgetc(in)) text += static_cast<char>(ch);
    sfclose(in);
    return text.substr(text.find('\n') + 1);
}

// A few frames of the unit in a squad of its own (a stand-in leader).
inline void run_frames(int32_t id) {
    GrunitData* unit = grunit_data(id);
    if (unit == nullptr) return;
    unit->sarge = id;
    for (int frame = 0; frame < 3; ++frame) update_world_objects();
}

}  // namespace grunit_fuzz
