// The game's command-line options (after -a) and what they set.
#pragma once

#include <cstdint>

extern int32_t gui_direct_mode;    // 0 after -aD
extern int32_t campaign_end_skip;  // 1 after -aRgdskip
extern char renderer_option[16];   // the letters after -aO, for the renderer choice

int parse_game_option(const char* option);
