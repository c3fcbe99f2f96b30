#include <gtest/gtest.h>

#include <set>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "support/graphics.h"
#include "tests/sim/terrain/terrain_fixture.h"
#include "tools/shapetool/shape_model.h"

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
        ground_texture_mode = 2;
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
    ground_texture_mode = 3;
    reset_ground_mesh();
    update_at(0.5, 0.5);
    EXPECT_EQ(window_cell(3, 1)->instance, nullptr);
    EXPECT_NE(window_cell(1, 1)->instance, nullptr);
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
