// The flight map's control names and what each one does, bound again after
// every load of the flight map.
#include <iterator>

#include "dunmoss/input/input_map.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/controls/controls.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/controls/key_handlers.h"

namespace {

// One-letter names for the event kinds, so that a table row stays short. A row gives the control
// name, the kind, the handler and the argument passed to it, which lets one handler serve several
// keys: Throttle0 and Throttle9 share key_throttle_set and differ only in 32767 and -32767. P is
// for keys that act once for a press, such as toggles, selections and fixed steps. The argument is
// the handler's own code and need not follow the number in the name: ChaseCam5 passes 5, ChaseCam6
// passes 4 and ChaseCam9 passes 6.
constexpr int32_t P = VBUTTON_PRESS;
// For controls whose release matters as much as the press: ShiftPressed, FireWeapon and the two
// HeadFull glances. Bound with P instead, their handlers would not be told that the key came up,
// so the state they keep could not end with it.
constexpr int32_t B = VBUTTON_BOTH;
// For controls that go on acting while the key is down, such as the throttle steps, yaw, pitch,
// roll, zoom and the light level. The argument usually carries the direction, but its coding
// belongs to the handler: YawLeft and YawRight pass -1 and 1, while ZoomOut and ZoomIn pass 0 and
// 1.
constexpr int32_t H = VBUTTON_HELD;

// clang-format off
constexpr FlightBinding FLIGHT_BINDINGS[] = {
    // Flight controls.
    {"Throttle0", P, key_throttle_set, 32767},  {"Throttle1", P, key_throttle_set, 26214},
    {"Throttle2", P, key_throttle_set, 19661},  {"Throttle3", P, key_throttle_set, 13107},
    {"Throttle4", P, key_throttle_set, 6554},   {"Throttle5", P, key_throttle_set, -6554},
    {"Throttle6", P, key_throttle_set, -13107}, {"Throttle7", P, key_throttle_set, -19661},
    {"Throttle8", P, key_throttle_set, -26214}, {"Throttle9", P, key_throttle_set, -32767},
    {"ThrottleUp", H, key_throttle_step, -1},   {"ThrottleDown", H, key_throttle_step, 1},
    {"ThrottleRev", P, key_throttle_reverse, 0},
    {"YawLeft", H, key_yaw, -1},                {"YawRight", H, key_yaw, 1},
    {"PitchDown", H, key_pitch, -1},            {"PitchUp", H, key_pitch, 1},
    {"RollLeft", H, key_roll, -1},              {"RollRight", H, key_roll, 1},
    {"ChangeFlightMode", P, key_change_flight_mode, 0},
    {"NoAutoPilot", P, key_auto_pilot, 0},      {"AutoPilotOn", P, key_auto_pilot, 1},
    {"AutoHoverOn", P, key_auto_pilot, 2},
    {"ToggleEngine", P, key_toggle_engine, 0},
    {"EmergencyHydraulics", P, key_emergency_hydraulics, 0},
    {"ShiftPressed", B, key_shift_pressed, 0},
    // Weapons, sensors and crew.
    {"FireWeapon", B, key_fire_weapon, 0},      {"NextWeapon", P, key_next_weapon, 0},
    {"MasterArm", P, key_master_arm, 0},
    {"BurstLimitUp", P, key_burst_limit, 1},    {"BurstLimitDown", P, key_burst_limit, -1},
    {"ToggleLOBLmode", P, key_lobl_mode, 0},    {"DispenseChaff", P, key_dispense_chaff, 0},
    {"DispenseFlare", P, key_dispense_flare, 0}, {"LaserOn", H, key_laser_on, 0},
    {"TrackTarget", P, key_track_target, 0},    {"StoreCoord", P, key_store_coord, 0},
    {"GunFollowLos", P, key_gun_follow_los, 0}, {"ArtilleryAttack", P, key_artillery_attack, 0},
    {"ToggleGunner", P, key_toggle_gunner, 0},  {"NextTarget", P, key_next_target, 0},
    {"FollowTarget", P, key_follow_target, 0},  {"ToggleSeat", P, key_toggle_seat, 0},
    // Cockpit, views and cameras.
    {"ChangeCockpitView", P, key_change_cockpit_view, 0},
    {"ToggleCockpit", P, key_toggle_cockpit, -1},
    {"ToggleVirtualCockpit", P, key_toggle_virtual_cockpit, 0},
    {"ToggleSplitCockpit", P, key_toggle_split_cockpit, 0},
    {"Toggle2dCockpit", P, key_toggle_2d_cockpit, 0},
    {"ZoomIn", H, key_zoom, 1},                 {"ZoomOut", H, key_zoom, 0},
    {"HeadUp", H, key_move_head, 0},            {"HeadDown", H, key_move_head, 1},
    {"HeadLeft", H, key_move_head, 2},          {"HeadRight", H, key_move_head, 3},
    {"HeadCentre", P, key_move_head, 4},
    {"HeadFullLeft", B, key_glance, 2},         {"HeadFullRight", B, key_glance, 3},
    {"OffsetLeft", P, key_eye_offset, 0},       {"OffsetRight", P, key_eye_offset, 1},
    {"OffsetUp", P, key_eye_offset, 2},         {"OffsetDown", P, key_eye_offset, 3},
    {"OffsetForward", P, key_eye_offset, 4},    {"OffsetBack", P, key_eye_offset, 5},
    {"ChaseCam1", P, key_chase_cam, 0},         {"ChaseCam2", P, key_chase_cam, 1},
    {"ChaseCam3", P, key_chase_cam, 2},         {"ChaseCam4", P, key_chase_cam, 3},
    {"ChaseCam5", P, key_chase_cam, 5},         {"ChaseCam6", P, key_chase_cam, 4},
    {"ChaseCam7", P, key_chase_cam, 7},         {"ChaseCam8", P, key_chase_cam, 8},
    {"ChaseCam9", P, key_chase_cam, 6},         {"ChaseCam10", P, key_chase_cam, 10},
    {"MissileView", P, key_missile_view, 0},    {"IRChasecam", P, key_ir_chasecam, 0},
    {"CessnaChaseCam", P, key_cessna_chase_cam, 0},
    {"NewDropCam", P, key_new_drop_cam, 0},     {"ViewDropCam", P, key_view_drop_cam, 0},
    {"MoveDropCamUp", H, key_move_drop_cam, 0}, {"MoveDropCamDown", H, key_move_drop_cam, 1},
    {"HudBrighter", H, key_hud_brightness, 1},  {"HudDimmer", H, key_hud_brightness, 0},
    {"ToggleHudVib", P, key_toggle_hud_vib, 0}, {"ToggleLight", P, key_toggle_light, 0},
    {"LightUp", H, key_light_level, -1},        {"LightDown", H, key_light_level, 1},
    {"ToggleWinglights", P, key_toggle_winglights, 0},
    {"twod_hud", P, key_twod_hud, 0},           {"three_df", P, key_three_df, 0},
    {"LowerContrastUp", P, key_no_effect, 0},   {"LowerContrastDown", P, key_no_effect, 0},
    {"UpperContrastUp", P, key_no_effect, 0},   {"UpperContrastDown", P, key_no_effect, 0},
    // Radio commands to the wingmen.
    {"ChannelAll", P, key_radio_channel, 0},    {"ChannelPair1", P, key_radio_channel, 1},
    {"ChannelPair2", P, key_radio_channel, 2},  {"ChannelPair3", P, key_radio_channel, 3},
    {"SetLeadPair", P, key_set_lead_pair, 0},   {"StartEngines", P, key_start_engines, 0},
    {"BroadcastWait", P, key_broadcast_wait, 0},
    {"BroadcastFollow_briefing", P, key_broadcast_follow_briefing, 0},
    {"BroadcastHelpPair1", P, key_broadcast_help_pair, 0},
    {"BroadcastHelpPair2", P, key_broadcast_help_pair, 1},
    {"BroadcastHelpPair3", P, key_broadcast_help_pair, 2},
    {"BroadcastFollowMe", P, key_broadcast_follow_me, 0},
    {"BroadcastIgnoreNonThreat", P, key_broadcast_ignore_non_threat, 0},
    {"BroadcastSuppressCurrentTgt", P, key_broadcast_suppress_current_tgt, 0},
    {"BroadcastEngagePlayersTgt", P, key_broadcast_engage_players_tgt, 0},
    {"BroadcastEngageThreat", P, key_broadcast_engage_priority, 4},
    {"BroadcastEngageMissionPrimary", P, key_broadcast_engage_priority, 2},
    {"BroadcastEngageOpportunity", P, key_broadcast_engage_priority, 1},
    {"BroadcastEngageAll", P, key_broadcast_engage_priority, 0},
    {"BroadcastStatusRequest", P, key_broadcast_status_request, 0},
    {"BroadcastPairLocation", P, key_broadcast_pair_location, 0},
    {"BroadcastAllyheliLocation", P, key_allyheli_location, 0},
    {"LeaderGotoNextACP", P, key_leader_next_acp, 0},
    {"LeaderGotoPrevACP", P, key_leader_prev_acp, 0},
    {"LeaderGotoFinalACP", P, key_leader_final_acp, 0},
    {"ACP_Formation", P, key_switch_formation, 0},
    {"Alt_Formation1", P, key_switch_formation, 1},
    {"Alt_Formation2", P, key_switch_formation, 2},
    // Game, network and options.
    {"Pause", P, toggle_pause, 0},              {"Options", P, key_options, 0},
    {"Flitemap", P, key_flitemap, 0},           {"KeyHelp", P, key_key_help, 0},
    {"ScreenGrab", P, key_screen_grab, 0},      {"ToggleMessages", P, key_toggle_messages, 0},
    {"ToggleNetScore", P, key_toggle_net_score, 0},
    {"NetMessage", P, key_net_message, 0},      {"NetTeamMessage", P, key_net_message, 1},
    {"QuickNetText0", P, key_quick_net_text, 0}, {"QuickNetText1", P, key_quick_net_text, 1},
    {"QuickNetText2", P, key_quick_net_text, 2}, {"QuickNetText3", P, key_quick_net_text, 3},
    {"QuickNetText4", P, key_quick_net_text, 4}, {"QuickNetText5", P, key_quick_net_text, 5},
    {"QuickNetText6", P, key_quick_net_text, 6}, {"QuickNetText7", P, key_quick_net_text, 7},
    {"QuickNetText8", P, key_quick_net_text, 8}, {"QuickNetText9", P, key_quick_net_text, 9},
    {"CtrlMenuUnlimitedAmmo", P, ctrl_option_key, 12001},
    {"CtrlFireAndForget", P, ctrl_option_key, 12002},
    {"CtrlEasyWeapons", P, ctrl_option_key, 12003},
    {"CtrlRealisticWeapons", P, ctrl_option_key, 12004},
    {"CtrlEasyJamming", P, ctrl_option_key, 12006},
    {"CtrlHudRadar", P, ctrl_option_key, 12007},
    {"CtrlDisplayTgtType", P, ctrl_option_key, 12008},
    {"CtrlReverseThrottle", P, ctrl_option_key, 12009},
    {"CtrlExtraStability", P, ctrl_option_key, 13001},
    {"CtrlExtraGrndEffect", P, ctrl_option_key, 13002},
    {"CtrlWindEffects", P, ctrl_option_key, 13003},
    {"CtrlBlastWaves", P, ctrl_option_key, 13004},
    // Test and debug keys.
    {"HitVortak", P, key_hit_vortak, 0},        {"KillCPG", P, key_kill_cpg, 0},
    {"KillVortak1", P, key_kill_vortak, 0},     {"KillVortak2", P, key_kill_vortak, 1},
    {"KillVortak3", P, key_kill_vortak, 2},     {"KillVortak4", P, key_kill_vortak, 3},
    {"KillVortak5", P, key_kill_vortak, 4},     {"KillVortak6", P, key_kill_vortak, 5},
    {"RepairAll", P, key_repair_all, 0},        {"JumpPlayer", P, key_jump_player, 0},
    {"WarningAircraft", P, key_warning_aircraft, 0},
    {"call_bomber", P, key_call_bomber, 0},
    {"PlusOneMinute", P, key_mission_time, 1},  {"MinusOneMinute", P, key_mission_time, -1},
    {"PlusOneHour", P, key_mission_time, 60},   {"MinusOneHour", P, key_mission_time, -60},
    {"ToggleFModel", P, key_toggle_fmodel, 0},  {"ToggleLOSCheck", P, key_toggle_los_check, 0},
    {"TogglePotThreatDraw", P, key_no_effect, 0},
    {"ToggleRadioDebug", P, key_toggle_radio_debug, 0},
    {"ToggleJdebug", P, key_no_effect, 0},      {"ToggleProfile", P, key_toggle_profile, 0},
    {"Outputfr", P, key_output_fr, 0},
    {"Horizon_Offset_Plus", P, key_rain_drops, 1},
    {"Horizon_Offset_Minus", P, key_rain_drops, -1},
    {"target_info", P, key_target_info, 0},
    {"grmode_inc", P, key_grmode, 1},           {"grmode_dec", P, key_grmode, 2},
    {"cycle_grunit", P, key_cycle_grunit, 0},   {"jump_grunit", P, key_jump_grunit, 7},
    {"cycle_sarge", P, key_cycle_sarge, 0},     {"sarge_view_tog", P, key_sarge_view, 0},
    {"job_inc", P, key_job_inc, 0},             {"job_dec", P, key_job_dec, 0},
    {"job_doit", P, key_job_doit, 0},           {"message_view_tog", P, key_message_view, 0},
    {"miscel_but_0", P, key_miscel, 0},         {"miscel_but_1", P, key_miscel, 1},
    {"miscel_but_2", P, key_miscel, 2},
    {"change_viewme", P, key_no_effect, 0},     {"jump_viewme", P, key_no_effect, 0},
    {"ComponentTestKey", P, key_component_test, 0},
    {"GunnerTestToggle", P, key_gunner_test, 0},
};
// clang-format on

struct AxisBinding {
    // Serves twice, as the text interned for the registry record and as the name given to the
    // input mapping, so both refer to the same control.
    const char* name;
    // Where the control's value is kept. The address is handed on to the registry and to the
    // mapping, so it has to be that of a global and not of a local.
    int32_t* variable;
    // Copied unchanged into ControlBinding::type, so the numbers must stay those of that struct;
    // it also picks the mapping call in bind_channel.
    int32_t type;  // 2 axis, 3 hat
};

// Fills every field of flight_msg by looking its symbol up by text. Interning gives the same
// symbol for the same text, so running this at each rebinding is harmless, and other modules that
// intern the same string get a pointer they can compare with these. A field added to
// FlightMessages needs a line here too, or it is never set by the binding.
void intern_flight_messages() {
    FlightMessages& m = flight_msg;
    m.fire_weapon = getsym("fire_weapon");
    m.w_cycle = getsym("w_cycle");
    m.become_viewer = getsym("become_viewer");
    m.toggle_s = getsym("toggle_s");
    m.toggle_laser = getsym("toggle_laser");
    m.tog_flight_mode = getsym("tog_flight_mode");
    m.change_cockpit_view = getsym("change_cockpit_view");
    m.iat_symbol = getsym("iat_symbol");
    m.store_coord_symbol = getsym("store_coord_symbol");
    m.vk_hit = getsym("vk_hit");
    m.gun_follow_los_symbol = getsym("gun_follow_los_symbol");
    m.laser_on = getsym("laser_on");
    m.detail_debug_overlay = getsym("detail_debug_overlay");
    m.toggle_gunner_sym = getsym("toggle_gunner_sym");
    m.get_gunners_next_target = getsym("get_gunners_next_target");
    m.gunner_follow_target = getsym("gunner_follow_target");
    m.zoom = getsym("zoom");
    m.do_missile_view = getsym("do_missile_view");
    m.init_vortak = getsym("init_vortak");
}

// Announces one axis or hat to the tutorial's registry and then connects its variable to the input
// map. Buttons do not come through here; they go through bind_control.
void bind_channel(const AxisBinding& axis) {
    ControlBinding record{};
    // The record starts zeroed, so the button-only members kind, handler and argument remain zero
    // or null for an axis or a hat. It is a local and is gone when this function returns.
    record.type = axis.type;
    record.control = getsym(axis.name);
    record.enabled = 1;
    record.variable = axis.variable;
    register_control_binding(record);
    // Only type 2 is tested, so any other value is treated as a hat. ControlX, with type 2, goes
    // to map_analog and its value is not touched here; POV, with type 3, takes the other branch.
    if (axis.type == 2) {
        map_analog(axis.name, axis.variable);
    } else {
        *axis.variable = -1;
        // The variable is set to -1 on both sides of this call, so it holds -1 while the mapping
        // is made and also afterwards, whatever the call may have stored in it. 0 would not do as
        // a neutral value, since on a hat it is a direction (straight up), while -1 means centred.
        map_pov(axis.name, axis.variable);
        *axis.variable = -1;
    }
}

}  // namespace

// Gives code outside this file read access to the button table, which the unnamed namespace
// otherwise hides. The table has static storage, so the pointer stays valid and must not be freed.
// There is no end marker: a caller that walks the rows needs the count.
const FlightBinding* flight_binding_table(int* count) {
    // A null count is allowed for callers that want only the pointer. The number comes from the
    // array itself, so rows can be added or removed without changing anything here.
    if (count != nullptr) *count = static_cast<int>(std::size(FLIGHT_BINDINGS));
    return FLIGHT_BINDINGS;
}

// Does the whole binding in one pass: message symbols, the helicopter's view links, the four axes
// and the hat, then the button table. The symbols come first so that flight_msg is filled before
// any handler is attached. Nothing is skipped on a later call, so each rebinding also puts POV
// back to -1, even if the hat was being held at that moment.
void bind_flight_controls() {
    intern_flight_messages();
    link_heli_views();
    // This array lives only for the call, but what it points to lasts: the names are string
    // literals and the variables are globals. The number at the end of each row is the type, 2 for
    // the four axes and 3 for the hat.
    const AxisBinding axes[] = {
        {"ControlZ", &ControlZ, 2}, {"ControlX", &ControlX, 2}, {"ControlT", &ControlT, 2},
        {"ControlY", &ControlY, 2}, {"POV", &POV, 3},
    };
    for (const AxisBinding& axis : axes) bind_channel(axis);
    // The final 0 is the remove flag, so each row is added and not taken away. bind_control wants
    // the kind before the name, the reverse of the order in a row: {"YawLeft", H, key_yaw, -1}
    // becomes bind_control(H, "YawLeft", key_yaw, -1, 0). Rows are bound in table order.
    for (const FlightBinding& b : FLIGHT_BINDINGS) bind_control(b.kind, b.name, b.handler, b.argument, 0);
}
