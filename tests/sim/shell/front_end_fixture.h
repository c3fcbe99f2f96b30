// A front end made afresh for each test: symbols, objects, the core GUI
// classes and a recording stand-in for the GUI manager that logs every
// message the shell sends it (and the screen messages it passes on), with
// one current screen whose type the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dunmoss/app/framework.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/text_entry.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/double.h"
#include "sim/screens/gui_controller.h"
#include "sim/campaign/campaign_placeholder.h"
#include "sim/shell/escape.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/game_options.h"
#include "sim/common/game_setup.h"
#include "sim/shell/game_startup.h"
#include "sim/missions/mission_placeholder.h"
#include "support/files.h"
#include "support/gui_classes.h"

namespace front_end_test {

// Allocated once and deliberately never deleted, so the reference stays valid even during static
// destruction. The list outlives each test, which is why SetUp clears it.
inline std::vector<std::string>& log() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
}
// Returned by reference so that a test picks the type by assignment, as in screen_type() = 5. The
// screen's GUI_get_type handler reads it at call time, so a change takes effect at once.
inline int32_t& screen_type() {
    static int32_t type = 0;
    return type;
}
// Object id of the screen that SetUp creates and TearDown deletes.
inline int32_t& current_screen() {
    static int32_t id = 0;
    return id;
}

// The argument must be a Symbol pointer carried in an intptr_t; the cast checks nothing, so a
// plain number here would be dereferenced as an address.
inline std::string name_of(intptr_t symbol) { return reinterpret_cast<const Symbol*>(symbol)->name; }

inline intptr_t rec_plain(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }
// The handlers that log a fixed line go through here and return the receiver's id.
inline intptr_t rec_step(const char* what, int32_t id) {
    log().push_back(what);
    return id;
}
inline intptr_t rec_lock(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return rec_step("lock", id); }
inline intptr_t rec_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return rec_step("update", id); }
inline intptr_t rec_construct(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return rec_step("GUI_construction", id);
}
inline intptr_t rec_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return rec_step("draw", id); }
inline intptr_t rec_tidy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return rec_step("GUI_tidy", id); }
inline intptr_t rec_unlock(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return rec_step("unlock", id); }
// The name arrives as a C string and the message as a symbol, giving lines such as "optgui
// GUI_enter".
inline intptr_t rec_send(int32_t id, intptr_t name, intptr_t message, intptr_t, intptr_t) {
    log().push_back(std::string(reinterpret_cast<const char*>(name)) + " " + name_of(message));
    return id;
}
// As rec_send, with the argument appended in decimal: "campaign end_campaign 2". It is printed as
// a number, so a pointer passed here would give a different line on each run.
inline intptr_t rec_send2(int32_t id, intptr_t name, intptr_t message, intptr_t argument, intptr_t) {
    log().push_back(std::string(reinterpret_cast<const char*>(name)) + " " + name_of(message) + " " +
                    std::to_string(argument));
    return id;
}
inline intptr_t rec_current(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return current_screen(); }
// Logs whether the screen matches rather than its id, so expected lines need not know which id the
// object was given.
inline intptr_t rec_reset_draw(int32_t id, intptr_t screen, intptr_t, intptr_t, intptr_t) {
    log().push_back(screen == current_screen() ? "GUI_reset_draw current" : "GUI_reset_draw other");
    return id;
}
inline intptr_t screen_get_type(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return screen_type(); }
inline intptr_t screen_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return rec_step("screen GUI_enter", id);
}
inline intptr_t screen_redraw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return rec_step("screen GUI_redraw", id);
}

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma expression runs the three setups in order and yields true. As a function-local
        // static it runs once per process, while the rest of SetUp repeats for each test.
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), true);
        (void)ready;
        // The class slots are static, so from the second test on they still hold the previous
        // test's classes. Those are retired here, before the objects are set up again and classes
        // with the same names are created below.
        gui_classes::retire({recorder_class(), screen_class(), class_gui_controller});
        // What the shell writes (the options summary at quit, profiles) stays
        // in the test's own directory, never the user's.
        setenv("VORTAK_USER_DIR", (dir.path() / "user").c_str(), 1);
        double_reset();
        setup_objects();
        setup_world();
        install_null_driver();
        iom_path = test_files::set_up_file_path(dir.path(), "iom");
        // A fatal assertion in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_NE(iom_path, nullptr);
        for (const char* map : {"gui.iom", "flight.iom"}) {
            test_files::write_file(dir.path() / "iom" / map, "# " + std::string(map) + "\n");
        }
        init_global_lists();
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        init_GUI_core_classes();
        init_GUI_Controller_class();
        // The slot is a reference to a pointer, so this chained assignment fills both the local
        // and the static that the next SetUp retires.
        ClassRecord* recorder = recorder_class() = create_class(sizeof(ClassRecord), "Recorder", sizeof(GuiBaseData), class_gui_base);
        // The names must match what the shell sends, and the logged text is the same name, so the
        // expected frame order can be read straight from the log.
        const std::pair<const char*, Handler> steps[] = {{"lock", rec_lock},   {"update", rec_update},
                                                         {"GUI_construction", rec_construct},
                                                         {"draw", rec_draw},   {"GUI_tidy", rec_tidy},
                                                         {"unlock", rec_unlock}};
        for (const auto& [name, handler] : steps) declare_method(recorder, name, 1, handler);
        // The count includes the receiver's id: GUI_send takes id, name and message, hence 3, and
        // GUI_send2 has one argument more, hence 4.
        declare_method(recorder, "GUI_send", 3, rec_send);
        declare_method(recorder, "GUI_send2", 4, rec_send2);
        declare_method(recorder, "GUI_get_current_screen", 1, rec_current);
        declare_method(recorder, "GUI_reset_draw", 2, rec_reset_draw);
        ClassRecord* screens = screen_class() =
            create_class(sizeof(ClassRecord), "RecScreen", sizeof(GuiBaseData), class_gui_base);
        declare_method(screens, "GUI_get_type", 1, screen_get_type);
        declare_method(screens, "GUI_redraw", 1, screen_redraw);
        declare_method(screens, "GUI_enter", 1, screen_enter);
        gui_manager_id = new_object(recorder);
        current_screen() = new_object(screens);
        // Links the screen to the recording manager, so both ends of the pair belong to this test.
        gui_base_data(current_screen())->manager = gui_manager_id;
        screen_type() = 0;
        // Cleared after the objects exist, so a test starts with an empty log whatever their
        // creation sent.
        log().clear();
        reset_shell_state();
    }
    void TearDown() override {
        unsetenv("VORTAK_USER_DIR");
        // The screen goes first because its manager field still refers to the manager's id.
        delete_object(current_screen());
        delete_object(gui_manager_id);
        gui_manager_id = 0;
        quit_flag = 0;
        iom_path = nullptr;
        fileio_tidyup();
    }

    // Static and separate from SetUp so that table-driven tests can call it between cases. It
    // leaves the log, mission_type, instant_action_flag and pending_story_video alone; a test that
    // changes those must handle them itself.
    static void reset_shell_state() {
        game_update = GAME_MODE_GUI;
        saved_game_update = GAME_MODE_GUI;
        mode_change_flag = REQUEST_NONE;
        in_frame = 0;
        debrief_pending = 0;
        abort_question = 0;
        mission_result = 0;
        gui_refresh_pending = 0;
        first_flight_frame = 0;
        text_entry_active = 0;
        campaign_end_skip = 0;
        campaign_lost_mark = 0;
        campaign_state = 0;
        briefing_origin = 0;
        // With zero here and the clock at 5000, the next GUI frame is well past its ten
        // millisecond spacing and runs.
        last_gui_frame_ticks = 0;
        quit_flag = 0;
    }

    // The log without the manager's six frame steps.
    static std::vector<std::string> sends() {
        std::vector<std::string> out;
        for (const std::string& line : log()) {
            // Whole lines are compared, so "screen GUI_redraw" is kept although it is also about
            // drawing.
            if (line != "lock" && line != "update" && line != "GUI_construction" && line != "draw" &&
                line != "GUI_tidy" && line != "unlock") {
                out.push_back(line);
            }
        }
        return out;
    }

    // Built with the fixture object, before SetUp, and GoogleTest makes a new fixture for each
    // test, so no files carry over between tests.
    test_files::TempDir dir{"front_end"};

    // Static because the class must still be reachable from the next test's fixture, which retires
    // it. Null until the first SetUp fills it.
    static ClassRecord*& recorder_class() {
        static ClassRecord* c = nullptr;
        return c;
    }
    static ClassRecord*& screen_class() {
        static ClassRecord* c = nullptr;
        return c;
    }
};

using Lines = std::vector<std::string>;

}  // namespace front_end_test
