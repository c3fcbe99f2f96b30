// Integer trigonometry on lookup tables built once at graphics set-up.
#include "dunmoss/maths/trig.h"

#include <cmath>
#include <cstdlib>
#include <limits>

std::array<int32_t, SIN_TABLE_SIZE> sin_table{};
std::array<int32_t, ACOS_TABLE_SIZE> acos_table{};
std::array<int32_t, TAN_TABLE_SIZE> tan_table{};
std::array<int32_t, ATAN_TABLE_SIZE> atan_table{};

namespace {

// Radians per sine-table entry: a turn is taken as 6.283186 radians over
// 16384 entries, not 2π exactly, and the angle factor below matches it, so
// the tables agree with each other rather than with the true constants.
constexpr long double RADIANS_PER_ENTRY = 0.0003834952392578125L;
constexpr long double ANGLE_UNITS_PER_RADIAN = 10430.377200356636L;
// A quarter of the above: radians per angle unit.
constexpr long double RADIANS_PER_ANGLE = 0.00009587380981445312L;

// Below these the tangent table is read directly, then interpolated; past
// the second it is computed (about 50 and 88 degrees).
constexpr int64_t TAN_DIRECT_LIMIT = 9100;
constexpr int64_t TAN_TABLE_LIMIT = 16016;

// Sine entries round away from zero unless their fraction is below 0.1, so
// 1.57 becomes 2 while an exact 4096 stays 4096.
int32_t round_sine(long double value) {
    const long double adjusted = value >= 0 ? value + 0.9L : value - 0.9L;
    return static_cast<int32_t>(adjusted);
}

int32_t round_half_up(long double value) {
    return static_cast<int32_t>(value + 0.5L);
}

int32_t saturate(long double value) {
    if (value >= static_cast<long double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<long double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

uint64_t magnitude(int64_t v) {
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// atan_table index for a ratio s / l with s < l: about 256 × s / l. A large
// divisor is brought down by 256 first, and its truncation can push the
// quotient to 256, so the index is held to the table.
int atan_index(uint64_t s, uint64_t l) {
    const uint64_t index = l < 65536 ? (s * 32768) / (l * 128) : s / (l >> 8);
    return index < ATAN_TABLE_SIZE ? static_cast<int>(index) : ATAN_TABLE_SIZE - 1;
}

int32_t fold_pitch(int32_t p) {
    if (p > ANGLE_QUARTER) return ANGLE_HALF - p;
    if (p < -ANGLE_QUARTER) return -p - ANGLE_HALF;
    return p;
}

}  // namespace

void setup_trig_tables() {
    // Every entry comes from its own formula, the turn's extra quarter too.
    for (int i = 0; i < SIN_TABLE_SIZE; ++i) {
        sin_table[i] = round_sine(4096.0L * std::sin(i * RADIANS_PER_ENTRY));
    }
    for (int i = 0; i < ACOS_TABLE_SIZE - 1; ++i) {
        acos_table[i] = round_half_up(std::acos(i / 4096.0L) * ANGLE_UNITS_PER_RADIAN);
    }
    acos_table[ACOS_TABLE_SIZE - 1] = 0;
    for (int i = 0; i < TAN_TABLE_SIZE; ++i) {
        tan_table[i] = round_half_up(4096.0L * std::tan(i * RADIANS_PER_ENTRY));
    }
    for (int i = 0; i < ATAN_TABLE_SIZE; ++i) {
        atan_table[i] = round_half_up(std::atan(i / 256.0L) * ANGLE_UNITS_PER_RADIAN);
    }
}

int32_t acos_angle(int32_t cosine) {
    const int32_t c = cosine < -4096 ? -4096 : (cosine > 4096 ? 4096 : cosine);
    return c >= 0 ? acos_table[c] : ANGLE_HALF - acos_table[-c];
}

int32_t atan2_angle(int64_t y, int64_t x) {
    if (y == 0) return x >= 0 ? 0 : ANGLE_HALF;
    if (x == 0) return y > 0 ? ANGLE_QUARTER : -ANGLE_QUARTER;
    const uint64_t ax = magnitude(x);
    const uint64_t ay = magnitude(y);
    if (ax == ay) {
        const int32_t a = x > 0 ? 0x2000 : 0x6000;
        return y > 0 ? a : -a;
    }
    const bool shallow = ay < ax;  // closer to the x axis
    const int32_t t = atan_table[shallow ? atan_index(ay, ax) : atan_index(ax, ay)];
    if (x > 0) {
        const int32_t first = shallow ? t : ANGLE_QUARTER - t;
        return y > 0 ? first : -first;
    }
    if (y > 0) return shallow ? ANGLE_HALF - t : ANGLE_QUARTER + t;
    return shallow ? t - ANGLE_HALF : -ANGLE_QUARTER - t;
}

int32_t tan_angle(int32_t angle) {
    const int64_t a = std::llabs(static_cast<int64_t>(angle));
    int32_t result;
    if (a <= TAN_DIRECT_LIMIT) {
        result = tan_table[a >> 2];
    } else if (a <= TAN_TABLE_LIMIT) {
        const int64_t b = tan_table[a >> 2];
        const int64_t c = tan_table[(a >> 2) + 1];
        result = static_cast<int32_t>(b + (c - b) * (a & 3) / 4);
    } else {
        result = saturate(4096.0L * std::tan(a * RADIANS_PER_ANGLE));
    }
    // Negating the saturated minimum would overflow; the maximum stands in.
    if (angle >= 0) return result;
    return result == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                           : -result;
}

void rotate_2d(const std::array<int32_t, 2>& in, std::array<int32_t, 2>& out, int32_t angle) {
    const int64_t c = cos_angle(angle);
    const int64_t s = sin_angle(angle);
    const int64_t x = in[0];
    const int64_t y = in[1];
    out[0] = static_cast<int32_t>((x * c - y * s) / 4096);
    out[1] = static_cast<int32_t>((x * s + y * c) / 4096);
}

void angles_from_direction(const Vector& direction, Angles& out) {
    const int32_t heading = atan2_angle(-static_cast<int64_t>(direction.x), direction.z);
    const int32_t pitch = fold_pitch(atan2_angle(direction.y, direction.z));
    out = {pitch, heading, 0};
}

int32_t power_of_two_at_least(int32_t n, int32_t limit) {
    // Held below 2^31 so that the result stays a positive 32-bit value.
    int64_t value = 1;
    while (value <= limit && value < n && value < (int64_t{1} << 30)) value *= 2;
    return static_cast<int32_t>(value);
}

int32_t log2_floor(int32_t n) {
    int32_t doublings = 0;
    for (int64_t value = 2; value <= n; value *= 2) ++doublings;
    return doublings;
}
