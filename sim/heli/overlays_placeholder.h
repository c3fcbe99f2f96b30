// The cockpit pieces the view passes and the HUD call until they are built:
// the chase camera's labelled target. Each records its call; queries answer
// "none".
#pragma once

#include <cstdint>

#include "sim/heli/cockpit2d.h"  // the 2D panel's pictures and view window, for the passes
#include "sim/heli/ground_marker.h"  // the stored-coordinate marker, for the passes

// The chase camera's target when it labels one (target or cycling mode, and
// the viewer), else 0.
int32_t chasecam_label_target();
