// The fixture of tests that read shape files and texture indexes: the
// picture-file fixture's directory made both shape directories, an empty
// shape cache, the default lookup mode, and the image readers' buffers.
// Afterwards every cached shape and texture entry is given back. Header
// only: each test program is one source file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/image/image.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_texture.h"
#include "support/files.h"
#include "support/image_files.h"
#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/texture_index_write.h"

namespace test_shapes {

inline const auto fatal_exit = ::testing::ExitedWithCode(1);

class ShapeFileTest : public test_images::ImageFileTest {
protected:
    ShapeFileTest() : ImageFileTest("shapes") {}

    void SetUp() override {
        ImageFileTest::SetUp();
        block_alloc_setup();
        init_image_buffers();
        release_shapes();
        saved_mode = fileio_lookup_mode;
        fileio_lookup_mode = 4;
        saved_shape_dir = set_shape_dir(path);
        saved_texture_dir = set_shape_texture_dir(path);
    }
    void TearDown() override {
        release_shapes();
        set_shape_dir(saved_shape_dir);
        set_shape_texture_dir(saved_texture_dir);
        fileio_lookup_mode = saved_mode;
        ImageFileTest::TearDown();
    }
    void write(const std::string& name, const std::string& bytes) {
        test_files::write_file(top / name, bytes);
    }
    void remove(const std::string& name) {
        std::filesystem::remove(top / name);
    }

    int32_t saved_mode = 4;
    FilePath* saved_shape_dir = nullptr;
    FilePath* saved_texture_dir = nullptr;
};

// A level of one triangle (colour word `colour`) of the given size in file
// units, at the given range in metres.
inline shapekit::ShapeLevel triangle_level(int32_t range, int32_t size, uint16_t colour = 0x20) {
    shapekit::ShapeLevel level;
    level.range = range;
    level.points = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}};
    level.polygons = {{colour, {0, 1, 2}}};
    return level;
}

inline shapekit::ShapeModel one_level(shapekit::ShapeLevel level) {
    shapekit::ShapeModel model;
    model.levels.push_back(std::move(level));
    return model;
}

}  // namespace test_shapes
