// SUR writer: any of the file versions, with one to four formats, each
// indexed or BGRA, raw or run-length coded, embedded or linked to an image.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/image/sur.h"
#include "tools/imagekit/bytes.h"
#include "tools/imagekit/picture.h"

namespace imagekit {

// One format of a file. Its pixels are the levels of a chain; the file
// holds as many levels as the chain has, which for version 3 may be more
// than the header names.
struct SurFormatSpec {
    int kind = 0;  // 0..3, what the loader's preference orders choose by
    bool indexed = false;
    int compression = SUR_RAW;  // version 2 files take SUR_RAW only
    std::string linked;         // an image file holding the pixels instead
    std::vector<IndexedPicture> indexed_levels;
    std::vector<Picture> colour_levels;
    // Written in place of the real pixel type and bits when not -1, for
    // files that a reader must refuse.
    int pixel_type_override = -1;
    int bits_override = -1;
};

struct SurSpec {
    int version = 3;
    int width = 0, height = 0;
    int levels = 0;  // extra levels named in the header
    int texel_size = 1;
    uint32_t flags = 0;
    std::vector<SurFormatSpec> formats;
};

// SUR run-length code of one stream: runs of up to 63, and a literal for a
// single byte that cannot be mistaken for a run count.
inline void sur_rle(Bytes& out, const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        while (i + run < count && run < 63 && data[i + run] == data[i]) ++run;
        if (run == 1 && data[i] <= SUR_RLE_LITERAL_MAX) {
            out.push_back(data[i]);
        } else {
            out.push_back(static_cast<uint8_t>(SUR_RLE_LITERAL_MAX + run));
            out.push_back(data[i]);
        }
        i += run;
    }
}

namespace detail {

inline int level_count(const SurFormatSpec& f) {
    return static_cast<int>(f.indexed ? f.indexed_levels.size() : f.colour_levels.size());
}

// Byte `plane` of pixel (x, y) of level k.
inline uint8_t pixel_byte(const SurFormatSpec& f, int k, int x, int y, int plane) {
    if (f.indexed) return f.indexed_levels[k].at(x, y);
    const sColour& c = f.colour_levels[k].at(x, y);
    const uint8_t bytes[4] = {c.blue, c.green, c.red, c.alpha};
    return bytes[plane];
}

inline int level_width(const SurFormatSpec& f, int k) {
    return f.indexed ? f.indexed_levels[k].width : f.colour_levels[k].width;
}
inline int level_height(const SurFormatSpec& f, int k) {
    return f.indexed ? f.indexed_levels[k].height : f.colour_levels[k].height;
}

inline void put_format_record(Bytes& out, const SurFormatSpec& f) {
    put_u16(out, f.pixel_type_override >= 0 ? f.pixel_type_override : f.indexed ? SUR_PIXEL_INDEXED : SUR_PIXEL_BGRA);
    put_u16(out, f.bits_override >= 0 ? f.bits_override : f.indexed ? 8 : 32);
    uint8_t name[SUR_NAME_SIZE] = {};
    std::memcpy(name, f.linked.data(), std::min<size_t>(f.linked.size(), SUR_NAME_SIZE));
    out.insert(out.end(), name, name + SUR_NAME_SIZE);
    put_u16(out, static_cast<unsigned>(f.compression));
}

inline void put_palette(Bytes& out, const SurFormatSpec& f) {
    if (!f.indexed) return;
    const Palette& p = f.indexed_levels.at(0).palette;
    for (const sColour& c : p) out.push_back(c.red);
    for (const sColour& c : p) out.push_back(c.green);
    for (const sColour& c : p) out.push_back(c.blue);
}

// Version 2: a record per row of the top level with that row of every level
// (zeros where a level has no such row), each pixel's bytes together.
inline void put_interleaved(Bytes& out, const SurFormatSpec& f, int header_levels) {
    const int planes = f.indexed ? 1 : 4;
    const int top_width = level_width(f, 0);
    for (int j = 0; j < level_height(f, 0); ++j)
        for (int k = 0; k <= header_levels; ++k) {
            const int w = top_width >> k;
            const bool has_row = k < level_count(f) && j < level_height(f, k);
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < planes; ++p) out.push_back(has_row ? pixel_byte(f, k, x, j, p) : 0);
        }
}

// Versions 0, 1 and 3: the levels in sequence, split into byte planes.
inline void put_sequential(Bytes& out, const SurFormatSpec& f) {
    const int planes = f.indexed ? 1 : 4;
    std::vector<uint8_t> plane;
    for (int k = 0; k < level_count(f); ++k) {
        const int w = level_width(f, k), h = level_height(f, k);
        if (f.compression == SUR_RLE_ROW) {
            for (int y = 0; y < h; ++y)
                for (int p = 0; p < planes; ++p) {
                    plane.clear();
                    for (int x = 0; x < w; ++x) plane.push_back(pixel_byte(f, k, x, y, p));
                    sur_rle(out, plane.data(), plane.size());
                }
            continue;
        }
        for (int p = 0; p < planes; ++p) {
            plane.clear();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) plane.push_back(pixel_byte(f, k, x, y, p));
            if (f.compression == SUR_RAW)
                out.insert(out.end(), plane.begin(), plane.end());
            else
                sur_rle(out, plane.data(), plane.size());
        }
    }
}

inline void put_data(Bytes& out, const SurSpec& spec, const SurFormatSpec& f) {
    if (!f.linked.empty()) return;
    put_palette(out, f);
    if (spec.version == 2)
        put_interleaved(out, f, spec.levels);
    else
        put_sequential(out, f);
}

inline Bytes write_old_layout(const SurSpec& spec) {
    const SurFormatSpec& f = spec.formats.at(0);
    Bytes out;
    out.insert(out.end(), SUR_IDENTIFIER, SUR_IDENTIFIER + SUR_IDENTIFIER_SIZE);
    put_u16(out, 1);
    put_zeros(out, 8);
    put_u16(out, spec.width);
    put_u16(out, spec.height);
    put_u16(out, spec.levels);
    put_u16(out, spec.texel_size);
    put_u16(out, 0);
    put_u32(out, spec.flags);
    put_zeros(out, SUR_OLD_FORMAT_OFFSET - out.size());
    put_u32(out, static_cast<uint32_t>(f.kind));
    put_u32(out, SUR_OLD_FORMAT_OFFSET + 8);
    Bytes record;
    put_format_record(record, f);
    // Version 1 stores the pixel type in 32 bits.
    put_u32(out, record[0] | record[1] << 8);
    out.insert(out.end(), record.begin() + 2, record.end());
    put_data(out, spec, f);
    return out;
}

}  // namespace detail

inline Bytes write_sur(const SurSpec& spec) {
    if (spec.version == 1) return detail::write_old_layout(spec);
    Bytes out;
    out.insert(out.end(), SUR_IDENTIFIER, SUR_IDENTIFIER + SUR_IDENTIFIER_SIZE);
    put_u16(out, static_cast<unsigned>(spec.version));
    put_zeros(out, 16);
    put_u16(out, spec.width);
    put_u16(out, spec.height);
    put_u16(out, spec.levels);
    put_u16(out, spec.texel_size);
    put_u16(out, static_cast<unsigned>(spec.formats.size()));
    put_u32(out, spec.flags);
    put_zeros(out, SUR_HEADER_SIZE - out.size());
    const size_t tags = out.size();
    put_zeros(out, SUR_TAG_SIZE * spec.formats.size());
    for (size_t i = 0; i < spec.formats.size(); ++i) {
        set_u16(out, tags + SUR_TAG_SIZE * i, static_cast<unsigned>(spec.formats[i].kind));
        set_u32(out, tags + SUR_TAG_SIZE * i + 2, static_cast<uint32_t>(out.size()));
        detail::put_format_record(out, spec.formats[i]);
        detail::put_data(out, spec, spec.formats[i]);
    }
    return out;
}

// A file of one format holding `chain` (level 0 first); the header names
// chain.size() - 1 extra levels unless `levels` says otherwise.
inline SurSpec sur_spec(int version, const std::vector<Picture>& chain, int compression = SUR_RAW, int kind = 0) {
    SurSpec spec;
    spec.version = version;
    spec.width = chain.at(0).width;
    spec.height = chain.at(0).height;
    spec.levels = static_cast<int>(chain.size()) - 1;
    SurFormatSpec f;
    f.kind = kind;
    f.compression = compression;
    f.colour_levels = chain;
    spec.formats.push_back(f);
    return spec;
}

inline SurSpec sur_spec(int version, const std::vector<IndexedPicture>& chain, int compression = SUR_RAW,
                        int kind = 0) {
    SurSpec spec;
    spec.version = version;
    spec.width = chain.at(0).width;
    spec.height = chain.at(0).height;
    spec.levels = static_cast<int>(chain.size()) - 1;
    SurFormatSpec f;
    f.kind = kind;
    f.indexed = true;
    f.compression = compression;
    f.indexed_levels = chain;
    spec.formats.push_back(f);
    return spec;
}

}  // namespace imagekit
