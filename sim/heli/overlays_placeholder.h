// The cockpit pieces the view passes and the HUD call until they are built:
// the 2D panel's blank view window, bezel
// and wreck pictures, the split cockpit and its needles and the chase
// camera's labelled target. Each records its call; queries answer "none".
#pragma once

#include <cstdint>

#include "sim/heli/ground_marker.h"  // the stored-coordinate marker, for the passes

// 1 when the sensor-failure effect has shrunk the view window this frame.
int32_t view_window_blanked();
void draw_horizon_bezel();
void draw_cockpit_dead_picture();
void draw_scockpit();
void draw_scockpit_needles();
// The chase camera's target when it labels one (target or cycling mode, and
// the viewer), else 0.
int32_t chasecam_label_target();
