// PCX images from outside: any bytes behind a PCX signature must load
// within the work buffers and the surface's levels, or be refused. The
// first three input bytes choose the surface (size, texture levels) and the
// start position in the image; the rest is the file, its manufacturer and
// version bytes set to what the reader accepts (others end the process by
// design).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/image_setup.h"
#include "dunmoss/graphics/pcx_code.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "tools/imagekit/memory_driver.h"

namespace {

struct Setup {
    std::string dir;
    FilePath* path;
    Setup() {
        block_alloc_setup();
        fileio_setup();
        char pattern[] = "/tmp/vortak-pcx-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = std::string(made ? made : "/tmp") + "/";
        path = fileio_new_path(dir.c_str(), nullptr);
        imagekit::install_memory_driver();
        init_image_buffers();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < 3) return 0;
    std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
    if (bytes.size() >= 2) {
        bytes[0] = static_cast<char>(PCX_MANUFACTURER);
        bytes[1] = static_cast<char>((bytes[1] & 1) ? 5 : 2);
    }
    const std::string file = setup.dir + "fuzz.pcx";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    const int width = 1 + (data[0] & 63), height = 1 + (data[1] & 63);
    const uint16_t flags = (data[0] & 64) ? SURFACE_TEXTURE : 0;
    const int levels = data[1] >> 6;
    const int x = data[2] & 15, y = data[2] >> 4;
    sSurface* surface = create_file_surface(flags, width, height, levels, 0, setup.path, "fuzz.pcx", x, y);
    free_file_surface(surface);
    return 0;
}
