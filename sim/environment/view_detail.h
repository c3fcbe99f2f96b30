// The view detail selection: a table read at program start that gives, for
// each detail setting and height band above the ground, the ground ring
// sizes and the far clip, and for each weather type the fog distances and
// density the sky reads. Every frame the band under the viewer is chosen
// and handed to the ground mesh and the 3D view when something changed.
//
// Distances are world units (1/1024 m); the file holds metres.
#pragma once

#include <array>
#include <cstdint>

struct FilePath;

// Section 0 is used without fog; sections 1..8 belong to weather types 0..7.
inline constexpr int VIEW_DETAIL_SECTIONS = 9;
inline constexpr int VIEW_DETAIL_LEVELS = 3;  // the detail setting 0..2
inline constexpr int VIEW_DETAIL_BANDS = 4;   // ground, low, medium, high
// Ring sizes larger than this are refused when reading: the ground mesh
// accepts far smaller ones, and its checks must not overflow.
inline constexpr uint32_t VIEW_DETAIL_RING_LIMIT = 65535;
// Fog distances beyond 100 km (farther than any area reaches) are refused.
inline constexpr int64_t VIEW_DETAIL_FOG_LIMIT = int64_t{100000} * 1024;

struct ViewDetailBand {
    uint32_t ceiling;       // the band's upper bound above the ground (band 3's is unused)
    int32_t rings[4];       // ground ring sizes A..D, in cells
    int32_t far_clip;
};

// Fog of one weather type: near and far distance and the density (0 most,
// 255 least).
struct WeatherFog {
    int32_t near_distance, far_distance, density;
};

struct ViewDetailSection {
    std::array<std::array<ViewDetailBand, VIEW_DETAIL_BANDS>, VIEW_DETAIL_LEVELS> levels;
    WeatherFog fog;  // section 0 has none in the file and keeps zeros
};

extern std::array<ViewDetailSection, VIEW_DETAIL_SECTIONS> view_detail_table;

// What the selection kept from the last frame.
struct ViewDetailState {
    int32_t detail = 1;   // detail block in use
    int32_t band = -1;    // band in use, -1 none
    int32_t fog = 1;      // fog option last seen
    int32_t ir = 0;       // IR view flag last seen
    int32_t rings[4] = {12, 12, 12, 12};
};
extern ViewDetailState view_detail;

// Reads the whole table; any missing, reordered or misspelt label is fatal.
void read_view_detail_file(const char* file_name, FilePath* directory);
// The per-frame choice; `reset` set at the first frame of a flight.
void update_view_detail(int32_t reset);

// Weather types 0..7; others read as 0.
WeatherFog weather_fog(int weather);
extern int32_t ir_view;
int32_t ir_minimum_heat_level();
// The current ring sizes into whichever destinations are given.
void get_terrain_levels(int32_t* a, int32_t* b, int32_t* c, int32_t* d);
// The same into sizes[0..3].
int get_terrain_levels(int* sizes);
