// Stand-in for the ground texture module until it exists: each ground
// polygon gets a small texture made in code, chosen by its type word's id,
// with the corner table's coordinates and the block's rotation.
#include <algorithm>
#include <array>
#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"

namespace {

constexpr int SIDE = 8;
std::array<sSurface*, 16> made{};
bool tried[16] = {};

}  // namespace

// A small checker in a colour of the id; none while no driver makes surfaces.
sSurface* placeholder_ground_texture(int id);

void ground_polygon_texture(GPolygon* polygon, const GroundTriangle& t) {
    for (int k = 0; k < 3; ++k) {
        int32_t u, v;
        ground_corner_uv(t.corners[k], u, v);
        polygon->uv[k] = {u * SIDE * 8 / 256, v * SIDE * 8 / 256};
    }
    polygon->texture = placeholder_ground_texture(t.word & TYPE_ID_MASK);
}

void setup_ground_textures() {
    reset_terrain_window();
    Vector viewer{terrain.viewer_x, terrain.viewer_y, terrain.viewer_z};
    page_terrain_tiles();
    remove_all_ground_shapes();
    reset_ground_shape_cache();
    reset_ground_mesh();
    update_ground(viewer);
}

void free_ground_texture_set() {
    made.fill(nullptr);  // the surfaces belong to the surface list
    std::memset(tried, 0, sizeof tried);
}

int get_terrain_levels(int* sizes) {
    for (int l = 0; l < 4; ++l) sizes[l] = terrain.ring_sizes[l];
    return 1;
}

sSurface* placeholder_ground_texture(int id) {
    const int slot = id & 15;
    if (tried[slot]) return made[slot];
    tried[slot] = true;
    sSurface* s = create_surface(SURFACE_TEXTURE, SIDE * 8, SIDE * 8, 0, terrain.spacing / (SIDE * 8), nullptr, nullptr);
    if (s == nullptr) return nullptr;
    // Colours by id: water blue, grass greens, rock greys, snow.
    static const sColour base[16] = {
        {120, 120, 120, 255}, {90, 150, 90, 255},  {70, 140, 110, 255}, {60, 110, 140, 255},
        {170, 120, 60, 255},  {70, 150, 80, 255},  {60, 120, 95, 255},  {110, 120, 125, 255},
        {95, 100, 110, 255},  {200, 200, 200, 255}, {60, 140, 120, 255}, {80, 130, 70, 255},
        {120, 110, 90, 255},  {150, 150, 140, 255}, {40, 90, 60, 255},  {90, 90, 90, 255}};
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
    if (lock_surface(s, &lock)) {
        std::array<sColour, SIDE * 8> row{};
        for (int y = 0; y < lock.height && y < SIDE * 8; ++y) {
            for (int x = 0; x < lock.width && x < SIDE * 8; ++x) {
                sColour c = base[slot];
                int shade = (((x / SIDE) + (y / SIDE)) & 1) ? 30 : -30;
                if (x == 0 || y == 0) shade -= 25;
                auto adj = [shade](uint8_t v) { return static_cast<uint8_t>(std::clamp(v + shade, 0, 255)); };
                row[x] = {adj(c.blue), adj(c.green), adj(c.red), 255};
            }
            lock.rows.put_rgba_row(&lock, 0, y, lock.width, row.data());
        }
        unlock_surface(&lock);
    }
    made[slot] = s;
    return s;
}
