// The demo ground shapes with their texture indexes and texture images, as
// terrainmake writes them beside the tiles; shared with the tests.
#pragma once

#include <filesystem>
#include <string>

#include "tools/imagekit/bytes.h"
#include "tools/imagekit/picture.h"
#include "tools/imagekit/sur_write.h"
#include "tools/shapetool/shape_model.h"
#include "tools/terrainmake/tile_write.h"

namespace terrain_files {

// The ground shapes' textures, 32 x 32 with two smaller levels: earth with
// grass tufts, water with ripples, gravel. Colours are blue, green, red.
inline imagekit::Picture ground_shape_picture(int which) {
    const int side = 32;
    imagekit::Picture p(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint32_t hash = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
            const auto speck = static_cast<uint8_t>((hash >> 7) % 24);
            sColour c{};
            if (which == 0) {
                const bool tuft = (hash % 7) == 0;
                c = tuft ? sColour{40, uint8_t(120 + speck), 70, 255}
                         : sColour{uint8_t(50 + speck), uint8_t(85 + speck), uint8_t(115 + speck), 255};
            } else if (which == 1) {
                const bool ripple = ((x + 2 * y + (y / 5) * 3) % 11) < 2;
                c = ripple ? sColour{200, 170, 120, 255}
                           : sColour{uint8_t(150 + speck), uint8_t(105 + speck / 2), 50, 255};
            } else {
                const auto g = static_cast<uint8_t>(120 + speck * 3);
                c = {g, g, uint8_t(g + 10), 255};
            }
            p.at(x, y) = c;
        }
    }
    return p;
}

// gs_001.fsd and gs_002.fsd with their indexes (.FTI) and images (.SUR).
inline bool write_ground_shapes(const std::filesystem::path& dir) {
    for (int k = 1; k <= 2; ++k) {
        const std::string base = "gs_00" + std::to_string(k);
        write(dir / (base + ".fsd"), shapekit::write_fsd(ground_shape(k)));
        write(dir / (base + ".FTI"), ground_shape_index(k));
    }
    for (int k = 0; k < 3; ++k) {
        const imagekit::Bytes sur = imagekit::write_sur(imagekit::sur_spec(3, imagekit::mip_chain(ground_shape_picture(k), 2)));
        if (!imagekit::save_bytes((dir / (std::string(GROUND_SHAPE_IMAGES[k]) + ".SUR")).string(), sur)) return false;
    }
    return true;
}

}  // namespace terrain_files
