// Shared by the projectile and explosion tests: the animated-object fixture
// (Explode, shapes, the viewer at the origin looking along +z) with the
// threat model on area 1's grid, a small "weaponry.dat", every effect shape
// as a small quad, the weapon classes, and a target class that records the
// blasts offered to it and the suppress calls it gets.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "dunmoss/world/world_local.h"
#include "sim/ai/threat.h"
#include "sim/objects/anim_fixture.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/conflag.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/weapon.h"
#include "sim/weapons/weapon_hits.h"
#include "sim/weapons/weapons_placeholder.h"

namespace weapons_test {

using namespace anim_test;

inline constexpr int32_t M = 1024;

// Rows by position: 1 the gun round, 2 a friendly gun, 5 and 7 the missiles.
inline const char* const WEAPONRY = R"(# test table
12
Nothing NO_WEAPON_WT 0 0 1 FALSE FALSE 0 NO_BLAST SUN_LIT
Gun BULLET_WT 800 6 3 TRUE FALSE 2 TINY_BLAST SELF_LIT
Ground_Gun BULLET_WT 700 4 3 FALSE FALSE 1 NO_BLAST SELF_LIT
Sub_shell SHELL_WT 300 8 4 TRUE TRUE 2 SMALL_BLAST SUN_LIT
Sub_rocket HYDRA_WT 600 10 60 TRUE TRUE 2 ROCKET_BLAST SUN_LIT
Laser_missile HELLFIRE_WT 420 60 200 TRUE TRUE 3 HELL_BLAST SUN_LIT
Iron_bomb CHARGE_WT 0 80 60 TRUE TRUE 4 BOMB_BLAST SUN_LIT
Air_missile GUIDED_WT 720 40 150 TRUE TRUE 3 LTSAM_BLAST SUN_LIT
Vortak_Rocket ROCKET_WT 650 20 60 TRUE TRUE 2 SHELL_BLAST SUN_LIT
Hvyart_shell ARTILLERY_WT 300 70 60 TRUE TRUE 5 ARTY_BLAST SUN_LIT
Hvy_SAM GUIDED_WT 900 60 250 TRUE TRUE 5 HVYSAM_BLAST SUN_LIT
Cannon_shell EXPLOSIVE_BULLET_WT 600 10 4 TRUE FALSE 1 BLET_BLAST SELF_LIT
)";
enum : int32_t { ROW_NOTHING, ROW_GUN, ROW_GROUND_GUN, ROW_LASER = 5, ROW_BOMB = 6, ROW_AIR = 7, ROW_ROCKET = 8,
                 ROW_ARTY = 9, ROW_CANNON = 11 };

struct Offer {
    int32_t object;
    BlastOffer offer;
};
inline std::vector<Offer> offers;
inline std::vector<int32_t> suppressed;
inline int32_t accept_answer = 0;

inline intptr_t record_offer(int32_t id, intptr_t record, intptr_t, intptr_t, intptr_t) {
    offers.push_back({id, *reinterpret_cast<const BlastOffer*>(record)});
    return accept_answer;
}
inline intptr_t record_suppress(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    suppressed.push_back(id);
    return 0;
}

class WeaponsFixture : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        // Shapes are found whatever the case of their names: one flame file
        // serves both spellings the weapons use.
        for (const char* name : {"BANG.FSD", "BANG2.FSD", "flame.FSD", "plume.FSD", "water.FSD", "chaff.FSD",
                                 "vktrace.FSD", "tracer.FSD", "bomb.FSD", "shel00.fsd"})
            write(std::string("shapes/") + name, shapekit::write_fsd(quad(512)));
        write("data/weaponry.dat", WEAPONRY);
        ASSERT_EQ(init_Threat_class(), 1);
        setup_world_blocks(1);
        threater_ = new_threater();
        ASSERT_EQ(init_weapon_classes(), 1);
        ASSERT_EQ(init_Ashell_class(), 1);
        ASSERT_EQ(init_Fire_class(), 1);
        ASSERT_EQ(init_Flashobj_class(), 1);
        target_ = derive_class(class_a_mobile, "Target");
        declare_method(target_, "vk_hit", 4, record_hit);
        declare_method(target_, "accept_blast", 2, record_offer);
        declare_method(target_, "suppress", 1, record_suppress);
        offers.clear();
        suppressed.clear();
        accept_answer = 0;
        hits.clear();
        game_time = 1000;
        frame_delta = 1;
        network_game_flag = 0;
        reset_placeholders();
    }
    void TearDown() override {
        for (ClassRecord* c : {class_weapon, class_bomb, class_bullet, class_shell, class_rocket, class_guided,
                               class_hellfire, class_ashell, class_fire, class_flashobj, class_conflag, class_threat, target_})
            retired().push_back(c);
        kill_all_objects();
        for (int32_t id : loose_)
            if (object_record(id) != nullptr) delete_object(id);
        loose_.clear();
        if (threat_data(threater_) != nullptr) delete_object(threater_);
        getsym("Threater")->value = make_int_value(0);
        terrain.origin_x = terrain.origin_z = -128128;
        weapon_data.clear();
        set_viewer_object(0);
        AnimFixture::TearDown();
    }

    // A target of a side at a point, filed in its block.
    int32_t target(int32_t side, int32_t x, int32_t y, int32_t z) {
        const int32_t id = make(target_, x, y, z);
        common_record(id)->side = side;
        add_obj_to_block(id, get_block_index(x, z), side);
        loose_.push_back(id);
        return id;
    }
    // A plain Weapon released from `at` along the matrix.
    int32_t launch(int32_t firer, const Vector& at, const Matrix& matrix, int32_t row) {
        const int32_t id = new_object(class_weapon);
        const int32_t p[3] = {at.x, at.y, at.z};
        EXPECT_EQ(release_weapon(weapon_instance(id), firer, p, &matrix, row), 1);
        attach_object(id);
        return id;
    }
    static WeaponData& weapon(int32_t id) { return *weapon_instance(id); }
    static int32_t* velocity(int32_t id) { return weapon_words(weapon(id)) + WEAPON_VELOCITY_WORD; }
    static bool gone(int32_t id) {
        const BaseData* b = base_data(id);
        return b == nullptr || (b->flags & OBJ_DYING) != 0;
    }
    // The live explosions of class Explode (not Fire).
    static std::vector<int32_t> explosions(ClassRecord* c = class_explode) {
        std::vector<int32_t> out;
        for (int32_t id = 1; id < object_table_size(); ++id) {
            const ObjectRecord* r = object_record(id);
            if (r != nullptr && r->object_class == c && !gone(id)) out.push_back(id);
        }
        return out;
    }
    // The window's ground at `metres` over samples 0..255 (100 m apart).
    static void flat_ground(int16_t metres) {
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.spacing = 102400;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = metres;
    }
    static Matrix heading_matrix(int32_t heading) {
        Matrix m = identity_matrix;
        matrix_set_angles(&m, Angles{0, heading, 0});
        return m;
    }

    ClassRecord* target_ = nullptr;
    int32_t threater_ = 0;
    std::vector<int32_t> loose_;
};

}  // namespace weapons_test
