// Shared by the enemy helicopters' fuzz targets: a guidance system and the
// two ground weapon systems the demo type names, one flight type, and the
// object tables.
#pragma once

#include <cstring>

#include "sim/ai/eniheli.h"
#include "sim/heli/flier.h"
#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/guidance.h"
#include "tests/fuzz/objects_fuzz.h"

namespace eniheli_fuzz {

inline const fuzz::Files& set_up(const char* target) {
    const fuzz::Files& f = objects_fuzz::files(target);
    fuzz::write_file(f.dir + "obj_list.dat", "\"OBJECT_LIST\" 0", 15);
    fuzz::write_file(f.dir + "grthreat.dat", "\"GR_THREAT_LIST\" 0", 18);
    GuidanceSystem g{};
    std::strcpy(g.name, "enisight");
    guidance_table = {g};
    GrWeaponSystem gun{}, missile{};
    std::strcpy(gun.name, "enigun");
    gun.max_range = 1200 * 1024;
    std::strcpy(missile.name, "enimsl");
    missile.max_range = 4000 * 1024;
    gr_weapon_table = {gun, missile};
    return f;
}

}  // namespace eniheli_fuzz
