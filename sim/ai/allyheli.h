// Allied helicopters' commander: the single `Allyheli_Command` object, bound
// to "Allyheli_Commander", walks up to six allied helicopters along one
// shared route (the mission's ".ali" file, copied to "acps.ali"), decides
// when the formation moves on, gives each member its AI parameters and
// orders, lands them, puts down and takes up squads, waits for the player's
// flight, and lifts a downed helicopter on a cable and puts it down again.
//
// Positions are world units (1/1024 m); angles 1/65536 of a turn; times cs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai/aiheli_body.h"
#include "sim/ai/command.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct FilePath;

inline constexpr int32_t ALLYHELI_MEMBERS = 6;
inline constexpr int32_t ALLYHELI_STARTUP_HOLD = 3000;   // cs before the first orders
inline constexpr int32_t ALLYHELI_WAIT_TIME = 12000;     // cs a WAIT_FOR_VORTAK point holds
inline constexpr int32_t ALLYHELI_CABLE_OUT = 500;       // cable paid out when fully out
inline constexpr int32_t ALLYHELI_ATTACH_DROP = 10240;   // the drop at which the cable attaches
inline constexpr const char* ALLYHELI_STATE_COPY = "acps.ali";

// One type of "allyheli.dat": the rows both helicopter type files hold and
// its side. A name over 8 characters is read but cannot be announced to
// other players.
struct AllyheliType : AiHeliType {
    int32_t side = 0;  // 2 good, 1 bad, 0 neutral
};
// Read once at game start from the data directory (a second reading is
// fatal); freed at shutdown.
void read_allyheli_data();
void read_allyheli_types(const FilePath* directory, const char* file_name);
void free_allyheli_types();
const std::vector<AllyheliType>& allyheli_types();
const AllyheliType* find_allyheli_type(const char* name);

// One allied route point.
struct AllyAcp {
    int32_t x, y, z;  // y 0
    int32_t height;
    int32_t speed;   // the file's value x 5
    int32_t action;  // AcpAction, never ATTACK
    int32_t number;
    int32_t arrive_time, depart_time;  // planned, cs; kept and copied only
};

// The mission's allied route and its landing sets.
struct AllyRoute {
    int32_t start[3];
    std::vector<AllyAcp> points;
    int32_t finished;
    int32_t max_distance;  // metres
    std::array<std::array<int32_t, 3>, ALLYHELI_MEMBERS> formation;  // degrees, metres, 0
    int32_t file_loaded;
    std::array<std::array<int32_t, 2>, ALLYHELI_MEMBERS> file_landing;  // x, z
    int32_t file_radius;
    int32_t active;
    std::array<std::array<int32_t, 2>, ALLYHELI_MEMBERS> active_landing;
    int32_t active_radius;
    std::array<int32_t, ALLYHELI_MEMBERS> done;
};
extern AllyRoute ally_route;

// What an allied helicopter keeps for the commander (the "ALLYHELI" field of
// its class): squads are squad leader ids, 0 none.
struct AllyheliCrew {
    int32_t damage;         // strength units taken
    int32_t ground_height;  // under it, 0 where none
    int32_t distance;       // to the current point, kept by the commander
    int32_t prev_distance;
    int32_t downed;
    int32_t transport[2];
    int32_t recover[2];
    int32_t told[2];  // a squad to recover was told to board
    int32_t dying;
};
inline constexpr const char* ALLYHELI_CREW_FIELD = "ALLYHELI";
// The crew record of an allied helicopter; none for any other object.
AllyheliCrew* allyheli_crew(int32_t id);

struct AllyCommandData {
    AWorldData aworld;
    int32_t downed;    // 0 none
    int32_t carrier;   // 0 none
    int32_t attached;  // the cable
    int32_t count;
    std::array<int32_t, ALLYHELI_MEMBERS> members;  // slot 0 leads
    FormationReference reference;
    int32_t current;  // route point index, -1 none yet
    int32_t action_timer;
    int32_t waiting;  // a WAIT_FOR_VORTAK point is active
    int32_t rope[2];
    int32_t paid_out;  // 0..500
    int32_t drop;      // carrier's y - hanging helicopter's y
    int32_t lowering;
    int32_t sway_phase;
    int32_t sway_offset[2];
    int32_t sway_amplitude[2];
    int32_t started;
    int32_t startup_timer;
    int32_t drop_taken;  // the drop was measured for this lift
};

extern ClassRecord* class_allyheli_command;

int init_Allyheli_Command_class();
// The commander bound to "Allyheli_Commander" (made when it names no live
// object); its id, 0 when none could be made.
int32_t new_allyheli_commander();
int32_t allyheli_commander();
AllyCommandData* ally_command_data(int32_t id);

// The route file (from the directory) and its state copy "acps.ali" written
// to the copy directory (none: no copy).
int init_ally_acps(const char* file_name, const FilePath* directory, const FilePath* copy_directory);
void write_allyheli_acps(const char* file_name, const FilePath* directory);
void read_allyheli_acps(const char* file_name, const FilePath* directory);
void free_allyheli_acps();
// Moves the route on to its next point (the first when none is current).
void advance_ally_route(AllyCommandData& c);

// The member slot of a helicopter, -1 for none.
int32_t find_allyheli_member(int32_t id);
// The cable goes when the carrier or the hanging helicopter is destroyed.
void release_cable(int32_t id, int32_t attacker);
int32_t is_cable_helicopter(int32_t id);
void radio_allyheli_position();

// Where the commander's radio messages go (speaker type 2, kind 9; the
// speaker slot is the member slot + 1, 0 for the flight as a whole): the
// voice queue unless a test listens.
using AllyheliVoice = void (*)(int32_t message, int32_t follow_up, int32_t slot);
extern AllyheliVoice allyheli_voice;

// ---- the allied helicopter `Allyheli`
extern ClassRecord* class_allyheli;
int init_Allyheli_class();

// Letter 18 announces an allied helicopter: letter 19's layout with the
// type name at bytes 103..111 and the downed flag in bit 0 of byte 112.
inline constexpr int32_t ALLYHELI_GHOST_LETTER = 18;
inline constexpr int32_t ALLYHELI_GHOST_LETTER_LENGTH = 116;
// Letter 18 of a local helicopter (false for a ghost or one whose names do
// not fit the letter).
bool fill_allyheli_letter(int32_t id, uint8_t* letter);
// The ghost it describes; 0 (no ghost) for a short letter, side 3, an
// object type outside the table, a name without its terminator, an unknown
// type or a shape that is not there.
int32_t new_allyheli_ghost(const uint8_t* letter, int32_t length);
