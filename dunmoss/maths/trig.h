// Integer trigonometry. Angles are fractions of a turn in their low 16 bits
// (65536 = 360 degrees, 0x4000 = 90 degrees); sines, cosines and tangents
// are fixed point with 4096 = 1.0.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/maths/vector.h"

inline constexpr int32_t ANGLE_QUARTER = 0x4000;
inline constexpr int32_t ANGLE_HALF = 0x8000;
inline constexpr int32_t ANGLE_TURN = 0x10000;

// Pitch about X, heading about Y, roll about Z; only the low 16 bits count.
struct Angles {
    int32_t pitch;
    int32_t heading;
    int32_t roll;

    friend bool operator==(const Angles&, const Angles&) = default;
};

// One entry per 4 angle units: 16384 make a turn, and 4096 more repeat the
// first quarter so that a cosine is the sine entry 4096 further on.
inline constexpr int SIN_TABLE_SIZE = 20480;
inline constexpr int SIN_COS_OFFSET = 4096;
inline constexpr int ACOS_TABLE_SIZE = 4097;  // indexed by a cosine 0 ... 4096
inline constexpr int TAN_TABLE_SIZE = 4096;
inline constexpr int ATAN_TABLE_SIZE = 256;   // indexed by 256 × ratio below 1

// Filled by setup_trig_tables; all zero before it.
extern std::array<int32_t, SIN_TABLE_SIZE> sin_table;
extern std::array<int32_t, ACOS_TABLE_SIZE> acos_table;  // angle units
extern std::array<int32_t, TAN_TABLE_SIZE> tan_table;
extern std::array<int32_t, ATAN_TABLE_SIZE> atan_table;  // angle units

void setup_trig_tables();

// Sine and cosine of the low 16 bits of an angle, 4096 = 1.0.
inline int32_t sin_angle(int32_t angle) {
    return sin_table[(static_cast<uint32_t>(angle) & 0xFFFFu) >> 2];
}
inline int32_t cos_angle(int32_t angle) {
    return sin_table[((static_cast<uint32_t>(angle) & 0xFFFFu) >> 2) + SIN_COS_OFFSET];
}

// Arc cosine of a fixed-point cosine, clamped to -4096 ... 4096; 0 ... 0x8000.
int32_t acos_angle(int32_t cosine);

// Signed angle of the direction (x, y): 0 along +x, 0x4000 along +y,
// 0x8000 along -x, -0x4000 along -y.
int32_t atan2_angle(int64_t y, int64_t x);
// 4096 × tan(angle); the angle is not reduced to 16 bits. Saturates at the
// 32-bit range next to a quarter turn.
int32_t tan_angle(int32_t angle);
// out = (x cos a - y sin a, x sin a + y cos a) / 4096, rounded toward zero.
void rotate_2d(const std::array<int32_t, 2>& in, std::array<int32_t, 2>& out, int32_t angle);
// Heading from (-x, z), pitch from (y, z) folded into -0x4000 ... 0x4000,
// roll 0.
void angles_from_direction(const Vector& direction, Angles& out);

// Doubling from 1 while the value is at most limit and below n (and below
// 2^30, so that the result stays a positive 32-bit value).
int32_t power_of_two_at_least(int32_t n, int32_t limit);
// Largest k with 2^k <= n; 0 for n below 2.
int32_t log2_floor(int32_t n);
