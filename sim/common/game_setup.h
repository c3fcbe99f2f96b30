// The game's start-up set-up: the data directories every module opens its
// files from, the four global object lists and the fonts.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/runtime/lists.h"

struct FilePath;

// Path objects of the data tree (none when the directory is missing).
extern FilePath* gui_path;
extern FilePath* data_path;
extern FilePath* fonts_path;
extern FilePath* wavs_path;
extern FilePath* replay_path;
extern FilePath* anim_path;
extern FilePath* anim2d_path;
extern FilePath* shatter_path;
extern FilePath* cockpit_path;
extern FilePath* iom_path;
extern FilePath* runway_path;
extern FilePath* video_path;  // none: no videos play

// 1 the GUI world, 2 the mission world, 3 the flight-map world, 4 spare.
inline constexpr int GLOBAL_LIST_COUNT = 4;
extern std::array<List*, GLOBAL_LIST_COUNT + 1> global_lists;  // [0] unused

// Font roles (entries registered under these names).
extern const char* main_font_name;
extern const char* red_font_name;
extern const char* yellow_font_name;
extern const char* green_font_name;
extern const char* white_font_name;
extern const char* blue_font_name;

// Mission set-up state (set at each mission start).
extern int32_t mission_weather;      // 0..7
extern int32_t mission_start_time;   // time of day, centiseconds
extern int32_t game_type;
extern int32_t mission_area;         // 1 "co", 2 "me", 3 "ru", 4 "utah"
extern int32_t mission_type;         // game type + area
extern FilePath* mission_path;
extern char world_file_name[32];
extern int32_t last_setup_area;      // -1 before the first set-up
extern int32_t terrain_area;         // whose terrain is set up
extern int32_t ground_texture_area;  // whose ground textures are loaded; 0 none
extern int32_t area_changed;         // the area differs from the last set-up's

int setup_data_directories();
int init_global_lists();
int select_global_list(int n);
int load_fonts();
