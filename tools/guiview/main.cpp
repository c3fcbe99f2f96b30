// guiview [options] <gui dir> <screen> <file>...
// Loads the GUI definition files, in the order given, into a manager with a
// Mouse (core and widget classes, the shared animation list), starts the
// screen and runs GUI frames. In a window (default) until it is closed;
// with --frames N --grab out.pcx|out.png it runs N frames headless with a
// fixed frame time, writes the screen and prints its checksum.
//   --layout 565|555   the 16-bit display layout (default 565)
//   --size WxH         the screen (default 640x480)
//   --frame-ms N       the fixed GUI frame time (default 30)
//   --click X,Y,F      headless: a left click at (X, Y) before frame F
//   --type TEXT,F      headless: TEXT typed before frame F ('|' for Enter)
//   --fonts DIR        the fonts' directory (default: the GUI directory)
//   --class NAME=BASE  a class the files name that this tool does not have
//                      (a program's own), made as a copy of BASE: the game's
//                      front end opens with --class GUI_Controller=Gui_Base
//                      --class Optscr=Screen
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/image/image.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/app/app_window.h"
#include "platform/display.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "tools/imagekit/png.h"

void register_program_drivers() { soft_register_driver(); }
MainWindowState main_window = {};

namespace {

// Input played into a headless run before a given frame.
struct Scripted {
    int frame;
    int x, y;          // a click when text is empty
    std::string text;  // typed characters
};

struct Options {
    std::vector<Scripted> script;
    int frames = 0;
    std::string grab;
    PlatPixelLayout layout = PlatPixelLayout::rgb565;
    int width = 640, height = 480;
    int frame_ms = 30;
    std::string gui_dir, screen;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> stand_ins;  // class, base
    std::string fonts_dir;
};

int usage(const char* why) {
    std::fprintf(stderr,
                 "guiview: %s\nusage: guiview [--frames N --grab out.pcx|out.png] [--layout 565|555] "
                 "[--size WxH] [--frame-ms N] [--fonts DIR] [--class NAME=BASE] <gui dir> <screen> <file>...\n",
                 why);
    return 2;
}

std::string parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--frames" && value) {
            o.frames = std::atoi(argv[++i]);
        } else if (a == "--grab" && value) {
            o.grab = argv[++i];
        } else if (a == "--layout" && value) {
            const std::string l = argv[++i];
            if (l != "565" && l != "555") return "bad --layout";
            o.layout = l == "565" ? PlatPixelLayout::rgb565 : PlatPixelLayout::rgb555;
        } else if (a == "--size" && value) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return "bad --size";
        } else if (a == "--click" && value) {
            Scripted c{};
            if (std::sscanf(argv[++i], "%d,%d,%d", &c.x, &c.y, &c.frame) != 3) return "bad --click";
            o.script.push_back(c);
        } else if (a == "--type" && value) {
            const std::string t = argv[++i];
            const size_t comma = t.rfind(',');
            if (comma == std::string::npos || comma == 0) return "bad --type";
            o.script.push_back({std::atoi(t.c_str() + comma + 1), 0, 0, t.substr(0, comma)});
        } else if (a == "--fonts" && value) {
            o.fonts_dir = argv[++i];
        } else if (a == "--class" && value) {
            const std::string c = argv[++i];
            const size_t eq = c.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == c.size()) return "bad --class";
            o.stand_ins.emplace_back(c.substr(0, eq), c.substr(eq + 1));
        } else if (a == "--frame-ms" && value) {
            o.frame_ms = std::atoi(argv[++i]);
        } else if (a.rfind("--", 0) == 0) {
            return "unknown option " + a;
        } else if (o.gui_dir.empty()) {
            o.gui_dir = a;
        } else if (o.screen.empty()) {
            o.screen = a;
        } else {
            o.files.push_back(a);
        }
    }
    if (o.gui_dir.empty() || o.screen.empty() || o.files.empty()) return "give the GUI directory, screen and files";
    if (o.width < 64 || o.height < 48 || o.width > 4096 || o.height > 4096) return "bad size";
    if (o.frame_ms < 1 || o.frame_ms > 1000) return "bad --frame-ms";
    if ((o.frames > 0) != !o.grab.empty()) return "--frames and --grab go together";
    return "";
}

intptr_t window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_CLOSE) plat_post_quit(0);  // the close button ends the viewer
    mouse_window_message(message, wparam, lparam);
    keyboard_window_message(message, wparam, lparam);
    return plat_default_window_proc(window, message, wparam, lparam);
}

// One GUI frame as the game runs it, with the frame's time.
void gui_frame(int32_t manager, int frame_ms) {
    gui_frame_ms = frame_ms;
    game_time += (frame_ms + 5) / 10;
    for (const char* m : {"lock", "update", "GUI_construction", "draw", "GUI_tidy", "unlock"}) {
        send1(manager, getsym(m));
    }
}

// The screen as 8-bit RGB, read from the renderer's screen store (the
// renderer's own hold on the screen is let go first).
bool read_screen(imagekit::Picture* out) {
    sSurface* screen = graphics_state.driver_kept->render_target;
    if (screen == nullptr) return false;
    swr_release_screen_lock();
    sSurfaceLock lock{};
    lock.flags = LOCK_READ | LOCK_WHOLE_LEVEL;
    if (!swr_lock_surface_store(screen, &lock)) return false;
    *out = imagekit::Picture(lock.width, lock.height);
    const ChannelLayout& l = screen->format.layout;
    const auto channel = [](uint16_t p, int shift, int width) {
        const int v = (p >> shift) & ((1 << width) - 1);
        return static_cast<uint8_t>((v << (8 - width)) | (v >> (2 * width - 8)));
    };
    for (int y = 0; y < lock.height; ++y) {
        for (int x = 0; x < lock.width; ++x) {
            uint16_t p;
            std::memcpy(&p, lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch + 2 * x, 2);
            out->at(x, y) = {channel(p, l.red_shift, l.red_width), channel(p, l.green_shift, l.green_width),
                             channel(p, l.blue_shift, l.blue_width), 255};
        }
    }
    swr_unlock_surface_store(&lock);
    return true;
}

// FNV-1a over the pixels as 8-bit RGB: the same picture gives the same
// checksum in either display layout only where the colours survive both.
uint32_t checksum(const imagekit::Picture& p) {
    uint32_t h = 2166136261u;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const sColour c = p.at(x, y);
            for (const uint8_t b : {c.red, c.green, c.blue}) h = (h ^ b) * 16777619u;
        }
    }
    return h;
}

bool write_grab(const Options& o) {
    imagekit::Picture picture;
    if (!read_screen(&picture)) return false;
    std::printf("guiview: %dx%d checksum %08x\n", picture.width, picture.height, checksum(picture));
    const std::filesystem::path out = std::filesystem::absolute(o.grab);
    const std::string ext = out.extension().string();
    if (ext == ".png" || ext == ".PNG") {
        std::string error;
        if (!imagekit::write_png(out.string(), picture, &error)) {
            std::fprintf(stderr, "guiview: %s\n", error.c_str());
            return false;
        }
        return true;
    }
    FilePath* dir = fileio_new_path(out.parent_path().string().c_str(), nullptr);
    if (dir == nullptr) return false;
    save_screen_pcx(dir, out.filename().string().c_str());
    fileio_free_path(dir);
    return std::filesystem::exists(out);
}

// What the window would have delivered: the pointer's moves and a click
// through the input module's mouse hook, typed characters into its ring.
void play(const Scripted& s) {
    if (!s.text.empty()) {
        for (const char c : s.text) queue_char(c == '|' ? 13 : static_cast<uint8_t>(c));
        return;
    }
    const intptr_t at = (static_cast<intptr_t>(s.y) << 16) | (s.x & 0xFFFF);
    mouse_window_message(WM_MOUSEMOVE, 0, at);
    mouse_window_message(WM_LBUTTONDOWN, 1, at);
    mouse_window_message(WM_LBUTTONUP, 0, at);
}

void run_window(PlatWindow* window, int32_t manager, int frame_ms) {
    for (bool running = true; running && plat_window_exists(window);) {
        PlatMessage msg{};
        while (plat_peek_message(&msg, true)) {
            if (msg.message == WM_QUIT) running = false;
            plat_translate_message(&msg);
            plat_dispatch_message(&msg);
        }
        const uint32_t start = plat_tick_count();
        gui_frame(manager, frame_ms);
        show_frame();
        const uint32_t spent = plat_tick_count() - start;
        if (spent < static_cast<uint32_t>(frame_ms)) plat_sleep_ms(frame_ms - spent);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const std::string why = parse(argc, argv, o); !why.empty()) return usage(why.c_str());
    const bool headless = o.frames > 0;
    if (headless) setenv("SDL_VIDEODRIVER", "dummy", 0);
    block_alloc_setup();
    fileio_setup();
    setup_symbols();
    setup_symbol_t();
    setup_trig_tables();
    FilePath* gui = fileio_new_path(std::filesystem::absolute(o.gui_dir).string().c_str(), nullptr);
    if (gui == nullptr) return usage("cannot use the GUI directory");

    const PlatWindowDesc desc = {"guiview", PlatWindowStyle::main, o.width, o.height, false, true, window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (window == nullptr) {
        std::fprintf(stderr, "guiview: no window\n");
        return 1;
    }
    plat_display_set_layout(o.layout);
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, o.width, o.height, 16, 0, 0, 0, 0, ""};
    if (!setup_graphics(&config)) {
        std::fprintf(stderr, "guiview: no display\n");
        return 1;
    }
    init_image_buffers();
    FilePath* fonts = o.fonts_dir.empty()
                          ? gui
                          : fileio_new_path(std::filesystem::absolute(o.fonts_dir).string().c_str(), nullptr);
    setup_fonts(fonts);
    setup_objects();
    setup_world();
    init_GUI_core_classes();
    init_GUI_widget_classes();
    for (const auto& [name, base] : o.stand_ins) {
        if (derive_class(class_by_name(base.c_str()), name.c_str()) == nullptr) {
            std::fprintf(stderr, "guiview: no class %s to copy as %s\n", base.c_str(), name.c_str());
            return 2;
        }
    }
    init_guianim_list();
    gui_fonts_dir = fonts;
    gui_files_dir = gui_sounds_dir = gui_bitmaps_dir = gui_animations_dir = gui_videos_dir = gui;
    const int32_t manager = new_object(class_gui_manager);
    const int32_t mouse = new_object(class_mouse);
    send2(manager, gui_msg.dbattach, mouse);
    for (const std::string& file : o.files) send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>(file.c_str()), 0);
    send2(manager, getsym("GUI_start"), reinterpret_cast<intptr_t>(o.screen.c_str()));

    int status = 0;
    if (headless) {
        mouse_window_message(WM_ACTIVATE, 1, 0);
        for (int i = 0; i < o.frames; ++i) {
            for (const Scripted& s : o.script) {
                if (s.frame == i) play(s);
            }
            gui_frame(manager, o.frame_ms);
        }
        if (!write_grab(o)) {
            std::fprintf(stderr, "guiview: cannot write %s\n", o.grab.c_str());
            status = 1;
        }
    } else {
        run_window(window, manager, o.frame_ms);
    }
    delete_object(manager);
    tidy_guianim_list();
    tidyup_graphics();
    plat_destroy_window(window);
    if (fonts != gui) fileio_free_path(fonts);
    fileio_free_path(gui);
    fileio_tidyup();
    return status;
}
