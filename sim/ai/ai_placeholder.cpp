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

int init_Allyheli_Command_class() { return 1; }
int init_Grall_class() { return 1; }
int init_Grartil_class() { return 1; }
int init_Grartic_class() { return 1; }
int init_Man_class() { return 1; }
int init_Allyheli_class() { return 1; }

void read_allyheli_data() {}
void free_allyheli_types() {}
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

void kill_unit(Symbol*, int32_t) {}


// Stand-in for the AI forces' debug services, recorded.
void radio_allyheli_position() { placeholder_call("radio_allyheli_position"); }
int32_t new_allyheli_commander() {
    placeholder_call("new_allyheli_commander");
    return 0;
}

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
