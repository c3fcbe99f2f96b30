// Set-up shared by the benchmarks: the 3D view over the null driver, and a
// windowed software-rendered screen. Header only: each benchmark program is
// one source file.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/window.h"
#include "tests/support/soft_screen.h"

namespace bench {

// An empty 3D view of a 640 x 480 window through the null driver, the
// viewer at the origin looking along +z. The engine is set up on the first
// call only.
inline void set_up_view() {
    static const bool done = [] {
        block_alloc_setup();
        setup_trig_tables();
        install_null_driver();
        graphics_state.scene_type = SCENE_2D;
        set_view_centre(320, 240);
        set_projection_window(0, 639, 0, 479);
        set_view_zoom(2.0f);
        init_view();
        init_lighting();
        return true;
    }();
    (void)done;
    matrix_stack_reset();
    clear_view();
    Matrix identity = identity_matrix;
    move_viewer({0, 0, 0}, &identity);
}

// A window with the software renderer of the given size set up in it, for
// the length of a bench; the program registers the renderer
// (register_program_drivers).
class Screen {
public:
    Screen(int width, int height) {
        block_alloc_setup();
        window_ = soft_screen::open_window("bench", width, height);
        ready_ = window_ != nullptr && soft_screen::set_up(width, height) == 1;
    }
    ~Screen() {
        tidyup_graphics();
        plat_destroy_window(window_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    bool ready() const { return ready_; }

private:
    PlatWindow* window_ = nullptr;
    bool ready_ = false;
};

// False, with the bench marked skipped, when the display it needs is not there.
inline bool have_display(benchmark::State& state, bool ready) {
    if (!ready) state.SkipWithError("no display");
    return ready;
}

}  // namespace bench
