// The screen overlays until they are built: the mission's result texts.
#pragma once

#include <cstdint>

// Shows the mission's result text n (1..16) followed by text 0.
void show_mission_result_text(int32_t n);
