// The time of day and the weather model: the sun and moon follow the
// mission clock, the light level and colours change from day to dusk to
// night, the weather's intensity drifts (rain and storms come and go,
// morning fog burns off), and the 3D view's fog, colours and lighting
// routines follow. Also the cloud shadows on the ground in FINE weather.
//
// Times are centiseconds from midnight of the first day (beyond one day
// allowed); directions 4096 = 1.0; colours packed words, blends on the
// three low bytes.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/scene/view.h"

struct DriverVertex;

inline constexpr int32_t FULL_DAY_MARGIN = 720000;
inline constexpr int32_t SKY_MINUTE = 6000;
inline constexpr int32_t CLOUD_PATTERN_SIZE = 32;

struct WeatherModel {
    int32_t phase_start, phase_length;
    int32_t start_intensity, target;
    int32_t transition;  // 0 holding, 1 moving to the target
    int32_t last_applied;  // -1 none
    int32_t burn_off;      // the fog burns off
    int32_t weather_start, burn_delay, burn_duration;
};

// Per time row (DAY, NIGHT, DAWN_DUSK) of the current weather.
struct WorkingRows {
    std::array<uint32_t, 3> horizon, ground, fog, sky, sky_fog;
};

struct TimeOfDay {
    int32_t last_sky_minute;  // INT32_MIN forces the next update
    WeatherModel weather;
    WorkingRows rows;
    uint32_t sky_colour, horizon_colour, ground_colour, fog_colour, sky_fog_colour;
    uint32_t clear_sky_colour, clear_fog_colour;
    uint32_t sunlight, moonlight, flat_sunlight;
    uint32_t last_sun_colour;
    int32_t light_level;  // 16..256
    int32_t daylight, full_day;
    int32_t last_effects_detail, last_active_fog;
    int32_t pending_cloud_shadows;
    int32_t drift;  // cloud-shadow pattern drift along x
    int32_t rain_density;
    VertexLightRoutine ground_vertex;  // the ground's routine last installed
};

extern TimeOfDay tod;
extern const std::array<std::array<uint8_t, CLOUD_PATTERN_SIZE>, CLOUD_PATTERN_SIZE> cloud_pattern;

void update_sky_time_of_day(int32_t clock, int start);
void update_weather(int32_t clock, int start);
void blend_weathers(int percent, int weather_a, int weather_b);
// Both blend the three low bytes of out only.
void sky_colour_by_sun(uint32_t* out, uint32_t day, uint32_t dawn_dusk, uint32_t night);
void blend_by_sun_height(uint32_t* out, uint32_t above, uint32_t horizon, uint32_t below);
// The sun's elevation in degrees for a time of day of a sky set.
int32_t sun_elevation_degrees(int32_t t, int set);
// Light level 16..256 from the sun's vertical component.
int32_t light_level_for(int32_t sun_y);
void animate_cloud_shadows();
// The precipitation's density follows the weather's intensity (the rain
// effect, sim/weapons/rain.cpp, defines it).
void set_rain_density(int32_t percent);
// Shows or hides the sun and moon and keeps the visible flag.
void show_sun_and_moon(bool on);

// Lighting routines for the 3D view, the ground and the moon; each colours
// the driver vertex flat and tinted (the flat-colour form of a polygon).
// The thermal view's keeps the polygon's alpha.
void ir_poly_colour(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
void moon_poly_colour(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
void full_day_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
void ir_line_colour(ViewPoint* first, ViewPoint* second, const Vector& direction, DriverVertex* first_vertex,
                    DriverVertex* second_vertex);
