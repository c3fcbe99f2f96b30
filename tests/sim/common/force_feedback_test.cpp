/*
 * Checks the force feedback code by the driver calls it causes: the input double logs calls as
 * strings and the tests compare whole lists, so order and repeats count as much as content. The
 * number after run, status, change or update is the effect's, given in order of creation: 1
 * spring, 2 damper, 3 constant force, then later effects as they are made. Most tests start from
 * with_stick(), which empties the log after start-up so that they see just their own calls. The
 * force_feedback state and the double are global, so both are cleared around each test.
 */
#include "sim/common/force_feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/app/app_window.h"
#include "platform/input_double.h"

namespace {

using Calls = std::vector<std::string>;

class ForceFeedback : public ::testing::Test {
protected:
    void SetUp() override {
        input_double_reset();
        free_force_feedback();
        // The address of the fixture's own int gives a window pointer that is not null. It must
        // not be read as a window, and TearDown drops it because the int dies with the fixture.
        main_window.window = reinterpret_cast<PlatWindow*>(&window_);
    }
    void TearDown() override {
        free_force_feedback();
        input_double_reset();
        main_window.window = nullptr;
    }
    // A force-feedback stick plugged into slot 0, set up and at rest.
    void with_stick() {
        input_double_plug_joystick(0, input_double_full_caps());
        input_double_set_force_capable(0, true);
        ASSERT_EQ(init_force_feedback(), 1);
        ASSERT_EQ(force_feedback.acquired, 1);
        input_double_force_clear_calls();
    }
    static Calls calls() { return input_double_force_calls(); }
    int window_ = 0;
};

TEST_F(ForceFeedback, WithoutADeviceNothingIsTouched) {
    EXPECT_EQ(init_force_feedback(), 1);
    EXPECT_EQ(force_feedback.acquired, 0);
    set_ff_forces(100, 200, 300, 400);
    play_ff_gun_effect();
    play_ff_launch_effect();
    update_ff_effects();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(input_double_force_devices_open(), 0);
}

TEST_F(ForceFeedback, StartUpDrivesEverythingToRest) {
    input_double_plug_joystick(0, input_double_full_caps());
    input_double_set_force_capable(0, true);
    EXPECT_EQ(init_force_feedback(), 1);
    // The spring and damper run from the start with coefficient 0. The constant force is only
    // created; the first update starts it.
    EXPECT_EQ(calls(), (Calls{"create spring 0 10000", "run 1 1", "create damper 0 10000", "run 2 1",
                              "create constant 0 0"}));
    EXPECT_FALSE(input_double_force_autocentre());
}

TEST_F(ForceFeedback, OnlyChangesReachTheDevice) {
    with_stick();
    // The damper takes the first argument and the spring the second, while the last two go to the
    // constant force together. The repeated call adds nothing to the log.
    set_ff_forces(1000, 2000, 300, 9000);
    set_ff_forces(1000, 2000, 300, 9000);
    // The spring and damper play, so new coefficients restart them: that
    // counts as done.
    EXPECT_EQ(calls(), (Calls{"status 1", "change 1 2000", "status 2", "change 2 1000", "update 3 300 9000"}));
    EXPECT_EQ(force_feedback.spring_effect.last, 2000);
    EXPECT_EQ(force_feedback.damper_effect.last, 1000);
}

TEST_F(ForceFeedback, ActivationLostAndRegainedRestartsAllThree) {
    with_stick();
    set_ff_forces(10, 20, 30, 40);
    plat_force_window_active(false);
    plat_force_window_active(true);
    EXPECT_EQ(acquire_ff_joystick(), 1);  // as the activation hook does
    input_double_force_clear_calls();
    // The forces are the same as before, so no change is logged for 1 and 2. They are run again
    // because acquiring marked them for restarting.
    set_ff_forces(10, 20, 30, 40);
    EXPECT_EQ(calls(), (Calls{"run 1 1", "run 2 1", "update 3 30 40"}));
}

TEST_F(ForceFeedback, AFailedCallIsRetriedOnceAfterAcquiring) {
    with_stick();
    input_double_force_lose();
    set_ff_forces(0, 500, 0, 0);
    // The change fails on the lost device; acquiring marks all three for
    // restarting; the retry succeeds.
    const Calls expected = {"status 1", "change 1 500", "state", "acquire", "status 1", "change 1 500",
                            "run 2 1", "update 3 0 0"};
    EXPECT_EQ(calls(), expected);
    // The spring needs no run of its own, since its repeated change restarted it. The damper's 0
    // equals its last value, so it gets just the run.
    EXPECT_EQ(force_feedback.spring_effect.last, 500);
}

TEST_F(ForceFeedback, TwoFailuresGiveUpUntilTheNextChange) {
    with_stick();
    input_double_force_fail(2);
    set_ff_forces(0, 700, 0, 0);
    // The first try and its retry both fail, so last stays 0. The same 700 therefore still differs
    // from it in the next call and is sent again.
    EXPECT_EQ(force_feedback.spring_effect.last, 0);  // not taken
    input_double_force_clear_calls();
    set_ff_forces(0, 700, 0, 0);
    EXPECT_EQ(force_feedback.spring_effect.last, 700);
}

TEST_F(ForceFeedback, ADeviceThatCannotBeRegainedIsNotUsable) {
    with_stick();
    input_double_unplug_joystick(0);
    EXPECT_EQ(acquire_ff_joystick(), 0);
    EXPECT_EQ(force_feedback.acquired, 0);
    input_double_force_clear_calls();
    // With acquired at 0, neither forces nor effects reach the device.
    set_ff_forces(1, 2, 3, 4);
    play_ff_gun_effect();
    EXPECT_TRUE(calls().empty()) << "no call fails twice on a lost device";
}

TEST_F(ForceFeedback, StatesAnswerWithResultNames) {
    with_stick();
    EXPECT_EQ(ff_device_state(force_feedback.device), DI_OK);
    input_double_force_unsupported(true);
    EXPECT_EQ(ff_device_state(force_feedback.device), E_NOTIMPL);
    // A device that cannot report its state counts as not acquired, even though it is still
    // plugged in.
    EXPECT_EQ(acquire_ff_joystick(), 0);
    input_double_force_unsupported(false);
    input_double_force_lose();
    EXPECT_EQ(ff_device_state(force_feedback.device), DIERR_INPUTLOST);
    EXPECT_EQ(acquire_ff_joystick(), 1);
    EXPECT_EQ(ff_device_state(force_feedback.device), DI_OK);
}

TEST_F(ForceFeedback, GunAndLaunchAreMadeOnceThenTurnedAndStarted) {
    with_stick();
    play_ff_gun_effect();
    play_ff_gun_effect();
    play_ff_launch_effect();
    // The second gun call finds effect 4 already made, so it asks for its status, then turns and
    // restarts it instead of creating another.
    EXPECT_EQ(calls(), (Calls{"create sawtooth 7000 50 0", "run 4 1", "status 4", "change 4 direction 0 start",
                              "create sawtooth 10000 100 0", "run 5 1"}));
}

TEST_F(ForceFeedback, StoppedTransientEffectsAreReleased) {
    with_stick();
    FFEffect* effect = nullptr;
    ASSERT_EQ(ff_create_sawtooth(force_feedback.device, 100000, 5000, 0, 50000, 0, &effect), DI_OK);
    ASSERT_EQ(ff_start_effect(effect, 1), DI_OK);
    add_ff_transient_effect(effect);
    update_ff_effects();
    // The effect is still playing, so the update must keep it. Once it has finished, the next
    // update drops it from the list and releases it, which the live count shows.
    EXPECT_EQ(force_feedback.transients.size(), 1u);
    input_double_force_finish();
    const int before = input_double_force_live_effects();
    update_ff_effects();
    EXPECT_TRUE(force_feedback.transients.empty());
    EXPECT_EQ(input_double_force_live_effects(), before - 1);
}

}  // namespace
