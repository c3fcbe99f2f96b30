// Roads: Wpt waypoints chained from one end of a road to the other, and Road
// pieces, one per segment between consecutive waypoints. A hit on a piece
// splits it around the impact (new waypoints and pieces) or, for a short
// piece that still has its shape, cuts the path network at that segment.
// Groundob is a static ground object with a block of ground data; Minimal
// the smallest world-file class (no position, shape or world membership),
// the parent of Wpt.
//
// Positions are world units (1/1024 m).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct PnetLink;

inline constexpr int MINIMAL_BODY_MAX = 1024;  // characters between the parentheses
inline constexpr int GROUND_DATA_VALUES = 12;

struct MinimalData {
    BaseData base;
    int32_t base_value;
};

struct WptData {
    MinimalData minimal;
    PnetLink* link;  // none until the network is built
    int32_t previous, next, road;
    int32_t first_distance;  // units
    int32_t link_value;
    int32_t chain_distance;  // units
};

struct GroundobData {
    AWorldData aworld;
    int16_t count;
    int32_t values[GROUND_DATA_VALUES];
};

struct RoadData {
    AWorldData aworld;
    int16_t point_count, corner_count;
    int32_t start[3], end[3];  // relative to the position
    int32_t corners[4][3];     // 0 and 3 at the start, 1 and 2 at the end
    int32_t start_waypoint;
};

extern ClassRecord* class_minimal;
extern ClassRecord* class_groundob;
extern ClassRecord* class_wpt;
extern ClassRecord* class_road;

int init_minimal_class();
int init_groundob_class();
int init_wpt_class();
int init_road_class();

MinimalData* minimal_data(int32_t id);
WptData* wpt_data(int32_t id);
GroundobData* groundob_data(int32_t id);
RoadData* road_data(int32_t id);

// Waypoints that start a chain, the last read first.
const std::vector<int32_t>& wpt_start_list();
// The approximate distance: the largest coordinate difference plus a
// quarter of each of the other two.
int64_t road_distance(const int32_t* a, const int32_t* b);
