// The game clock. Tick counts are unsigned milliseconds that wrap after 49
// days; every difference is taken in unsigned arithmetic so a wrap between
// two updates still gives the right frame length.
#include "dunmoss/runtime/clock.h"

#include "platform/system.h"

int32_t game_time = 1;
int32_t frame_delta = 1;
int32_t frame_ms = 10;
int32_t frames_per_second = 100;
int32_t clock_frames = 0;

namespace {

int pause_count = 0;
// Whether an update has happened since the reset. Kept apart from the tick
// value because a tick count of 0 is a real moment (at the wrap).
bool have_last_tick = false;
uint32_t last_tick = 0;
uint32_t pause_start = 0;

}  // namespace

void reset_clock() {
    game_time = 1;
    frame_delta = 1;
    frame_ms = static_cast<int32_t>(CLOCK_MIN_FRAME_MS);
    frames_per_second = 1000 / frame_ms;
    clock_frames = 0;
    pause_count = 0;
    have_last_tick = false;
    last_tick = 0;
    pause_start = 0;
}

void update_clock() {
    if (pause_count != 0) return;
    const uint32_t now = plat_tick_count();
    if (!have_last_tick) {
        // The first frame counts as the shortest one.
        last_tick = now - CLOCK_MIN_FRAME_MS;
        have_last_tick = true;
    }
    uint32_t ms = now - last_tick;
    if (ms < CLOCK_MIN_FRAME_MS) ms = CLOCK_MIN_FRAME_MS;
    if (ms > CLOCK_MAX_FRAME_MS) ms = CLOCK_MAX_FRAME_MS;

    ++clock_frames;
    frame_ms = static_cast<int32_t>(ms);
    frame_delta = static_cast<int32_t>(ms * 100 / 1000);  // centiseconds, 1..100
    game_time += frame_delta;
    // The unclamped time: a short frame's excess is not paid back later.
    last_tick = now;
    frames_per_second = static_cast<int32_t>(1000 / ms);
}

void pause_clock(int pause) {
    const uint32_t now = plat_tick_count();
    if (pause) {
        if (pause_count == 0) pause_start = now;
        ++pause_count;
        return;
    }
    if (pause_count == 0) return;  // a resume without a pause
    if (--pause_count == 0 && have_last_tick) {
        // Move the time base past the whole paused interval, once.
        last_tick += now - pause_start;
    }
}

int clock_paused() { return pause_count != 0 ? 1 : 0; }

uint32_t clock_ms_since_update() {
    if (pause_count != 0 || !have_last_tick) return 0;
    return plat_tick_count() - last_tick;
}
