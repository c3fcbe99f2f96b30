// What the flight model's sources share: the helicopter's own state that
// the model reads (through its host class), the message names and the
// helpers between floats and integers.
#pragma once

#include <cmath>
#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"

struct Symbol;
struct EasyHeliData;
struct MobileData;

inline constexpr int HELI_COMPONENT_COUNT = 21;
inline constexpr int MOBILE_RATE_WORD = 6;  // the Mobile words of the integer rates
inline constexpr int MOBILE_SPEED_WORD = 9;

// The helicopter as the flight model sees it in one step.
struct HeliHost {
    int32_t levels[HELI_COMPONENT_COUNT];  // damage level 0..4 of each component
    int32_t engine_state;
    int32_t engine_level;
    int32_t terrain_class;
    int32_t ground_height;  // the water's surface over classes 1 and 2
    int32_t out_of_network_game;  // in network play: no player slot
};

// Fills `host` for the helicopter; false when it gives no damage record.
bool read_heli_host(int32_t id, HeliHost& host);
inline int32_t host_level(const HeliHost& host, int32_t component) {
    return component >= 0 && component < HELI_COMPONENT_COUNT ? host.levels[component] : 0;
}

struct EasyHeliMessages {
    Symbol* easy_heli;
    Symbol* damages;
    Symbol* rotor_strike;
    Symbol* colln_elem;
    Symbol* do_splatter;
    Symbol* special_accept_blast;
    Symbol* camera_change_mode;
};
extern EasyHeliMessages easyheli_messages;
void intern_easyheli_messages();

// A float held to the 32-bit range on its way to an integer (NaN is 0),
// truncated toward zero.
inline int32_t float_to_int(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}
inline int32_t clamp_to_int(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

inline Vector vec(const int32_t* a) { return Vector{a[0], a[1], a[2]}; }
inline void put(int32_t* a, const Vector& v) { a[0] = v.x, a[1] = v.y, a[2] = v.z; }

// Local (helicopter axes) to world axes and back, by the orientation.
inline Vector to_world(const Vector& v, const Matrix* m) {
    Vector out{};
    vector_times_matrix(v, out, m);
    return out;
}
inline Vector to_local(const Vector& v, const Matrix* m) {
    Vector out{};
    matrix_times_vector(v, out, m);
    return out;
}

// The world point of a contact point, its offset, the depth and the rest.
struct FlightStep;
MobileData* heli_mobile(int32_t id);
