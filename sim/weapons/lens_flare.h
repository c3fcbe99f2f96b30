// The sun's lens flare: a chain of coloured hexagonal glows along the line
// from the sun through the screen centre, made at random once per viewer,
// and a white glare wash that grows as the sun nears the centre. Drawn in
// screen space after the 3D view.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int FLARE_FALLOFF_SIZE = 220;
inline constexpr int FLARE_MAX_ELEMENTS = 30;
inline constexpr int32_t FLARE_CHAIN_LENGTH = 800;
inline constexpr int32_t FLARE_SCREEN_MARGIN = 80;
inline constexpr int32_t FLARE_EDGE_MARGIN = 20;
inline constexpr int32_t FLARE_RING_WIDTH = 10;
inline constexpr int32_t FLARE_SUN_DISTANCE = 1250;
// Render flags both the display configuration and the renderer need.
inline constexpr int32_t FLARE_RENDER_FLAGS = 0x80 | 0x40;

struct FlareElement {
    uint32_t colour;  // packed, top byte 0
    int32_t size;     // pixels
    int32_t distance;  // along the chain, 0..about 800
};

struct FlareChain {
    int32_t count;
    std::array<FlareElement, FLARE_MAX_ELEMENTS> elements;
    int32_t viewer;
    int32_t valid;
};

struct FlareSettings {
    int32_t type;
    int32_t count;  // 0 switches the flare off
    int32_t enabled;
};

struct FlareGlow {
    int32_t x, y;
    int32_t inner, outer;
    int32_t centre_alpha, edge_alpha, outer_alpha;
};

extern std::array<uint8_t, FLARE_FALLOFF_SIZE> flare_falloff;
extern FlareSettings flare_settings;
extern FlareChain flare_chain;
extern const std::array<uint32_t, 8> flare_palette;

void build_flare_falloff();
void setup_lens_flare(int32_t count, int32_t type);
void draw_lens_flare();
void draw_flare_glow(const FlareGlow& glow, uint32_t colour, int32_t sun_x, int32_t sun_y);
// Makes a new chain from the shared random table (drawing the flare does
// so for a new viewer).
void make_flare_chain(int32_t viewer);

// 1 while a cockpit view is shown (the cockpit's view state, defined by the
// controls that change it).
int cockpit_view_shown();
