/*
 * Checks how sun, added lights, tint and fog turn into the colour and fog word of a vertex, in
 * whole-number arithmetic that the expected values follow exactly. The fixture fixes a white sun
 * straight overhead, and a test then changes one input and lights a vertex or calls a light's own
 * routine. The state is global and order matters: init_lighting has to follow a change of the
 * capability flags, and update_view_sun a change of the sun's direction. Fog tests also read the
 * log that the replaced render state operation fills.
 */
#include "dunmoss/scene/light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dunmoss/scene/view_draw.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/maths/trig.h"
#include "support/graphics.h"

namespace {

// Holds one "state=value" entry for each call, in call order. SetUp clears it last, so calls made
// while setting up do not count.
std::vector<std::string> driver_log;

int record_render_state(int state, int value) {
    driver_log.push_back(std::to_string(state) + "=" + std::to_string(value));
    return 0;
}

// Direction vectors use 4096 as length one.
constexpr Vector UP = {0, 4096, 0};
constexpr Vector DOWN = {0, -4096, 0};
constexpr Vector ACROSS = {4096, 0, 0};

class Lighting : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is put into graphics_ops after the reset, so that the reset cannot replace
        // it.
        test_graphics::reset_3d();
        graphics_ops.set_render_state = record_render_state;
        graphics_state.scene_type = SCENE_2D;
        // Coloured lighting has to be on before init_lighting below, as the mono tests change this
        // flag and then call it again to get the other form.
        graphics_state.capability_flags = GFX_CAP_COLOURED_LIGHTING;
        graphics_state.driver_kept->render_flags = 0;
        init_view();
        init_lighting();
        set_soft_shading(1);
        set_sun_direction(ANGLE_QUARTER, 0);  // straight up
        set_sun_colour(0xFFFFFFFF);
        // Lighting reads the sun's direction in view space, so this must follow init_view and
        // set_sun_direction.
        update_view_sun();
        vertex_lighting.element_flags = 0;
        vertex_lighting.element_shift = 0;
        vertex_lighting.light_mask = 0;
        vertex_lighting.recompute = true;
        vertex_lighting.modulate = true;
        fog_state = {};
        driver_log.clear();
    }
    void TearDown() override {
        set_soft_shading(1);
        set_sun_colour(SUN_DEFAULT_COLOUR);
    }

    // A plain (modulated) or textured (replaced) vertex of colour 200.
    DriverVertex lit(const Vector& normal, bool textured, ViewPoint point = {}) {
        DriverVertex vertex{};
        vertex.colour = {200, 200, 200, 255};
        vertex_lighting.modulate = !textured;
        // light_vertex clears this flag once it has worked out the sun term. Without setting it
        // here, a second call would reuse the term of the previous normal.
        vertex_lighting.recompute = true;
        light_vertex(&point, normal, &vertex);
        return vertex;
    }
};

TEST_F(Lighting, SunTerm) {
    // The expected values below hold only if the sun really is straight up in view space, so the
    // test stops here otherwise.
    ASSERT_EQ(sun_state().view_direction.y, 4096);
    struct Case {
        Vector normal;
        bool soft;
        bool textured;
        uint8_t blue;
    };
    // The sun term is a weight times the sun's channel. The weight runs from 0 turned away to 256
    // facing, or from 64 with soft shading, so a face across the sun gets 128 or 160. For DOWN
    // with soft shading the term is 64 x 255 = 16320: a textured vertex takes 16320 >> 8 = 63, and
    // a plain one 200 x 16320 >> 16 = 49.
    const std::vector<Case> cases = {
        {UP, true, true, 255},       {UP, false, true, 255},
        // Turned away: a quarter with soft shading, nothing without.
        {DOWN, true, true, 63},      {DOWN, false, true, 0},
        {ACROSS, true, true, 159},   {ACROSS, false, true, 127},
        {UP, true, false, 200},      {DOWN, true, false, 49},
        {DOWN, false, false, 0},     {ACROSS, true, false, 124},
        {ACROSS, false, false, 99},
    };
    for (const Case& c : cases) {
        set_soft_shading(c.soft ? 1 : 0);
        const DriverVertex v = lit(c.normal, c.textured);
        EXPECT_EQ(v.colour.blue, c.blue) << "case " << (&c - cases.data());
        EXPECT_EQ(v.colour.red, c.blue) << "case " << (&c - cases.data());
        // Textured vertices have their colour replaced by the light, and the flag marks that
        // colour as a tint; plain vertices are left without it.
        EXPECT_EQ((v.flags & VERTEX_TINTED) != 0, c.textured) << "case " << (&c - cases.data());
        EXPECT_EQ(v.fog, FOG_WORD_CLEAR);
    }
}

TEST_F(Lighting, SunColourScalesEachChannel) {
    set_sun_colour(0xFF4080FF);  // red 0x40, green 0x80, blue 0xFF
    const DriverVertex v = lit(UP, true);
    // Facing the sun the weight is 256, so each channel comes out as the sun's own value: 256 x
    // 0x80 >> 8 = 128.
    EXPECT_EQ(v.colour.blue, 255);
    EXPECT_EQ(v.colour.green, 128);
    EXPECT_EQ(v.colour.red, 64);

    // Mono lighting: the brightest channel lights channel 0 only.
    graphics_state.capability_flags = 0;
    // The change to mono takes effect here, not when the flag is cleared.
    init_lighting();
    set_sun_colour(0xFF408010);
    const DriverVertex mono = lit(DOWN, false);
    // The brightest channel of the sun is green, 0x80, and the weight turned away is 64, so blue
    // becomes 200 x 8192 >> 16 = 25. Green and red are left at 200, because mono light is carried
    // in the first channel alone.
    EXPECT_EQ(mono.colour.blue, 200 * (64 * 0x80) >> 16);
    EXPECT_EQ(mono.colour.green, 200);
    EXPECT_EQ(mono.colour.red, 200);
}

TEST_F(Lighting, FlatPolygonReusesItsSunTerm) {
    ViewPoint point{};
    DriverVertex first{};
    first.colour = {200, 200, 200, 255};
    DriverVertex second = first;
    DriverVertex third = first;
    // The flag is raised once at the start of a flat polygon. The first vertex uses it up, so the
    // second keeps the full sun term in spite of its opposite normal; raising it again makes the
    // third vertex work out its own.
    vertex_lighting.recompute = true;
    light_vertex(&point, UP, &first);
    light_vertex(&point, DOWN, &second);  // same polygon: the sun term stays
    vertex_lighting.recompute = true;
    light_vertex(&point, DOWN, &third);
    EXPECT_EQ(second.colour.blue, first.colour.blue);
    EXPECT_EQ(third.colour.blue, 49);
    EXPECT_FALSE(vertex_lighting.recompute);
}

TEST_F(Lighting, UnlitElementsKeepTheirColour) {
    vertex_lighting.element_flags = ELEMENT_UNLIT;
    set_sun_colour(0xFF000000);  // a black sun would darken anything lit
    // Unlit does not mean untouched: a textured vertex becomes white, so the texture shows as it
    // is, while a plain vertex keeps the colour it came with.
    const DriverVertex textured = lit(DOWN, true);
    EXPECT_EQ(textured.colour.blue, 255);
    EXPECT_EQ(textured.colour.alpha, 255);
    EXPECT_EQ(textured.fog, FOG_WORD_CLEAR);
    const DriverVertex plain = lit(DOWN, false);
    EXPECT_EQ(plain.colour.green, 200);
}

TEST_F(Lighting, PointLightFalloff) {
    // Reach 256 << 10 world units: with coordinate shift 2, k = distance >> 8.
    ASSERT_EQ(view_state.coordinate_shift, 2);
    struct Case {
        Vector position;  // light units, the light at the origin
        Vector normal;
        int32_t sum;
    };
    // A light that is faced squarely adds (256 - k) x channel. At distance 256 k is 1, which gives
    // 255 x 255; at 65280 k is 255, which leaves 1 x 255; at 32768 k is 128. Distances are
    // approximate: 300 and 400 make 475 rather than 500, still k = 1.
    const std::vector<Case> cases = {
        {{256, 0, 0}, {-4096, 0, 0}, 255 * 255},
        {{300, 400, 0}, {0, -4096, 0}, 255 * 255},  // approximate length 475
        {{65280, 0, 0}, {-4096, 0, 0}, 255},        // k = 255
        {{65535, 0, 0}, {-4096, 0, 0}, 255},
        {{65536, 0, 0}, {-4096, 0, 0}, 0},  // k = 256: out of reach
        {{0, 0, 32768}, {0, 0, -4096}, 128 * 255},
        {{256, 0, 0}, {4096, 0, 0}, 0},  // lit from behind
        {{256, 0, 0}, {0, 4096, 0}, 0},  // edge-on
    };
    ASSERT_EQ(add_light({0, 0, 0}, 0xFFFFFFFF, 10, nullptr), 1);
    const LightRecord& light = *light_at(0);
    // (256 << 10) >> 2 = 65536 in light units, which is the distance where k reaches 256.
    EXPECT_EQ(light.range, 65536);
    for (const Case& c : cases) {
        LightAccumulators sums = {0, 0, 0};
        light.vertex_routine(light, c.position, c.normal, sums);
        EXPECT_EQ(sums[0], c.sum) << "case " << (&c - cases.data());
        EXPECT_EQ(sums[2], c.sum) << "case " << (&c - cases.data());
        // Lines have no facing test.
        LightAccumulators line = {0, 0, 0};
        light.line_routine(light, c.position, c.normal, line);
        // The positions lie on one axis, except for the near one at 300 and 400, so the plain sum
        // of the coordinates is enough here to tell whether the point is within reach.
        EXPECT_EQ(line[0] != 0, c.position.x + c.position.y + c.position.z < 65536)
            << "case " << (&c - cases.data());
    }
}

TEST_F(Lighting, SpotLightCone) {
    const Vector axis = {0, 0, 4096};
    // Passing a direction makes a spotlight; the point light tests pass nullptr instead.
    ASSERT_EQ(add_light({0, 0, 0}, 0xFFFFFFFF, 10, &axis), 1);
    LightRecord& light = *light_at(0);
    light.view_direction = axis;  // draw_view turns the axis into view space
    struct Case {
        double degrees;
        bool lit;
    };
    // The cone ends at 60 degrees from the axis, so 59 and 61 stand on either side of its edge.
    const std::vector<Case> cases = {{0, true}, {30, true}, {59, true}, {61, false}, {90, false}, {150, false}};
    for (const Case& c : cases) {
        const double a = c.degrees * 3.14159265358979 / 180.0;
        const Vector position = {static_cast<int32_t>(2000 * std::sin(a)), 0,
                                 static_cast<int32_t>(2000 * std::cos(a))};
        // The normal points straight back at the light, so the facing test passes at every angle
        // and the cone alone decides.
        const Vector normal = {static_cast<int32_t>(-4096 * std::sin(a)), 0,
                               static_cast<int32_t>(-4096 * std::cos(a))};
        LightAccumulators sums = {0, 0, 0};
        light.vertex_routine(light, position, normal, sums);
        EXPECT_EQ(sums[0] != 0, c.lit) << c.degrees << " degrees";
        LightAccumulators line = {0, 0, 0};
        light.line_routine(light, position, normal, line);
        EXPECT_EQ(line[0] != 0, c.lit) << c.degrees << " degrees";
    }
}

TEST_F(Lighting, MonoLightsCarryTheirBrightestChannel) {
    graphics_state.capability_flags = 0;
    init_lighting();
    ASSERT_EQ(add_light({0, 0, 0}, 0x00102030, 10, nullptr), 1);
    const LightRecord& light = *light_at(0);
    // The brightest of 0x10, 0x20 and 0x30 is kept in the first slot. The record is read before
    // any vertex is lit, so the reduction has already happened when the light was added, and
    // init_lighting must come before that.
    EXPECT_EQ(light.colour[0], 0x30);
    LightAccumulators sums = {0, 0, 0};
    light.vertex_routine(light, {256, 0, 0}, {-4096, 0, 0}, sums);
    EXPECT_EQ(sums[0], 255 * 0x30);
    EXPECT_EQ(sums[1], 0);
}

TEST_F(Lighting, ReplaceClampsAbove64000) {
    // The sun alone gives 256 * 250 = 64000; a light one unit more.
    set_sun_colour(0xFFFAFAFA);
    ViewPoint point{};
    // The point lies 65280 light units below the light, so k is 255 and a light of channel value 1
    // adds exactly (256 - 255) x 1 = 1 to the sum.
    point.view = {0, -65280 << 14, 0};  // light units = view >> (2 - 0 + 12)
    EXPECT_EQ(lit(UP, true, point).colour.blue, 250);
    ASSERT_EQ(add_light({0, 0, 0}, 0x00010101, 10, nullptr), 1);
    // A light in the table reaches a vertex only through its bit in the mask: with 0 the sum stays
    // at 64000, with bit 0 set it becomes 64001 and the result jumps to 255.
    vertex_lighting.light_mask = 0;
    EXPECT_EQ(lit(UP, true, point).colour.blue, 250);
    vertex_lighting.light_mask = 1;
    EXPECT_EQ(lit(UP, true, point).colour.blue, 255);
}

TEST_F(Lighting, TintedVertex) {
    ViewPoint point{};
    point.colour = {128, 255, 0, 255};
    DriverVertex v{};
    v.colour = {200, 200, 200, 255};
    light_vertex_tinted(&point, UP, &v);
    // In full sun each channel is multiplied by the point's colour and divided by 256: 200 x 128
    // >> 8 = 100. A tint of 255 therefore costs one step, 200 x 255 >> 8 = 199.
    EXPECT_EQ(v.colour.blue, 100);
    EXPECT_EQ(v.colour.green, 199);
    EXPECT_EQ(v.colour.red, 0);
}

TEST_F(Lighting, LinesAreBrightestAcrossTheSun) {
    struct Case {
        Vector direction;
        bool soft;
        uint8_t blue;
    };
    // A line along the sun's direction gets the weight of a face turned away, 64 with soft shading
    // or 0 without, hence 49 and 0. Both ends get the same light.
    const std::vector<Case> cases = {
        {ACROSS, true, 200}, {ACROSS, false, 200}, {UP, true, 49}, {DOWN, false, 0},
    };
    for (const Case& c : cases) {
        set_soft_shading(c.soft ? 1 : 0);
        ViewPoint a{}, b{};
        DriverVertex va{}, vb{};
        va.colour = vb.colour = {200, 200, 200, 255};
        light_line_vertices(&a, &b, c.direction, &va, &vb);
        EXPECT_EQ(va.colour.blue, c.blue) << "case " << (&c - cases.data());
        EXPECT_EQ(vb.colour.blue, c.blue) << "case " << (&c - cases.data());
        EXPECT_EQ(va.fog, FOG_WORD_CLEAR);
    }
}

TEST_F(Lighting, HandlesSurviveRemovals) {
    EXPECT_EQ(add_light({1, 0, 0}, 0, 8, nullptr), 1);
    EXPECT_EQ(add_light({2, 0, 0}, 0, 8, nullptr), 2);
    EXPECT_EQ(add_light({3, 0, 0}, 0, 8, nullptr), 3);
    // Handles start at 1 and stay with their light, while the table closes the gap: after this,
    // handle 3 is found at index 1.
    EXPECT_EQ(remove_light(2), 0);
    EXPECT_EQ(light_count(), 2);
    move_light(3, {30, 0, 0});
    move_light(1, {10, 0, 0});
    EXPECT_EQ(light_at(0)->position.x, 10);
    EXPECT_EQ(light_at(1)->position.x, 30);
    // The freed handle comes back; the new light goes last in the table.
    EXPECT_EQ(add_light({4, 0, 0}, 0, 8, nullptr), 2);
    EXPECT_EQ(light_at(2)->position.x, 4);
    set_light_range(2, 12);
    // The range is stored in light units, so changing it applies the same shift by 2 as adding a
    // light does.
    EXPECT_EQ(light_at(2)->range, (256 << 12) >> 2);
    set_light_colour(3, 0x00ABCDEF);
    EXPECT_EQ(light_at(1)->colour[0], 0xEF);
    const Vector axis = {0, 0, 4096};
    move_light_direction(1, {11, 0, 0}, axis);
    EXPECT_EQ(light_at(0)->direction.z, 4096);

    // Handles not in use are ignored.
    for (int handle : {0, -1, 4, 11, 2000}) {
        remove_light(handle);
        move_light(handle, {99, 99, 99});
        set_light_range(handle, 3);
    }
    EXPECT_EQ(light_count(), 3);
    EXPECT_EQ(light_at(0)->position.x, 11);

    // Handles are given out in rising order until the table is full; the next request gets 0,
    // which is not a valid handle. Clearing the table starts the numbers at 1 again.
    for (int i = 4; i <= MAX_LIGHTS; ++i) EXPECT_EQ(add_light({0, 0, 0}, 0, 8, nullptr), i);
    EXPECT_EQ(add_light({0, 0, 0}, 0, 8, nullptr), 0);
    clear_lights();
    EXPECT_EQ(light_count(), 0);
    EXPECT_EQ(add_light({0, 0, 0}, 0, 8, nullptr), 1);
}

TEST_F(Lighting, FogPerVertex) {
    struct Case {
        int32_t depth;
        int32_t shift;
        int32_t limit;
        uint32_t fog;
    };
    // The word's top byte is what remains of 255 as the depth goes from 1000 to 3000. Depth 1001
    // gives 255 x 1999 / 2000 = 254, and the far end stops at the limit. The element's shift is
    // applied first, so 500 with shift 2 counts as 2000.
    const std::vector<Case> cases = {
        {2000, 0, 0, 127u << 24},
        {2000, 0, 100, 177u << 24},  // limit + (255 - limit) / 2
        {1000, 0, 60, FOG_WORD_CLEAR},
        {999, 0, 60, FOG_WORD_CLEAR},
        {1001, 0, 0, 254u << 24},
        {3000, 0, 60, 60u << 24},
        {9000, 0, 60, 60u << 24},
        {500, 2, 0, 127u << 24},
        {-1, 0, 60, 60u << 24},  // compared unsigned
    };
    graphics_state.capability_flags = GFX_CAP_FOG_MASK;
    for (const Case& c : cases) {
        set_fog(1, 0xFF808080, 1000, 3000, c.limit);
        vertex_lighting.element_shift = c.shift;
        DriverVertex v{};
        v.depth = c.depth;
        v.fog = FOG_WORD_CLEAR;
        fog_vertex(&v);
        EXPECT_EQ(v.fog, c.fog) << c.depth << " " << c.limit;
    }
}

TEST_F(Lighting, FogRunsOnlyWhenAskedFor) {
    struct Case {
        int32_t driver_flags;
        int kind;
        uint32_t element_flags;
        bool fogged;
    };
    // Fog per vertex needs the driver's fog flag, kind 1 and an element that allows it. Depth 2000
    // is halfway into the fog, so the word changes whenever fogging runs.
    const std::vector<Case> cases = {
        {RENDER_FLAG_FOG, 1, 0, true},
        {0, 1, 0, false},
        {RENDER_FLAG_FOG, 2, 0, false},  // the driver fogs by itself
        {RENDER_FLAG_FOG, 1, ELEMENT_NO_FOG, false},
    };
    graphics_state.capability_flags |= GFX_CAP_FOG_MASK;
    for (const Case& c : cases) {
        set_fog(c.kind, 0, 1000, 3000, 0);
        graphics_state.driver_kept->render_flags = c.driver_flags;
        vertex_lighting.element_flags = c.element_flags;
        vertex_lighting.element_shift = 0;
        DriverVertex v{};
        v.depth = 2000;
        vertex_lighting.recompute = true;
        ViewPoint point{};
        light_vertex(&point, UP, &v);
        EXPECT_EQ(v.fog != FOG_WORD_CLEAR, c.fogged) << "case " << (&c - cases.data());
    }
}

TEST_F(Lighting, FogMethodFollowsTheDriver) {
    struct Case {
        int32_t caps;
        int kind;
        int32_t method;
    };
    // Kind 2 needs the table capability and kind 1 the vertex capability. Neither stands in for
    // the other: asking for a kind that is not supported gives no fog at all.
    const std::vector<Case> cases = {
        {GFX_CAP_FOG_TABLE, 2, FOG_BY_DRIVER},  {GFX_CAP_FOG_TABLE, 1, FOG_NONE},
        {GFX_CAP_FOG_VERTEX, 2, FOG_NONE},      {GFX_CAP_FOG_VERTEX, 1, FOG_PER_VERTEX},
        {GFX_CAP_FOG_MASK, 2, FOG_BY_DRIVER},   {GFX_CAP_FOG_MASK, 1, FOG_PER_VERTEX},
        {0, 1, FOG_NONE},                       {0, 2, FOG_NONE},
    };
    for (const Case& c : cases) {
        graphics_state.capability_flags = c.caps;
        graphics_state.wanted_render_flags = 0;
        graphics_state.scene_type = SCENE_2D;
        driver_log.clear();
        set_fog(c.kind, 0x11223344, 1000, 3000, 40);
        EXPECT_EQ(fog_state.method, c.method) << "case " << (&c - cases.data());
        // The order is part of the check. Colour, start, end and limit are sent even when no
        // method fits; the method itself is sent only when there is one. 287454020 is 0x11223344
        // in decimal.
        std::vector<std::string> expected = {"1=3", "1=2", "3=287454020", "4=1000", "5=3000", "6=40"};
        if (c.method != FOG_NONE) expected.push_back("7=" + std::to_string(c.method));
        expected.insert(expected.end(), {"1=3", "1=1"});
        EXPECT_EQ(driver_log, expected) << "case " << (&c - cases.data());
        EXPECT_EQ((graphics_state.wanted_render_flags & RENDER_FLAG_FOG) != 0, c.method != FOG_NONE);
        EXPECT_EQ(graphics_state.scene_type, SCENE_2D);
    }
    driver_log.clear();
    // Kind 0 makes no driver calls, not even those that surround the values above.
    set_fog(0, 0, 0, 0, 0);
    EXPECT_TRUE(driver_log.empty());
    EXPECT_EQ(graphics_state.wanted_render_flags & RENDER_FLAG_FOG, 0);
}

TEST_F(Lighting, ShadeBySunUsesTheSunsHeight) {
    struct Case {
        int32_t pitch;
        bool coloured;
        sColour expected;
    };
    const std::vector<Case> cases = {
        {ANGLE_QUARTER, true, {200, 100, 50, 9}},  // overhead: full
        {0, true, {124, 62, 31, 9}},                // on the horizon: 160 / 256 with soft shading
        {0, false, {124, 62, 31, 9}},
    };
    for (const Case& c : cases) {
        graphics_state.capability_flags = c.coloured ? GFX_CAP_COLOURED_LIGHTING : 0;
        init_lighting();
        set_sun_colour(0xFFFFFFFF);
        set_sun_direction(c.pitch, 0);
        update_view_sun();
        sColour colour = {200, 100, 50, 9};
        shade_by_sun(&colour);
        EXPECT_EQ(colour.blue, c.expected.blue) << "case " << (&c - cases.data());
        EXPECT_EQ(colour.green, c.expected.green) << "case " << (&c - cases.data());
        EXPECT_EQ(colour.red, c.expected.red) << "case " << (&c - cases.data());
        EXPECT_EQ(colour.alpha, 9);
    }
}

TEST_F(Lighting, RampSize) {
    struct Case {
        int given;
        int kept;
    };
    // The rows depend on their order. A size outside 2 to 32 leaves the previous one in place, so
    // 1 and 33 keep 5, while 0 and -4 keep the 2 set just before them.
    const std::vector<Case> cases = {{5, 5}, {1, 5}, {33, 5}, {32, 32}, {2, 2}, {0, 2}, {-4, 2}};
    for (const Case& c : cases) {
        set_ramp_size(c.given);
        EXPECT_EQ(get_ramp_size(), c.kept) << c.given;
    }
}

}  // namespace
