// A GUI made afresh for each test: symbols, objects, the world classes, a
// file layer over a temporary directory, the core GUI classes, one manager,
// and a Probe class that records the messages sent to it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/graphic.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/sregion.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "support/files.h"
#include "support/gui_classes.h"

namespace gui_test {

// One message that reached a probe. The handler decides what goes into args, so ping leaves it
// empty, ping1 stores one value and ping3 three; reading args[0] is valid only for the last two.
struct Received {
    int32_t target;
    std::string message;
    std::vector<intptr_t> args;
};

// Allocated once and not freed, so the log outlives each fixture object. SetUp empties it, and a
// test that counts messages in rounds has to clear it itself.
inline std::vector<Received>& received() {
    static auto* log = new std::vector<Received>;
    return *log;
}

inline intptr_t probe_ping(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    received().push_back({id, "ping", {}});
    return id;
}
inline intptr_t probe_ping1(int32_t id, intptr_t a, intptr_t, intptr_t, intptr_t) {
    received().push_back({id, "ping1", {a}});
    return id;
}
inline intptr_t probe_ping3(int32_t id, intptr_t a, intptr_t b, intptr_t c, intptr_t) {
    received().push_back({id, "ping3", {a, b, c}});
    return id;
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma expression runs the three process-wide setups on the first test and skips them
        // on later ones.
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), true);
        (void)ready;
        // probe_class() still holds the record from the previous test, or null in the first, so it
        // is handed over before a new record overwrites it below.
        gui_classes::retire({probe_class(), swatch_class});
        setup_objects();
        setup_world();
        path = test_files::set_up_file_path(dir.path(), "gui");
        ASSERT_NE(path, nullptr);
        install_null_driver();
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        // Tests change these two globals and may leave them set, so each test starts with both at
        // 0.
        graphics_state.page_flipping = 0;
        gui_front_buffer_mode = 0;
        init_GUI_core_classes();
        gui_files_dir = path;
        probe = probe_class() = create_class(sizeof(ClassRecord), "Probe", sizeof(RegionData), class_sregion);
        // The declared counts are one more than the arguments recorded: 1, 2 and 4 against 0, 1
        // and 3.
        declare_gui_action(probe, "ping", 1, probe_ping);
        declare_gui_action(probe, "ping1", 2, probe_ping1);
        declare_gui_action(probe, "ping3", 4, probe_ping3);
        received().clear();
        manager = new_object(class_gui_manager);
        ASSERT_NE(manager, 0);
        game_time = 1;
    }
    // The manager goes while the file layer is still up. A test may call TearDown and SetUp itself
    // to rebuild the manager, so the pair has to be repeatable.
    void TearDown() override {
        delete_object(manager);
        fileio_tidyup();
    }

    // Loads the records as a GUI definition file; the manager attaches them.
    void load(const std::string& records, const char* name = "test.gui") {
        test_files::write_file(dir.path() / "gui" / name, "KVRPC 5\n" + records + "\nPaths 0 1\n");
        send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>(name), 0);
    }

    static ClassRecord*& probe_class() {
        static ClassRecord* made = nullptr;
        return made;
    }
    static int32_t named(const char* name) { return gui_named_object(name); }
    static RegionData* region(const char* name) { return region_data(named(name)); }
    GuiManagerData* mgr() const { return gui_manager_data(manager); }

    // One GUI frame as the game runs it.
    void frame() const {
        // The order matters: GUI_construction splits the posted rectangles into parts for draw,
        // and GUI_tidy counts those rectangles down afterwards.
        for (const char* m : {"lock", "update", "GUI_construction", "draw", "GUI_tidy", "unlock"}) {
            send1(manager, getsym(m));
        }
    }

    test_files::TempDir dir{"gui"};
    FilePath* path = nullptr;
    ClassRecord* probe = nullptr;
    static inline ClassRecord* swatch_class = nullptr;  // for tests that make one
    int32_t manager = 0;
};

}  // namespace gui_test
