/*
 * Runs the force feedback calls against simulated joysticks and checks both the returned codes and
 * what the simulation recorded. A test plugs a joystick, marks it force capable, creates an input
 * and device pair for the window, creates an effect on that device, then updates or releases it.
 * The simulated state is shared between tests, so it is reset before each one, and the counts of
 * open devices and recorded effects start from zero.
 */
#include "dunmoss/input/force_feedback.h"

#include <gtest/gtest.h>

#include "dunmoss/input/device_io.h"
#include "platform/input_double.h"
#include "platform/window.h"

namespace {

class ForceFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        input_double_reset();
        window = plat_create_window({"force", PlatWindowStyle::main, 640, 480, false, false, nullptr});
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { plat_destroy_window(window); }
    PlatWindow* window = nullptr;
};

// Non-null markers that are not dereferenced here. They show that a failed create overwrites its
// outputs with null, which variables starting as null could not prove.
FFInput* const GARBAGE_INPUT = reinterpret_cast<FFInput*>(0x1);
FFDevice* const GARBAGE_DEVICE = reinterpret_cast<FFDevice*>(0x1);

TEST_F(ForceFeedbackTest, NoForceJoystickLeavesNothing) {
    input_double_plug_joystick(0, input_double_full_caps());  // an ordinary one
    FFInput* input = GARBAGE_INPUT;
    FFDevice* device = GARBAGE_DEVICE;
    EXPECT_EQ(ff_create_device(window, &input, &device), DIERR_DEVICENOTREG);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(input_double_force_devices_open(), 0);
}

TEST_F(ForceFeedbackTest, MissingArgumentsAreRefusedFirst) {
    // A usable force joystick is present, so the refusals below can come from the null arguments
    // alone.
    input_double_plug_joystick(0, input_double_full_caps());
    input_double_set_force_capable(0, true);
    FFInput* input = nullptr;
    FFDevice* device = nullptr;
    FFEffect* effect = nullptr;
    EXPECT_EQ(ff_create_device(nullptr, &input, &device), E_INVALIDARG);
    EXPECT_EQ(ff_create_device(window, nullptr, &device), E_INVALIDARG);
    EXPECT_EQ(ff_create_device(window, &input, nullptr), E_INVALIDARG);
    EXPECT_EQ(input_double_force_devices_open(), 0);
    EXPECT_EQ(ff_create_effect(nullptr, &effect, 0, 0), E_INVALIDARG);
    EXPECT_EQ(ff_update_effect(nullptr, 0, 0), E_INVALIDARG);
    EXPECT_EQ(ff_release_effects(nullptr), E_INVALIDARG);
    EXPECT_TRUE(input_double_force_effects().empty());
}

TEST_F(ForceFeedbackTest, FirstForceJoystickPlaysTheConstantForce) {
    // Slot 1 holds a joystick without force, while slots 2 and 4 have it, so the search must skip
    // slot 1 and take slot 2.
    for (int slot : {1, 2, 4}) input_double_plug_joystick(slot, input_double_full_caps());
    input_double_set_force_capable(2, true);
    input_double_set_force_capable(4, true);
    FFInput* input = nullptr;
    FFDevice* device = nullptr;
    ASSERT_EQ(ff_create_device(window, &input, &device), DI_OK);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(input_double_force_autocentre());
    // Exclusive: the same joystick cannot be opened twice.
    FFInput* second_input = nullptr;
    // Slot 4 is still free and force capable, yet the second open fails: the search does not move
    // on to another joystick when the first match is taken.
    FFDevice* second = nullptr;
    EXPECT_EQ(ff_create_device(window, &second_input, &second), DIERR_DEVICENOTREG);

    FFEffect* effect = nullptr;
    ASSERT_EQ(ff_create_effect(device, &effect, 5000, 9000), DI_OK);
    ASSERT_EQ(input_double_force_effects().size(), 1u);
    EXPECT_EQ(input_double_force_effects()[0].magnitude, 5000);
    EXPECT_EQ(input_double_force_effects()[0].direction, 9000);
    // The sign of the magnitude must survive: -2500 arrives as -2500, not folded into an opposite
    // direction.
    EXPECT_EQ(ff_update_effect(effect, -2500, 27000), DI_OK);
    EXPECT_EQ(input_double_force_effects()[0].magnitude, -2500);
    EXPECT_EQ(input_double_force_effects()[0].direction, 27000);

    EXPECT_EQ(ff_release_effects(device), DI_OK);
    // The simulation keeps the record of a released effect and marks it, so index 0 can still be
    // read here.
    EXPECT_TRUE(input_double_force_effects()[0].released);
    EXPECT_NE(ff_update_effect(effect, 1, 1), DI_OK);  // a released effect is gone
    EXPECT_EQ(ff_release_device(input, device), DI_OK);
    EXPECT_EQ(input_double_force_devices_open(), 0);
}

TEST_F(ForceFeedbackTest, UnpluggedJoystickReportsLostInput) {
    input_double_plug_joystick(0, input_double_full_caps());
    input_double_set_force_capable(0, true);
    FFInput* input = nullptr;
    FFDevice* device = nullptr;
    ASSERT_EQ(ff_create_device(window, &input, &device), DI_OK);
    FFEffect* effect = nullptr;
    ASSERT_EQ(ff_create_effect(device, &effect, 100, 0), DI_OK);
    input_double_unplug_joystick(0);
    EXPECT_EQ(ff_update_effect(effect, 200, 0), DIERR_INPUTLOST);
    // Starts non-null to show that a create refused for lost input clears the effect pointer, as a
    // failed device create does.
    FFEffect* another = reinterpret_cast<FFEffect*>(0x1);
    EXPECT_EQ(ff_create_effect(device, &another, 100, 0), DIERR_INPUTLOST);
    EXPECT_EQ(another, nullptr);
    ff_release_device(input, device);
}

TEST_F(ForceFeedbackTest, DeviceIoTidyUpReleasesWhatIsStillOpen) {
    input_double_plug_joystick(0, input_double_full_caps());
    input_double_set_force_capable(0, true);
    ASSERT_EQ(init_device_io(), 1);
    FFInput* input = nullptr;
    FFDevice* device = nullptr;
    ASSERT_EQ(ff_create_device(window, &input, &device), DI_OK);
    FFEffect* effect = nullptr;
    ASSERT_EQ(ff_create_effect(device, &effect, 100, 0), DI_OK);
    // The device was opened by the test itself, not by init_device_io, and tidying up must still
    // close it and release its effect.
    tidyup_device_io();
    EXPECT_EQ(input_double_force_devices_open(), 0);
    EXPECT_TRUE(input_double_force_effects()[0].released);
    // Releasing afterwards finds the device gone and frees the rest.
    EXPECT_EQ(ff_release_device(input, device), DI_OK);
}

}  // namespace
