// Which ground texture texel lies under a point (the colour of dust, blasts
// and explosions), read from the ground texture records.
#include <algorithm>

#include "dunmoss/graphics/surface.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"

// While this is null get_ground_texel finds nothing.
GroundTextureRecord* (*ground_texture_record)(int id, int level, int square) = nullptr;

// Finds the cell, takes texture and orientation from its type word, and scales the position inside
// it to texels. u and v are written only when a record is returned.
const GroundTextureRecord* get_ground_texel(int32_t x, int32_t z, int finest, int32_t size, int32_t* u,
                                            int32_t* v) {
    const int32_t s = terrain.spacing;
    const int ix = sample_index(x, s), iz = sample_index(z, s);
    if (!in_window(ix, iz) || ground_texture_record == nullptr) return nullptr;
    uint16_t word = static_cast<uint16_t>(get_terrain_type(x, z));
    const GroundTextureRecord* record;
    int64_t left, near, d;
    int rotation = word >> 14;
    bool mirror = (word & TYPE_MIRROR) != 0;
    if (finest) {
        if (word & TYPE_LEVEL_A_MASK) {
            // Bits 10 and 11 become the texture number, 0x0800 giving 2, laid without turn or
            // mirror.
            word = static_cast<uint16_t>((word >> 10) & 3);
            rotation = 0;
            mirror = false;
        }
        int su, sv;
        // A texture spans four by four cells; the mask also works for negative samples, -1 giving
        // 3.
        ground_sub_square(mirror, rotation, ix & 3, iz & 3, su, sv);
        record = ground_texture_record(word & TYPE_ID_MASK, 0, sv * 4 + su);
        d = s;
        left = static_cast<int64_t>(ix) * s;
        near = static_cast<int64_t>(iz) * s;
    } else {
        record = ground_texture_record(word & TYPE_ID_MASK, 2, 0);
        d = 4 * static_cast<int64_t>(s);
        // Division truncates towards zero, so x = -1 needs one less to land in cell -1.
        const int64_t bx = x / d - (x < 0 ? 1 : 0), bz = z / d - (z < 0 ? 1 : 0);
        left = bx * d;
        near = bz * d;
    }
    if (record == nullptr) return nullptr;
    const int64_t right = left + d, far = near + d;
    int64_t du, dv;
    // For d = 1000, a point 250 from the left and 100 from the near edge gives (250, 900), (900,
    // 750), (750, 100) and (100, 250) for rotations 0 to 3.
    switch (rotation) {
    case 0: du = x - left; dv = far - z; break;
    case 1: du = far - z; dv = right - x; break;
    case 2: du = right - x; dv = z - near; break;
    default: du = z - near; dv = x - left; break;
    }
    if (size == 0) size = record->side;
    // A point on the cell's near or right edge would give size itself, a
    // texel of the next square: held to the last of this one.
    *u = static_cast<int32_t>(std::min<int64_t>((mirror ? d - du : du) * size / d, size - 1));
    *v = static_cast<int32_t>(std::min<int64_t>(dv * size / d, size - 1));
    return record;
}

int get_ground_colour(int32_t x, int32_t z, int finest, uint32_t* colour) {
    int32_t u, v;
    // Size 0 asks for the record's own texels, which can be added directly to its origin.
    const GroundTextureRecord* r = get_ground_texel(x, z, finest, 0, &u, &v);
    if (r == nullptr || r->source == nullptr) return 0;
    sSurfaceLock lock{};
    lock.flags = LOCK_READ;
    lock.x = r->u + u;
    lock.y = r->v + v;
    lock.width = lock.height = 1;
    if (!lock_surface(r->source, &lock)) return 0;
    // Red 0x11, green 0x22, blue 0x33 and alpha 0xFF pack to 0xFF112233.
    sColour c{};
    lock.rows.get_rgba_row(&lock, 0, 0, 1, &c);
    unlock_surface(&lock);
    *colour = uint32_t(c.blue) | uint32_t(c.green) << 8 | uint32_t(c.red) << 16 | uint32_t(c.alpha) << 24;
    return 1;
}
