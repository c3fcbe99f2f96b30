// Enemy helicopters: the `Eniheli` class, its type table ("eniheli.dat"),
// the six groups that fly a shared route (".eni" route files and their
// state copy "acps.eni"), the list of targets they hunt, and the two
// network letters that mirror them on other machines.
//
// Units: positions and heights in world units (1024 a metre); route speeds
// in route-point units (file value x 5); waits in centiseconds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/aiheli_body.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/command.h"

struct ClassRecord;
struct FilePath;

inline constexpr int32_t ENIHELI_GROUPS = 6;
inline constexpr int32_t ENIHELI_MEMBERS = 6;
inline constexpr int32_t ENIHELI_SLOTS = 2;  // 0 gun, 1 missile
inline constexpr int32_t ENIHELI_TYPE_NAME_SIZE = 12;  // the instance's copy, with its terminator
inline constexpr int32_t ENIHELI_ROUTE_NEAR = 512000;   // 500 m: the leader's wait runs within it

// One type of "eniheli.dat": the rows both helicopter type files hold,
// then its guidance and weapons.
struct EniheliType : AiHeliType {
    int32_t guidance = 0;
    std::array<int32_t, ENIHELI_SLOTS> weapon_system{-1, -1};
    std::array<int32_t, ENIHELI_SLOTS> min_range{};  // world units
    std::array<int32_t, ENIHELI_SLOTS> ammunition{};  // -1 unlimited
};

// One point of a group's route.
struct EniheliAcp {
    int32_t x = 0, y = 0, z = 0;  // y always 0
    int32_t height = 0;
    int32_t speed = 0;  // file value x 5
    int32_t wait = 0;   // cs
    int32_t attack = 0;  // 1 ON
    int32_t number = 0;  // 1-based
};

// One of the six groups.
struct EniheliGroup {
    bool has_route = false;  // the route file gave this group (its route may be empty)
    std::vector<EniheliAcp> route;
    int32_t current = -1;  // index into the route, -1 until first used
    int32_t wait_timer = 0;
    int32_t member_count = 0;
    std::array<int32_t, ENIHELI_MEMBERS> members{};
    std::array<std::array<int32_t, 3>, ENIHELI_MEMBERS> formation{};  // degrees, metres, 0
    FormationReference reference{};
};

// ---- types ("eniheli.dat" in the data directory) -----------------------------------
void read_eniheli_data();
// The same from a file of the directory (tests and tools).
void read_eniheli_types(const FilePath* directory, const char* file_name);
void free_eniheli_types();
const std::vector<EniheliType>& eniheli_types();
// The type of that exact name; none when no type has it.
const EniheliType* find_eniheli_type(const char* name);

// ---- routes ------------------------------------------------------------------------
// Frees every route, reads `file_name` from `directory`, writes "acps.eni"
// into `copy_directory` when one is given, then empties every group's
// members. Answers 1.
int init_eniheli_acps(const char* file_name, const FilePath* directory, const FilePath* copy_directory);
// The same without the copy.
int read_eniheli_acps(const char* file_name, const FilePath* directory);
void write_eniheli_acps(const char* file_name, const FilePath* directory);
void free_eniheli_acps();
int32_t eniheli_group_count();
EniheliGroup& eniheli_group(int32_t group);  // 0..5

// ---- the target list ---------------------------------------------------------------
struct EniheliTarget {
    int32_t object = 0;
    int32_t priority = 0;
    int32_t attackers = 0;
};
void add_eniheli_target(int32_t object, int32_t priority);
void remove_eniheli_target(int32_t object);
void free_eniheli_targets();
std::vector<EniheliTarget>& eniheli_targets();

// The best entry for this helicopter (index into the list), -1 none.
// `detect` answers the detection distance of a listed object, 0 unseen.
template <typename Detect>
int32_t choose_eniheli_target(const std::vector<EniheliTarget>& list, Detect&& detect) {
    int32_t best = -1, best_distance = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const EniheliTarget& e = list[i];
        if (e.object == 0) continue;
        const int32_t d = detect(e.object);
        if (d == 0) continue;
        bool take = best < 0;
        if (!take) {
            const EniheliTarget& b = list[static_cast<size_t>(best)];
            if (e.priority == b.priority)
                take = e.attackers < b.attackers || (e.attackers == b.attackers && d < best_distance);
            else
                take = e.priority != 0;
        }
        if (take) best = static_cast<int32_t>(i), best_distance = d;
    }
    return best;
}

// ---- the class ---------------------------------------------------------------------
extern ClassRecord* class_eniheli;
int init_Eniheli_class();
// A helicopter of that type standing on the terrain at the position's x, z
// facing `face`; 0 when none can be made.
int32_t new_eniheli(const char* type_name, const int32_t* position, const int32_t* face);

// ---- network letters ---------------------------------------------------------------
inline constexpr int32_t ENIHELI_GHOST_LETTER = 19;
inline constexpr int32_t ENIHELI_GHOST_LETTER_LENGTH = 116;
inline constexpr int32_t AI_HELI_UPDATE_LETTER = 60;
inline constexpr int32_t AI_HELI_UPDATE_LETTER_LENGTH = 36;
inline constexpr int32_t ENIHELI_GHOST_SILENCE = 4500;  // cs, after the announcement
inline constexpr int32_t AI_HELI_UPDATE_SILENCE = 6000; // cs, after an update
inline constexpr int32_t AI_HELI_SNAP_METRES = 75;
inline constexpr int32_t AI_HELI_MEET_TIME = 200;  // cs

// Letter 19 of a local helicopter (false for a ghost or one whose names do
// not fit the letter).
bool fill_eniheli_letter(int32_t id, uint8_t* letter);
// The ghost it describes; 0 (no ghost) for a short letter, side 3, an
// object type outside the table, a name without its terminator or a shape
// or type that is not there.
int32_t new_eniheli_ghost(const uint8_t* letter, int32_t length);
// Letter 60 of a local AI helicopter.
bool fill_ai_heli_update_letter(int32_t id, uint8_t* letter);
// Letter 60 applied to a ghost; 0 when ignored.
int32_t apply_ai_heli_update(int32_t id, const uint8_t* letter, int32_t length);
int32_t ai_heli_update_letter(const uint8_t* letter, int32_t length);
