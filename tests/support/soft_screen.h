// The software renderer on a headless display: a window, and the program's
// graphics driver set up in it on a 16-bit screen, for the renderer's tests
// and the benchmarks that draw through it. The program registers the
// renderer itself (register_program_drivers). Header only: each test or
// benchmark program is one source file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/window.h"

namespace soft_screen {

// Once per program or test suite, before any window: no real video device,
// and the block allocator ready.
inline void go_headless() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    block_alloc_setup();
}

inline intptr_t plain_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

// A main window of the given client size; none when it cannot be made.
inline PlatWindow* open_window(const char* title, int width, int height) {
    const PlatWindowDesc desc = {title, PlatWindowStyle::main, width, height, false, true, plain_proc};
    return plat_create_window(desc);
}

// The program's driver set up on a width x height 16-bit screen, in the
// display layout chosen last; setup_graphics's result (1 when set up).
inline int set_up(int width, int height) {
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, width, height, 16, 0, 0, 0, 0, ""};
    return setup_graphics(&config);
}

// Row y of the render target, through the screen lock, which stays held.
// A target that cannot be locked ends the program.
inline uint16_t* row(int y) {
    if (swr_lock_screen() != 1) std::abort();
    const sSurfaceLock& lock = swr_state.screen_lock;
    return reinterpret_cast<uint16_t*>(lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch);
}

}  // namespace soft_screen
