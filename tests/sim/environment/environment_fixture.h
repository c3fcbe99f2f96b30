// Shared set-up for the sky, weather and horizon tests: a data directory
// holding the demo sky texts, both read, a known random table, the 3D view
// of a 640 x 480 window over the null driver.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/environment/moon.h"
#include "sim/environment/time_of_day.h"
#include "tools/imagekit/sur_write.h"
#include "sim/environment/sky_data.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/shell/shell_fixture.h"
#include "sim/common/user_config.h"
#include "support/graphics.h"
#include "tools/skymake/sky_text.h"

namespace environment_test {

using shell_test::fatal_exit;

class SkyFixture : public shell_test::UserDirFixture {
protected:
    void SetUp() override {
        UserDirFixture::SetUp();
        block_alloc_setup();
        test_graphics::reset_3d();
        test_graphics::project_640x480();
        init_view();
        write("skytex.dat", skytext::sky_params_text());
        write("gamecol.dat", skytext::sky_colours_text());
        read_sky_params("skytex.dat", data_);
        read_sky_colours("gamecol.dat", data_);
        // Entry i of the table is i x 64: draws are easy to foresee.
        for (int i = 0; i < RANDOM_TABLE_SIZE; ++i) random_table[static_cast<size_t>(i)] = i * 64;
        random_table_index = 0;
        sky.sky_set = 0;
        sky.moon_phase = 3;
        mission_weather = WEATHER_CLEAR;
        active_fog = 0;
        ir_view = 0;
    }
    void TearDown() override {
        free_sky(1);
        free_sun(1);
        free_moon(1);
        clear_view();
        if (textures_) {
            free_all_surfaces();
            install_null_driver();
        }
        set_ground_texture_path(nullptr);
        graphics_state.capability_flags = 0;
        UserDirFixture::TearDown();
    }
    void write(const char* name, const std::string& text) { test_files::write_file(data_file(name), text); }
    // The sky's textures (16 texels of one colour each) in the data
    // directory, read through the memory driver.
    void install_textures() {
        textures_ = true;
        imagekit::install_memory_driver();
        imagekit::memory_driver() = {};
        set_ground_texture_path(data_);
        for (const char* name : {"cloud.sur", "skytop.sur", "sun.sur", "moon0.sur", "moon1.sur", "moon2.sur", "moon3.sur"}) {
            imagekit::SurSpec spec = imagekit::sur_spec(3, std::vector<imagekit::Picture>{imagekit::Picture(16, 16, {200, 200, 200, 255})});
            const imagekit::Bytes bytes = imagekit::write_sur(spec);
            write(name, std::string(bytes.begin(), bytes.end()));
        }
    }
    bool textures_ = false;
    // The random table's next draws all give this value.
    static void next_draws(int32_t value, int count) {
        for (int k = 0; k < count; ++k)
            random_table[static_cast<size_t>((random_table_index + k) & (RANDOM_TABLE_SIZE - 1))] = value;
    }
};

}  // namespace environment_test
