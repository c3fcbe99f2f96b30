// Squad orders and squad formations: the two text files that drive a squad
// of ground units. A squad orders file ("<name>.sao") holds the squad's
// looping list of jobs and its contingencies, each with the action to take;
// the formation file ("formatn.saf") holds the named formations, each with
// the object types that may take how many places and every place's offset.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/vector.h"

struct Symbol;

inline constexpr int32_t SQUAD_ORDER_RECORDS = 26;  // jobs and contingency actions together
inline constexpr int32_t SQUAD_JOBS_MAX = 24;
inline constexpr int32_t SQUAD_CONTINGENCY_SLOTS = 15;
inline constexpr int32_t SQUAD_NAME_SIZE = 32;     // 31 characters and the terminator
inline constexpr int32_t SQUAD_MESSAGE_SIZE = 64;  // 63 characters and the terminator
inline constexpr int32_t SQUAD_FORMATIONS_MAX = 30;
inline constexpr int32_t SQUAD_FORMATION_CATEGORIES = 6;
// Angles are 1/65536 turn taken as 182 a degree, so a full turn is 65520.
inline constexpr int32_t SQUAD_UNITS_PER_DEGREE = 182;

// Order types: the order names of the orders file, by index. The ground
// units' task types are the same numbers.
enum SquadOrderType : int32_t {
    ORDER_STOP = 0, ORDER_GOTO_POINT, ORDER_TREK, ORDER_TREK_EXACT, ORDER_DEFEND, ORDER_FIRE_AT, ORDER_CHARGE_E,
    ORDER_SCOUT, ORDER_LIMITED_STOP, ORDER_LIMITED_GOTO, ORDER_GOTO_FORMATION, ORDER_GOTO_HARI_KARI,
    ORDER_TREK_FORMATION, ORDER_TREK_EXACT_FORMATION, ORDER_HARI_KARI, ORDER_STOP_ALT, ORDER_TYPE_COUNT
};
extern const char* const squad_order_names[ORDER_TYPE_COUNT];

// Contingency (and squad event) types.
enum SquadContingencyType : int32_t {
    CONTINGENCY_NONE = 0, CONTINGENCY_UNIT_CLOSE, CONTINGENCY_UNDER_FIRE, CONTINGENCY_SURVIVORS,
    CONTINGENCY_MESSAGE, CONTINGENCY_CONTINUE, CONTINGENCY_RESCUE, CONTINGENCY_TYPE_COUNT
};
extern const char* const squad_contingency_names[CONTINGENCY_TYPE_COUNT];

// One job or contingency action.
struct SquadOrder {
    int32_t type;        // SquadOrderType
    int32_t follow_up;   // the task a member takes after its first one
    int32_t completion;  // the task that completes the job when every member runs it
    int32_t point[3];    // world units
    int32_t rotation;    // FORMATION_ROT as an angle, or RADIUS x 182
    int32_t facing;      // PERSONAL_ROT as an angle, or SPOKE_NUM x 182
    int32_t formation;   // index in the formation table, or DIR
    int32_t first_spoke;
    int32_t when;  // WHEN (centiseconds) or NOISE (metres) x 100
    char name[SQUAD_NAME_SIZE];
    Symbol* where_symbol;       // an object whose position replaces the point, or none
    Symbol* completion_symbol;  // the object told when the order completes, or none
    char completion_message[SQUAD_MESSAGE_SIZE];
};

// A squad event; the same record is a contingency slot.
struct SquadEvent {
    int32_t type;   // SquadContingencyType; 0 an empty slot
    int32_t value;  // a distance (world units) or a member count
    Symbol* symbol;
    int32_t end_flag;
    char name[SQUAD_NAME_SIZE];
    char second_name[SQUAD_NAME_SIZE];  // the CONTINUE to post when the action completes
    intptr_t argument;
};

// What a squad's orders file fills: jobs first, then one action per
// contingency slot at job_count + slot.
struct SquadOrders {
    int32_t job_count;
    int32_t current;             // the order record now executing
    int32_t next;                // the job after the current one
    int32_t contingency_action;  // the running contingency action's record; 0 none
    SquadOrder orders[SQUAD_ORDER_RECORDS];
    SquadEvent contingencies[SQUAD_CONTINGENCY_SLOTS];  // in priority order
};

// The file a squad reads: "default" becomes "deftank", "defsam" or "defman"
// when more than half the members (integer half) are of that group; any
// other name is kept. `member_types` are object types.
const char* squad_orders_file_name(const char* orders_name, std::span<const int32_t> member_types);
// Clears the job count and the contingency slots, chooses the file as above
// and reads "<name>.sao" from the mission directory for editor missions and
// from the data directory otherwise. A missing file is fatal.
void read_squad_orders(SquadOrders* squad, const char* orders_name, std::span<const int32_t> member_types);
// Reads an open orders file of either format (the name is for messages).
void read_squad_orders_file(SquadOrders* squad, FileHandle* file, const char* file_name);

// ---- formations ----------------------------------------------------------

struct SquadFormationCategory {
    int32_t lowest, highest;  // object types
    int32_t max_count;        // places the category owns
};

struct SquadFormation {
    char name[SQUAD_NAME_SIZE];
    SquadFormationCategory categories[SQUAD_FORMATION_CATEGORIES];
    int32_t category_count;
    std::vector<Vector> offsets;  // one per place (x, 0, z in world units), categories in order
};

// Reads the formation file from the data directory into the table, once a
// run: a later call with the table loaded does nothing. Fatal when missing.
void load_formations(const char* file_name);
// Reads an open formation file into the table, replacing it.
void read_squad_formations(FileHandle* file, const char* file_name);
int32_t squad_formation_count();
const SquadFormation* squad_formation(int32_t index);  // none out of range
// The index of the formation of that name (any case); -1 when none.
int32_t find_squad_formation(const char* name);
// The first place of a formation that an object type may take: places run
// across the categories in order. -1 when no category takes the type.
int32_t squad_formation_first_place(const SquadFormation* formation, int32_t object_type);
// Empties the table.
void free_squad_formations();

inline constexpr const char* SQUAD_FORMATION_FILE = "formatn.saf";
inline constexpr const char* CHARGE_FORMATION_NAME = "charge_formation";
