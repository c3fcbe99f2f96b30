// The horizon band's shared state, its standard quads and colour table,
// the ground switch and the ground texture path. The game installs the
// flags, colours and form (mono or quads) and draws the band; the sky
// update changes the colours and resets the quads through these routines.
#include "dunmoss/scene/horizon.h"

#include <algorithm>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/view.h"

namespace {

// The band's standard quads: upper gradient, lower gradient, sky looking
// up, sky looking level, ground looking level, ground looking up.
constexpr std::array<std::array<Vector, 4>, HORIZON_QUADS> standard_quads = {{
    {{{-10500, 0, 0}, {-10500, 2000, 0}, {10500, 2000, 0}, {10500, 0, 0}}},
    {{{10500, 0, 0}, {10500, -2000, 0}, {-10500, -2000, 0}, {-10500, 0, 0}}},
    {{{-10500, 2000, 0}, {-10500, 10500, -4000}, {10500, 10500, -4000}, {10500, 2000, 0}}},
    {{{-10500, 2000, 0}, {-10500, 10500, -2000}, {10500, 10500, -2000}, {10500, 2000, 0}}},
    {{{10500, -2000, 0}, {10500, -10500, -4000}, {-10500, -10500, -4000}, {-10500, -2000, 0}}},
    {{{10500, -2000, 0}, {10500, -10500, -2000}, {-10500, -10500, -2000}, {-10500, -2000, 0}}},
}};

// Which colour (0 sky, 1 horizon, 2 ground) each corner takes.
constexpr std::array<std::array<int, 4>, HORIZON_QUADS> corner_colour_index = {{
    {{1, 0, 0, 1}},
    {{1, 2, 2, 1}},
    {{0, 0, 0, 0}},
    {{0, 0, 0, 0}},
    {{2, 2, 2, 2}},
    {{2, 2, 2, 2}},
}};

int ground_on = 1;
List* ground_list = nullptr;
FilePath* texture_path = nullptr;

int channel(uint32_t colour, int k) { return static_cast<int>((colour >> (8 * k)) & 0xFF); }

// from + (to - from) × i / 128 per colour byte, held to 0..255.
sColour blend_entry(uint32_t from, uint32_t to, int i) {
    std::array<uint8_t, 3> c{};
    for (int k = 0; k < 3; ++k) {
        const int v = channel(from, k) + (channel(to, k) - channel(from, k)) * i / 128;
        c[static_cast<size_t>(k)] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
    return {c[0], c[1], c[2], 255};
}

// The screen's pixel for a colour, replicated to fill 32 bits. Without a
// screen surface the colour stays packed as it is.
uint32_t screen_pixel(sColour colour) {
    const sSurface* screen = graphics_state.driver_kept->render_target;
    if (screen == nullptr || screen->format.pack == nullptr) {
        return colour.blue | (uint32_t{colour.green} << 8) | (uint32_t{colour.red} << 16) | 0xFF000000u;
    }
    const uint32_t pixel = screen->format.pack(screen, colour);
    switch (screen->format.format & PIXFMT_BITS_MASK) {
    case 16: return (pixel & 0xFFFF) | (pixel << 16);
    case 8: return (pixel & 0xFF) * 0x01010101u;
    default: return pixel;
    }
}

}  // namespace

HorizonState horizon_state = {
    {0xFF0000FFu, 0xFFC8C8C8u, 0xFF00FF00u}, 0, false, nullptr, standard_quads, standard_quads, {}, false, false};

int ground_rebuild_requested = 0;

int set_ground_enabled(int on) {
    const int previous = ground_on;
    on = on != 0 ? 1 : 0;
    if (on == previous) return previous;
    ground_on = on;
    if (on) {
        ground_rebuild_requested = 1;
        return previous;
    }
    List* elements = ground_elements();
    while (list_count(elements) > 0) {
        remove_view_element(reinterpret_cast<ViewElement*>(list_pop_first(elements)));
    }
    return previous;
}

int ground_enabled() { return ground_on; }

List* ground_elements() {
    if (ground_list == nullptr) ground_list = list_new();
    return ground_list;
}

void reset_horizon_polys() {
    if (horizon_state.mono) return;
    horizon_state.vertices = standard_quads;
    horizon_state.view_points = horizon_state.vertices;
}

void build_horizon_colour_table() {
    const std::array<uint32_t, 3>& c = horizon_state.colours;
    horizon_state.sky_is_horizon = c[0] == c[1];
    horizon_state.horizon_is_ground = c[1] == c[2];
    if (!horizon_state.mono) {
        for (int q = 0; q < HORIZON_QUADS; ++q) {
            for (int k = 0; k < 4; ++k) {
                const auto index = static_cast<size_t>(corner_colour_index[q][k]);
                horizon_state.corner_colours[q][k] = c[index];
            }
        }
        return;
    }
    if (horizon_state.colour_table == nullptr) {
        horizon_state.colour_table =
            static_cast<uint32_t*>(block_alloc(sizeof(uint32_t) * HORIZON_TABLE_SIZE));
        if (horizon_state.colour_table == nullptr) {
            stop("error allocating memory from mono horizon colour table");
        }
    }
    for (int i = 0; i < HORIZON_TABLE_SIZE; ++i) {
        const sColour entry = i < 128 ? blend_entry(c[0], c[1], i) : blend_entry(c[1], c[2], i - 128);
        horizon_state.colour_table[i] = screen_pixel(entry);
    }
}

FilePath* set_ground_texture_path(FilePath* path) {
    FilePath* previous = texture_path;
    texture_path = path;
    return previous;
}

FilePath* ground_texture_path() { return texture_path; }
