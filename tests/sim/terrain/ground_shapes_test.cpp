#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "dunmoss/maths/trig.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/image.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/ground_textures.h"
#include "support/graphics.h"
#include "tests/sim/terrain/terrain_fixture.h"
#include "tools/shapetool/shape_model.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/terrainmake/ground_shape_files.h"

using terrain_test::TerrainFixture;

namespace {

constexpr int32_t S = 102400;
std::vector<std::pair<int32_t, int32_t>> heard;  // (object, height)

intptr_t on_height_change(int32_t id, intptr_t height, intptr_t, intptr_t, intptr_t) {
    heard.push_back({id, static_cast<int32_t>(height)});
    return id;
}

// A flat square over the whole cell, 2 m below its centre (file units are half world units).
shapekit::ShapeModel bank_model() {
    shapekit::ShapeLevel level;
    level.range = 3000;
    const int32_t h = S;  // half a cell in file units
    level.points = {{-h, -4096, -h}, {h, -4096, -h}, {h, -4096, h}, {-h, -4096, h}};
    level.polygons = {{0x20, {0, 1, 2, 3}}, {0x20, {3, 2, 1, 0}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return m;
}

class GroundShapes : public TerrainFixture {
protected:
    static inline ClassRecord* stander = nullptr;
    // Never destroyed, so the records stay reachable for the leak check at exit.
    static inline auto* retired = new std::vector<ClassRecord*>;

    void SetUp() override {
        TerrainFixture::SetUp();
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), block_alloc_setup(), true);
        (void)ready;
        test_graphics::reset_3d();
        init_view();
        // Class records live for the whole run; a new set-up forgets them.
        for (ClassRecord* c : {class_base, class_world, class_mobile, stander}) retired->push_back(c);
        setup_objects();
        setup_world();
        stander = create_class(sizeof(ClassRecord), "Stander", sizeof(WorldData), class_world);
        declare_method(stander, "height_change", 2, on_height_change);
        release_shapes();
        set_shape_dir(path);
        write("gs_001.fsd", shapekit::write_fsd(bank_model()));
        write("gs_002.fsd", shapekit::write_fsd(bank_model()));
        heard.clear();
        setup_terrain();
        set_ground_enabled(1);
        set_terrain_levels(12, 12, 12, 12, 1);
        reset_ground_shape_cache();
        ground_textures.mode = 2;
    }
    void TearDown() override {
        for (ClassRecord* c : {class_base, class_world, class_mobile, stander}) retired->push_back(c);
        free_terrain();
        clear_view();
        release_shapes();
        TerrainFixture::TearDown();
    }
    // Tile (0, 0) with ground shapes in the given cells (sample coordinates), heights h(i, j).
    template <class F>
    void tiles(std::vector<terrain_files::ShapeCell> cells, F h) {
        for (auto& c : cells) c.z = 127 - c.z;
        for (int tx = -1; tx <= 0; ++tx)
            for (int tz = -1; tz <= 0; ++tz) write_heights(tx, tz, h);
        write(terrain_files::tile_name(0, 0, "FTS"), terrain_files::fts_text(cells));
        reset_terrain_window();
        reset_ground_mesh();
    }
    int update_at(double i, double j, int32_t y = 100 << 10) {
        return update_ground({int32_t(i * S), y, int32_t(j * S)});
    }
    int32_t stand(double i, double j) {
        int32_t id = new_object(stander);
        base_data(id)->x = int32_t(i * S);
        base_data(id)->z = int32_t(j * S);
        return id;
    }
    size_t copies() const {
        std::set<const ShapeLOD*> owners;
        for (const GroundShapeShown* s : ground_shapes_shown) owners.insert(s->owner);
        return owners.size();
    }
};

TEST_F(GroundShapes, ShownByFlagsAndMode) {
    tiles({{1, 1, 0, 1, 0}, {2, 1, 0, 1 | 0x2000, 0}, {3, 1, 0, 1 | 0x400, 0}}, [](int, int) { return 10; });
    update_at(0.5, 0.5);
    EXPECT_NE(window_cell(1, 1)->instance, nullptr);
    EXPECT_EQ(window_cell(2, 1)->instance, nullptr);  // never shown
    EXPECT_NE(window_cell(3, 1)->instance, nullptr);  // mode 2
    remove_all_ground_shapes();
    ground_textures.mode = 3;
    reset_ground_mesh();
    update_at(0.5, 0.5);
    EXPECT_EQ(window_cell(3, 1)->instance, nullptr);
    EXPECT_NE(window_cell(1, 1)->instance, nullptr);
}

TEST_F(GroundShapes, MissingShapeIsFatal) {
    tiles({{1, 1, 0, 7, 0}}, [](int, int) { return 10; });
    EXPECT_DEATH(update_at(0.5, 0.5), "Can't find shape gs_007.fsd");
}

// Polygons by material byte: an environment-mapped one (palette index 252,
// -4), a scrolling one (253, -3) and a plain one; each with a texture surface
// of its own carrying the ground textures' filter mark.
TEST_F(GroundShapes, PolygonFlagsByMaterialCellFlagsAndDriver) {
    constexpr uint16_t MARK = 0x1000, REPEATS = 0x0200;
    struct Case { int32_t capabilities; bool repeats; };
    for (const Case c : {Case{0, false}, Case{0x800000, true}}) {
        SCOPED_TRACE(c.capabilities);
        shapekit::ShapeModel m = bank_model();
        m.levels[0].polygons = {{0xFC, {0, 1, 2, 3}}, {0xFD, {0, 1, 2, 3}}, {0x20, {0, 1, 2, 3}}};
        write("gs_003.fsd", shapekit::write_fsd(m));
        write("gs_004.fsd", shapekit::write_fsd(m));
        write("gs_005.fsd", shapekit::write_fsd(m));
        // Cell 1: separate polygons (bit 10); cell 3: one instance; cell 5: sorted polygons (bit 11).
        tiles({{1, 1, 0, 3 | 0x400, 0}, {3, 1, 0, 4, 0}, {5, 1, 0, 5 | 0x800, 0}}, [](int, int) { return 10; });
        sSurface surfaces[3][3]{};
        for (int shape = 0; shape < 3; ++shape) {
            char name[16];
            std::snprintf(name, sizeof name, "gs_%03d.fsd", shape + 3);
            ShapeLOD* lod = get_shape(name);
            ASSERT_NE(lod, nullptr);
            for (int k = 0; k < 3; ++k) {
                auto* record = static_cast<ShapeTextureRecord*>(block_alloc_zeroed(sizeof(ShapeTextureRecord)));
                record->surface = &surfaces[shape][k];
                record->uv = {{{1000, 0}, {5000, 0}, {5000, 9000}, {1000, 9000}}};
                surfaces[shape][k].flags = MARK;
                lod->geometry->polygons[k]->texture = record;
            }
        }
        graphics_state.capability_flags = c.capabilities;
        frame_ms = 40;
        reset_ground_shape_cache();
        update_at(0.5, 0.5);
        auto shown_at = [](int x) -> GroundShapeShown* {
            for (GroundShapeShown* s : ground_shapes_shown)
                if (s->cell_x == x && s->cell_z == 1) return s;
            return nullptr;
        };
        auto children = [](GroundShapeShown* s) {
            std::vector<ViewElement*> out;
            List* list = s->element->instance->children;
            for (ListNode* n = list->next; n != list; n = n->next) out.push_back(reinterpret_cast<ViewElement*>(n->item));
            return out;
        };
        GroundShapeShown* separate = shown_at(1);
        ASSERT_NE(separate, nullptr);
        auto parts = children(separate);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0]->flags & 0xC0, 0xC0u);
        EXPECT_EQ(parts[1]->flags & 0xC0, 0u);
        EXPECT_EQ(parts[0]->sort_radius - parts[2]->sort_radius, terrain.shape_sort_bias);
        EXPECT_EQ(surfaces[0][0].flags & REPEATS, c.repeats ? REPEATS : 0);
        EXPECT_EQ(surfaces[0][1].flags & REPEATS, c.repeats ? REPEATS : 0);
        EXPECT_EQ(surfaces[0][2].flags, MARK);
        // The scrolling polygon moves 2 units a millisecond per frame and stays
        // within one texture period however long it is shown.
        const int32_t u0 = parts[1]->polygon->uv[0].u;
        update_at(0.5, 0.5);
        EXPECT_EQ(parts[1]->polygon->uv[0].u - u0, c.repeats ? 80 : 0);
        EXPECT_EQ(parts[2]->polygon->uv[0].u, 1000);
        frame_ms = 1000;
        for (int f = 0; f < 3000; ++f) {
            update_at(0.5, 0.5);
            ASSERT_GE(parts[1]->polygon->uv[0].u, 1000);
            ASSERT_LT(parts[1]->polygon->uv[0].u, 1000 + 65536);
            ASSERT_EQ(parts[1]->polygon->uv[1].u - parts[1]->polygon->uv[0].u, 4000);
        }
        // A whole instance and sorted polygons lose the filter mark; neither
        // gets the environment flags.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(surfaces[1][k].flags & MARK, 0) << k;
            EXPECT_EQ(surfaces[2][k].flags & MARK, 0) << k;
        }
        GroundShapeShown* sorted = shown_at(5);
        ASSERT_NE(sorted, nullptr);
        for (ViewElement* e : children(sorted)) EXPECT_EQ(e->flags & 0xC0, 0u);
        remove_all_ground_shapes();
        reset_ground_shape_cache();
        release_shapes();
    }
    graphics_state.capability_flags = 0;
}

TEST_F(GroundShapes, DemoShapesAreTexturedThroughTheirIndexes) {
    // The software renderer draws textured faces only: a face of the demo
    // ground shapes without a texture would never show.
    ASSERT_TRUE(terrain_files::write_ground_shapes(tile_dir()));
    imagekit::install_memory_driver();  // texture surfaces need a driver that stores pixels
    init_image_buffers();
    FilePath* kept = set_shape_texture_dir(path);
    release_shapes();
    struct Restore {
        FilePath* kept;
        ~Restore() {
            release_shapes();
            set_shape_texture_dir(kept);
            free_all_surfaces();
            free_image_buffers();
            test_graphics::reset_3d();
        }
    } restore{kept};
    for (const char* name : {"gs_001.fsd", "gs_002.fsd"}) {
        const ShapeLOD* shape = get_shape(name);
        ASSERT_NE(shape, nullptr) << name;
        for (const ShapeLOD* level = shape; level != nullptr; level = level->next) {
            const ViewShape* g = level->geometry;
            ASSERT_GT(g->polygon_count, 0) << name;
            for (int32_t k = 0; k < g->polygon_count; ++k) {
                ASSERT_NE(g->polygons[k]->texture, nullptr) << name << " face " << k;
                EXPECT_NE(g->polygons[k]->texture->surface, nullptr) << name << " face " << k;
            }
        }
    }
}

TEST_F(GroundShapes, CopiesSharedByRelativeCorners) {
    // Cells 1 and 3 on a plane rising 5 m per sample in x have equal corner
    // offsets; cell 5 sits on a 1 m bump at one corner.
    tiles({{1, 1, 0, 1, 0}, {3, 1, 0, 1, 0}, {5, 1, 0, 1, 0}},
          [](int i, int j) { return 5 * i + (i == 6 && j == 2 ? 1 : 0); });
    update_at(0.5, 0.5);
    EXPECT_EQ(ground_shapes_shown.size(), 3u);
    EXPECT_EQ(copies(), 2u);
}

TEST_F(GroundShapes, OffsetsBeyond255MetresKeepTheirOwnCopy) {
    tiles({{1, 1, 0, 1, 0}, {3, 1, 0, 1, 0}}, [](int i, int) { return i == 2 ? 256 : i == 4 ? 0 : 0; });
    // Cell 1 rises 256 m at its x + 1 corners; cell 3 is flat: offsets 256 and 0 must not share.
    update_at(0.5, 0.5);
    EXPECT_EQ(copies(), 2u);
}

TEST_F(GroundShapes, UnbentCopyKeepsThePoints) {
    int32_t zero[4] = {0, 0, 0, 0};
    Vector p{1234, -56, 789};
    Vector q = bend_ground_point(p, 0, zero);
    EXPECT_EQ(q.x, p.x);
    EXPECT_EQ(q.y, p.y);
    EXPECT_EQ(q.z, p.z);
    q = bend_ground_point(p, 1, zero);
    EXPECT_EQ(q.x, 789);
    EXPECT_EQ(q.z, -1234);
}

// Grid spacing 100 m: the slopes are the corner differences / 100, each
// step truncated toward zero; rotation before bending.
TEST_F(GroundShapes, BentPointsFollowTheCornerSlopes) {
    struct Case {
        Vector p;
        int rotation;
        int32_t offsets[4];  // h00, h10, h11, h01
        Vector out;
    };
    const Case cases[] = {
        // z < x: y + x (h10 - h00) / G, then + z (h11 - h10) / G: 10 + 20 = 30, + 20.
        {{200, 10, 100}, 0, {0, 10, 30, 5}, {200, 50, 100}},
        // z >= x: y + x (h11 - h01) / G, then + z (h01 - h00) / G: 10 + 25, + 15.
        {{100, 10, 300}, 0, {0, 10, 30, 5}, {100, 50, 300}},
        // 7 - 15.5 truncates to -8 (not -9), then - 50.
        {{-155, 7, -250}, 0, {0, 10, 30, 5}, {-155, -58, -250}},
        // Turned once: (100, -200) becomes (-200, -100); z >= x: 10 - 50 = -40, - 5.
        {{100, 10, -200}, 1, {0, 10, 30, 5}, {-200, -45, -100}},
        // A one-metre step over 100 m: 0.25 of 25 truncates away.
        {{25, 0, 0}, 0, {0, 1, 1, 0}, {25, 0, 0}},
        // Turned twice: (-151, -51); z >= x: 3 + 75.5 truncates to 78, then 78 - 25.5 to 52.
        {{151, 3, 51}, 2, {0, 0, 0, 50}, {-151, 52, -51}},
    };
    for (const Case& c : cases) {
        const Vector q = bend_ground_point(c.p, c.rotation, c.offsets);
        EXPECT_EQ(q.x, c.out.x) << c.p.x << "," << c.p.z << " r" << c.rotation;
        EXPECT_EQ(q.y, c.out.y) << c.p.x << "," << c.p.z << " r" << c.rotation;
        EXPECT_EQ(q.z, c.out.z) << c.p.x << "," << c.p.z << " r" << c.rotation;
    }
}

TEST_F(GroundShapes, ShapeAtACellByItsState) {
    tiles({{1, 1, 0, 1, 0}, {2, 1, 0, 1 | 0x2000, 0}}, [](int, int) { return 10; });
    update_at(0.5, 0.5);
    const auto* shown = static_cast<const GroundShapeShown*>(window_cell(1, 1)->instance);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->element, nullptr);
    struct Case {
        double i, j;
        intptr_t answer;
    };
    const Case cases[] = {
        {1.5, 1.5, reinterpret_cast<intptr_t>(shown->element)},  // shown
        {1.0, 1.99, reinterpret_cast<intptr_t>(shown->element)},
        {2.5, 1.5, 0},                                           // a shape never shown
        {3.5, 1.5, GROUND_SHAPE_NONE},                           // no shape
        {-0.5, 1.5, GROUND_SHAPE_NONE},
        {400.0, 1.5, NO_HEIGHT},                                 // outside the window
    };
    for (const Case& c : cases) EXPECT_EQ(get_ground_shape_at(int32_t(c.i * S), int32_t(c.j * S)), c.answer) << c.i;
    // Climbing past 500 m takes the shape away.
    update_at(0.5, 0.5, 600 << 10);
    EXPECT_EQ(get_ground_shape_at(int32_t(1.5 * S), int32_t(1.5 * S)), 0);
}

TEST_F(GroundShapes, FullCacheGrowsInsteadOfLooping) {
    tiles({{1, 1, 0, 1, 0}}, [](int, int) { return 0; });
    update_at(0.5, 0.5);
    ShapeLOD* shape = static_cast<ShapeLOD*>(window_cell(1, 1)->shape);
    ASSERT_NE(shape, nullptr);
    for (int k = 0; k < 260; ++k) make_ground_shape(shape, k, 0, 0, 0, {S, 0, S}, 1);
    // The first reuses the cell's own copy (offsets all 0); 259 more are new and all in use.
    EXPECT_EQ(copies(), 260u);
    EXPECT_EQ(ground_shape_cache.size(), 260u);
    remove_all_ground_shapes();
}

TEST_F(GroundShapes, HeightsFollowTheShownShape) {
    tiles({{1, 1, 0, 1, 0}}, [](int, int) { return 10; });
    update_at(0.5, 0.5);
    // The bank lies 2 m under the 10 m ground: within 2 S, so it answers.
    EXPECT_NEAR(get_terrain_height(int32_t(1.5 * S), int32_t(1.5 * S)), 8 * 1024, 64);
    EXPECT_EQ(get_terrain_height_normal(int32_t(1.5 * S), int32_t(1.5 * S), 0, nullptr), 10 * 1024);
}

TEST_F(GroundShapes, StandingObjectsAreToldTheirHeight) {
    tiles({{1, 1, 0, 1, 0}}, [](int, int) { return 10; });
    update_at(0.5, 0.5, 600 << 10);  // high: no shapes
    int32_t plain = stand(4.5, 4.5), on_shape = stand(1.5, 1.5);
    EXPECT_EQ(add_height_update_object(plain), 0);  // no rep_tile: told once, not kept
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, 10 * 1024);
    EXPECT_EQ(add_height_update_object(on_shape), 1);
    heard.clear();
    update_at(0.5, 0.5, 100 << 10);  // descend: shapes shown, its height is the bank's
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].second, 8 * 1024, 64);
    heard.clear();
    update_at(0.5, 0.5, 600 << 10);  // climb: the grid height again
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, 10 * 1024);
    EXPECT_EQ(remove_height_update_object(on_shape), 1);
    EXPECT_EQ(remove_height_update_object(on_shape), 0);
}

TEST_F(GroundShapes, FarObjectsWaitForThePaging) {
    tiles({}, [](int, int) { return 3; });
    update_at(0.5, 0.5);
    int32_t far = stand(600, 0.5);
    EXPECT_EQ(add_height_update_object(far), NO_HEIGHT);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(pending_height_updates(), 1u);
    update_at(600, 0.5);
    EXPECT_EQ(pending_height_updates(), 0u);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].second, 0);  // no tile files there: height 0
}

}  // namespace
