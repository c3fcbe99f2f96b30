// Where a gun round meets flat ground: straight down, level from a metre
// up, a flight too short to land, and no flight at all.
#include "sim/weapons/gun_impact.h"

#include <gtest/gtest.h>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/weapon.h"

namespace {

constexpr int32_t M = 1024;

class GunImpactTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup_trig_tables();
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.spacing = 102400;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = 20;
    }
    void TearDown() override { terrain.origin_x = terrain.origin_z = -128128; }
    static Matrix pitched(int32_t pitch) {
        Matrix m = identity_matrix;
        matrix_set_angles(&m, Angles{pitch, 0, 0});
        return m;
    }
    WeaponRow row_{"Vortak_Gun", BULLET_WT, 8200, 6, 300, 1, 0, 2, 0, 0};
};

TEST_F(GunImpactTest, GroundPointsAndMisses) {
    const int32_t ground = get_terrain_height(5000 * M, 5000 * M);
    ASSERT_EQ(ground, 20 * M);
    int32_t out[3] = {};
    // Straight down from 100 m: the point under the gun.
    const Matrix down = pitched(-16384);
    ASSERT_EQ(down.m[7], -4096) << "the third row points down";
    const int32_t high[3] = {5000 * M, 120 * M, 5000 * M};
    ASSERT_EQ(predict_gun_impact(high, &down, &row_, out), 1);
    EXPECT_EQ(out[0], high[0]);
    EXPECT_EQ(out[1], ground);
    EXPECT_EQ(out[2], high[2]);
    // Level from a metre up: it falls short of 500 m ahead, at ground level.
    const Matrix level = identity_matrix;
    const int32_t low[3] = {5000 * M, 21 * M, 5000 * M};
    ASSERT_EQ(predict_gun_impact(low, &level, &row_, out), 1);
    EXPECT_EQ(out[0], low[0]);
    EXPECT_EQ(out[1], ground);
    EXPECT_GT(out[2], low[2] + 100 * M);
    EXPECT_LT(out[2], low[2] + 600 * M);
    // Level from 1000 m: the round's 3 s end before it falls that far.
    const int32_t above[3] = {5000 * M, 1020 * M, 5000 * M};
    EXPECT_EQ(predict_gun_impact(above, &level, &row_, out), 0);
    // No flight time, no row.
    WeaponRow still = row_;
    still.lifetime = 0;
    EXPECT_EQ(predict_gun_impact(low, &level, &still, out), 0);
    EXPECT_EQ(predict_gun_impact(low, &level, nullptr, out), 0);
}

}  // namespace
