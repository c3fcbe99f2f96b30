// Smoke trails: puffs spaced along a path (none for a path of more than 50
// spacings), the shape the running value picks, the puffs' drift, life and
// fade, the trail object's end with its last puff, and the shapes the tools
// make for it seen through the view from any direction.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/projection.h"
#include "support/graphics.h"
#include "support/recording_driver.h"
#include "tools/shapetool/effect_shapes.h"
#include "rocket_fixture.h"

namespace weapons_test {
namespace {

class SmTrailTest : public RocketFixture {};

TEST_F(SmTrailTest, PuffsAlongThePathUpToFiftySpacings) {
    struct Case {
        const char* label;
        int32_t spacings;  // path length in spacings of 1024 along x
        int32_t spacing;
        size_t puffs;
    } const cases[] = {
        {"ten", 10, 1024, 10}, {"fifty", 50, 1024, 50}, {"sixty", 60, 1024, 0},
        {"no spacing", 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kill_all_objects();
        flush_world_lists();
        int32_t last[3] = {1000, 2000, 3000};
        const int32_t here[3] = {1000 + c.spacings * 1024, 2000, 3000};
        spawn_trail_puffs(here, last, c.spacing);
        EXPECT_EQ((Vector{last[0], last[1], last[2]}), (Vector{here[0], here[1], here[2]})) << "moved on in any case";
        ASSERT_EQ(trail_puffs().size(), c.puffs);
        int32_t x = 1000;
        for (const TrailPuff& p : trail_puffs()) {
            EXPECT_EQ((Vector{p.position[0], p.position[1], p.position[2]}), (Vector{x, 2000, 3000}));
            x += c.spacing;
            EXPECT_TRUE(p.velocity[0] >= -30 && p.velocity[0] < 30 && p.velocity[1] >= 0 && p.velocity[1] < 20 &&
                        p.velocity[2] >= -30 && p.velocity[2] < 30);
            EXPECT_TRUE(p.life >= 50 && p.life < 150) << p.life;
            EXPECT_TRUE(p.size >= 0.1f && p.size < 5.05f) << p.size;
            EXPECT_TRUE(p.roll >= 0 && p.roll <= 16383 && p.roll_rate >= -181 && p.roll_rate <= 182);
        }
        EXPECT_EQ(sm_trail_object() != 0, c.puffs > 0) << "the trail object comes with the first puff";
    }
}

TEST_F(SmTrailTest, ShortStepsAddUpToASpacing) {
    // A rocket covering a third of a spacing each frame still leaves puffs.
    int32_t last[3] = {0, 0, 0};
    for (int frame = 1; frame <= 9; ++frame) {
        const int32_t here[3] = {frame * 1024, 0, 0};
        spawn_trail_puffs(here, last, 3072);
        EXPECT_EQ(trail_puffs().size(), static_cast<size_t>(frame / 3)) << frame;
        EXPECT_EQ(last[0], frame / 3 * 3072) << frame;
    }
}

TEST_F(SmTrailTest, ShapeByTheRunningValue) {
    const char* const names[10] = {"trail.fsd",  "trail2.fsd", "trail2.fsd", "trail3.fsd", "trail3.fsd",
                                   "trail3.fsd", "trail4.fsd", "trail4.fsd", "trail4.fsd", "trail4.fsd"};
    const int32_t at[3] = {0, 0, 5000}, still[3] = {};
    for (int32_t v = 0; v < 10; ++v) {
        EXPECT_STREQ(trail_shape_name(v), names[v]) << v;
        trail_shape_value() = v;
        ASSERT_NE(new_trail_puff(at, still, 1.0f, 100), 0);
        EXPECT_EQ(trail_puffs().back().shape, get_shape(names[v])) << v;
        EXPECT_TRUE(trail_shape_value() >= 0 && trail_shape_value() < 10);
    }
    EXPECT_EQ(new_trail_puff(nullptr, still, 1.0f, 100), 0);
}

TEST_F(SmTrailTest, PuffsDriftFadeAndTheTrailEndsWithTheLast) {
    const int32_t at[3] = {0, 0, 5000}, drift[3] = {3, 2, -1};
    ASSERT_NE(new_trail_puff(at, drift, 1.0f, 150), 0);
    ASSERT_NE(new_trail_puff(at, drift, 1.0f, 50), 0);
    ASSERT_NE(new_trail_puff(at, drift, 1.0f, 0), 0);
    const int32_t trail = sm_trail_object();
    ASSERT_NE(trail, 0);
    draw_world_objects();
    // Alpha by life: full from 100 cs, half at 50.
    std::vector<int> alpha;
    for (const TrailPuff& p : trail_puffs()) {
        ASSERT_NE(p.element, nullptr);
        EXPECT_EQ(p.element->owner, trail);
        EXPECT_EQ(p.element->flags & 0xFFu, static_cast<uint32_t>(TRAIL_RENDER_FLAGS));
        const sColour c = p.element->instance->polygons->colour;
        EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue}), (std::vector<int>{255, 255, 255}));
        alpha.push_back(c.alpha);
    }
    EXPECT_EQ(alpha, (std::vector<int>{255, 127, 0}));
    frame_delta = 1;
    send1(trail, getsym("update"));
    ASSERT_EQ(trail_puffs().size(), 2u) << "life below 0: gone";
    EXPECT_EQ((Vector{trail_puffs().front().position[0], trail_puffs().front().position[1],
                      trail_puffs().front().position[2]}),
              (Vector{3, 2, 4999}));
    EXPECT_EQ(trail_puffs().back().life, 49);
    frame_delta = 50;
    send1(trail, getsym("update"));
    EXPECT_EQ(trail_puffs().size(), 1u);
    frame_delta = 100;
    send1(trail, getsym("update"));
    EXPECT_TRUE(trail_puffs().empty());
    EXPECT_TRUE(gone(trail)) << "killed with its last puff";
    flush_world_lists();
    EXPECT_EQ(sm_trail_object(), 0);
}

// The trail shapes as shapetool makes them, drawn through the view into the
// recording driver.
class TrailShapesTest : public RocketFixture {
protected:
    void SetUp() override {
        RocketFixture::SetUp();
        for (const shapekit::DemoFile& f : shapekit::effect_shape_files())
            if (f.name.starts_with("trail") || f.name == "smokenew.fsd") write("shapes/" + f.name, f.bytes);
        release_shapes();
        recording_driver::install();
        graphics_state.near_distance = 256;
        graphics_state.far_distance = 1024000;
        graphics_state.view_background_mode = 0;
        test_graphics::project_640x480();
    }
    void TearDown() override {
        clear_view();
        install_null_driver();
        view_state.viewer_matrix = identity_matrix;
        RocketFixture::TearDown();
    }
    // The polygons one frame draws: the world's draw pass, then the view.
    static std::vector<recording_driver::Call> frame() {
        draw_world_objects();
        recording_driver::calls().clear();
        draw_view(nullptr, nullptr);
        return recording_driver::of(recording_driver::Call::POLYGON);
    }
    // Twice the area on screen, in quarter pixels squared.
    static int64_t twice_area(const std::vector<DriverVertex>& v) {
        int64_t sum = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            const DriverVertex& a = v[i];
            const DriverVertex& b = v[(i + 1) % v.size()];
            sum += int64_t{a.x} * b.y - int64_t{b.x} * a.y;
        }
        return std::abs(sum);
    }
};

TEST_F(TrailShapesTest, EachShapeIsOneQuad) {
    for (const char* name : {"trail.fsd", "trail2.fsd", "trail3.fsd", "trail4.fsd", "smokenew.fsd"}) {
        const ShapeLOD* shape = get_shape(name);
        ASSERT_NE(shape, nullptr) << name;
        EXPECT_EQ(shape->geometry->polygon_count, 1) << name;
        EXPECT_EQ(shape->geometry->polygons[0]->point_count, 4) << name;
    }
}

// Whichever way the viewer looks, each puff 20 m ahead is one white quad
// centred on the screen, its size the shape's: 1, 1.5, 2 and 2.5 m across
// for trail.fsd .. trail4.fsd.
TEST_F(TrailShapesTest, PuffsFaceTheViewerFromEveryDirection) {
    struct Case {
        const char* label;
        Angles look;  // pitch, heading, roll
    } const cases[] = {
        {"ahead", {0, 0, 0}},
        {"east", {0, ANGLE_QUARTER, 0}},
        {"behind and down", {6000, -30000, 0}},
        {"up and rolled", {-9000, 12000, 5000}},
        {"straight down", {ANGLE_QUARTER - 200, 3000, 0}},
    };
    const int32_t values[4] = {0, 1, 3, 6};  // the running values that pick each shape
    const int32_t sides[4] = {100, 150, 200, 250};  // cm
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Matrix view = identity_matrix;
        matrix_set_angles(&view, c.look);
        const Vector eye{5 * M, 30 * M, -8 * M};
        move_viewer(eye, &view);
        Vector ahead{};
        vector_times_matrix({0, 0, 20 * M}, ahead, &view);
        const int32_t at[3] = {eye.x + ahead.x, eye.y + ahead.y, eye.z + ahead.z}, still[3] = {};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            trail_shape_value() = values[k];
            ASSERT_NE(new_trail_puff(at, still, 1.0f, 100), 0);
            const std::vector<recording_driver::Call> drawn = frame();
            ASSERT_EQ(drawn.size(), 1u) << "one face, toward the viewer";
            const std::vector<DriverVertex>& v = drawn[0].vertices;
            ASSERT_EQ(v.size(), 4u);
            EXPECT_EQ((std::vector<int>{v[0].colour.red, v[0].colour.green, v[0].colour.blue, v[0].colour.alpha}),
                      (std::vector<int>{255, 255, 255, 255}));
            int64_t x = 0, y = 0;
            for (const DriverVertex& p : v) x += p.x, y += p.y;
            EXPECT_NEAR(x / 4, test_graphics::VIEW_CENTRE_QX, 8);
            EXPECT_NEAR(y / 4, test_graphics::VIEW_CENTRE_QY, 8);
            // A side of s cm at 20 m spans 1024 s / 2000 quarter pixels.
            const double side = 1024.0 * sides[k] / 2000.0;
            EXPECT_NEAR(static_cast<double>(twice_area(v)) / 2, side * side, side * side * 0.05);
            kill_all_objects();
            flush_world_lists();
        }
    }
}

}  // namespace
}  // namespace weapons_test
