// The flight model's parameter file and the input shaping.
#include <cmath>
#include <string>

#include "../objects/objects_fixture.h"
#include "sim/heli/easy_heli.h"

namespace {

// Parameter tests write text to data/easyheli.dat, load it by its bare name, and compare the
// parsed and derived fields, or expect the process to exit with a message naming the fault.
// Shaping tests need no file: they feed raw integer lever and stick positions through a curve, a
// dead zone and the rotor damage levels. The tests that use the curve build it before their first
// shaping call. Sub-step splitting and vector damping are checked on plain numbers at the end.
const char* const DEMO_FILE = R"(MAX_G 3.5
GND_EFFECT_MULT 0.2
"ROT_BASE_DRAG" 0.0001
rot_proportional_drag 0.0002
MAX_PITCH_RATE 40
MAX_ROLL_RATE 50.9
MAX_YAW_RATE 30
GND_EFFECT_HEIGHT 20
MAX_SPEED 160
DRAFT_SPEED 3000
)";

class EasyHeliParamsTest : public objects_test::ObjectsFixture {
protected:
    // Overwrites the same file on each call, so one test can read several texts in turn. The text
    // must be one the reader accepts, since a refused file ends the process.
    EasyHeliParams read(const std::string& text) {
        write("data/easyheli.dat", text);
        EasyHeliParams p{};
        read_easyheli_params("easyheli.dat", &p);
        return p;
    }
};

TEST_F(EasyHeliParamsTest, DemoFileAndWhatIsDerivedFromIt) {
    const EasyHeliParams p = read(DEMO_FILE);
    EXPECT_FLOAT_EQ(p.max_g, 3.5f);
    // Lift is in 256ths of a g: 3.5 x 256 = 896.
    EXPECT_EQ(p.max_lift, 896);
    // Half the file's figure: 160 / 2 = 80. This halved speed is the one in the drag formula
    // below.
    EXPECT_EQ(p.max_speed, 80);
    EXPECT_EQ(p.draft_speed, 3000);
    // 42 percent of the draft speed: 3000 x 0.42 = 1260.
    EXPECT_EQ(p.climb_draft_speed, 1260);
    // G' = 896 - 716800 / 3000 = 658.
    EXPECT_NEAR(p.drag, std::sqrt(658.0 * 658.0 - 512.0 * 512.0) / 80.0, 1e-4);
    // A multiplier in 256ths, cut to a whole number: 0.2 x 256 = 51.2 gives 51.
    EXPECT_EQ(p.ground_effect, 51);
    EXPECT_EQ(p.gnd_effect_height, 20 << 10);
    EXPECT_EQ(p.max_pitch_rate_i, 40 * 182);
    EXPECT_EQ(p.max_roll_rate_i, 50 * 182);  // whole degrees
    // Unlike the integer rate above, the float rate keeps the fraction of 50.9.
    EXPECT_NEAR(p.max_roll_rate, 50.9 * 0.182, 1e-5);
    EXPECT_FLOAT_EQ(p.min_yaw_rate, -p.max_yaw_rate);
    EXPECT_FLOAT_EQ(p.rot_base_drag, 0.0001f);
    EXPECT_FLOAT_EQ(p.rot_proportional_drag, 0.0002f);  // any case
    EXPECT_FLOAT_EQ(p.rot_water_base_drag, 6.5e-5f);    // defaults stand
    EXPECT_EQ(p.base_stability, 1024);
    EXPECT_EQ(p.centre_of_mass[1], 800);
    EXPECT_EQ(p.centre_of_mass[2], -1000);
    EXPECT_EQ(p.rotor_radius, 7500);
}

TEST_F(EasyHeliParamsTest, LinesAreReadWholeAndLaterLinesOverwrite) {
    // A line longer than 128 characters: its value is still its own.
    const EasyHeliParams p =
        read("DRAFT_SPEED 3000\nMAX_G" + std::string(200, ' ') + "3.0\nMAX_G 3.25 and the rest\n\"GND_EFFECT_MULT\"0.5\n");
    EXPECT_FLOAT_EQ(p.max_g, 3.25f);
    EXPECT_EQ(p.ground_effect, 128);  // the key ends at the quote
    // The long line is read again without a later MAX_G, because in the first text 3.25 had
    // replaced its value.
    const EasyHeliParams q = read("DRAFT_SPEED 3000\nMAX_G" + std::string(200, ' ') + "3.0\n");
    EXPECT_FLOAT_EQ(q.max_g, 3.0f);
    // Decimal numbers only: no hexadecimal, infinities or not-a-numbers.
    const EasyHeliParams r = read("DRAFT_SPEED 3000x\nBOUNCE_TORQUE 0x10\nPITCH_INTO_WIND nan\nYAW_INTO_WIND inf\n");
    // Reading stops at the first character that cannot continue a decimal number, so 0x10 yields 0
    // and 3000x still yields 3000.
    EXPECT_FLOAT_EQ(r.bounce_torque, 0.0f);
    EXPECT_FLOAT_EQ(r.pitch_into_wind, 0.0f);
    EXPECT_FLOAT_EQ(r.yaw_into_wind, 0.0f);
    EXPECT_EQ(r.draft_speed, 3000);
}

// DRAFT_SPEED is required, so the range cases supply 3000 to get past that check. A bad line is
// reported before the missing key: the lone MAX_G without a value is named although DRAFT_SPEED is
// absent too.
TEST_F(EasyHeliParamsTest, FaultyFilesAreRefusedNamingFileAndKey) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"MAX_G\n", "Reading easyheli.dat: no value for parameter MAX_G"},
        {"MAX_LIFT 3\n", "MAX_LIFT not understood in easyheli.dat"},
        {"MAX_G 3.5\n", "no value for parameter DRAFT_SPEED"},
        {"DRAFT_SPEED 0\n", "no value for parameter DRAFT_SPEED"},
        {"DRAFT_SPEED 2\n", "parameter DRAFT_SPEED has a value"},   // climb draft speed 0
        {"DRAFT_SPEED 3000\nMAX_SPEED 1\n", "parameter MAX_SPEED has a value"},  // S = 0
        {"DRAFT_SPEED 3000\nMAX_SPEED -40\n", "parameter MAX_SPEED has a value"},
        {"DRAFT_SPEED 3000\nMAX_G 1.5\n", "parameter DRAFT_SPEED has a value"},  // G' = 384 - 102 below 512
        {"DRAFT_SPEED 3000\nMAX_G 0\n", "parameter MAX_G has a value"},          // no lift: the torque divides
        {"DRAFT_SPEED 3000\nMAX_G 1e30\n", "parameter MAX_G has a value"},
        {"DRAFT_SPEED 3000\nMAX_G 1e99\n", "parameter MAX_G has a value"},
        {"DRAFT_SPEED 3000\nGND_EFFECT_HEIGHT 0\n", "parameter GND_EFFECT_HEIGHT has a value"},
        {"DRAFT_SPEED 3000\nGND_EFFECT_HEIGHT 9999999\n", "parameter GND_EFFECT_HEIGHT has a value"},
        {"DRAFT_SPEED 3000\nMAX_YAW_RATE 1e9\n", "parameter MAX_YAW_RATE has a value"},
        {"DRAFT_SPEED 3000\nGND_EFFECT_MULT 1e20\n", "parameter GND_EFFECT_MULT has a value"},
    };
    for (const Case& c : cases) {
        write("data/easyheli.dat", c.text);
        EasyHeliParams p{};
        // The read runs in a child process that is expected to die, so the loop carries on with
        // the next case. The message is a pattern that may match anywhere in the error output,
        // which is why most cases give just a part of it.
        EXPECT_EXIT(read_easyheli_params("easyheli.dat", &p), objects_test::fatal_exit, c.message) << c.text;
    }
    EasyHeliParams p{};
    EXPECT_EXIT(read_easyheli_params(nullptr, &p), objects_test::fatal_exit, "Unable to read params from Unknown file");
    EXPECT_EXIT(read_easyheli_params("nofile.dat", &p), objects_test::fatal_exit, "Could not open variables file nofile.dat");
}

TEST_F(EasyHeliParamsTest, TheDragRootIsTakenInSixtyFourBits) {
    // -10 G S overflows 32 bits: 10 x 896 x 80,000,000.
    const EasyHeliParams p = read("MAX_SPEED 160000000\nDRAFT_SPEED -3000\n");
    const double g_dash = 896.0 + 716800000000.0 / 3000.0;  // 238,934,229 (truncated)
    EXPECT_NEAR(p.drag, std::sqrt(std::floor(g_dash) * std::floor(g_dash) - 512.0 * 512.0) / 80000000.0, 1e-4);
    EXPECT_GT(p.drag, 0.0f);
}

// Reading fills in numbers and defaults but must leave the counts and table pointers as the caller
// set them; the addresses are compared, not the contents.
TEST_F(EasyHeliParamsTest, TheSetKeepsItsContactTables) {
    ContactPoint contacts[1]{};
    BuoyancyPoint buoyancy[1]{};
    EasyHeliParams p{};
    p.contact_count = 1, p.contact_table = contacts;
    p.buoyancy_count = 1, p.buoyancy_table = buoyancy;
    write("data/easyheli.dat", DEMO_FILE);
    read_easyheli_params("easyheli.dat", &p);
    EXPECT_EQ(p.contact_table, contacts);
    EXPECT_EQ(p.buoyancy_table, buoyancy);
    EXPECT_EQ(p.contact_count, 1);
    EXPECT_EQ(p.buoyancy_count, 1);
}

// ---- input shaping ----------------------------------------------------------------

TEST(EasyHeliShaping, CollectiveFromTheLever) {
    build_stick_curve();
    struct Case {
        int32_t control_t, collective;
    };
    // Lever travel is reversed and halved to e, and i = e / 128 gives i x (256 + i), capped at
    // 65535. At 0, e = 16384 and i = 128, so the result is 128 x 384 = 49152.
    const Case cases[] = {
        {32767, 0},        // lever down
        {32768, 0},        // past it
        {-32768, 65535},   // lever up
        {-32767, 65535},
        {INT32_MIN, 65535},
        {0, 128 * 384},    // half: e = 16384
        {32767 - 2 * 128, 1 * 257},
    };
    for (const Case& c : cases) EXPECT_EQ(shape_collective(c.control_t), c.collective) << c.control_t;
}

TEST(EasyHeliShaping, AxesSaturateAndHaveADeadZone) {
    build_stick_curve();
    // The curve reaches its cap at step 159: 159 x 415 = 65985 is cut to 65535, while 158 x 414 =
    // 65412 still fits.
    EXPECT_EQ(shape_axis(159 * 128), 65535);
    EXPECT_EQ(shape_axis(158 * 128), 158 * 414);
    EXPECT_EQ(shape_axis(-159 * 128), -65535);
    EXPECT_EQ(shape_axis(INT32_MIN), -65535);
    EXPECT_EQ(shape_axis(32767), 65535);
    struct Case {
        int32_t channel;
        int32_t pitch;  // shaped, after the dead zone
    };
    // The dead zone takes 256 off the magnitude of the curve value. Channel 128 gives 257 - 256 =
    // 1, 127 is still step 0, and full deflection ends at 65535 - 256 = 65279.
    const Case cases[] = {{0, 0}, {127, 0}, {128, 1}, {-128, -1}, {256, 2 * 258 - 256}, {32767, 65279}, {-32767, -65279}};
    for (const Case& c : cases) {
        const ShapedInputs in = shape_inputs(FrameControls{c.channel, c.channel, c.channel, 32767}, 0, 0);
        const int32_t expected = c.pitch;
        EXPECT_EQ(in.pitch, expected) << c.channel;
        EXPECT_EQ(in.roll, expected) << c.channel;
        EXPECT_EQ(in.yaw, -expected) << c.channel;  // the pedals turn the other way
    }
}

TEST(EasyHeliShaping, DestroyedRotorsTakeTheControls) {
    build_stick_curve();
    const FrameControls full{32767, 32767, -32767, -32768};
    // The second argument is the main rotor's damage and the third the tail's; 4 means destroyed.
    const ShapedInputs main_gone = shape_inputs(full, 4, 0);
    EXPECT_EQ(main_gone.pitch, 0);
    EXPECT_EQ(main_gone.roll, 0);
    EXPECT_EQ(main_gone.yaw, -65279);
    EXPECT_EQ(main_gone.collective, 65535);
    const ShapedInputs tail_gone = shape_inputs(full, 3, 4);
    // Main rotor damage of 3 first brings the full lever from 65535 down to 49152, then the lost
    // tail rotor leaves a quarter of that, 12288.
    EXPECT_EQ(tail_gone.collective, 49152 / 4);
    EXPECT_EQ(tail_gone.pitch, 0);
    EXPECT_EQ(tail_gone.yaw, 0);
    // A fixed roll replaces the full stick deflection once the tail rotor is gone.
    EXPECT_EQ(tail_gone.roll, 10000);
    EXPECT_EQ(shape_inputs(FrameControls{0, 0, 0, 16000}, 0, 4).collective, shape_collective(16000) / 4);
}

TEST(EasyHeliShaping, PitchTiltIsBounded) {
    // Negative pitch has three times the slope of positive pitch, and each side is bounded at half
    // its factor. Unbounded, -65279 x 16380 / 65536 would be about -16316; the limit holds it at
    // -8190.
    EXPECT_EQ(pitch_tilt_of(-65279), -8190);
    EXPECT_EQ(pitch_tilt_of(-10000), static_cast<int32_t>((-10000LL * 16380) >> 16));
    EXPECT_EQ(pitch_tilt_of(65279), 2730);
    EXPECT_EQ(pitch_tilt_of(10000), static_cast<int32_t>((10000LL * 5460) >> 16));
}

TEST(EasyHeliShaping, SubSteps) {
    // Full steps of 10 come first and the remainder last; an exact multiple adds no empty step.
    EXPECT_EQ(substep_lengths(25), (std::vector<int32_t>{10, 10, 5}));
    EXPECT_EQ(substep_lengths(10), (std::vector<int32_t>{10}));
    EXPECT_EQ(substep_lengths(1000), std::vector<int32_t>(100, 10));
}

TEST(EasyHeliShaping, DampVectorStopsAtZero) {
    float v[3] = {0.005f, -0.02f, 0.0f};
    // The constant part removes 0.001 x 10 = 0.01 from each magnitude. 0.005 is smaller than that,
    // so it ends at zero instead of changing sign.
    damp_vector(v, 0.0f, 0.001f, 10.0f);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1], -0.01f);
    EXPECT_FLOAT_EQ(v[2], 0.0f);
    float u[3] = {1.0f, -2.0f, 0.5f};
    // The proportional part removes 0.01 x 10, a tenth of each component, so -2.0 becomes -1.8.
    damp_vector(u, 0.01f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(u[0], 0.9f);
    EXPECT_FLOAT_EQ(u[1], -1.8f);
}

}  // namespace
