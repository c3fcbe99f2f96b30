// The formation list: named formations of the player's flight, read at
// start-up and kept for the whole run.
#pragma once

#include <cstdint>

inline constexpr int32_t FORMATION_SLOTS = 6;

struct FormationSlot {
    int32_t slot;      // 0 the leader
    int32_t angle;     // degrees: 0 ahead of the leader, 90 to its right
    int32_t distance;  // from the leader
};

struct Formation {
    char name[20];  // at most 15 characters
    int32_t id;
    FormationSlot slots[FORMATION_SLOTS];
};

// The formations in file order.
int32_t formation_count();
Formation* formation_at(int32_t i);
// The formation of that exact name, none when there is none.
const Formation* find_formation(const char* name);
// Appends a copy; its id is kept as given.
Formation* append_formation(const Formation& formation);
// Frees the records; the count becomes 0.
void free_formations();

struct FileHandle;

inline constexpr int32_t MAX_FORMATIONS = 64;
// A slot's distance and angle that its users can turn and scale.
inline constexpr int32_t FORMATION_DISTANCE_LIMIT = 100000;
inline constexpr int32_t FORMATION_ANGLE_LIMIT = 360;

// Reads "formatn.ftn" ("FORMATION FILE MK2") from the data directory into
// the formation list, replacing it; answers 1. A missing or malformed file,
// or one without a formation named exactly "TRANSIT", is a fatal stop.
int init_forms();
// The same from a file already open (its name for the messages).
void read_formations(FileHandle* file, const char* file_name);
