// The AI forces and the threat model until they are built:
// class inits succeed, tables are empty, commands are logged.
#pragma once

#include <cstdint>
#include <vector>

struct Matrix;

#include "sim/ai/voice_messages.h"  // the radio voice queue, for its callers
#include "sim/ai/eniheli.h"         // the enemy helicopters, their tables and target list
#include "sim/ai/radio.h"           // the radio commands and the commander, for their callers
#include "sim/ai/aircraft.h"        // aircraft, fly-bys and bombers, for their callers
#include "sim/ai/bomber.h"

struct Symbol;

int init_Allyheli_Command_class();
int init_Grall_class();
int init_Grartil_class();
int init_Grartic_class();
int init_Man_class();
int init_Allyheli_class();

// Unit type tables and route lists.
void read_allyheli_data();
void free_allyheli_types();
void free_allyheli_acps();

// The road path network (0 when it cannot be built).
int build_pathnet();
// The road path network: its distances (world units) and links. A link runs
// along the waypoint chain from a waypoint without a previous one; making it
// sends each waypoint of the chain "pnet_join" (link), which answers the
// next waypoint (0 at the end). The links made are kept in order.
struct PnetLink {
    void* start_node;
    void* end_node;
    int32_t start_waypoint;
    int32_t end_waypoint;
    int32_t link_value;
};
struct PathnetDistances {
    int32_t cut_reach, split_minimum, crater_half;
};
extern PathnetDistances pathnet_distances;
void init_pathnet();
PnetLink* create_pnet_link(int32_t waypoint);  // none when the waypoint has a previous one
void delete_pnet_link(PnetLink* link);
// The links alive, oldest first; freed by free_pathnet.
const std::vector<PnetLink*>& pnet_links();
void free_pathnet();

void kill_unit(Symbol* name, int32_t value);

// ---- AI forces ----------------------------------------------------------------------
void radio_allyheli_position();
// The mission is told that an air strike's bomber finished its runs.
void bomb_run_completed(int32_t bomber);
// The allied helicopters' commander for a mission set-up (bound to
// "Allyheli_Commander"); none is made yet: 0, recorded.
int32_t new_allyheli_commander();

// The AI override setting (0 IGNORE, 1 SEE, 2 NONE).
extern int32_t ai_override;

// ---- what the co-pilot/gunner asks of a ground unit or enemy helicopter
// until the units are built: the longest range of its weapons (world units,
// from the ground weapon table) and whether it is engaging. The stand-ins
// answer the values a test set (0 at start).
int32_t unit_weapon_range(int32_t unit);
int32_t unit_is_engaging(int32_t unit);
extern int32_t placeholder_unit_range;
extern int32_t placeholder_engaging_unit;

// ---- infantry until it is built: a man waits out of sight for his squad's
// popup (in transit) or leaves it (recorded).
struct FileHandle;
void man_set_in_transit(int32_t unit, int32_t in_transit);
// The squad leader's services and debug stepping (sim/ai/sarge.h).
#include "sim/ai/sarge_services.h"
// The armed vehicles' older parameter format, read from its first word on.
void grall_read_old_param_file(int32_t unit, FileHandle* file, const char* first_word);
