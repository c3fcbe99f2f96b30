#include "sim/environment/moon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/view.h"
#include "environment_fixture.h"

namespace {

class Moon : public environment_test::SkyFixture {
protected:
    void SetUp() override {
        SkyFixture::SetUp();
        install_textures();
        init_lighting();
        moon.enabled = 1;
        tod.daylight = 0;
        graphics_state.capability_flags = 0;
        // 250 m half-width 5000 m away: a = 250 x 1024 x 64 / (5000 x 1024 >> 6) = 204.
        setup_moon(250 * 1024, 5000 * 1024, "moon0.sur");
    }
    bool hidden() const { return (moon.instance->flags & ELEMENT_HIDDEN) != 0; }
    GPolygon* polygon() const { return moon.instance->instance->polygons; }
    static constexpr int32_t A = 204;
};

TEST_F(Moon, CutAtTheHorizonAndHiddenBelow) {
    ASSERT_NE(moon.instance, nullptr);
    ASSERT_NE(moon.light, 0);
    const Vector viewer{1000, 2000, 3000};
    struct Case {
        int32_t y;
        bool shown;
        int32_t v;       // the texture's lower corners, 16.16
        int32_t centre;  // the centre's height above the viewer
    };
    const int32_t k = (5000 * 1024) >> 12;
    const Case cases[] = {
        {A + 1, true, 65536, (A + 1) * k},  // wholly above
        {A, true, 65536, A * k},            // just touching: full texture
        {0, true, 32768, A * k},            // half: the upper half, lifted by a
        {-A, false, 0, 0},                  // wholly below
    };
    for (const Case c : cases) {
        moon.direction = {0, c.y, 4096};
        update_moon(viewer);
        EXPECT_EQ(!hidden(), c.shown) << c.y;
        if (!c.shown) continue;
        EXPECT_NEAR(polygon()->uv[2].v, c.v, 1) << c.y;
        EXPECT_EQ(moon.position.y, viewer.y + c.centre) << c.y;
        EXPECT_EQ(moon.position.z, viewer.z + 4096 * k);
    }
}

// The quad as the view places it: its lowest and highest world height and
// its width across.
struct Extent {
    int64_t low, high, width;
};

Extent world_extent() {
    Extent e{INT64_MAX, INT64_MIN, 0};
    int64_t left = INT64_MAX, right = INT64_MIN;
    const int shift = moon.shape->shift;
    for (int i = 0; i < 4; ++i) {
        Vector offset{};
        vector_times_matrix(moon.instance->instance->polygons->points[static_cast<size_t>(i)]->local, offset,
                            &moon.matrix);
        const int64_t y = moon.position.y + (int64_t{offset.y} << shift);
        const int64_t x = moon.position.x + (int64_t{offset.x} << shift);
        e.low = std::min(e.low, y);
        e.high = std::max(e.high, y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    e.width = right - left;
    return e;
}

// Setting, the moon keeps its width and stands on the horizon (the viewer's
// height at its distance); only its visible height shrinks with the visible
// fraction f = ((a + y) / 2) / a.
TEST_F(Moon, ASettingMoonStandsOnTheHorizonAtFullWidth) {
    const Vector viewer{1000, 2000, 3000};
    view_state.viewer_matrix = identity_matrix;
    const int64_t s = 250 * 1024;
    const int64_t slack = s / 64;  // the shape's halvings and the 1/4096 steps
    struct Case {
        int32_t y;
        double f;
    };
    const Case cases[] = {{A, 1.0}, {A / 2, 0.75}, {0, 0.5}, {-A / 2, 0.25}, {-A + 4, 2.0 / A}};
    for (const Case c : cases) {
        moon.direction = {0, c.y, 4096};
        update_moon(viewer);
        ASSERT_FALSE(hidden()) << c.y;
        const Extent e = world_extent();
        EXPECT_NEAR(e.low, viewer.y, slack) << c.y << ": on the horizon";
        EXPECT_NEAR(e.high - e.low, 2 * s * c.f, slack) << c.y << ": the visible height";
        EXPECT_NEAR(e.width, 2 * s, slack) << c.y << ": the whole width";
    }
}

TEST_F(Moon, HiddenInDaylightUnlessTheRendererCanShowIt) {
    moon.direction = {0, 2000, 3500};
    tod.daylight = 1;
    update_moon({0, 0, 0});
    EXPECT_TRUE(hidden());
    // The sky update's enable shows it again until the next update.
    set_moon_enabled(1);
    EXPECT_FALSE(hidden());
    update_moon({0, 0, 0});
    EXPECT_TRUE(hidden());
    graphics_state.capability_flags = 0x80 | 0x40 | 0x80000;
    update_moon({0, 0, 0});
    EXPECT_FALSE(hidden());
    graphics_state.capability_flags |= 0x20000;
    update_moon({0, 0, 0});
    EXPECT_TRUE(hidden());
}

TEST_F(Moon, ASecondSetUpReplacesTheMoonWhole) {
    const int lights = light_count();
    setup_moon(0, 4000 * 1024, "moon2.sur");
    ASSERT_NE(moon.instance, nullptr);
    EXPECT_EQ(moon.size, 250 * 1024) << "size 0 keeps the size";
    EXPECT_EQ(moon.distance, 4000 * 1024);
    EXPECT_EQ(light_count(), lights) << "one light";
    EXPECT_EQ(moon.instance->instance->polygons->texture, moon.texture->surface);
}

TEST_F(Moon, DirectionLightAndDisabling) {
    set_moon_direction(0, 0);
    EXPECT_EQ(moon.direction, (Vector{0, 0, 4096}));
    set_moon_direction(16384, 0);
    EXPECT_NEAR(moon.direction.y, 4096, 1);
    set_moon_colour(0xFF405060u);
    moon.direction = {0, 2000, 3500};
    update_moon({0, 0, 0});
    const LightRecord* light = light_at(0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->position, moon.position);
    EXPECT_EQ(light->colour[0], 0x60);
    EXPECT_EQ(set_moon_enabled(0), 1);
    EXPECT_TRUE(hidden());
    // Disabled: the light stands straight above the viewer.
    update_moon({10, 20, 30});
    EXPECT_EQ(moon.position, (Vector{10, 20 + 5120000, 30}));
    free_moon(1);
    EXPECT_EQ(moon.instance, nullptr);
    EXPECT_EQ(moon.light, 0);
    EXPECT_EQ(light_count(), 0);
}

}  // namespace
