// What the headless demos share: their common options, the engine modules a
// demo needs before graphics, a window, and one pass over both 16-bit
// display layouts with the frames grabbed as PCX.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/alloc.h"
#include "platform/display.h"
#include "platform/window.h"

namespace demokit {

struct Layout {
    PlatPixelLayout display;
    const char* name;  // "565" or "555", part of every grab's name
};

struct Options {
    int frames = 0;
    int width = 640, height = 480;
    std::map<std::string, std::string> named;  // --name VALUE options the demo takes
    std::vector<std::string> positional;
};

// Reads --frames N, --size WxH and the demo's own --name VALUE options (with
// their defaults already in `o.named`); everything else is positional. An
// empty result when the arguments are good, else what is wrong.
inline std::string parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--frames" && has_value) {
            o.frames = std::atoi(argv[++i]);
        } else if (a == "--size" && has_value) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return "bad --size";
        } else if (a.rfind("--", 0) == 0 && o.named.count(a.substr(2)) && has_value) {
            o.named[a.substr(2)] = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            return "unknown option " + a;
        } else {
            o.positional.push_back(a);
        }
    }
    if (o.frames < 1 || o.width < 64 || o.height < 48) return "bad frame count or size";
    return "";
}

// Headless unless the caller chose a video driver; the allocator and the
// file layer, which everything after needs.
inline void start_engine() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    block_alloc_setup();
    fileio_setup();
}

// A path object for a directory given on the command line, made when it is
// missing; none when it cannot be used.
inline FilePath* directory_path(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::string full = std::filesystem::absolute(dir).string();
    return fileio_new_path(full.c_str(), nullptr);
}

inline intptr_t window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

// Opens the demo's window and calls `draw` for the 5-6-5 and then the 5-5-5
// display; the exit status (1 when there is no window or a layout failed).
inline int run_both_layouts(const char* program, int width, int height,
                            const std::function<bool(const Layout&)>& draw) {
    const PlatWindowDesc desc = {program, PlatWindowStyle::main, width, height, false, true, window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (!window) {
        std::fprintf(stderr, "%s: no window\n", program);
        return 1;
    }
    int status = 0;
    for (const Layout& layout : {Layout{PlatPixelLayout::rgb565, "565"}, Layout{PlatPixelLayout::rgb555, "555"}}) {
        plat_display_set_layout(layout.display);
        if (!draw(layout)) {
            std::fprintf(stderr, "%s: the %s display failed\n", program, layout.name);
            status = 1;
        }
    }
    plat_destroy_window(window);
    return status;
}

}  // namespace demokit
