#include "sim/environment/horizon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/projection.h"
#include "environment_fixture.h"

namespace {

constexpr uint16_t GUARD = 0xEEEE;

class Horizon : public environment_test::SkyFixture {
protected:
    void SetUp() override {
        SkyFixture::SetUp();
        saved_table_ = horizon_state.colour_table;
        // Entry i paints the 16-bit pixel value i.
        for (uint32_t i = 0; i < 256; ++i) table_[i] = i | (i << 16);
        horizon_state.colour_table = table_.data();
        horizon_state.flags = 0;
        horizon.raise = 0;
        view_state.viewer_position = {0, 0, 0};
        view_state.viewer_matrix = identity_matrix;
    }
    void TearDown() override {
        horizon_state.colour_table = saved_table_;
        horizon_state.mono = false;
        SkyFixture::TearDown();
    }
    // A w x h screen centred at (cx, cy) with rows 3 pixels longer than the
    // picture, all guard values; zoom z.
    std::vector<uint16_t> paint(int w, int h, float zoom) {
        set_projection_window(0, w - 1, 0, h - 1);
        set_view_centre(w / 2, h / 2);
        set_view_zoom(zoom);
        const int pitch = w + 3;
        std::vector<uint16_t> pixels(static_cast<size_t>(pitch * h), GUARD);
        paint_mono_rows({reinterpret_cast<uint8_t*>(pixels.data()), pitch * 2, 16, 0, w - 1, 0, h - 1});
        for (int y = 0; y < h; ++y)
            for (int x = w; x < pitch; ++x) EXPECT_EQ(pixels[static_cast<size_t>(y * pitch + x)], GUARD) << "past row " << y;
        pitch_ = pitch;
        return pixels;
    }
    // The table entry for a pixel from its signed distance, computed
    // directly (no stepping); -1 where the pixel stays unpainted.
    int expected(int x, int y, int w, int h) const {
        const Matrix& m = view_state.viewer_matrix;
        const double focal = view_projection.zoom1024 / 4.0;
        const double level = std::max(std::hypot(double(m.m[6]), double(m.m[8])), 1.0);
        const double t = (m.m[1] * double(x - w / 2) - m.m[4] * double(y - h / 2) + m.m[7] * focal) * 64768.0 /
                         (level * focal);
        const uint32_t flags = horizon_state.flags;
        if (t >= 0) {
            if (t >= 16000) return (flags & HORIZON_NO_SKY) ? -1 : 0;
            return 128 - static_cast<int>(static_cast<int64_t>(t) * 128 / 16000);
        }
        const double q = -t;
        if (q >= 16000) return (flags & HORIZON_NO_GROUND) ? -1 : 255;
        return 128 + static_cast<int>(static_cast<int64_t>(q) * 128 / 16000);
    }
    void turn(int32_t pitch, int32_t heading, int32_t roll) {
        view_state.viewer_matrix = identity_matrix;
        matrix_from_angles(&view_state.viewer_matrix, {pitch, heading, roll});
    }

    std::array<uint32_t, 256> table_{};
    uint32_t* saved_table_ = nullptr;
    int pitch_ = 0;
};

TEST_F(Horizon, LevelCameraRowsByDistanceFromTheLine) {
    // Focal length 256 pixels: a row is 8096 x 8 / 256 = 253 mono units.
    const std::vector<uint16_t> p = paint(7, 5, 1.0f);
    const int rows[5] = {124, 126, 128, 130, 132};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(p[static_cast<size_t>(y * pitch_ + x)], rows[y]) << x << "," << y;
}

TEST_F(Horizon, MonoRowsArePixelExactInEveryAttitude) {
    struct Case {
        const char* name;
        int32_t pitch, heading, roll;
        uint32_t flags;
        int w, h;
        float zoom;
    };
    const Case cases[] = {
        {"level", 0, 0, 0, 0, 9, 7, 1.0f / 32},
        {"pitched", 2000, 5000, 0, 0, 9, 7, 1.0f / 32},
        {"rolled", 0, 0, 5000, 0, 8, 6, 1.0f / 32},
        {"rolled a quarter", 0, 0, 16384, 0, 7, 7, 1.0f / 32},
        {"upside down", 1000, 0, 32768, 0, 9, 7, 1.0f / 32},
        {"odd width", 300, 0, 2500, 0, 5, 9, 1.0f / 16},
        {"no ground", 0, 0, 3000, HORIZON_NO_GROUND, 9, 7, 1.0f / 64},
        {"no sky", 0, 0, 3000, HORIZON_NO_SKY, 9, 7, 1.0f / 64},
    };
    for (const Case& c : cases) {
        turn(c.pitch, c.heading, c.roll);
        horizon_state.flags = c.flags;
        const std::vector<uint16_t> p = paint(c.w, c.h, c.zoom);
        int sky = 0, ground = 0, band = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const int want = expected(x, y, c.w, c.h);
                const uint16_t got = p[static_cast<size_t>(y * pitch_ + x)];
                // Stepping may round one unit apart from the direct value.
                if (want < 0) {
                    EXPECT_EQ(got, GUARD) << c.name << " at " << x << "," << y;
                } else {
                    EXPECT_NEAR(got, want, 1) << c.name << " at " << x << "," << y;
                }
                sky += got == 0;
                ground += got == 255;
                band += got > 0 && got < 255;
            }
        }
        if (c.flags == 0 && c.pitch == 0) {
            EXPECT_GT(sky, 0) << c.name;
            EXPECT_GT(ground, 0) << c.name;
        }
    }
    // Upside down the ground lies in the top row.
    turn(0, 0, 32768);
    horizon_state.flags = 0;
    const std::vector<uint16_t> p = paint(9, 7, 1.0f / 32);
    EXPECT_EQ(p[4], 255);
    EXPECT_EQ(p[static_cast<size_t>(6 * pitch_ + 4)], 0);
}

// Records the screen fills.
std::vector<sColour> fills;
void record_rows(int, int, const sColour* colour) { fills.push_back(*colour); }
void record_rect(int, int, int, int, const sColour* colour) { fills.push_back(*colour); }

TEST_F(Horizon, SteepPitchOrUniformColoursFillTheScreenOnce) {
    graphics_state.config.width = 8;
    graphics_state.config.height = 6;
    graphics_state.clip_left = graphics_state.clip_top = 0;
    graphics_state.clip_right = 7;
    graphics_state.clip_bottom = 5;
    graphics_ops.clear_rows = record_rows;
    graphics_ops.put_rect = record_rect;
    horizon.set_up = true;
    horizon_state.mono = false;
    struct Case {
        int32_t pitch;
        uint32_t flags;
        std::array<uint32_t, 3> colours;
        int background;  // -1 unchanged
        uint32_t fill;   // 0 none
    };
    const uint32_t sky = 0xFF0000FFu, mid = 0xFFC8C8C8u, ground = 0xFF00FF00u;
    const Case cases[] = {
        {0, 0, {mid, mid, mid}, 2, mid},                        // uniform: one sky fill
        {9101, HORIZON_NO_GROUND, {sky, mid, ground}, 2, sky},  // looking up
        {-9101, 0, {sky, mid, ground}, 2, ground},              // looking down
        {-9101, HORIZON_NO_GROUND, {sky, mid, ground}, -1, 0},  // left to the terrain
        {9101, HORIZON_NO_SKY, {sky, mid, ground}, -1, 0},
        {9000, 0, {sky, mid, ground}, 0, 0},                    // within the band pitch
    };
    for (const Case& c : cases) {
        turn(c.pitch, 0, 0);
        horizon_state.flags = c.flags;
        horizon_state.colours = c.colours;
        build_horizon_colour_table();
        graphics_state.view_background_mode = -1;
        fills.clear();
        draw_horizon();
        EXPECT_EQ(graphics_state.view_background_mode, c.background) << c.pitch << " " << c.flags;
        if (c.fill == 0) {
            EXPECT_TRUE(fills.empty()) << c.pitch;
            continue;
        }
        ASSERT_EQ(fills.size(), 1u) << c.pitch;
        EXPECT_EQ(sky_pack(fills[0]), c.fill);
        EXPECT_EQ(sky_pack(graphics_state.background_colour), c.fill);
    }
    horizon_state.colour_table = table_.data();
    install_null_driver();
}

TEST_F(Horizon, LowerBandEdgeNeverAboveMinus100) {
    horizon_state.flags = HORIZON_FOLLOW_TERRAIN;
    graphics_state.far_distance = 20000 * 1024;
    for (const int64_t h : {int64_t{0}, int64_t{100}, int64_t{1024000}, int64_t{8192000}, int64_t{2000000000}}) {
        const HorizonBands b = horizon_bands(h);
        EXPECT_LE(b.lower, -100) << h;
    }
    EXPECT_LT(horizon_bands(8192000).lower, horizon_bands(1024000).lower);
    // A raise lifts the line; the viewer's height brings it back down.
    horizon.raise = 1000;
    EXPECT_EQ(horizon_bands(0).lift, 1000);
    EXPECT_EQ(horizon_bands(512 * 600).lift, 400);
    EXPECT_EQ(horizon_bands(512 * 5000).lift, 0);
    horizon.raise = -300;
    EXPECT_EQ(horizon_bands(0).lift, 0);
    // The cloud band is held to 100..2000.
    horizon_state.flags = HORIZON_ABOVE_CLOUD;
    sky_settings.tile_size = 2048000;
    sky_settings.tile_count = 8;
    for (const int32_t base : {0, 1024000, 2000000000}) {
        sky_settings.cloud_bottom = base;
        const HorizonBands b = horizon_bands(512000);
        EXPECT_GE(b.upper, 100);
        EXPECT_LE(b.upper, 2000);
    }
}

TEST_F(Horizon, SetUpChoosesTheFormAndTheRaise) {
    graphics_state.capability_flags = 0;
    setup_horizon(17, 0);
    EXPECT_TRUE(horizon_state.mono);
    EXPECT_EQ(horizon.raise, 0);
    horizon_state.colour_table = table_.data();
    graphics_state.capability_flags = RENDERER_HORIZON_QUADS;
    setup_horizon(49, 1024);  // 1024/65536 of a turn: tan 5.625 degrees
    EXPECT_FALSE(horizon_state.mono);
    EXPECT_EQ(horizon_state.flags, 49u);
    EXPECT_NEAR(horizon.raise, 797, 2);
}

// Records the polygons the band sends, clipped to the window.
std::vector<std::vector<DriverVertex>> pieces;
int record_piece(int count, const DriverVertex* v) {
    pieces.emplace_back(v, v + count);
    return 1;
}

// The 3D band set up with these flags and colours, drawn with the camera at
// this pitch into `pieces`.
void draw_band(uint32_t flags, const std::array<uint32_t, 3>& colours, int32_t pitch) {
    pieces.clear();
    setup_horizon(flags, 0);
    horizon_state.colours = colours;
    build_horizon_colour_table();
    view_state.viewer_matrix = identity_matrix;
    matrix_from_angles(&view_state.viewer_matrix, {pitch, 0, 0});
    matrix_stack_reset();
    matrix_push();
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    draw_horizon_band();
    matrix_pop();
}

TEST_F(Horizon, QuadsThroughADriverDouble) {
    graphics_state.capability_flags = RENDERER_HORIZON_QUADS | RENDERER_HORIZON_DRAWS;
    graphics_ops.draw_3d_polygon = record_piece;
    test_graphics::project_640x480();
    struct Case {
        uint32_t flags;
        int32_t pitch;
        std::array<uint32_t, 3> colours;
        size_t quads;
    };
    const uint32_t sky = 0xFF0000FFu, mid = 0xFFC8C8C8u, ground = 0xFF00FF00u;
    const Case cases[] = {
        {0, 0, {sky, mid, ground}, 4},                   // both bands, sky and ground
        {HORIZON_NO_GROUND, 0, {sky, mid, ground}, 3},   // no ground quad
        {HORIZON_NO_UPPER_BAND | HORIZON_NO_SKY, 0, {sky, mid, ground}, 2},
        {0, 0, {mid, mid, mid}, 0},                      // uniform: filled instead
        {0, 9200, {sky, mid, ground}, 0},                // steep: filled instead
    };
    for (const Case& c : cases) {
        draw_band(c.flags, c.colours, c.pitch);
        EXPECT_EQ(pieces.size(), c.quads) << c.flags;
    }
    // The upper band runs from the horizon colour at the line to the sky.
    draw_band(0, {sky, mid, ground}, 0);
    ASSERT_FALSE(pieces.empty());
    const std::vector<DriverVertex>& band = pieces[0];
    int32_t line = INT32_MIN, top = INT32_MAX;
    for (const DriverVertex& v : band) {
        line = std::max(line, v.y);
        top = std::min(top, v.y);
    }
    EXPECT_LT(top, line) << "the sky edge above the line";
    for (const DriverVertex& v : band) {
        if (v.y == line) EXPECT_EQ(sky_pack(v.colour), mid) << "the horizon colour on the line";
        if (v.y == top) EXPECT_EQ(sky_pack(v.colour), sky) << "the sky colour at the top edge";
    }
    install_null_driver();
}

// Steeply down (or up) with a wide view, the far edge of the sky (or ground)
// quad lies behind the eye while its near part is on the screen: it is cut
// at the near plane and the window, not left out.
TEST_F(Horizon, AQuadReachingBehindTheEyeIsClippedNotDropped) {
    graphics_state.capability_flags = RENDERER_HORIZON_QUADS | RENDERER_HORIZON_DRAWS;
    graphics_ops.draw_3d_polygon = record_piece;
    test_graphics::project_640x480();
    set_view_zoom(0.4f);  // about 67 degrees from the centre to the top edge
    const uint32_t sky = 0xFF0000FFu, mid = 0xFFC8C8C8u, ground = 0xFF00FF00u;
    struct Case {
        int32_t pitch;
        uint32_t far_colour;  // of the quad with points behind the eye
        int32_t edge_y;       // the window edge it reaches, quarter pixels
    };
    const Case cases[] = {
        {-9000, sky, 0},        // sky quad D above a downward view
        {9000, ground, 479 * 4 + 3},  // ground quad F below an upward view
    };
    for (const Case& c : cases) {
        draw_band(0, {sky, mid, ground}, c.pitch);
        EXPECT_EQ(pieces.size(), 4u) << c.pitch;
        const std::vector<DriverVertex>* far_quad = nullptr;
        for (const auto& piece : pieces) {
            for (const DriverVertex& v : piece) {
                EXPECT_GE(v.depth, 500) << c.pitch << ": in front of the near plane";
                EXPECT_TRUE(v.x >= 0 && v.x <= 639 * 4 + 3 && v.y >= 0 && v.y <= 479 * 4 + 3)
                    << c.pitch << ": on the window " << v.x << "," << v.y;
            }
            if (sky_pack(piece[0].colour) == c.far_colour && sky_pack(piece[1].colour) == c.far_colour)
                far_quad = &piece;
        }
        ASSERT_NE(far_quad, nullptr) << c.pitch;
        EXPECT_GE(far_quad->size(), 3u);
        bool reaches_edge = false;
        for (const DriverVertex& v : *far_quad) reaches_edge |= v.y == c.edge_y;
        EXPECT_TRUE(reaches_edge) << c.pitch << ": fills up to the window's edge";
    }
    install_null_driver();
}

}  // namespace
