// The world's wind: a base vector that drifts by random gusts. Each flight
// frame moves the current wind along a straight line towards the gust
// target; at the end of each randomly long interval a new target is drawn
// from the shared random table. World units a second; times centiseconds.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/maths/vector.h"

// Base x, y, z; horizontal and vertical gust amplitudes; shortest and
// longest interval.
using WindRecord = std::array<int32_t, 7>;
inline constexpr WindRecord DEFAULT_WIND = {40, 0, 60, 30, 40, 1, 300};
// Amplitudes at or above this wrap in the signed 16-bit step of a draw.
inline constexpr int32_t WIND_AMPLITUDE_LIMIT = 16383;

struct WindState {
    WindRecord record;
    Vector current;
    Vector start;
    Vector change;
    int32_t length, elapsed;
    float x, y, z;  // the current wind x 0.1
};

extern WindState wind;

// None selects the default record. Amplitudes are held to
// 0..WIND_AMPLITUDE_LIMIT with a trace warning.
void setup_wind(const WindRecord* record);
void update_wind();
