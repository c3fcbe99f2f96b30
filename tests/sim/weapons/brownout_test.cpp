// Rotor-wash dust: the dust type by ground colour, the alpha by height and
// cycle, the cycle's restart, the cases that show none, and the dust as the
// driver receives it (its own colour, blended by its alpha).
#include <gtest/gtest.h>

#include <set>

#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/common/user_config.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/brownout.h"
#include "rocket_fixture.h"
#include "support/graphics.h"
#include "support/recording_driver.h"
#include "tools/shapetool/dust_shapes.h"

namespace weapons_test {
namespace {

class BrownoutTest : public RocketFixture {
protected:
    void SetUp() override {
        RocketFixture::SetUp();
        for (const shapekit::DemoFile& f : shapekit::dust_shape_files()) write("shapes/" + f.name, f.bytes);
        ASSERT_EQ(init_Brownout_class(), 1);
        load_brownout_shapes();
        // Dust needs both this capability flag and the switch below. One test clears each in turn,
        // so every test has to begin with both on.
        graphics_state.supported_render_flags = BROWNOUT_RENDER_FLAG;
        render_switches.rotor_dust = 1;
        frame_ms = 10;
    }
    void TearDown() override {
        // The class is handed to the retired list before its pointer is cleared, or this reference
        // to it would be lost; the next SetUp makes a new one.
        retired().push_back(class_brownout);
        class_brownout = nullptr;
        graphics_state.supported_render_flags = 0;
        render_switches.rotor_dust = 1;
        RocketFixture::TearDown();
    }
    static BrownoutData& d(int32_t id) { return *brownout_data(id); }
    // One frame by hand: special_update moves the counters on, then draw builds the layers'
    // elements. A test that sends special_update alone sees the state between the two.
    static void step(int32_t id) {
        send1(id, getsym("special_update"));
        send1(id, getsym("draw"));
    }
    // A helicopter stand-in `height` above the ground, with its dust.
    int32_t dust_at(int32_t height) {
        // The ground is looked up at the same x and z where the target is then placed, so `height`
        // is measured from the ground under it.
        const int32_t ground = get_terrain_height_normal(0, 20 * M, 1, nullptr);
        EXPECT_NE(ground, NO_HEIGHT);
        owner_ = target(0, 0, ground + height, 20 * M);
        return new_brownout(owner_);
    }
    int32_t owner_ = 0;
};

TEST(BrownoutTables, DustTypeByGroundColour) {
    struct Case {
        uint32_t colour;
        int32_t type;
    };
    // The first two colours differ only in green, 0x3C against 0x3B: at 60 the type is brown, at
    // 59 white, so the pair pins the edge of a range.
    for (const Case& c : {Case{0x283C78, DUST_BROWN},  // red 40, green 60, blue 120: not water, not grey
                          Case{0x283B78, DUST_WHITE}, Case{0x808080, DUST_GREY}, Case{0x806040, DUST_BROWN},
                          Case{0x31333B, DUST_WHITE}, Case{0x646E80, DUST_GREY}})
        EXPECT_EQ(brownout_dust_type(c.colour), c.type) << std::hex << c.colour;
}

TEST(BrownoutTables, AlphaByHeightAndCycle) {
    EXPECT_EQ(brownout_max_alpha(0), 150);
    EXPECT_EQ(brownout_max_alpha(5 * M), 75);
    EXPECT_EQ(brownout_max_alpha(-3 * M), 150) << "below the ground counts as on it";
    EXPECT_EQ(brownout_max_alpha(10 * M), 0);
    struct Case {
        int32_t counter, alpha;
    };
    // The alpha is still rising at counter 8 and falls from 9 on. The numbers fit 150 * 8 / 9 =
    // 133 on the way up, and 150 - 150 * 9 / 18 = 75 and 150 - 150 * 17 / 18 = 150 - 141 = 9 on
    // the way down, with each quotient cut to a whole number.
    for (const Case& c : {Case{0, 0}, Case{8, 133}, Case{9, 75}, Case{17, 9}})
        EXPECT_EQ(brownout_layer_alpha(150, c.counter), c.alpha) << c.counter;
}

TEST_F(BrownoutTest, LayersStartStaggeredAndRestartAtEighteen) {
    const int32_t id = dust_at(2 * M);
    ASSERT_NE(id, 0);
    EXPECT_EQ(d(id).counters[0], 0);
    EXPECT_EQ(d(id).counters[1], 6);
    EXPECT_EQ(d(id).counters[2], 12);
    // Five steps take the counters from 0, 6 and 12 to 5, 11 and 17, so the last layer stands one
    // step before its restart.
    for (int i = 0; i < 5; ++i) step(id);
    EXPECT_EQ(d(id).active, 1);
    EXPECT_EQ(d(id).counters[2], 17);
    EXPECT_EQ(d(id).spin[2], 1);
    ASSERT_NE(d(id).layers[2], nullptr);
    const ViewElement* layer = d(id).layers[1];  // counter 11
    ASSERT_EQ(layer->kind, E_GROUP);
    EXPECT_EQ(layer->flags & 0xFFu, BROWNOUT_INSTANCE_FLAGS);
    const List* parts = layer->instance->children;
    // The list is a ring closed by its head, so a head that points to itself means no parts;
    // without this check the loop below could pass with nothing tested.
    ASSERT_NE(parts->next, parts);
    for (const ListNode* n = parts->next; n != parts; n = n->next) {
        const auto* part = reinterpret_cast<const ViewElement*>(n->item);
        EXPECT_EQ(part->flags & 0xFFu, BROWNOUT_PART_FLAGS);
        EXPECT_EQ(part->owner, id);
        const GPolygon* polygon = part->kind == E_POLYGON ? part->polygon : part->instance->polygons;
        EXPECT_EQ(polygon->colour.alpha, brownout_layer_alpha(brownout_max_alpha(2 * M), 11));
    }
    // Only the update is sent, because a draw after it could build a new element and hide that the
    // restart drops the old one.
    send1(id, getsym("special_update"));
    EXPECT_EQ(d(id).counters[2], 0) << "the cycle restarts at 18";
    EXPECT_FLOAT_EQ(d(id).growth[2], 0.0f);
    EXPECT_FLOAT_EQ(d(id).applied[2], 1.0f);
    EXPECT_EQ(d(id).spin[2], 0) << "and spins the other way";
    EXPECT_EQ(d(id).layers[2], nullptr);
    EXPECT_EQ(d(id).height, 2 * M);
    const WorldData& w = d(id).amobile.mobile.world;
    EXPECT_EQ(w.base.z, 20 * M - BROWNOUT_BEHIND) << "4 m behind";
}

TEST_F(BrownoutTest, NoDustHighUpAsViewerOrSwitchedOff) {
    struct Case {
        const char* what;
        int32_t height, flags, on;
        bool viewer, shown;
    };
    // Each case after the first changes one condition of "low", so a failure names the condition
    // that is no longer respected.
    for (const Case& c : {Case{"low", 2 * M, BROWNOUT_RENDER_FLAG, 1, false, true},
                          Case{"at 10 m", 10 * M, BROWNOUT_RENDER_FLAG, 1, false, false},
                          Case{"as viewer", 2 * M, BROWNOUT_RENDER_FLAG, 1, true, false},
                          Case{"flag off", 2 * M, 0, 1, false, false},
                          Case{"switch off", 2 * M, BROWNOUT_RENDER_FLAG, 0, false, false}}) {
        graphics_state.supported_render_flags = c.flags;
        render_switches.rotor_dust = c.on;
        const int32_t id = dust_at(c.height);
        ASSERT_NE(id, 0) << c.what;
        set_viewer_object(c.viewer ? owner_ : 0);
        step(id);
        EXPECT_EQ(d(id).active, c.shown ? 1 : 0) << c.what;
        for (ViewElement* e : d(id).layers) EXPECT_EQ(e != nullptr, c.shown) << c.what;
        set_viewer_object(0);
    }
}

TEST_F(BrownoutTest, DustGoesWithItsHelicopter) {
    const int32_t id = dust_at(2 * M);
    ASSERT_NE(id, 0);
    step(id);
    kill_object(owner_);
    // The flush completes the kill, so the next update finds the owner gone and the dust removes
    // itself.
    flush_world_lists();
    send1(id, getsym("special_update"));
    EXPECT_TRUE(gone(id));
}

// Seen from 15 m straight above, through the view into the recording
// driver, brown dust reaches it in translucency mode 1 with the layers'
// alphas and a brown colour. The brown polygons once went opaque: their red
// byte, under the view's translucency codes, made the dust a solid brown
// patch; a red byte forced to the code would have turned it orange.
TEST_F(BrownoutTest, DustReachesTheDriverBrownAndBlendedByItsAlpha) {
    recording_driver::install();
    graphics_state.near_distance = 256;
    graphics_state.far_distance = 1024000;
    graphics_state.view_background_mode = 0;
    test_graphics::project_640x480();
    sColour& brown = system_palette.entries[shapekit::DUST_BROWN_COLOUR];
    // `brown` refers to the shared palette itself, so the old entry is copied here and put back at
    // the end.
    const sColour kept = brown;
    // The initialiser runs blue, green, red, alpha: red is 153 of 255, which is 3/5.
    brown = {51, 102, 153, 0};  // the colour cube's entry: red 3/5, green 2/5, blue 1/5
    const int32_t id = dust_at(2 * M);
    ASSERT_NE(id, 0);
    for (int i = 0; i < 5; ++i) step(id);  // layer counters 5, 11, 17
    ASSERT_EQ(d(id).dust_type, DUST_BROWN);
    const WorldData& w = d(id).amobile.mobile.world;
    Matrix down = identity_matrix;
    matrix_set_angles(&down, Angles{-(ANGLE_QUARTER - 200), 0, 0});
    Vector ahead{};
    vector_times_matrix({0, 0, 15 * M}, ahead, &down);
    ASSERT_LT(ahead.y, 0) << "looking down";
    // Stepping back from the dust by the turned 15 m vector puts the dust straight ahead of the
    // viewer at that distance.
    move_viewer({w.base.x - ahead.x, w.base.y - ahead.y, w.base.z - ahead.z}, &down);
    draw_world_objects();
    recording_driver::calls().clear();
    draw_view(nullptr, nullptr);

    const int32_t top = brownout_max_alpha(2 * M);
    std::set<int> alphas;
    // Starts opaque, so a polygon sent before the blend call would fail the check.
    int32_t mode = TRANSLUCENCY_OPAQUE;
    for (const recording_driver::Call& call : recording_driver::calls()) {
        if (call.kind == recording_driver::Call::BLEND) mode = call.blend;
        if (call.kind != recording_driver::Call::POLYGON) continue;
        EXPECT_EQ(mode, 1) << "blended by alpha";
        for (const DriverVertex& v : call.vertices) {
            alphas.insert(v.colour.alpha);
            // Lit, the colour keeps the brown's 3 : 2 : 1 (not the code's red).
            EXPECT_GT(v.colour.blue, 0);
            // Unlit, 153 * 2 = 102 * 3 = 306. Lighting scales the three bytes and rounds them,
            // which the tolerance allows for.
            EXPECT_NEAR(v.colour.red * 2, v.colour.green * 3, 6);
            EXPECT_NEAR(v.colour.green, v.colour.blue * 2, 3);
        }
    }
    // Comparing whole sets shows that all three layers arrived and that no vertex carried another
    // alpha.
    EXPECT_EQ(alphas, (std::set<int>{brownout_layer_alpha(top, 5), brownout_layer_alpha(top, 11),
                                     brownout_layer_alpha(top, 17)}));
    clear_view();
    install_null_driver();
    view_state.viewer_matrix = identity_matrix;
    brown = kept;
}

}  // namespace
}  // namespace weapons_test
