/*
 * Drives the horizon and ground routines through their global state and reads the results back out
 * of it. A test writes horizon_state (colours, mono switch, vertices), calls a routine such as
 * build_horizon_colour_table or reset_horizon_polys, and compares the fields left behind. Colours,
 * mono switch and render target have to be in place before the table is built, since its form
 * depends on them. This state outlives a test, so the fixture puts the shared switches back around
 * each one.
 */
#include "dunmoss/scene/horizon.h"

#include <gtest/gtest.h>

#include <array>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/pixfmt.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"

namespace {

// Sky pure blue, horizon grey 200, ground pure green.
constexpr std::array<uint32_t, 3> standard_colours = {0xFF0000FFu, 0xFFC8C8C8u, 0xFF00FF00u};

class HorizonTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        horizon_state.colours = standard_colours;
        horizon_state.mono = false;
        graphics_state.driver_kept->render_target = nullptr;
    }
    void TearDown() override {
        // The pixel format test leaves this pointing at a surface on its own stack, so the pointer
        // has to be dropped before another test can read through it.
        graphics_state.driver_kept->render_target = nullptr;
        horizon_state.mono = false;
    }
};

TEST_F(HorizonTest, GroundSwitchReturnsThePreviousSettingAndEmptiesTheGround) {
    install_null_driver();
    init_view();
    static Vector points[] = {{0, 0, 0}};
    static int32_t index[] = {0};
    static ShapePolygon polygon = {nullptr, 1, index, {0, 0, 4096}, nullptr};
    static ShapePolygon* table[] = {&polygon};
    static ViewShape shape = {1, points, 1, table, nullptr, {}, {}, 0, 10};
    // This single element is what the first row below counts, and what the pool check at the end
    // expects to be given back.
    list_append(reinterpret_cast<ListItem>(new_shape_instance(&shape, {0, 0, 0}, nullptr, 0, 0)),
                ground_elements());
    ground_rebuild_requested = 0;

    struct Step {
        int on, previous, elements_after, rebuild_after;
    };
    // The rows form one sequence and rely on the ground being on at entry. Switching on what is
    // already on keeps the element, switching off empties the list, switching off again changes
    // nothing, and only the change from off to on asks for a rebuild. The last row leaves the
    // ground on, as it was found.
    const std::array<Step, 4> steps = {{{1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 1}}};
    for (const Step& s : steps) {
        EXPECT_EQ(set_ground_enabled(s.on), s.previous);
        EXPECT_EQ(list_count(ground_elements()), s.elements_after);
        EXPECT_EQ(ground_rebuild_requested, s.rebuild_after);
    }
    // Records in use is the total less the free ones; zero means that emptying the list also
    // released the element to its pool.
    EXPECT_EQ(view_pool_counts().elements.records - view_pool_counts().elements.free, 0);
    clear_view();
}

TEST_F(HorizonTest, ResetPutsTheStandardHeightsBackExceptInMonoForm) {
    // Two heights are spoilt in different quads, one above and one below the horizon, so that a
    // reset which misses a quad or a sign shows up.
    horizon_state.vertices[0][1].y = 5000;
    horizon_state.vertices[4][2].y = -300;
    horizon_state.mono = true;
    reset_horizon_polys();
    EXPECT_EQ(horizon_state.vertices[0][1].y, 5000);
    horizon_state.mono = false;
    reset_horizon_polys();
    for (int q = 0; q < HORIZON_QUADS; ++q) {
        for (int k = 0; k < 4; ++k) {
            const int32_t y = horizon_state.vertices[q][k].y;
            // Any standard height passes here, whichever corner it is on; the two exact checks
            // after the loop pin the corners that were spoilt.
            EXPECT_TRUE(y == 0 || y == 2000 || y == -2000 || y == 10500 || y == -10500) << y;
            EXPECT_EQ(horizon_state.view_points[q][k], horizon_state.vertices[q][k]);
        }
    }
    EXPECT_EQ(horizon_state.vertices[0][1].y, 2000);
    EXPECT_EQ(horizon_state.vertices[4][2].y, -10500);
}

TEST_F(HorizonTest, QuadFormTakesTheColoursAtItsCorners) {
    build_horizon_colour_table();
    const auto& c = horizon_state.corner_colours;
    // Corners 1 and 2 of the first quad take colour 0 and corners 0 and 3 take colour 1, so the
    // quad blends from one to the other.
    EXPECT_EQ(c[0], (std::array<uint32_t, 4>{standard_colours[1], standard_colours[0], standard_colours[0],
                                             standard_colours[1]}));
    EXPECT_EQ(c[1][1], standard_colours[2]);
    EXPECT_EQ(c[3][2], standard_colours[0]);
    EXPECT_EQ(c[5][0], standard_colours[2]);
}

// Entries 0 and 128 are the first and second colours, 64 halfway between
// sky and horizon, 192 halfway between horizon and ground; 16-bit pixels
// fill both halves of each word.
TEST_F(HorizonTest, MonoTableIsInTheScreensPixelFormat) {
    struct Layout {
        const char* name;
        PackPixel pack;
        std::array<uint32_t, 4> expected;  // entries 0, 64, 128, 192
    };
    // In entry 64 red is halfway from 0 to 200, which is 100. Packed to five bits that is 100 >> 3
    // = 12, the top field of 0x633C; green in six bits is 100 >> 2 = 25.
    const std::array<Layout, 2> layouts = {{
        {"565", pack_565, {0x001Fu, 0x633Cu, 0xCE59u, 0x670Cu}},
        {"555", pack_x555, {0x001Fu, 0x319Cu, 0x6739u, 0x338Cu}},
    }};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        sSurface screen{};
        screen.format.format = 16;
        screen.format.pack = layout.pack;
        // The table builder takes its pixel format from the render target, so the target must be
        // set before the call.
        graphics_state.driver_kept->render_target = &screen;
        horizon_state.mono = true;
        build_horizon_colour_table();
        ASSERT_NE(horizon_state.colour_table, nullptr);
        const std::array<int, 4> entries = {0, 64, 128, 192};
        for (size_t i = 0; i < entries.size(); ++i) {
            const uint32_t v = horizon_state.colour_table[entries[i]];
            EXPECT_EQ(v & 0xFFFF, layout.expected[i]) << "entry " << entries[i];
            EXPECT_EQ(v >> 16, v & 0xFFFF);
        }
    }
}

// The uniform marks compare whole words; entry 255 is horizon + (ground -
// horizon) x 127 / 128 per channel, one step short of the ground colour.
TEST_F(HorizonTest, UniformMarksAndTheLastEntry) {
    struct Case {
        std::array<uint32_t, 3> colours;
        bool sky_is_horizon, horizon_is_ground;
    };
    const Case cases[] = {
        {{0xFF102030u, 0xFF102030u, 0xFF102030u}, true, true},
        {{0xFF102030u, 0xFE102030u, 0xFE102030u}, false, true},  // the fourth byte counts
        {{0xFF102030u, 0xFF102030u, 0xFF00FF00u}, true, false},
    };
    for (const Case& c : cases) {
        horizon_state.colours = c.colours;
        build_horizon_colour_table();
        EXPECT_EQ(horizon_state.sky_is_horizon, c.sky_is_horizon);
        EXPECT_EQ(horizon_state.horizon_is_ground, c.horizon_is_ground);
    }
    horizon_state.colours = standard_colours;
    horizon_state.mono = true;
    build_horizon_colour_table();
    ASSERT_NE(horizon_state.colour_table, nullptr);
    // With no render target the entry stays a 32-bit colour. Red goes from 200 towards 0: 200 x
    // 127 / 128 is 198 after truncation, leaving 2. Green goes from 200 towards 255: 55 x 127 /
    // 128 is 54, giving 254, or 0xFE.
    EXPECT_EQ(horizon_state.colour_table[255], 0xFF02FE02u);
    EXPECT_EQ(horizon_state.colour_table[0], standard_colours[0]);
}

TEST_F(HorizonTest, GroundTexturePathReturnsThePreviousOne) {
    // The address is only a marker to compare with and must not be followed; the second call puts
    // the old path back, so the marker does not outlive the test.
    FilePath* a = reinterpret_cast<FilePath*>(0x10);
    FilePath* old = set_ground_texture_path(a);
    EXPECT_EQ(ground_texture_path(), a);
    EXPECT_EQ(set_ground_texture_path(old), a);
}

}  // namespace
