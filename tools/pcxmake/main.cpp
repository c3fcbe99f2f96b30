// pcxmake [picture options] [--indexed] [--palette FCD] [--strip N] <output.pcx>
// Writes a run-length coded PCX: 24-bit planes, or with --indexed 8-bit
// indices into the palette (the standard palette unless --palette names a
// .FCD file) followed by that palette. --strip N lays the picture and N
// halvings of it side by side, as the engine reads a texture's mip levels.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/imagekit/pcx_write.h"
#include "tools/imagekit/source.h"

namespace {

using namespace imagekit;

int usage(const char* why) {
    std::fprintf(stderr, "pcxmake: %s\nusage: pcxmake (--png FILE | --pattern NAME --size WxH) [--indexed] "
                         "[--palette FCD] [--strip N] <output.pcx>\n", why);
    return 2;
}

Picture strip(const Picture& top, int levels) {
    const std::vector<Picture> chain = mip_chain(top, levels);
    int width = 0;
    for (const Picture& p : chain) width += p.width;
    Picture out(width, top.height, {0, 0, 0, 255});
    int x0 = 0;
    for (const Picture& p : chain) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) out.at(x0 + x, y) = p.at(x, y);
        x0 += p.width;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    SourceOptions source;
    bool indexed = false;
    int levels = 0;
    std::string palette_file, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (parse_source_option(argc, argv, &i, &source)) continue;
        if (a == "--indexed") {
            indexed = true;
        } else if (a == "--palette" && i + 1 < argc) {
            palette_file = argv[++i];
        } else if (a == "--strip" && i + 1 < argc) {
            levels = std::atoi(argv[++i]);
        } else if (a.rfind("--", 0) == 0 || !output.empty()) {
            return usage(("unknown argument " + a).c_str());
        } else {
            output = a;
        }
    }
    if (output.empty()) return usage("no output file");
    std::string error;
    Picture picture;
    if (!make_source(source, &picture, &error)) return usage(error.c_str());
    if (levels < 0 || (picture.width >> levels) < 1 || (picture.height >> levels) < 1)
        return usage("more levels than the picture can be halved");
    picture = strip(picture, levels);
    if (picture.width > 0xFFFF || picture.height > 0xFFFF) return usage("picture too large");
    Palette palette = standard_palette();
    if (!palette_file.empty() && !load_fcd(palette_file, &palette, &error)) return usage(error.c_str());

    const Bytes bytes = indexed ? write_pcx(quantise(picture, palette)) : write_pcx(picture);
    if (!save_bytes(output, bytes)) {
        std::fprintf(stderr, "pcxmake: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %dx%d, %s, %zu bytes\n", output.c_str(), picture.width, picture.height,
                indexed ? "8-bit" : "24-bit", bytes.size());
    return 0;
}
