// Shared set-up for the shell's tests: a fresh file layer with a user
// directory and a data directory in a temporary directory, and driver
// records like the ones the renderer choice searches.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "support/files.h"

namespace shell_test {

inline const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// A temporary tree with "user/" as the user directory and "data/" as a data
// directory, the file layer set up afresh.
class UserDirFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        setenv("VORTAK_USER_DIR", (temp_.path() / "user").c_str(), 1);
        data_root_ = test_files::set_up_file_root(temp_.path());
        ASSERT_NE(data_root_, nullptr);
        std::filesystem::create_directories(temp_.path() / "data");
        data_ = fileio_new_path("data", data_root_);
    }
    void TearDown() override {
        fileio_tidyup();
        unsetenv("VORTAK_USER_DIR");
    }
    std::filesystem::path user_file(const char* name) const { return temp_.path() / "user" / name; }
    std::filesystem::path data_file(const char* name) const { return temp_.path() / "data" / name; }

    test_files::TempDir temp_{"shell"};
    FileRoot* data_root_ = nullptr;
    FilePath* data_ = nullptr;
};

// A driver record with its own list of display modes.
struct FakeDriver {
    GraphicsDriver driver{};
    std::vector<DisplayMode> modes;

    FakeDriver(int32_t screen_type, int32_t capabilities, int32_t render_flags,
               std::vector<DisplayMode> offered)
        : modes(std::move(offered)) {
        driver.screen_type = screen_type;
        driver.name = "fake";
        driver.capability_flags = capabilities;
        driver.render_flags = render_flags;
        driver.texture_mode_mask = 7;
        driver.display_modes = list_new();
        for (DisplayMode& m : modes) list_append(reinterpret_cast<ListItem>(&m), driver.display_modes);
    }
    ~FakeDriver() { list_free(driver.display_modes); }
};

inline std::vector<DisplayMode> usual_modes() {
    return {{512, 384, 16}, {640, 480, 16}, {800, 600, 16}, {1024, 768, 16}};
}

}  // namespace shell_test
