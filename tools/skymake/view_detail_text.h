// The view detail file ("t_lev_s.dat", "t_lev_h.dat"): fog per weather type
// and, for every section, detail block and height band, the ground ring
// sizes and far clip. Near the ground every block uses rings of 12; higher
// bands widen the coarse rings and drop the finest. Every set of rings
// lies inside the terrain window (the outermost ring's half size plus one,
// in cells of its level, at most 64 samples). Used by skymake for the demo
// data and by tests as fixtures.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace skytext {

struct DetailBand {
    int ceiling;  // metres
    std::array<int, 4> rings;
    int far_clip;  // metres
};
using DetailBlock = std::array<DetailBand, 4>;

struct DetailFog {
    int max_distance, min_distance, density;  // metres, metres, 0 densest .. 255 thinnest
};

inline constexpr std::array<const char*, 3> DETAIL_NAMES = {"Low_Detail", "Medium_Detail", "High_Detail"};
inline constexpr std::array<const char*, 4> BAND_NAMES = {"Ground", "Low_Height", "Medium_Height", "High_Height"};
inline constexpr std::array<int, 4> DEMO_CEILINGS = {50, 200, 1000, 100000};

inline std::array<DetailBlock, 3> demo_detail_blocks(const std::array<int, 4>& ceilings = DEMO_CEILINGS) {
    const auto block = [&](std::array<int, 4> low, std::array<int, 4> medium, std::array<int, 4> high,
                           std::array<int, 4> clips) {
        return DetailBlock{{{ceilings[0], {12, 12, 12, 12}, clips[0]},
                            {ceilings[1], low, clips[1]},
                            {ceilings[2], medium, clips[2]},
                            {ceilings[3], high, clips[3]}}};
    };
    return {block({12, 12, 12, 12}, {0, 12, 12, 12}, {0, 12, 12, 14}, {3000, 4000, 5000, 6000}),
            block({14, 14, 14, 14}, {0, 14, 14, 14}, {0, 16, 16, 14}, {4000, 5000, 6000, 8000}),
            block({16, 16, 16, 14}, {0, 16, 16, 14}, {0, 16, 16, 14}, {5000, 6000, 8000, 10000})};
}

// CLEAR, FINE, OVERCAST, RAIN, STORM, INCOMING STORM, SNOW, FOG.
inline constexpr std::array<DetailFog, 8> DEMO_FOG = {{{6000, 3000, 200},
                                                       {5000, 2000, 160},
                                                       {3000, 1000, 120},
                                                       {2000, 500, 80},
                                                       {1500, 250, 60},
                                                       {3000, 1000, 100},
                                                       {1000, 250, 60},
                                                       {500, 50, 0}}};

inline std::string view_detail_text(const std::array<DetailBlock, 3>& blocks = demo_detail_blocks(),
                                    const std::array<DetailFog, 8>& fog = DEMO_FOG) {
    static constexpr std::array<const char*, 9> sections = {
        "NonFogCapable", "CLEAR", "FINE", "OVERCAST", "RAIN", "STORM", "INCOMING STORM", "SNOW", "FOG"};
    std::string out = "# View detail: fog per weather type, ground rings and far clip per height band\n";
    char buffer[200];
    for (std::size_t s = 0; s < sections.size(); ++s) {
        std::snprintf(buffer, sizeof buffer, "\"%s\"\n", sections[s]);
        out += buffer;
        if (s > 0) {
            const DetailFog& f = fog[s - 1];
            std::snprintf(buffer, sizeof buffer,
                          "\"MaxFogDistance:\" %d\n\"MinFogDistance:\" %d\n\"Fog Density (0 max, 255 min):\" %d\n",
                          f.max_distance, f.min_distance, f.density);
            out += buffer;
        }
        for (std::size_t d = 0; d < blocks.size(); ++d) {
            std::snprintf(buffer, sizeof buffer, "  \"%s\"\n", DETAIL_NAMES[d]);
            out += buffer;
            for (std::size_t b = 0; b < BAND_NAMES.size(); ++b) {
                const DetailBand& band = blocks[d][b];
                std::snprintf(buffer, sizeof buffer,
                              "    \"%s\" \"Ht_ceiling:\" %d \"Terrain_Levels:\" \"A:\" %d \"B:\" %d \"C:\" %d "
                              "\"D:\" %d \"Far_Clip:\" %d\n",
                              BAND_NAMES[b], band.ceiling, band.rings[0], band.rings[1], band.rings[2],
                              band.rings[3], band.far_clip);
                out += buffer;
            }
        }
    }
    return out;
}

}  // namespace skytext
