/*
 * Feeds window messages and simulated keyboard, mouse and joystick states into the input layer,
 * then checks the virtual-button states, queued characters, mouse records and bound variables that
 * result. The callbacks append to the file-level lists `changes`, `typed` and `mouse_records`,
 * which the fixture empties before each test. A test first prepares the devices that set-up must
 * find, then calls start(), then binds and sends input. Key and mouse messages take effect during
 * the call, while a new joystick reading shows after update_device_io, whose sense of time comes
 * from frame_delta.
 */
#include "dunmoss/input/device_io.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dunmoss/input/channels.h"
#include "dunmoss/input/joystick.h"
#include "dunmoss/input/vbutton.h"
#include "dunmoss/runtime/clock.h"
#include "platform/input_double.h"
#include "platform/messages.h"

namespace {

// Key data of a key message: repeat count 1, scan code, extended flag.
intptr_t key_data(uint32_t scan, bool extended = false, bool repeat = false) {
    // The repeat count sits in the low word and the scan code from bit 16 up, so scan 0x1C gives
    // 0x001C0001 before the flags are added.
    uint32_t data = 1u | scan << 16;
    if (extended) data |= KEYDATA_EXTENDED;
    if (repeat) data |= KEYDATA_PREVIOUS_DOWN;
    return static_cast<intptr_t>(data);
}

intptr_t release_data(uint32_t scan, bool extended = false) {
    // A release carries the previous-down flag as well as the release flag, because the key was
    // down until this message.
    return key_data(scan, extended) | static_cast<intptr_t>(KEYDATA_PREVIOUS_DOWN | KEYDATA_RELEASE);
}

// (key code, state) of every virtual-button change, in order.
std::vector<std::pair<int32_t, int32_t>> changes;

intptr_t note_change(intptr_t key, int32_t state) {
    // The key is the user argument given to vbutton_add, not something the callback works out, so
    // a binding must pass its own code to be recognised in the list.
    changes.emplace_back(static_cast<int32_t>(key), state);
    return 0;
}

// Watches a key code: every edge lands in `changes`.
void watch(int32_t key) { vbutton_add(VBUTTON_BOTH, key, 0, 0, note_change, key); }

std::vector<int32_t> typed;
void note_char(int32_t c) { typed.push_back(c); }

std::vector<MouseMessage> mouse_records;
// The record is copied, so the list does not depend on what the pointer refers to after the hook
// returns.
void note_mouse(const MouseMessage* m) { mouse_records.push_back(*m); }

class DeviceIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        input_double_reset();
        // The retry test counts on this step: at 10 cs a pass, 300 cs take 30 calls of
        // update_device_io.
        frame_delta = 10;
        changes.clear();
        typed.clear();
        mouse_records.clear();
    }
    // Kept apart from SetUp so that a test can plug in joysticks or hold keys down first; set-up
    // seeds its state from what it finds then.
    void start() {
        ASSERT_EQ(init_device_io(), 1);
        ASSERT_EQ(setup_device_io(), 1);
    }
    // Runs even after a test that has tidied up itself, so tidyup_device_io has to accept a second
    // call.
    void TearDown() override { tidyup_device_io(); }
};

// Windows sends one key code for both keys of a pair. The two Shifts are told apart by scan code,
// 0x2A or 0x36; Enter, Ctrl and Alt by the extended flag. The companion code must change before
// the shared code, on release as well as on press.
TEST_F(DeviceIoTest, KeysSetTheirCompanionCodeFirst) {
    struct Case {
        const char* name;
        uint32_t message_down, message_up;
        uint32_t vk;
        uint32_t scan;
        bool extended;
        int32_t companion;
    };
    const Case cases[] = {
        {"main Enter", WM_KEYDOWN, WM_KEYUP, 0x0D, 0x1C, false, KEY_RETURN},
        {"keypad Enter", WM_KEYDOWN, WM_KEYUP, 0x0D, 0x1C, true, KEY_PAD_ENTER},
        {"left Shift", WM_KEYDOWN, WM_KEYUP, 0x10, 0x2A, false, 0xA0},
        {"right Shift", WM_KEYDOWN, WM_KEYUP, 0x10, 0x36, false, 0xA1},
        {"left Ctrl", WM_KEYDOWN, WM_KEYUP, 0x11, 0x1D, false, 0xA2},
        {"right Ctrl", WM_KEYDOWN, WM_KEYUP, 0x11, 0x1D, true, 0xA3},
        {"left Alt", WM_SYSKEYDOWN, WM_SYSKEYUP, 0x12, 0x38, false, 0xA4},
        {"right Alt", WM_SYSKEYDOWN, WM_SYSKEYUP, 0x12, 0x38, true, 0xA5},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t key = static_cast<int32_t>(c.vk);
        watch(key);
        watch(c.companion);
        // Each row is compared with exactly four changes, so those of the row before must go.
        changes.clear();
        keyboard_window_message(c.message_down, c.vk, key_data(c.scan, c.extended));
        keyboard_window_message(c.message_up, c.vk, release_data(c.scan, c.extended));
        const std::vector<std::pair<int32_t, int32_t>> expected = {
            {c.companion, 1}, {key, 1}, {c.companion, 0}, {key, 0}};
        EXPECT_EQ(changes, expected);
        // Neighbouring rows share a key code, 0x0D for both Enters, so these watches come off
        // before the next row adds its own.
        vbutton_remove(key);
        vbutton_remove(c.companion);
    }
}

TEST_F(DeviceIoTest, AutoRepeatPressesOnceButTypesEveryTime) {
    start();
    int presses = 0;
    // The callback is a plain function pointer, so the lambda cannot capture `presses`; it reaches
    // the local through this static pointer instead.
    static int* counter;
    counter = &presses;
    vbutton_add(VBUTTON_PRESS, 'A', 0, 0, [](intptr_t, int32_t) -> intptr_t { return ++*counter; }, 0);
    keyboard_window_message(WM_KEYDOWN, 'A', key_data(0x1E));
    keyboard_window_message(WM_CHAR, 'a', key_data(0x1E));
    for (int i = 0; i < 3; ++i) {
        // The previous-down flag is what marks a repeat. The three repeats add no press but three
        // characters, which with the first makes "aaaa".
        keyboard_window_message(WM_KEYDOWN, 'A', key_data(0x1E, false, true));
        keyboard_window_message(WM_CHAR, 'a', key_data(0x1E, false, true));
    }
    keyboard_window_message(WM_KEYUP, 'A', release_data(0x1E));
    EXPECT_EQ(presses, 1);
    std::string text;
    // A negative result means the queue is empty and ends the loop.
    for (int32_t c = get_queued_char(); c >= 0; c = get_queued_char()) text += static_cast<char>(c);
    EXPECT_EQ(text, "aaaa");
}

TEST_F(DeviceIoTest, LockKeysFlipTheirToggleOnEachPress) {
    start();
    struct Case {
        uint32_t vk, scan;
        int32_t toggle;
    };
    for (const Case& c : {Case{0x14, 0x3A, KEY_CAPS_TOGGLE}, Case{0x90, 0x45, KEY_NUM_TOGGLE}, Case{0x91, 0x46, KEY_SCROLL_TOGGLE}}) {
        std::vector<std::pair<int32_t, int32_t>> seen;
        for (int press = 0; press < 3; ++press) {
            keyboard_window_message(WM_KEYDOWN, c.vk, key_data(c.scan, c.vk == 0x90));
            // Each pair is (toggle, key). The toggle flips on the way down and holds through the
            // release, so the three presses leave it at 1, 0 and 1, while the key itself goes 1, 0
            // each time.
            seen.emplace_back(vbutton_get_state(c.toggle), vbutton_get_state(static_cast<int32_t>(c.vk)));
            keyboard_window_message(WM_KEYUP, c.vk, release_data(c.scan, c.vk == 0x90));
            seen.emplace_back(vbutton_get_state(c.toggle), vbutton_get_state(static_cast<int32_t>(c.vk)));
        }
        const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 1}, {1, 0}, {0, 1}, {0, 0}, {1, 1}, {1, 0}};
        EXPECT_EQ(seen, expected) << c.vk;
    }
}

// A key let go while Alt is held arrives as a system-key message; it must
// not stay down.
TEST_F(DeviceIoTest, KeyReleasedUnderAltGoesUp) {
    start();
    watch('W');
    keyboard_window_message(WM_KEYDOWN, 'W', key_data(0x11));
    keyboard_window_message(WM_SYSKEYDOWN, 0x12, key_data(0x38));
    keyboard_window_message(WM_SYSKEYUP, 'W', release_data(0x11));
    EXPECT_EQ(vbutton_get_state('W'), 0);
    EXPECT_EQ(changes.back(), std::make_pair(int32_t{'W'}, 0));
}

TEST_F(DeviceIoTest, CharacterRingHoldsSixteen) {
    start();
    set_char_hook(note_char);
    // Wrap the ring first, so that a full ring spans its end.
    for (int i = 0; i < 5; ++i) queue_char('x');
    for (int i = 0; i < 5; ++i) EXPECT_EQ(get_queued_char(), 'x');
    // Seventeen characters, 'a' to 'q', meet a ring that holds sixteen. The newcomer is dropped
    // and the oldest stay, so reading gives 'a' to 'p'.
    for (int32_t c = 'a'; c < 'a' + 17; ++c) queue_char(c);
    std::string text;
    for (int32_t c = get_queued_char(); c >= 0; c = get_queued_char()) text += static_cast<char>(c);
    EXPECT_EQ(text, "abcdefghijklmnop");
    // 5 warm-up characters and 17 letters make 22: the hook is called whether or not the ring has
    // room.
    EXPECT_EQ(typed.size(), 22u);  // the hook saw the dropped 'q' too
    EXPECT_EQ(typed.back(), 'q');
    // A code above 0x7F must come back positive, since a negative value would read as an empty
    // queue.
    queue_char(0xE9);
    EXPECT_EQ(get_queued_char(), 0xE9);
    queue_char('z');
    flush_char_queue();
    EXPECT_EQ(get_queued_char(), -1);
    // Setting a hook returns the one it replaces; passing null also takes note_char off again.
    EXPECT_EQ(set_char_hook(nullptr), note_char);
}

TEST_F(DeviceIoTest, MouseRecordsOnlyWhileActiveButtonsAlways) {
    start();
    set_mouse_event_hook(note_mouse);
    // The low word is x and the high word is y: 300 and 200.
    const intptr_t at = (200 << 16) | 300;
    struct Case {
        uint32_t message;
        uintptr_t wparam;
    };
    // Inactive at start, and again when minimised (the high word).
    mouse_window_message(WM_LBUTTONDOWN, 0, at);
    EXPECT_EQ(vbutton_get_state(1), 1);
    EXPECT_TRUE(mouse_records.empty());
    mouse_window_message(WM_ACTIVATE, WA_ACTIVE, 0);
    // The mouse messages below pass 0 as wparam, so the Shift and button bits in the record must
    // come from tracked state: Shift from this key message, left from the press made while
    // inactive, right from the double-click, which counts as a press.
    keyboard_window_message(WM_KEYDOWN, 0x10, key_data(0x2A));
    mouse_window_message(WM_RBUTTONDBLCLK, 0, at);
    mouse_window_message(WM_MOUSEMOVE, 0, static_cast<intptr_t>(0xFFFF0001u));
    ASSERT_EQ(mouse_records.size(), 2u);
    EXPECT_EQ(mouse_records[0].message, WM_RBUTTONDBLCLK);
    EXPECT_EQ(mouse_records[0].x, 300u);
    EXPECT_EQ(mouse_records[0].y, 200u);
    EXPECT_EQ(mouse_records[0].buttons, MOUSE_SHIFT | MOUSE_LEFT | MOUSE_RIGHT);
    EXPECT_EQ(mouse_records[1].x, 1u);
    EXPECT_EQ(mouse_records[1].y, 0xFFFFu);  // unsigned, as the message gives it
    mouse_window_message(WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0);
    // The release still reaches button 1 while the window is inactive, or the button would stay
    // down; neither it nor the move adds a record.
    mouse_window_message(WM_LBUTTONUP, 0, at);
    mouse_window_message(WM_MOUSEMOVE, 0, at);
    EXPECT_EQ(vbutton_get_state(1), 0);
    EXPECT_EQ(mouse_records.size(), 2u);
    EXPECT_EQ(set_mouse_event_hook(nullptr), note_mouse);
}

TEST_F(DeviceIoTest, SynthesisedMouseInputDropsTheAccelerationFlag) {
    start();
    mouse_send_event(0x4000 | PLAT_MOUSE_MOVE, -3, 4);
    // A relative move may be negative, as -3 above, but an absolute position is held at 0 or more:
    // -5 becomes 0 and 70 stays.
    mouse_send_event(0x4000 | PLAT_MOUSE_MOVE | PLAT_MOUSE_ABSOLUTE, -5, 70);
    const auto& sent = input_double_mouse_events();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].flags, PLAT_MOUSE_MOVE);
    EXPECT_EQ(sent[0].x, -3);
    EXPECT_EQ(sent[1].flags, PLAT_MOUSE_MOVE | PLAT_MOUSE_ABSOLUTE);
    EXPECT_EQ(sent[1].x, 0);
    EXPECT_EQ(sent[1].y, 70);
}

TEST_F(DeviceIoTest, SetUpSeedsFromTheKeyboardAndResyncReleases) {
    // These keys are down before start() and send no message, so only reading the keyboard during
    // set-up can make them known.
    input_double_set_key(0x10, true);
    input_double_set_key('F', true);
    input_double_set_locks(true, false, false);
    start();
    EXPECT_EQ(vbutton_get_state(KEY_CAPS_TOGGLE), 1);
    // Shift was seeded: a Shift binding on G fires without a Shift message.
    vbutton_add(VBUTTON_PRESS, 'G', SHIFT_BIT, SHIFT_BIT, note_change, 'G');
    keyboard_window_message(WM_KEYDOWN, 'G', key_data(0x22));
    EXPECT_EQ(changes.size(), 1u);

    watch('F');
    watch(0x10);
    // Enter goes down by message only. The simulated keyboard never shows it held, so the resync
    // must release it and its companion KEY_RETURN.
    keyboard_window_message(WM_KEYDOWN, 0x0D, key_data(0x1C));
    watch(KEY_RETURN);
    input_double_set_key(0x10, false);  // let go while the focus was elsewhere
    input_double_set_locks(false, true, false);
    changes.clear();
    keyboard_resync();
    EXPECT_EQ(vbutton_get_state('F'), 1);  // still held
    EXPECT_EQ(vbutton_get_state('G'), 0);
    EXPECT_EQ(vbutton_get_state(0x10), 0);
    EXPECT_EQ(vbutton_get_state(0x0D), 0);
    EXPECT_EQ(vbutton_get_state(KEY_RETURN), 0);
    EXPECT_EQ(vbutton_get_state(KEY_CAPS_TOGGLE), 0);
    EXPECT_EQ(vbutton_get_state(KEY_NUM_TOGGLE), 1);
    // Only watched edges appear. G is released too, but its binding fires on press alone; 0x0D has
    // no watch, and F has not changed.
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{KEY_RETURN, 0}, {0x10, 0}}));
}

// ---- joysticks ------------------------------------------------------------

PlatJoyReading reading(uint32_t x, uint32_t buttons, uint32_t hat) {
    PlatJoyReading r{};
    // 32768 is the middle of the raw range 0 to 65535; it is subtracted on the way to a bound
    // variable, so a centred axis reads 0.
    for (uint32_t& a : r.axis) a = 32768;
    r.axis[0] = x;
    r.buttons = buttons;
    r.hat = hat;
    return r;
}

TEST_F(DeviceIoTest, BoundJoystickFeedsButtonsAxesAndHat) {
    input_double_plug_joystick(0, input_double_full_caps());
    start();
    int32_t x = 1, hat = 1;
    analog_register(0, &x);
    pov_register(0, &hat);
    watch(KEY_JOY_BUTTON0 + 2);
    input_double_set_reading(0, reading(65535, 1u << 2, 9000));
    update_device_io();
    EXPECT_EQ(x, 32767);
    // 9000 is a quarter turn in hundredths of a degree. The result is 90 * 182 = 16380, slightly
    // under the exact quarter of 65536, which is 16384.
    EXPECT_EQ(hat, 16380);
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{KEY_JOY_BUTTON0 + 2, 1}}));
    input_double_set_reading(0, reading(0, 0, PLAT_JOY_HAT_CENTRED));
    update_device_io();
    EXPECT_EQ(x, -32768);
    EXPECT_EQ(hat, -1);
    EXPECT_EQ(changes.back(), std::make_pair(KEY_JOY_BUTTON0 + 2, 0));
}

TEST_F(DeviceIoTest, OnlyJoysticksInUseAreRead) {
    input_double_plug_joystick(0, input_double_full_caps());
    input_double_plug_joystick(1, input_double_full_caps());
    start();
    // Set-up reads the joysticks as well, so the counts are compared with their values from here
    // and not with zero.
    const int before0 = input_double_read_count(0), before1 = input_double_read_count(1);
    // The second joystick's button 0 alone.
    watch(KEY_JOY_BUTTON0 + 8);
    input_double_set_reading(1, reading(32768, 1, PLAT_JOY_HAT_CENTRED));
    for (int i = 0; i < 3; ++i) update_device_io();
    EXPECT_EQ(input_double_read_count(0), before0);
    // One read per pass for the joystick in use. Its button is held through all three passes yet
    // gives a single change.
    EXPECT_EQ(input_double_read_count(1), before1 + 3);
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{KEY_JOY_BUTTON0 + 8, 1}}));
    // Its X axis alone: channel 6.
    vbutton_remove(KEY_JOY_BUTTON0 + 8);
    int32_t x = 0;
    // Each joystick has six axis channels and eight button codes, so the second one starts at
    // channel 6 and at KEY_JOY_BUTTON0 + 8.
    analog_register(6, &x);
    input_double_set_reading(1, reading(40000, 0, PLAT_JOY_HAT_CENTRED));
    update_device_io();
    EXPECT_EQ(x, 40000 - 32768);
}

TEST_F(DeviceIoTest, UseCountsFollowEveryKindOfBinding) {
    input_double_plug_joystick(0, input_double_full_caps());
    start();
    int32_t a = 0, b = 0, h = 0;
    EXPECT_EQ(joystick_use_count(0), 0);
    const int32_t primary = analog_register(2, &a);
    // A second variable on the same channel has its own handle and its own count: two axes, a hat
    // and a button make 4.
    const int32_t extra = analog_register(2, &b);
    const int32_t hat = pov_register(0, &h);
    const int32_t button = vbutton_add(VBUTTON_PRESS, KEY_JOY_BUTTON0 + 7, 0, 0, note_change, 0);
    EXPECT_EQ(joystick_use_count(0), 4);
    EXPECT_EQ(joystick_use_count(1), 0);
    analog_unregister(extra);
    analog_unregister(extra);  // twice: counts once
    EXPECT_EQ(joystick_use_count(0), 3);
    vbutton_remove(button);
    // Removing a binding again must not lower the count again. From 3, the button and the hat
    // leave 1, which is the primary axis.
    vbutton_remove(button);
    pov_unregister(hat);
    EXPECT_EQ(joystick_use_count(0), 1);
    analog_unregister(primary);
    EXPECT_EQ(joystick_use_count(0), 0);
}

TEST_F(DeviceIoTest, WhatTheJoystickLacksCountsForNothing) {
    PlatJoyCaps caps = input_double_full_caps(2);
    caps.axis_max[1] = 1023;  // not the full range
    caps.has_hat = 0;
    input_double_plug_joystick(0, caps);
    start();
    // Starts at 7 so that the final 0 proves an unusable axis is written as centred rather than
    // left alone.
    int32_t y = 7;
    analog_register(1, &y);  // unusable axis
    watch(KEY_JOY_BUTTON0 + 5);  // a button it does not have
    int32_t hat = 0;
    pov_register(0, &hat);
    EXPECT_EQ(joystick_use_count(0), 0);
    const int before = input_double_read_count(0);
    // The reading sets the missing button, the hat and the limited axis, so a value let through by
    // mistake would show. With a use count of 0 the joystick is not even read.
    PlatJoyReading r = reading(32768, 1u << 5, 0);
    r.axis[1] = 1000;
    input_double_set_reading(0, r);
    update_device_io();
    EXPECT_EQ(input_double_read_count(0), before);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(DeviceIoTest, UnpluggedJoystickIsCentredAndFoundAgainAfterTheRetryTime) {
    input_double_set_joystick_count(1);  // no other absent slot adds to the timer
    input_double_plug_joystick(0, input_double_full_caps());
    start();
    int32_t x = 0, hat = 0;
    analog_register(0, &x);
    pov_register(0, &hat);
    watch(KEY_JOY_BUTTON0);
    input_double_set_reading(0, reading(50000, 1, 18000));
    update_device_io();
    ASSERT_EQ(x, 50000 - 32768);

    input_double_unplug_joystick(0);
    // The failed read takes effect in this same pass: the axis goes to 0, the hat to -1 and the
    // button is released, so nothing stays stuck.
    update_device_io();
    EXPECT_EQ(joystick_present(0), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(hat, -1);
    EXPECT_EQ(vbutton_get_state(KEY_JOY_BUTTON0), 0);

    input_double_plug_joystick(0, input_double_full_caps());
    input_double_set_reading(0, reading(60000, 1, 0));
    const int reads = input_double_read_count(0);
    // Runs 29 passes, 290 cs, one short of the retry time. The bindings survive the gap, so the
    // next pass both finds the joystick and delivers its values without registering again.
    for (int pass = 1; pass < JOY_RETRY_CS / 10; ++pass) update_device_io();
    EXPECT_EQ(input_double_read_count(0), reads);  // not asked before its time
    EXPECT_EQ(joystick_present(0), 0);
    EXPECT_EQ(x, 0);
    update_device_io();  // 300 cs of frame time since it went
    EXPECT_EQ(joystick_present(0), 1);
    EXPECT_EQ(x, 60000 - 32768);
    EXPECT_EQ(hat, 0);
    EXPECT_EQ(vbutton_get_state(KEY_JOY_BUTTON0), 1);
}

TEST_F(DeviceIoTest, JoystickPluggedInLaterIsUsed) {
    input_double_set_joystick_count(2);
    start();
    int32_t x = 0;
    // A binding made while the joystick is absent is kept but not counted; the count rises to 1
    // when the joystick appears.
    analog_register(6, &x);  // the second joystick's X, not there yet
    EXPECT_EQ(joystick_use_count(1), 0);
    PlatJoyCaps caps = input_double_full_caps();
    input_double_plug_joystick(1, caps);
    input_double_set_reading(1, reading(1000, 0, PLAT_JOY_HAT_CENTRED));
    // Forty passes are 400 cs, more than one retry time, and bound the wait if the joystick is
    // never found. The loop stops on the pass that finds it, so x must be filled in that pass.
    for (int i = 0; i < 40 && !joystick_present(1); ++i) update_device_io();
    EXPECT_EQ(joystick_present(1), 1);
    EXPECT_EQ(joystick_use_count(1), 1);
    EXPECT_EQ(x, 1000 - 32768);
}

TEST_F(DeviceIoTest, SetUpSeedsJoystickButtonsAndTidyUpStopsTheDevices) {
    input_double_plug_joystick(3, input_double_full_caps());
    // 0x81 sets bits 0 and 7. The fourth joystick's codes start at 3 * 8 = 24, so codes 24 and 31
    // are down and 25 is up. No update runs here, so the states come from set-up alone.
    input_double_set_reading(3, reading(32768, 0x81, PLAT_JOY_HAT_CENTRED));
    start();
    EXPECT_TRUE(input_double_joystick_started());
    EXPECT_EQ(vbutton_get_state(KEY_JOY_BUTTON0 + 24), 1);
    EXPECT_EQ(vbutton_get_state(KEY_JOY_BUTTON0 + 24 + 7), 1);
    EXPECT_EQ(vbutton_get_state(KEY_JOY_BUTTON0 + 24 + 1), 0);
    watch(KEY_JOY_BUTTON0 + 24);
    EXPECT_EQ(joystick_use_count(3), 1);
    // Tidying up also drops the use count of a binding that was never removed.
    tidyup_device_io();
    EXPECT_FALSE(input_double_joystick_started());
    EXPECT_EQ(joystick_use_count(3), 0);
}

}  // namespace
