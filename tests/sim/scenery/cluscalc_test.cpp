// Cluscalc: one at a time, the walk over an area's grid across frames, the
// ground types each area accepts and the world-file fragment it writes.
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "cluster_fixture.h"
#include "sim/common/geometry.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"

namespace {

using namespace cluster_test;


// The walk reads ground types out of the global terrain window and writes its result to a file, so
// this fixture supplies both: a window the tests fill and move by hand, and an output folder
// inside the temporary directory.
class CluscalcTest : public ClusterFixture {
protected:
    void SetUp() override {
        ClusterFixture::SetUp();
        std::filesystem::create_directories(temp_.path() / "out");
        out_ = fileio_new_path("out", root_);
        ASSERT_NE(out_, nullptr);
        set_cluscalc_output_path(out_);
        reset_terrain_window();
        // The grid is allocated only when there is none, so a window left by an earlier test is
        // used again instead of being replaced.
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
    }
    void TearDown() override {
        // The output path is a global that points at this test's folder, so it is cleared before
        // the base fixture tears down.
        set_cluscalc_output_path(nullptr);
        reset_terrain_window();
        ClusterFixture::TearDown();
    }
    // Every block of the window of one ground type, heights flat.
    void flat_window(uint16_t type) {
        // One type entry covers a block of 4 by 4 samples, hence the division by 16.
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES / 16; ++i) terrain.window.types[i] = type;
    }
    // The window around the point, as paging would put it.
    void window_at(int32_t x, int32_t z) {
        // The origin is the window's first sample, so taking off 128 puts the point 128 samples in
        // from the edge on both axes.
        terrain.origin_x = sample_index(x, terrain.spacing) - 128;
        terrain.origin_z = sample_index(z, terrain.spacing) - 128;
    }
    // Creating the object and reading its key are separate steps. The area and the starting point
    // come from read_body, and an update before it is fatal.
    int32_t make_cluscalc(const char* key) {
        const int32_t id = new_object(class_by_name("Cluscalc"));
        read_body(id, key);
        return id;
    }
    // Frames until done, the terrain window following the point under test.
    int run(int32_t id) {
        // The object's own position is the point under test, so the window is moved there before
        // each update. If it stayed put, the walk would stall at the window's edge, and the limit
        // of 10000 frames would end the loop.
        int frames = 0;
        while (!cluscalc_done(id) && frames < 10000) {
            const BaseData* base = base_data(id);
            window_at(base->x, base->z);
            send1(id, getsym("special_update"));
            ++frames;
        }
        return frames;
    }
    std::string output(const char* name) { return test_files::read_file(temp_.path() / "out" / name); }

    FilePath* out_ = nullptr;
};

// The search goes on one character after each match, so overlapping matches would count too.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(CluscalcTest, AreaKeysSetTheGridAndTheStartingPoint) {
    struct Case {
        const char* key;
        int32_t area, x, z, cells;
    };
    // Starting points lie half a 1600 m cell inside the area's corner: -25600 + 800 = -24800 for
    // Colombia. A grid of n cells per side is walked as (n - 1) / 2 points, so 65, 97 and 33 give
    // 32, 48 and 16.
    const Case cases[] = {
        {":Colombia ", 1, -24800 * METRE, 800 * METRE, 65},
        {":Russia ", 3, -50400 * METRE, -24800 * METRE, 97},
        {":Utah ", 4, 800 * METRE, 800 * METRE, 33},
    };
    for (const Case& c : cases) {
        const int32_t id = make_cluscalc(c.key);
        EXPECT_EQ(current_cluscalc(), id);
        EXPECT_EQ(cluscalc_area().area, c.area);
        EXPECT_EQ(cluscalc_area().cells_per_side, c.cells);
        EXPECT_EQ(base_data(id)->x, c.x) << c.key;
        EXPECT_EQ(base_data(id)->z, c.z) << c.key;
        kill_object(id);
        // The current calculator is cleared once the killed object is flushed. Without this the
        // next case would count as a second calculator and be killed.
        flush_world_lists();
        EXPECT_EQ(current_cluscalc(), 0);
    }
    EXPECT_EXIT(make_cluscalc(":Mars "), fatal_exit, "Error2 reading cluscalc");
}

TEST_F(CluscalcTest, ASecondCluscalcIsKilledAndTheFirstKeepsWorking) {
    flat_window(1);
    const int32_t first = make_cluscalc(":Utah ");
    const int32_t second = make_cluscalc(":Russia ");
    EXPECT_EQ(current_cluscalc(), first);
    EXPECT_TRUE(dying(second));
    EXPECT_EQ(cluscalc_area().area, 4);
    // Flushing the rejected object must leave the current id and area alone, since they belong to
    // the first one, which still has its walk to do.
    flush_world_lists();
    EXPECT_EQ(current_cluscalc(), first);
    EXPECT_GT(run(first), 0);
    EXPECT_EQ(cluscalc_done(first), 1);
}

TEST_F(CluscalcTest, WithoutItsRecordTheCalculatorIsFatal) {
    const int32_t id = new_object(class_by_name("Cluscalc"));
    EXPECT_EXIT(send1(id, getsym("special_update")), fatal_exit, "not got location list");
}

TEST_F(CluscalcTest, UtahAcceptsNoPositionAndWritesOnlyTheSetupLines) {
    flat_window(2);
    const int32_t id = make_cluscalc(":Utah ");
    run(id);
    ASSERT_EQ(cluscalc_done(id), 1);
    // All 16 by 16 points are rejected, yet the walk finishes and the file is written with one
    // setup entry for each of the 36 classes.
    EXPECT_EQ(cluscalc_rejected(id), 16 * 16);
    EXPECT_EQ(viewer_object(), id);
    const std::string text = output("Uta_Tets.dat");
    EXPECT_EQ(count(text, "Cluster nil\n"), 36);
    EXPECT_EQ(count(text, ":SetupCluster"), 36);
    EXPECT_EQ(count(text, ":ClusterFile"), 0);
    // The first entry is compared up to the start of the next one, which fixes the blank line
    // between entries as well as the number format.
    const std::string first = "Cluster nil\n0.000000 0.000000 0.000000 0 0 0 nil ( (:SetupCluster hse1_L1.dat))\n\nCluster";
    EXPECT_EQ(text.substr(0, first.size()), first);
    // Class 35 uses entry 35 mod 8 = 3.
    EXPECT_NE(text.find("(:SetupCluster hse2_L1.dat))\n\n", text.size() - 60), std::string::npos);
}

TEST_F(CluscalcTest, WalkStallsWithoutTerrainAndGoesOnWhenItPagesIn) {
    flat_window(2);
    const int32_t id = make_cluscalc(":Colombia ");
    // The window covers x from -25600 m to 0: the first row's 16 western points.
    terrain.origin_x = -256;
    terrain.origin_z = 0;
    send1(id, getsym("special_update"));
    // Points are 1600 m apart starting at -24800 m, so the 16th is at -800 m and the 17th at 800
    // m, just outside the window. The calculator stops there and keeps its place; it neither skips
    // the point nor counts it as rejected.
    EXPECT_EQ(cluscalc_kept(id), 16);
    EXPECT_EQ(base_data(id)->x, 800 * METRE);
    send1(id, getsym("special_update"));
    EXPECT_EQ(cluscalc_kept(id), 16);  // the same point waits
    EXPECT_EQ(cluscalc_done(id), 0);
}

TEST_F(CluscalcTest, AcceptedPointsAreWrittenByClassWithTableHeadings) {
    struct Case {
        const char* key;
        uint16_t type;
        int points;  // kept of the whole grid
        const char* file;
    };
    // The same type can pass in one area and fail in another: type 2 is accepted in Colombia but
    // not in Russia. 35 | 0x300 is 0x323, whose low byte is again 35.
    const Case cases[] = {
        {":Colombia ", 2, 32 * 32, "Col_Test.dat"},
        {":Colombia ", 35 | 0x300, 32 * 32, "Col_Test.dat"},  // only the low 8 bits count
        {":Colombia ", 1, 0, "Col_Test.dat"},
        {":Russia ", 27, 48 * 48, "Rus_Test.dat"},
        {":Russia ", 2, 0, "Rus_Test.dat"},
    };
    for (const Case& c : cases) {
        flat_window(c.type);
        // Headings are drawn from the random table in the order of writing, so the index must
        // start at 0 for the first two entries to use table values 0 and 1.
        random_table_index = 0;
        const int32_t id = make_cluscalc(c.key);
        run(id);
        ASSERT_EQ(cluscalc_done(id), 1) << c.key;
        const std::string text = output(c.file);
        EXPECT_EQ(count(text, ":ClusterFile"), c.points) << c.key << " " << c.type;
        EXPECT_EQ(count(text, ":SetupCluster"), 36);
        if (c.points > 0) {
            // Class 0 first: cells (0, 0), (6, 0) ... ; the heading from the table.
            const int32_t x0 = (cluscalc_area().x_origin >> 10) + 800;
            const int32_t z0 = (cluscalc_area().z_origin >> 10) + 800;
            char first[200];
            std::snprintf(first, sizeof first,
                          "Cluster nil\n%d.000000 0.000000 %d.000000 0 %d 0 nil ( (:ClusterFile hse1_L1.dat))\n\n"
                          "Cluster nil\n%d.000000 0.000000 %d.000000 0 %d 0 nil",
                          x0, z0, 90 * (random_table[0] % 4), x0 + 6 * 1600, z0, 90 * (random_table[1] % 4));
            EXPECT_EQ(text.substr(0, std::strlen(first)), first);
        }
        // Only one calculator may exist at a time, so it is killed and flushed before the next
        // case makes its own.
        kill_object(id);
        flush_world_lists();
    }
}

}  // namespace
