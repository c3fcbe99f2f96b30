/*
 * Checks how key changes turn into button callbacks, and how analog and POV values reach
 * registered variables. A binding takes the key's own plain slot when it has no modifier condition
 * and that slot is free, and otherwise a slot from a shared range. Key changes and polls are fed
 * in as short scripts, and the callbacks append to global lists that the tests compare with the
 * expected sequence. The modules are set up directly by the fixture, which clears those lists
 * before each test.
 */
#include "dunmoss/input/vbutton.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dunmoss/input/channels.h"
#include "dunmoss/input/device_io.h"
#include "platform/input_double.h"

namespace {

constexpr int32_t KEY_F = 'F', KEY_G = 'G', SHIFT = 16, CTRL = 17, ALT = 18;

// (user data, state) of every callback call, in order.
std::vector<std::pair<intptr_t, int32_t>> calls;
std::vector<std::pair<int32_t, int32_t>> hook_calls;

intptr_t record(intptr_t data, int32_t state) {
    calls.emplace_back(data, state);
    return 0;
}

// Receives the slot number where the callback receives the user data, so the tests can tell which
// binding the hook was told about.
void record_hook(int32_t slot, int32_t state) { hook_calls.emplace_back(slot, state); }

// Drops the user data, for tests that bind one callback and care about the order of presses and
// releases.
std::vector<int32_t> states() {
    std::vector<int32_t> out;
    for (const auto& c : calls) out.push_back(c.second);
    return out;
}

class VButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        input_double_reset();
        keyboard_init();
        vbutton_setup();
        analog_setup();
        pov_setup();
        calls.clear();
        hook_calls.clear();
    }
    // Undoes the set-up in reverse order.
    void TearDown() override {
        pov_tidyup();
        analog_tidyup();
        vbutton_tidyup();
        keyboard_tidyup();
    }
};

// One step of a script: a key change, or a poll of the held slots (key -1).
struct Step {
    int32_t key;
    int32_t state;
};
constexpr Step POLL{-1, 0};

void run(const std::vector<Step>& script) {
    for (const Step& s : script) {
        if (s.key < 0) vbutton_update_held();
        else vbutton_set_state(s.key, s.state);
    }
}

TEST_F(VButtonTest, KindsFireOnTheirEdgesOnly) {
    struct Case {
        int32_t kind;
        std::vector<int32_t> expected;
    };
    // Down, a repeated down, two polls, up, a poll.
    const std::vector<Step> script = {{KEY_F, 1}, {KEY_F, 1}, POLL, POLL, {KEY_F, 0}, POLL};
    // PRESS and RELEASE give one call per edge, and the repeated down is not an edge. HELD is
    // silent on the key changes and fires once per poll while the key is down, so the two polls
    // before the release count and the one after it does not.
    const Case cases[] = {
        {VBUTTON_PRESS, {1}},
        {VBUTTON_RELEASE, {0}},
        {VBUTTON_BOTH, {1, 0}},
        {VBUTTON_HELD, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        calls.clear();
        const int32_t slot = vbutton_add(c.kind, KEY_F, 0, 0, record, 7);
        ASSERT_EQ(slot, KEY_F);  // the plain slot
        run(script);
        EXPECT_EQ(states(), c.expected);
        for (const auto& call : calls) EXPECT_EQ(call.first, 7);
        // Frees the plain slot, otherwise the next kind would be given a shared one and the check
        // on the slot number would fail.
        vbutton_remove(slot);
    }
}

TEST_F(VButtonTest, ModifierConditionsAndTheirOrderAgainstTheKey) {
    struct Case {
        const char* name;
        int32_t mask;
        int32_t state;
        std::vector<Step> script;
        std::vector<int32_t> expected;
    };
    // A binding is active while its key is down and the modifiers in its mask equal its state; the
    // callback reports changes of that activity, whichever key caused them. In "ctrl pressed while
    // held" the mask is Shift and Ctrl with Shift alone wanted: F down gives 1, Ctrl down breaks
    // the match and gives 0, Ctrl up restores it and gives 1 again. In "shift released first" the
    // 0 comes from Shift, so the later release of F adds nothing.
    const Case cases[] = {
        {"shift then key", SHIFT_BIT, SHIFT_BIT, {{SHIFT, 1}, {KEY_F, 1}, {KEY_F, 0}}, {1, 0}},
        {"key then shift", SHIFT_BIT, SHIFT_BIT, {{KEY_F, 1}, {SHIFT, 1}}, {1}},
        {"shift released first", SHIFT_BIT, SHIFT_BIT, {{SHIFT, 1}, {KEY_F, 1}, {SHIFT, 0}, {KEY_F, 0}}, {1, 0}},
        {"key alone", SHIFT_BIT, SHIFT_BIT, {{KEY_F, 1}, {KEY_F, 0}}, {}},
        {"ctrl and alt do not matter", SHIFT_BIT, SHIFT_BIT, {{CTRL, 1}, {ALT, 1}, {SHIFT, 1}, {KEY_F, 1}}, {1}},
        {"shift without ctrl", SHIFT_BIT | CTRL_BIT, SHIFT_BIT, {{SHIFT, 1}, {CTRL, 1}, {KEY_F, 1}}, {}},
        {"ctrl pressed while held", SHIFT_BIT | CTRL_BIT, SHIFT_BIT, {{SHIFT, 1}, {KEY_F, 1}, {CTRL, 1}, {CTRL, 0}}, {1, 0, 1}},
        {"ctrl up required", CTRL_BIT, 0, {{KEY_F, 1}, {CTRL, 1}, {KEY_F, 0}, {KEY_F, 1}}, {1, 0}},
        {"alt", ALT_BIT, ALT_BIT, {{ALT, 1}, {KEY_F, 1}, {KEY_F, 0}}, {1, 0}},
        {"another key's shift does nothing", SHIFT_BIT, SHIFT_BIT, {{SHIFT, 1}, {KEY_G, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        const int32_t slot = vbutton_add(VBUTTON_BOTH, KEY_F, c.mask, c.state, record, 0);
        // A binding with a modifier condition goes to the shared range even though the plain slot
        // of F is free here.
        ASSERT_GE(slot, VBUTTON_FIRST_SHIFTED);
        run(c.script);
        EXPECT_EQ(states(), c.expected);
        vbutton_remove(slot);
        // Brings the keys back up so the next script starts from a known state; the binding is
        // already gone, so these changes call nothing.
        for (int32_t key : {KEY_F, KEY_G, SHIFT, CTRL, ALT}) vbutton_set_state(key, 0);
    }
}

TEST_F(VButtonTest, PlainSlotFiresWhateverTheModifiers) {
    vbutton_add(VBUTTON_PRESS, KEY_F, 0, 0, record, 0);
    // A mask of 0 compares no modifiers, so holding all three does not block the press.
    run({{SHIFT, 1}, {CTRL, 1}, {ALT, 1}, {KEY_F, 1}});
    EXPECT_EQ(states(), std::vector<int32_t>{1});
}

TEST_F(VButtonTest, SecondBindingOfAKeyTakesASharedSlotAndBothFire) {
    const int32_t first = vbutton_add(VBUTTON_PRESS, KEY_F, 0, 0, record, 1);
    const int32_t second = vbutton_add(VBUTTON_PRESS, KEY_F, 0, 0, record, 2);
    EXPECT_EQ(first, KEY_F);
    EXPECT_GE(second, VBUTTON_FIRST_SHIFTED);
    vbutton_set_state(KEY_F, 1);
    EXPECT_EQ(calls.size(), 2u);
    vbutton_remove(second);
    // The key has to come up first, or the next down would be a repeat and not a press. The third
    // call then comes from the plain slot, which outlives the removal of the shared one.
    vbutton_set_state(KEY_F, 0);
    vbutton_set_state(KEY_F, 1);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back().first, 1);
}

TEST_F(VButtonTest, RefusedBindings) {
    struct Case {
        int32_t kind, key, mask, state;
    };
    // The state may use bits from the mask only, the mask has three usable bits, and KEY_CODES is
    // the first key code out of range.
    const Case cases[] = {
        {VBUTTON_PRESS, KEY_F, SHIFT_BIT, CTRL_BIT},  // state outside the mask
        {VBUTTON_PRESS, KEY_CODES, 0, 0},
        {VBUTTON_PRESS, -1, 0, 0},
        {VBUTTON_PRESS, KEY_F, 8, 0},
        {VBUTTON_PRESS, KEY_F, 7, 8},
        {4, KEY_F, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vbutton_add(c.kind, c.key, c.mask, c.state, record, 0), -1)
            << c.kind << " " << c.key << " " << c.mask << " " << c.state;
    }
}

TEST_F(VButtonTest, The193rdSharedBindingFails) {
    std::vector<int32_t> slots;
    for (int i = 0; i < VBUTTON_SHIFTED_SLOTS; ++i) {
        const int32_t slot = vbutton_add(VBUTTON_PRESS, KEY_F, SHIFT_BIT, SHIFT_BIT, record, i);
        // Shared slots are handed out in rising order from an empty range, and the user data i
        // records the order of binding.
        ASSERT_EQ(slot, VBUTTON_FIRST_SHIFTED + i);
        slots.push_back(slot);
    }
    EXPECT_EQ(vbutton_add(VBUTTON_PRESS, KEY_G, SHIFT_BIT, 0, record, 0), -1);
    // A freed slot in the middle is found again, so the range does not have to empty from its end.
    vbutton_remove(slots[100]);
    EXPECT_EQ(vbutton_add(VBUTTON_PRESS, KEY_G, SHIFT_BIT, 0, record, 0), slots[100]);
    // All of them still fire, newest first.
    run({{SHIFT, 1}, {KEY_F, 1}});
    // The G binding now in slots[100] wants Shift up and its key is not pressed, so of the 192
    // bindings 191 fire. The first call carries 191, the data of the newest one.
    ASSERT_EQ(calls.size(), static_cast<size_t>(VBUTTON_SHIFTED_SLOTS - 1));
    EXPECT_EQ(calls.front().first, VBUTTON_SHIFTED_SLOTS - 1);
}

// A callback that frees slots while the modifier list is walked.
std::vector<int32_t> doomed;
// Records first and then removes the listed slots, including the one whose callback is running.
intptr_t remove_doomed(intptr_t data, int32_t state) {
    record(data, state);
    for (int32_t slot : doomed) vbutton_remove(slot);
    return 0;
}

TEST_F(VButtonTest, CallbackMayRemoveSlotsBeingWalked) {
    // Whichever fires first frees both; the other must not fire.
    const int32_t a = vbutton_add(VBUTTON_BOTH, KEY_F, SHIFT_BIT, SHIFT_BIT, remove_doomed, 1);
    const int32_t b = vbutton_add(VBUTTON_BOTH, KEY_F, SHIFT_BIT, SHIFT_BIT, remove_doomed, 2);
    doomed = {a, b};
    // F goes down before Shift, so it is the modifier change that makes both bindings match and
    // walks over them in one pass.
    run({{KEY_F, 1}, {SHIFT, 1}});
    ASSERT_EQ(calls.size(), 1u);
    // Both were bound for presses and releases, so a slot still alive would add calls during this
    // script.
    run({{SHIFT, 0}, {KEY_F, 0}, {SHIFT, 1}, {KEY_F, 1}});
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(VButtonTest, HookFollowsCallsAndHeldSlotsOnlyFromThePoll) {
    vbutton_set_hook(record_hook);
    const int32_t press = vbutton_add(VBUTTON_PRESS, KEY_F, 0, 0, record, 0);
    const int32_t held = vbutton_add(VBUTTON_HELD, KEY_G, CTRL_BIT, CTRL_BIT, record, 0);
    run({{KEY_F, 1}, {CTRL, 1}, {KEY_G, 1}, {KEY_F, 0}});
    // F's release adds no entry because its binding is for presses, and the held binding on G is
    // active by now but waits for the poll.
    EXPECT_EQ(hook_calls, (std::vector<std::pair<int32_t, int32_t>>{{press, 1}}));
    vbutton_update_held();
    EXPECT_EQ(hook_calls.back(), std::make_pair(held, 1));
    vbutton_set_state(CTRL, 0);  // the held slot is no longer active
    hook_calls.clear();
    vbutton_update_held();
    EXPECT_TRUE(hook_calls.empty());
    // Setting a hook returns the previous one; passing null also takes this test's hook out again.
    EXPECT_EQ(vbutton_set_hook(nullptr), record_hook);
}

TEST_F(VButtonTest, AnalogRegistrationsShareAChannel) {
    int32_t first = 5, second = 5;
    // Set before anything is registered: the channel keeps the value and hands it to later
    // registrations.
    analog_set(3, 1234);
    EXPECT_EQ(analog_register(3, &first), 3);
    const int32_t extra = analog_register(3, &second);
    // The channel's own registration is taken, so the second gets a number past the channels. That
    // number, not the channel, is what unregisters it.
    EXPECT_GE(extra, ANALOG_CHANNELS);
    EXPECT_EQ(first, 1234);  // the current value at once
    EXPECT_EQ(second, 1234);
    analog_set(3, -77);
    EXPECT_EQ(first, -77);
    EXPECT_EQ(second, -77);
    analog_unregister(extra);
    analog_set(3, 10);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, -77);
}

TEST_F(VButtonTest, RegistrationLimits) {
    struct Case {
        const char* name;
        // A function pointer lets the same checks run on both kinds of channel.
        int32_t (*register_on)(int32_t, int32_t*);
        int32_t channels;
    };
    for (const Case& c : {Case{"analog", analog_register, ANALOG_CHANNELS}, Case{"pov", pov_register, POV_CHANNELS}}) {
        SCOPED_TRACE(c.name);
        // One variable for the last channel's own registration, one for each extra, and one for
        // channel 0.
        int32_t values[CHANNEL_EXTRA_REGISTRATIONS + 2];
        EXPECT_EQ(c.register_on(c.channels, &values[0]), -1);
        EXPECT_EQ(c.register_on(-1, &values[0]), -1);
        EXPECT_EQ(c.register_on(0, nullptr), -1);
        EXPECT_EQ(c.register_on(c.channels - 1, &values[0]), c.channels - 1);
        for (int i = 0; i < CHANNEL_EXTRA_REGISTRATIONS; ++i)
            EXPECT_EQ(c.register_on(c.channels - 1, &values[i + 1]), c.channels + i);
        // Running out of extra registrations does not block a channel whose own registration is
        // still unused.
        EXPECT_EQ(c.register_on(0, &values[CHANNEL_EXTRA_REGISTRATIONS + 1]), 0);  // a free primary
        EXPECT_EQ(c.register_on(0, &values[0]), -1);  // no extra record left
    }
}

// The two kinds of channel differ only in their value at rest and in
// whether an unchanged value is written again; a value for a channel out of
// range is dropped.
TEST_F(VButtonTest, ChannelKindsRestAndRewriteAsTheirOwn) {
    struct Case {
        const char* name;
        int32_t (*register_on)(int32_t, int32_t*);
        void (*set)(int32_t, int32_t);
        int32_t channels;
        int32_t rest;
        bool rewrites_unchanged;
    };
    const Case cases[] = {{"analog", analog_register, analog_set, ANALOG_CHANNELS, 0, true},
                          {"pov", pov_register, pov_set, POV_CHANNELS, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t value = 5;
        EXPECT_EQ(c.register_on(2, &value), 2);
        EXPECT_EQ(value, c.rest);  // at rest after set-up
        c.set(2, 16380);
        EXPECT_EQ(value, 16380);
        // Changes the variable behind the channel's back. Setting 16380 again overwrites the 5 for
        // analog, whereas a POV sees no change and leaves it.
        value = 5;
        c.set(2, 16380);
        EXPECT_EQ(value, c.rewrites_unchanged ? 16380 : 5);
        c.set(2, c.rest);
        EXPECT_EQ(value, c.rest);
        c.set(c.channels, 99);
        c.set(-1, 99);
        EXPECT_EQ(value, c.rest);
    }
}

}  // namespace
