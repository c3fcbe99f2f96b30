// The cloud deck and the sun over textures made by the SUR writer and kept
// by the memory driver; the capability word is the null driver's, set per
// case.
#include "dunmoss/scene/sky.h"

#include <gtest/gtest.h>

#include <string>

#include "dunmoss/maths/sun.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "support/image_files.h"
#include "tools/imagekit/sur_write.h"

namespace {

using namespace imagekit;

constexpr int32_t METRE = 1024;
constexpr int32_t B = SKY_BLEND_BAND;
constexpr uint32_t CLEAR_FOG = 0xFF804020u;
constexpr int32_t FOG_NEAR = 409600, FOG_FAR = 1638400;
// (z & 255) - 136 = 0: no roughness.
constexpr int32_t CALM_Z = 136;

int32_t elements_in_use() {
    const ViewPoolCount c = view_pool_counts().elements;
    return c.records - c.free;
}

class SkyTest : public test_images::ImageFileTest {
protected:
    SkyTest() : ImageFileTest("sky_test") {}

    void SetUp() override {
        ImageFileTest::SetUp();
        block_alloc_setup();
        setup_trig_tables();
        matrix_stack_reset();
        init_view();
        init_lighting();
        set_ground_texture_path(path);
        graphics_state.capability_flags = 0;
        graphics_state.wanted_render_flags = 0;
        frame_ms = 40;
        sky_settings = defaults;
        sky_state.drift_offset_x = sky_state.drift_offset_z = 0;
        horizon_state.flags = 0x31;
        horizon_state.colours = {0xFF0000FFu, 0xFFC8C8C8u, 0xFF00FF00u};
        set_ground_enabled(1);
        set_fog(SKY_FOG_KIND, CLEAR_FOG, FOG_NEAR, FOG_FAR, 20);
        write_texture("cloud.sur", {200, 200, 200, 255}, SURFACE_ALPHA);
        write_texture("clear.sur", {200, 200, 200, 0}, SURFACE_ALPHA);
        write_texture("sun.sur", {40, 220, 255, 255}, 0);
    }
    void TearDown() override {
        free_sky(1);
        free_sun(1);
        clear_view();
        set_ground_texture_path(nullptr);
        ImageFileTest::TearDown();
    }

    // A 16-texel texture of one colour.
    void write_texture(const std::string& name, sColour colour, uint32_t flags) {
        SurSpec spec = sur_spec(3, std::vector<Picture>{Picture(16, 16, colour)});
        spec.flags = flags;
        save(name, write_sur(spec));
    }

    // A deck of 10 tiles of 1000 m from 1000 m to 1200 m, repeat 1, on a
    // driver that repeats textures; the viewer looks level.
    void set_up_deck(const char* texture = "cloud.sur") {
        graphics_state.capability_flags = GFX_CAP_TEXTURE_REPEAT;
        setup_sky(1000 * METRE, 1200 * METRE, 1000 * METRE, 10, 1, texture, 0, 0);
    }

    // The settings a run starts with.
    const SkySettings defaults = {1024000, 1228800, 1024000, 10, 1, -200, -200, true,
                                  0xFFC8C8C8u, 0xFF969696u, 0xFF0096C8u};
};

TEST_F(SkyTest, TileRepeatFollowsTheDriversCapability) {
    struct Case {
        const char* label;
        int32_t capability, repeat;
        int32_t tiles, tile_size, repeat_after;
        bool scroll;
    };
    const Case cases[] = {
        {"no repeating textures", 0, 4, 40, 256000, 1, false},
        {"repeating textures", GFX_CAP_TEXTURE_REPEAT, 4, 10, 1024000, 4, true},
        {"repeat 0", GFX_CAP_TEXTURE_REPEAT, 0, 10, 1024000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        free_sky(1);
        sky_settings = defaults;
        graphics_state.capability_flags = c.capability;
        setup_sky(0, 0, 1000 * METRE, 10, c.repeat, "cloud.sur", 100, 0);
        EXPECT_EQ(sky_settings.tile_count, c.tiles);
        EXPECT_EQ(sky_settings.tile_size, c.tile_size);
        EXPECT_EQ(sky_settings.tile_repeat, c.repeat_after);
        EXPECT_EQ(sky_settings.scroll, c.scroll);
        EXPECT_EQ(sky_state.sky_texture->uv[2].u, c.repeat_after << 16);
        ASSERT_NE(sky_state.lower_layer, nullptr);
        EXPECT_EQ(sky_state.lower_layer->polygon_count, c.tiles * c.tiles);
        // Every layer is drawn, however many points it has.
        ASSERT_NE(sky_state.lower_instance, nullptr);
        ASSERT_NE(sky_state.upper_instance, nullptr);
        EXPECT_EQ(sky_state.lower_instance->flags & SKY_LAYER_FLAGS, SKY_LAYER_FLAGS);
        EXPECT_EQ(sky_state.lower_instance->sort_radius, 4 * sky_state.lower_instance->radius);
        EXPECT_EQ(sky_state.upper_instance->position.y, defaults.cloud_top);
    }
}

// Without repeating textures the tile count is multiplied by the factor and
// capped at 256 tiles, however large the factor: the product never wraps.
TEST_F(SkyTest, ALargeTileFactorIsCappedNotWrapped) {
    struct Case {
        int32_t tiles, factor, tiles_after;
    };
    const Case cases[] = {
        {10, 25, 250},
        {10, 26, 256},
        {4, 0x40000001, 256},    // 4 x factor wraps to 4 in 32 bits
        {10, 429496730, 256},    // wraps to 4 as well
        {256, INT32_MAX, 256},
        {10, -3, 0},
    };
    // Tiles of 1 unit: divided by the factor they vanish, so the deck is not
    // built and only the settings are looked at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        free_sky(1);
        sky_settings = defaults;
        graphics_state.capability_flags = 0;
        setup_sky(0, 0, 1, c.tiles, c.factor, "cloud.sur", 100, 0);
        EXPECT_EQ(sky_settings.tile_count, c.tiles_after);
        EXPECT_EQ(sky_settings.tile_repeat, 1);
        EXPECT_FALSE(sky_settings.scroll);
        EXPECT_EQ(sky_state.lower_layer, nullptr);
    }
    free_sky(1);
}

TEST_F(SkyTest, LayersAreCentredQuadsFacingAwayFromTheDeck) {
    graphics_state.capability_flags = GFX_CAP_TEXTURE_REPEAT;
    setup_sky(0, 0, 1000 * METRE, 3, 1, "cloud.sur", 0, 0);
    const ViewShape* lower = sky_state.lower_layer;
    // 3 × 1000 m = 3072000 units: four halvings to 192000.
    EXPECT_EQ(lower->shift, 4);
    EXPECT_EQ(lower->bounds_max.x, 192000);
    EXPECT_EQ(lower->radius, 3 * 192000);
    EXPECT_EQ(sky_state.upper_layer->radius, 11 * 192000);
    // Quad 0 is row -1, column -1, moved back half a tile: -1500 m.
    EXPECT_EQ(lower->points[0], (Vector{-96000, 0, -96000}));
    EXPECT_EQ(lower->points[2], (Vector{-32000, 0, -32000}));
    const ShapePolygon* p = lower->polygons[0];
    EXPECT_EQ(p->normal.y, -4096);
    EXPECT_EQ(std::vector<int32_t>(p->point_indices, p->point_indices + 4), (std::vector<int32_t>{0, 3, 2, 1}));
    const ShapePolygon* q = sky_state.upper_layer->polygons[4];
    EXPECT_EQ(std::vector<int32_t>(q->point_indices, q->point_indices + 4), (std::vector<int32_t>{19, 16, 17, 18}));
}

TEST_F(SkyTest, DriftAddsFrameTimeTimesRateAndWrapsAtHalfATile) {
    set_up_deck();
    sky_settings.drift_x = 100;
    update_sky({0, 0, CALM_Z});
    EXPECT_EQ(sky_state.drift_offset_x, 500);  // 40 ms × 100 / 8
    EXPECT_EQ(sky_state.drift_offset_z, 0);
    sky_state.drift_offset_x = 512000;  // half a 1000 m tile
    update_sky({0, 0, CALM_Z});
    EXPECT_EQ(sky_state.drift_offset_x, -512000 + 500);
}

TEST_F(SkyTest, ClearlyBelowTheDeckTheClearSkyIsSavedEveryFrame) {
    set_up_deck();
    const Vector viewer = {0, 700 * METRE, CALM_Z};  // 300 m below
    update_sky(viewer);
    EXPECT_FALSE(sky_state.blending);
    EXPECT_EQ(sky_state.saved.fog_colour, CLEAR_FOG);
    set_fog(SKY_FOG_KIND, 0xFF101010u, FOG_NEAR, FOG_FAR, 0);
    update_sky(viewer);
    EXPECT_EQ(sky_state.saved.fog_colour, 0xFF101010u);
    EXPECT_EQ(fog_state.colour, 0xFF101010u);
}

// 100 m below the bottom with calm air: an opaque texel over the viewer
// brings d to 204800 - ((102400 × 255) >> 8) = 102800; a clear one to B.
TEST_F(SkyTest, BelowTheDeckTheTexelOverTheViewerSetsTheBlend) {
    struct Case {
        const char* texture;
        int64_t d;
    };
    for (const Case& c : {Case{"cloud.sur", 102800}, Case{"clear.sur", B}}) {
        SCOPED_TRACE(c.texture);
        free_sky(1);
        set_fog(SKY_FOG_KIND, CLEAR_FOG, FOG_NEAR, FOG_FAR, 20);
        horizon_state.colours = {0xFF0000FFu, 0xFFC8C8C8u, 0xFF00FF00u};
        set_up_deck(c.texture);
        update_sky({0, 800 * METRE, CALM_Z});  // saves the clear sky
        update_sky({0, 900 * METRE, CALM_Z});
        EXPECT_TRUE(sky_state.blending);
        EXPECT_EQ(fog_state.near_distance, (FOG_NEAR / B) * c.d);
        EXPECT_EQ(fog_state.far_distance, (FOG_FAR / B) * c.d);
        EXPECT_EQ(fog_state.limit, 0);
        const uint32_t cloud = sky_settings.cloud_colour;
        EXPECT_EQ(fog_state.colour, (sky_blend(CLEAR_FOG, cloud, B - c.d, B) & 0xFFFFFF) | 0xFB000000u);
        EXPECT_EQ(horizon_state.colours[1], sky_blend(0xFFC8C8C8u, cloud, B - c.d, B));
        EXPECT_EQ(ground_enabled(), 1);
    }
}

TEST_F(SkyTest, InsideAnOpaqueDeckTheGroundGoesAndTheHorizonIsResetOnce) {
    set_up_deck();
    update_sky({0, 800 * METRE, CALM_Z});
    horizon_state.vertices[0][1].y = 777;
    update_sky({0, 1100 * METRE, CALM_Z});
    EXPECT_TRUE(sky_state.inside_cloud);
    EXPECT_EQ(ground_enabled(), 0);
    EXPECT_EQ(horizon_state.flags, 0x10u);  // 0x31 without 0xF and 0x20
    EXPECT_EQ(horizon_state.vertices[0][1].y, 2000);
    // d is 10 inside, then B - (((B - 10) × 255) >> 8) = 810 under an
    // opaque texel.
    EXPECT_EQ(fog_state.near_distance, (FOG_NEAR / B) * 810);
    EXPECT_EQ(horizon_state.colours[0], fog_state.colour);
    horizon_state.vertices[0][1].y = 777;
    update_sky({0, 1150 * METRE, CALM_Z});
    EXPECT_EQ(horizon_state.vertices[0][1].y, 777);  // reset once only

    // Back down out of the band: everything as it was.
    update_sky({0, 700 * METRE, CALM_Z});
    EXPECT_FALSE(sky_state.blending);
    EXPECT_FALSE(sky_state.inside_cloud);
    EXPECT_EQ(ground_enabled(), 1);
    EXPECT_EQ(horizon_state.flags, 0x31u);
    EXPECT_EQ(fog_state.colour, CLEAR_FOG);
    EXPECT_EQ(fog_state.near_distance, FOG_NEAR);
    EXPECT_EQ(horizon_state.colours[1], 0xFFC8C8C8u);
}

TEST_F(SkyTest, ATransparentDeckKeepsTheGround) {
    graphics_state.wanted_render_flags = RENDER_FLAG_TRANSPARENT_TEXTURES;
    set_up_deck();
    update_sky({0, 800 * METRE, CALM_Z});
    update_sky({0, 1100 * METRE, CALM_Z});
    EXPECT_EQ(ground_enabled(), 1);
    EXPECT_EQ(horizon_state.flags, 0x30u);
}

TEST_F(SkyTest, HighAboveTheDeckTheHorizonTakesTheAboveCloudColours) {
    set_up_deck();
    update_sky({0, 800 * METRE, CALM_Z});
    update_sky({0, 1450 * METRE, CALM_Z});  // 250 m above the top
    EXPECT_EQ(horizon_state.colours[0], 0xFF0096C8u);  // red 0, green 150, blue 200
    EXPECT_EQ(horizon_state.colours[1], 0xFF969696u);
    EXPECT_EQ(horizon_state.colours[2], 0xFF969696u);
    EXPECT_EQ(sky_state.sky_fog.colour, 0xFF969696u);
    // Inside or above the deck the fog was last set from within the band,
    // and is left alone up here.
    const FogState before = fog_state;
    update_sky({0, 1500 * METRE, CALM_Z});
    EXPECT_EQ(fog_state.colour, before.colour);
    EXPECT_EQ(fog_state.near_distance, before.near_distance);
}

TEST_F(SkyTest, ScrollingMovesTheTextureNotTheLayers) {
    set_up_deck();
    struct Case {
        int32_t x;
        int32_t u;
    };
    // A 1000 m texture tile spans 65536: 250 m is a quarter; -250 m three.
    const Case cases[] = {{0, 0}, {256000, 16384}, {-256000, 49152}, {1024000 + 512000, 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        update_sky({c.x, 0, 0});
        EXPECT_EQ(sky_state.sky_texture->uv[0].u, c.u);
        EXPECT_EQ(sky_state.sky_texture->uv[1].u, c.u + 65536);
        EXPECT_EQ(sky_state.lower_instance->position.x, c.x);
        EXPECT_EQ(sky_state.lower_instance->instance->polygons->uv[0].u, c.u);
    }
}

TEST_F(SkyTest, TinyTilesAndFreedSkiesNeverTrap) {
    graphics_state.capability_flags = GFX_CAP_TEXTURE_REPEAT;
    setup_sky(0, 0, 1000, 4, 1, "cloud.sur", 7, 7);  // a 1000-unit texture tile
    update_sky({123456, 0, -98765});
    EXPECT_GE(sky_state.sky_texture->uv[0].u, 0);
    EXPECT_LE(sky_state.sky_texture->uv[0].u, 65536);
    free_sky(1);
    EXPECT_FALSE(sky_state.set_up);
    EXPECT_EQ(sky_state.lower_instance, nullptr);
    update_sky({0, 1100 * METRE, 0});  // nothing left to touch
    EXPECT_EQ(elements_in_use(), 0);
}

class SunTest : public SkyTest {
protected:
    void SetUp() override {
        SkyTest::SetUp();
        setup_sun(819200, 5120000, "sun.sur");
    }
    // The sun at a pitch (level heading): its direction's y.
    int32_t aim_sun(int32_t pitch) {
        set_sun_direction(pitch, 0);
        return sun_state().direction.y;
    }
    GPolygon* polygon() { return sun_disc.instance->instance->polygons; }
};

// A = 819200 × 64 / (5120000 >> 6) = 655.
TEST_F(SunTest, LevelSunIsHalfCutAtTheHorizon) {
    ASSERT_EQ(aim_sun(0), 0);
    update_sun({0, 0, 0});
    EXPECT_EQ(sun_disc.instance->flags & ELEMENT_HIDDEN, 0u);
    EXPECT_EQ(polygon()->uv[2].v, 32717);  // 327 / 655 of the texture
    EXPECT_EQ(polygon()->uv[3].v, 32717);
    EXPECT_EQ(sun_disc.instance->position.y, 655 * (5120000 >> 12));
    EXPECT_EQ(sun_disc.instance->position.z, 4096 * (5120000 >> 12));
}

TEST_F(SunTest, HiddenOnceTheWholeSquareIsBelowTheHorizon) {
    // Walk the pitch down until the direction's y reaches -A.
    int32_t pitch = 0;
    while (aim_sun(pitch) > -655) pitch -= 4;
    update_sun({0, 0, 0});
    EXPECT_NE(sun_disc.instance->flags & ELEMENT_HIDDEN, 0u);
    aim_sun(pitch + 4);
    update_sun({0, 0, 0});
    EXPECT_EQ(sun_disc.instance->flags & ELEMENT_HIDDEN, 0u);
    EXPECT_LT(polygon()->uv[2].v, 200);

    // High up it is whole again.
    aim_sun(8000);
    update_sun({0, 0, 0});
    EXPECT_EQ(polygon()->uv[2].v, 65536);
    EXPECT_EQ(polygon()->points[0]->local.x, -(819200 >> sun_disc.shape->shift));
}

TEST_F(SunTest, ASecondSetUpReplacesTheFirstSun) {
    const int32_t before = elements_in_use();
    setup_sun(0, 2560000, "sun.sur");
    EXPECT_EQ(elements_in_use(), before);
    EXPECT_EQ(sun_disc.size, 819200);
    EXPECT_EQ(sun_disc.instance->sort_radius, 1280000);
    EXPECT_EQ(enable_sun(0), 1);
    EXPECT_NE(sun_disc.instance->flags & ELEMENT_HIDDEN, 0u);
    EXPECT_EQ(enable_sun(1), 0);
    EXPECT_EQ(sun_disc.instance->flags & ELEMENT_HIDDEN, 0u);
}

TEST_F(SunTest, ASunAtTheViewerIsHiddenNotDividedByZero) {
    setup_sun(819200, 40, "sun.sur");
    aim_sun(4000);
    update_sun({0, 0, 0});
    EXPECT_NE(sun_disc.instance->flags & ELEMENT_HIDDEN, 0u);
}

}  // namespace
