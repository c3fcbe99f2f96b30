// Debug display of a vehicle's texel map: one square per texel (grey
// unknown, green free, red blocked), the path in yellow, the goal texel
// outlined in white when it lies on the map.
#include <cstdint>

#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/gnav.h"

namespace {

constexpr int32_t CELL = 8;                // pixels per texel
constexpr int32_t LARGEST_DRAWN_MAP = 9;   // texels per side

const sColour& texel_colour(int32_t value) {
    static const sColour unknown{0x60, 0x60, 0x60, 0xFF}, free{0x00, 0x90, 0x00, 0xFF},
        blocked{0xC0, 0x00, 0x00, 0xFF};
    return value == TEXEL_FREE ? free : value == TEXEL_BLOCKED ? blocked : unknown;
}

// Map row z is drawn upward so +z points up the screen.
void cell_box(int32_t screen_x, int32_t screen_y, int32_t size, int32_t x, int32_t z, int32_t& x0, int32_t& y0) {
    x0 = screen_x + x * CELL;
    y0 = screen_y + (size - 1 - z) * CELL;
}

}  // namespace

void draw_tmap_debug(Tmap* map, int32_t screen_x, int32_t screen_y) {
    if (map->size > LARGEST_DRAWN_MAP || map->size != TMAP_SIZE) stop("draw_tmap_debug cant draw a map of %d", map->size);
    const sColour path{0xFF, 0xFF, 0x00, 0xFF}, goal{0xFF, 0xFF, 0xFF, 0xFF};
    for (int32_t z = 0; z < map->size; ++z)
        for (int32_t x = 0; x < map->size; ++x) {
            int32_t x0 = 0, y0 = 0;
            cell_box(screen_x, screen_y, map->size, x, z, x0, y0);
            fill_rectangle(x0, y0, x0 + CELL - 2, y0 + CELL - 2, &texel_colour(map->texels[x + z * map->size]));
        }
    const int32_t count = tmap_queue_count(map);
    for (int32_t i = 0; i < count; ++i) {
        const TmapEntry e = tmap_queue_entry(map, i);
        if (e.x < 0 || e.x >= map->size || e.z < 0 || e.z >= map->size) continue;
        int32_t x0 = 0, y0 = 0;
        cell_box(screen_x, screen_y, map->size, e.x, e.z, x0, y0);
        fill_rectangle(x0 + 2, y0 + 2, x0 + CELL - 4, y0 + CELL - 4, &path);
    }
    const int32_t gx = map->goal_texel_x - map->origin_x, gz = map->goal_texel_z - map->origin_z;
    if (gx >= 0 && gx < map->size && gz >= 0 && gz < map->size) {
        int32_t x0 = 0, y0 = 0;
        cell_box(screen_x, screen_y, map->size, gx, gz, x0, y0);
        draw_hline(x0, x0 + CELL - 2, y0, &goal);
        draw_hline(x0, x0 + CELL - 2, y0 + CELL - 2, &goal);
        draw_vline(y0, y0 + CELL - 2, x0, &goal);
        draw_vline(y0, y0 + CELL - 2, x0 + CELL - 2, &goal);
    }
}
