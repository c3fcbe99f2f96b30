// The road path network: every road (a chain of waypoints from one without
// a previous waypoint to its last) is a link with its length; road ends at
// exactly the same position share a node. The road code cuts the network
// when a road is damaged: it deletes the road's link and makes links for
// the pieces.
//
// The waypoints belong to the road code; the network reaches them by
// messages: "pnet_previous" (the previous waypoint), "pnet_next" (the next,
// 0 at the end) and "pnet_join" (link, distance from the road's start, in
// world units; a link of none forgets the link).
#pragma once

#include <cstdint>
#include <vector>

struct PnetLink;

struct PnetNode {
    std::vector<PnetLink*> links;  // a one-waypoint road's link is here twice
};

struct PnetLink {
    PnetNode* start_node;
    PnetNode* end_node;
    int32_t start_waypoint;
    int32_t end_waypoint;
    int32_t link_value;  // the start waypoint's road value
    int32_t length;      // world units, summed approximate distances
};

// World units. The road code reads the first three.
struct PathnetDistances {
    int32_t cut_reach, split_minimum, crater_half;
    int32_t near_node, step, far_reach, unlimited;
};
extern PathnetDistances pathnet_distances;

// The road code lists the waypoints that start a road; the network is
// built from them and empties the list. Installed by the road classes.
extern std::vector<int32_t>* (*pathnet_road_starts)();

void init_pathnet();
// 1 on success; 0 leaves the network empty.
int build_pathnet();
// None when the waypoint has no data or a previous waypoint, or when its
// chain holds a waypoint without data or comes back on itself.
PnetLink* create_pnet_link(int32_t start_waypoint);
void delete_pnet_link(PnetLink* link);
// The links alive, oldest first, and the nodes.
const std::vector<PnetLink*>& pnet_links();
const std::vector<PnetNode*>& pnet_nodes();
// The position of a node: the waypoint at its end of its first link.
int32_t pnet_node_waypoint(const PnetNode* node);
void free_pathnet();
