// Gun rounds, artillery shells and bombs: the small Weapon subclasses and
// their launchers, and the bomb-release test of the bombers.
//
// Positions are world units (1/1024 m), times centiseconds.
#pragma once

#include <cstdint>

#include "sim/weapons/weapon.h"

struct Matrix;

inline constexpr const char* BULLET_TRACER_SHAPE = "vktrace.FSD";
inline constexpr const char* BULLET_SHAPE = "tracer.FSD";
inline constexpr const char* BOMB_SHAPE = "bomb.FSD";
inline constexpr const char* ASHELL_SHAPE = "shel00.fsd";
inline constexpr const char* ARTILLERY_ROW_NAME = "Hvyart_shell";
inline constexpr int32_t ASHELL_HEIGHT = 5120000;   // placed 5000 m up
inline constexpr int32_t ASHELL_HANG = 5120;        // hangs 5 m over the ground
inline constexpr int32_t ASHELL_HANG_TIME = 500;    // for 5 s
inline constexpr int32_t ASHELL_WARNING = 3000;     // the radio call 30 s before
inline constexpr int32_t ASHELL_RESERVED = 20480;
inline constexpr int32_t BOMB_DEFAULT_FLIGHT = 200;  // cs
inline constexpr int32_t BOMB_MIN_SPEED = 10;

struct AshellData {
    WeaponData weapon;  // `last` holds the shell's value
    int32_t impact_time;
    int32_t reserved;
    int32_t zero;
    int32_t reach;  // 20480
    int32_t voice;  // 1: the incoming shell is called on the radio once
};

struct BombData {
    WeaponData weapon;
    int32_t aim[3];
    int32_t flight_time;  // cs planned from release to the aim point
    int32_t elapsed;      // cs since release
};

int init_bomb_class();
int init_Ashell_class();
AshellData* ashell_data(int32_t id);
BombData* bomb_data(int32_t id);

// A gun round: its id, 0 without a position or matrix, for an index outside
// the table or when no object could be made.
int32_t new_bullet(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index);
// An artillery shell over the target at the impact time: its id or 0 (no
// "Hvyart_shell" row, no object).
int32_t new_ashell(const int32_t* target, int32_t impact_time, int32_t value, int32_t voice);
// Releases `count` bombs toward the target: the count, 0 without a
// position, for a count below 1 or an index outside the table.
int32_t release_bombs(int32_t firer, const int32_t* position, const int32_t* target, int32_t spread, int32_t count,
                      int32_t index);
// 0 while the bomber should hold; else half the bomb's fall time (cs).
int32_t check_bomb_release(int32_t bomber, const int32_t* target, int32_t tolerance);
// Horizontal distance a bomb covers falling `height` at `speed` per cs.
int32_t bomb_fall_distance(int32_t height, int32_t speed);
