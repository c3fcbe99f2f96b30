// Movie files from outside, through the player: any bytes are opened,
// decoded and drawn (at most a few frames, at 1x or 2x into the software
// renderer's screen on the display double) or refused, never read past,
// hung on or allocated without bound. The first input byte chooses the
// output: bit 0 doubled, bit 1 sound; the rest is the file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/video/movie.h"
#include "platform/double.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/soft_screen.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

constexpr int MAX_FRAMES = 8;

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_files("movie");
    soft_screen::go_headless();
    if (!soft_screen::open_window("movie fuzz", 640, 480) || soft_screen::set_up(640, 480) != 1) std::abort();
    movie_init();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    if (size < 1) return 0;
    if (!fuzz::write_file(files.dir + "fuzz.smk", data + 1, size - 1)) return 0;
    Movie* movie = movie_open(files.path, "fuzz.smk", 0);
    if (!movie) return 0;
    const int flags = ((data[0] & 1) ? MOVIE_DOUBLE : 0) | ((data[0] & 2) ? MOVIE_SOUND : 0);
    const int scale = (flags & MOVIE_DOUBLE) ? 2 : 1;
    if (movie_set_output(movie, graphics_state.driver_kept->render_target, 0, 0, 0, std::min(640, movie->width * scale),
                         std::min(480, movie->height * scale), flags)) {
        for (int i = 0; i < MAX_FRAMES && movie_update(movie); ++i) double_advance_ticks(10000);
    }
    movie_close(movie);
    return 0;
}
