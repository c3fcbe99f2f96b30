// surmake [picture options] [options] <output.sur>
#include "dunmoss/image/image.h"
// Writes a SUR file holding one or more formats of the same picture.
#include "dunmoss/image/image.h"
//   --png FILE | --pattern title|checker --size WxH [--text WORD]
#include "dunmoss/image/image.h"
//   --version N        0 to 3 (default 3)
#include "dunmoss/image/image.h"
//   --levels N         extra mip levels named in the header (default 0)
#include "dunmoss/image/image.h"
//   --format K:T:C     a format of kind K (0..3), type T (bgra or indexed),
#include "dunmoss/image/image.h"
//                      compression C (0 raw, 1 per level, 2 per row);
#include "dunmoss/image/image.h"
//                      repeatable (default 0:bgra:1, version 2: 0:bgra:0)
#include "dunmoss/image/image.h"
//   --palette FILE     the .FCD palette indexed formats use (default: the
#include "dunmoss/image/image.h"
//                      standard palette)
#include "dunmoss/image/image.h"
//   --texel N          texel size (default 1)
#include "dunmoss/image/image.h"
//   --flags N          surface flags (default 0)
#include "dunmoss/image/image.h"
//   --link NAME        the pixels are in the image file NAME instead
#include "dunmoss/image/image.h"
// Version 3 files hold the mip chain down to one pixel, as the loader may
#include "dunmoss/image/image.h"
// slide along it.
#include "dunmoss/image/image.h"
#include <cstdio>
#include "dunmoss/image/image.h"
#include <cstdlib>
#include "dunmoss/image/image.h"
#include <string>
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
#include "tools/imagekit/source.h"
#include "dunmoss/image/image.h"
#include "tools/imagekit/sur_write.h"
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
namespace {
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
using namespace imagekit;
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
struct FormatOption {
#include "dunmoss/image/image.h"
    int kind;
#include "dunmoss/image/image.h"
    bool indexed;
#include "dunmoss/image/image.h"
    int compression;
#include "dunmoss/image/image.h"
};
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
int usage(const char* why) {
#include "dunmoss/image/image.h"
    std::fprintf(stderr, "surmake: %s\nusage: surmake (--png FILE | --pattern NAME --size WxH) [--version N] "
#include "dunmoss/image/image.h"
                         "[--levels N] [--format K:bgra|indexed:C]... [--palette FCD] [--texel N] [--flags N] "
#include "dunmoss/image/image.h"
                         "[--link NAME] <output.sur>\n", why);
#include "dunmoss/image/image.h"
    return 2;
#include "dunmoss/image/image.h"
}
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
bool parse_format(const std::string& text, FormatOption* f) {
#include "dunmoss/image/image.h"
    char type[16] = {};
#include "dunmoss/image/image.h"
    if (std::sscanf(text.c_str(), "%d:%15[a-z]:%d", &f->kind, type, &f->compression) != 3) return false;
#include "dunmoss/image/image.h"
    f->indexed = std::string(type) == "indexed";
#include "dunmoss/image/image.h"
    return (f->indexed || std::string(type) == "bgra") && f->kind >= 0 && f->kind < SUR_KIND_COUNT &&
#include "dunmoss/image/image.h"
           f->compression >= SUR_RAW && f->compression <= SUR_RLE_ROW;
#include "dunmoss/image/image.h"
}
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
// Extra levels to write: the header's for versions up to 2, the whole chain
#include "dunmoss/image/image.h"
// for version 3.
#include "dunmoss/image/image.h"
int chain_length(int version, int levels, int width, int height) {
#include "dunmoss/image/image.h"
    if (version != 3 || levels == 0) return levels;
#include "dunmoss/image/image.h"
    int k = 0;
#include "dunmoss/image/image.h"
    while ((width >> (k + 1)) >= 1 && (height >> (k + 1)) >= 1) ++k;
#include "dunmoss/image/image.h"
    return k;
#include "dunmoss/image/image.h"
}
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
}  // namespace
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
int main(int argc, char** argv) {
#include "dunmoss/image/image.h"
    SourceOptions source;
#include "dunmoss/image/image.h"
    SurSpec spec;
#include "dunmoss/image/image.h"
    std::vector<FormatOption> formats;
#include "dunmoss/image/image.h"
    std::string palette_file, link, output;
#include "dunmoss/image/image.h"
    for (int i = 1; i < argc; ++i) {
#include "dunmoss/image/image.h"
        const std::string a = argv[i];
#include "dunmoss/image/image.h"
        auto number = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
#include "dunmoss/image/image.h"
        if (parse_source_option(argc, argv, &i, &source)) continue;
#include "dunmoss/image/image.h"
        if (a == "--version") {
#include "dunmoss/image/image.h"
            spec.version = number();
#include "dunmoss/image/image.h"
        } else if (a == "--levels") {
#include "dunmoss/image/image.h"
            spec.levels = number();
#include "dunmoss/image/image.h"
        } else if (a == "--texel") {
#include "dunmoss/image/image.h"
            spec.texel_size = number();
#include "dunmoss/image/image.h"
        } else if (a == "--flags") {
#include "dunmoss/image/image.h"
            spec.flags = static_cast<uint32_t>(number());
#include "dunmoss/image/image.h"
        } else if (a == "--palette" && i + 1 < argc) {
#include "dunmoss/image/image.h"
            palette_file = argv[++i];
#include "dunmoss/image/image.h"
        } else if (a == "--link" && i + 1 < argc) {
#include "dunmoss/image/image.h"
            link = argv[++i];
#include "dunmoss/image/image.h"
        } else if (a == "--format" && i + 1 < argc) {
#include "dunmoss/image/image.h"
            FormatOption f{};
#include "dunmoss/image/image.h"
            if (!parse_format(argv[++i], &f)) return usage("bad --format");
#include "dunmoss/image/image.h"
            formats.push_back(f);
#include "dunmoss/image/image.h"
        } else if (a.rfind("--", 0) == 0 || !output.empty()) {
#include "dunmoss/image/image.h"
            return usage(("unknown argument " + a).c_str());
#include "dunmoss/image/image.h"
        } else {
#include "dunmoss/image/image.h"
            output = a;
#include "dunmoss/image/image.h"
        }
#include "dunmoss/image/image.h"
    }
#include "dunmoss/image/image.h"
    if (output.empty()) return usage("no output file");
#include "dunmoss/image/image.h"
    if (spec.version < 0 || spec.version > SUR_MAX_VERSION) return usage("version must be 0 to 3");
#include "dunmoss/image/image.h"
    if (formats.empty()) formats.push_back({0, false, spec.version == 2 ? SUR_RAW : SUR_RLE_LEVEL});
#include "dunmoss/image/image.h"
    if (formats.size() > SUR_MAX_TAGS || (spec.version == 1 && formats.size() > 1)) return usage("too many formats");
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
    std::string error;
#include "dunmoss/image/image.h"
    Picture picture;
#include "dunmoss/image/image.h"
    if (!make_source(source, &picture, &error)) return usage(error.c_str());
#include "dunmoss/image/image.h"
    if (picture.width > 0xFFFF || picture.height > 0xFFFF) return usage("picture too large");
#include "dunmoss/image/image.h"
    if ((picture.width >> spec.levels) < 1 || (picture.height >> spec.levels) < 1 || spec.levels < 0)
#include "dunmoss/image/image.h"
        return usage("more levels than the picture can be halved");
#include "dunmoss/image/image.h"
    Palette palette = standard_palette();
#include "dunmoss/image/image.h"
    if (!palette_file.empty() && !load_fcd(palette_file, &palette, &error)) return usage(error.c_str());
#include "dunmoss/image/image.h"

#include "dunmoss/image/image.h"
    spec.width = picture.width;
#include "dunmoss/image/image.h"
    spec.height = picture.height;
#include "dunmoss/image/image.h"
    const int extra = chain_length(spec.version, spec.levels, picture.width, picture.height);
#include "dunmoss/image/image.h"
    const std::vector<Picture> chain = mip_chain(picture, extra);
#include "dunmoss/image/image.h"
    for (const FormatOption& option : formats) {
#include "dunmoss/image/image.h"
        if (spec.version == 2 && option.compression != SUR_RAW) return usage("version 2 files are not compressed");
#include "dunmoss/image/image.h"
        SurFormatSpec f;
#include "dunmoss/image/image.h"
        f.kind = option.kind;
#include "dunmoss/image/image.h"
        f.indexed = option.indexed;
#include "dunmoss/image/image.h"
        f.compression = option.compression;
#include "dunmoss/image/image.h"
        f.linked = link;
#include "dunmoss/image/image.h"
        if (link.size() >= SURFACE_FILE_NAME_SIZE) return usage("linked name longer than 15 characters");
#include "dunmoss/image/image.h"
        if (option.indexed)
#include "dunmoss/image/image.h"
            f.indexed_levels = mip_chain(quantise(picture, palette), extra);
#include "dunmoss/image/image.h"
        else
#include "dunmoss/image/image.h"
            f.colour_levels = chain;
#include "dunmoss/image/image.h"
        spec.formats.push_back(f);
#include "dunmoss/image/image.h"
    }
#include "dunmoss/image/image.h"
    const Bytes bytes = write_sur(spec);
#include "dunmoss/image/image.h"
    if (!save_bytes(output, bytes)) {
#include "dunmoss/image/image.h"
        std::fprintf(stderr, "surmake: cannot write %s\n", output.c_str());
#include "dunmoss/image/image.h"
        return 1;
#include "dunmoss/image/image.h"
    }
#include "dunmoss/image/image.h"
    std::printf("%s: %dx%d, %d extra levels, %zu formats, %zu bytes\n", output.c_str(), spec.width, spec.height,
#include "dunmoss/image/image.h"
                spec.levels, spec.formats.size(), bytes.size());
#include "dunmoss/image/image.h"
    return 0;
#include "dunmoss/image/image.h"
}
#include "dunmoss/image/image.h"
