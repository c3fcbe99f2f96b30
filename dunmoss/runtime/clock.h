// The game clock: frame time from the millisecond tick count, game time in
// centiseconds, and nested pauses.
#pragma once

#include <cstdint>

extern int32_t game_time;          // centiseconds since start-up; starts at 1
extern int32_t frame_delta;        // centiseconds added by the last update, 1..100
extern int32_t frame_ms;           // the last frame in milliseconds, 10..1000
extern int32_t frames_per_second;  // 1000 / frame_ms
extern int32_t clock_frames;       // updates since the last reset

inline constexpr uint32_t CLOCK_MIN_FRAME_MS = 10;
inline constexpr uint32_t CLOCK_MAX_FRAME_MS = 1000;

void reset_clock();
void update_clock();
void pause_clock(int pause);
int clock_paused();
// Milliseconds of real time since the last update (0 while paused or before
// the first update); the main loop waits out the rest of the minimum frame.
uint32_t clock_ms_since_update();
