// moviedemo: the movie player headless through the software renderer. A
// 640x480 movie plays centred at 1x and a 320x240 one at 2x, in both 16-bit
// display layouts; three frames of each (first, middle, last) are written
// as PCX screen grabs. Half way the movie is paused for a moment and goes
// on; after the last frame (movie_update gives 0) it is rewound and its
// first frame grabbed again.
//   moviedemo <movie 640x480> <movie 320x240> <output directory>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/video/movie.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/system.h"
#include "platform/window.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

intptr_t window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

void clear_screen() {
    const sColour black = {0, 0, 0, 255};
    clear_rows(0, HEIGHT - 1, &black);
}

void grab(const FilePath* output, const std::string& name) {
    save_screen_pcx(output, name.c_str());
    show_frame();
}

// Plays one movie to its end; false when it cannot be played.
bool play(const FilePath* movies, const char* file, int flags, const FilePath* output, const std::string& prefix) {
    Movie* movie = movie_open(movies, file, 0);
    if (!movie) {
        std::fprintf(stderr, "moviedemo: cannot open %s\n", file);
        return false;
    }
    const int scale = (flags & MOVIE_DOUBLE) ? 2 : 1;
    const int w = movie->width * scale, h = movie->height * scale;
    clear_screen();
    if (!movie_set_output(movie, graphics_state.driver_kept->render_target, 0, (WIDTH - w) / 2, (HEIGHT - h) / 2, w, h,
                          flags | MOVIE_SOUND)) {
        std::fprintf(stderr, "moviedemo: no output for %s\n", file);
        movie_close(movie);
        return false;
    }
    // A first pass counts the frames, so the middle one can be grabbed.
    int frames = 0, shown = -1, paused = 0;
    while (movie_update(movie)) {
        if (movie->frames_shown != shown) {
            shown = movie->frames_shown;
            ++frames;
        }
        plat_sleep_ms(1);
    }
    ++frames;
    std::printf("%s: %d frames; movie_update gave 0 after the last\n", prefix.c_str(), frames);
    Movie* handle = movie;
    movie_rewind(&handle);
    int frame = 0;
    shown = -1;
    for (;;) {
        const int more = movie_update(movie);
        if (movie->frames_shown != shown || !more) {
            shown = movie->frames_shown;
            if (frame == 0) grab(output, prefix + "_0.pcx");
            if (frame == frames / 2) {
                grab(output, prefix + "_1.pcx");
                movie_pause(movie);
                plat_sleep_ms(200);
                paused = 1;
            }
            if (!more) grab(output, prefix + "_2.pcx");
            ++frame;
        }
        if (!more) break;
        plat_sleep_ms(1);
    }
    std::printf("%s: played again to frame %d, paused %d time(s) on the way\n", prefix.c_str(), frame, paused);
    movie_rewind(&handle);
    movie_update(movie);  // frame 0 is due at once after a rewind
    grab(output, prefix + "_again.pcx");
    movie_close(movie);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: moviedemo <movie 640x480> <movie 320x240> <output directory>\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    block_alloc_setup();
    fileio_setup();
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(argv[3], error);
    const std::string out_dir = fs::absolute(argv[3]).string() + "/";
    const std::string big = fs::absolute(argv[1]).string(), small = fs::absolute(argv[2]).string();
    FilePath* output = fileio_new_path(out_dir.c_str(), nullptr);
    if (!output) return 2;
    const PlatWindowDesc desc = {"moviedemo", PlatWindowStyle::main, WIDTH, HEIGHT, false, true, window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (!window) return 1;
    movie_init();
    int status = 0;
    for (const auto& [layout, name] : {std::pair{PlatPixelLayout::rgb565, "565"}, std::pair{PlatPixelLayout::rgb555, "555"}}) {
        plat_display_set_layout(layout);
        ScreenConfig config = {SCREEN_TYPE_SOFTWARE, WIDTH, HEIGHT, 16, 0, 0, 0, 0, ""};
        if (!setup_graphics(&config)) return 1;
        if (!play(nullptr, big.c_str(), 0, output, std::string("movie1x_") + name) ||
            !play(nullptr, small.c_str(), MOVIE_DOUBLE, output, std::string("movie2x_") + name)) {
            status = 1;
        }
        tidyup_graphics();
    }
    movie_tidyup();
    plat_destroy_window(window);
    fileio_free_path(output);
    fileio_tidyup();
    return status;
}
