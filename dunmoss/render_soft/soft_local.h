// The software renderer's own state that no module outside
// dunmoss/render_soft/ reads directly: what it keeps for the engine (render
// flags, texture modes, render target and current texture, reached by the
// engine through graphics_state.driver_kept once the operations are
// installed). The rest of its state is the display record (soft_driver.h)
// and the render state the rasteriser reads (soft_surface.h).
#pragma once

#include "dunmoss/graphics/graphics.h"

extern DriverKept swr_kept;
