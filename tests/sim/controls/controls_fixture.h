// Shared set-up for the controls' tests: the file layer with a user
// directory and an "iom" data directory, the symbol table, objects and the
// input devices, the stand-ins emptied, and a recorder class whose objects
// log the messages the keys send them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shell/shell_fixture.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/input_double.h"
#include "sim/controls/controls.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/weapons/rain.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/shell/escape.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/heli/vortak.h"

namespace controls_test {

// Every message a recorder object received: "<id> <message> <args...>".
inline std::vector<std::string> received;

#define CONTROLS_TEST_RECORDER(message, arity)                                              \
    declare_method(c, message, arity, [](int32_t id, intptr_t a, intptr_t b, intptr_t c2, intptr_t) { \
        std::string line = std::to_string(id) + " " + message;                               \
        const intptr_t args[] = {a, b, c2};                                                  \
        for (int i = 0; i < (arity) - 1 && i < 3; ++i) line += " " + std::to_string(args[i]); \
        received.push_back(line);                                                            \
        return static_cast<intptr_t>(id);                                                    \
    })

inline ClassRecord* recorder_class() {
    ClassRecord* c = create_class(sizeof(ClassRecord), "KeyRecorder", 16, nullptr);
    CONTROLS_TEST_RECORDER("tog_flight_mode", 1);
    CONTROLS_TEST_RECORDER("w_cycle", 1);
    CONTROLS_TEST_RECORDER("become_viewer", 1);
    CONTROLS_TEST_RECORDER("toggle_s", 1);
    CONTROLS_TEST_RECORDER("change_cockpit_view", 1);
    CONTROLS_TEST_RECORDER("iat_symbol", 1);
    CONTROLS_TEST_RECORDER("store_coord_symbol", 1);
    CONTROLS_TEST_RECORDER("gun_follow_los_symbol", 1);
    CONTROLS_TEST_RECORDER("laser_on", 1);
    CONTROLS_TEST_RECORDER("toggle_gunner_sym", 1);
    CONTROLS_TEST_RECORDER("get_gunners_next_target", 2);
    CONTROLS_TEST_RECORDER("gunner_follow_target", 1);
    CONTROLS_TEST_RECORDER("do_missile_view", 1);
    CONTROLS_TEST_RECORDER("zoom", 2);
    CONTROLS_TEST_RECORDER("move_head_symbol", 2);
    CONTROLS_TEST_RECORDER("vk_hit", 4);
    CONTROLS_TEST_RECORDER("start_dying", 1);
    CONTROLS_TEST_RECORDER("breakbit", 3);
    CONTROLS_TEST_RECORDER("init_vortak", 2);
    CONTROLS_TEST_RECORDER("camera_change_mode", 2);
    CONTROLS_TEST_RECORDER("chase_this", 2);
    CONTROLS_TEST_RECORDER("external_event", 3);
    return c;
}

#undef CONTROLS_TEST_RECORDER

class ControlsFixture : public shell_test::UserDirFixture {
protected:
    void SetUp() override {
        UserDirFixture::SetUp();
        block_alloc_setup();
        setup_symbols();
        setup_objects();
        std::filesystem::create_directories(temp_.path() / "data" / "iom");
        iom_path = fileio_new_path("data/iom", data_root_);
        ASSERT_NE(iom_path, nullptr);
        input_double_reset();
        ASSERT_EQ(init_device_io(), 1);
        ASSERT_EQ(setup_device_io(), 1);
        reset_placeholders();
        reset_controls_state();
        received.clear();
        game_update = 2;
        mode_change_flag = 0;
        game_paused = pause_changed = 0;
        network_game_flag = 0;
        user_settings = USER_SETTINGS_START;
        recorder_ = recorder_class();
    }
    void TearDown() override {
        tidyup_device_io();
        set_viewer_object(0);
        class_vortak = nullptr;
        // The next test sets up its own world classes: these go with this
        // test's object system.
        class_base = class_world = class_mobile = nullptr;
        UserDirFixture::TearDown();
    }
    // A recorder object, bound to a symbol when one is named.
    int32_t recorder(const char* symbol = nullptr) {
        const int32_t id = new_object(recorder_);
        if (symbol != nullptr) getsym(symbol)->value = make_object_value(id);
        return id;
    }
    // A helicopter record of class Vortak with nothing but its fields, bound
    // to a symbol: what the keys read and write.
    int32_t bare_vortak(const char* symbol) {
        if (class_base == nullptr) setup_world();
        if (class_vortak == nullptr)
            class_vortak = create_class(sizeof(ClassRecord), "Vortak", sizeof(VortakData), class_base);
        const int32_t id = new_object(class_vortak);
        getsym(symbol)->value = make_object_value(id);
        return id;
    }
    void write_map(const char* name, const std::string& text) {
        test_files::write_file(temp_.path() / "data" / "iom" / name, text);
    }

    ClassRecord* recorder_ = nullptr;
};

}  // namespace controls_test
