// tgamake [picture options] [--top-first] <output.tga>
// Writes an uncompressed 32-bit TARGA, bottom row first (as the engine reads
// it) unless --top-first.
#include <cstdio>
#include <string>

#include "tools/imagekit/source.h"
#include "tools/imagekit/tga_write.h"

// Collects picture options and one output name, then makes the picture, encodes it in memory and
// saves it. Bad arguments or an unusable picture exit with 2, a failed save with 1.
int main(int argc, char** argv) {
    using namespace imagekit;
    SourceOptions source;
    bool top_first = false;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Tried first, so that picture options never reach the "--" test below, which rejects what
        // is left.
        if (parse_source_option(argc, argv, &i, &source)) continue;
        if (a == "--top-first") {
            top_first = true;
        } else if (a.rfind("--", 0) == 0 || !output.empty()) {
            // An empty name marks bad arguments: "a.tga b.tga" clears "a.tga" and ends in the
            // usage text.
            output.clear();
            break;
        } else {
            output = a;
        }
    }
    std::string error = "no output file";
    Picture picture;
    // TARGA headers hold each side in 16 bits, so 65535 is the limit.
    if (output.empty() || !make_source(source, &picture, &error) || picture.width > 0xFFFF || picture.height > 0xFFFF) {
        std::fprintf(stderr, "tgamake: %s\nusage: tgamake (--png FILE | --pattern NAME --size WxH) [--top-first] "
                             "<output.tga>\n", error.c_str());
        return 2;
    }
    const Bytes bytes = write_tga(picture, top_first);
    if (!save_bytes(output, bytes)) {
        std::fprintf(stderr, "tgamake: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %dx%d, %zu bytes\n", output.c_str(), picture.width, picture.height, bytes.size());
    return 0;
}
