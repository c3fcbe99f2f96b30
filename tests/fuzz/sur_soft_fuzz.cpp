// SUR files from outside, made into surfaces by the software renderer: any
// bytes must give a refused file or a surface whose stores hold every level
// written, whatever size the header names, also for a picture whose pixels
// lie in the image file "strip.pcx" beside it (64 x 32, made at start).
// The first input byte sets the loader: texture, flag merging, texture
// detail, minimum texture width and format choice; the rest is the file.
#include <cstdint>
#include <cstdlib>

#include "dunmoss/image/sur.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/soft_screen.h"
#include "tools/imagekit/pcx_write.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

constexpr char FILE_NAME[] = "fuzz.sur";

fuzz::Files set_up() {
    soft_screen::go_headless();
    fuzz::Files files = fuzz::set_up_files("sur_soft");
    init_image_buffers();
    if (soft_screen::open_window("sur_soft", 64, 48) == nullptr || soft_screen::set_up(64, 48) != 1) std::abort();
    imagekit::IndexedPicture strip(64, 32);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) strip.at(x, y) = static_cast<uint8_t>(x * 7 + y);
    const imagekit::Bytes pcx = imagekit::write_pcx(strip);
    if (!fuzz::write_file(files.dir + "strip.pcx", pcx.data(), pcx.size())) std::abort();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    if (size < 1) return 0;
    if (!fuzz::write_file(files.dir + FILE_NAME, data + 1, size - 1)) return 0;
    fuzz::load_sur(files, FILE_NAME, data[0]);
    return 0;
}
