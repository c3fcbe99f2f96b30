/*
 * Holds the flight's route as copies owned by a list. Appending takes each id from num_acps and
 * lookups are bounded by that same count, so list and count must change together.
 */
#include "sim/ai/acps.h"

#include <cstring>
#include <memory>
#include <vector>

int32_t num_acps = 0;
int32_t route_start[3] = {0, 0, 0};
char sop_formation[16] = "TRANSIT";
char alt_sop_formation[16] = "TRANSIT";

namespace {
std::vector<std::unique_ptr<Acp>> route;

// Same order as AcpAction, because the position found is the action's value: "LAND" gives 2.
constexpr const char* ACTION_NAMES[] = {
    "TRANSIT", "ATTACK", "LAND", "DEPLOY_MEN", "WAIT_FOR_MEN",
    "WAIT_FOR_VORTAK", "PICKUP_VORTAK", "PUTDOWN_VORTAK",
};
}  // namespace

void init_acp_list() {
    route.clear();
    num_acps = 0;
}

void free_acp_list() { init_acp_list(); }

Acp* acp_at(int32_t i) {
    if (i < 0 || i >= num_acps) return nullptr;
    return route[static_cast<size_t>(i)].get();
}

Acp* append_acp(const Acp& point) {
    if (num_acps >= MAX_ACPS) return nullptr;
    // Each point has its own allocation, so pointers handed out stay valid while the list grows.
    route.push_back(std::make_unique<Acp>(point));
    route.back()->id = num_acps++;
    return route.back().get();
}

int32_t get_acp_action_index(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(ACTION_NAMES)); ++i)
        if (std::strcmp(name, ACTION_NAMES[i]) == 0) return i;
    return -1;
}
