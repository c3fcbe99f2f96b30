// The game's sky data: sun, moon and cloud-deck parameters per sky set
// ("skytex.dat"), every sky colour ("gamecol.dat"), the sky set and moon
// phase of a mission, the cloud layer and fog of the 3D view, and whether
// the viewer is above the clouds.
//
// Lengths are world units (1/1024 m), angles 16-bit fractions of a turn,
// times centiseconds from midnight. Colours are packed words read as four
// integers, the first in the top byte; blends use the three low bytes.
#pragma once

#include <array>
#include <cstdint>

#include "sim/environment/view_detail.h"

struct FilePath;

inline constexpr int SKY_SETS = 2;
inline constexpr int WEATHER_TYPES = 8;
inline constexpr int TIME_ROWS = 3;
inline constexpr int LIGHT_TIMES = 4;
inline constexpr int MOON_PHASES = 4;
inline constexpr int SKY_NAME_SIZE = 32;  // 31 characters and the terminator

enum Weather : int32_t {
    WEATHER_CLEAR = 0,
    WEATHER_FINE,
    WEATHER_OVERCAST,
    WEATHER_RAIN,
    WEATHER_STORM,
    WEATHER_INCOMING_STORM,
    WEATHER_SNOW,
    WEATHER_FOG,
};
// Rows of the sky, horizon, ground and fog colours.
enum TimeRow : int { ROW_DAY = 0, ROW_NIGHT = 1, ROW_DAWN_DUSK = 2 };
// Rows of the sun and moon colours (note the other order).
enum LightTime : int { LIGHT_DAY = 0, LIGHT_DAWN_DUSK = 1, LIGHT_NIGHT = 2, LIGHT_IR = 3 };

inline constexpr int32_t DAY_LENGTH_CS = 8640000;
inline constexpr int32_t DEGREES_TO_ANGLE = 182;
inline constexpr int32_t METRES_TO_UNITS = 1024;

// Horizon flags the sky asks for without and with a cloud layer.
inline constexpr uint32_t HORIZON_FLAGS_CLEAR = 17;
inline constexpr uint32_t HORIZON_FLAGS_CLOUD = 49;

// Renderer capability bits the fog reads.
inline constexpr int32_t RENDERER_TABLE_FOG = 0x80000;
inline constexpr int32_t RENDERER_VERTEX_FOG = 0x40000;

struct MoonParams {
    char texture[SKY_NAME_SIZE];
    int32_t size, distance;  // half-width and distance
    int32_t angle, azimuth;  // elevation and heading
    int32_t intensity;       // moonlight 0..100
    int32_t max_alpha;       // 0..255
};

struct WeatherSky {
    char sky_texture[SKY_NAME_SIZE];     // "NONE" for none
    char skytop_texture[SKY_NAME_SIZE];  // "NONE" for none
    int32_t tile_size;
    int32_t tile_count;  // tiles along the sky
    int32_t tile_factor;
    int32_t cloud_top, cloud_bottom;
    int32_t horizon_offset;  // used as a 16-bit angle by the horizon
};

struct SkySetParams {
    char sun_texture[SKY_NAME_SIZE];
    int32_t sun_heading, sun_size, sun_distance;
    std::array<MoonParams, MOON_PHASES> moons;
    std::array<WeatherSky, WEATHER_TYPES> weather;
};

using WeatherColours = std::array<uint32_t, WEATHER_TYPES>;
using SetColourTable = std::array<std::array<WeatherColours, TIME_ROWS>, SKY_SETS>;

struct SkyColourTables {
    std::array<uint32_t, LIGHT_TIMES> sunlight;
    std::array<uint32_t, 3> moonlight;  // DAY, DAWN_DUSK, NIGHT
    uint32_t background_ir;
    SetColourTable sky, sky_fog, horizon, ground;  // [set][time row][weather]
    std::array<WeatherColours, TIME_ROWS> fog;      // [time row][weather]
};

struct SkyModule {
    int32_t sky_set;      // 0 or 1
    int32_t moon_phase;   // 0..3
    int32_t moon_brightness;  // 0..100
    int32_t fog_near, fog_far, fog_density;
    int32_t cloud_layer_on;
    int32_t above_clouds;
    int32_t last_active_fog, last_ir_view;
    int32_t sun_and_moon_visible;
    int32_t horizon_offset_timer;  // centiseconds the offset stays shown
};

extern std::array<SkySetParams, SKY_SETS> sky_params;
extern SkyColourTables sky_colours;
extern SkyModule sky;
inline constexpr std::array<int32_t, SKY_SETS> SUNRISE = {2160000, 2520000};
inline constexpr std::array<int32_t, SKY_SETS> SUNSET = {7200000, 6480000};
extern std::array<int32_t, SKY_SETS> day_length;    // sunset - sunrise
extern std::array<int32_t, SKY_SETS> night_length;  // the rest of the day


// Game start: both files stay in memory for the run. Fatal on a missing
// file, a label other than the one expected, or a malformed value.
void read_sky_params(const char* file_name, const FilePath* directory);
void read_sky_colours(const char* file_name, const FilePath* directory);

// Area 1 or 4: sky set 0; area 3: sky set 1; anything else fatal.
void vk_setup_sky(int area, int32_t start_time);
void select_random_moon();
void select_this_moon(int phase);
int get_moon();
void check_if_viewer_above_clouds();
void setup_sky_layer(int force);
void vortak_setup_fog();
void show_horizon_offset();

// The weather's sky record of the current set.
const WeatherSky& current_weather_sky();
// The fog flag and the renderer's fog kind the view uses.
int32_t renderer_fog_capability();
