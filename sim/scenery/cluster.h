// Scenery clusters. A cluster file describes a group of scenery objects
// around its own origin; Cluster objects of a world file place such groups.
// At mission start every cluster file is read once and each of its lines
// becomes a Repeat whose placements are that line at every Cluster naming
// the file. Cluscalc is a data-preparation object that walks an area and
// writes Cluster lines for suitable grid points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FilePath;

// One Cluster object of a world file: where its group stands and how it is
// turned.
struct cluster_instance {
    int32_t x, y, z;  // world units
    int32_t heading;  // 16-bit angle
};

// One cluster file named by the world file and every Cluster placing it.
// The name comes from data and may be of any length.
struct cluster_record {
    std::string name;  // compared exactly
    std::vector<cluster_instance> instances;
};

int init_cluster_class();
int init_cluscalc_class();

void register_cluster_instance(const char* name, int32_t cluster_object, int32_t heading);
// Reads every registered cluster file, places its lines and marks the
// clusters placed (the repeat frame update requires it).
void setup_cluster();
// Places every line of the record's file at each of its instances.
void read_cluster_file(const cluster_record& record);
// New Repeat id for a cluster line, or 0 when its filters exclude it.
int32_t make_cluster_repeat(const char* name, const char* body);

// The records waiting for setup_cluster, in the order of their first
// registration.
const std::vector<cluster_record>& pending_cluster_records();
// Drops the pending records unread (a world given up before its set-up).
void clear_cluster_records();

// Cluscalc's module state: the object at work (0 none) and its area.
struct CluscalcArea {
    int32_t area;
    int32_t grid_size;  // world units
    int32_t x_origin, z_origin;
    int32_t cells_per_side;
    const char* output_name;
};
int32_t current_cluscalc();
const CluscalcArea& cluscalc_area();
// Where the output file goes: none (the default) is the user directory.
void set_cluscalc_output_path(const FilePath* path);
// 1 when the object's walk has finished and its file was written.
int cluscalc_done(int32_t id);
// Grid points kept and points turned down so far.
int32_t cluscalc_kept(int32_t id);
int32_t cluscalc_rejected(int32_t id);
