// The shadow widget: the fade and squash laws, the rotor fold, the three
// modes on a helicopter over a made terrain window, rescaling, the shadow
// vertex routine and the saved shapes.
#include "vortak_fixture.h"

#include <cmath>
#include <string>
#include <utility>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/view.h"
#include "sim/heli/shadow.h"
#include "sim/terrain/terrain.h"

namespace {

using namespace vortak_test;

// World positions are in units of 1024 to the metre, while the terrain window holds heights in
// whole metres. The two must not be mixed: 10 m over flat ground is written 10240.
constexpr int32_t CELL = 102400;  // 100 m samples
constexpr int32_t AT = 51200;     // 50 m in: inside sample 0

// Gives each test flat ground at height 0, a sun overhead and projected shadows, so that the
// separation equals the object's y and the shadow falls at the object's own x and z. Tests then
// change one thing at a time and send the update message. The mode, the frame count, the sun and
// the terrain are globals, so a test that changes them affects whatever it updates afterwards.
class ShadowTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        ground([](int, int) { return int16_t{0}; });
        overhead_sun();
        view_state.viewer_position = {AT, 0, AT};
        shadow_mode = SHADOW_PROJECTED;
        // A count of 5 is past the early frames in which the shadow is laid at scale 1, so tests
        // see the scaled shadow unless they lower it.
        shadow_frame_count = 5;
    }
    // Puts the shadow globals back before the base fixture takes its own state down.
    void TearDown() override {
        shadow_mode = SHADOW_NONE;
        shadow_frame_count = 0;
        VortakFixture::TearDown();
    }
    template <typename F>
    static void ground(F metres) {
        // The grid is allocated once and then overwritten in place, which lets a test call this
        // again after SetUp to replace the flat ground with a slope.
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.gap = 100;
        terrain.spacing = CELL;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
        for (int j = 0; j < WINDOW_SAMPLES; ++j)
            for (int i = 0; i < WINDOW_SAMPLES; ++i) terrain.window.heights[j * WINDOW_SAMPLES + i] = metres(i, j);
        // There is one type entry to 16 height samples, hence the division.
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES / 16; ++i) terrain.window.types[i] = 0;
    }
    // The sun straight overhead: the shadow lies under the object.
    static void overhead_sun() {
        // Angles run 65536 to the turn, so these are a quarter turn either way. Both are tried and
        // the resulting direction decides, which keeps the fixture independent of the sign
        // convention for pitch. Directions have length 4096, so a y above 4000 means within about
        // 12 degrees of the vertical.
        for (const int32_t pitch : {-16384, 16384}) {
            set_sun_direction(pitch, 0);
            if (sun_state().direction.y > 4000) return;
        }
        // FAIL returns from this helper alone, but as it runs inside SetUp, GoogleTest then skips
        // the test body.
        FAIL() << "no pitch puts the sun overhead";
    }
    // A helicopter at (AT, height, AT), level.
    int32_t helicopter(int32_t height) {
        const int32_t id = make_vortak("Vortak1", ":Type VORTAK 2", AT, AT);
        base_data(id)->y = height;
        shadow_frame_count = 5;  // reading the helicopter starts the count again
        return id;
    }
    static ShadowWidgetData& widget(int32_t id) { return *shadow_data(id); }
    void update(int32_t id) { send1(id, getsym("update_objects_shadow")); }
};

TEST(ShadowLaws, FadeAndSizeFollowTheSeparation) {
    struct Case {
        int32_t separation;
        int32_t alpha;
        float size;
    };
    // The alphas lie on two straight lines: 180 down to 108 over the first 40960 units, then 108
    // down to 0 at 204800. At 10240 that is 180 - 72 / 4 = 162, and at 122880, halfway down the
    // second line, 54. One unit short of the end still gives 1. The size is 1 + 3 x separation /
    // 204800, so 1.6 at 40960, and it is held at 4 beyond the end.
    const Case cases[] = {
        {0, 180, 1.0f},          {10240, 162, 1.15f},   {40960, 108, 1.6f},
        {122880, 54, 2.8f},      {204799, 1, 3.99998f}, {204800, 0, 4.0f},
        {5000000, 0, 4.0f},
    };
    for (const Case& c : cases) {
        const ShadowFade f = shadow_fade(c.separation);
        EXPECT_EQ(f.alpha, c.alpha) << c.separation;
        EXPECT_NEAR(f.size, c.size, 1e-4) << c.separation;
    }
}

TEST(ShadowLaws, SquashFallsToATenthAtAQuarterTurnAndRisesAgain) {
    struct Case {
        int32_t angle;
        float factor;
    };
    // The factor falls as 1 - angle / 18200, so 9100 gives 0.5, and reaches 0.1 at 16380. From
    // there it climbs at the same rate: 25480 is 9100 further on and gives 0.1 + 0.5 = 0.6. The
    // floor of 0.1 keeps the shadow from collapsing to a line. Negative angles follow the same
    // wave, so -1 is just under 1.
    const Case cases[] = {
        {0, 1.0f},       {9100, 0.5f},   {16379, 0.10005f}, {16380, 0.1f}, {25480, 0.6f},
        {32760, 1.0f},   {49140, 0.1f},  {-16380, 0.1f},    {-1, 0.1f + 16379.0f / 18200.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(shadow_squash(c.angle), c.factor, 1e-4) << c.angle;
}

TEST(ShadowLaws, TheRotorAngleFoldsIntoAQuarterTurn) {
    // The two signs fold differently at the edges. A positive multiple of 16384 stays at 16384 and
    // the next unit starts again at 1, while -16384 gives 0. Negative angles are brought up by
    // whole quarter turns: -20000 + 2 x 16384 = 12768.
    const int32_t cases[][2] = {{0, 0},          {3616, 3616},        {16284, 16284},   {16384, 16384},
                                {16385, 1},      {20000, 3616},       {32768, 16384},   {65536 + 3616, 3616},
                                {-1, 16383},     {-16384, 0},         {-20000, 12768},  {-65536 - 3616, 12768}};
    for (const auto& c : cases) EXPECT_EQ(fold_rotor_angle(c[0]), c[1]) << c[0];
}

TEST(ShadowLaws, TheOffsetIsWorkedInSixtyFourBitsAndAFlatSunLeavesNone) {
    int32_t t = 1, v = 1;
    // 1000 m up, the sun 45 degrees off: beyond 32 bits in the product.
    ASSERT_TRUE(shadow_offset(1024000, 2896, 2896, -2896, t, v));
    EXPECT_EQ(t, 256000);
    EXPECT_EQ(v, -256000);
    // Here the sun's y is 0, which would be the divisor. The routine reports failure and also
    // clears both results, so the values left by the call above must be gone.
    EXPECT_FALSE(shadow_offset(1024000, 4096, 0, 0, t, v));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(v, 0);
}

TEST(ShadowLaws, TheLiveModeIsTheSettingOnlyWhileTheSunIsUpAndTheSensorViewOff) {
    // The columns are the setting, whether the sun is up, whether the sensor view is on, and the
    // mode expected.
    const int32_t cases[][4] = {{1, 1, 0, 1}, {2, 1, 0, 2}, {1, 0, 0, 0}, {1, 1, 1, 0}, {0, 1, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(shadow_mode_for(c[0], c[1], c[2]), c[3]);
}

// Polygons come out through the vertex routine, two-point polygons (lines)
// through the line routine: either way black at the shadow's alpha, never
// the green the polygons carry.
TEST(ShadowLaws, TheRoutinesBlackenPolygonsAndLinesKeepTheAlphaAndClearTheFog) {
    // Neither lambda captures anything, so both convert to the same plain function pointer type
    // and can share the loop below. The polygon routine takes one vertex, so this one ignores its
    // second argument.
    const auto polygon = [](DriverVertex* v, DriverVertex*) {
        ViewPoint point{};
        shadow_vertex_light(&point, Vector{0, 4096, 0}, v);
    };
    const auto line = [](DriverVertex* v, DriverVertex* w) {
        ViewPoint a{}, b{};
        shadow_line_light(&a, &b, Vector{4096, 0, 0}, v, w);
    };
    for (const auto& [name, routine] :
         {std::pair<const char*, void (*)(DriverVertex*, DriverVertex*)>{"polygon", polygon}, {"line", line}}) {
        DriverVertex vertices[2]{};
        for (DriverVertex& v : vertices) {
            // The bytes are blue, green, red and alpha. Green is full so that blackening shows,
            // and 77 is an arbitrary alpha that must come through unchanged.
            v.colour = {0, 255, 0, 77};
            v.fog = 0x12345678;
        }
        routine(&vertices[0], &vertices[1]);
        // The polygon routine touched the first vertex alone, so the second is checked for lines
        // only.
        for (int k = 0; k < (std::string(name) == "line" ? 2 : 1); ++k) {
            const DriverVertex& v = vertices[k];
            EXPECT_EQ(v.colour.blue, 0) << name << k;
            EXPECT_EQ(v.colour.green, 0) << name << k;
            EXPECT_EQ(v.colour.red, 0) << name << k;
            EXPECT_EQ(v.colour.alpha, 77) << name << k;
            EXPECT_EQ(v.fog, 0xFF000000u) << name << k;
        }
    }
}

TEST_F(ShadowTest, EveryHelicopterCastsABodyAndARotorShadow) {
    const int32_t id = helicopter(10240 + 2 * CELL / 1000);
    base_data(id)->y = 10240;  // 10 m over flat ground at 0
    update(id);
    ShadowWidgetData& w = widget(id);
    ASSERT_NE(w.main_instance, nullptr);
    ASSERT_NE(w.rotor_instance, nullptr);
    EXPECT_EQ(w.blob_instance, nullptr);
    // Overhead sun: straight under, lifted 100 units; 10 m apart.
    EXPECT_EQ(w.main_instance->position.x, AT);
    EXPECT_EQ(w.main_instance->position.y, SHADOW_LIFT);
    EXPECT_EQ(w.main_instance->position.z, AT);
    // A separation of 10240 takes 18 off the full 180. The same separation gives the scale of 1.15
    // on both ground axes, since level ground causes no squash.
    EXPECT_EQ(w.alpha, 162);
    EXPECT_NEAR(w.main_scale[0], 1.15f, 1e-3);
    EXPECT_NEAR(w.main_scale[2], 1.15f, 1e-3);
    // The body shadow names the helicopter as its owner; the rotor's has owner 0.
    EXPECT_EQ(w.main_instance->owner, id);
    EXPECT_EQ(w.rotor_instance->owner, 0);
    for (ViewElement* e : {w.main_instance, w.rotor_instance}) {
        EXPECT_EQ(e->flags & ELEMENT_RENDER_BITS, 3u << 8);
        EXPECT_EQ(e->vertex_light, shadow_vertex_light);
        EXPECT_EQ(e->line_light, shadow_line_light);
        // The alpha has to reach each polygon of the instance, because the vertex routine keeps
        // the alpha it is given and changes the colour alone.
        for (GPolygon* p = e->instance->polygons; p != nullptr; p = p->next) {
            EXPECT_EQ(p->colour.green, 255);
            EXPECT_EQ(p->colour.alpha, 162);
            // A red byte of 252 or more makes the view draw the polygon
            // translucent, by its alpha; below, opaque black whatever the
            // alpha.
            EXPECT_GE(p->colour.red, 252);
        }
    }
}

TEST_F(ShadowTest, TheSeparationFadesAndGrowsTheShadow) {
    struct Case {
        int32_t height;
        int32_t alpha;
        float size;
    };
    const Case cases[] = {{10240, 162, 1.15f}, {40960, 108, 1.6f}, {204800, 0, 4.0f}};
    for (const Case& c : cases) {
        const int32_t id = helicopter(c.height);
        update(id);
        EXPECT_EQ(widget(id).alpha, c.alpha) << c.height;
        EXPECT_NEAR(widget(id).main_scale[0], c.size, 1e-3) << c.height;
        // Each case makes a helicopter of its own, so its shadow is taken down before the next one
        // is made.
        send1(id, getsym("tidyup_shadow"));
    }
}

TEST_F(ShadowTest, TheFirstTwoFramesLayTheShadowUnscaled) {
    const int32_t id = helicopter(40960);
    // This has to follow helicopter(), which sets the count to 5.
    shadow_frame_count = 1;
    update(id);
    ShadowWidgetData& w = widget(id);
    ASSERT_NE(w.main_instance, nullptr);
    EXPECT_FLOAT_EQ(w.main_scale[0], 1.0f);
    const ViewShape* shape = w.main_instance->source->geometry;
    // At scale 1 the instance's points equal those of the source shape. At the next count they are
    // the shape's points times the scale, rounded to the nearest unit.
    EXPECT_EQ(w.main_instance->instance->point_table[1]->local.x, shape->points[1].x);
    shadow_frame_count = 2;
    update(id);
    EXPECT_NEAR(w.main_scale[0], 1.6f, 1e-3);
    EXPECT_EQ(w.main_instance->instance->point_table[1]->local.x,
              std::lround(static_cast<float>(shape->points[1].x) * w.main_scale[0]));
}

TEST_F(ShadowTest, RescalingTakesTheShapesOwnPointsAndItsCentre) {
    const int32_t id = helicopter(10240);
    update(id);
    ViewElement* e = widget(id).main_instance;
    ASSERT_NE(e, nullptr);
    const ViewShape* shape = e->source->geometry;
    // Many small steps about a tenth: the points never wander.
    float from[3] = {1.0f, 1.0f, 1.0f};
    // The x and z scales swap between 0.1 and 0.13, where rounding loses most of a point's
    // precision. If a step worked from the instance's rounded points instead of the shape's, the
    // error would build up over 50 steps and the exact comparison below would fail.
    for (int i = 0; i < 50; ++i) {
        const float to[3] = {i % 2 ? 0.1f : 0.13f, 1.0f, i % 2 ? 0.13f : 0.1f};
        rescale_shadow_instance(e, from, to);
        // The next call must be told the scale the instance now has.
        std::copy(to, to + 3, from);
    }
    const float back[3] = {1.0f, 1.0f, 1.0f};
    rescale_shadow_instance(e, from, back);
    for (int32_t i = 0; i < shape->point_count; ++i) {
        EXPECT_EQ(e->instance->point_table[i]->local.x, shape->points[i].x);
        EXPECT_EQ(e->instance->point_table[i]->local.z, shape->points[i].z);
    }
    EXPECT_EQ(e->offset.x, 0);
    EXPECT_EQ(e->offset.z, 0);
}

TEST_F(ShadowTest, ABrokenMainRotorDropsTheDisc) {
    const int32_t id = helicopter(10240);
    update(id);
    ASSERT_NE(widget(id).rotor_instance, nullptr);
    // Bit 0 of broken_parts stands for the main rotor here. The next update removes the disc and
    // leaves the body shadow.
    data(id).broken_parts |= 1;
    update(id);
    EXPECT_EQ(widget(id).rotor_instance, nullptr);
    EXPECT_NE(widget(id).main_instance, nullptr);
}

TEST_F(ShadowTest, ModesSwitchBetweenProjectedBlobAndNone) {
    const int32_t id = helicopter(10240);
    update(id);
    ShadowWidgetData& w = widget(id);
    EXPECT_NE(w.main_instance, nullptr);
    // Setting the mode changes nothing by itself; the next update drops the instances of the old
    // mode and makes those of the new one.
    shadow_mode = SHADOW_BLOB;
    update(id);
    EXPECT_EQ(w.main_instance, nullptr);
    EXPECT_EQ(w.rotor_instance, nullptr);
    ASSERT_NE(w.blob_instance, nullptr);
    EXPECT_EQ(w.blob_instance->position.x, AT);
    EXPECT_EQ(w.blob_instance->position.y, SHADOW_LIFT);
    shadow_mode = SHADOW_PROJECTED;
    update(id);
    EXPECT_EQ(w.blob_instance, nullptr);
    EXPECT_NE(w.main_instance, nullptr);
    shadow_mode = SHADOW_NONE;
    update(id);
    EXPECT_EQ(w.main_instance, nullptr);
    EXPECT_EQ(w.rotor_instance, nullptr);
    EXPECT_EQ(w.blob_instance, nullptr);
}

TEST_F(ShadowTest, OutsideTheTerrainTheOldShadowStays) {
    const int32_t id = helicopter(10240);
    update(id);
    ViewElement* before = widget(id).main_instance;
    ASSERT_NE(before, nullptr);
    // The window starts at x = 0, so this is five samples outside it. With no ground to fall on,
    // the update leaves both the instance and its position alone.
    base_data(id)->x = -5 * CELL;
    update(id);
    EXPECT_EQ(widget(id).main_instance, before);
    EXPECT_EQ(before->position.x, AT);
}

TEST_F(ShadowTest, OnASlopeTheShadowStandsOnTheGroundNormalAndIsSquashed) {
    // Rising 50 m per 100 m sample along x.
    ground([](int i, int) { return static_cast<int16_t>(50 * i); });
    const int32_t id = helicopter(60000);
    update(id);
    ShadowWidgetData& w = widget(id);
    ASSERT_NE(w.main_instance, nullptr);
    TerrainNormal n{};
    get_terrain_height_normal(AT, AT, 1, &n);
    // The shadow's Y axis lies along the ground normal.
    EXPECT_NEAR(w.main_matrix.m[3], n.x, 40);
    EXPECT_NEAR(w.main_matrix.m[4], n.y, 40);
    EXPECT_NEAR(w.main_matrix.m[5], n.z, 40);
    // Squashed across the slope only.
    EXPECT_LT(w.main_scale[0] / w.main_scale[2], 0.99f);
}

TEST_F(ShadowTest, ShapesAreChosenAndSavedByName) {
    // A plain host of the widget (the helicopter's set_shadow is recorded).
    struct Host {
        // The base class's data must come first, since the host derives from class_a_mobile and
        // base_data reads it from there. The widget follows at the offset given to setup_shadwidg.
        AMobileData amobile;
        ShadowWidgetData shadow;
    };
    ClassRecord* host = create_class(sizeof(ClassRecord), "ShadowHost", sizeof(Host), class_a_mobile);
    setup_shadwidg(host, static_cast<int32_t>(offsetof(Host, shadow)));
    retired().push_back(host);
    const int32_t id = new_object(host);
    base_data(id)->x = base_data(id)->z = AT;
    base_data(id)->y = 10240;
    send3(id, getsym("new_shadow"), reinterpret_cast<intptr_t>("shad_bod.fsd"), 0);
    update(id);
    ShadowWidgetData& w = widget(id);
    ASSERT_NE(w.main_instance, nullptr);
    EXPECT_EQ(w.rotor_instance, nullptr);  // no rotor: not a helicopter
    EXPECT_STREQ(w.blob_shape->name, "genshad.fsd");
    // Changing the shape drops the instance made from the old one and puts the scale back to 1; an
    // instance of the new shape has to wait for an update.
    send2(id, getsym("set_shadow"), reinterpret_cast<intptr_t>("shad_rot.fsd"));
    EXPECT_EQ(w.main_instance, nullptr);
    EXPECT_STREQ(w.main_shape->name, "shad_rot.fsd");
    EXPECT_FLOAT_EQ(w.main_scale[0], 1.0f);
    // A null name selects the default shape, the one the blob uses.
    send2(id, getsym("set_shadow"), 0);
    EXPECT_STREQ(w.main_shape->name, "genshad.fsd");

    ASSERT_EQ(send2(id, getsym("save_shadows"), 0), 0);  // no file: nothing
    // Saves a shape other than the default, so that a load which merely fell back to genshad.fsd
    // would be noticed.
    send2(id, getsym("set_shadow"), reinterpret_cast<intptr_t>("shad_rot.fsd"));
    w.saved_flag = 7;
    FileHandle* out = sfopen(shape_path_, "shadow.sav", "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(send2(id, getsym("save_shadows"), reinterpret_cast<intptr_t>(out)), 1);
    sfclose(out);
    // Wiped so that the values checked below can only have come from the file.
    w.saved_flag = 0;
    w.main_shape = nullptr;
    FileHandle* in = sfopen(shape_path_, "shadow.sav", "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(send2(id, getsym("load_shadows"), reinterpret_cast<intptr_t>(in)), 1);
    sfclose(in);
    EXPECT_EQ(w.saved_flag, 7);
    ASSERT_NE(w.main_shape, nullptr);
    EXPECT_STREQ(w.main_shape->name, "shad_rot.fsd");
    EXPECT_STREQ(w.blob_shape->name, "genshad.fsd");
    EXPECT_EQ(send1(id, getsym("draw_shadow")), id);
    send1(id, getsym("tidyup_shadow"));
}

TEST_F(ShadowTest, InstallingTwiceOrIntoNoClassIsFatal) {
    // EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test run.
    // The second call fails because the Vortak class already carries the widget, whose name must
    // be unique within a class.
    EXPECT_EXIT(setup_shadwidg(nullptr, 0), ::testing::ExitedWithCode(FATAL_EXIT_CODE), "unable to setup widget");
    EXPECT_EXIT(setup_shadwidg(class_vortak, 8), ::testing::ExitedWithCode(FATAL_EXIT_CODE),
                "Unique name SHADWIDG is already assigned in Vortak");
}

}  // namespace
