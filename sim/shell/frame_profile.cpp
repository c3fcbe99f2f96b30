// Timing of the game frame's stages for the debug key ToggleProfile.
#include "sim/shell/frame_profile.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "dunmoss/app/framework.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/files/user_files.h"
#include "sim/shell/game_modes.h"

namespace {

// Measures how long each stage of a game frame takes and writes the figures to a text file.
// toggle_profile swaps the framework's frame hook for do_game_frame_profiled, which sets the
// starting time and runs the normal frame; each frame_profile_mark then charges the time since the
// previous mark to the stage just finished. Turning it off restores the hook and writes the file.
constexpr const char* PROFILE_FILE = "frame_profile.txt";
// Indexed by FrameStage, so the order here must match that enumeration.
constexpr const char* STAGE_NAMES[FRAME_STAGE_COUNT] = {"start", "input", "view",     "scene",
                                                        "draw",  "simulate", "show", "change"};

using Clock = std::chrono::steady_clock;

struct Profile {
    bool on;
    Clock::time_point last_mark;
    std::array<FrameStageFigures, FRAME_STAGE_COUNT> figures;
};
Profile profile{};

}  // namespace

void frame_profile_mark(FrameStage finished) {
    // Marks stay in the frame code for good; while profiling is off they return before reading the
    // clock.
    if (!profile.on) return;
    const Clock::time_point now = Clock::now();
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - profile.last_mark).count();
    FrameStageFigures& f = profile.figures[static_cast<size_t>(finished)];
    ++f.count;
    f.total_us += us;
    if (us > f.worst_us) f.worst_us = us;
    // The same reading ends this stage and starts the next, so no time falls between them.
    profile.last_mark = now;
}

const FrameStageFigures& frame_profile_figures(FrameStage stage) {
    return profile.figures[static_cast<size_t>(stage)];
}

void do_game_frame_profiled() {
    // Restarting the clock here keeps the time between two frames out of the first stage.
    profile.last_mark = Clock::now();
    do_game_frame();
}

int write_frame_profile() {
    FilePath* dir = fileio_working_path();
    if (dir == nullptr) return 0;
    UserFileWrite write{};
    FileHandle* file = user_file_begin(&write, dir, PROFILE_FILE, "w");
    fileio_free_path(dir);
    if (file == nullptr) return 0;
    std::string text = "stage count mean_us worst_us\n";
    for (int s = 0; s < FRAME_STAGE_COUNT; ++s) {
        const FrameStageFigures& f = profile.figures[static_cast<size_t>(s)];
        // A stage that was never marked gets a mean of 0 and no division; otherwise it is rounded
        // down, so 10 microseconds over 3 marks gives 3.
        const int64_t mean = f.count > 0 ? f.total_us / f.count : 0;
        char line[96];
        std::snprintf(line, sizeof line, "%s %lld %lld %lld\n", STAGE_NAMES[s],
                      static_cast<long long>(f.count), static_cast<long long>(mean),
                      static_cast<long long>(f.worst_us));
        text += line;
    }
    if (sfwrite_block(file, text.data(), 1, text.size()) != 1) {
        user_file_abandon(&write);
        return 0;
    }
    return user_file_commit(&write);
}

void toggle_profile() {
    if (!profile.on) {
        // Clears the figures of the previous run, which stay readable after profiling is turned
        // off.
        profile = {};
        profile.on = true;
        app_hooks.frame_hook = do_game_frame_profiled;
        return;
    }
    profile.on = false;
    app_hooks.frame_hook = do_game_frame;
    write_frame_profile();
}
