// imgview [--texture] [--detail N] [--palettised] [--size WxH] [--levels N] [--at X,Y]
//         <picture> <output.png>
// Loads the picture as the engine does (SUR files with create_SUR_surface,
// choosing formats as for a palettised display with --palettised; PCX and
// TGA files with create_file_surface at the given size, levels and start)
// and writes its levels side by side as a PNG.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/png.h"

namespace {

using namespace imagekit;

// Gives back 2 so that main can end with "return usage(...)"; a picture that does not load or a
// PNG that cannot be written ends with 1 instead.
int usage(const char* why) {
    std::fprintf(stderr, "imgview: %s\nusage: imgview [--texture] [--detail N] [--palettised] [--size WxH] "
                         "[--levels N] [--at X,Y] <picture> <output.png>\n", why);
    return 2;
}

// The canvas is as high as level 0 and as wide as all the levels together: a 64 pixel wide texture
// with 2 extra levels needs 64 + 32 + 16 = 112.
Picture levels_side_by_side(const sSurface* s) {
    // mip_levels is read only when SURFACE_TEXTURE is set; other surfaces count as a single level.
    // The closing printf in main makes the same test.
    const int levels = (s->flags & SURFACE_TEXTURE) ? s->mip_levels : 0;
    int width = 0;
    for (int k = 0; k <= levels; ++k) width += s->width >> k;
    // Filled with alpha 0, so the space under the smaller levels stays transparent in the PNG.
    Picture out(width, s->height, {0, 0, 0, 0});
    int x0 = 0;
    for (int k = 0; k <= levels; ++k) {
        const Picture level = memory_level(s, k);
        for (int y = 0; y < level.height; ++y)
            for (int x = 0; x < level.width; ++x) out.at(x0 + x, y) = level.at(x, y);
        x0 += level.width;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    uint16_t flags = 0;
    int width = 0, height = 0, levels = 0, x = 0, y = 0;
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An empty string stands in when the option is the last argument: atoi then gives 0, while
        // the sscanf options match no numbers and end in the usage message.
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--texture") {
            flags |= SURFACE_TEXTURE;
        } else if (a == "--detail") {
            texture_detail = std::atoi(next);
            ++i;
        } else if (a == "--palettised") {
            graphics_state.config.screen_flags |= SCREEN_FLAG_PALETTISED;
        } else if (a == "--levels") {
            levels = std::atoi(next);
            ++i;
        } else if (a == "--size") {
            if (std::sscanf(next, "%dx%d", &width, &height) != 2) return usage("bad --size");
            ++i;
        } else if (a == "--at") {
            if (std::sscanf(next, "%d,%d", &x, &y) != 2) return usage("bad --at");
            ++i;
        } else if (input.empty()) {
            input = a;
        } else if (output.empty()) {
            output = a;
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    if (output.empty()) return usage("give a picture and an output file");

    // Made absolute so that a bare file name has a parent directory too; the loaders take
    // directory and name separately.
    const std::filesystem::path file = std::filesystem::absolute(input);
    fileio_setup();
    FilePath* directory = fileio_new_path((file.parent_path().string() + "/").c_str(), nullptr);
    install_memory_driver();
    init_image_buffers();
    char ext[4];
    fileio_get_ext(input.c_str(), ext);
    const std::string name = file.filename().string();
    // The comparison is with upper-case "SUR". The size, levels and start options go only to
    // create_file_surface and have no effect on a SUR file.
    sSurface* s = std::string(ext) == "SUR"
                      ? create_SUR_surface(directory, name.c_str(), flags)
                      : create_file_surface(flags, width, height, levels, 0, directory, name.c_str(), x, y);
    if (s == nullptr) {
        std::fprintf(stderr, "imgview: %s did not load%s\n", input.c_str(),
                     std::string(ext) == "SUR" ? "" : " (PCX and TGA need --size)");
        fileio_tidyup();
        return 1;
    }
    std::string error;
    if (!write_png(output, levels_side_by_side(s), &error)) {
        std::fprintf(stderr, "imgview: %s\n", error.c_str());
        fileio_tidyup();
        return 1;
    }
    std::printf("%s: %dx%d, %d extra levels\n", input.c_str(), s->width, s->height,
                (s->flags & SURFACE_TEXTURE) ? s->mip_levels : 0);
    // Taken down in the reverse order of the set-up: surfaces, image buffers, then the file layer.
    free_all_surfaces();
    free_image_buffers();
    fileio_tidyup();
    return 0;
}
