// What the mission start calls of the repeated scenery and its clusters
// (declared again here: sim/scenery's headers forward-declare List, which
// cannot meet the engine's list header in one file). Stand-ins in
// scenery_placeholder.cpp until the scenery lands.
#pragma once

#include <cstdint>

struct FilePath;

// The population file of the repeated scenery; 1 when read.
int load_populate_file(const char* name, const FilePath* directory);
// Reads and places the cluster files the world's Cluster objects name.
void setup_cluster();
int init_cluster_class();
