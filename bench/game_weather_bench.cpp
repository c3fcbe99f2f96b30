// The weather's screen work on the software renderer (display double) with
// the streak switch on: 500 drops moved and drawn at 640 x 480 and
// 1024 x 768, the lightning flash's full-screen fill, the lens flare with 30
// glows and its glare wash (the line-drawing capability taken away, as a
// hardware driver without it), and the radio queue's frame with 30 waiting.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_support.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/draw_2d.h"
#include "sim/common/user_config.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/weapons/lens_flare.h"
#include "sim/weapons/rain.h"


namespace {

// Times one frame each of rain, a full-screen flash, a lens flare and the radio message queue. The
// three drawing benchmarks build a Screen and stop early when no display is ready; rain and flare
// then call look_ahead for a fixed camera and frame length. The settings are globals that outlast
// a benchmark, so each one sets up what it needs before its timed loop.
void look_ahead(int width, int height) {
    set_view_centre(width / 2, height / 2);
    set_projection_window(0, width - 1, 0, height - 1);
    set_view_zoom(1.0f);
    Matrix identity = identity_matrix;
    move_viewer({0, 100000, 0}, &identity);
    graphics_state.near_distance = 256;
    // Both describe the same 20 ms frame, frame_delta in hundredths of a second, so they must
    // change together.
    frame_ms = 20;
    frame_delta = 2;
    sound_effects_level = 0;
}

void BM_RainDrops(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    swr_extra_render_flags = RENDER_FLAG_STREAKS;
    const bench::Screen screen(w, h);
    if (!bench::have_display(state, screen.ready())) return;
    look_ahead(w, h);
    init_rain(0, 500, 100, 0);
    for (auto _ : state) {
        update_rain();
        draw_rain();
    }
    // Read before tidyup_rain, while the drops still exist: it reports how many of the 500
    // requested were active at the end.
    state.counters["drops"] = rain_active_drops();
    tidyup_rain();
    swr_extra_render_flags = 0;
}
BENCHMARK(BM_RainDrops)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

void BM_LightningFlash(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    swr_extra_render_flags = RENDER_FLAG_STREAKS;
    const bench::Screen screen(w, h);
    if (!bench::have_display(state, screen.ready())) return;
    const uint32_t flash = 0x80FFFFFFu;
    for (auto _ : state) draw_filled_rect(0, 0, w - 1, h - 1, &flash);
    // The switch is global; left on, it would carry over into BM_LensFlare, which does not set it.
    swr_extra_render_flags = 0;
}
BENCHMARK(BM_LightningFlash)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

void BM_LensFlare(benchmark::State& state) {
    const bench::Screen screen(640, 480);
    if (!bench::have_display(state, screen.ready())) return;
    look_ahead(640, 480);
    graphics_state.capability_flags &= ~CAPABILITY_LINES;  // the wash shows
    build_flare_falloff();
    setup_lens_flare(6, 2);
    render_switches.lens_flare = 1;
    sky.sun_and_moon_visible = 1;
    tod.light_level = 256;
    set_sun_direction(-0x0400, 0x0600);
    // Cleared first so that nothing stays from an earlier run, then filled by hand to its maximum.
    // Element i takes palette colour i % 8, then 10 + i and 27 * (i + 1): element 9 gets colour 1,
    // 19 and 270.
    flare_chain = {};
    flare_chain.count = FLARE_MAX_ELEMENTS;
    for (int i = 0; i < FLARE_MAX_ELEMENTS; ++i)
        flare_chain.elements[static_cast<size_t>(i)] = {flare_palette[static_cast<size_t>(i % 8)], 10 + i, 27 * (i + 1)};
    flare_chain.valid = 1;
    flare_chain.viewer = 0;
    for (auto _ : state) draw_lens_flare();
    state.counters["glows"] = flare_chain.count;
}
BENCHMARK(BM_LensFlare)->Unit(benchmark::kMicrosecond);

void BM_VoiceQueueFrame(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static runs setup_symbols on the first call only.
    static const bool symbols = (setup_symbols(), true);
    (void)symbols;
    radio_speech_level = 2;
    radio_messages_on = 1;
    for (auto _ : state) {
        // Emptied and refilled off the clock, so each timed update meets 30 newly queued messages,
        // helicopters 0 to 29, and not what the previous update left.
        state.PauseTiming();
        reset_pilot_messages(0);
        for (int32_t helicopter = 0; helicopter < 30; ++helicopter) queue_voice_message(1, -1, 2, helicopter, 8, 0);
        state.ResumeTiming();
        update_voice_messages();
    }
    free_voice_messages();
}
BENCHMARK(BM_VoiceQueueFrame)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
