// A terrain set up over tile files written into a temporary directory,
// with every tile file name the loader opens recorded in order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/terrain/terrain.h"
#include "support/files.h"
#include "tools/terrainmake/tile_write.h"

namespace terrain_test {

inline std::vector<std::string> opened;
inline void record_open(const char* name) { opened.push_back(name); }

class TerrainFixture : public ::testing::Test {
protected:
    test_files::TempDir dir{"terrain"};
    FilePath* path = nullptr;

    void SetUp() override {
        path = test_files::set_up_file_path(dir.path(), "utah");
        ASSERT_NE(path, nullptr);
        set_terrain_path(path);
        opened.clear();
        terrain.open_hook = record_open;
        for (int l = 0; l < 4; ++l) terrain.ring_sizes[l] = 12;
        terrain.viewer_y = 0;
    }
    void TearDown() override {
        reset_terrain_window();
        terrain.open_hook = nullptr;
    }
    std::filesystem::path tile_dir() const { return dir.path() / "utah"; }

    void write(const std::string& name, const std::string& bytes) {
        test_files::write_file(tile_dir() / name, bytes);
    }
    // A tile whose every sample has height f(i, j) of its global sample.
    template <class F>
    void write_heights(int tx, int tz, F f, int gap = 100) {
        std::vector<int16_t> h(128 * 128);
        for (int j = 0; j < 128; ++j)
            for (int i = 0; i < 128; ++i) h[j * 128 + i] = static_cast<int16_t>(f(tx * 128 + i, tz * 128 + j));
        write(terrain_files::tile_name(tx, tz, "FTD"), terrain_files::ftd_bytes(h, gap));
    }
    // Positions the window with the viewer at sample (i, j).
    void place(int32_t x, int32_t z) {
        terrain.viewer_x = x;
        terrain.viewer_z = z;
        page_terrain_tiles();
    }
};

}  // namespace terrain_test
