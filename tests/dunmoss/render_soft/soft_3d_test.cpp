// The software renderer's 3D operations from the 3D view's side, headless
// in both layouts: a textured polygon crossing the near plane goes through
// the subdivider, the pipeline's clippers and the rasteriser into the
// viewport only; 3D lines take vertex pairs; texture levels are cleared
// row by row at their own width.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/window.h"
#include "support/soft_screen.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

constexpr int W = 64, H = 48;
constexpr uint16_t BACKGROUND = 0x0c63;
constexpr int32_t NEAR_Z = 100;

int polygons_drawn = 0;
int (*rasterise)(int, const DriverVertex*) = nullptr;
int counting_polygon(int count, const DriverVertex* vertices) {
    ++polygons_drawn;
    return rasterise(count, vertices);
}

struct Layout {
    PlatPixelLayout display;
    const char* name;
};
const Layout LAYOUTS[] = {{PlatPixelLayout::rgb565, "5-6-5"}, {PlatPixelLayout::rgb555, "5-5-5"}};

class Scene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { soft_screen::go_headless(); }
    void SetUp() override {
        window = soft_screen::open_window("scene", W, H);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        tidyup_graphics();
        plat_destroy_window(window);
    }
    void start(const Layout& l) {
        plat_display_set_layout(l.display);
        ASSERT_EQ(soft_screen::set_up(W, H), 1);
        ASSERT_EQ(swr_lock_screen(), 1);
        for (int y = 0; y < H; ++y) std::fill(row(y), row(y) + W, BACKGROUND);
    }
    static uint16_t* row(int y) { return soft_screen::row(y); }
    PlatWindow* window = nullptr;
};

TEST_F(Scene, ATexturedFloorAcrossTheNearPlaneIsCutClippedAndFilledInsideTheViewport) {
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        start(l);
        // The driver does not correct perspective itself here, so textured
        // polygons near the viewer are subdivided.
        graphics_ops.change_render_flags(RENDER_FLAG_PERSPECTIVE, 0);
        set_view_centre(32, 24);
        set_projection_window(8, 55, 8, 39);
        set_view_zoom(1.0f);
        set_projection_depth_limits(NEAR_Z << 12, 1 << 30);
        graphics_state.frame_counter += 1;

        sSurface* texture = create_surface(SURFACE_TEXTURE, 16, 16, 0, 1 << 20, nullptr, nullptr);
        ASSERT_NE(texture, nullptr);
        auto* store = static_cast<SwrStore*>(texture->store);
        for (int i = 0; i < 256; ++i) store->levels[0][i] = static_cast<uint16_t>(0xffff - i * 0x0101);

        // A floor below the eye from behind the near plane into the distance.
        std::array<ViewPoint, 4> points{};
        const Vector corners[] = {
            {-300, -100, NEAR_Z / 2}, {300, -100, NEAR_Z / 2}, {300, -100, 3000}, {-300, -100, 3000}};
        GPolygon floor{};
        floor.point_count = 4;
        floor.normal = {0, 4096, 0};
        floor.colour = {200, 200, 200, 255};  // a red byte of 252 or more would be translucent
        floor.texture = texture;
        for (size_t i = 0; i < 4; ++i) {
            points[i].local = corners[i];
            points[i].stamp = static_cast<int32_t>(graphics_state.frame_counter) - 1;
            floor.points[i] = &points[i];
        }
        floor.uv = {{{0, 0}, {4 << 16, 0}, {4 << 16, 8 << 16}, {0, 8 << 16}}};
        ViewElement element{};
        element.kind = E_POLYGON;
        element.polygon = &floor;
        element.flags = ELEMENT_UNLIT | ELEMENT_CROSSES_NEAR;

        rasterise = graphics_ops.draw_3d_polygon;
        graphics_ops.draw_3d_polygon = counting_polygon;
        polygons_drawn = 0;
        draw_polygon_element(&element, 1000, 3000);
        graphics_ops.draw_3d_polygon = rasterise;

        EXPECT_GT(polygons_drawn, 1);
        int inside = 0, outside = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const bool drawn = row(y)[x] != BACKGROUND;
                const bool in_viewport = x >= 8 && x <= 55 && y >= 8 && y <= 39;
                (in_viewport ? inside : outside) += drawn ? 1 : 0;
            }
        }
        // The floor fills the viewport from its far edge (row 33) down.
        EXPECT_EQ(inside, 6 * 48);
        EXPECT_EQ(outside, 0);
        for (int x = 8; x <= 55; ++x) EXPECT_NE(row(38)[x], BACKGROUND) << x;
        tidyup_graphics();
    }
}

// draw_3d_lines takes its count as vertices: a line per pair, and an odd
// last vertex is neither drawn nor read past.
TEST_F(Scene, LinesJoinVertexPairsAndIgnoreAnOddLastVertex) {
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        start(l);
        const sColour white = {255, 255, 255, 255};
        // Exactly three records, so a read of a fourth would be caught.
        std::vector<DriverVertex> v(3);
        v[0] = {4 * 2, 4 * 2, 10, 0, 0, white, 0, 0};
        v[1] = {4 * 10, 4 * 2, 10, 0, 0, white, 0, 0};
        v[2] = {4 * 20, 4 * 20, 10, 0, 0, white, 0, 0};
        graphics_ops.draw_3d_lines(3, v.data());
        for (int x = 2; x <= 10; ++x) EXPECT_NE(row(2)[x], BACKGROUND) << x;
        EXPECT_EQ(row(20)[20], BACKGROUND);
        EXPECT_EQ(row(2)[11], BACKGROUND);
        tidyup_graphics();
    }
}

// clear_surface_rows on a mip level fills whole rows of that level, which
// is narrower than level 0.
TEST_F(Scene, ClearingRowsOfAMipLevelFillsThatLevelsWidth) {
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        start(l);
        sSurface* texture = create_surface(SURFACE_TEXTURE, 16, 16, 2, 1024, nullptr, nullptr);
        ASSERT_NE(texture, nullptr);
        auto* store = static_cast<SwrStore*>(texture->store);
        const sColour red = {0, 0, 255, 255};
        const uint16_t red_texel = l.display == PlatPixelLayout::rgb565 ? 0xf820 : 0xfc00;
        graphics_ops.clear_surface_rows(texture, 1, 2, 3, &red);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(store->levels[1][y * 8 + x], (y == 2 || y == 3) ? red_texel : 0) << x << "," << y;
        for (int i = 0; i < 256; ++i) EXPECT_EQ(store->levels[0][i], 0) << i;
        destroy_surface(texture);
        tidyup_graphics();
    }
}

}  // namespace
