// The threat model: the world-block grid (every game object filed by block
// and side), the world threat lists (all objects, and one per side), and the
// single `Threat` object named by the symbol "Threater", which answers range
// and detection queries, keeps the radar emitters that are on, the threat
// lists of the player-side helicopters and the results record written to
// "result.dat".
//
// Positions are world units (1/1024 m); times centiseconds.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct FileHandle;
struct FilePath;

inline constexpr int THREAT_SLOTS = 6;
inline constexpr int THREAT_RESULT_ROWS = 6;
inline constexpr int THREAT_RESULT_COLUMNS = 12;  // the row value, then eleven counters
// A unit that `inform` has put on some helicopter's threat list.
inline constexpr uint32_t ON_THREAT_LISTS = 0x1000;
// Within this of a registered helicopter a unit is on its threat list (8000 m).
inline constexpr int32_t THREAT_INFORM_RANGE = 8192000;

// The block lists in a block, by list selector.
enum : int32_t { BLOCK_SIDE0 = 0, BLOCK_SIDE1 = 1, BLOCK_SIDE2 = 2, BLOCK_ALL = 3 };

struct ThreatResults {
    int32_t header;
    int32_t rows[THREAT_RESULT_ROWS][THREAT_RESULT_COLUMNS];
    int32_t active_total;  // cs
    int32_t active_since;  // game time, 0 = no squad active
    List* active_squads;   // squad leaders
};

struct ThreatData {
    AWorldData aworld;
    int32_t reserved1, reserved2;
    int32_t heli_count;  // 0..THREAT_SLOTS
    int32_t selected_weapon[THREAT_SLOTS];
    int32_t reserved3[THREAT_SLOTS];
    int32_t assigned_flag[THREAT_SLOTS];
    int32_t weapon_technology[THREAT_SLOTS];
    int32_t assigned_threat[THREAT_SLOTS];
    int32_t assigned_time[THREAT_SLOTS];      // game time
    int32_t assigned_distance[THREAT_SLOTS];  // units of 8 m, helicopter to threat
    int32_t heli[THREAT_SLOTS];
    List* threat_list[THREAT_SLOTS];
    List* man_list;   // entries of ThreatManEntry
    List* radar_list; // emitters switched on
    int32_t man_count;
    ThreatResults results;
};

struct ThreatManEntry {
    int32_t sequence, value;
};

// The Threat's messages (senders find it through "Threater"):
//   inform (unit, flag)            the unit onto the threat lists of the helicopters within 8000 m
//   outform (unit)                 the unit off every list, its assignment and the radar list
//   get_target_id (heli)           the threat assigned to the helicopter's slot, 0 none
//   radar_inform (emitter, on)     the radar list
//   setup_heli_list (heli)         registers a player-side helicopter (at most six)
//   set_weapon_selected (heli, weapon 0..3)
//   setup_man_list (value)
//   get_best_target (asker, unused, range, technology 0, 1 or 4)
//   vortak_assigned_threat (heli, threat or 0)
//   get_targets_in_range (const Vector* position, range, selector, List* result): the count appended
//   can_scan_threat (observer, target, guidance system index, easy flag): the coarse distance, 0 unseen
extern ClassRecord* class_threat;

// Game start: the class, its message names and the four world threat lists
// (emptied when they exist).
int init_Threat_class();
ThreatData* threat_data(int32_t id);

// ---- the world-block grid ------------------------------------------------------------

// Grid settings of a mission area (1, 3 and 4 have a grid; 2 has none; any
// other number keeps what was set before). Before any area there is no grid.
void setup_world_blocks(int32_t area);
// The settings in force: block size and origin in world units, blocks per side.
struct WorldBlockSettings {
    int32_t size, origin_x, origin_z, count;
};
WorldBlockSettings world_block_settings();
// bx + bz x count, or -1 outside the grid or without one.
int32_t get_block_index(int32_t x, int32_t z);
// Appends the index of every block overlapping the square of half-side r
// around (x, z): rows in ascending z, columns in ascending x.
void get_blocks_in_range(int32_t x, int32_t z, int32_t r, List* list);
// 1 when filed (removed); 0 without a grid or outside it. The first filing
// of an object also puts it on the world threat lists (all, and its side's).
int32_t add_obj_to_block(int32_t id, int32_t block, int32_t side);
int32_t remove_obj_from_block(int32_t id, int32_t block, int32_t side);
// selector BLOCK_SIDE0..BLOCK_ALL; none without a grid or outside it.
List* get_objs_on_block(int32_t block, int32_t selector);

// ---- the world threat lists ----------------------------------------------------------

List* get_threat_all_list();
List* get_threat_side_list(int32_t side);  // 0, 1 or 2; none otherwise
List* get_threat_side1_list();
List* get_threat_side2_list();
// Takes the object off the all-objects list and the side lists.
void remove_from_threat_lists(int32_t id);
// Takes every object that no longer exists off the four lists.
void purge_threat_lists();

// ---- the Threat object and its queries -----------------------------------------------

// The instance data of the player's helicopter ("Vortak1"), or none.
void* get_player_heli_data();
// Makes, initialises and returns the Threat ("Threater" names it).
int32_t new_threater();
void init_threater(int32_t id);
// Whether some object that `get_targets_in_range` would offer at `at` also
// passes `match`. The match is tried first on every object filed in range,
// so a cheap one (no messages) spares the offer's own tests for the rest.
using TargetMatch = bool (*)(int32_t id, const void* context);
bool any_target_in_range(const Vector& at, int32_t range, int32_t selector, TargetMatch match, const void* context);
// (observer, target, range, easy flag, elevation value, air check): 1 when
// the observer can detect the target.
int32_t can_detect(int32_t observer, int32_t target, int32_t range, int32_t easy, int32_t horizon, int32_t air_check);
// Squad leaders become active and inactive: the results' activity time.
void threat_add_active_squad(int32_t squad);
void threat_remove_active_squad(int32_t squad);
// Writes the Threater's results record to the named file in the user
// directory (a temporary file renamed into place).
void write_results_file(int32_t threater, const char* file_name);
// The results record's text (as "result.dat" and the snapshot hold it).
int write_threat_results(FileHandle* file, ThreatResults& results);

// ---- the debug overlay ---------------------------------------------------------------

// The controls' "target_info" switch (the overlay's own while none is bound).
extern int32_t* threat_debug_switch;
// Each flight frame, while the switch is on: brackets under the enemy's
// moving units with their positions, the distance of those off screen,
// and the selected squad's overlay (`detail_debug_overlay` at 20, 60).
void draw_threat_debug_overlay();
