// Sim_config's settings file: written and read back, and the files it
// refuses without changing anything; the renderer falling back on load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/scene/graphics_setup.h"
#include "support/sim_config_drivers.h"
#include "more_widgets_fixture.h"

namespace {

using gui_test::MoreWidgetsTest;
using sim_config_drivers::FakeDrivers;

class SimConfigFile : public MoreWidgetsTest {
protected:
    void SetUp() override {
        MoreWidgetsTest::SetUp();
        drivers.install();
        config = new_object(class_sim_config);
        ASSERT_NE(config, 0);
    }
    void TearDown() override {
        delete_object(config);
        drivers.remove();
        MoreWidgetsTest::TearDown();
    }
    SimConfigData* data() const { return sim_config_data(config); }
    intptr_t load_text(const std::string& text) {
        test_files::write_file(dir.path() / "gui" / "set.cfg", text);
        FileHandle* f = sfopen(path, "set.cfg", "r");
        const intptr_t answer = send2(config, getsym("load_configs"), reinterpret_cast<intptr_t>(f));
        sfclose(f);
        return answer;
    }
    static std::string values(const ScreenConfig& c, int description_byte = -1) {
        std::string out;
        for (const int32_t v : {c.screen_type, c.width, c.height, c.depth, c.screen_flags, c.render_flags,
                                c.filter_mode, c.mipmap_mode}) {
            out += std::to_string(static_cast<uint32_t>(v)) + " ";
        }
        for (int i = 0; i < SCREEN_DESCRIPTION_SIZE; ++i) {
            const int b = i == 0 && description_byte >= 0 ? description_byte : static_cast<uint8_t>(c.description[i]);
            out += std::to_string(b) + " ";
        }
        return out + "\n";
    }
    static std::string file(const std::string& version, const std::string& gui, const std::string& sim) {
        return "#GUI graphics config\n#Version\n" + version + " \n" + gui + "#Sim graphics config\n" + sim;
    }
    FakeDrivers drivers;
    int32_t config = 0;
};

TEST_F(SimConfigFile, WrittenAndReadBack) {
    ScreenConfig gui = drivers.config_for(1, 800, 600, 16);
    ScreenConfig sim = drivers.config_for(0, 1024, 768, 16);
    std::strcpy(sim.description, "first renderer");
    sim.description[40] = static_cast<char>(0xe9);  // bytes above 127 survive
    *data()->gui_config = gui;
    *data()->sim = sim;
    FileHandle* out = sfopen(path, "out.cfg", "wt");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(send2(config, getsym("save_configs"), reinterpret_cast<intptr_t>(out)), config);
    sfclose(out);
    const std::string text = test_files::read_file(dir.path() / "gui" / "out.cfg");
    EXPECT_EQ(text, file("1", values(gui), values(sim)));

    *data()->gui_config = ScreenConfig{};
    *data()->sim = ScreenConfig{};
    EXPECT_EQ(load_text(text), 1);
    EXPECT_EQ(std::memcmp(data()->gui_config, &gui, sizeof gui), 0);
    EXPECT_EQ(std::memcmp(data()->sim, &sim, sizeof sim), 0);
    EXPECT_EQ(graphics_state.config.width, 800);  // the GUI configuration is current
    EXPECT_EQ(graphics_state.config.screen_type, drivers.driver[1].screen_type);
}

TEST_F(SimConfigFile, RefusedFilesChangeNothing) {
    const ScreenConfig good = drivers.config_for(0, 640, 480, 16);
    const std::string ok = values(good);
    ScreenConfig unknown_type = good;
    unknown_type.screen_type = 3;
    ScreenConfig unknown_mode = good;
    unknown_mode.width = 1000;
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"version 2", file("2", ok, ok)},
        {"no version", "#GUI graphics config\n"},
        {"a value missing", file("1", ok, ok.substr(0, ok.rfind(' ', ok.size() - 3)) + "\n")},
        {"a word for a value", file("1", ok, "11 640 x " + ok.substr(12))},
        {"a description byte above 255", file("1", values(good, 256), ok)},
        {"no driver of that screen type", file("1", values(unknown_type), ok)},
        {"a mode the driver lacks", file("1", values(unknown_mode), ok)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenConfig gui_before = *data()->gui_config, sim_before = *data()->sim;
        const ScreenConfig screen_before = graphics_state.config;
        const int calls = drivers.calls;
        EXPECT_EQ(load_text(c.text), 0);
        EXPECT_EQ(std::memcmp(data()->gui_config, &gui_before, sizeof gui_before), 0);
        EXPECT_EQ(std::memcmp(data()->sim, &sim_before, sizeof sim_before), 0);
        EXPECT_EQ(std::memcmp(&graphics_state.config, &screen_before, sizeof screen_before), 0);
        EXPECT_EQ(drivers.calls, calls);
    }
    EXPECT_EQ(send2(config, getsym("load_configs"), 0), 0);  // no file
    EXPECT_EQ(send2(config, getsym("save_configs"), 0), 0);
}

TEST_F(SimConfigFile, RendererFallingBackKeepsTheCurrentMode) {
    const ScreenConfig before = graphics_state.config;
    drivers.refuse_modes = true;
    const ScreenConfig wanted = drivers.config_for(0, 800, 600, 16);
    EXPECT_EQ(load_text(file("1", values(wanted), values(wanted))), 1);
    EXPECT_EQ(graphics_state.config.width, before.width);
    EXPECT_EQ(data()->gui_config->width, before.width);  // both records follow the screen
    EXPECT_EQ(data()->sim->width, before.width);
    EXPECT_EQ(data()->sim->screen_type, before.screen_type);
}

}  // namespace
