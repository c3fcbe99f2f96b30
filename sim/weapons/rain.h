// Precipitation and lightning: at most 500 drops kept around the viewer and
// drawn as translucent streaks (long for rain, short swaying ones for snow)
// with a looping rain sound, and in storms random strikes near the edge of
// the cloud deck, drawn as jagged lines with a flickering flash and heard
// later by the speed of sound.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "dunmoss/maths/vector.h"

struct ObjectSound;

inline constexpr int32_t RAIN_DROP_LIMIT = 500;
inline constexpr int32_t RAIN_REACH = 61440;          // 60 m around the eye
inline constexpr int32_t SNOW_PERIOD_MS = 2000;
inline constexpr int32_t STRIKE_MS = 250;
inline constexpr int32_t BOLT_GROUND = -512000;
inline constexpr int64_t SOUND_SPEED = 337920;  // world units a second
// The renderer's translucent-streak mode and its line drawing.
inline constexpr int32_t RENDER_FLAG_STREAKS = 0x800;
inline constexpr int32_t CAPABILITY_LINES = 0x20000;

struct Thunder {
    Vector position;
    int32_t delay;  // cs until it is heard
    ObjectSound* sound;
};

struct RainState {
    int32_t on;
    int32_t snow;
    int32_t allocated;  // drops made by init_rain
    int32_t count;      // drops in use, at most allocated
    int32_t density;    // percent of the drops in use that are active
    std::vector<Vector> drops;
    std::vector<int16_t> phases;  // snow: ms into the 2 s sway
    Vector velocity;              // units per centisecond
    int32_t lightning;
    ObjectSound* rain_sound;
    // Lightning.
    int32_t strike_timer;  // ms; 0 no strike
    int32_t accumulator;   // ms
    int32_t side;          // 0..3
    Vector top, ground;
    int32_t bolt_visible;
    int32_t first_frame;
    std::list<Thunder> thunders;
};

extern RainState rain;

void init_rain(int32_t type, int32_t count, int32_t density, int32_t lightning);
void tidyup_rain();
void update_rain();
void draw_rain();
void update_lightning();
void draw_lightning_flash();

// The drops in use (the debug keys change it) and allocated.
int32_t rain_drops_in_use();
int32_t rain_drops_allocated();
void set_rain_drops_in_use(int32_t n);
// The active drops: the first density x in use / 100.
int32_t rain_active_drops();
// Centiseconds until a strike at `distance` world units is heard.
int32_t thunder_delay(int64_t distance);
