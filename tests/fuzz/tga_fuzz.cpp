// TARGA images from outside: any bytes behind a header of the one kind the
// reader takes (uncompressed, 32-bit, no identification field or colour
// map; others end the process by design) must load within the work buffers
// and the surface, or be refused. The first three input bytes choose the
// surface and the start position in the image; the rest is the file.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/image_setup.h"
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
        char pattern[] = "/tmp/vortak-tga-XXXXXX";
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
    if (bytes.size() > 16) {
        bytes[0] = 0;
        bytes[1] = 0;
        bytes[2] = 2;
        bytes[16] = 32;
    }
    const std::string file = setup.dir + "fuzz.tga";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);

    const int width = 1 + (data[0] & 63), height = 1 + (data[1] & 63);
    const uint16_t flags = (data[0] & 64) ? SURFACE_TEXTURE : 0;
    const int levels = data[1] >> 6;
    const int x = data[2] & 15, y = data[2] >> 4;
    sSurface* surface = create_file_surface(flags, width, height, levels, 0, setup.path, "fuzz.tga", x, y);
    free_file_surface(surface);
    return 0;
}
