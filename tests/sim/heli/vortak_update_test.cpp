// The per-frame update: the controls handed to the flight model, the
// hydraulics' lag, scheduled damage, the rotor sweep and repel, the dying
// sequence and the mission-area watch.
#include "vortak_fixture.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/view.h"
#include "sim/common/user_config.h"
#include "sim/ai/aircraft.h"
#include "sim/ai/threat.h"
#include "sim/heli/hud.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/network_placeholder.h"

namespace {

using namespace vortak_test;

// Sends update messages to helicopters through frames() and checks what each frame leaves behind
// in frame_controls, the VortakData record, the HUD and the recorded calls. The flight model is
// declared as a recorder in SetUp, so the tests can look at the controls prepared for it. Other
// methods are replaced the same way where a test needs to count calls or fix an answer. Many
// inputs are globals, such as the clock, the trigger and the autopilot, and a test that changes
// them must mind what the next one finds.
class VortakUpdateTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        declare_method(class_vortak, "player_fly", 2, record_player_fly);
    }
    int player_fly_calls() {
        return static_cast<int>(std::count_if(widget_calls.begin(), widget_calls.end(), [](const std::string& c) {
            // Matches at the start of the entry only, and the trailing space keeps out methods
            // whose names merely begin the same way.
            return c.rfind("player_fly ", 0) == 0;
        }));
    }
};

TEST_F(VortakUpdateTest, ThePlayerFliesByTheFlightModelOthersByTheirAI) {
    const int32_t player = make_vortak();
    const int32_t wingman = make_vortak("Vortak2");
    // Creating helicopters records calls of its own, so the list is emptied before counting.
    widget_calls.clear();
    frames(wingman, 3);
    EXPECT_EQ(player_fly_calls(), 0);
    frames(player, 3);
    EXPECT_EQ(player_fly_calls(), 3);
    // With the autopilot on, the player's helicopter also goes without the flight model, so the
    // count stays at 3.
    autopilot_state = 1;
    frames(player, 1);
    EXPECT_EQ(player_fly_calls(), 3);
    autopilot_state = 0;
    EXPECT_EQ(world_data(player)->countdown, 0);  // updated every frame
}

TEST_F(VortakUpdateTest, TheHydraulicsLagActsOnTheFrameCopyNeverPastTheInput) {
    const int32_t id = make_vortak();
    VortakData& v = data(id);
    set_engines_running(id);
    struct Case {
        const char* what;
        int32_t points;  // hydraulics damage points (level 1 or more)
        int32_t cs;
        int32_t previous, input, expected;
    };
    // The whole way takes 2 cs per damage point, and a frame covers its share of the gap between
    // the last axis and the input. With 10 points a 2 cs frame covers 2/20 of 10000, so 1000. With
    // 2 points the way takes 4 cs, so a 5 cs frame must stop at the input. With 50 points 10 cs
    // cover a tenth, from 10000 to 9000. Above 50 points the axis no longer moves.
    const Case cases[] = {
        {"no points: no lag (nothing to divide by)", 0, 2, 0, 10000, 10000},
        {"10 points: 2 of 20 cs", 10, 2, 0, 10000, 1000},
        {"2 points: a 5 cs frame goes the whole way, not past it", 2, 5, 0, 10000, 10000},
        {"50 points, back toward centre", 50, 10, 10000, 0, 9000},
        {"51 points: held", 51, 2, 1234, 30000, 1234},
    };
    for (const Case& c : cases) {
        // The level is set by hand together with the points, so the row with no points still
        // reaches the lag code and proves that it does not divide by zero.
        v.components[COMP_HYDRAULICS] = {c.points, 0, 1};
        v.hydraulic_lock = 0;
        v.last_axes[0] = v.last_axes[1] = v.last_axes[2] = c.previous;
        frame_delta = c.cs;
        ControlX = ControlY = ControlZ = c.input;
        frames(id, 1);
        EXPECT_EQ(frame_controls.x, c.expected) << c.what;
        EXPECT_EQ(frame_controls.z, c.expected) << c.what;
        EXPECT_EQ(v.last_axes[0], c.expected) << c.what;
        EXPECT_EQ(ControlX, c.input) << c.what;  // the keys' value stays for the next frame
    }
    // A key held: the input stays, so the lagged value climbs frame by frame
    // instead of shrinking.
    v.components[COMP_HYDRAULICS] = {10, 0, 1};
    v.last_axes[0] = v.last_axes[1] = v.last_axes[2] = 0;
    frame_delta = 2;
    ControlX = ControlY = ControlZ = 20000;
    int32_t last = 0;
    // Each frame closes a tenth of the remaining gap (2 of 20 cs): 2000 after the first, then
    // 3800, and after 30 frames about 19150 of 20000. If the lagged value were written back to
    // ControlX, the target itself would shrink and the climb would stall.
    for (int i = 0; i < 30; ++i) {
        frames(id, 1);
        EXPECT_GT(frame_controls.x, last);
        last = frame_controls.x;
    }
    EXPECT_GT(last, 19000);
    // Emergency hydraulics: no lag while the supply lasts.
    v.hydraulic_lock = 1;
    // Two frames of 2 cs use this up: the first leaves 1 and the lock holds, the second would go
    // below zero, so the supply stops at 0 and the lock is released.
    v.hydraulic_countdown = 3;
    // Starting from 0, the lag would allow only 2000 in this frame, so the full 20000 shows that
    // it was bypassed.
    v.last_axes[0] = 0;
    frame_delta = 2;
    frames(id, 1);
    EXPECT_EQ(frame_controls.x, 20000);
    EXPECT_EQ(v.hydraulic_lock, 1);
    frames(id, 1);
    EXPECT_EQ(v.hydraulic_lock, 0);
    EXPECT_EQ(v.hydraulic_countdown, 0);
}

TEST_F(VortakUpdateTest, ADamagedMainRotorWeakensTheAxes) {
    const int32_t id = make_vortak();
    set_engines_running(id);
    add_kp_to_component(id, COMP_MAIN_ROTOR, 9);  // level 2: x 2/4
    // Half of each axis in integers: the 3 becomes 3 * 2 / 4 = 1, with the fraction dropped.
    ControlX = 10000, ControlY = -8000, ControlZ = 3;
    frames(id, 1);
    EXPECT_EQ(frame_controls.x, 5000);
    EXPECT_EQ(frame_controls.y, -4000);
    EXPECT_EQ(frame_controls.z, 1);
    frames(id, 1);  // the same again, not halved twice
    EXPECT_EQ(frame_controls.x, 5000);
}

TEST_F(VortakUpdateTest, ScheduledDamageLandsWhenItsCountdownPasses) {
    const int32_t id = make_vortak("Vortak2");
    VortakData& v = data(id);
    // A frame is 2 cs here, so the countdown goes from 3 to 1 and passes zero in the second frame.
    // The entry is then marked inactive, which keeps the later frames from adding the 11 points
    // again.
    v.delayed_damage[0] = {1, COMP_TRANSMISSION, 11, 3};
    frames(id, 1);
    EXPECT_EQ(v.components[COMP_TRANSMISSION].points, 0);
    frames(id, 1);
    EXPECT_EQ(v.components[COMP_TRANSMISSION].points, 11);
    EXPECT_EQ(v.delayed_damage[0].active, 0);
    frames(id, 3);
    EXPECT_EQ(v.components[COMP_TRANSMISSION].points, 11);
}

TEST_F(VortakUpdateTest, HelicoptersCloseTogetherPushApartAtMostEveryHalfSecond) {
    // Records who is pushed and the reach, in place of the real push, so the two helicopters stay
    // 20 m apart and remain within the reach of 30720 (30 m) for the whole test.
    intptr_t (*repel)(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) = [](int32_t id, intptr_t, intptr_t reach,
                                                                             intptr_t, intptr_t) {
        return record_widget_call("hack_auto_repel", id, reach);
    };
    declare_method(class_vortak, "hack_auto_repel", 3, repel);
    const int32_t a = make_vortak("Vortak2", ":Type VORTAK 2", 0, 0);
    const int32_t b = make_vortak("Vortak3", ":Type VORTAK 2", 20480, 0);
    attach_object(a);
    attach_object(b);
    view_state.viewer_position = Vector{0, 0, -100000};
    view_state.viewer_matrix = identity_matrix;
    data(a).repel_time = data(b).repel_time = 0;
    set_engines_running(a);
    widget_calls.clear();
    // Without the time limit the recorder would see a push in each of these 30 frames; with it
    // there is one.
    for (int i = 0; i < 30; ++i) frames(a, 1);  // 600 ms
    const std::string pushed_a = "hack_auto_repel " + std::to_string(a) + " 30720";
    const std::string pushed_b = "hack_auto_repel " + std::to_string(b) + " 30720";
    EXPECT_EQ(std::count(widget_calls.begin(), widget_calls.end(), pushed_a), 1);
    EXPECT_EQ(std::count(widget_calls.begin(), widget_calls.end(), pushed_b), 0);  // its engines are off
    base_data(b)->y = 6000;  // more than 5 m above: no push
    widget_calls.clear();
    // 1200 ms cover more than two half-second waits, so the missing push is due to the height
    // difference of 6000, over the limit of 5120, and not to the timer.
    for (int i = 0; i < 60; ++i) frames(a, 1);
    EXPECT_EQ(std::count(widget_calls.begin(), widget_calls.end(), pushed_a), 0);
}

TEST_F(VortakUpdateTest, LeavingTheAreaBringsTheFlyByWavesOnce) {
    ASSERT_EQ(init_Aircraft_class(), 1);
    AircraftType jet{"JET", 2730, 2730, 2000, 1000, 200, 10920, 364, 91, 91, 500, "f15.fsd", "shad_f15.fsd"};
    set_aircraft_types({jet, jet, jet});
    // The jets made so far, as "side kind".
    const auto jets = [](const std::string& wanted) {
        int count = 0;
        List* list = world_list();
        // The list is a ring whose head carries no object, so the walk ends on coming back to the
        // head. Objects of other classes give no aircraft data and are passed over.
        for (ListNode* n = list->next; n != list; n = n->next) {
            const AircraftData* a = aircraft_data(static_cast<int32_t>(n->item));
            if (a != nullptr && std::to_string(a->flyby_side) + " " + std::to_string(a->flyby_kind) == wanted) ++count;
        }
        return count;
    };
    const int32_t id = make_vortak();
    mission_area = 1;
    reset_area_watch();
    frame_delta = 10;
    base_data(id)->z = 100;
    // One unit beyond 25600 m (26214400), so the helicopter is just outside the area.
    base_data(id)->x = 26214401;
    // 100 calls of 10 cs reach exactly 1000 cs, which is not yet enough: the first wave comes with
    // the next call, at 1010.
    for (int i = 0; i < 100; ++i) watch_mission_area(id);  // 1000 cs
    EXPECT_EQ(jets("1 0"), 0);
    watch_mission_area(id);
    EXPECT_EQ(jets("1 0"), 1);  // side set: side value 1
    EXPECT_EQ(jets("2 0"), 1);
    // With the 101 calls before, this makes 1001 calls or 10010 cs outside. The later waves have
    // come by then, and the first has not been repeated.
    for (int i = 0; i < 900; ++i) watch_mission_area(id);
    EXPECT_EQ(jets("1 0"), 1);
    EXPECT_EQ(jets("1 1"), 1);
    EXPECT_EQ(jets("1 2"), 1);
    base_data(id)->x = 0;  // back inside: the timer runs down before it is clear
    watch_mission_area(id);
    EXPECT_EQ(area_watch_time(), 10010 - 10);
    // An area without bounds has no watch (the original's 25 m box would
    // send the jets at anyone 25 m from the origin).
    mission_area = 2;
    reset_area_watch();
    base_data(id)->x = 30000;
    // 2000 cs is twice the time that brought the first wave above, so a running watch would show
    // here.
    for (int i = 0; i < 200; ++i) watch_mission_area(id);
    EXPECT_EQ(area_watch_time(), 0);
    // The jets go before their class is retired and its pointer and type data are cleared, so none
    // is left in the world without them.
    kill_all_objects();
    retired().push_back(class_aircraft);
    class_aircraft = nullptr;
    free_aircraft_data();
}

// The player's trigger, frame by frame: let go releases the weapon system's
// trigger, held fires, except in a network game while the helicopter is out
// of it (last hit -1) or the start's no-fire countdown runs. A wingman's
// update never touches the trigger.
TEST_F(VortakUpdateTest, TheTriggerFiresOrReleasesTheWeaponSystem) {
    declare_method(class_vortak, "fire_weapon", 1, [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
        return record_widget_call("fire_weapon", 0, 0);
    });
    // The weapon class has to exist before the helicopters are made, because the test needs the
    // weapon systems they are created with.
    ASSERT_EQ(init_vrtkwpns_class(), 1);
    const int32_t player = make_vortak();
    const int32_t wingman = make_vortak("Vortak2");
    VrtkwpnsData* player_weapons = vrtkwpns_data(data(player).weapon_system);
    VrtkwpnsData* wingman_weapons = vrtkwpns_data(data(wingman).weapon_system);
    ASSERT_NE(player_weapons, nullptr);
    ASSERT_NE(wingman_weapons, nullptr);
    struct Case {
        const char* name;
        int32_t held, network, last_hit, no_fire;
        const char* expected;  // the recorded call, "" none
    } const cases[] = {
        {"let go", 0, 0, 0, 0, "release_trigger"},
        {"held", 1, 0, 0, 0, "fire_weapon"},
        {"held, out of the network game", 1, 1, -1, 0, ""},
        {"held, no-fire countdown", 1, 1, 0, 300, ""},
        {"held, network game", 1, 1, 0, 0, "fire_weapon"},
        {"out of the game, let go", 0, 1, -1, 0, "release_trigger"},
    };
    for (const Case& c : cases) {
        fire_trigger = c.held;
        network_game_flag = c.network;
        data(player).amobile.last_hit_time = c.last_hit;
        network_no_fire_countdown = c.no_fire;
        reset_placeholders();
        widget_calls.clear();
        // 5 is a marker: releasing the trigger sets the timer to -1, so a wingman's timer that
        // still reads 5 was not touched.
        player_weapons->cycle_timer = wingman_weapons->cycle_timer = 5;
        frames(player, 1);
        frames(wingman, 1);
        const bool released = player_weapons->cycle_timer == -1;
        // The recorder does not keep the id, so the count tells the two helicopters apart: a shot
        // by the wingman as well would make it 2, and a shot by the wingman alone would show up in
        // the rows that expect none.
        const bool fired = std::count(widget_calls.begin(), widget_calls.end(), "fire_weapon 0 0") == 1;
        EXPECT_EQ(released, std::string(c.expected) == "release_trigger") << c.name;
        EXPECT_EQ(fired, std::string(c.expected) == "fire_weapon") << c.name;
        EXPECT_EQ(wingman_weapons->cycle_timer, 5) << c.name;
    }
    // These are globals, so they are cleared to keep a held trigger or a network game out of later
    // tests.
    fire_trigger = network_game_flag = network_no_fire_countdown = 0;
}

// The HUD's target line from the gunner's target: type and range in the
// target text, the range on line 2 labelled by the target-names setting;
// under a metre, or without a target, both empty.
namespace target_line {
int32_t target = 0;
// The range is in eighths of a metre: 1200 is 150 m, while 7 is less than one metre and counts as
// no target.
intptr_t eighths = 0;
intptr_t gunners_target(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return target; }
intptr_t range_and_type(int32_t, intptr_t, intptr_t name, intptr_t, intptr_t) {
    std::strcpy(reinterpret_cast<char*>(name), "TANK");
    return eighths;
}
}  // namespace target_line

TEST_F(VortakUpdateTest, TheTargetLineShowsTheGunnersTargetOnTheHud) {
    ClassRecord* gunner_class = derive_class(class_a_world, "LineGunner");
    declare_method(gunner_class, "get_gunners_target", 3, target_line::gunners_target);
    declare_method(gunner_class, "get_tgt_range_and_type", 3, target_line::range_and_type);
    const int32_t player = make_vortak();
    const int32_t gunner = new_object(gunner_class);
    // The helicopter asks whatever object is stored here, so an object with the two declared
    // methods can take the gunner's place.
    data(player).gunner = gunner;
    const int32_t tank = new_object(class_a_world);
    struct Case {
        int32_t target;
        intptr_t eighths;
        int32_t names;
        const char* text;
        const char* line2;
    } const cases[] = {
        {tank, 1200, 0, "TANK at 150m", "RANGE 150"},
        {tank, 1200, 1, "TANK at 150m", "TANK 150"},
        {tank, 7, 1, "", ""},
        {0, 1200, 1, "", ""},
    };
    for (const Case& c : cases) {
        target_line::target = c.target;
        target_line::eighths = c.eighths;
        user_settings[CFG_TARGET_INFO] = c.names;
        // Old text is put in both places before each frame, so the empty rows prove that the
        // update clears them and not just that nothing was written.
        hud_text(2, "stale");
        std::strcpy(hud_state.target_text.data(), "stale");
        frames(player, 1);
        EXPECT_STREQ(hud_state.target_text.data(), c.text) << c.eighths << " " << c.names;
        EXPECT_STREQ(hud_state.slots[2].data(), c.line2) << c.eighths << " " << c.names;
    }
    user_settings = USER_SETTINGS_START;
    hud_text(2, "");
    delete_object(tank);
    delete_object(gunner);
    retired().push_back(gunner_class);
}

TEST_F(VortakUpdateTest, AWingmanDyingBreaksItsTailAndIdles) {
    intptr_t (*done)(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) = [](int32_t, intptr_t, intptr_t, intptr_t,
                                                                           intptr_t) -> intptr_t { return 1; };
    // Answering 1 ends the dying routine in its first frame, so a single update takes the
    // helicopter from dying to dead and its engines from stopping to off.
    declare_method(class_vortak, "dying_routine", 1, done);
    const int32_t id = make_vortak("Vortak2");
    VortakData& v = data(id);
    set_engines_running(id);
    send1(id, getsym("start_dying"));
    EXPECT_EQ(v.state_of_life, VORTAK_DYING);
    EXPECT_EQ(v.engine_state, ENGINES_STOPPING);
    frames(id, 1);
    EXPECT_EQ(v.state_of_life, VORTAK_DEAD);
    EXPECT_EQ(v.engine_state, ENGINES_OFF);
    EXPECT_EQ(v.shadow_variant & 2, 2);  // tail boom off
    EXPECT_EQ(send1(id, getsym("is_alive")), 0);
    // A dead helicopter refuses to start its engines and answers 0.
    EXPECT_EQ(send1(id, getsym("start_engines")), 0);
}

TEST_F(VortakUpdateTest, WithoutAThreatModelThePlayersUpdateStops) {
    const int32_t id = make_vortak();
    // The model is removed only after the helicopter has been read, since reading the record needs
    // it as well.
    kill_object(threater_);
    flush_world_lists();
    // The threat model is consulted on frames divisible by 8, so the clock must stand on one for
    // the update to miss it.
    clock_frames = 8;
    EXPECT_EXIT(send1(id, getsym("update")), fatal_exit, "unsafe data at .*vortak_update.cpp");
}

// The player's radar warning display takes the threat model's switched-on
// radars every 8th frame; the alert keeps the largest result.
TEST_F(VortakUpdateTest, EveryEighthFrameTheRadarWarningTakesTheThreatModelsRadars) {
    const int32_t id = make_vortak();
    // The fixture's threat object is replaced by one of the real class, because the update reads
    // the radar list from its data.
    kill_object(threater_);
    flush_world_lists();
    ASSERT_EQ(init_Threat_class(), 1);
    const int32_t threat = new_threater();
    attach_object(threat);
    const int32_t unit = make(stander_, 0, 0, 1000 * 1024);
    aworld_data(unit)->common.type = 69;
    object_strength(*world_data(unit)) = 100;
    list_prepend(unit, threat_data(threat)->radar_list);
    struct Step {
        int32_t clock;
        bool listed;
        int32_t alert, contacts;
    };
    // Frame 7 does nothing and frame 8 takes the radar. On frame 9 the result stands unchanged,
    // and on frame 16 the unit is off the list, yet the contact and the alert are both still 1.
    for (const Step& s : {Step{7, true, 0, 0}, Step{8, true, 1, 1}, Step{9, true, 1, 1}, Step{16, false, 1, 1}}) {
        SCOPED_TRACE(s.clock);
        if (!s.listed) list_remove(unit, threat_data(threat)->radar_list);
        clock_frames = s.clock;
        send1(id, getsym("update"));
        EXPECT_EQ(data(id).radar_display.alert, s.alert);
        EXPECT_EQ(list_count(data(id).radar_display.contacts), s.contacts);
    }
    retired().push_back(class_threat);
    class_threat = nullptr;
}

}  // namespace
