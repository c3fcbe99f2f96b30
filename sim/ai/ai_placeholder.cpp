// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/ai/ai_placeholder.h"

#include <algorithm>

#include "dunmoss/runtime/symbols.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/grunit.h"
#include "sim/common/placeholder_log.h"
#include "sim/objects/a_mobile.h"

int init_Command_class() { return 1; }
int init_Allyheli_Command_class() { return 1; }
int init_Grall_class() { return 1; }
int init_Grartil_class() { return 1; }
int init_Grartic_class() { return 1; }
int init_Bomber_class() { return 1; }
int init_Eniheli_class() { return 1; }
int init_Man_class() { return 1; }
int init_Allyheli_class() { return 1; }
int init_Aircraft_class() { return 1; }

void read_eniheli_data() {}
void read_allyheli_data() {}
void read_aircraft_data() {}
void free_eniheli_types() {}
void free_allyheli_types() {}
void free_aircraft_data() {}
void free_eniheli_acps() {}
void free_allyheli_acps() {}

int build_pathnet() { return 1; }

// Stand-in for the path network: links are records kept in a list; the
// junction nodes are not made.
PathnetDistances pathnet_distances{40960, 49152, 16384};

namespace {
std::vector<PnetLink*>* links = nullptr;
constexpr int PNET_CHAIN_MAX = 1 << 20;  // a chain looping on itself ends here
}  // namespace

void init_pathnet() {
    pathnet_distances = PathnetDistances{40960, 49152, 16384};
    if (links == nullptr) links = new std::vector<PnetLink*>;
}

PnetLink* create_pnet_link(int32_t waypoint) {
    if (object_data(waypoint) == nullptr) return nullptr;
    Symbol* join = getsym("pnet_join");
    Symbol* previous = getsym("pnet_previous");
    if (send1(waypoint, previous) != 0) return nullptr;
    init_pathnet();
    auto* link = new PnetLink{nullptr, nullptr, waypoint, waypoint, 0};
    int32_t at = waypoint;
    for (int steps = 0; at != 0 && steps < PNET_CHAIN_MAX; ++steps) {
        link->end_waypoint = at;
        at = static_cast<int32_t>(send2(at, join, reinterpret_cast<intptr_t>(link)));
    }
    links->push_back(link);
    placeholder_call("create_pnet_link %d %d", waypoint, link->end_waypoint);
    return link;
}

void delete_pnet_link(PnetLink* link) {
    if (link == nullptr || links == nullptr) return;
    const auto it = std::find(links->begin(), links->end(), link);
    if (it == links->end()) return;
    placeholder_call("delete_pnet_link %d %d", link->start_waypoint, link->end_waypoint);
    links->erase(it);
    delete link;
}

const std::vector<PnetLink*>& pnet_links() {
    static const std::vector<PnetLink*> none;
    return links != nullptr ? *links : none;
}

void free_pathnet() {
    if (links == nullptr) return;
    for (PnetLink* link : *links) delete link;
    delete links;
    links = nullptr;
}

void draw_threat_debug_overlay() { placeholder_call("draw_threat_debug_overlay"); }
void free_eniheli_targets() { placeholder_call("free_eniheli_targets"); }

void kill_unit(Symbol*, int32_t) {}


// Stand-in for the AI forces' radio commands and debug services, recorded.
void set_radio_channel(int32_t channel) { placeholder_call("set_radio_channel %d", channel); }
void command_set_lead_pair(int32_t pair) { placeholder_call("command_set_lead_pair %d", pair); }
void command_start_engines() { placeholder_call("command_start_engines"); }
void radio_broadcast_wait() { placeholder_call("radio_broadcast_wait"); }
void radio_broadcast_follow_briefing() { placeholder_call("radio_broadcast_follow_briefing"); }
void radio_broadcast_help_pair_x(int32_t pair) { placeholder_call("radio_broadcast_help_pair_x %d", pair); }
void radio_broadcast_follow_me() { placeholder_call("radio_broadcast_follow_me"); }
void radio_broadcast_ignore_non_threat() { placeholder_call("radio_broadcast_ignore_non_threat"); }
void radio_broadcast_suppress_current_tgt() { placeholder_call("radio_broadcast_suppress_current_tgt"); }
void radio_broadcast_engage_players_tgt() { placeholder_call("radio_broadcast_engage_players_tgt"); }
void radio_broadcast_engage_priority_level(int32_t level) {
    placeholder_call("radio_broadcast_engage_priority_level %d", level);
}
void radio_broadcast_status_request() { placeholder_call("radio_broadcast_status_request"); }
void radio_broadcast_pair_location() { placeholder_call("radio_broadcast_pair_location"); }
void radio_allyheli_position() { placeholder_call("radio_allyheli_position"); }
void leader_goto_next_acp() { placeholder_call("leader_goto_next_acp"); }
void leader_goto_prev_acp() { placeholder_call("leader_goto_prev_acp"); }
void leader_goto_final_acp() { placeholder_call("leader_goto_final_acp"); }
void commander_switch_formation(int32_t formation) {
    placeholder_call("commander_switch_formation %d", formation);
}
void add_eniheli_target(int32_t helicopter, int32_t priority) {
    placeholder_call("add_eniheli_target %d %d", helicopter, priority);
}
void new_f15_flyby(int32_t side, int32_t unused) { placeholder_call("new_f15_flyby %d %d", side, unused); }
void new_air_strike(const int32_t* position, int32_t unused) {
    placeholder_call("new_air_strike %d %d %d %d", position[0], position[1], position[2], unused);
}
int32_t last_ai_aircraft() { return placeholder_world.ai_aircraft; }
int32_t wingman_commander() { return placeholder_world.commander; }
int32_t designated_helicopter() { return 0; }
int32_t commander_route_length() { return 0; }
const int32_t* commander_route_point(int32_t) { return nullptr; }

// Stand-ins for the helicopter's AI widget and the target and radar lists:
// the widget's field only; the rest recorded.
void setup_aiwidget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    if (!declare_field(object_class, "AIWIDGET", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "AIWIDGET", object_class->name, __FILE__,
             __LINE__);
}
void remove_eniheli_target(int32_t helicopter) { placeholder_call("remove_eniheli_target %d", helicopter); }

// The AI override setting starts NONE.
int32_t ai_override = 2;

// Stand-ins for the units' weapon range and engagement: what a test set.
int32_t placeholder_unit_range = 0;
int32_t placeholder_engaging_unit = 0;
int32_t unit_weapon_range(int32_t) { return placeholder_unit_range; }
int32_t unit_is_engaging(int32_t unit) { return unit != 0 && unit == placeholder_engaging_unit ? 1 : 0; }

// Stand-in for infantry's transit: recorded.
void man_set_in_transit(int32_t unit, int32_t in_transit) {
    placeholder_call("man_set_in_transit %d %d", unit, in_transit);
}
void grall_read_old_param_file(int32_t unit, FileHandle*, const char* first_word) {
    placeholder_call("grall_read_old_param_file %d %s", unit, first_word);
}
