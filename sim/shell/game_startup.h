// vortak's start-up and shut-down hooks: the game's classes, tables and the
// front end, in the order they depend on each other.
#pragma once

#include <cstdint>

struct ScreenConfig;

extern uint32_t cpu_mhz;
extern int32_t cd_audio_flag;
extern int32_t use_640_videos;  // the 640-wide story videos, at natural size

void game_pre_window_init();
void game_window_created(ScreenConfig* config);
void init_game();
int init_gui();
void tidyup_game();
void game_after_exit();

// The processor's speed and the 640-wide video choice, without measuring.
void measure_processor();
// 640-wide videos want MMX, at least 166 MHz and more than 30,000,000 bytes.
int choose_640_videos(int has_mmx, uint32_t mhz, uint64_t memory);

// Every game class and the screen classes, in start-up order.
void init_game_classes();
void init_gui_classes();
