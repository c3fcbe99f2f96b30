// Game, network, radio and debug keys: grabs and the frame log, mode
// requests, chat, the wingmen's radio commands and the test switches.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/image/image.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/grunit.h"
#include "sim/ai/sarge.h"
#include "sim/controls/controls.h"
#include "sim/common/mode_state.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/common/placeholder_log.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/weapons/rain.h"
#include "sim/controls/key_handlers.h"
#include "sim/controls/options_screen.h"
#include "sim/common/event_messages.h"
#include "sim/terrain/terrain.h"

// Carries out the keys that are not about flying: many just flip or step a field of key_switches,
// while others call the network, radio or world code or send a message to an object.
// reset_controls_state sets the starting values for these switches and for the stick, trigger and
// view state. It also lends the squad code the addresses of some fields, so that code sees a key's
// change without a call, and key_switches has to stay one object that lives as long as the
// program.
KeySwitches key_switches{};

namespace {

// The two places between which key_jump_player alternates, as world x and z; the height is not
// stored because it is read from the terrain.
constexpr int32_t JUMP_A_X = -48033792, JUMP_A_Z = 30484480;
constexpr int32_t JUMP_B_X = 11179008, JUMP_B_Z = 29190144;
constexpr int32_t RAIN_DROP_STEP = 10;
constexpr int32_t RAIN_DROP_MAX = 300;
constexpr int FRAME_LOG_RULE = 49;  // '=' characters between the quotes

// The result is exactly 0 or 1, whatever nonzero value was there: 8 becomes 0, and the next flip
// gives 1.
void flip(int32_t& value) { value = !value; }

// The number of a name "grab%04d.pcx" (four digits, any case), else -1.
int grab_number(const char* name) {
    // The length is tested first: 4 letters, 4 digits and 4 for the extension make 12, so name + 8
    // is inside the string by the time it is compared.
    if (std::strlen(name) != 12 || strncasecmp(name, "grab", 4) != 0 ||
        strcasecmp(name + 8, ".pcx") != 0)
        return -1;
    int n = 0;
    // For "grab0042.pcx" n runs through 0, 0, 4 and 42. One character that is not a digit rejects
    // the whole name.
    for (int i = 4; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

// Puts the controls back to their starting state. It must run before the squad code follows the
// pointers set at the end, and running it again is harmless to them because the same addresses are
// assigned.
void reset_controls_state() {
    ControlX = ControlY = ControlZ = 0;
    // The collective starts at full scale, unlike the other three axes, and frame_collective gets
    // the same value so that the two agree from the start.
    ControlT = CONTROL_FULL_SCALE;
    frame_collective = CONTROL_FULL_SCALE;
    POV = -1;
    collective_sign = 1;
    key_deflections = {};
    trigger_state = {};
    fire_trigger = 0;
    // The values go in by position, so a field added to or moved within the struct shifts the
    // meaning of those after it, INT32_MIN and COCKPIT_LIGHT_START included.
    cockpit_view = {0, 0, 0, 0, INT32_MIN, 0, 0, 0, COCKPIT_LIGHT_START, 0};
    // The clearing has to come before the two switches that start at 1, or it would wipe them.
    // With test_jump at 1, the first jump goes to the JUMP_A place.
    key_switches = {};
    key_switches.test_jump = 1;
    key_switches.los_check = 1;
    // The squads' debug selection, order forcing and job step are the keys' own.
    sarge_selected_squad = &key_switches.selected_sarge;
    // An address and not a copy: when key_cycle_grunit stores its next pick, the unit code's
    // pointer already leads to it.
    grunit_selected_unit = &key_switches.selected_grunit;
    sarge_debug_force = &key_switches.job_trigger;
    sarge_debug_step = &key_switches.debug_job;
    sarge_view_switch = &key_switches.sarge_view;
    options_snapshot = OPTIONS_SNAPSHOT_START;
}

int32_t next_grab_number() {
    int32_t highest = 0;
    const std::string directory = user_directory();
    if (DIR* const dir = directory.empty() ? nullptr : opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) highest = std::max(highest, grab_number(entry->d_name));
        closedir(dir);
    }
    return highest + 1;
}

// ---- game and network ---------------------------------------------------------------

intptr_t key_options(intptr_t, int32_t) { return options_screen(); }

// The change of mode is not made here: the number is left in mode_change_flag for the code that
// acts on it, as in key_key_help.
intptr_t key_flitemap(intptr_t, int32_t) {
    mode_change_flag = 11;
    queue_voice_message(79, -1, 0, 0, 8, 0);
    return 0;
}

intptr_t key_key_help(intptr_t, int32_t) {
    mode_change_flag = 13;
    return 0;
}

// The counter's own next number is a second lower bound beside the directory scan: with the
// counter at 5 and no grabs found, max(6, 1) still moves on to 6 and does not return to 1.
intptr_t key_screen_grab(intptr_t, int32_t) {
    // Numbers go on from the highest grab already kept, so no earlier run's
    // picture is overwritten.
    key_switches.grab_counter = std::max(key_switches.grab_counter + 1, next_grab_number());
    // A five-digit name would also fail grab_number's length test and go unseen by later scans.
    // The counter stays above 9999, so further presses end here too.
    if (key_switches.grab_counter > 9999) return 0;  // the name has four digits
    char name[16];
    std::snprintf(name, sizeof name, "grab%04d.pcx", static_cast<int>(key_switches.grab_counter));
    // The path belongs to this handler and is given back with fileio_free_path after the save. On
    // null there is nothing to free, though the counter has already moved on.
    FilePath* const directory = fileio_working_path();
    if (directory == nullptr) return 0;
    save_screen_pcx(directory, name);
    fileio_free_path(directory);
    return 0;
}

// Writes the separator on each press, whether the log is being switched on or off. The flip stands
// outside the file handling, so the log switch changes even if the directory or the file could not
// be opened.
intptr_t key_output_fr(intptr_t, int32_t) {
    if (FilePath* const directory = fileio_working_path()) {
        if (FileHandle* const file = sfopen(directory, "fr_out.dat", "a")) {
            // The string holds 49 '=' and two quotes, so 51 bytes are written; rule.size() leaves
            // out the terminating zero.
            std::string rule = "\"" + std::string(FRAME_LOG_RULE, '=') + "\"";
            sfwrite_block(file, rule.data(), 1, rule.size());
            sfclose(file);
        }
        fileio_free_path(directory);
    }
    flip(key_switches.frame_log);
    return 0;
}

intptr_t key_toggle_messages(intptr_t, int32_t) {
    flip(key_switches.net_messages_shown);
    return 0;
}

intptr_t key_toggle_net_score(intptr_t, int32_t) {
    flip(key_switches.net_score_shown);
    return 0;
}

intptr_t key_net_message(intptr_t argument, int32_t) {
    start_chat_entry(static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_quick_net_text(intptr_t argument, int32_t) {
    // The index is checked as intptr_t, before the cast below could cut a large value down to one
    // that looks valid.
    if (argument < 0 || argument >= canned_chat_count()) return 0;
    // The zero fill and the extra byte keep the line terminated even when strncpy cuts a long text
    // and adds no zero of its own. If there is no text, an empty line is sent.
    char line[CHAT_LINE_LENGTH + 1] = {};
    if (const char* text = canned_chat_line(static_cast<int32_t>(argument)))
        std::strncpy(line, text, CHAT_LINE_LENGTH);
    send_chat_message(line, 0);
    return 0;
}

// ---- radio ----------------------------------------------------------------------------

#define VK_RADIO_KEY(handler, call)               \
    intptr_t handler(intptr_t argument, int32_t) { \
        (void)argument;                            \
        call;                                      \
        return 0;                                  \
    }

// Each row expands to a whole function definition that makes the call and returns 0, which is why
// no semicolon follows. A call that needs the key's value names argument, the parameter the macro
// declares.
VK_RADIO_KEY(key_radio_channel, set_radio_channel(static_cast<int32_t>(argument)))
VK_RADIO_KEY(key_set_lead_pair, command_set_lead_pair(static_cast<int32_t>(argument)))
VK_RADIO_KEY(key_start_engines, command_start_engines())
VK_RADIO_KEY(key_broadcast_wait, radio_broadcast_wait())
VK_RADIO_KEY(key_broadcast_follow_briefing, radio_broadcast_follow_briefing())
VK_RADIO_KEY(key_broadcast_help_pair, radio_broadcast_help_pair_x(static_cast<int32_t>(argument)))
VK_RADIO_KEY(key_broadcast_follow_me, radio_broadcast_follow_me())
VK_RADIO_KEY(key_broadcast_ignore_non_threat, radio_broadcast_ignore_non_threat())
VK_RADIO_KEY(key_broadcast_suppress_current_tgt, radio_broadcast_suppress_current_tgt())
VK_RADIO_KEY(key_broadcast_engage_players_tgt, radio_broadcast_engage_players_tgt())
VK_RADIO_KEY(key_broadcast_engage_priority,
             radio_broadcast_engage_priority_level(static_cast<int32_t>(argument)))
VK_RADIO_KEY(key_broadcast_status_request, radio_broadcast_status_request())
VK_RADIO_KEY(key_broadcast_pair_location, radio_broadcast_pair_location())
VK_RADIO_KEY(key_allyheli_location, radio_allyheli_position())
VK_RADIO_KEY(key_leader_next_acp, leader_goto_next_acp())
VK_RADIO_KEY(key_leader_prev_acp, leader_goto_prev_acp())
VK_RADIO_KEY(key_leader_final_acp, leader_goto_final_acp())
VK_RADIO_KEY(key_switch_formation, commander_switch_formation(static_cast<int32_t>(argument)))

#undef VK_RADIO_KEY

// ---- test and debug ---------------------------------------------------------------------

intptr_t key_hit_vortak(intptr_t, int32_t) {
    return send4(player_helicopter(), flight_msg.vk_hit, 0, 5, 0);
}

intptr_t key_kill_cpg(intptr_t, int32_t) {
    // The state is written straight into the helicopter through the pointer in heli_key_fields, so
    // no message is sent; without such fields the key does nothing.
    if (HeliKeyFields* const heli = heli_key_fields(player_helicopter())) *heli->crew_state = 3;
    return 0;
}

intptr_t key_kill_vortak(intptr_t argument, int32_t) {
    // Arguments 0 to 5 stand for the names Vortak1 to Vortak6, so 2 leads to "Vortak3".
    if (argument < 0 || argument > 5) return 0;
    char name[16];
    std::snprintf(name, sizeof name, "Vortak%d", static_cast<int>(argument) + 1);
    const Symbol* const symbol = getsym(name);
    // The symbol may hold something other than an object, and its payload is usable as an object
    // handle only under this tag.
    if (symbol->value.tag != TAG_OBJECT) return 0;
    return send1(static_cast<int32_t>(symbol->value.payload), getsym("start_dying"));
}

intptr_t key_repair_all(intptr_t, int32_t) {
    if (network_game_flag) return 0;
    // Read once, so that all four calls below work on the same helicopter.
    const int32_t player = player_helicopter();
    send3(player, getsym("breakbit"), -1, 0);
    set_engines_running(player);
    send2(wingman_commander(), flight_msg.init_vortak, player);
    add_eniheli_target(player, 1);
    return 0;
}

// Moves the player to one of two fixed places and flips which one comes next. x and z have to be
// written before y, because the terrain height is looked up at the new position.
intptr_t key_jump_player(intptr_t, int32_t) {
    HeliKeyFields* const heli = heli_key_fields(player_helicopter());
    if (heli == nullptr) return 0;
    *heli->x = key_switches.test_jump ? JUMP_A_X : JUMP_B_X;
    *heli->z = key_switches.test_jump ? JUMP_A_Z : JUMP_B_Z;
    *heli->y = get_terrain_height(*heli->x, *heli->z);
    flip(key_switches.test_jump);
    return 0;
}

intptr_t key_warning_aircraft(intptr_t, int32_t) {
    const int32_t first = new_f15_flyby(1, 0);
    const int32_t second = new_f15_flyby(0, 0);
    debug_trace("AIR", "fly-by jets %d %d", first, second);
    return 0;
}

intptr_t key_call_bomber(intptr_t, int32_t) {
    const HeliKeyFields* const heli = heli_key_fields(player_helicopter());
    if (heli == nullptr) return 0;
    // The order is x, height, z. The height is that of the ground below the player, not the
    // helicopter's own.
    int32_t position[3] = {*heli->x, get_terrain_height(*heli->x, *heli->z), *heli->z};
    if (position[1] == INT32_MIN) position[1] = 0;  // outside the loaded terrain
    debug_trace("AIR", "bomber %d", new_air_strike(position, 0));
    return 0;
}

intptr_t key_mission_time(intptr_t argument, int32_t) {
    adjust_mission_time(static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_toggle_fmodel(intptr_t, int32_t) {
    // Not a flip, because the switch's on value is 8; any nonzero value goes back to 0.
    key_switches.flight_model = key_switches.flight_model == 0 ? 8 : 0;
    return 0;
}

intptr_t key_toggle_los_check(intptr_t, int32_t) {
    flip(key_switches.los_check);
    return 0;
}

intptr_t key_toggle_radio_debug(intptr_t, int32_t) {
    flip(key_switches.radio_debug);
    return 0;
}

intptr_t key_toggle_profile(intptr_t, int32_t) {
    toggle_profile();
    return 0;
}

intptr_t key_rain_drops(intptr_t argument, int32_t) {
    // The lower of the fixed maximum and the drops really allocated is the ceiling. With 200
    // allocated and 195 in use, one step up asks for 205 and gets 200; one step down from 5 asks
    // for -5 and gets 0.
    const int32_t limit = std::min(RAIN_DROP_MAX, rain_drops_allocated());
    const int32_t n = rain_drops_in_use() + static_cast<int32_t>(argument) * RAIN_DROP_STEP;
    // The inner max keeps the upper bound from falling below 0, as std::clamp is undefined when
    // its bounds are crossed.
    set_rain_drops_in_use(std::clamp(n, 0, std::max(0, limit)));
    return 0;
}

intptr_t key_target_info(intptr_t, int32_t) {
    flip(key_switches.threat_debug);
    return 0;
}

intptr_t key_grmode(intptr_t argument, int32_t) {
    // With an argument of 1 the mode runs 0, 1, 2 and back to 0.
    key_switches.ground_debug_mode =
        (key_switches.ground_debug_mode + static_cast<int32_t>(argument)) % 3;
    return 0;
}

intptr_t key_cycle_grunit(intptr_t, int32_t) {
    // The current pick is the starting point of the search, and after a reset that is 0, meaning
    // no unit chosen yet.
    key_switches.selected_grunit = next_squad_member(key_switches.selected_grunit);
    return 0;
}

intptr_t key_jump_grunit(intptr_t argument, int32_t) {
    set_camera_mode(static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_cycle_sarge(intptr_t, int32_t) {
    key_switches.selected_sarge = next_sarge(key_switches.selected_sarge);
    return 0;
}

intptr_t key_sarge_view(intptr_t, int32_t) {
    flip(key_switches.sarge_view);
    return 0;
}

intptr_t key_job_inc(intptr_t, int32_t) {
    // The squad code reads this number through sarge_debug_step. It has no limits here, so it can
    // go below 0 with key_job_dec.
    ++key_switches.debug_job;
    return 0;
}

intptr_t key_job_dec(intptr_t, int32_t) {
    --key_switches.debug_job;
    return 0;
}

intptr_t key_job_doit(intptr_t, int32_t) {
    // Counts presses and is not a flag: nothing here sets it back, and the squad code sees the
    // count through sarge_debug_force.
    ++key_switches.job_trigger;
    return 0;
}

intptr_t key_message_view(intptr_t, int32_t) {
    // This switch lives outside key_switches, so reset_controls_state leaves it as it was.
    event_messages_on = !event_messages_on;
    return 0;
}

intptr_t key_miscel(intptr_t argument, int32_t) {
    // Only argument 0 has an action, and it needs a squad picked with key_cycle_sarge first; 0
    // means none is selected.
    if (argument != 0 || key_switches.selected_sarge == 0) return 0;
    // The text is on the stack and its address travels as an integer, so it is valid only while
    // send3 runs; a receiver that keeps the event must copy it.
    char event[32] = "rescue";
    return send3(key_switches.selected_sarge, getsym("external_event"), 4,
                 reinterpret_cast<intptr_t>(event));
}

intptr_t key_component_test(intptr_t, int32_t) {
    destroy_component(player_helicopter(), 7);
    return 0;
}

intptr_t key_gunner_test(intptr_t, int32_t) {
    flip(key_switches.gunner_test);
    return 0;
}
