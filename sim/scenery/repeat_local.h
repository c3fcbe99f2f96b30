// What the repeated-scenery sources share: a Repeat's instance record, the
// grid's storage and the message names.
#pragma once

#include <cstdint>
#include <string>

#include "sim/objects/a_mobile.h"
#include "sim/objects/datawidg.h"
#include "sim/scenery/repeat.h"

struct ShapeLOD;
struct Symbol;

// The names a Repeat keeps for the population file, of any length.
struct RepeatNames {
    std::string shatter = "DEFAULT";
    std::string ambient = "DEFAULT";
};

struct RepeatData {
    AMobileData amobile;
    DataWidget widget;
    ShapeLOD* normal_shape;
    ShapeLOD* dead_shape;
    block_record* current;  // the placement shown now; none before the first
    List* population;       // block_record pointers, only while a population file is written
    RepeatNames* names;     // owned; none until first set
    int32_t persistent;     // 1: read from a population file (or a copy of one)
    int32_t detail_threshold;
};

inline constexpr uint32_t RENDER_HIDDEN = 0x04;

// The instance of a Repeat (or of a class derived from it); none otherwise.
RepeatData* repeat_data(int32_t id);
// The kept names, made on first use (never none for a Repeat).
RepeatNames& repeat_names(RepeatData& data);

struct RepeatMessages {
    Symbol* repeat_object_update;
    Symbol* copy_object;
};
extern RepeatMessages repeat_messages;

// Grid storage: one list of block_record pointers per block, none without
// a grid.
List** repeat_block_lists();
int32_t repeat_block_count();

// Location records of the block allocator.
location_record* new_location_record(int32_t x, int32_t y, int32_t z, const Matrix& matrix, int32_t damage);
void free_location_record(location_record* record);
// Frees the records of a list of location_record pointers, keeping the list.
void empty_location_list(List* list);
// Frees every record left in a list of location_record pointers and the list.
void free_location_list(List* list);

struct FileHandle;
// The entries of an open population file, each placed; a malformed entry
// ends the read (what came before it stays). The number of objects made.
int read_populate_entries(FileHandle* file);
// Appends a location record per line of a location file in the shatter
// directory: three whole numbers (metres) x, y, z. A file that cannot be
// opened gives nothing; reading stops at the first line that is not three
// numbers.
void read_location_file(const char* name, List* list);
