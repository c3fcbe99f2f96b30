// The picture options the tools share: a PNG file or a picture made in
// code, and a palette file for indexed output.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/imagekit/palette_write.h"
#include "tools/imagekit/patterns.h"
#include "tools/imagekit/picture.h"
#include "tools/imagekit/png.h"

namespace imagekit {

struct SourceOptions {
    std::string png;           // --png FILE
    std::string pattern;       // --pattern title|checker
    int width = 0, height = 0;  // --size WxH, for patterns
    std::string text = "LOADING";  // --text WORD, for the title pattern
};

// Takes one of the source options at argv[*i] (advancing *i past its
// values); false when argv[*i] is none of them.
inline bool parse_source_option(int argc, char** argv, int* i, SourceOptions* o) {
    const std::string a = argv[*i];
    auto value = [&]() -> std::string { return *i + 1 < argc ? argv[++*i] : ""; };
    if (a == "--png") {
        o->png = value();
    } else if (a == "--pattern") {
        o->pattern = value();
    } else if (a == "--size") {
        if (std::sscanf(value().c_str(), "%dx%d", &o->width, &o->height) != 2) o->width = o->height = 0;
    } else if (a == "--text") {
        o->text = value();
    } else {
        return false;
    }
    return true;
}

inline bool make_source(const SourceOptions& o, Picture* out, std::string* error) {
    if (!o.png.empty()) return read_png(o.png, out, error);
    if (o.width < 1 || o.height < 1 || o.width > 4096 || o.height > 4096) {
        *error = "a pattern needs --size WxH (1 to 4096 each)";
        return false;
    }
    if (o.pattern == "title") {
        *out = title_screen(o.width, o.height, o.text);
    } else if (o.pattern == "checker") {
        *out = checker(o.width, o.height, std::max(1, o.width / 8));
    } else {
        *error = "no picture: give --png FILE or --pattern title|checker";
        return false;
    }
    return true;
}

inline bool load_fcd(const std::string& file, Palette* palette, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        *error = "cannot read " + file;
        return false;
    }
    if (text.empty() || !read_fcd(text, palette)) {
        *error = "not a palette file: " + file;
        return false;
    }
    return true;
}

}  // namespace imagekit
