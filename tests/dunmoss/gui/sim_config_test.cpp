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

// Feeds the settings object whole files and plays the settings page, with fake drivers standing
// behind it. The first fixture writes text, has it loaded and compares the object's two records,
// gui_config and sim, and the current mode in graphics_state. The second links two list boxes and
// a switch to the object, then selects, updates and stores. Loading and storing bring the GUI
// record to the screen; the flight record waits for GUI_switch_to_sim. The drivers' call counter
// shows whether the screen was touched at all.
class SimConfigFile : public MoreWidgetsTest {
protected:
    void SetUp() override {
        MoreWidgetsTest::SetUp();
        drivers.install();
        config = new_object(class_sim_config);
        ASSERT_NE(config, 0);
    }
    // The object goes before the drivers it was made under, the reverse of the setup.
    void TearDown() override {
        delete_object(config);
        drivers.remove();
        MoreWidgetsTest::TearDown();
    }
    SimConfigData* data() const { return sim_config_data(config); }
    // Sends the text through a real file, since load_configs takes an open handle. The handle is
    // opened and closed here, and the answer is 1 for a file taken and 0 for one refused.
    intptr_t load_text(const std::string& text) {
        test_files::write_file(dir.path() / "gui" / "set.cfg", text);
        FileHandle* f = sfopen(path, "set.cfg", "r");
        const intptr_t answer = send2(config, getsym("load_configs"), reinterpret_cast<intptr_t>(f));
        sfclose(f);
        return answer;
    }
    // Renders a record as the file holds it: eight numbers, then every byte of the description,
    // zeros included, each followed by a space. The casts print values as unsigned, so the byte
    // 0xe9 becomes 233 and not a negative number. description_byte replaces the first byte as an
    // int, so a test can ask for 256, which no byte can hold; -1 leaves the description alone.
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
    // Different drivers and sizes, so records swapped on the way would show.
    ScreenConfig gui = drivers.config_for(1, 800, 600, 16);
    ScreenConfig sim = drivers.config_for(0, 1024, 768, 16);
    std::strcpy(sim.description, "first renderer");
    // Index 40 lies behind the end of the 14 characters copied above, so this also shows that the
    // whole array is saved and not just the string.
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
    // Both records were blanked just before, so whatever matches below came out of the text.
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
    // The missing value is the last one: rfind starts at its last digit, finds the space before
    // it, and the text is cut there. The word x stands where the height belongs, after the screen
    // type and the width.
    const Case cases[] = {
        {"version 2", file("2", ok, ok)},
        {"no version", "#GUI graphics config\n"},
        {"a value missing", file("1", ok, ok.substr(0, ok.rfind(' ', ok.size() - 3)) + "\n")},
        {"a word for a value", file("1", ok, "11 640 x " + ok.substr(12))},
        {"a description byte above 255", file("1", values(good, 256), ok)},
        {"no driver of that screen type", file("1", values(unknown_type), ok)},
        {"a mode the driver lacks", file("1", values(unknown_mode), ok)},
        // The flight configuration is handed to the screen later, when
        // flying starts: it is checked as closely as the GUI one.
        {"no driver of the flight screen type", file("1", ok, values(unknown_type))},
        {"a flight mode the driver lacks", file("1", ok, values(unknown_mode))},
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
        // An equal count means no driver was asked at all, not that a mode was set and then put
        // back.
        EXPECT_EQ(drivers.calls, calls);
    }
    EXPECT_EQ(send2(config, getsym("load_configs"), 0), 0);  // no file
    EXPECT_EQ(send2(config, getsym("save_configs"), 0), 0);
}

TEST_F(SimConfigFile, RendererFallingBackKeepsTheCurrentMode) {
    const ScreenConfig before = graphics_state.config;
    drivers.refuse_modes = true;
    const ScreenConfig wanted = drivers.config_for(0, 800, 600, 16);
    // The answer stays 1, since the text itself was good; only the mode could not be had.
    EXPECT_EQ(load_text(file("1", values(wanted), values(wanted))), 1);
    EXPECT_EQ(graphics_state.config.width, before.width);
    EXPECT_EQ(data()->gui_config->width, before.width);  // both records follow the screen
    EXPECT_EQ(data()->sim->width, before.width);
    EXPECT_EQ(data()->sim->screen_type, before.screen_type);
}

}  // namespace

namespace {

using gui_test::MoreWidgetsTest;

// The settings page: a driver list, a mode list and the option switch.
class SimConfigPage : public MoreWidgetsTest {
protected:
    void SetUp() override {
        MoreWidgetsTest::SetUp();
        drivers.install();
        load("Graphic sel (:area 0 0 1 1)\n"
             "sListBox drivers (:area 0 0 100 40 :selected_graphic sel :item_height 10)\n"
             "sListBox modes (:area 0 50 100 40 :selected_graphic sel :item_height 10)\n"
             "OnOff option (:area 0 100 10 10 :active_area)");
        config = new_object(class_sim_config);
        send2(config, getsym("GUI_manager"), manager);
        // The kind tells the object what a region is for: 1 the driver list, 2 the mode list, 3
        // the switch. The update that follows fills the lists, so the regions have to be known by
        // then.
        for (const auto& [kind, name] : {std::pair{1, "drivers"}, {2, "modes"}, {3, "option"}}) {
            EXPECT_EQ(send3(config, getsym("GUI_add_config"), kind, named(name)), config);
        }
        send1(config, gui_msg.update);
    }
    void TearDown() override {
        delete_object(config);
        drivers.remove();
        MoreWidgetsTest::TearDown();
    }
    // Walks a ring whose head holds no line, so it starts behind the head and ends on meeting it
    // again. A box without a list gives an empty result.
    std::vector<std::string> lines(const char* box) const {
        std::vector<std::string> out;
        const ListBoxData* b = listbox_data(named(box));
        if (b->lines == nullptr) return out;
        for (ListNode* n = b->lines->next; n != b->lines; n = n->next) {
            out.push_back(reinterpret_cast<const ListBoxLine*>(n->item)->text);
        }
        return out;
    }
    int32_t pos(const char* box) const { return static_cast<int32_t>(send1(named(box), getsym("GUI_get_pos"))); }
    // Selects without telling the settings object. After a change of driver an update has to
    // follow before the mode list is read or chosen from; a chosen mode is picked up by the store
    // itself.
    void choose(const char* box, int32_t n) const { send2(named(box), getsym("GUI_set_pos"), n); }
    bool option_on() const { return send1(named("option"), getsym("GUI_is_on")) != 0; }
    bool option_grayed() const { return (region_data(named("option"))->gui.gui_flags & GUI_GRAYED) != 0; }
    void store() const { send1(config, getsym("GUI_store_settings")); }
    SimConfigData* data() const { return sim_config_data(config); }

    FakeDrivers drivers;
    int32_t config = 0;
};

TEST_F(SimConfigPage, ListsFollowTheChosenDriver) {
    EXPECT_EQ(lines("drivers"), (std::vector<std::string>{"First renderer", "Second renderer"}));
    EXPECT_EQ(pos("drivers"), 0);
    EXPECT_EQ(lines("modes"),
              (std::vector<std::string>{" 640 x  480   16 bits", " 800 x  600   16 bits", "1024 x  768   16 bits"}));
    EXPECT_EQ(pos("modes"), 0);  // the flight configuration's mode
    EXPECT_FALSE(option_on());   // flag 2 of the GUI configuration is set
    EXPECT_FALSE(option_grayed());

    // The mode list selects the row that equals the flight size, so with 800 x 600 row 1 is
    // expected after the change of driver.
    data()->sim->width = 800;
    data()->sim->height = 600;
    choose("drivers", 1);
    send1(config, gui_msg.update);
    EXPECT_EQ(lines("modes"), (std::vector<std::string>{" 640 x  480   16 bits", " 800 x  600   16 bits"}));
    EXPECT_EQ(pos("modes"), 1);
    EXPECT_FALSE(option_on());
    EXPECT_TRUE(option_grayed());  // the second driver has no option
    choose("drivers", 0);
    send1(config, gui_msg.update);
    EXPECT_FALSE(option_grayed());
}

TEST_F(SimConfigPage, StoringBuildsBothConfigurations) {
    choose("drivers", 1);
    send1(config, gui_msg.update);
    choose("modes", 1);
    const int calls = drivers.calls;
    store();
    const ScreenConfig& sim = *data()->sim;
    EXPECT_EQ(sim.screen_type, SCREEN_TYPE_DIRECT3D);
    EXPECT_EQ(sim.width, 800);
    EXPECT_EQ(sim.screen_flags, 3 | 0x10);  // capability 0x80
    EXPECT_EQ(sim.render_flags, 0x470);      // no capability 4
    EXPECT_EQ(sim.filter_mode, 0);
    EXPECT_STREQ(sim.description, "Second renderer");
    // The second driver offers the GUI's 640 x 480: the GUI takes it.
    const ScreenConfig& gui = *data()->gui_config;
    EXPECT_EQ(gui.screen_type, SCREEN_TYPE_DIRECT3D);
    EXPECT_EQ(gui.width, 640);
    // Both records changed, but just the GUI one goes to the screen, hence one call.
    EXPECT_EQ(drivers.calls, calls + 1);
    EXPECT_EQ(graphics_state.config.screen_type, SCREEN_TYPE_DIRECT3D);
    store();  // nothing changed: no second switch
    EXPECT_EQ(drivers.calls, calls + 1);

    choose("drivers", 0);
    send1(config, gui_msg.update);
    // The switch works the other way round from its flag: turned on, it clears the flag in both
    // records.
    send1(named("option"), getsym("GUI_on"));
    store();
    EXPECT_EQ(data()->sim->screen_flags & SIM_CFG_OPTION_FLAG, 0);
    EXPECT_EQ(data()->sim->screen_flags, 1 | 0x4 | 0x8 | 0x80);
    EXPECT_EQ(data()->sim->filter_mode, 2);
    EXPECT_EQ(data()->sim->mipmap_mode, 8);
    EXPECT_EQ(data()->gui_config->screen_flags & SIM_CFG_OPTION_FLAG, 0);
    EXPECT_EQ(graphics_state.config.screen_type, SCREEN_TYPE_SOFTWARE);
}

TEST_F(SimConfigPage, SwitchingToFlightAndBack) {
    choose("modes", 2);
    store();
    // Counted after the store, so that a switch made by the store is not taken for the one to
    // flight.
    const int calls = drivers.calls;
    EXPECT_EQ(send2(config, getsym("GUI_switch_to_sim"), 1), config);
    EXPECT_EQ(graphics_state.config.width, 1024);
    EXPECT_EQ(send2(config, getsym("GUI_switch_to_sim"), 1), config);
    EXPECT_EQ(drivers.calls, calls + 1);  // already there
    // The store left the GUI record at 640, so switching back finds it there.
    send2(config, getsym("GUI_switch_to_sim"), 0);
    EXPECT_EQ(graphics_state.config.width, 640);
}

}  // namespace
