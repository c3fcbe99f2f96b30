// The options screen: the class Optscr (a Screen of the GUI toolkit) that
// edits the user settings from the front end or from flight, holding display
// changes in pending copies until the user applies them.
#pragma once

#include <cstdint>

#include "sim/common/user_config.h"

// What the screen restores on cancel, taken when it opens.
struct OptionsSnapshot {
    int32_t selected_driver;
    int32_t resolution;
    int32_t effects_detail;
    int32_t texture_detail;
    int32_t previous_mode;  // the game mode the screen returns to
    DetailEffects detail_effects;  // what the detail options applied at once
};
// A page entered without opt_enter (straight from a GUI file) returns to the
// front end.
inline constexpr OptionsSnapshot OPTIONS_SNAPSHOT_START = {0, 0, 0, 0, 1, {}};
extern OptionsSnapshot options_snapshot;

int init_Optscr_class();
// Opens the screen (the Options key, the message opt_enter): fatal in a
// game mode that has none.
int32_t options_screen();
