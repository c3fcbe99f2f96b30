// Repeated scenery. One Repeat object stands for one kind of scenery object
// (shapes, strength, armour, sounds) and owns many placements, filed under
// the 2000 m blocks of the area's repeat block grid. Only the 5 x 5 blocks
// around the viewer are shown: when the viewer changes block, the placements
// of the blocks that came into that window are handed to their owners, which
// move there. Damage is kept in the placement, so a wreck stays a wreck.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/lists.h"

struct FilePath;

// One placement on its way into the grid (location files, grid generator,
// population file, cluster lines). Kept in lists of pointers.
struct location_record {
    int32_t x, y, z;  // world units
    Matrix matrix;
    int32_t damage;
};

// A placement filed in a block: its owner and where and how it stands.
struct block_record {
    int32_t owner;  // Repeat id; 0 none
    location_record location;
};

inline constexpr int32_t REPEAT_BLOCK_SIZE = 2048000;  // 2000 m
inline constexpr int32_t REPEAT_WINDOW_HALF = 2;       // 5 x 5 blocks
inline constexpr int32_t REPEAT_INDESTRUCTIBLE = 900;  // strength at or above: never damaged
// Placements one Repeat takes from one source (location file, grid
// generator, population entry): a file's further ones are dropped, the grid
// generator keeps an even share of its points. Spreading walks the whole
// list once per copy, so this bounds the work an outside file can ask.
inline constexpr int32_t REPEAT_PLACEMENTS_MAX = 8192;

// The area's grid. No grid (blocks_per_side 0) for an area without one.
struct RepeatGrid {
    int32_t grid_size = 0;
    int32_t x_origin = 0;
    int32_t z_origin = 0;
    int32_t block_size = 0;
    int32_t blocks_per_side = 0;
    std::string cluster_directory;  // "cluster\\utah"...
    FilePath* cluster_path = nullptr;
};

const RepeatGrid& repeat_grid();
// Block index of a point, -1 outside the grid (or no grid).
int32_t repeat_block_of(int32_t x, int32_t z);
// The list of block_record pointers of one block (none outside).
List* repeat_block_list(int32_t block);
// Set by setup_cluster, cleared by free_repeat_blocks and a cluster ":Write".
extern int32_t clusters_placed;

struct ClassRecord;
extern ClassRecord* class_repeat;

int init_repeat_class();
// The ground tilt of height_change (object, height): the object is turned to
// lie on the terrain under it and set on it; nothing where there is no
// terrain. Shared by the classes that stand on the ground the same way.
intptr_t ground_tilt_height_change(int32_t id, intptr_t height, intptr_t, intptr_t, intptr_t);

void setup_repeat_blocks(int32_t area);
void free_repeat_blocks();
void update_repeat_objects();

// Spread a list of location_record pointers of one Repeat over the grid;
// the list is empty afterwards.
void normal_inform_blocks_about_object(int32_t object, List* list);
void dense_inform_blocks_about_object(int32_t object, List* list);

// Appends about count grid locations with accumulating random headings.
void make_random_locations(List* list, int32_t count);

// Population file. Returns 1 when read; 0 when repeat scenery is off or
// the file cannot be opened.
int load_populate_file(const char* name, const FilePath* directory);
void save_populate_file(const char* name, const FilePath* directory, int all);

// Fields of a Repeat the cluster lines set.
void set_repeat_detail_threshold(int32_t object, int32_t threshold);
