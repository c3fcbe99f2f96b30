// COMMON: the widget every game object carries (side, object type, the
// common world-file keys, ambient and dead sounds, collision shape), the
// object type table, the targetting types, and the two tables read at
// start-up: "obj_list.dat" (importance, threats, attack weapons) and
// "grthreat.dat" (ground threat against distance).
#pragma once

#include <array>
#include <cstdint>

struct ClassRecord;
struct FileHandle;
struct ObjectSound;
struct RecordBody;
struct ShapeLOD;
struct ShatterDesc;
struct Symbol;
struct ViewElement;

inline constexpr int OBTYPE_COUNT = 147;
inline constexpr int TARGETTING_TYPE_COUNT = 19;
inline constexpr int KILL_MESSAGE_KINDS = 8;
inline constexpr int OBTYPE_NAME_MAX = 63;
inline constexpr int ATTACK_WEAPON_NAME_MAX = 31;

// Object types named by the game's own code.
enum : int32_t {
    OBTYPE_NO_TYPE = 0,
    OBTYPE_C130 = 10,
    OBTYPE_CESSNA = 18,
    OBTYPE_VORTAK = 27,
    OBTYPE_CAR = 86,
    OBTYPE_WIND_FARM = 124,
    OBTYPE_COW = 128,
    OBTYPE_DINOSAUR = 129,
    OBTYPE_CHURCH = 130,
    OBTYPE_STADIUM = 131,
    OBTYPE_OIL_RIG = 138,
    OBTYPE_OIL_PUMP = 139,
    OBTYPE_POWER_STATION = 140,
};

struct CommonRecord {
    int32_t side;        // 0 neutral, 1 enemy, 2 friendly
    int32_t type;        // 0..146
    int32_t importance;  // -1: the type's obj_list.dat value on first query
    ShatterDesc* shatter;
    int32_t explode_radius;  // world units
    int32_t long_threat;     // -1: the type's values on first query
    int32_t short_threat;
    int32_t primary;
    ShapeLOD* collision_shape;
    ViewElement* collision_instance;  // owned, not in the view
    int32_t collision_frame;
    ObjectSound* ambient;  // owned
    int32_t dead_sound;    // sample handle, 0 none
    int16_t dead_start;    // metres; 0 = not ranged
    int16_t dead_end;      // metres
    int32_t kill_message;
};

struct ObjListRow {
    int32_t importance, long_threat, short_threat;
    int32_t weapons[2];  // 0 GUN, 1 ROCKET, 2 HELLFIRE, 3 AA, -1 none
};

struct GroundThreatRow {
    int32_t near_range, near_value, far_range, far_value, extra;  // ranges in world units
};

extern const std::array<const char*, OBTYPE_COUNT> obtype_names;
extern const std::array<const char*, TARGETTING_TYPE_COUNT> targetting_type_names;
extern const std::array<const char*, KILL_MESSAGE_KINDS> kill_message_kinds;
extern std::array<ObjListRow, OBTYPE_COUNT> obj_list_table;
extern std::array<GroundThreatRow, OBTYPE_COUNT> ground_threat_table;

// Installs the widget into a class at an instance offset and (re)reads both
// tables from the data directory.
void add_common_widget(ClassRecord* object_class, int32_t offset);
CommonRecord* common_record(int32_t id);

// The next word of a record body (the words the game's keys take); false
// when none is left. The number form reads a signed decimal.
bool body_next_word(RecordBody* body, char* buffer, int size);
bool body_next_int(RecordBody* body, int32_t* value);

// Table readers over an open file (the file names are for messages).
void read_obj_list(FileHandle* file);
void read_ground_threats(FileHandle* file);
void load_obj_list();
void load_ground_threats();

// Registers a mission's primary target (the missions' own: defined in
// sim/missions/, declared here because the object table calls it).
void add_primary_target(int32_t id);

int32_t get_side(int32_t id);
int32_t get_obtype(int32_t id);
int32_t get_explode_radius(int32_t id);
int32_t get_importance(int32_t id);
int32_t get_threat_levels(int32_t id, int32_t* long_threat, int32_t* short_threat);
void get_attack_weapons(int32_t type, int32_t* first, int32_t* second);
int32_t is_primary_target(int32_t id);
int32_t get_kill_message_type(int32_t id);
int32_t reduce_strength(int32_t id, int32_t attacker, int32_t damage);
void reset_shatter(int32_t id);
void check_all_ambient_sounds();
const char* obtype_name(int32_t type);
int32_t obtype_by_name(const char* name);
const char* obtype_group(int32_t type, int32_t level);
int32_t targetting_type_by_name(const char* name);
int32_t is_unit_of_type(int32_t type, int32_t targetting_type);
int32_t get_ground_threat(int32_t id, int32_t distance);
int32_t get_ground_threat_extra(int32_t id);

// The moving variant of colln_elem (A_mobile's).
intptr_t common_mobile_colln_elem(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);

struct CommonMessages {
    Symbol* common;
    Symbol* is_common;
    Symbol* is_aircraft;
    Symbol* is_grall;
    Symbol* easyheli_tidy;
    Symbol* drawbits_tidy;
    Symbol* sounds_tidyup;
    Symbol* set_collision_shape;
    Symbol* check_ambient_sound;
    Symbol* save_common_state;
    Symbol* load_common_state;
};
extern CommonMessages common_messages;
