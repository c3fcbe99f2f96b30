// The cockpit pieces the view passes and the HUD call until they are built:
// the virtual cockpit's instrument lines, radar marks and flash tint and
// the chase camera's labelled target. Each records its call; queries answer
// "none".
#pragma once

#include <cstdint>

#include "sim/heli/cockpit2d.h"  // the 2D panel's pictures and view window, for the passes
#include "sim/heli/ground_marker.h"  // the stored-coordinate marker, for the passes

void draw_cockpit_lines();
void draw_radar_display_marks();
// The cockpit's flash tint level (0 none) and its colour.
int32_t cockpit_flash_tint(uint32_t* colour);
// The chase camera's target when it labels one (target or cycling mode, and
// the viewer), else 0.
int32_t chasecam_label_target();
