// fontbuild: renders an outline font with FreeType into a ".ufn" bitmap font.
//
//   fontbuild -o OUT.ufn [--face FILE] [--size PIXELS] [--format 2|4|8|16]
//             [--chars FIRST-LAST[,FIRST-LAST...]] [--colour RRGGBB] [--smooth]
//             [--spacing N] [--line-spacing N] [--cache-by-alpha]
//             [--radar-symbols]
//
// Format 2 glyphs are one bit per pixel, drawn in the caller's colour. The
// colour formats draw each glyph in --colour: 4 as indices into the default
// system palette's colour cube, 8 as x-5-5-5 words, 16 as red, green, blue
// bytes. Colour glyphs come from the hinted one-bit rendering unless
// --smooth asks for grey coverage, which then darkens the colour toward the
// glyph's edges (pixels below a quarter coverage stay transparent).
// Character codes are bytes of the game's texts, taken as Latin-1.
// --radar-symbols replaces the radar warning display's letters by its
// symbols (radar_symbols.h).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/fontbuild/radar_symbols.h"
#include "tools/fontbuild/ufn_writer.h"

namespace {

struct Options {
    std::string output;
    std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    int size = 8;
    int format = ufn::FORMAT_1BIT;
    std::vector<std::pair<int, int>> ranges{{32, 126}};
    ufn::Rgb colour{255, 255, 255};
    bool smooth = false;
    int spacing = 0;
    int line_spacing = 0;
    bool cache_by_alpha = false;
    bool radar_symbols = false;
};

constexpr int SMOOTH_THRESHOLD = 64;  // coverage below this is transparent

[[noreturn]] void usage(const char* problem) {
    std::fprintf(stderr,
                 "fontbuild: %s\n"
                 "usage: fontbuild -o OUT.ufn [--face FILE] [--size PIXELS] [--format 2|4|8|16]\n"
                 "                 [--chars FIRST-LAST[,...]] [--colour RRGGBB] [--smooth]\n"
                 "                 [--spacing N] [--line-spacing N] [--cache-by-alpha]\n"
                 "                 [--radar-symbols]\n",
                 problem);
    std::exit(2);
}

int number(const char* text, int low, int high, const char* what) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || v < low || v > high) usage(what);
    return static_cast<int>(v);
}

std::vector<std::pair<int, int>> parse_ranges(const std::string& text) {
    std::vector<std::pair<int, int>> ranges;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        const size_t dash = part.find('-');
        const int first = number(part.substr(0, dash).c_str(), 0, 255, "bad --chars");
        const int last = dash == std::string::npos ? first : number(part.substr(dash + 1).c_str(), 0, 255, "bad --chars");
        if (last < first) usage("bad --chars");
        ranges.emplace_back(first, last);
        at = comma + 1;
    }
    return ranges;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
            return argv[++i];
        };
        if (arg == "-o") {
            o.output = value();
        } else if (arg == "--face") {
            o.face = value();
        } else if (arg == "--size") {
            o.size = number(value(), 3, 120, "bad --size");
        } else if (arg == "--format") {
            o.format = number(value(), 2, 16, "bad --format");
            if (o.format != 2 && o.format != 4 && o.format != 8 && o.format != 16) usage("bad --format");
        } else if (arg == "--chars") {
            o.ranges = parse_ranges(value());
        } else if (arg == "--colour") {
            const unsigned rgb = static_cast<unsigned>(number(value(), 0, 0xFFFFFF, "bad --colour"));
            o.colour = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
        } else if (arg == "--smooth") {
            o.smooth = true;
        } else if (arg == "--spacing") {
            o.spacing = number(value(), 0, 255, "bad --spacing");
        } else if (arg == "--line-spacing") {
            o.line_spacing = number(value(), 0, 255, "bad --line-spacing");
        } else if (arg == "--radar-symbols") {
            o.radar_symbols = true;
        } else if (arg == "--cache-by-alpha") {
            o.cache_by_alpha = true;
        } else {
            usage(("unknown argument " + arg).c_str());
        }
    }
    if (o.output.empty()) usage("no output file");
    return o;
}

// One rendered glyph: coverage 0..255 per pixel of its advance box.
struct Raster {
    int code;
    int width, height;  // width is also the advance
    int bearing_top;    // rows above the baseline
    std::vector<uint8_t> coverage;
};

bool render(FT_Face face, int code, bool smooth, Raster* out) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (index == 0 && code != 32) return false;
    const FT_Int32 load = FT_LOAD_RENDER | (smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, index, load) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int shift = std::max(0, -slot->bitmap_left);
    const int left = slot->bitmap_left + shift;
    const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    out->code = code;
    out->width = std::min(255, std::max(advance, left + static_cast<int>(bitmap.width)));
    out->height = std::min(255, static_cast<int>(bitmap.rows));
    out->bearing_top = slot->bitmap_top;
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
    for (int y = 0; y < out->height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
        for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
            const int column = left + x;
            if (column >= out->width) break;
            const int c = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                                 : row[x];
            out->coverage[static_cast<size_t>(y) * out->width + column] = static_cast<uint8_t>(c);
        }
    }
    return true;
}

ufn::Rgb shade(ufn::Rgb colour, int coverage) {
    return {static_cast<uint8_t>(colour.red * coverage / 255), static_cast<uint8_t>(colour.green * coverage / 255),
            static_cast<uint8_t>(colour.blue * coverage / 255)};
}

// Entry of the default palette's 6 x 6 x 6 colour cube nearest to a colour.
uint8_t cube_index(ufn::Rgb c) {
    auto level = [](int v) { return (v + 25) / 51; };
    return static_cast<uint8_t>(30 + 36 * level(c.red) + 6 * level(c.green) + level(c.blue));
}

ufn::Glyph make_glyph(const Options& o, const Raster& r, int top) {
    const size_t n = r.coverage.size();
    switch (o.format) {
        case ufn::FORMAT_1BIT: {
            std::vector<uint8_t> on(n);
            for (size_t i = 0; i < n; ++i) on[i] = r.coverage[i] >= 128;
            return ufn::glyph_1bit(static_cast<uint16_t>(r.code), r.width, r.height, top, on);
        }
        case ufn::FORMAT_8BIT: {
            std::vector<uint8_t> indices(n);
            for (size_t i = 0; i < n; ++i)
                indices[i] = r.coverage[i] >= SMOOTH_THRESHOLD ? cube_index(shade(o.colour, r.coverage[i])) : 0;
            return ufn::glyph_8bit(static_cast<uint16_t>(r.code), r.width, r.height, top, indices);
        }
        case ufn::FORMAT_16BIT: {
            std::vector<uint16_t> values(n);
            for (size_t i = 0; i < n; ++i)
                values[i] = r.coverage[i] >= SMOOTH_THRESHOLD
                                ? static_cast<uint16_t>(0x8000 | ufn::pack_x555(shade(o.colour, r.coverage[i])))
                                : 0;
            return ufn::glyph_16bit(static_cast<uint16_t>(r.code), r.width, r.height, top, values);
        }
        default: {
            std::vector<ufn::Rgb> pixels(n, ufn::Rgb{0, 0, 0});
            for (size_t i = 0; i < n; ++i) {
                if (r.coverage[i] < SMOOTH_THRESHOLD) continue;
                ufn::Rgb p = shade(o.colour, r.coverage[i]);
                if (p.red == 0 && p.green == 0 && p.blue == 0) p = {1, 1, 1};  // black would be transparent
                pixels[i] = p;
            }
            return ufn::glyph_24bit(static_cast<uint16_t>(r.code), r.width, r.height, top, pixels);
        }
    }
}

// Each symbol letter becomes its picture, square, hanging from the top of
// the line; the lock mark is larger so that it frames the symbol under it.
void draw_radar_symbols(std::vector<Raster>& rasters) {
    int ascent = 0;
    for (const Raster& r : rasters) ascent = std::max(ascent, r.bearing_top);
    for (Raster& r : rasters) {
        const radar_symbols::Symbol* symbol = radar_symbols::find(static_cast<char>(r.code));
        if (symbol == nullptr) continue;
        r.width = r.height = symbol->side;
        r.bearing_top = ascent;
        r.coverage.assign(static_cast<size_t>(symbol->side) * symbol->side, 0);
        for (int y = 0; y < symbol->side; ++y)
            for (int x = 0; x < symbol->side; ++x)
                if (symbol->rows[y][x] == '#') r.coverage[static_cast<size_t>(y) * symbol->side + x] = 255;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontbuild: FreeType did not start\n");
        return 1;
    }
    if (FT_New_Face(library, o.face.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, o.size) != 0) {
        std::fprintf(stderr, "fontbuild: cannot use font %s at %d pixels\n", o.face.c_str(), o.size);
        FT_Done_FreeType(library);
        return 1;
    }

    std::vector<Raster> rasters;
    for (const auto& [first, last] : o.ranges)
        for (int code = first; code <= last; ++code) {
            Raster r;
            if (render(face, code, o.smooth && o.format != ufn::FORMAT_1BIT, &r)) rasters.push_back(std::move(r));
        }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (o.radar_symbols) draw_radar_symbols(rasters);
    if (rasters.empty() || rasters.size() > 0xFFFF) {
        std::fprintf(stderr, "fontbuild: no glyphs for the given characters\n");
        return 1;
    }

    // The text position is the top of the line: every glyph hangs from the
    // highest ascent among them.
    int ascent = 0;
    for (const Raster& r : rasters) ascent = std::max(ascent, r.bearing_top);
    ufn::Font font;
    font.flags = static_cast<uint16_t>(o.format | (o.cache_by_alpha ? ufn::FLAG_CACHE_BY_ALPHA : 0));
    font.char_spacing = static_cast<uint16_t>(o.spacing);
    font.line_spacing = static_cast<uint16_t>(o.line_spacing);
    for (const Raster& r : rasters) font.glyphs.push_back(make_glyph(o, r, std::clamp(ascent - r.bearing_top, 0, 255)));

    if (!ufn::write_file(o.output, font)) {
        std::fprintf(stderr, "fontbuild: cannot write %s\n", o.output.c_str());
        return 1;
    }
    return 0;
}
