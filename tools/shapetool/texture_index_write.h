// Texture index files (.FTI) as the tools write them, in any version.
// Header only: tests write their fixtures with it.
#pragma once

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace shapekit {

struct TextureRecord {
    int32_t id = 0;
    // Version 4: 1/65536 of the texture; versions 3 and older: texels as
    // 16.16 fixed point. May hold more than four pairs (for refused files).
    std::vector<std::array<int32_t, 2>> pairs;
    std::string image;  // versions 4 (no extension) and 3 (with one)
    int32_t width = 0, height = 0;  // version 3
};

struct TextureIndex {
    int32_t version = 4;
    std::string image;               // version 2: the one image
    int32_t width = 0, height = 0;   // versions 2 and older
    std::vector<TextureRecord> records;
};

inline std::string write_fti(const TextureIndex& index) {
    std::ostringstream out;
    out << "TEXTURES " << index.version << '\n';
    if (index.version == 2) out << index.image << ' ';
    if (index.version != 3 && index.version != 4) out << index.width << ' ' << index.height << '\n';
    for (const TextureRecord& r : index.records) {
        out << r.id << ' ';
        if (index.version == 4) out << r.image << ' ';
        out << r.pairs.size();
        for (const auto& p : r.pairs) out << ' ' << p[0] << ' ' << p[1];
        if (index.version == 3) out << ' ' << r.image << ' ' << r.width << ' ' << r.height;
        out << '\n';
    }
    return out.str();
}

}  // namespace shapekit
