// Shared by the projectiles' fuzz targets: the animated objects' world with
// the threat model on area 1's grid, a small "weaponry.dat", every effect
// shape the weapons, rockets, trails, flares and explosions use, and the
// weapon, shell, fire, flash, smoke trail and flare classes.
#pragma once

#include <string>

#include "sim/weapons/blstwave.h"
#include "sim/weapons/bsmoke.h"
#include "sim/ai/threat.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/flare.h"
#include "sim/weapons/rotor.h"
#include "sim/weapons/sm_trail.h"
#include "sim/weapons/weapon.h"
#include "tests/fuzz/objects_anim_fuzz.h"

namespace weapons_fuzz {

inline const char* const WEAPONRY =
    "3\nNothing NO_WEAPON_WT 0 0 1 FALSE FALSE 0 NO_BLAST SUN_LIT\n"
    "Gun BULLET_WT 800 6 3 TRUE FALSE 2 TINY_BLAST SELF_LIT\n"
    "Hvyart_shell ARTILLERY_WT 300 70 60 TRUE TRUE 5 ARTY_BLAST SUN_LIT\n";

// The effect shapes, "weaponry.dat" and the weapon, shell, fire and flash
// classes, over a world already set up.
inline void add_weapons(const fuzz::Files& f) {
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-512, -512, 0}, {512, -512, 0}, {512, 512, 0}, {-512, 512, 0}};
    level.polygons = {{0x20, {0, 1, 2, 3}}};
    shapekit::ShapeModel model;
    model.levels.push_back(level);
    const std::string quad = shapekit::write_fsd(model);
    for (const char* name : {"BANG.FSD", "BANG2.FSD", "flame.FSD", "plume.FSD", "water.FSD", "chaff.FSD",
                             "vktrace.FSD", "tracer.FSD", "bomb.FSD", "shel00.fsd", "M_hyd.fsd", "hyd_subm.FSD",
                             "misglow.fsd", "trail.fsd", "trail2.fsd", "trail3.fsd", "trail4.fsd", "flare.fsd",
                             "smokenew.fsd", "sm_flame.fsd", "torus.fsd", "sphere.fsd"})
        fuzz::write_file(f.dir + name, quad.data(), quad.size());
    fuzz::write_file(f.dir + "weaponry.dat", WEAPONRY, std::char_traits<char>::length(WEAPONRY));
    init_weapon_classes();
    init_Ashell_class();
    init_Fire_class();
    init_Flashobj_class();
    init_Sm_trail_class();
    init_Flare_class();
    init_Rotor_class();
    init_BSmoke_class();
    init_BlstWave_class();
}

inline const fuzz::Files& set_up(const char* target) {
    static const fuzz::Files& made = [&]() -> const fuzz::Files& {
        const fuzz::Files& f = objects_fuzz::set_up_animated(target);
        init_Threat_class();
        setup_world_blocks(1);
        new_threater();
        add_weapons(f);
        mark_object_ids();
        return f;
    }();
    return made;
}

}  // namespace weapons_fuzz
