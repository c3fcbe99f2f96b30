/*
 * Checks what the terrain module answers about loaded ground: height, normal, type word, texel and
 * two kinds of line of sight. Tests take a height function to fill, which writes four tiles and
 * pages them in around sample (0, 0), and then query points given in world units. The terrain
 * state and its hooks are global, so tests that change a hook or a setting put it back. The coarse
 * line of sight is also compared with a double-precision walk over the same lines.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/terrain/ground_shapes.h"
#include "tests/sim/terrain/terrain_fixture.h"

using terrain_test::TerrainFixture;

namespace {

// One sample spacing in world units: the default gap of 100 m times 1024. Heights use the same
// scale, so a file height of 10 is expected back as 10240.
constexpr int32_t S = 102400;

class Heights : public TerrainFixture {
protected:
    void SetUp() override {
        TerrainFixture::SetUp();
        setup_terrain();
    }
    // Window origin (-128, -128): tiles -1..0 each way, heights from f.
    template <class F>
    void fill(F f) {
        for (int tx = -1; tx <= 0; ++tx)
            for (int tz = -1; tz <= 0; ++tz) write_heights(tx, tz, f);
        // Forgets the loaded tiles so that place has to read the files just written. The window
        // then covers samples -128 to 127 each way.
        reset_terrain_window();
        place(0, 0);
    }
};

TEST_F(Heights, FlatAndSlopedCells) {
    fill([](int i, int j) {
        if (i >= 10 && i <= 11 && j >= 10 && j <= 11) return 10;
        if (i >= 20 && i <= 21 && j >= 20 && j <= 21) return i == 21 ? 10 : 0;
        return 0;
    });
    EXPECT_EQ(get_terrain_height(10 * S + 333, 10 * S + 77777), 10240);
    struct Case { int32_t dx, dz, h; };
    // The cell climbs from 0 to 10240 along x only: half way gives 5120, a move in z alone gives
    // 0, and one unit short of the far corner gives 10239.9, cut to 10239.
    for (const Case& c : {Case{51200, 0, 5120}, Case{0, 51200, 0}, Case{S - 1, S - 1, 10239}})
        EXPECT_EQ(terrain_height_at_level(20 * S + c.dx, 20 * S + c.dz, 1, nullptr, 0), c.h)
            << c.dx << "," << c.dz;
    TerrainNormal n{};
    get_terrain_height_normal(10 * S + 5, 10 * S + 9, 0, &n);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 4096);
    EXPECT_EQ(n.z, 0);
    get_terrain_height_normal(20 * S + 5000, 20 * S + 9, 0, &n);  // rises to +x: normal leans to -x
    EXPECT_LT(n.x, 0);
    EXPECT_GT(n.y, 4000);
}

TEST_F(Heights, WindowEdgesAndNoData) {
    fill([](int, int) { return 7; });
    // Sample -128 + 255 = 127 is the window's last, so a point on it has no further sample to
    // interpolate towards. One unit less lies in the cell between samples 126 and 127.
    const int32_t far = (terrain.origin_x + 255) * S;
    EXPECT_EQ(get_terrain_height(far, 0), NO_HEIGHT);
    EXPECT_EQ(get_terrain_height(far - 1, 0), 7 << 10);
    // A negative exact multiple of S indexes one sample lower: the window's first
    // sample line itself is outside, a unit above it inside.
    EXPECT_EQ(get_terrain_height(terrain.origin_x * S + 1, 0), 7 << 10);
    EXPECT_EQ(get_terrain_height(terrain.origin_x * S, 0), NO_HEIGHT);
    EXPECT_EQ(get_terrain_type(far, 0), -1);
    EXPECT_EQ(get_terrain_type(0, 0), 1);  // no .FTC: initial words 0x0101 read as 1
}

TEST_F(Heights, RingZeroOffInterpolatesOnPairs) {
    fill([](int i, int) { return (i & 1) ? 10 : 0; });  // zig-zag; level 1 sees only even samples
    EXPECT_EQ(get_terrain_height(S, 0), 10240);
    // With ring 0 empty, cells span two samples. The point at sample 1 is then read between
    // samples 0 and 2, both 0, and its own height of 10 drops out.
    terrain.ring_sizes[0] = 0;
    EXPECT_EQ(finest_active_level(), 1);
    EXPECT_EQ(get_terrain_height(S, 0), 0);
    // The last level-1 cell of the window reaches past it: the level-0 cell answers.
    const int32_t x = (terrain.origin_x + 254) * S + 10;
    EXPECT_EQ(terrain_height_at_level(x, 0, 0, nullptr, 1), terrain_height_at_level(x, 0, 0, nullptr, 0));
    terrain.ring_sizes[0] = 12;
}

TEST_F(Heights, TypeWords) {
    std::vector<uint16_t> t(32 * 32, 0x0101);
    // One type word covers 4 x 4 samples, so along x t[0] answers for samples 0 to 3, t[1] for 4
    // to 7 and t[2] for 8 to 11. Both 0 and the filler 0x0101 come back as 1.
    t[0] = 0x4C05;
    t[1] = 0;
    write(terrain_files::tile_name(0, 0, "FTC"), terrain_files::ftc_bytes(t));
    terrain.ground_textures = 20;
    fill([](int, int) { return 0; });
    EXPECT_EQ(get_terrain_type(0, 0), 0x4C05);
    EXPECT_EQ(get_terrain_type(4 * S, 0), 1);
    EXPECT_EQ(get_terrain_type(8 * S, 0), 1);
    terrain.ground_textures = 511;
}

int32_t fake_ray_height = 0;
int fake_ray(const RepTile*, int32_t, int32_t, int32_t* y, TerrainNormal*) {
    *y = fake_ray_height;
    return 1;
}

TEST_F(Heights, ShownGroundShapeAnswersWithinTwoCells) {
    fill([](int, int) { return 100; });
    RepTile tile;
    int shown = 0;
    tile.instance = &shown;
    terrain.window.cells[(5 - terrain.origin_z) * 256 + (5 - terrain.origin_x)] = &tile;
    ground_shape_ray = fake_ray;
    struct Case { int32_t hit, expect; };
    // The grid height here is 102400. A hit 2000 below it is taken, and so is one exactly 2 * S
    // above it; one unit higher and the grid answers.
    for (const Case& c : {Case{100 * 1024 - 2000, 100 * 1024 - 2000}, Case{100 * 1024 + 2 * S, 100 * 1024 + 2 * S},
                          Case{100 * 1024 + 2 * S + 1, 100 * 1024}}) {
        fake_ray_height = c.hit;
        EXPECT_EQ(get_terrain_height(5 * S + 10, 5 * S + 10), c.expect);
    }
    tile.flags = REP_ON_TOP;  // on top: the grid answers
    fake_ray_height = 1;
    EXPECT_EQ(get_terrain_height(5 * S + 10, 5 * S + 10), 100 * 1024);
    tile.flags = 0;
    terrain.viewer_y = 512000;  // high viewer: shapes ignored
    EXPECT_EQ(get_terrain_height(5 * S + 10, 5 * S + 10), 100 * 1024);
    terrain.viewer_y = 0;
    ground_shape_ray = nullptr;
    // The tile is a local variable, so the window must let go of it before TearDown calls
    // reset_terrain_window, which releases the records still held in cells.
    terrain.window.cells[(5 - terrain.origin_z) * 256 + (5 - terrain.origin_x)] = nullptr;
}

TEST_F(Heights, SampleLineOfSight) {
    fill([](int i, int) { return i == 20 ? 500 : 0; });  // a wall at sample 20
    TerrainPoint a{10 * S, 100 << 10, 0}, b{30 * S, 100 << 10, 0};
    EXPECT_EQ(terrain_line_of_sight(a, b), 0);
    a.y = b.y = 600 << 10;
    EXPECT_EQ(terrain_line_of_sight(a, b), 1);
    // Sample -128 + 300 = 172 lies past the window's last sample, 127. A line ending there is
    // expected to count as clear even with the wall at sample 20 on its way.
    TerrainPoint outside{(terrain.origin_x + 300) * S, 100 << 10, 0};
    a.y = 100 << 10;
    EXPECT_EQ(terrain_line_of_sight(a, outside), 1);  // ground outside the window never blocks
    EXPECT_EQ(terrain_line_of_sight(a, a), 1);
}

TEST_F(Heights, CoarseFirstLines) {
    struct Case { int64_t p, d, line; };
    // Lines are 204800 apart. From 409600, itself a line, going up starts at the next line and
    // going down starts at the point's own. Zero goes with the negative points, the other way
    // round: up starts at 0, down at -204800.
    const Case cases[] = {{409600, 1, 614400}, {409600, -1, 409600}, {409601, -1, 409600},
                          {-5, 1, 0}, {-5, -1, -204800}, {0, 1, 0}, {0, -1, -204800}};
    for (const Case& c : cases) EXPECT_EQ(coarse_first_line(c.p, c.d), c.line) << c.p << " " << c.d;
}

TEST_F(Heights, CoarseShortSpanChecksOnlyEnds) {
    fill([](int i, int) { return i == 3 ? 900 : 0; });  // a spike between the points
    // Both ends sit on the spike's slopes yet clear them: the ground is about 46 m high under a
    // and 84 m under b, against 100 m for the points.
    TerrainPoint a{210000, 100 << 10, 5000}, b{400000, 100 << 10, 5000};
    // 205 .. 390 m straddles no 200 m line in x (200, 400) nor z: the spike between is not seen.
    EXPECT_EQ(terrain_line_of_sight_coarse(a, b), 1);
    TerrainPoint under{3 * S, 100 << 10, 5000};
    EXPECT_EQ(terrain_line_of_sight_coarse(a, under), 0);
}

// Double-precision reference of the coarse test.
int reference_coarse(const TerrainPoint& a, const TerrainPoint& b) {
    const double G = 204800;
    if (a.y < get_terrain_height(a.x, a.z) || b.y < get_terrain_height(b.x, b.z)) return 0;
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    auto walk = [&](double pa, double pb, double d, auto point) {
        if (std::fabs(d) < 128) return 1;
        // The first line comes from the function the simulation code provides, so this walk does
        // not check it independently; CoarseFirstLines pins its values.
        double X = double(coarse_first_line(static_cast<int64_t>(pa), static_cast<int64_t>(d)));
        if (X < std::min(pa, pb) || X > std::max(pa, pb)) return 1;
        for (; d > 0 ? X < pb : X > pb; X += d > 0 ? G : -G) {
            double t = (X - pa) / d;
            if (point(t)) return 0;
        }
        return 1;
    };
    auto blocked = [&](double t) {
        double x = a.x + dx * t, y = a.y + dy * t, z = a.z + dz * t;
        return get_terrain_height(int32_t(x), int32_t(z)) > y;
    };
    return walk(a.x, b.x, dx, blocked) && walk(a.z, b.z, dz, blocked);
}

TEST_F(Heights, CoarseLongSpansMatchDoubleReference) {
    fill([](int i, int j) { return int(200 + 150 * std::sin(i / 9.0) * std::cos(j / 13.0)); });
    uint32_t r = 12345;
    auto next = [&r](int32_t lo, int32_t hi) {
        r = r * 1664525u + 1013904223u;
        return lo + int32_t((r >> 8) % uint32_t(hi - lo));
    };
    const int32_t lo = (terrain.origin_x + 2) * S, hi = (terrain.origin_x + 250) * S;
    int compared = 0, clear = 0;
    for (int k = 0; k < 400; ++k) {
        // Initialisers inside braces are evaluated left to right, so with the fixed seed the same
        // points come up on each run.
        TerrainPoint a{next(lo, hi), next(120, 420) << 10, next(lo, hi)};
        TerrainPoint b{next(lo, hi), next(120, 420) << 10, next(lo, hi)};
        if (std::abs(double(b.x) - a.x) < 5e6 && std::abs(double(b.z) - a.z) < 5e6) continue;  // long spans
        int got = terrain_line_of_sight_coarse(a, b);
        int want = reference_coarse(a, b);
        // Truncation differs from the reference by a few units per line; only disagreements
        // on clear, unambiguous answers count, which overflow in 32 bits would produce.
        if (got != want) {
            TerrainPoint lifted = a, lifted_b = b;
            lifted.y += 4096;
            lifted_b.y += 4096;
            TerrainPoint lowered = a, lowered_b = b;
            lowered.y -= 4096;
            lowered_b.y -= 4096;
            // A mismatch is tolerated only on a borderline: moving both points 4 m up and 4 m down
            // must change the reference's answer. If it stays the same, the line was clear or
            // blocked by a margin and the test fails.
            EXPECT_TRUE(reference_coarse(lifted, lifted_b) != reference_coarse(lowered, lowered_b))
                << k << " got " << got << " a " << a.x << "," << a.y << "," << a.z << " b " << b.x << "," << b.y << "," << b.z;
        }
        ++compared;
        clear += got;
    }
    // Guards against a run that skips nearly everything or gets the same answer throughout.
    EXPECT_GT(compared, 50);
    EXPECT_GT(clear, 0);
    EXPECT_LT(clear, compared);
}

}  // namespace

namespace {

GroundTextureRecord texel_record{nullptr, 0, 0, 64};
GroundTextureRecord* fake_record(int, int, int) { return &texel_record; }

TEST_F(Heights, TexelUnderAPoint) {
    std::vector<uint16_t> t(32 * 32, 5);
    t[1] = 5 | 0x4000;  // block at samples 4..7: rotation 1
    write(terrain_files::tile_name(0, 0, "FTC"), terrain_files::ftc_bytes(t));
    fill([](int, int) { return 0; });
    ground_texture_record = fake_record;
    int32_t u = -1, v = -1;
    // Left edge of a rotation-0 cell: u = 0, v = size x (far edge - z) / d.
    ASSERT_NE(get_ground_texel(2 * S, 2 * S + 25600, 1, 0, &u, &v), nullptr);
    EXPECT_EQ(u, 0);
    // Size 0 falls back on the record's 64, giving 64 * 76800 / 102400 = 48. The next call asks
    // for 128 and expects u = 96 and v = 126, cut from 126.75.
    EXPECT_EQ(v, 64 * (S - 25600) / S);
    ASSERT_NE(get_ground_texel(4 * S + 1000, 2 * S + 25600, 1, 128, &u, &v), nullptr);
    EXPECT_EQ(u, int32_t(int64_t(S - 25600) * 128 / S));  // rotation 1: u from far edge - z
    EXPECT_EQ(v, int32_t(int64_t(S - 1000) * 128 / S));   // v from right edge - x
    EXPECT_EQ(get_ground_texel((terrain.origin_x + 255) * S, 0, 1, 0, &u, &v), nullptr);
    ground_texture_record = nullptr;
}

}  // namespace
