// Armed vehicles (Grall), their articulated parts (Grartic: a turret that
// follows the hull, a barrel that follows the turret) and artillery units
// (Grartil), all ground units of their squads.
//
// A Grall chooses among up to three ground weapon systems by range, target
// height and expected damage, slews its turret and barrel toward the aim at
// a limited rate within its elevation limits, and runs its guidance
// system's engagement cycle. A Grartil calls shells down on a point at a
// fixed reload time. Angles are 1/65536 of a turn (182 a degree), offsets
// world units, times centiseconds.
#pragma once

#include <cstdint>

#include "sim/ai/grunit.h"
#include "sim/ai/radar_mix.h"

struct ClassRecord;
struct FileHandle;

inline constexpr int GRALL_WEAPONS = 3;
inline constexpr int32_t GRALL_DEGREE = 182;
inline constexpr int32_t GRALL_ELEV_MAX = 8190;   // 45 degrees
inline constexpr int32_t GRALL_ELEV_MIN = -1820;  // -10 degrees
inline constexpr int32_t GRALL_AIM_ELEV_MIN = 182, GRALL_AIM_ELEV_MAX = 16380;
inline constexpr int32_t GRALL_TRACK_GIVE_UP = 2500;  // cs tracking without a shot before a rescan
inline constexpr int32_t GRALL_GHOST_SILENCE = 4500;
inline constexpr int32_t GRALL_REFRESH_TIME = 1125;
inline constexpr int32_t GRALL_NEW_GHOST_LETTER = 15;
inline constexpr int32_t GRALL_NEW_GHOST_LETTER_LENGTH = 145;
inline constexpr int32_t GRALL_UPDATE_LETTER = 16;
inline constexpr int32_t GRALL_UPDATE_LETTER_LENGTH = 34;
inline constexpr int32_t GRARTIL_SPREAD = 51200;  // 50 m
inline constexpr int32_t GRARTIL_HOP = 5120;      // 5 m
inline constexpr int32_t GRARTIL_SHELL_SPEED = 1000;
inline constexpr int32_t ARTILLERY_WEAPON_TYPE = 9;

struct GrallData {
    GrunitData grunit;
    int32_t weapons[GRALL_WEAPONS];  // ground weapon systems
    GrWeaponTimers aim;
    int32_t target;
    int32_t turret_part;
    int32_t turret_angle;  // relative to the hull
    int32_t turret_speed;  // per cs
    int32_t turret_offset[3];
    int32_t weapon_index;
    int32_t think_timer;
    int32_t think_delay;
    int32_t missile;
    int32_t barrel_part;
    int32_t barrel_offset[3];  // relative to the turret
    int32_t elevation;
    RadarRecord radar;
    int32_t max_articulation[3];
    int32_t elev_max, elev_min;
    int32_t sent_turret_angle, sent_elevation;
    // Kept apart from the saved fields: when tracking began (game time),
    // and what the last ghost update carried.
    int32_t track_since;
    int32_t sent_position[3];
    int32_t sent_angles[3];
    int32_t update_countdown;
    // A rescan asked for (a target just acquired, lost, or tracked too
    // long) waits for the vehicle's own frame, however many frames away.
    int32_t rescan_due;
};

struct GrarticData {
    AMobileData amobile;
    int32_t angles[3];
    int32_t follows_hull;  // 1 turret on the hull, 0 barrel on the turret
    int32_t spare;
    int32_t host;
};

struct GrartilData {
    GrunitData grunit;
    int32_t spare[6];
    int32_t spread;
    int32_t reload_timer;
    int32_t reload_time;
};

// The parameter reader's state: what order-dependent keywords have been
// seen for the vehicle being read, and whether any armed-vehicle parameter
// was read for it.
struct GrallReadState {
    bool turret_angle, turret_offset_full, barrel_offset, spare;
    bool param_data;
};
extern GrallReadState grall_read_state;

extern ClassRecord* class_grall;
extern ClassRecord* class_grartic;
extern ClassRecord* class_grartil;

int init_Grall_class();
int init_Grartic_class();
int init_Grartil_class();
GrallData* grall_data(int32_t id);
GrarticData* grartic_data(int32_t id);
GrartilData* grartil_data(int32_t id);

// A part on the host with the named shape (none when the name is unknown);
// 0 when the host or the part has no data.
int32_t new_grartic(int32_t host, const char* shape, const int32_t* angles, int32_t follows_hull);
// The older parameter format, read from its first word on.
void grall_read_old_param_file(int32_t unit, FileHandle* file, const char* first_word);
// A GRALLS entry of a ground-data file: a new vehicle, attached; its id.
int32_t file_read_grall(FileHandle* file);

// Letters 15 and 16: filled from a vehicle (false for a ghost or names too
// long), and their receivers (0 for anything refused).
bool fill_grall_letter(int32_t id, uint8_t* letter);
bool fill_grall_update_letter(int32_t id, uint8_t* letter);
int32_t new_grall_ghost(const uint8_t* letter, int32_t length);
int32_t grall_update_letter(const uint8_t* letter, int32_t length);
