/*
 * Draws the sun's lens flare on a 640 by 480 projection with a recording driver installed and
 * checks the polygons that reach it. The drawing code reads its input from shared global state, so
 * the fixture sets the view, sky, settings and random table before each test. A test then aims the
 * sun, draws, and reads back either the recorded fills or the global flare_chain. Vertex positions
 * are in quarter pixels, so x 320 is recorded as 1280.
 */
#include "sim/weapons/lens_flare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dunmoss/maths/sun.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "support/graphics.h"
#include "support/recording_driver.h"

namespace {

using recording_driver::Call;

class Flare : public ::testing::Test {
protected:
    void SetUp() override {
        test_graphics::reset_3d();
        recording_driver::install();
        test_graphics::project_640x480();
        graphics_state.config.render_flags = FLARE_RENDER_FLAGS;
        graphics_state.supported_render_flags = FLARE_RENDER_FLAGS;
        graphics_state.capability_flags = 0;  // a driver without line drawing: the wash shows
        graphics_state.near_distance = 256;
        view_state.viewer_position = {0, 0, 0};
        view_state.viewer_matrix = {};
        view_state.viewer_matrix.m[0] = view_state.viewer_matrix.m[4] = view_state.viewer_matrix.m[8] = 4096;
        render_switches.lens_flare = 1;
        sky.sun_and_moon_visible = 1;
        sun_disc.size = 819200;
        tod.light_level = 256;
        flare_settings = {2, 6, 1};
        flare_chain = {};
        build_flare_falloff();
        // Fixed, scattered values make the chain's rolls the same on each run: entry 1 is 7919,
        // and entry 9 is 71271, cut to 16 bits as 5735.
        for (int i = 0; i < RANDOM_TABLE_SIZE; ++i) random_table[static_cast<size_t>(i)] = (i * 7919) & 0xFFFF;
        random_table_index = 0;
        set_viewer_object(0);
    }
    void TearDown() override { install_null_driver(); }
    // The sun straight ahead, a little right and up, or wherever.
    static void sun_towards(int32_t pitch, int32_t heading) { set_sun_direction(pitch, heading); }
    static std::vector<Call> polygons() { return recording_driver::of(Call::POLYGON); }
};

TEST_F(Flare, FalloffTable) {
    EXPECT_EQ(flare_falloff[0], 255);
    EXPECT_EQ(flare_falloff[219], 1);
    for (int i = 1; i < FLARE_FALLOFF_SIZE; ++i) EXPECT_LE(flare_falloff[i], flare_falloff[i - 1]);
}

TEST_F(Flare, ChainStopsAtEightHundredAndThirtyElements) {
    make_flare_chain(5);
    ASSERT_GT(flare_chain.count, 0);
    EXPECT_LE(flare_chain.count, FLARE_MAX_ELEMENTS);
    EXPECT_EQ(flare_chain.viewer, 5);
    // The chain may reach 800 with its last element only, so each earlier one must lie below it.
    for (int i = 0; i + 1 < flare_chain.count; ++i) EXPECT_LT(flare_chain.elements[i].distance, 800);
    EXPECT_GE(flare_chain.elements[flare_chain.count - 1].distance, 800);
    // Every roll 0: steps of 32, so the chain ends at exactly 800.
    random_table.fill(0);
    make_flare_chain(5);
    EXPECT_EQ(flare_chain.count, 25);
    EXPECT_EQ(flare_chain.elements[24].distance, 800);
    EXPECT_EQ(flare_chain.elements[0].colour, 0xFFB4FAu) << "palette 0 raised by 10, held at 255";
    // -25 >> 1 rounds down to -13, -13 x 8 is -104, and -104 / 48 is cut towards zero to -2, so
    // the size is 6.
    EXPECT_EQ(flare_chain.elements[0].size, 8 + ((0 - 25) >> 1) * 8 / (12 * 4));
}

TEST_F(Flare, SunAtTheCentreFoldsTheChainAndGivesTheStrongestGlare) {
    sun_disc.size = 0;  // no hold above the horizon: the sun exactly ahead
    sun_towards(0, 0);
    draw_lens_flare();
    const auto fills = polygons();
    ASSERT_FALSE(fills.empty());
    // Every glow sits on the centre: each fan triangle has it as a corner.
    // The last fill is the wash.
    int fans = 0;
    for (size_t i = 0; i + 1 < fills.size(); ++i) {
        // The rings are quads without the glow's centre as a corner, so only triangles are tested.
        if (fills[i].vertices.size() != 3) continue;
        ++fans;
        bool centred = false;
        for (const DriverVertex& v : fills[i].vertices) centred |= v.x == 320 * 4 && v.y == 240 * 4;
        EXPECT_TRUE(centred) << i;
    }
    EXPECT_EQ(fans, 6 * flare_chain.count);
    const Call& wash = fills.back();
    EXPECT_EQ(wash.vertices[0].colour.alpha, 255);
    EXPECT_EQ(wash.vertices[2].x, 639 * 4);
    EXPECT_EQ(flare_chain.valid, 1);
}

// Recognises the full-screen quad by two opposite corners, (0, 0) and (2556, 1916) in quarter
// pixels. The vertex count is tested first, so the corners are read only when they exist.
bool is_wash(const Call& c) {
    return c.vertices.size() == 4 && c.vertices[0].x == 0 && c.vertices[0].y == 0 && c.vertices[2].x == 639 * 4 &&
           c.vertices[2].y == 479 * 4;
}

TEST_F(Flare, NoWashOnALineDrawingRendererNoFlareWithoutTheModes) {
    sun_towards(0, 0);
    graphics_state.capability_flags = 0x20000;
    draw_lens_flare();
    ASSERT_FALSE(polygons().empty());
    for (const Call& c : polygons()) EXPECT_FALSE(is_wash(c));
    recording_driver::calls().clear();
    // The configured flags stay as they were; only the renderer's support changes, and that alone
    // must stop every driver call.
    graphics_state.supported_render_flags = 0x80;
    draw_lens_flare();
    EXPECT_TRUE(recording_driver::calls().empty());
}

TEST_F(Flare, BelowTheHorizonTheSourceIsHeldAboveIt) {
    // Tries both signs, so the test does not depend on which pitch puts the sun below the horizon.
    for (int32_t pitch : {3000, -3000}) {
        sun_towards(pitch, 0);
        if (sun_state().direction.y < 0) break;
    }
    const Vector d = sun_state().direction;
    ASSERT_LT(d.y, 0);
    tod.light_level = 16;  // night
    draw_lens_flare();
    ASSERT_FALSE(polygons().empty());
    // The glare as a sun held at height s / 1250 gives it.
    const Vector held{1250 * d.x, 1250 * (sun_disc.size / 1250), 1250 * d.z};
    int32_t px = 0, py = 0, distance = 0;
    // The held height is 1250 x (819200 / 1250) = 1250 x 655 = 818750, as the integer division
    // drops the rest.
    get_screen_coord(held, &px, &py, &distance);
    // Half the sum of the x and y distances from the screen centre, scaled by 639 / 640, picks the
    // falloff entry: 100 pixels off gives 50, then 49.
    const int32_t p = ((std::abs(320 - px) + std::abs(240 - py)) >> 1) * 639 / 640;
    ASSERT_LT(p, FLARE_FALLOFF_SIZE);
    const auto fills = polygons();
    const Call& wash = fills.back();
    ASSERT_TRUE(is_wash(wash));
    // Light level 16 leaves a sixteenth: even the top falloff of 255 gives 255 x 16 / 256 = 15.
    EXPECT_EQ(wash.vertices[0].colour.alpha, flare_falloff[p] * 16 / 256);
    EXPECT_LE(wash.vertices[0].colour.alpha, 15) << "faint at night";
}

TEST_F(Flare, ANewViewerMakesANewChain) {
    sun_towards(-1000, 3000);
    set_viewer_object(11);
    draw_lens_flare();
    ASSERT_EQ(flare_chain.viewer, 11);
    const FlareChain first = flare_chain;
    draw_lens_flare();
    EXPECT_EQ(flare_chain.elements[0].colour, first.elements[0].colour) << "kept for the same viewer";
    set_viewer_object(12);
    draw_lens_flare();
    EXPECT_EQ(flare_chain.viewer, 12);
    // Only one chain is held, so coming back to 11 must build a new one.
    set_viewer_object(11);
    draw_lens_flare();
    EXPECT_EQ(flare_chain.viewer, 11);
    bool same = flare_chain.count == first.count;
    for (int i = 0; same && i < first.count; ++i)
        same = flare_chain.elements[i].colour == first.elements[i].colour &&
               flare_chain.elements[i].size == first.elements[i].size;
    EXPECT_FALSE(same) << "the old chain does not come back";
    set_viewer_object(0);
}

TEST_F(Flare, GlowVertices) {
    const FlareGlow glow{100, 100, 20, 30, 16, 80, 0};
    draw_flare_glow(glow, 0x804020u, 100, 100);  // the sun on the glow's centre
    const auto fills = polygons();
    ASSERT_EQ(fills.size(), 12u);
    // A fan: the centre with the element colour and the centre alpha, the
    // corners brightened by (S - F) x 50 / S, S = 240 + 640, F = 20.
    auto at = [](const Call& c, int32_t x, int32_t y) -> const DriverVertex* {
        // Finds a corner by its position, so the checks do not depend on vertex order; null means
        // the fill has no such corner.
        for (const DriverVertex& v : c.vertices)
            if (v.x == x * 4 && v.y == y * 4) return &v;
        return nullptr;
    };
    const DriverVertex* centre = at(fills[0], 100, 100);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->colour.alpha, 16);
    EXPECT_EQ(centre->colour.red, 0x80);
    EXPECT_EQ(centre->colour.blue, 0x20);
    const DriverVertex* top = at(fills[0], 100, 80);
    ASSERT_NE(top, nullptr);
    const int32_t brighten = (880 - 20) * 50 / 880;
    const int32_t g = 2 * (0 - 20);  // the corner is farther from the sun than the centre
    // The brightening is 860 x 50 / 880 = 48 and g is -40, so red is 128 + 40 + 48 = 216. Blue
    // shows the order: 32 - 40 is held at 0 before the 48 is added, giving 48 and not 40.
    EXPECT_EQ(top->colour.red, std::clamp(0x80 - g, 0, 255) + brighten);
    EXPECT_EQ(top->colour.green, 0x40 + brighten);
    EXPECT_EQ(top->colour.blue, std::clamp(0x20 + g, 0, 255) + brighten);
    EXPECT_EQ(top->colour.alpha, 80);
    // The ring: inner corners at the edge alpha, outer ones at 0, shifted
    // by m - F without brightening.
    const Call& ring = fills[6];
    ASSERT_EQ(ring.vertices.size(), 4u);
    const DriverVertex* inner_top = at(ring, 100, 80);
    const DriverVertex* outer_top = at(ring, 100, 70);
    ASSERT_NE(inner_top, nullptr);
    ASSERT_NE(outer_top, nullptr);
    EXPECT_EQ(inner_top->colour.alpha, 80);
    // The same point (100, 80) has red 216 in the fan but 148 in the ring.
    EXPECT_EQ(inner_top->colour.red, 0x80 + 20);
    EXPECT_EQ(outer_top->colour.alpha, 0);
    EXPECT_EQ(outer_top->colour.red, 0x80 + 30);
    // The next corner is 60 degrees round the hexagon: 887 and 512 over 1024 are the sine and
    // cosine, giving (117, 90).
    EXPECT_NE(at(fills[0], 100 + ((887 * 20) >> 10), 100 - ((512 * 20) >> 10)), nullptr);

}

}  // namespace
