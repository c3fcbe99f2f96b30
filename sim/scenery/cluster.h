// Scenery clusters. A cluster file describes a group of scenery objects
// around its own origin; Cluster objects of a world file place such groups.
// At mission start every cluster file is read once and each of its lines
// becomes a Repeat whose placements are that line at every Cluster naming
// the file. Cluscalc is a data-preparation object that walks an area and
// writes Cluster lines for suitable grid points.
#pragma once

#include <cstdint>
#include <string>

struct List;

int init_cluster_class();
int init_cluscalc_class();

void register_cluster_instance(const char* name, int32_t cluster_object, int32_t heading);
// Reads every registered cluster file, places its lines and marks the
// clusters placed (the repeat frame update requires it).
void setup_cluster();
// New Repeat id for a cluster line, or 0 when its filters exclude it.
int32_t make_cluster_repeat(const char* name, const char* body);
