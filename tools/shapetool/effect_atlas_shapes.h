// The explosion, fire, fire column, splash and chaff effects and the wing
// lights' glow as camera-facing quads: one square polygon in the x-y plane
// (the effect turns it to face the viewer) textured with cell 0 of a 4 x 4
// atlas; the effect steps through the 16 cells row by row as it plays (the
// glow's cells are alike: a wing light never steps). Each shape has its texture index (.FTI) and
// its atlas (a SUR texture, written among the shapes and in the shapes' "co"
// texture directory). Coordinates are file units (2048 a metre).
// Header only: tests write the same files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/imagekit/picture.h"
#include "tools/imagekit/sur_write.h"
#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/texture_index_write.h"

namespace shapekit {

inline constexpr int ATLAS_SIDE_CELLS = 4;
inline constexpr int ATLAS_CELL_TEXELS = 16;
inline constexpr int32_t ATLAS_CELL_UNITS = 65536 / ATLAS_SIDE_CELLS;
inline constexpr uint16_t ATLAS_FACE = 0x1C;  // the texel colour alone lights the face
inline constexpr uint32_t ATLAS_TEXTURE_FLAGS = 2;  // the texels' alpha: CLEAR ones are keyed out

enum class AtlasLook { Fireball, Flame, Dust, Splash, Glints, Glow };

struct AtlasEffectSpec {
    const char* name;   // the shape file
    const char* image;  // its atlas, without extension
    int32_t half;       // file units: half the quad's side
    AtlasLook look;
};

inline const std::vector<AtlasEffectSpec>& atlas_effect_specs() {
    const int32_t m = FILE_METRE;
    static const std::vector<AtlasEffectSpec> specs = {
        // The game scales every one of these: an explosion by its size (x 4
        // for the large blast), a heat source by 1.5 x that, a column's puffs
        // by 4..10. So the quads are small: the blast of a helicopter breaking
        // up (size 5) is 10 m across, a fire column's puff 2..5 m.
        {"BANG.FSD", "bang4x4", m / 4, AtlasLook::Fireball},
        {"BANG2.FSD", "bang24x4", 5 * m / 16, AtlasLook::Fireball},
        // "flame" and "FLAME" name one file: the data tree is looked up
        // without regard to case.
        {"FLAME.FSD", "fire4x4", m / 2, AtlasLook::Flame},
        {"sm_flame.fsd", "smflam4x4", m / 4, AtlasLook::Flame},  // the fire columns' puffs
        {"plume.FSD", "plume4x4", m, AtlasLook::Dust},
        {"water.FSD", "water4x4", 3 * m / 5, AtlasLook::Splash},
        {"chaff.FSD", "chaff4x4", m, AtlasLook::Glints},
        {"vkglow.fsd", "vkglow4x4", m / 2, AtlasLook::Glow},  // the wing lights
    };
    return specs;
}

inline ShapeModel atlas_quad(int32_t half) {
    ShapeLevel level;
    level.range = 3000;
    level.points = {{-half, half, 0}, {half, half, 0}, {half, -half, 0}, {-half, -half, 0}};
    level.polygons = {{static_cast<uint16_t>(0x0100 | ATLAS_FACE), {0, 1, 2, 3}}};
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

// Texture 1 is cell 0; corners in the polygon's point order.
inline TextureIndex atlas_index(const std::string& image) {
    TextureIndex index;
    const int32_t e = ATLAS_CELL_UNITS - 1;
    index.records.push_back({1, {{0, 0}, {e, 0}, {e, e}, {0, e}}, image, 0, 0});
    return index;
}

namespace atlas_detail {

inline constexpr sColour CLEAR = {0, 0, 0, 0};

inline uint8_t byte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// The colour of texel (x, y) of a cell (both -1..1 from its middle) at time
// t (0 first cell .. 1 last); CLEAR where the effect is not (see-through
// when the renderer keys textures).
inline sColour texel(AtlasLook look, double x, double y, double t, int cell) {
    const double r = std::sqrt(x * x + y * y);
    switch (look) {
    case AtlasLook::Fireball: {  // grows, then darkens to smoke
        const double edge = 0.35 + 0.6 * std::min(1.0, t * 2.5);
        if (r > edge) return CLEAR;
        const double heat = (1.0 - r / edge) * (1.0 - t) + 0.15;
        const double smoke = t * 90;
        return {byte(heat * 80 + smoke * 0.3), byte(heat * 200 + smoke * 0.5), byte(heat * 300 + smoke * 0.6), 255};
    }
    case AtlasLook::Flame: {  // a tongue from the bottom, flickering
        const double up = (1.0 - y) / 2;  // 0 at the bottom, 1 at the top
        const double width = (0.55 + 0.15 * std::sin(cell * 1.7)) * (1.0 - up);
        if (std::abs(x) > width) return CLEAR;
        const double heat = 1.0 - up * 0.7 - std::abs(x) / (width + 0.01) * 0.3;
        return {byte(heat * 30), byte(heat * 170), byte(heat * 280), 255};
    }
    case AtlasLook::Dust: {  // a brown column rising and spreading
        const double top = -0.2 - 0.8 * t, spread = 0.3 + 0.6 * t;
        if (y < top || std::abs(x) > spread * (0.6 + 0.4 * (1.0 - y) / 2)) return CLEAR;
        const double shade = 0.9 - 0.4 * t;
        return {byte(60 * shade), byte(90 * shade), byte(120 * shade), 255};
    }
    case AtlasLook::Splash: {  // a white fan of water, falling back
        const double height = 0.9 * std::sin(std::min(1.0, t * 1.2) * 3.14159);
        const double up = -y;  // 1 at the top
        if (up < -0.9 || up > -0.9 + 2 * height || std::abs(x) > 0.25 + 0.5 * (up + 0.9) / 2) return CLEAR;
        return {255, byte(235 - 40 * t), byte(215 - 60 * t), 255};
    }
    case AtlasLook::Glints: {  // silver points, scattering and fading
        const int k = static_cast<int>((x + 1) * 8) * 31 + static_cast<int>((y + 1) * 8) * 17 + cell * 7;
        if (k % 9 != 0 || r > 0.3 + 0.7 * t) return CLEAR;
        const double fade = 1.0 - 0.6 * t;
        return {byte(230 * fade), byte(225 * fade), byte(215 * fade), 255};
    }
    case AtlasLook::Glow: {  // a white core in a warm halo, the same in every cell
        if (r > 0.95) return CLEAR;
        const double halo = 1.0 - r;
        return {byte(120 + 135 * halo * halo), byte(200 + 55 * halo), 255, 255};
    }
    }
    return CLEAR;
}

}  // namespace atlas_detail

// Sixteen cells, row by row, of the effect as it plays.
inline imagekit::Picture atlas_picture(AtlasLook look) {
    const int side = ATLAS_SIDE_CELLS * ATLAS_CELL_TEXELS;
    imagekit::Picture p(side, side, atlas_detail::CLEAR);
    const int cells = ATLAS_SIDE_CELLS * ATLAS_SIDE_CELLS;
    for (int cell = 0; cell < cells; ++cell) {
        const int left = (cell % ATLAS_SIDE_CELLS) * ATLAS_CELL_TEXELS;
        const int top = (cell / ATLAS_SIDE_CELLS) * ATLAS_CELL_TEXELS;
        const double t = double(cell) / (cells - 1);
        for (int y = 0; y < ATLAS_CELL_TEXELS; ++y)
            for (int x = 0; x < ATLAS_CELL_TEXELS; ++x) {
                const double cx = (x + 0.5) / ATLAS_CELL_TEXELS * 2 - 1, cy = (y + 0.5) / ATLAS_CELL_TEXELS * 2 - 1;
                p.at(left + x, top + y) = atlas_detail::texel(look, cx, cy, t, cell);
            }
    }
    return p;
}

// The shapes and their indexes; the atlases by image name (once each).
struct AtlasEffectFiles {
    std::vector<DemoFile> shapes;
    std::vector<DemoFile> textures;
};

inline AtlasEffectFiles atlas_effect_files() {
    AtlasEffectFiles f;
    std::vector<std::string> images;
    for (const AtlasEffectSpec& s : atlas_effect_specs()) {
        const std::string stem = std::string(s.name).substr(0, std::string(s.name).rfind('.'));
        f.shapes.push_back({s.name, write_fsd(atlas_quad(s.half))});
        f.shapes.push_back({stem + ".FTI", write_fti(atlas_index(s.image))});
        if (std::find(images.begin(), images.end(), s.image) != images.end()) continue;
        images.push_back(s.image);
        imagekit::SurSpec spec = imagekit::sur_spec(3, imagekit::mip_chain(atlas_picture(s.look), 1));
        spec.flags = ATLAS_TEXTURE_FLAGS;
        const imagekit::Bytes sur = imagekit::write_sur(spec);
        f.textures.push_back({std::string(s.image) + ".SUR", std::string(sur.begin(), sur.end())});
    }
    return f;
}

}  // namespace shapekit
