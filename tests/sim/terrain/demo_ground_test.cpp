// The demo terrain's blocks against its ground set: a block names textures
// the set holds, and it looks alike near and far: at the finest level its
// own texture (a level-A substitute, textures 1-3, only of the same), far
// off the distance texture nearest it in colour.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

#include "sim/terrain/terrain.h"
#include "tools/groundmake/demo_ground.h"
#include "tools/terrainmake/tile_write.h"

namespace {

struct Mean {
    double red, green, blue;
};

template <class Paint>
Mean mean_colour(Paint paint) {
    Mean m{};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const sColour c = paint((x + 0.5) / 64, (y + 0.5) / 64);
            m.red += c.red / 4096.0;
            m.green += c.green / 4096.0;
            m.blue += c.blue / 4096.0;
        }
    }
    return m;
}

double apart(const Mean& a, const Mean& b) {
    const double r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
    return r * r + g * g + bl * bl;
}

// The two tiles across and down that terrainmake writes, in blocks.
constexpr int BLOCKS = 2 * terrain_files::N / 4;

TEST(DemoGround, EveryBlockLooksAlikeNearAndFar) {
    // What blocks of each texture show up close and far off.
    std::set<std::pair<int, int>> near, far;
    int substitutes = 0;
    const terrain_files::DemoTerrain terrain(2024);
    for (int bj = 0; bj < BLOCKS; ++bj) {
        for (int bi = 0; bi < BLOCKS; ++bi) {
            const uint16_t word = terrain.type(bi, bj);
            const int id = word & TYPE_ID_MASK;
            ASSERT_GE(id, 1) << bi << "," << bj;
            ASSERT_LE(id, demo_ground::LAYOUT.textures) << bi << "," << bj;
            const bool substitute = (word & TYPE_LEVEL_A_MASK) != 0;
            substitutes += substitute;
            near.insert({id, substitute ? (word & TYPE_LEVEL_A_MASK) >> 10 : id});
            far.insert({id, (word >> 12) & 3});
        }
    }
    std::set<int> laid;
    for (const auto& [id, shown] : near) {
        EXPECT_EQ(shown, id) << "texture " << id << " shows texture " << shown << " up close";
        laid.insert(id);
    }
    std::array<Mean, 4> distance{};
    for (int i = 0; i < 4; ++i)
        distance[static_cast<size_t>(i)] =
            mean_colour([i](double u, double v) { return demo_ground::paint_distance(i, u, v); });
    for (const auto& [id, named] : far) {
        const Mean own = mean_colour([id](double u, double v) { return demo_ground::paint(id, u, v); });
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(apart(own, distance[static_cast<size_t>(named)]), apart(own, distance[static_cast<size_t>(i)]))
                << "texture " << id << " far off as distance texture " << named << ", nearer " << i;
    }
    // The plateau's snow, the river's water and its banks' sand among them.
    EXPECT_EQ(laid.size(), 6u);
    EXPECT_GT(substitutes, 0) << "the game's substitute path goes unused";
}

}  // namespace
