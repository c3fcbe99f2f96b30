// Which input map is loaded, the pause swap, and the bindings of the flight map.
#include <cctype>
#include <map>
#include <set>

#include "controls_fixture.h"
#include "dunmoss/input/input_map.h"
#include "dunmoss/input/vbutton.h"
#include "sim/controls/key_handlers.h"
#include "sim/heli/ticker.h"

namespace {

using controls_test::ControlsFixture;
using shell_test::fatal_exit;

// Tests which input map is held after change_io_map and what the flight bindings made on top of it
// do. Most tests write small .iom files into the fixture's temporary data folder, load one through
// change_io_map, and then bind controls with bind_flight_controls or bind_control. The results are
// read from shared globals: the map records, placeholder_world.bindings, the pause flags and the
// messages in controls_test::received. The order matters: a map is loaded first and the controls
// are bound second, because removing a map also empties the bindings.
const char* const MAP_A = "BUTTON Pause NORMAL P U U\nBUTTON NextWeapon NORMAL N U U\n";
// The same two controls as MAP_A, with NextWeapon on W in place of N. The tests tell the two maps
// apart by the map name in the records, not by this key.
const char* const MAP_PLAYER = "BUTTON Pause NORMAL P U U\nBUTTON NextWeapon NORMAL W U U\n";

// Collects the distinct map names over all button records. MAP_A gives two records but one name,
// so the result can be compared with a single file name. An empty set means that no button record
// is left.
std::set<std::string> loaded_maps() {
    std::set<std::string> names;
    // Symbols ignore case: compare the names in lower case.
    for (const ButtonMap& b : map_button_records()) {
        // A copy, so that the lower-casing below leaves the symbol's own text alone.
        std::string name = b.map_name->name;
        // The cast to unsigned char comes first because tolower is undefined for negative values
        // other than EOF, and a plain char may hold one.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(name);
    }
    return names;
}

class IoMapTest : public ControlsFixture {};

TEST_F(IoMapTest, FlightMapRequestsTakeThePlayersMap) {
    struct Case {
        const char* request;
        bool player_map;
        const char* loaded;
    };
    const Case cases[] = {
        {"flight.iom", false, "flight.iom"}, {"flight.iom", true, "player.iom"},
        {"FLIGHT.IOM", true, "player.iom"},  {"FLIGHT.IOM", false, "flight.iom"},
        {"gui.iom", true, "gui.iom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + (c.player_map ? " with player.iom" : ""));
        // The folder lasts for the whole test, so a player.iom from the case before would redirect
        // a case that is meant to run without one. When the file is missing, remove returns false
        // and does not throw.
        std::filesystem::remove(temp_.path() / "data" / "iom" / "player.iom");
        write_map("flight.iom", MAP_A);
        write_map("gui.iom", MAP_A);
        if (c.player_map) write_map("player.iom", MAP_PLAYER);
        // The first argument names the map to remove and the second the map to load; a null
        // pointer skips that half.
        change_io_map(nullptr, c.request);
        EXPECT_EQ(loaded_maps(), std::set<std::string>{c.loaded});
        // Removal goes by the requested name, not by the loaded one. In the second case the
        // records carry player.iom, yet removing flight.iom has to empty them, so the player's map
        // must be substituted on removal as well as on loading.
        change_io_map(c.request, nullptr);
        EXPECT_TRUE(loaded_maps().empty());
    }
}

// No unbinding call is made here: change_io_map drops the bindings itself when it removes a map.
// Code that swaps maps therefore has to bind again, as the pause test does after
// leave_pause_input.
TEST_F(IoMapTest, RemovingAMapForgetsEveryRememberedBinding) {
    write_map("flight.iom", MAP_A);
    change_io_map(nullptr, "flight.iom");
    bind_flight_controls();
    // Guards the check after the removal, which would prove nothing if the list had been empty
    // from the start.
    EXPECT_FALSE(placeholder_world.bindings.empty());
    change_io_map("flight.iom", nullptr);
    EXPECT_TRUE(placeholder_world.bindings.empty());
    EXPECT_TRUE(loaded_maps().empty());
}

// EXPECT_EXIT runs its statement in a child process, so the fatal exit does not end the test
// program, and whatever the child changed is lost. The last argument is a pattern looked for in
// the child's error output.
TEST_F(IoMapTest, AMapThatCannotBeLoadedIsFatal) {
    write_map("player.iom", MAP_PLAYER);
    std::filesystem::remove(temp_.path() / "data" / "iom" / "player.iom");
    // With player.iom gone the request falls back to flight.iom, which this test does not write.
    // The message names the map that was asked for.
    EXPECT_EXIT(change_io_map(nullptr, "flight.iom"), fatal_exit, "Unable to load I/O map <flight.iom>");
    write_map("player.iom", MAP_PLAYER);
    // player.iom is present again, but it replaces the flight map alone, so another missing name
    // is still fatal.
    EXPECT_EXIT(change_io_map(nullptr, "missing.iom"), fatal_exit, "Unable to load I/O map <missing.iom>");
}

// Walks through one whole pause: P pressed, the flight map swapped out, N and P pressed, the map
// swapped in again. The key handler only sets game_paused and pause_changed. The swap is a
// separate step, which the test makes itself with enter_pause_input and leave_pause_input.
TEST_F(IoMapTest, PauseLeavesOnlyThePKeyUntilItIsPressedAgain) {
    write_map("flight.iom", MAP_A);
    change_io_map(nullptr, "flight.iom");
    bind_flight_controls();
    // Starts from an empty ticker, so that the message added next is the one at index 0 when the
    // pause begins.
    clear_message_ticker();
    add_ticker_message("shown when paused", 10000);

    // The map's own Pause binding on P.
    vbutton_set_state('P', 1);
    // Press and release together must count as one toggle: game_paused ends at 1 and not back at
    // 0.
    vbutton_set_state('P', 0);
    ASSERT_EQ(game_paused, 1);
    ASSERT_EQ(pause_changed, 1);
    enter_pause_input("flight.iom");  // what the frame does next
    // pause_changed tells the frame that a swap is due. No frame runs here, so the test clears it
    // by hand.
    pause_changed = 0;
    EXPECT_TRUE(loaded_maps().empty());
    EXPECT_TRUE(placeholder_world.bindings.empty());

    add_ticker_message("queued while paused", 10000);  // the ticker moves on while paused
    vbutton_set_state('N', 1);             // NextWeapon's key does nothing now
    vbutton_set_state('N', 0);
    EXPECT_TRUE(controls_test::received.empty());
    // P still works although no map is loaded, so the pause input does not depend on the map's own
    // Pause line.
    vbutton_set_state('P', 1);
    vbutton_set_state('P', 0);
    EXPECT_EQ(game_paused, 0);
    // Index 0 shows the text from before the pause, although another message was queued while it
    // lasted.
    EXPECT_EQ(*ticker_text(0), "shown when paused");
    clear_message_ticker();
    // Loads the flight map again. Its bindings were dropped when the pause began, which is why
    // bind_flight_controls has to follow.
    leave_pause_input("flight.iom");
    bind_flight_controls();

    // recorder returns the object's id, which stands in front of each message it logs. The single
    // entry expected below also shows that releasing N sends nothing.
    const int32_t player = recorder("Vortak1");
    vbutton_set_state('N', 1);
    vbutton_set_state('N', 0);
    EXPECT_EQ(controls_test::received, std::vector<std::string>{std::to_string(player) + " w_cycle"});
    EXPECT_EQ(loaded_maps(), std::set<std::string>{"flight.iom"});
    EXPECT_FALSE(placeholder_world.bindings.empty());
}

// Calls the handler directly, so no map or binding is needed. With pause_changed still 0, the
// frame has no swap to make.
TEST_F(IoMapTest, PauseDoesNothingInANetworkGame) {
    network_game_flag = 1;
    EXPECT_EQ(toggle_pause(0, 1), 0);
    EXPECT_EQ(game_paused, 0);
    EXPECT_EQ(pause_changed, 0);
    // Put back because the flag is a global that outlives this test.
    network_game_flag = 0;
}

// Takes one control through a bind, a repeated bind, a removal and a null name. The last argument
// of bind_control picks the action: 0 registers and 1 removes.
TEST_F(IoMapTest, BindControlRegistersMapsAndRemoves) {
    write_map("flight.iom", MAP_A);
    change_io_map(nullptr, "flight.iom");
    bind_control(VBUTTON_PRESS, "NextWeapon", key_next_weapon, 3, 0);
    bind_control(VBUTTON_PRESS, "NextWeapon", key_next_weapon, 4, 0);  // the registry keeps the first
    // ASSERT stops the test here if the list is empty, before the next line reads its first entry.
    ASSERT_EQ(placeholder_world.bindings.size(), 1u);
    // The 3 of the first call and not the 4 of the second: binding the same control again neither
    // replaces the entry nor adds another.
    EXPECT_EQ(placeholder_world.bindings[0].argument, 3);
    const ButtonMap* it = nullptr;
    EXPECT_GE(find_mapped_button("NextWeapon", &it), 0);
    // The handler is null and the argument 0, while the binding holds key_next_weapon and 3, so
    // neither of them takes part in finding the entry to remove.
    bind_control(VBUTTON_PRESS, "NextWeapon", nullptr, 0, 1);
    EXPECT_TRUE(placeholder_world.bindings.empty());
    // Every lookup in these tests starts from a null pointer, so this one does not depend on what
    // the one above may have left there.
    it = nullptr;
    // flight.iom is still loaded and still has its NextWeapon line, yet the name is no longer
    // found once its binding is gone. The last test of this suite shows the other half, a bound
    // name that the map lacks.
    EXPECT_EQ(find_mapped_button("NextWeapon", &it), -1);
    bind_control(VBUTTON_PRESS, nullptr, key_next_weapon, 0, 0);  // nothing
    EXPECT_TRUE(placeholder_world.bindings.empty());
}

// The flight bindings as the design lists them: kind, handler and argument
// of every control name.
struct Expected {
    // Compared with the kind of the binding. The table has 2 for FireWeapon, ShiftPressed and the
    // two HeadFull glances, 3 for controls such as YawLeft or ZoomIn, and 0 for the rest.
    int32_t kind;
    intptr_t (*handler)(intptr_t, int32_t);
    // Tells apart the controls that share one handler: key_yaw gets -1 for YawLeft and 1 for
    // YawRight.
    intptr_t argument;
};

// Builds the table by control name, first the numbered families in loops and then the single rows.
// Assignment goes by key, so a name listed twice would keep its later row and lower the count that
// the test compares.
std::map<std::string, Expected> expected_bindings() {
    std::map<std::string, Expected> e;
    // Five values on each side of zero, in fifths of 32767 rounded away from zero: 32767 * 3 / 5
    // is 19660.2 and gives 19661. Throttle0 stands for 32767 and Throttle9 for -32767; zero itself
    // is not in the row.
    const intptr_t throttle[] = {32767, 26214, 19661, 13107, 6554, -6554, -13107, -19661, -26214, -32767};
    for (int i = 0; i < 10; ++i) e["Throttle" + std::to_string(i)] = {0, key_throttle_set, throttle[i]};
    // The names count from 1 and the arguments do not follow their order: ChaseCam5 passes 5,
    // ChaseCam6 passes 4, and 9 does not occur.
    const intptr_t chase[] = {0, 1, 2, 3, 5, 4, 7, 8, 6, 10};
    for (int i = 0; i < 10; ++i) e["ChaseCam" + std::to_string(i + 1)] = {0, key_chase_cam, chase[i]};
    for (int i = 0; i < 10; ++i) e["QuickNetText" + std::to_string(i)] = {0, key_quick_net_text, i};
    // Here the name counts from 1 and the argument from 0, so KillVortak1 passes 0. For
    // QuickNetText above, the digit in the name is the argument.
    for (int i = 0; i < 6; ++i) e["KillVortak" + std::to_string(i + 1)] = {0, key_kill_vortak, i};
    // Signs follow no common rule: ThrottleUp and LightUp pass -1, while HudBrighter passes 1.
    // Controls that go to key_no_effect are listed too, because the test expects them to be bound.
    // The Ctrl rows pass option command numbers to ctrl_option_key.
    const std::pair<const char*, Expected> rows[] = {
        {"ThrottleUp", {3, key_throttle_step, -1}}, {"ThrottleDown", {3, key_throttle_step, 1}},
        {"ThrottleRev", {0, key_throttle_reverse, 0}},
        {"YawLeft", {3, key_yaw, -1}}, {"YawRight", {3, key_yaw, 1}},
        {"PitchDown", {3, key_pitch, -1}}, {"PitchUp", {3, key_pitch, 1}},
        {"RollLeft", {3, key_roll, -1}}, {"RollRight", {3, key_roll, 1}},
        {"ChangeFlightMode", {0, key_change_flight_mode, 0}},
        {"NoAutoPilot", {0, key_auto_pilot, 0}}, {"AutoPilotOn", {0, key_auto_pilot, 1}},
        {"AutoHoverOn", {0, key_auto_pilot, 2}}, {"ToggleEngine", {0, key_toggle_engine, 0}},
        {"EmergencyHydraulics", {0, key_emergency_hydraulics, 0}},
        {"ShiftPressed", {2, key_shift_pressed, 0}},
        {"FireWeapon", {2, key_fire_weapon, 0}}, {"NextWeapon", {0, key_next_weapon, 0}},
        {"MasterArm", {0, key_master_arm, 0}}, {"BurstLimitUp", {0, key_burst_limit, 1}},
        {"BurstLimitDown", {0, key_burst_limit, -1}}, {"ToggleLOBLmode", {0, key_lobl_mode, 0}},
        {"DispenseChaff", {0, key_dispense_chaff, 0}}, {"DispenseFlare", {0, key_dispense_flare, 0}},
        {"LaserOn", {3, key_laser_on, 0}}, {"TrackTarget", {0, key_track_target, 0}},
        {"StoreCoord", {0, key_store_coord, 0}}, {"GunFollowLos", {0, key_gun_follow_los, 0}},
        {"ArtilleryAttack", {0, key_artillery_attack, 0}}, {"ToggleGunner", {0, key_toggle_gunner, 0}},
        {"NextTarget", {0, key_next_target, 0}}, {"FollowTarget", {0, key_follow_target, 0}},
        {"ToggleSeat", {0, key_toggle_seat, 0}},
        {"ChangeCockpitView", {0, key_change_cockpit_view, 0}},
        {"ToggleCockpit", {0, key_toggle_cockpit, -1}},
        {"ToggleVirtualCockpit", {0, key_toggle_virtual_cockpit, 0}},
        {"ToggleSplitCockpit", {0, key_toggle_split_cockpit, 0}},
        {"Toggle2dCockpit", {0, key_toggle_2d_cockpit, 0}},
        {"ZoomIn", {3, key_zoom, 1}}, {"ZoomOut", {3, key_zoom, 0}},
        {"HeadUp", {3, key_move_head, 0}}, {"HeadDown", {3, key_move_head, 1}},
        {"HeadLeft", {3, key_move_head, 2}}, {"HeadRight", {3, key_move_head, 3}},
        {"HeadCentre", {0, key_move_head, 4}},
        {"HeadFullLeft", {2, key_glance, 2}}, {"HeadFullRight", {2, key_glance, 3}},
        {"OffsetLeft", {0, key_eye_offset, 0}}, {"OffsetRight", {0, key_eye_offset, 1}},
        {"OffsetUp", {0, key_eye_offset, 2}}, {"OffsetDown", {0, key_eye_offset, 3}},
        {"OffsetForward", {0, key_eye_offset, 4}}, {"OffsetBack", {0, key_eye_offset, 5}},
        {"MissileView", {0, key_missile_view, 0}}, {"IRChasecam", {0, key_ir_chasecam, 0}},
        {"CessnaChaseCam", {0, key_cessna_chase_cam, 0}},
        {"NewDropCam", {0, key_new_drop_cam, 0}}, {"ViewDropCam", {0, key_view_drop_cam, 0}},
        {"MoveDropCamUp", {3, key_move_drop_cam, 0}}, {"MoveDropCamDown", {3, key_move_drop_cam, 1}},
        {"HudBrighter", {3, key_hud_brightness, 1}}, {"HudDimmer", {3, key_hud_brightness, 0}},
        {"ToggleHudVib", {0, key_toggle_hud_vib, 0}}, {"ToggleLight", {0, key_toggle_light, 0}},
        {"LightUp", {3, key_light_level, -1}}, {"LightDown", {3, key_light_level, 1}},
        {"ToggleWinglights", {0, key_toggle_winglights, 0}},
        {"twod_hud", {0, key_twod_hud, 0}}, {"three_df", {0, key_three_df, 0}},
        {"LowerContrastUp", {0, key_no_effect, 0}}, {"LowerContrastDown", {0, key_no_effect, 0}},
        {"UpperContrastUp", {0, key_no_effect, 0}}, {"UpperContrastDown", {0, key_no_effect, 0}},
        {"ChannelAll", {0, key_radio_channel, 0}}, {"ChannelPair1", {0, key_radio_channel, 1}},
        {"ChannelPair2", {0, key_radio_channel, 2}}, {"ChannelPair3", {0, key_radio_channel, 3}},
        {"SetLeadPair", {0, key_set_lead_pair, 0}}, {"StartEngines", {0, key_start_engines, 0}},
        {"BroadcastWait", {0, key_broadcast_wait, 0}},
        {"BroadcastFollow_briefing", {0, key_broadcast_follow_briefing, 0}},
        {"BroadcastHelpPair1", {0, key_broadcast_help_pair, 0}},
        {"BroadcastHelpPair2", {0, key_broadcast_help_pair, 1}},
        {"BroadcastHelpPair3", {0, key_broadcast_help_pair, 2}},
        {"BroadcastFollowMe", {0, key_broadcast_follow_me, 0}},
        {"BroadcastIgnoreNonThreat", {0, key_broadcast_ignore_non_threat, 0}},
        {"BroadcastSuppressCurrentTgt", {0, key_broadcast_suppress_current_tgt, 0}},
        {"BroadcastEngagePlayersTgt", {0, key_broadcast_engage_players_tgt, 0}},
        {"BroadcastEngageThreat", {0, key_broadcast_engage_priority, 4}},
        {"BroadcastEngageMissionPrimary", {0, key_broadcast_engage_priority, 2}},
        {"BroadcastEngageOpportunity", {0, key_broadcast_engage_priority, 1}},
        {"BroadcastEngageAll", {0, key_broadcast_engage_priority, 0}},
        {"BroadcastStatusRequest", {0, key_broadcast_status_request, 0}},
        {"BroadcastPairLocation", {0, key_broadcast_pair_location, 0}},
        {"BroadcastAllyheliLocation", {0, key_allyheli_location, 0}},
        {"LeaderGotoNextACP", {0, key_leader_next_acp, 0}},
        {"LeaderGotoPrevACP", {0, key_leader_prev_acp, 0}},
        {"LeaderGotoFinalACP", {0, key_leader_final_acp, 0}},
        {"ACP_Formation", {0, key_switch_formation, 0}},
        {"Alt_Formation1", {0, key_switch_formation, 1}},
        {"Alt_Formation2", {0, key_switch_formation, 2}},
        {"Pause", {0, toggle_pause, 0}}, {"Options", {0, key_options, 0}},
        {"Flitemap", {0, key_flitemap, 0}}, {"KeyHelp", {0, key_key_help, 0}},
        {"ScreenGrab", {0, key_screen_grab, 0}}, {"ToggleMessages", {0, key_toggle_messages, 0}},
        {"ToggleNetScore", {0, key_toggle_net_score, 0}},
        {"NetMessage", {0, key_net_message, 0}}, {"NetTeamMessage", {0, key_net_message, 1}},
        {"CtrlMenuUnlimitedAmmo", {0, ctrl_option_key, 12001}},
        {"CtrlFireAndForget", {0, ctrl_option_key, 12002}},
        {"CtrlEasyWeapons", {0, ctrl_option_key, 12003}},
        {"CtrlRealisticWeapons", {0, ctrl_option_key, 12004}},
        {"CtrlEasyJamming", {0, ctrl_option_key, 12006}},
        {"CtrlHudRadar", {0, ctrl_option_key, 12007}},
        {"CtrlDisplayTgtType", {0, ctrl_option_key, 12008}},
        {"CtrlReverseThrottle", {0, ctrl_option_key, 12009}},
        {"CtrlExtraStability", {0, ctrl_option_key, 13001}},
        {"CtrlExtraGrndEffect", {0, ctrl_option_key, 13002}},
        {"CtrlWindEffects", {0, ctrl_option_key, 13003}},
        {"CtrlBlastWaves", {0, ctrl_option_key, 13004}},
        {"HitVortak", {0, key_hit_vortak, 0}}, {"KillCPG", {0, key_kill_cpg, 0}},
        {"RepairAll", {0, key_repair_all, 0}}, {"JumpPlayer", {0, key_jump_player, 0}},
        {"WarningAircraft", {0, key_warning_aircraft, 0}}, {"call_bomber", {0, key_call_bomber, 0}},
        {"PlusOneMinute", {0, key_mission_time, 1}}, {"MinusOneMinute", {0, key_mission_time, -1}},
        {"PlusOneHour", {0, key_mission_time, 60}}, {"MinusOneHour", {0, key_mission_time, -60}},
        {"ToggleFModel", {0, key_toggle_fmodel, 0}}, {"ToggleLOSCheck", {0, key_toggle_los_check, 0}},
        {"TogglePotThreatDraw", {0, key_no_effect, 0}},
        {"ToggleRadioDebug", {0, key_toggle_radio_debug, 0}},
        {"ToggleJdebug", {0, key_no_effect, 0}}, {"ToggleProfile", {0, key_toggle_profile, 0}},
        {"Outputfr", {0, key_output_fr, 0}},
        {"Horizon_Offset_Plus", {0, key_rain_drops, 1}}, {"Horizon_Offset_Minus", {0, key_rain_drops, -1}},
        {"target_info", {0, key_target_info, 0}},
        {"grmode_inc", {0, key_grmode, 1}}, {"grmode_dec", {0, key_grmode, 2}},
        {"cycle_grunit", {0, key_cycle_grunit, 0}}, {"jump_grunit", {0, key_jump_grunit, 7}},
        {"cycle_sarge", {0, key_cycle_sarge, 0}}, {"sarge_view_tog", {0, key_sarge_view, 0}},
        {"job_inc", {0, key_job_inc, 0}}, {"job_dec", {0, key_job_dec, 0}},
        {"job_doit", {0, key_job_doit, 0}}, {"message_view_tog", {0, key_message_view, 0}},
        {"miscel_but_0", {0, key_miscel, 0}}, {"miscel_but_1", {0, key_miscel, 1}},
        {"miscel_but_2", {0, key_miscel, 2}},
        {"change_viewme", {0, key_no_effect, 0}}, {"jump_viewme", {0, key_no_effect, 0}},
        {"ComponentTestKey", {0, key_component_test, 0}},
        {"GunnerTestToggle", {0, key_gunner_test, 0}},
    };
    for (const auto& [name, expected] : rows) e[name] = expected;
    return e;
}

// Uses flight.iom from the source tree, so a change to that map or to bind_flight_controls can
// each make this test fail.
TEST_F(IoMapTest, TheDemoFlightMapBindsEveryControlAsDesigned) {
    test_files::write_file(temp_.path() / "data" / "iom" / "flight.iom",
                           test_files::read_file(std::filesystem::path(VORTAK_SOURCE_DIR) / "data/iom/flight.iom"));
    change_io_map(nullptr, "flight.iom");
    bind_flight_controls();

    const auto expected = expected_bindings();
    // Holds pointers into placeholder_world.bindings, so nothing may bind or unbind until the loop
    // below is done with them.
    std::map<std::string, const ControlBinding*> buttons;
    std::set<std::string> channels;
    for (const ControlBinding& r : placeholder_world.bindings) {
        // Type 1 is a button and 2 an axis. Whatever else turns up is named a hat, so an
        // unforeseen type shows as a wrong name in the comparison below.
        if (r.type == 1) buttons[r.control->name] = &r;
        else channels.insert(std::string(r.control->name) + (r.type == 2 ? " axis" : " hat"));
    }
    EXPECT_EQ(channels, (std::set<std::string>{"ControlX axis", "ControlY axis", "ControlZ axis",
                                               "ControlT axis", "POV hat"}));
    // Equal sizes, together with every expected name being found, mean that an extra binding fails
    // the test just as a lost one does.
    EXPECT_EQ(buttons.size(), expected.size());
    for (const auto& [name, e] : expected) {
        SCOPED_TRACE(name);
        const auto found = buttons.find(name);
        // ASSERT because the lines below dereference the iterator; the first missing name ends the
        // whole test.
        ASSERT_NE(found, buttons.end());
        EXPECT_EQ(found->second->kind, e.kind);
        EXPECT_EQ(found->second->handler, e.handler);
        EXPECT_EQ(found->second->argument, e.argument);
        const ButtonMap* it = nullptr;
        // The binding is known to exist at this point, so a failure here points to the map file.
        EXPECT_GE(find_mapped_button(name.c_str(), &it), 0) << "the demo map names no key for it";
    }
    EXPECT_EQ(POV, -1);
}

// Binds the full set of controls against a map that names Pause alone. The other controls must not
// stop the binding; they are just not found, and the lookup gives -1.
TEST_F(IoMapTest, AControlTheMapDoesNotNameBindsNothing) {
    write_map("flight.iom", "BUTTON Pause NORMAL P U U\n");
    change_io_map(nullptr, "flight.iom");
    bind_flight_controls();
    const ButtonMap* it = nullptr;
    EXPECT_EQ(find_mapped_button("NextWeapon", &it), -1);
    it = nullptr;
    EXPECT_GE(find_mapped_button("Pause", &it), 0);
}

}  // namespace
