// The engines: the state machine, spool times, the start hold, autorotation,
// the start lock, fuel and the authority a slow rotor gives the controls.
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

class VortakEnginesTest : public VortakFixture {};

// Spool times must depend on elapsed time and not on the number of frames, so the same start and
// stop run at four frame lengths. The start hold plays no part, because the fixture's clock begins
// at 1000, ten seconds into the mission.
TEST_F(VortakEnginesTest, RunningTwelveAndAHalfSecondsAfterAStartOffAfterFourteenAndAHalf) {
    struct Frames {
        int32_t ms;
    };
    for (const Frames f : {Frames{20}, Frames{30}, Frames{150}, Frames{1000}}) {
        const int32_t id = make_vortak();
        VortakData& v = data(id);
        frame_ms = f.ms;
        // Both globals describe the same frame, one in milliseconds and one in hundredths of a
        // second, and must be changed together.
        frame_delta = f.ms / 10;
        EXPECT_EQ(send1(id, getsym("start_engines")), 1);
        EXPECT_EQ(v.engine_state, ENGINES_STARTING);
        int32_t elapsed = 0;
        // The limit of 20 seconds ends the loop if the state never changes; the checks after it
        // then fail instead of the test hanging.
        while (v.engine_state == ENGINES_STARTING && elapsed < 20000) {
            frames(id, 1);
            elapsed += f.ms;
        }
        // 12500 rounded up to whole frames, since the state can change only at the end of one. 20
        // ms divides it exactly, 30 ms gives 12510, 150 ms gives 12600 and 1000 ms gives 13000.
        EXPECT_EQ(elapsed, 12500 / f.ms * f.ms + (12500 % f.ms ? f.ms : 0)) << f.ms;
        EXPECT_EQ(v.engine_level, VORTAK_FULL_LEVEL);
        EXPECT_EQ(v.rotor_level, VORTAK_FULL_LEVEL);
        EXPECT_EQ(send1(id, getsym("are_engines_on")), 1);
        send1(id, getsym("stop_engines"));
        elapsed = 0;
        while (v.engine_state == ENGINES_STOPPING && elapsed < 20000) {
            frames(id, 1);
            elapsed += f.ms;
        }
        EXPECT_EQ(v.engine_state, ENGINES_OFF);
        // Stopping is checked to within one frame either way. At 1000 ms the elapsed time may be
        // 14000 or 15000, and at 20 ms it may be 14500 or 14520.
        EXPECT_GT(elapsed, 14500 - f.ms) << f.ms;
        EXPECT_LE(elapsed, 14500 + f.ms) << f.ms;
        delete_object(id);
    }
}

TEST_F(VortakEnginesTest, TheFirstTwoSecondsHoldThePlayersLevels) {
    const int32_t id = make_vortak();
    VortakData& v = data(id);
    // The hold is measured on the mission clock, which the fixture starts at 1000, so it has to be
    // set back to 0 to be seen at all.
    mission_clock = 0;
    send1(id, getsym("start_engines"));
    frames(id, 100);  // 2 s at 20 ms
    EXPECT_EQ(v.engine_level, 0);
    EXPECT_EQ(v.rotor_level, 0);
    EXPECT_EQ(v.engine_state, ENGINES_STARTING);
    // 624 frames of 20 ms are 12480 ms, one frame short of the full 12500. The next frame must
    // therefore make the change, which shows that nothing was gained during the hold.
    frames(id, 624);
    EXPECT_EQ(v.engine_state, ENGINES_STARTING);
    frames(id, 1);  // 12.5 s after the hold
    EXPECT_EQ(v.engine_state, ENGINES_RUNNING);
}

TEST_F(VortakEnginesTest, AutorotationAndTheRotorWhileStopping) {
    const int32_t id = make_vortak("Vortak2");
    VortakData& v = data(id);
    // The vertical velocity is the second word of the velocity. Negative values are a descent.
    int32_t* vy = &v.amobile.mobile.words[MOBILE_VELOCITY_WORD + 1];
    frame_ms = 1000;
    frame_delta = 100;
    *vy = -10;
    v.rotor_level = 0;
    frames(id, 1);
    // The rotor first gains 3333 from the descent and then loses a quarter of its level plus 1000:
    // 4333 / 4 is 1083, which leaves 2250. Decay before gain would leave a different number.
    EXPECT_EQ(v.rotor_level, 3333 - (1000 + 3333) / 4);  // gained 3333 before the decay
    *vy = 0;
    v.rotor_level = 6000;
    frames(id, 1);
    // Without a descent only the decay is left: 7000 / 4 is 1750, so 4250 remains.
    EXPECT_EQ(v.rotor_level, 6000 - (1000 + 6000) / 4);
    // Stopping: the rotor keeps its speed while the helicopter descends.
    v.engine_state = ENGINES_STOPPING;
    // Both levels start equal, so the checks below show the engine spooling down on its own while
    // the rotor holds.
    v.engine_level = v.rotor_level = 6000;
    *vy = -3;
    frame_ms = 100;
    frames(id, 1);
    EXPECT_EQ(v.rotor_level, 6000);
    EXPECT_LT(v.engine_level, 6000);
    *vy = 0;
    frames(id, 1);
    EXPECT_LT(v.rotor_level, 6000);
}

TEST_F(VortakEnginesTest, StartRefusals) {
    const int32_t wingman = make_vortak("Vortak2");
    const int32_t player = make_vortak();
    struct Case {
        const char* what;
        int32_t helicopter;
        int32_t lock, state_of_life, engine_state, engines_destroyed;
        intptr_t answer;
    };
    // The columns after the name are the helicopter, the start lock, the state of life, the engine
    // state, whether both engines are destroyed, and the expected answer. Only one obstacle is set
    // in each refused row, so a refusal can have only that cause.
    const Case cases[] = {
        {"wingman under the start lock", wingman, 1, 0, 0, 0, 0},
        {"the player ignores the lock", player, 1, 0, 0, 0, 1},
        {"dying", player, 0, 1, 0, 0, 0},
        {"already running", player, 0, 0, 2, 0, 0},
        {"stopping", player, 0, 0, 3, 0, 0},
        {"both engines destroyed", player, 0, 0, 0, 1, 0},
        {"a free wingman", wingman, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        VortakData& v = data(c.helicopter);
        // The two helicopters are used again from row to row, so damage left by an earlier row
        // would otherwise refuse a later start.
        clear_component_damage(c.helicopter);
        v.engine_start_lock = c.lock;
        v.state_of_life = c.state_of_life;
        v.engine_state = c.engine_state;
        v.engine_level = 0;
        if (c.engines_destroyed) {
            destroy_component(c.helicopter, COMP_LEFT_ENGINE);
            destroy_component(c.helicopter, COMP_RIGHT_ENGINE);
            // Destroying components can change the state of life. It is set back so that the
            // answer depends on the engines alone.
            v.state_of_life = c.state_of_life;
        }
        EXPECT_EQ(send1(c.helicopter, getsym("start_engines")), c.answer) << c.what;
        // A refused start must also leave the engine state as it was, not merely answer 0.
        EXPECT_EQ(v.engine_state, c.answer ? ENGINES_STARTING : c.engine_state) << c.what;
    }
    // A wingman starts from a random head start below 0.
    EXPECT_LE(data(wingman).engine_level, 0);
    // The free wingman is the last row, so its engine level is still the one that start gave it.
    EXPECT_GE(data(wingman).engine_level, -5000);
}

TEST_F(VortakEnginesTest, BothEnginesDestroyedStopThem) {
    const int32_t id = make_vortak();
    set_engines_running(id);
    destroy_component(id, COMP_LEFT_ENGINE);
    destroy_component(id, COMP_RIGHT_ENGINE);
    // State of life and engine state are forced back after the damage, so it must be the frame
    // itself that notices two destroyed engines and begins the stop.
    data(id).state_of_life = VORTAK_ALIVE;
    data(id).engine_state = ENGINES_RUNNING;
    frames(id, 1);
    EXPECT_EQ(data(id).engine_state, ENGINES_STOPPING);
}

TEST_F(VortakEnginesTest, FuelLightComesOnAndStaysTheEnginesRun) {
    const int32_t id = make_vortak();
    VortakData& v = data(id);
    set_engines_running(id);
    v.fuel = VORTAK_LOW_FUEL + 3;
    frames(id, 1);  // 2 cs burn 4
    EXPECT_EQ(v.fuel, VORTAK_LOW_FUEL - 1);
    EXPECT_EQ(warning_light_on(9), 1);
    // A frame burns 4 units, more than the 1 that is left, so the fuel must end at 0 and not
    // below. With empty tanks the engines are still expected to run on.
    v.fuel = 1;
    clear_warning_lights();
    frames(id, 3);
    EXPECT_EQ(v.fuel, 0);
    EXPECT_EQ(warning_light_on(9), 1) << "switched on again with the tanks empty";
    EXPECT_EQ(v.engine_state, ENGINES_RUNNING);
}

TEST_F(VortakEnginesTest, AuthorityFollowsTheSquareOfTheRotorOnTheFrameCopy) {
    const int32_t id = make_vortak();
    VortakData& v = data(id);
    struct Case {
        int32_t engine_state, rotor;
        int32_t left_engine_destroyed;
        int32_t x, t;  // expected on the frame copy for ControlX 8000, the collective -32767
    };
    // The collective runs from 32767, lever down, to -32767, a travel of 65534. A limit scales
    // that travel from the down end: 60 % is -39320, which gives -6553. The x axis is not reduced
    // by the loss of one engine, only by a slow rotor.
    const Case cases[] = {
        {ENGINES_RUNNING, 6000, 0, 8000, -32767},
        {ENGINES_RUNNING, 6000, 1, 8000, -65534 * 3 / 5 + 32767},  // one engine: 60 % of the travel
        {ENGINES_OFF, 0, 0, 0, 32767},                              // no rotor: the lever stays down
    };
    for (const Case& c : cases) {
        clear_component_damage(id);
        if (c.left_engine_destroyed) destroy_component(id, COMP_LEFT_ENGINE);
        // The damage just done may have started the dying, which is undone so that the row tests
        // only rotor and engines.
        v.state_of_life = VORTAK_ALIVE;
        v.engine_state = c.engine_state;
        v.rotor_level = v.engine_level = c.rotor;
        ControlX = 8000;
        ControlT = frame_collective = -32767;
        frames(id, 1);
        EXPECT_EQ(frame_controls.x, c.x);
        EXPECT_EQ(frame_controls.t, c.t);
        EXPECT_EQ(ControlX, 8000);  // the channel keeps what was set
        EXPECT_EQ(ControlT, -32767);
    }
    // Starting at rotor 3000: authority 3000^2 / 6000 = 1500 of 6000.
    v.engine_state = ENGINES_STARTING;
    v.engine_level = 3000 - 9;  // one 20 ms frame adds 9
    // A full spool-up of 6000 in 12500 ms is 9.6 for each 20 ms frame. With no remainder carried
    // in, this frame adds the whole part, 9, and the rotor lands on 3000 exactly.
    v.spool_rest = 0;
    frames(id, 1);
    ASSERT_EQ(v.rotor_level, 3000);
    EXPECT_EQ(frame_controls.x, 8000 / 4);
    // A quarter of the travel, -16383, counted from the down end gives 16384.
    EXPECT_EQ(frame_controls.t, (-32767 - 32767) / 4 + 32767);
}

TEST_F(VortakEnginesTest, TheKeyStartsAndStopsOnTheGround) {
    const int32_t id = make_vortak();
    VortakData& v = data(id);
    // No frame is run in this test, so the state changes seen here come from the key handler and
    // not from an update.
    toggle_engines(id);
    EXPECT_EQ(v.engine_state, ENGINES_STARTING);
    EXPECT_TRUE(voiced(0, 0, 0));
    base_data(id)->y = 50000;  // airborne: the key does nothing
    toggle_engines(id);
    EXPECT_EQ(v.engine_state, ENGINES_STARTING);
    // Back at a height that counts as on the ground, the same key now stops engines that are still
    // starting.
    base_data(id)->y = 869;
    autopilot_state = 2;
    toggle_engines(id);
    EXPECT_EQ(v.engine_state, ENGINES_STOPPING);
    EXPECT_TRUE(voiced(1, 0, 0));
    EXPECT_EQ(autopilot_state, 0);  // switched off with the engines, without a call
    EXPECT_FALSE(voiced(10, 0, 0));
    set_engines_running(id);
    EXPECT_EQ(v.engine_state, ENGINES_RUNNING);
    EXPECT_EQ(v.engine_level, 6000);
    // set_engines_running skips the spool-up and does not make the two levels equal: the rotor is
    // put at 3500 while the engine is at 6000.
    EXPECT_EQ(v.rotor_level, 3500);
    EXPECT_NE(std::find(widget_calls.begin(), widget_calls.end(), "drawbits_set_shape 1 1"), widget_calls.end());
}

}  // namespace
