// The flight, view, weapons and debug keys.
#include "controls_fixture.h"
#include "dunmoss/runtime/clock.h"
#include "sim/ai/voice_messages.h"
#include "sim/controls/key_handlers.h"
#include "sim/heli/chasecam.h"
#include "sim/missions/mission_placeholder.h"

namespace {

using controls_test::ControlsFixture;
using controls_test::received;

// Drives the key handlers directly, with no key map loaded. A handler is called with its argument
// and a state, 1 for pressed and 0 for released, and the tests then read the globals it changed,
// the messages a recorder object logged, or the placeholder call log. The base set-up must run
// first, since it creates the symbol table that binding the flight messages interns into.
class FlightKeysTest : public ControlsFixture {
protected:
    void SetUp() override {
        ControlsFixture::SetUp();
        // Both values describe the same frame, in milliseconds and in hundredths of a second. The
        // ramps expected below rest on the first, the smoothing results on the second, so change
        // them together.
        frame_ms = 20;
        frame_delta = 2;
        bind_flight_messages();
    }
    // The message symbols are interned by binding; no map is needed for that.
    void bind_flight_messages() { bind_flight_controls(); }
    // One flight frame of a held key.
    void hold(intptr_t (*handler)(intptr_t, int32_t), intptr_t argument) {
        // The handler only marks the key as held for this frame; update_key_controls then moves
        // the deflection and the channel. Calling the update without the handler is how the tests
        // express a released key.
        handler(argument, 1);
        update_key_controls();
    }
    // Returns a copy for comparing. To empty the log, a test must go through placeholder_calls()
    // itself.
    std::vector<std::string> calls() const { return placeholder_calls(); }
};

// Pitch and roll share one ramp, so each step is run on both through pointers to the channel and
// its deflection.
TEST_F(FlightKeysTest, PitchAndRollKeysRampReverseAndReturn) {
    struct Case {
        intptr_t (*handler)(intptr_t, int32_t);
        int32_t* value;
        int32_t* deflection;
    };
    const Case cases[] = {{key_pitch, &ControlX, &key_deflections.pitch},
                          {key_roll, &ControlZ, &key_deflections.roll}};
    for (const Case& c : cases) {
        // The deflection is then set to the opposite side, to show that a reversed key starts from
        // the centre: the first frame gives 400, not -4600.
        reset_controls_state();
        *c.deflection = -5000;
        std::vector<int32_t> seen;
        for (int frame = 0; frame < 5; ++frame) {  // 100 ms of 20 ms frames
            hold(c.handler, 1);
            seen.push_back(*c.value);
        }
        // The ramp is 20 per ms, so a 20 ms frame adds 400 and five frames reach 2000.
        EXPECT_EQ(seen, (std::vector<int32_t>{400, 800, 1200, 1600, 2000}));
        seen.clear();
        for (int frame = 0; frame < 5; ++frame) {  // released: back by 35 per ms
            update_key_controls();
            seen.push_back(*c.deflection);
        }
        // Each released frame takes off 35 * 20 = 700: 2000, 1300, 600, and then 0, because the
        // return stops at the centre instead of crossing to -100.
        EXPECT_EQ(seen, (std::vector<int32_t>{1300, 600, 0, 0, 0}));
        *c.value = 1234;  // the joystick's value stands once the keys are centred
        update_key_controls();
        EXPECT_EQ(*c.value, 1234);
        // At 400 a frame, 100 frames would come to -40000, so this runs well into the limit. The
        // limit is symmetrical, -32767 and not -32768.
        for (int frame = 0; frame < 100; ++frame) hold(c.handler, -1);
        EXPECT_EQ(*c.value, -32767);
    }
}

// Unlike pitch and roll, yaw has no ramp: one held frame gives full deflection. A centred
// deflection leaves the channel to the pedals, which is why -200 survives the next update.
TEST_F(FlightKeysTest, YawKeysAreFullAndCentreOnRelease) {
    hold(key_yaw, 1);
    EXPECT_EQ(ControlY, 32767);
    update_key_controls();  // released: the deflection drops at once
    EXPECT_EQ(key_deflections.yaw, 0);
    ControlY = -200;                    // the rudder pedals again
    update_key_controls();
    EXPECT_EQ(ControlY, -200);
    hold(key_yaw, -1);
    EXPECT_EQ(ControlY, -32767);
}

TEST_F(FlightKeysTest, CollectiveKeysSetStepAndClamp) {
    struct Case {
        int32_t start;
        intptr_t step;
        int frames;
        int32_t end;
    };
    // Each call steps by 1000 whatever the frame time, and no update is needed. From -32000 the
    // first step would give -33000 and is held at -32768; the upper end is +32768, one more than a
    // signed 16-bit value can hold.
    const Case cases[] = {{-32000, -1, 3, -32768}, {32000, 1, 3, 32768}, {0, 1, 2, 2000}, {500, -1, 1, -500}};
    for (const Case& c : cases) {
        ControlT = c.start;
        for (int i = 0; i < c.frames; ++i) key_throttle_step(c.step, 1);
        EXPECT_EQ(ControlT, c.end) << c.start;
    }
    key_throttle_set(-32767, 1);
    EXPECT_EQ(ControlT, -32767);
    EXPECT_EQ(collective_sign, 1);
    // Reversing flips the sign on each press and so undoes itself on the second.
    key_throttle_reverse(0, 1);
    EXPECT_EQ(collective_sign, -1);
    key_throttle_reverse(0, 1);
    EXPECT_EQ(collective_sign, 1);
}

TEST_F(FlightKeysTest, SmoothingAndScalingActOnTheFrameCopy) {
    struct Smooth {
        int32_t time_constant, value, previous, result;
    };
    // frame_delta is 2 cs. A time constant below the frame moves the whole
    // way, never past it; 0 and below leave the value alone.
    const Smooth smooth[] = {{10, 1000, 0, 200},  {4, -1000, 1000, 0}, {2, 700, 100, 700}, {1, 700, 100, 700},
                             {0, 500, 0, 500},    {-3, 500, 0, 500},   {4, 32767, -32767, 0}};
    // The result is previous + (value - previous) * frame_delta / time_constant, with the fraction
    // held at 1. For 10, 1000 * 2 / 10 = 200; for 1 the fraction would be 2, so the value lands on
    // 700 and not 1300. The last row covers a difference of 65534, too wide for 16 bits. The t
    // channel is never smoothed.
    for (const Smooth& s : smooth) {
        ControlX = ControlY = ControlZ = 77;
        FrameControls c{s.value, s.value, s.value, 123};
        const int32_t previous[3] = {s.previous, s.previous, s.previous};
        smooth_controls(c, previous, s.time_constant);
        EXPECT_EQ(c.x, s.result) << s.time_constant;
        EXPECT_EQ(c.y, s.result);
        EXPECT_EQ(c.z, s.result);
        EXPECT_EQ(c.t, 123);
        EXPECT_EQ(ControlX, 77);  // the channels keep what the keys set
    }
    struct Scale {
        int32_t n, value, result;
    };
    // The results fit value * 2 / (n + 2), truncated toward zero: 1000 * 2 / 4 = 500, and -999 * 2
    // / 8 = -249.75 becomes -249. With n = -2 the divisor would be zero, and the value is left as
    // it is. With n = -1 the value doubles.
    const Scale scale[] = {{0, 1000, 1000}, {2, 1000, 500}, {-2, 1000, 1000}, {6, -999, -249}, {-1, 300, 600}};
    for (const Scale& s : scale) {
        FrameControls c{s.value, s.value, s.value, 5};
        scale_controls(c, s.n);
        EXPECT_EQ(c.x, s.result) << s.n;
        EXPECT_EQ(c.y, s.result);
        EXPECT_EQ(c.z, s.result);
        EXPECT_EQ(c.t, 5);
    }
}

// A press is told from a held key by the frame clock: a call in the frame right after the last one
// continues the same press, while a gap of a frame starts a new one.
TEST_F(FlightKeysTest, ZoomStepsOncePerPress) {
    clock_frames = 100;
    std::vector<int32_t> levels;
    // The clock advances even when the key is up, since that skipped frame is what ends a press.
    // The level is recorded each frame, so an unwanted repeat would show.
    auto frame = [&](intptr_t argument, bool pressed) {
        ++clock_frames;
        if (pressed) key_zoom(argument, 1);
        levels.push_back(cockpit_view.zoom_level);
    };
    for (int i = 0; i < 4; ++i) frame(0, true);   // held ZoomOut: one step
    frame(0, false);
    frame(0, true);                              // a second press
    frame(0, false);
    frame(0, true);
    frame(0, false);
    frame(0, true);                              // at 3 already
    frame(1, false);
    frame(1, true);                              // ZoomIn
    // The first four entries are one held press. Three separate presses reach 3, the fourth is
    // stopped there, and argument 1 then steps back down to 2.
    EXPECT_EQ(levels, (std::vector<int32_t>{1, 1, 1, 1, 1, 2, 2, 3, 3, 3, 3, 2}));

    game_update = 1;  // not in flight: nothing
    // The jump makes this a fresh press, so only game_update can be the reason the level stays at
    // 2.
    clock_frames += 5;
    key_zoom(1, 1);
    EXPECT_EQ(cockpit_view.zoom_level, 2);
}

TEST_F(FlightKeysTest, ZoomGoesToTheViewerWhileTheChaseCameraIsActive) {
    const int32_t viewer = recorder();
    set_viewer_object(viewer);
    // Either flag alone is enough to send the zoom to the viewer object, so each is raised by
    // itself.
    for (int32_t* flag : {&chasecam_active, &camera_external_view}) {
        *flag = 1;
        // Without this gap the second pass could count as the same held press and send nothing.
        clock_frames += 3;
        key_zoom(1, 1);
        *flag = 0;
    }
    EXPECT_EQ(received, (std::vector<std::string>{std::to_string(viewer) + " zoom 1",
                                                  std::to_string(viewer) + " zoom 1"}));
    // The cockpit's own zoom level must not move when the message goes to the viewer.
    EXPECT_EQ(cockpit_view.zoom_level, 0);
}

TEST_F(FlightKeysTest, CockpitViewStateMachine) {
    const int32_t player = recorder("Vortak1");
    set_viewer_object(player);
    const std::string become = std::to_string(player) + " become_viewer";
    const std::string centre = std::to_string(player) + " move_head_symbol 4";
    struct Step {
        int32_t mode;
        int32_t state, virtual_flag, split_flag, panel;
        std::vector<std::string> messages;
    };
    // The rows run on one shared state, so their order matters. Mode -1 steps on from the current
    // state, 0 to 1 to 2 and back to 0; the other modes ask for a view directly. Reaching state 0
    // by stepping sends become_viewer, but asking for mode 0 sends nothing.
    const Step steps[] = {
        {-1, 1, 1, 0, 0, {become}},  {-1, 2, 0, 1, 0, {centre}}, {-1, 0, 0, 0, 0, {become}},
        {2, 2, 0, 1, 0, {centre}},   {3, 2, 0, 0, 1, {become}},  {1, 1, 1, 0, 0, {become}},
        {0, 0, 0, 0, 0, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        received.clear();
        set_cockpit_view(s.mode);
        EXPECT_EQ(cockpit_view.state, s.state);
        EXPECT_EQ(cockpit_view.virtual_flag, s.virtual_flag);
        EXPECT_EQ(cockpit_view.split_flag, s.split_flag);
        EXPECT_EQ(cockpit_panel_shown, s.panel);
        EXPECT_EQ(received, s.messages);
    }
    EXPECT_EQ(cockpit_screen_mode_in_use(), 0) << "the panel's mode is left with it";

    // Another viewer, or an outside view: nothing.
    set_viewer_object(recorder());
    // The viewer is not the player here, so the request is refused. The next request has the right
    // viewer and is refused for the outside view alone.
    set_cockpit_view(1);
    EXPECT_EQ(cockpit_view.state, 0);
    set_viewer_object(player);
    camera_external_view = 1;
    set_cockpit_view(1);
    EXPECT_EQ(cockpit_view.state, 0);
    camera_external_view = 0;
}

// The three views exclude each other: switching one on switches the one before it off, and
// pressing the same key again leaves none shown.
TEST_F(FlightKeysTest, CockpitToggles) {
    const int32_t player = recorder("Vortak1");
    set_viewer_object(recorder());  // the toggles do not ask who views
    key_toggle_virtual_cockpit(0, 1);
    EXPECT_EQ(cockpit_view.virtual_flag, 1);
    key_toggle_split_cockpit(0, 1);
    EXPECT_EQ(cockpit_view.virtual_flag, 0);
    EXPECT_EQ(cockpit_view.split_flag, 1);
    key_toggle_2d_cockpit(0, 1);
    EXPECT_EQ(cockpit_view.split_flag, 0);
    EXPECT_EQ(cockpit_panel_shown, 1);
    key_toggle_2d_cockpit(0, 1);
    EXPECT_EQ(cockpit_panel_shown, 0);
    key_toggle_split_cockpit(0, 1);
    key_toggle_split_cockpit(0, 1);
    EXPECT_EQ(cockpit_view.split_flag, 0);
    key_toggle_virtual_cockpit(0, 1);
    key_toggle_virtual_cockpit(0, 1);
    EXPECT_EQ(cockpit_view.virtual_flag, 0);
    EXPECT_EQ(cockpit_view.state, 0);  // the toggles leave the state number alone
    // Eight presses give six of these messages, so not every toggle sends one. The count ignores
    // whatever else was received.
    EXPECT_EQ(std::count(received.begin(), received.end(), std::to_string(player) + " become_viewer"), 6);
}

TEST_F(FlightKeysTest, CameraModeRefusals) {
    // The killer field is read from the helicopter's record, so a plain recorder object would not
    // do as the player.
    const int32_t player = bare_vortak("Vortak1");
    class_chasecam = recorder_;  // the camera the keys make records what it is asked
    // The camera is made from class_chasecam, so the recorder class must be in place before this
    // call.
    const int32_t camera = get_chasecam();
    ASSERT_NE(camera, 0);
    struct Case {
        int32_t network, killer, mode;
        bool sent;
    };
    // Mode 7 is refused in a network game, though mode 3 is let through. A killer of -1 blocks
    // mode 0 with or without a network; a killer of 5 allows it.
    const Case cases[] = {{0, 0, 7, true}, {1, 0, 7, false}, {1, 0, 3, true},
                          {1, -1, 0, false}, {0, -1, 0, false}, {1, 5, 0, true}};
    for (const Case& c : cases) {
        received.clear();
        network_game_flag = c.network;
        *heli_key_fields(player)->killer = c.killer;
        set_camera_mode(c.mode);
        EXPECT_EQ(received.size(), c.sent ? 1u : 0u) << c.network << " " << c.killer << " " << c.mode;
        if (c.sent) {
            EXPECT_EQ(received[0], std::to_string(camera) + " camera_change_mode " + std::to_string(c.mode));
        }
    }
    network_game_flag = 0;
    received.clear();
    key_chase_cam(5, 1);
    // This key sends two messages, mode 1 and then chase_this, whose argument is 0 while there is
    // no aircraft.
    key_cessna_chase_cam(0, 1);  // no aircraft yet: nothing to follow
    const std::string cam = std::to_string(camera);
    EXPECT_EQ(received, (std::vector<std::string>{cam + " camera_change_mode 5", cam + " camera_change_mode 1",
                                                  cam + " chase_this 0"}));
    // The recorder class goes with this test's object system, so the global must not keep pointing
    // to it.
    class_chasecam = nullptr;
}

// The trigger field follows the key itself, while fire_request and fire_trigger also need the
// weapons armed. Pulling the trigger before arming therefore fires nothing until the key is
// pressed again.
TEST_F(FlightKeysTest, WeaponKeysFollowTheMasterArm) {
    weapons_armed = 0;
    radio_speech_level = 2;
    reset_pilot_messages(0);
    key_fire_weapon(0, 1);
    EXPECT_EQ(trigger_state.trigger, 1);
    EXPECT_EQ(trigger_state.fire_request, 0);  // not armed
    key_master_arm(0, 1);
    ASSERT_EQ(voice_queue_length(), 1);
    EXPECT_EQ(voice_queue_entry(0)->message, 36);  // the gunner: armed
    EXPECT_EQ(voice_queue_entry(0)->type, 1);
    key_fire_weapon(0, 1);
    EXPECT_EQ(trigger_state.fire_request, 1);
    EXPECT_EQ(fire_trigger, 1);  // what the helicopter reads
    key_fire_weapon(0, 0);
    EXPECT_EQ(trigger_state.fire_request, 0);
    EXPECT_EQ(trigger_state.trigger, 0);
    EXPECT_EQ(fire_trigger, 0);
    key_fire_weapon(0, 1);
    key_master_arm(0, 1);  // disarming while held lets go
    EXPECT_EQ(fire_trigger, 0);
    key_fire_weapon(0, 0);
    key_master_arm(0, 1);
    key_master_arm(0, 1);
    // The two presses above armed and disarmed, so the weapons are off here. In a network game the
    // key is ignored; had it toggled, weapons_armed would end as 1.
    network_game_flag = 1;
    key_master_arm(0, 1);
    network_game_flag = 0;
    EXPECT_EQ(weapons_armed, 0);
    // The second call replaced the first: one message per speaker waits.
    ASSERT_EQ(voice_queue_length(), 1);
    EXPECT_EQ(voice_queue_entry(0)->message, 35);
    free_voice_messages();
}

// The keys find the player through the Vortak1 symbol on each press, so they must cope with an
// unbound symbol and with an object that has since been deleted.
TEST_F(FlightKeysTest, PlayerMessagesGoOnlyToALivePlayer) {
    key_next_weapon(0, 1);  // no player: nothing, no crash
    key_hit_vortak(0, 1);
    EXPECT_TRUE(received.empty());
    const int32_t player = recorder("Vortak1");
    const std::string p = std::to_string(player);
    key_next_weapon(0, 1);
    key_hit_vortak(0, 1);
    key_next_target(0, 1);
    key_toggle_seat(0, 1);
    EXPECT_EQ(received, (std::vector<std::string>{p + " w_cycle", p + " vk_hit 0 5 0",
                                                  p + " get_gunners_next_target 0", p + " toggle_s"}));
    delete_object(player);
    received.clear();
    key_next_weapon(0, 1);
    EXPECT_TRUE(received.empty());
}

TEST_F(FlightKeysTest, HelicopterRecordKeys) {
    key_kill_cpg(0, 1);  // no record: nothing
    // The jump counter moves even without a player, so the two positions checked below belong to
    // the second and third presses.
    key_jump_player(0, 1);
    EXPECT_EQ(key_switches.test_jump, 1);
    const int32_t player = bare_vortak("Vortak1");
    // These fields are pointers into the same record that v reads, so a value written through one
    // is checked through the other.
    HeliKeyFields& heli = *heli_key_fields(player);
    const VortakData& v = *vortak_data(player);
    key_kill_cpg(0, 1);
    EXPECT_EQ(v.components[COMP_GUNNER].level, 3);  // the co-pilot/gunner's damage level
    key_jump_player(0, 1);
    EXPECT_EQ(base_data(player)->x, -48033792);
    EXPECT_EQ(base_data(player)->z, 30484480);
    key_jump_player(0, 1);
    EXPECT_EQ(base_data(player)->x, 11179008);
    EXPECT_EQ(base_data(player)->z, 29190144);
    struct Hydraulics {
        int32_t supply, damage, before, after;
    };
    // The emergency system toggles only with some supply left and a damage level of 2. An empty
    // supply or a level of 1 leaves it off, and the key changes neither supply nor damage.
    const Hydraulics cases[] = {{6000, 2, 0, 1}, {6000, 2, 1, 0}, {0, 2, 0, 0}, {6000, 1, 0, 0}};
    for (const Hydraulics& c : cases) {
        *heli.emergency_supply = c.supply;
        *heli.hydraulics_damage = c.damage;
        *heli.emergency_hydraulics = c.before;
        key_emergency_hydraulics(0, 1);
        EXPECT_EQ(v.hydraulic_lock, c.after) << c.supply << " " << c.damage;
        EXPECT_EQ(v.hydraulic_countdown, c.supply);
        EXPECT_EQ(v.components[COMP_HYDRAULICS].level, c.damage);
    }
}

TEST_F(FlightKeysTest, CallsIntoOtherModules) {
    // The chaff key's side is tested with the helicopter's chaff (countermeasures_test),
    // the radio keys' with the radio (radio_test).
    recorder("Vortak1");
    struct Case {
        intptr_t (*handler)(intptr_t, int32_t);
        intptr_t argument;
        int32_t state;
        std::string call;
    };
    const Case cases[] = {
        {key_net_message, 1, 1, "start_chat_entry 1"},
    };
    for (const Case& c : cases) {
        placeholder_calls().clear();
        c.handler(c.argument, c.state);
        EXPECT_EQ(calls(), std::vector<std::string>{c.call});
    }
}

TEST_F(FlightKeysTest, CannedChatLinesOnlyWhenLoaded) {
    placeholder_world.chat_lines = {"Cover me", std::string(60, 'x')};
    // Two lines are loaded, so 2 is the first index past the end. It and -1 must send nothing.
    key_quick_net_text(2, 1);
    key_quick_net_text(-1, 1);
    EXPECT_TRUE(calls().empty());
    key_quick_net_text(0, 1);
    key_quick_net_text(1, 1);  // a line is at most 40 characters
    EXPECT_EQ(calls(), (std::vector<std::string>{"send_chat_message Cover me 0",
                                                 "send_chat_message " + std::string(40, 'x') + " 0"}));
}

TEST_F(FlightKeysTest, TimeKeysReachTheMissionClock) {
    setup_world();
    ASSERT_EQ(init_Mission_class(), 1);
    mission_start_time = 12 * 360000;
    key_mission_time(1, 1);  // no mission object: nothing moves
    EXPECT_EQ(get_time_of_day(), 12 * 360000);
    ASSERT_NE(new_mission(), 0);
    // The argument is in minutes and the clock in hundredths of a second, 6000 to a minute. The
    // presses add up to 60 minutes, which moves 12:00 to 13:00.
    for (intptr_t minutes : {1, -1, 60, -60, 60}) key_mission_time(minutes, 1);
    EXPECT_EQ(get_time_of_day(), 13 * 360000);
    mission_start_time = 0;
}

TEST_F(FlightKeysTest, SwitchesAndLimits) {
    struct Case {
        intptr_t (*handler)(intptr_t, int32_t);
        intptr_t argument;
        int32_t* value;
        std::vector<int32_t> after_each;
    };
    // Each row starts from the value the set-up or an earlier row left. The ground mode counts
    // modulo 3, so steps of 2 give 2, 1, 0; the first such row ends at 0, as the second needs.
    const Case cases[] = {
        {key_light_level, 1, &cockpit_view.light_level, {205, 210}},
        {key_toggle_fmodel, 0, &key_switches.flight_model, {8, 0}},
        {key_toggle_los_check, 0, &key_switches.los_check, {0, 1}},
        {key_grmode, 1, &key_switches.ground_debug_mode, {1, 2, 0}},
        {key_grmode, 2, &key_switches.ground_debug_mode, {2, 1, 0}},
        {key_eye_offset, 3, &cockpit_view.eye_offset_y, {-100, -200}},
        {key_eye_offset, 4, &cockpit_view.eye_offset_z, {100}},
        {key_job_dec, 0, &key_switches.debug_job, {-1, -2}},
        {key_toggle_light, 0, &cockpit_view.light_switch, {1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.after_each.size(); ++i) {
            c.handler(c.argument, 1);
            seen.push_back(*c.value);
        }
        EXPECT_EQ(seen, c.after_each);
    }
    // A step is 5, so 253 would become 258 and 3 would become -2; both stop at the ends of 0 to
    // 255.
    cockpit_view.light_level = 253;
    key_light_level(1, 1);
    EXPECT_EQ(cockpit_view.light_level, 255);
    cockpit_view.light_level = 3;
    key_light_level(-1, 1);
    EXPECT_EQ(cockpit_view.light_level, 0);

    // Rain drops in use: steps of 10 within 0..300 and the drops allocated.
    struct Rain {
        int32_t in_use, allocated;
        intptr_t step;
        int32_t after;
    };
    // The lower of 300 and the allocated count is the ceiling: 295 + 10 stops at 300, and 95 + 10
    // at 100. With nothing allocated the count stays at 0.
    const Rain rain[] = {{100, 300, 1, 110}, {295, 400, 1, 300}, {95, 100, 1, 100}, {5, 100, -1, 0}, {0, 0, 1, 0}};
    for (const Rain& r : rain) {
        init_rain(0, r.allocated, 100, 0);
        set_rain_drops_in_use(r.in_use);
        key_rain_drops(r.step, 1);
        EXPECT_EQ(rain_drops_in_use(), r.after) << r.in_use << " " << r.allocated;
    }
    tidyup_rain();
}

// Each key only writes its request into mode_change_flag. Nothing here acts on it, so a later key
// simply replaces the earlier request.
TEST_F(FlightKeysTest, ModeRequestsAndOptionsFromFlight) {
    radio_speech_level = 2;
    reset_pilot_messages(0);
    key_flitemap(0, 1);
    EXPECT_EQ(mode_change_flag, 11);
    ASSERT_EQ(voice_queue_length(), 1);
    EXPECT_EQ(voice_queue_entry(0)->message, 79);
    EXPECT_EQ(voice_queue_entry(0)->type, 0);
    flush_voice_messages();
    key_key_help(0, 1);
    EXPECT_EQ(mode_change_flag, 13);
    key_options(0, 1);
    EXPECT_EQ(mode_change_flag, 8);
}

TEST_F(FlightKeysTest, GrabsNumberOnFromTheHighestKept) {
    EXPECT_EQ(next_grab_number(), 1);
    key_screen_grab(0, 1);
    EXPECT_EQ(key_switches.grab_counter, 1);
    std::filesystem::create_directories(temp_.path() / "user");
    // Only the first two names count, as letter case is ignored. The others lack four digits or
    // end differently; taking grab12 would give 13, and the .bak file 100, instead of 8.
    for (const char* name : {"grab0003.pcx", "GRAB0007.PCX", "grab12.pcx", "grab0099.pcx.bak", "grabxxxx.pcx"})
        test_files::write_file(user_file(name), "x");
    EXPECT_EQ(next_grab_number(), 8);
    key_screen_grab(0, 1);
    EXPECT_EQ(key_switches.grab_counter, 8);
    key_screen_grab(0, 1);
    EXPECT_EQ(key_switches.grab_counter, 9);
}

// Each press appends the quoted rule, with no line break between, and flips the flag. Two presses
// bring the flag back to 0 and the third sets it.
TEST_F(FlightKeysTest, OutputfrAppendsARuleAndFlipsTheFrameLog) {
    key_output_fr(0, 1);
    key_output_fr(0, 1);
    const std::string rule = "\"" + std::string(49, '=') + "\"";
    EXPECT_EQ(test_files::read_file(user_file("fr_out.dat")), rule + rule);
    EXPECT_EQ(key_switches.frame_log, 0);
    key_output_fr(0, 1);
    EXPECT_EQ(key_switches.frame_log, 1);
}

}  // namespace
