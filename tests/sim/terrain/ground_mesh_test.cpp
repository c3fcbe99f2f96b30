#include "dunmoss/scene/view.h"
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/ground_textures.h"
#include "support/graphics.h"
#include "tests/sim/terrain/terrain_fixture.h"

using terrain_test::TerrainFixture;

namespace {

constexpr int32_t S = 102400;

class Mesh : public TerrainFixture {
protected:
    void SetUp() override {
        TerrainFixture::SetUp();
        block_alloc_setup();
        test_graphics::reset_3d();
        init_view();
        setup_terrain();
        set_terrain_startup_options();  // double-buffered vertices, as in the game
        set_ground_enabled(1);
        ASSERT_EQ(set_terrain_levels(12, 12, 12, 12, 1), 1);
        reset_ground_mesh();
    }
    void TearDown() override {
        free_terrain();
        clear_view();
        TerrainFixture::TearDown();
    }
    // Viewer at sample (i, j), y metres above sea level.
    int update_at(double i, double j, int32_t y = 100 << 10) {
        return update_ground({int32_t(i * S), y, int32_t(j * S)});
    }
    void fill_flat() {
        for (int tx = -1; tx <= 0; ++tx)
            for (int tz = -1; tz <= 0; ++tz) write_heights(tx, tz, [](int, int) { return 0; });
        reset_terrain_window();
    }
    int full_level_a_cells() const {
        std::set<std::pair<int, int>> cells;
        for (const GroundTriangle& t : ground_mesh.triangles)
            if (t.level == 0) cells.insert({t.v[0].i, t.v[0].j});
        return static_cast<int>(cells.size());
    }
};

TEST_F(Mesh, LevelsAcceptAndRefuse) {
    struct Case { int a, b, c, d, ok; };
    const Case cases[] = {{12, 8, 12, 12, 0}, {12, 12, 0, 12, 0}, {0, 12, 12, 12, 1}, {1, 12, 12, 12, 0},
                          {12, 12, 12, 12, 1}, {0, 0, 0, 0, 0},    {12, 12, 12, 14, 1}, {12, 12, 12, 16, 0},
                          {12, 12, 14, 0, 1},  {-2, 12, 12, 12, 0}};
    for (const Case& c : cases) EXPECT_EQ(set_terrain_levels(c.a, c.b, c.c, c.d, 0), c.ok) << c.a << c.b << c.c << c.d;
    ASSERT_EQ(set_terrain_levels(0, 12, 12, 12, 1), 1);
    update_at(0.5, 0.5);
    EXPECT_EQ(ground_mesh.finest, 1);
    set_terrain_levels(12, 12, 12, 12, 1);
}

TEST_F(Mesh, RingsAroundTheOrigin) {
    EXPECT_EQ(update_at(0.5, 0.5), 1);
    EXPECT_EQ(full_level_a_cells(), 144);
    EXPECT_EQ(ground_mesh.finest_rect[0], -6);
    EXPECT_EQ(ground_mesh.finest_rect[2], 12);
    int32_t lo = 1 << 30, hi = -(1 << 30);
    std::map<int, std::pair<int, int>> band;  // per level: lowest and highest sample used
    for (const GroundTriangle& t : ground_mesh.triangles)
        for (const GroundVertexKey& v : t.v) {
            lo = std::min(lo, v.i);
            hi = std::max(hi, v.i);
        }
    EXPECT_EQ(lo, -48);  // level D: 12 cells of 8
    EXPECT_EQ(hi, 48);
    EXPECT_EQ(ground_mesh.shift, 5);
}

TEST_F(Mesh, NoCracks) {
    // Every edge inside the mesh belongs to exactly two triangles; only the
    // outer border's edges belong to one.
    for (auto [i, j] : {std::pair{0.5, 0.5}, std::pair{1.5, 0.5}, std::pair{3.2, 7.9}, std::pair{-5.5, 2.5}}) {
        update_at(i, j);
        std::map<std::tuple<int, int, int, int>, int> edges;
        for (const GroundTriangle& t : ground_mesh.triangles)
            for (int k = 0; k < 3; ++k) {
                const GroundVertexKey &a = t.v[k], &b = t.v[(k + 1) % 3];
                auto key = std::min(std::tuple{a.i, a.j, b.i, b.j}, std::tuple{b.i, b.j, a.i, a.j});
                ++edges[key];
            }
        int32_t lo = 1 << 30, hi = -(1 << 30), zlo = 1 << 30, zhi = -(1 << 30);
        for (auto& [e, n] : edges) {
            lo = std::min({lo, std::get<0>(e), std::get<2>(e)});
            hi = std::max({hi, std::get<0>(e), std::get<2>(e)});
            zlo = std::min({zlo, std::get<1>(e), std::get<3>(e)});
            zhi = std::max({zhi, std::get<1>(e), std::get<3>(e)});
        }
        for (auto& [e, n] : edges) {
            auto [ax, az, bx, bz] = e;
            bool border = (ax == bx && (ax == lo || ax == hi)) || (az == bz && (az == zlo || az == zhi));
            EXPECT_EQ(n, border ? 1 : 2) << ax << "," << az << " " << bx << "," << bz << " viewer " << i << "," << j;
        }
    }
}

TEST_F(Mesh, DirtyBitsFollowCrossings) {
    update_at(0.5, 0.5);
    int builds = ground_mesh.builds;
    EXPECT_EQ(update_at(0.7, 0.5), 0);  // same cells: idle
    EXPECT_EQ(ground_mesh.builds, builds);
    update_at(1.5, 0.5);  // one sample in x: level A only, towards +x
    EXPECT_EQ(ground_mesh.last_dirty, 0x4u);
    EXPECT_EQ(full_level_a_cells(), 14 * 12);
    update_at(2.5, 0.5);  // every level up to B
    EXPECT_EQ(ground_mesh.last_dirty, 0x44u);
    update_at(4.5, 0.5);  // two samples at once: level A redone whole
    EXPECT_EQ(ground_mesh.last_dirty & 0xF, 0xFu);
}

// With the display delayed (ground modes 2 and 3) a camera crossing a cell
// every frame still sees a new ground within the delay + 1 frames of each
// crossing: a waiting build is shown when its countdown runs out, whatever
// was crossed meanwhile, and the records in use stay those of one displayed
// mesh and one waiting build.
TEST_F(Mesh, DelayedBuildsAreShownWhileTheCameraKeepsCrossing) {
    fill_flat();
    auto in_use = [] {
        const ViewPoolCounts c = view_pool_counts();
        return (c.points.records - c.points.free) + (c.polygons.records - c.polygons.free);
    };
    for (int delay : {0, 1, 2}) {
        SCOPED_TRACE(delay);
        ground_textures.mode = 2;
        reset_ground_mesh();
        ground_mesh.display_delay = delay;
        EXPECT_EQ(update_at(0.5, 0.5), 1);  // the first build is shown at once
        update_at(0.5, 0.5);
        const int32_t shown = in_use();
        const int builds = ground_mesh.builds, displays = ground_mesh.displays;
        int since_shown = 0, longest_wait = 0;
        for (int step = 1; step <= 40; ++step) {
            if (update_at(0.5 + step, 0.5)) {
                since_shown = 0;
            } else {
                longest_wait = std::max(longest_wait, ++since_shown);
            }
        }
        EXPECT_LE(longest_wait, delay) << "frames without a new ground";
        EXPECT_GE(ground_mesh.displays - displays, 40 / (delay + 1));
        EXPECT_LE(in_use(), 2 * shown + shown / 2) << "one displayed mesh and one waiting build at most";
        // The camera stops: the last crossing is shown and nothing more is built.
        for (int k = 0; k <= delay + 1; ++k) update_at(40.5, 0.5);
        const int settled = ground_mesh.builds;
        EXPECT_EQ(update_at(40.5, 0.5), 0);
        EXPECT_EQ(ground_mesh.builds, settled);
        EXPECT_EQ(ground_mesh.displays - displays, ground_mesh.builds - builds) << "every build is shown";
        EXPECT_EQ(ground_mesh.m[0], 40);
        ViewPoint* p = get_ground_cell(0, 40 * S, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->local.x, (40 * S - ground_mesh.m[3] * S) >> ground_mesh.shift);
    }
    free_ground_mesh();
    EXPECT_EQ(in_use(), 0);
    ground_mesh.display_delay = 0;
    ground_textures.mode = -1;
}

// The all-levels request alone (levels changed without force) waits for the
// next crossing or rebuild request; meanwhile no ground cell is answered.
TEST_F(Mesh, AllLevelsRequestWaitsForACrossing) {
    fill_flat();
    update_at(0.5, 0.5);
    const int builds = ground_mesh.builds;
    ASSERT_EQ(set_terrain_levels(12, 12, 12, 12, 0), 1);
    EXPECT_EQ(update_at(0.6, 0.5), 0);
    EXPECT_EQ(ground_mesh.builds, builds);
    EXPECT_EQ(get_ground_cell(0, 0, 0), nullptr);
    EXPECT_EQ(update_at(1.5, 0.5), 1);
    EXPECT_EQ(ground_mesh.last_dirty, 0xFFFFu) << "every level redone";
    EXPECT_NE(get_ground_cell(0, 0, 0), nullptr);
}

// While a build waits, ground cells come from the displayed mesh, found by
// the cells it was built around.
TEST_F(Mesh, WaitingBuildLeavesTheDisplayedCells) {
    for (int tx = -1; tx <= 0; ++tx)
        for (int tz = -1; tz <= 0; ++tz) write_heights(tx, tz, [](int i, int) { return i + 200; });
    reset_terrain_window();
    ground_textures.mode = 2;
    ground_mesh.display_delay = 2;
    update_at(0.5, 0.5);
    const int shift = ground_mesh.shift;
    ViewPoint* before = get_ground_cell(0, 3 * S, 0);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->local.y, (203 << 10) >> shift);
    EXPECT_EQ(update_at(1.5, 0.5), 0);  // built, waiting two frames
    ASSERT_EQ(ground_mesh.countdown, 1);
    ViewPoint* waiting = get_ground_cell(0, 3 * S, 0);
    EXPECT_EQ(waiting, before) << "the displayed mesh's vertex";
    ASSERT_NE(get_ground_cell(0, -6 * S, 0), nullptr) << "still inside the displayed mesh";
    EXPECT_EQ(get_ground_cell(0, -6 * S, 0)->local.y, (194 << 10) >> shift);
    update_at(1.5, 0.5);
    EXPECT_EQ(update_at(1.5, 0.5), 1);
    ViewPoint* after = get_ground_cell(0, 3 * S, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->local.y, (203 << 10) >> shift);
    ground_mesh.display_delay = 0;
    ground_textures.mode = -1;
}

// A ground switched on before any terrain was set up draws nothing.
TEST(MeshWithoutTerrain, UpdateBuildsNothing) {
    if (terrain.set_up) GTEST_SKIP() << "terrain set up by an earlier test of this process";
    set_ground_enabled(1);
    EXPECT_EQ(update_ground({0, 0, 0}), 0);
}

TEST_F(Mesh, ClimbingPast500MetresChangesTheFinestLevel) {
    fill_flat();
    update_at(0.5, 0.5, 499 << 10);
    EXPECT_EQ(ground_mesh.finest, 0);
    update_at(0.5, 0.5, 501 << 10);
    EXPECT_EQ(ground_mesh.finest, 1);
    EXPECT_EQ(ground_mesh.last_dirty & 0xF, 0xFu);
    EXPECT_EQ(full_level_a_cells(), 0);
    update_at(0.5, 0.5, 499 << 10);
    EXPECT_EQ(ground_mesh.finest, 0);
}

TEST_F(Mesh, CellsWithShapesAndSubstitutes) {
    std::vector<uint16_t> types(32 * 32, 6);
    types[0] = 0x4C05;  // block at samples 0..3
    write(terrain_files::tile_name(0, 0, "FTC"), terrain_files::ftc_bytes(types));
    write(terrain_files::tile_name(0, 0, "FTS"),
          terrain_files::fts_text({{1, 127, 0, 1 | 0x2000, 0}, {2, 127, 0, 1 | 0x1000 | 0x2000, 0}}));
    reset_terrain_window();
    update_at(0.5, 0.5);
    auto triangles_of = [](int level, int i, int j) {
        std::vector<GroundTriangle> out;
        for (const GroundTriangle& t : ground_mesh.triangles)
            if (t.level == level && t.v[0].i == i && t.v[0].j == j && !t.edge) out.push_back(t);
        return out;
    };
    EXPECT_TRUE(triangles_of(0, 1, 0).empty());       // replaced by its ground shape
    EXPECT_EQ(triangles_of(0, 2, 0).size(), 2u);      // shape on top: ground still drawn
    auto a = triangles_of(0, 0, 0);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].word, 3);
    EXPECT_EQ(a[0].rotation, 0);
    // Level B draws the block with texture 5 turned once.
    set_terrain_levels(0, 12, 12, 12, 1);
    update_at(0.5, 0.5);
    auto b = triangles_of(1, 0, 0);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].word & TYPE_ID_MASK, 5);
    EXPECT_EQ(b[0].rotation, 1);
    // Corner of P00 under rotation 1 is (0 - 1) mod 4 = 3.
    EXPECT_EQ(b[0].corners[0], 3);
}

TEST_F(Mesh, CellNormalsComeFromTablesKeptCurrent) {
    // Uneven ground over 4 x 4 tiles, so that every cell has normals of its
    // own and the window pages while the viewer walks.
    for (int tx = -2; tx <= 1; ++tx)
        for (int tz = -2; tz <= 1; ++tz)
            write_heights(tx, tz, [](int i, int j) { return (i * 37 + j * 53) % 89 + (i * j) % 17; });
    reset_terrain_window();
    // Each full cell's normal is the up-facing triangle normal of its corners
    // as drawn (heights and sizes shifted into the group's units).
    auto mismatches = [](std::string& first) {
        int bad = 0;
        for (const GroundTriangle& t : ground_mesh.triangles) {
            if (t.edge) continue;
            int64_t p[3][3];
            for (int k = 0; k < 3; ++k) {
                p[k][0] = (int64_t(t.v[k].i - t.cell_x) * S) >> ground_mesh.shift;
                p[k][1] = (int64_t(window_height(t.v[k].i, t.v[k].j)) << 10) >> ground_mesh.shift;
                p[k][2] = (int64_t(t.v[k].j - t.cell_z) * S) >> ground_mesh.shift;
            }
            TerrainNormal n{};
            terrain_triangle_normal(p[0], p[1], p[2], &n);
            if (n.y < 0) n = {-n.x, -n.y, -n.z};
            if (n.x != t.normal.x || n.y != t.normal.y || n.z != t.normal.z) {
                if (bad++ == 0)
                    first = "level " + std::to_string(t.level) + " cell " + std::to_string(t.cell_x) + "," +
                            std::to_string(t.cell_z);
            }
        }
        return bad;
    };
    std::string first;
    update_at(0.5, 0.5);
    EXPECT_EQ(mismatches(first), 0) << first;
    // One sample in x recomputes one column of level A's table only.
    const int before = ground_mesh.normal_cells;
    update_at(1.5, 0.5);
    EXPECT_EQ(ground_mesh.normal_cells - before, 32);
    // Walking a sample a frame across the paging lines in x, then in -z:
    // cells that entered the tables outside the window are drawn right.
    struct Walk { int steps, dx, dz; };
    double x = 1.5, z = 0.5;
    for (const Walk& w : {Walk{110, 1, 0}, Walk{150, 0, -1}, Walk{40, -1, 1}}) {
        for (int s = 0; s < w.steps; ++s) {
            x += w.dx;
            z += w.dz;
            update_at(x, z);
            int bad = mismatches(first);
            ASSERT_EQ(bad, 0) << first << " viewer " << x << "," << z;
        }
    }
    // Another terrain under the same coordinates (a new mission): the set-up
    // redoes every level, and no normal of the old ground survives.
    for (int tx = -2; tx <= 1; ++tx)
        for (int tz = -2; tz <= 1; ++tz)
            write_heights(tx, tz, [](int i, int j) { return (i * 11 + j * 29) % 61 + (i * i) % 5; });
    reset_terrain_window();
    reset_ground_mesh();
    for (int s = 0; s < 120; ++s) {
        update_at(0.5 + s, 0.5);
        ASSERT_EQ(mismatches(first), 0) << first << " step " << s;
    }
}

// The 3D pipeline reads a polygon colour's red byte of 252 to 255 as a
// translucency mode. A ground laid translucently over the last frame keeps
// what that frame showed below the horizon: a helicopter seen there a
// moment ago stays on the ground as a ghost once the camera has moved on.
TEST_F(Mesh, TheGroundIsDrawnOpaque) {
    update_at(0.5, 0.5);
    List* groups = ground_elements();
    ASSERT_GT(list_count(groups), 0);
    int polygons = 0, see_through = 0;
    for (ListNode* g = groups->next; g != groups; g = g->next) {
        const auto* group = reinterpret_cast<const ViewElement*>(g->item);
        const List* children = group->instance->children;
        for (const ListNode* n = children->next; n != children; n = n->next) {
            const GPolygon* polygon = reinterpret_cast<const ViewElement*>(n->item)->polygon;
            ASSERT_NE(polygon, nullptr);
            if (polygon->colour.red >= 252 || polygon->colour.alpha != 255) ++see_through;
            ++polygons;
        }
    }
    EXPECT_GT(polygons, 0);
    EXPECT_EQ(see_through, 0) << "of " << polygons;
}

TEST_F(Mesh, GroundCellsFromTheDisplayedMesh) {
    fill_flat();
    update_at(0.5, 0.5);
    ViewPoint* p = get_ground_cell(0, 2 * S + 10, 3 * S - 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->local.x, (2 * S - 0) >> ground_mesh.shift);
    EXPECT_EQ(get_ground_cell(0, 100 * S, 0), nullptr);
}

}  // namespace
