// surmake [picture options] [options] <output.sur>
// Writes a SUR file holding one or more formats of the same picture.
//   --png FILE | --pattern title|checker --size WxH [--text WORD]
//   --version N        0 to 3 (default 3)
//   --levels N         extra mip levels named in the header (default 0)
//   --format K:T:C     a format of kind K (0..3), type T (bgra or indexed),
//                      compression C (0 raw, 1 per level, 2 per row);
//                      repeatable (default 0:bgra:1, version 2: 0:bgra:0)
//   --palette FILE     the .FCD palette indexed formats use (default: the
//                      standard palette)
//   --texel N          texel size (default 1)
//   --flags N          surface flags (default 0)
//   --link NAME        the pixels are in the image file NAME instead
// Version 3 files hold the mip chain down to one pixel, as the loader may
// slide along it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/imagekit/source.h"
#include "tools/imagekit/sur_write.h"
#include "dunmoss/image/image.h"

namespace {

using namespace imagekit;

struct FormatOption {
    int kind;
    bool indexed;
    int compression;
};

int usage(const char* why) {
    std::fprintf(stderr, "surmake: %s\nusage: surmake (--png FILE | --pattern NAME --size WxH) [--version N] "
                         "[--levels N] [--format K:bgra|indexed:C]... [--palette FCD] [--texel N] [--flags N] "
                         "[--link NAME] <output.sur>\n", why);
    return 2;
}

bool parse_format(const std::string& text, FormatOption* f) {
    char type[16] = {};
    if (std::sscanf(text.c_str(), "%d:%15[a-z]:%d", &f->kind, type, &f->compression) != 3) return false;
    f->indexed = std::string(type) == "indexed";
    return (f->indexed || std::string(type) == "bgra") && f->kind >= 0 && f->kind < SUR_KIND_COUNT &&
           f->compression >= SUR_RAW && f->compression <= SUR_RLE_ROW;
}

// Extra levels to write: the header's for versions up to 2, the whole chain
// for version 3.
int chain_length(int version, int levels, int width, int height) {
    if (version != 3 || levels == 0) return levels;
    int k = 0;
    while ((width >> (k + 1)) >= 1 && (height >> (k + 1)) >= 1) ++k;
    return k;
}

}  // namespace

int main(int argc, char** argv) {
    SourceOptions source;
    SurSpec spec;
    std::vector<FormatOption> formats;
    std::string palette_file, link, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (parse_source_option(argc, argv, &i, &source)) continue;
        if (a == "--version") {
            spec.version = number();
        } else if (a == "--levels") {
            spec.levels = number();
        } else if (a == "--texel") {
            spec.texel_size = number();
        } else if (a == "--flags") {
            spec.flags = static_cast<uint32_t>(number());
        } else if (a == "--palette" && i + 1 < argc) {
            palette_file = argv[++i];
        } else if (a == "--link" && i + 1 < argc) {
            link = argv[++i];
        } else if (a == "--format" && i + 1 < argc) {
            FormatOption f{};
            if (!parse_format(argv[++i], &f)) return usage("bad --format");
            formats.push_back(f);
        } else if (a.rfind("--", 0) == 0 || !output.empty()) {
            return usage(("unknown argument " + a).c_str());
        } else {
            output = a;
        }
    }
    if (output.empty()) return usage("no output file");
    if (spec.version < 0 || spec.version > SUR_MAX_VERSION) return usage("version must be 0 to 3");
    if (formats.empty()) formats.push_back({0, false, spec.version == 2 ? SUR_RAW : SUR_RLE_LEVEL});
    if (formats.size() > SUR_MAX_TAGS || (spec.version == 1 && formats.size() > 1)) return usage("too many formats");

    std::string error;
    Picture picture;
    if (!make_source(source, &picture, &error)) return usage(error.c_str());
    if (picture.width > 0xFFFF || picture.height > 0xFFFF) return usage("picture too large");
    if ((picture.width >> spec.levels) < 1 || (picture.height >> spec.levels) < 1 || spec.levels < 0)
        return usage("more levels than the picture can be halved");
    Palette palette = standard_palette();
    if (!palette_file.empty() && !load_fcd(palette_file, &palette, &error)) return usage(error.c_str());

    spec.width = picture.width;
    spec.height = picture.height;
    const int extra = chain_length(spec.version, spec.levels, picture.width, picture.height);
    const std::vector<Picture> chain = mip_chain(picture, extra);
    for (const FormatOption& option : formats) {
        if (spec.version == 2 && option.compression != SUR_RAW) return usage("version 2 files are not compressed");
        SurFormatSpec f;
        f.kind = option.kind;
        f.indexed = option.indexed;
        f.compression = option.compression;
        f.linked = link;
        if (link.size() >= SURFACE_FILE_NAME_SIZE) return usage("linked name longer than 15 characters");
        if (option.indexed)
            f.indexed_levels = mip_chain(quantise(picture, palette), extra);
        else
            f.colour_levels = chain;
        spec.formats.push_back(f);
    }
    const Bytes bytes = write_sur(spec);
    if (!save_bytes(output, bytes)) {
        std::fprintf(stderr, "surmake: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %dx%d, %d extra levels, %zu formats, %zu bytes\n", output.c_str(), spec.width, spec.height,
                spec.levels, spec.formats.size(), bytes.size());
    return 0;
}
