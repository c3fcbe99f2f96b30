// The frame profile: while it is on, the frame hook is do_game_frame_profiled
// and every stage of a frame is timed. Switching it off writes the figures
// (count, mean and worst microseconds per stage) to "frame_profile.txt" in
// the user directory.
#pragma once

#include <cstdint>

#include "sim/common/mode_state.h"

enum FrameStage : int {
    FRAME_STAGE_START,    // pacing, pause, pointer, time clamp, mission end
    FRAME_STAGE_INPUT,    // flight: keys, wind, hat, texture reloads
    FRAME_STAGE_VIEW,     // flight: the viewer's place and the mission object
    FRAME_STAGE_SCENE,    // flight: ground, objects, sky, sun and moon
    FRAME_STAGE_DRAW,     // flight: the view drawn
    FRAME_STAGE_SIMULATE, // flight: objects updated, killed ones flushed
    FRAME_STAGE_SHOW,     // flight: overlays, the flip, view detail; the GUI frame whole
    FRAME_STAGE_CHANGE,   // the mode change and force feedback after the frame
    FRAME_STAGE_COUNT,
};

struct FrameStageFigures {
    int64_t count;
    int64_t total_us;
    int64_t worst_us;
};

// toggle_profile (declared with the mode state, where the keys find it) swaps
// the frame hook between do_game_frame and do_game_frame_profiled.
// The profiled frame hook: do_game_frame with its stages timed.
void do_game_frame_profiled();
// Ends the stage that runs (its time counted from the last mark) and starts
// the next. Costs a test while the profile is off.
void frame_profile_mark(FrameStage finished);
const FrameStageFigures& frame_profile_figures(FrameStage stage);
// Writes the figures; 1 when the file is in place.
int write_frame_profile();
