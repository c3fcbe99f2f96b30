// Heat sources: the whiteout of a fresh source (255, 127 at 250 ms, 0 from
// 500 ms), the background held at 0 to 1100 ms and recovering (143 at
// 2000 ms, 255 once it expires), sources too near the edge or too far,
// a launch flash only as the player's helicopter sees it, the switch, the
// animation cell held past the atlas; the shapes drawn green over the scene
// in the thermal view only, and the green wash only with translucent fills.
#include <gtest/gtest.h>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/common/draw_2d.h"
#include "sim/environment/effect_colour.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/cockpit2d.h"
#include "sim/heli/cockpit_draw.h"
#include "support/recording_driver.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

constexpr int32_t AHEAD = 100 * M;  // 100 m along the view

// Tests share global state (graphics settings, the heat switch, the thermal view flag, the
// viewer), so SetUp gives each one the same 640 x 480 view and TearDown puts the globals back. A
// typical test adds a source with ahead(), ages it with run() and then reads the levels or the
// recorded polygons.
class IrSourceTest : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        setup_trig_tables();
        ASSERT_EQ(init_Irwhiteout_class(), 1);
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        graphics_state.near_distance = 256;
        set_view_centre(320, 240);
        view_projection.zoom1024 = 1024;  // 256 px per unit of x / z
        graphics_state.far_distance = 10240000;
        // The window bounds are inclusive. With the centre at 320 the right edge lies about 320 px
        // away, which is what the edge distances in the visibility cases are reckoned from.
        set_projection_window(0, 639, 0, 479);
        shapekit::ShapeModel heat = quad(2048);  // seen from either side
        // The same four corners in reverse order make a second face pointing the other way.
        heat.levels[0].polygons.push_back({0x20, {3, 2, 1, 0}});
        write("shapes/heat.fsd", shapekit::write_fsd(heat));
        heat_effects_switch = 1;
    }
    void TearDown() override {
        heat_effects_switch = 1;
        ir_view = 0;
        graphics_state.config = ScreenConfig{};
        // Some tests install the recording driver; this replaces it so that later tests don't draw
        // into it.
        install_null_driver();
        set_viewer_object(0);
        make_player_helicopter(0);
        set_view_zoom(1.0f);
        retired().push_back(class_irwhiteout);
        WeaponsFixture::TearDown();
    }
    // Updates for `ms` of frames of 10 ms.
    static void run(int32_t ms) {
        // The object is looked up anew for each frame because tests kill it and a later source
        // brings another. With 10 ms frames run(250) sends 25 updates; run(0) sends none.
        for (int32_t t = 0; t < ms; t += frame_ms) send1(irwhiteout_object(), getsym("update"));
    }
    // A source ahead whose screen x lies `px` right of the centre.
    static void ahead(int32_t px, int32_t depth = AHEAD, ShapeLOD* shape = nullptr) {
        // Inverts the projection of 256 px per unit of x / z: 220 px at a depth of 102400 gives x
        // = 88000. The product is taken in 64 bits because a large offset at a great depth would
        // overflow 32.
        const int32_t at[3] = {static_cast<int32_t>(int64_t{px} * depth / 256), 0, depth};
        add_ir_source(at, shape, 1.0f);
    }
    // A source with the test's quad straight ahead, its instance made by the
    // world's draw pass in the thermal view.
    ViewElement* drawn_source() {
        // The thermal view must be on before the draw pass, since no instance is made outside it.
        // front() is the oldest source, so when a test has already added one, that one's element
        // is returned. It can be null, which callers check first.
        ahead(0, AHEAD, get_shape("heat.fsd"));
        ir_view = 1;
        run(10);
        draw_world_objects();
        return ir_sources()->front().element;
    }
    // Clears the earlier calls first, so polygons() afterwards holds the overlay's output alone.
    static void overlay_frame() {
        recording_driver::calls().clear();
        draw_ir_sources();
    }
    // The polygons drawn in the overlay step: heat shapes, then the wash.
    static std::vector<recording_driver::Call> polygons() { return recording_driver::of(recording_driver::Call::POLYGON); }
};

TEST_F(IrSourceTest, WhiteoutOfAFreshSourceInView) {
    ahead(0);
    run(10);
    EXPECT_EQ(ir_whiteout_level(), 255) << "created this frame";
    // The first 10 ms update counts as age 0, so ages in these tests are the time run less 10 ms.
    // A straight fade over 500 ms gives 255 * 250 / 500 = 127 here.
    run(250);
    EXPECT_EQ(ir_whiteout_level(), 127) << "250 ms old";
    run(250);
    EXPECT_EQ(ir_whiteout_level(), 0) << "500 ms old";
}

TEST_F(IrSourceTest, BackgroundDarkensAndRecovers) {
    ahead(0);
    run(1110);
    EXPECT_EQ(ir_minimum_heat_level(), 0) << "1100 ms old";
    // 143 fits a straight climb that starts at 1100 ms and takes 1600 ms: 255 * 900 / 1600,
    // rounded down.
    run(900);
    EXPECT_EQ(ir_minimum_heat_level(), 143) << "2000 ms old";
    run(710);
    EXPECT_EQ(ir_sources()->size(), 0u);
    // The list is already empty here; one more update runs before the level is read.
    run(10);
    EXPECT_EQ(ir_minimum_heat_level(), 255) << "expired";
}

TEST_F(IrSourceTest, NearTheEdgeOrFarAwayNothingShows) {
    // The edge is 320 px from the centre, so offsets of 220 and 260 px leave 100 and 60. The two
    // depths pin the range limit as exclusive: 999 m shows, 1000 m does not.
    struct Case {
        const char* label;
        int32_t px;
        int32_t depth;
        bool seen;
    } const cases[] = {
        {"100 px from the edge", 220, AHEAD, true},
        {"60 px from the edge", 260, AHEAD, false},
        {"999 m", 0, 999 * M, true},
        {"1000 m", 0, 1000 * M, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ahead(c.px, c.depth);
        run(10);
        EXPECT_EQ(ir_whiteout_level(), c.seen ? 255 : 0);
        EXPECT_EQ(ir_minimum_heat_level(), c.seen ? 0 : 255);
        // Without this the source of one case would still be alive in the next and could light a
        // case that expects nothing.
        kill_object(irwhiteout_object());
        flush_world_lists();
    }
}

TEST_F(IrSourceTest, ALaunchFlashWhitesOutOnlyForThePlayersViews) {
    const int32_t player = new_object(mover_);
    const int32_t other = new_object(mover_);
    make_player_helicopter(player);
    // A null position marks the source as a launch flash: it is flagged positionless and its
    // coordinate is filled with -1.
    add_ir_source(nullptr, nullptr, 1.0f);
    EXPECT_EQ(ir_sources()->front().positionless, 1);
    EXPECT_EQ(ir_sources()->front().position[1], -1);
    set_viewer_object(other);
    run(10);
    EXPECT_EQ(ir_whiteout_level(), 0);
    set_viewer_object(player);
    run(10);
    // Only above zero is asked, because the flash has already aged through the frame seen by the
    // other viewer.
    EXPECT_GT(ir_whiteout_level(), 0);
    EXPECT_EQ(ir_minimum_heat_level(), 255) << "a flash without a place leaves the background";
}

// Ground and objects in the thermal view take the flat IR colour, whose
// green is the background level; the sky takes the background colour.
TEST_F(IrSourceTest, TheThermalGreenFollowsTheBackgroundLevel) {
    graphics_state.capability_flags = GFX_CAP_COLOURED_LIGHTING;
    const uint32_t kept = sky_colours.sunlight[LIGHT_IR];
    // Red and blue are 32 and green is full, so a result of 32, level, 32 shows that the
    // background level touches green alone.
    sky_colours.sunlight[LIGHT_IR] = 0xFF20FF20u;
    const auto green = [] {
        DriverVertex v{};
        v.colour.alpha = 255;
        ir_poly_colour(nullptr, {}, &v);
        return std::vector<int>{v.colour.red, v.colour.green, v.colour.blue};
    };
    EXPECT_EQ(green(), (std::vector<int>{32, 255, 32}));
    ahead(0);
    run(1110);
    EXPECT_EQ(green(), (std::vector<int>{32, 0, 32})) << "darkened by a fresh source";
    run(900);
    EXPECT_EQ(green(), (std::vector<int>{32, 143, 32})) << "recovering";
    // 720 ms covers the rest of the source's life and one further update, as in the background
    // test.
    run(720);
    EXPECT_EQ(green(), (std::vector<int>{32, 255, 32})) << "the source gone";
    graphics_state.capability_flags = 0;
    sky_colours.sunlight[LIGHT_IR] = kept;
}

TEST_F(IrSourceTest, SwitchedOffNothingIsRecordedOrShown) {
    heat_effects_switch = 0;
    ahead(0, AHEAD, get_shape("heat.fsd"));
    EXPECT_EQ(irwhiteout_object(), 0);
    EXPECT_EQ(ir_minimum_heat_level(), 255);
    recording_driver::install();
    // These flags and the thermal view are what the wash and the shapes need, so the switch alone
    // accounts for the empty result.
    graphics_state.config.render_flags = 0xC0;
    ir_view = 1;
    draw_world_objects();
    overlay_frame();
    EXPECT_TRUE(polygons().empty()) << "neither shapes nor wash";
}

TEST_F(IrSourceTest, AnimationCellsHoldTheLastPastTheAtlas) {
    // The argument is the life remaining, so IR_SOURCE_LIFE - 1600 means an age of 1600 ms.
    EXPECT_EQ(ir_source_cell(IR_SOURCE_LIFE - 1600), 15);
    // The product comes before the division: -600 * 16 / 1600 = -6, which gives cell 9.
    EXPECT_EQ(ir_source_cell(IR_SOURCE_LIFE - 1000), 15 + (1000 - 1600) * 16 / 1600);
    EXPECT_EQ(ir_source_cell(IR_SOURCE_LIFE - 1700), 15) << "would be 16";
    EXPECT_EQ(ir_source_cell(0), 15) << "would be 26";
}

TEST_F(IrSourceTest, AnimationCellsOfTheInstanceFollowTheAgeAndHoldPastTheAtlas) {
    ViewElement* e = drawn_source();
    ASSERT_NE(e, nullptr);
    // Runs only the time missing to reach the wanted age, so ages must rise from call to call and
    // stay below IR_SOURCE_LIFE, while the source is still listed. The cell is worked back from
    // the first corner's texture coordinates as column plus columns times row. No draw pass runs
    // in between, so the updates alone must move the coordinates.
    const auto cell_at = [&](int32_t age) {
        run(age - (IR_SOURCE_LIFE - ir_sources()->front().remaining));
        const TexturePair uv = e->instance->polygons->uv[0];
        return uv.u / EXPLODE_CELL + EXPLODE_ATLAS_COLUMNS * (uv.v / EXPLODE_CELL);
    };
    EXPECT_EQ(cell_at(1200), 11);
    EXPECT_EQ(cell_at(1600), 15);
    EXPECT_EQ(cell_at(1800), 15) << "cell 17 would wrap to 1";
    EXPECT_EQ(cell_at(2600), 15);
}

TEST_F(IrSourceTest, ShapesAreMadeInTheThermalViewAndSkippedByTheMainPass) {
    ahead(0, AHEAD, get_shape("heat.fsd"));
    run(10);
    draw_world_objects();
    EXPECT_EQ(ir_sources()->front().element, nullptr) << "no instance outside the thermal view";
    // This adds a second source, but the element returned belongs to the first, which had none
    // until now.
    ViewElement* e = drawn_source();
    ASSERT_NE(e, nullptr);
    add_ir_source(nullptr, get_shape("heat.fsd"), 1.0f);
    // The low byte 0x20 joined with 1 and 8 gives the 0x29 expected below; 0x100 lies outside the
    // mask of that check.
    world_data(irwhiteout_object())->render_flags = 0x120;
    draw_world_objects();
    EXPECT_EQ(ir_sources()->back().element, nullptr) << "a launch flash has no place to be drawn";
    EXPECT_EQ(e->owner, irwhiteout_object());
    EXPECT_EQ(e->flags & 0xFFu, 0x29u) << "the object's render flags with 1 and 8";
    EXPECT_EQ(e->vertex_light, sensor_vertex_colour);
    EXPECT_EQ(e->draw, no_draw);
    const sColour c = e->instance->polygons->colour;
    EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue}), (std::vector<int>{255, 255, 255}));
    // A second instance of the same shape at the same place supplies the unscaled radius to
    // compare with.
    ViewElement* plain = update_shape_instance_own_points(get_shape("heat.fsd"), e->position, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(e->radius, plain->radius * 3 / 2) << "intensity 1 x 1.5";
    // It has to go before draw_view() below, which is expected to draw no polygons at all.
    remove_view_element(plain);

    recording_driver::install();
    draw_view(nullptr, nullptr);
    EXPECT_TRUE(polygons().empty()) << "the main 3D pass draws nothing of it";
    overlay_frame();
    ASSERT_FALSE(polygons().empty());
    const sColour v = polygons().front().vertices.front().colour;
    EXPECT_EQ((std::vector<int>{v.red, v.green, v.blue}), (std::vector<int>{0, 255, 0})) << "thermal green";
    ir_view = 0;
    draw_world_objects();
    EXPECT_EQ(e->draw, no_draw) << "kept out of the main pass after the view closes";
}

TEST_F(IrSourceTest, TheWashOnlyWithTranslucentFills) {
    struct Case {
        const char* label;
        int32_t render_flags, screen_type, screen_flags, age;
        int wash;  // its alpha, or -1 for none
    } const cases[] = {
        {"translucent fills", 0xC0, SCREEN_TYPE_SOFTWARE, 0, 0, 255},
        {"250 ms old", 0xC0, SCREEN_TYPE_SOFTWARE, 0, 250, 127},
        {"500 ms old", 0xC0, SCREEN_TYPE_SOFTWARE, 0, 500, -1},
        {"0x40 alone", 0x40, SCREEN_TYPE_SOFTWARE, 0, 0, -1},
        {"0x80 alone", 0x80, SCREEN_TYPE_SOFTWARE, 0, 0, -1},
        {"Direct3D", 0xC0, SCREEN_TYPE_DIRECT3D, 0, 0, 255},
        {"Direct3D with flag 0x10", 0xC0, SCREEN_TYPE_DIRECT3D, 0x10, 0, -1},
    };
    recording_driver::install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Reset for each case, so that the blended mode checked below can't be left over from the
        // one before.
        graphics_state.translucency_mode = TRANSLUCENCY_OPAQUE;
        graphics_state.config.render_flags = c.render_flags;
        graphics_state.config.screen_type = c.screen_type;
        graphics_state.config.screen_flags = c.screen_flags;
        ahead(0);
        run(10 + c.age);
        // The wash fills the view window of the presentation; the caller's
        // clip window and centre come back afterwards.
        set_view_window();
        // Read before the clip window is overwritten, as the wash is expected to start at this
        // edge and not at the caller's 10.
        const int32_t view_left = graphics_state.clip_left;
        graphics_state.clip_left = 10, graphics_state.clip_right = 600;
        set_view_centre(300, 200);
        overlay_frame();
        const auto drawn = polygons();
        // The source has no shape, so any polygon recorded is the wash.
        ASSERT_EQ(drawn.size(), c.wash < 0 ? 0u : 1u);
        if (c.wash >= 0) {
            const sColour w = drawn[0].vertices[0].colour;
            EXPECT_EQ((std::vector<int>{w.red, w.green, w.blue, w.alpha}), (std::vector<int>{0, 255, 0, c.wash}));
            // Vertex x is in quarter pixels, hence the factor of 4.
            EXPECT_EQ(drawn[0].vertices[0].x, view_left * 4) << "within the view window";
            EXPECT_EQ(graphics_state.translucency_mode, DRAW_2D_BLEND_BYTE - 252) << "blended";
        }
        // Checked for the cases without a wash as well, so the caller's window and centre must
        // survive either way.
        EXPECT_EQ(graphics_state.clip_left, 10);
        EXPECT_EQ(graphics_state.clip_right, 600);
        EXPECT_EQ(view_projection.centre_x, 300);
        EXPECT_EQ(view_projection.centre_y, 200);
        kill_object(irwhiteout_object());
        flush_world_lists();
    }
}

}  // namespace
}  // namespace weapons_test
