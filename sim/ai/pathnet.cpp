// The road path network: links along waypoint chains, nodes where road
// ends meet.
#include "sim/ai/pathnet.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"

// Builds a graph of the roads and keeps it in two lists. build_pathnet takes the start waypoints
// from the installed hook and create_pnet_link turns each into a link: it walks the chain by
// messages, tells the waypoints their link and distance, then attaches the link to a node at
// either end. A node stores no position; it is read from the node's first link, so a node can be
// matched by position only while it holds one. The lists own their objects, and pointers handed
// out die with delete_pnet_link or free_pathnet.
PathnetDistances pathnet_distances{40960, 49152, 16384, 4096, 8192, 512000, 51200000};
std::vector<int32_t>* (*pathnet_road_starts)() = nullptr;

namespace {

std::vector<PnetLink*> links;
std::vector<PnetNode*> nodes;

struct PnetMessages {
    Symbol *previous, *next, *join;
};

const PnetMessages& messages() {
    static const PnetMessages m{getsym("pnet_previous"), getsym("pnet_next"), getsym("pnet_join")};
    return m;
}

int32_t next_waypoint(int32_t waypoint) { return static_cast<int32_t>(send1(waypoint, messages().next)); }

// The chain from a road's start, checked whole before any waypoint is told
// of a link: every waypoint has data and none comes round again. Empty when
// the chain fails.
std::vector<int32_t> road_chain(int32_t start) {
    std::vector<int32_t> chain;
    std::unordered_set<int32_t> seen;
    for (int32_t w = start; w != 0; w = next_waypoint(w)) {
        // insert reports false for a waypoint already seen, which is what ends the walk on a
        // circular chain.
        if (object_data(w) == nullptr || !seen.insert(w).second) return {};
        chain.push_back(w);
    }
    return chain;
}

// Each waypoint gets the distance before its own gap is added: gaps of 100 and 250 send 0, 100 and
// 350, and the link's length becomes 350.
void join_chain(const std::vector<int32_t>& chain, PnetLink* link) {
    int64_t length = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        // The sum runs in 64 bits and is capped at the int32_t maximum, so a very long road cannot
        // wrap to a negative distance.
        const int64_t so_far = std::min<int64_t>(length, std::numeric_limits<int32_t>::max());
        send3(chain[i], messages().join, reinterpret_cast<intptr_t>(link), static_cast<intptr_t>(so_far));
        if (i + 1 < chain.size()) length += object_delta_distance(chain[i], chain[i + 1], nullptr);
    }
    link->length = static_cast<int32_t>(std::min<int64_t>(length, std::numeric_limits<int32_t>::max()));
}

// The waypoints of a link forget it.
void unjoin_chain(const PnetLink* link) {
    // The chain is walked again from the link's start, so the link must still exist here.
    for (const int32_t w : road_chain(link->start_waypoint)) send3(w, messages().join, 0, 0);
}

// The match is exact, with no tolerance; a waypoint without base data matches nothing.
bool same_position(int32_t a, int32_t b) {
    const BaseData* p = base_data(a);
    const BaseData* q = base_data(b);
    return p != nullptr && q != nullptr && p->x == q->x && p->y == q->y && p->z == q->z;
}

// A new node comes back without links, and the caller must add one before the node has a position.
PnetNode* node_at(int32_t waypoint) {
    for (PnetNode* node : nodes)
        if (same_position(pnet_node_waypoint(node), waypoint)) return node;
    nodes.push_back(new PnetNode);
    return nodes.back();
}

// Takes out one entry only, so a link listed twice needs two calls.
void remove_once(std::vector<PnetLink*>& list, const PnetLink* link) {
    const auto it = std::find(list.begin(), list.end(), link);
    if (it != list.end()) list.erase(it);
}

void free_node_if_empty(PnetNode* node) {
    if (node == nullptr || !node->links.empty()) return;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    delete node;
}

}  // namespace

void init_pathnet() { pathnet_distances = PathnetDistances{40960, 49152, 16384, 4096, 8192, 512000, 51200000}; }

PnetLink* create_pnet_link(int32_t start) {
    if (object_data(start) == nullptr || send1(start, messages().previous) != 0) return nullptr;
    const std::vector<int32_t> chain = road_chain(start);
    if (chain.empty()) return nullptr;
    auto* link = new PnetLink{nullptr, nullptr, start, chain.back(), 0, 0};
    join_chain(chain, link);
    // The start node is found before the end node is made, so a road that
    // ends where it starts finds its own start node.
    link->start_node = node_at(start);
    link->start_node->links.push_back(link);
    link->end_node = node_at(link->end_waypoint);
    link->end_node->links.push_back(link);
    links.push_back(link);
    return link;
}

void delete_pnet_link(PnetLink* link) {
    const auto it = std::find(links.begin(), links.end(), link);
    // A pointer that is not in the list, null included, is ignored. The waypoints are not told;
    // unjoin_chain does that.
    if (it == links.end()) return;
    links.erase(it);
    // A node that is both ends holds the link twice: both go.
    remove_once(link->start_node->links, link);
    remove_once(link->end_node->links, link);
    free_node_if_empty(link->start_node);
    // With one node at both ends, the first call may already have deleted it.
    if (link->end_node != link->start_node) free_node_if_empty(link->end_node);
    delete link;
}

int32_t pnet_node_waypoint(const PnetNode* node) {
    if (node == nullptr || node->links.empty()) return 0;
    const PnetLink* first = node->links.front();
    return first->start_node == node ? first->start_waypoint : first->end_waypoint;
}

int build_pathnet() {
    std::vector<int32_t>* starts = pathnet_road_starts != nullptr ? pathnet_road_starts() : nullptr;
    // No hook or no list counts as success with nothing built.
    if (starts == nullptr) return 1;
    const size_t before = links.size();
    for (const int32_t start : *starts) {
        if (create_pnet_link(start) != nullptr) continue;
        // Undoes only this call's links, newest first, as create_pnet_link appends. The waypoints
        // are told before the delete because unjoin_chain reads the link.
        while (links.size() > before) {
            PnetLink* built = links.back();
            unjoin_chain(built);
            delete_pnet_link(built);
        }
        return 0;
    }
    // The list is emptied only on success; after a failure it keeps its entries.
    starts->clear();
    return 1;
}

const std::vector<PnetLink*>& pnet_links() { return links; }
const std::vector<PnetNode*>& pnet_nodes() { return nodes; }

void free_pathnet() {
    for (PnetLink* link : links) delete link;
    for (PnetNode* node : nodes) delete node;
    links.clear();
    nodes.clear();
}
