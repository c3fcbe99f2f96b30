// The fixture of tests that load picture files: a fresh directory that the
// file layer reaches through `path`, and surfaces kept by the memory driver.
// After each test every surface is freed, and the driver must have destroyed
// every store it made. Header only: each test program is one source file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/graphics/surface.h"
#include "support/files.h"
#include "tools/imagekit/bytes.h"
#include "tools/imagekit/memory_driver.h"

namespace test_images {

class ImageFileTest : public ::testing::Test {
protected:
    // The directory is /tmp/<stem>_XXXXXX.
    explicit ImageFileTest(const std::string& stem) : temp(stem) {}

    void SetUp() override {
        ASSERT_FALSE(top.empty());
        ASSERT_EQ(fileio_setup(), 1);
        path = fileio_new_path(temp.dir_name().c_str(), nullptr);
        ASSERT_NE(path, nullptr);
        imagekit::install_memory_driver();
        imagekit::memory_driver() = {};
        graphics_state.driver_kept->render_target = nullptr;
    }
    void TearDown() override {
        graphics_state.driver_kept->render_target = nullptr;
        free_all_surfaces();
        free_image_buffers();
        EXPECT_EQ(imagekit::memory_driver().stores_created, imagekit::memory_driver().stores_destroyed);
        install_null_driver();
        fileio_free_path(path);
        fileio_tidyup();
    }
    // A file of the directory holding the bytes.
    void save(const std::string& name, const imagekit::Bytes& bytes) {
        ASSERT_TRUE(imagekit::save_bytes((top / name).string(), bytes));
    }

    const test_files::TempDir temp;
    const std::filesystem::path top = temp.path();
    FilePath* path = nullptr;
};

}  // namespace test_images
