// Height, normal and type queries on the terrain window, and the two
// line-of-sight tests. Integer arithmetic only; nothing is allocated.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sim/terrain/terrain.h"

// Answers questions about a world position by turning it into a sample cell and reading the window
// in terrain, which the code here never writes. Height queries meet in terrain_height_at_level,
// which interpolates over one triangle of a grid cell or passes the point to ground_shape_height;
// that asks this hook for a hit and otherwise comes back with shapes switched off. The sample walk
// reads window heights directly, while the coarse sight test uses get_terrain_height and so sees
// shapes too. Ground outside the window blocks neither test.
int (*ground_shape_ray)(const RepTile*, int32_t, int32_t, int32_t*, TerrainNormal*) = nullptr;

namespace {

constexpr int32_t SHAPE_VIEWER_LIMIT = 512000;  // ground shapes count below 500 m

}  // namespace

// The result is e2 x e1, truncated after scaling, so corner order decides which way it points:
// (0,0,0), (S,0,0), (S,0,S) gives +y, and swapping b and c turns it over.
void terrain_triangle_normal(const int64_t a[3], const int64_t b[3], const int64_t c[3], TerrainNormal* out) {
    double e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = static_cast<double>((b[k] - a[k]) >> 4);
        e2[k] = static_cast<double>((c[k] - a[k]) >> 4);
    }
    auto norm = [](double* v) {
        double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A zero-length vector stays zero, so a degenerate triangle yields the normal (0, 0, 0).
        if (l > 0) for (int k = 0; k < 3; ++k) v[k] /= l;
    };
    norm(e1);
    norm(e2);
    double n[3] = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2],
                   e2[0] * e1[1] - e2[1] * e1[0]};
    norm(n);
    out->x = static_cast<int32_t>(n[0] * 4096);
    out->y = static_cast<int32_t>(n[1] * 4096);
    out->z = static_cast<int32_t>(n[2] * 4096);
}


int finest_active_level() {
    for (int l = 0; l < 4; ++l)
        if (terrain.ring_sizes[l] != 0) return l;
    // ring_sizes has no entry 4: this means every ring is off, and terrain_height_at_level clamps
    // it to 3.
    return 4;
}

int32_t get_terrain_height(int32_t x, int32_t z) {
    return terrain_height_at_level(x, z, 1, nullptr, finest_active_level());
}

int32_t get_terrain_height_normal(int32_t x, int32_t z, int use_shapes, TerrainNormal* normal) {
    return terrain_height_at_level(x, z, use_shapes, normal, finest_active_level());
}

int32_t terrain_height_at_level(int32_t x, int32_t z, int use_shapes, TerrainNormal* normal, int level) {
    const int32_t s = terrain.spacing;
    int ix = sample_index(x, s), iz = sample_index(z, s);
    // in_window stops at origin + 254, so the +1 neighbours read below still fall on the window's
    // last sample.
    if (!in_window(ix, iz)) return NO_HEIGHT;
    if (level > 3) level = 3;  // every ring off: read the coarsest cells
    int step = 1 << level;
    int32_t cell = s << level;
    // The near corner is rounded down to a multiple of step. At level 2 with S = 102400 a cell is
    // 409600: x = 1000000 gives 8, x = -100 gives 0 - 4 = -4.
    int sx = (x / cell) << level, sz = (z / cell) << level;
    if (x < 0) sx -= step;
    if (z < 0) sz -= step;
    // A coarse cell whose far corner lies past the window is answered from
    // the point's level-0 cell, which is inside.
    if (level > 0 && (sx + step > terrain.origin_x + 255 || sz + step > terrain.origin_z + 255 ||
                      sx < terrain.origin_x || sz < terrain.origin_z)) {
        level = 0;
        step = 1;
        cell = s;
        sx = ix;
        sz = iz;
    }
    if (level == 0 && use_shapes) {
        RepTile* t = window_cell(sx, sz);
        // The limit applies to the viewer's recorded height, not to the queried point.
        // ground_shape_height may call back here, but with use_shapes 0, which ends the recursion.
        if (t != nullptr && !(t->flags & REP_ON_TOP) && terrain.viewer_y < SHAPE_VIEWER_LIMIT)
            return ground_shape_height(x, z, normal);
    }
    if (normal != nullptr) grid_triangle_normal(x, z, normal);
    int64_t dx = static_cast<int64_t>(x) - static_cast<int64_t>(sx) * s;
    int64_t dz = static_cast<int64_t>(z) - static_cast<int64_t>(sz) * s;
    int64_t h00 = window_height(sx, sz), h10 = window_height(sx + step, sz);
    int64_t h01 = window_height(sx, sz + step), h11 = window_height(sx + step, sz + step);
    // With the cell in metres the quotients below come out in world units. For corners of 10 m and
    // 20 m along x, S = 102400, dx = 51200 and dz = 0: 10240 + 10 * 51200 / 100 = 15360, which is
    // 15 m.
    int64_t cellm = cell >> 10;
    int64_t r;
    if (dx >= dz) r = h00 * 1024 + (h10 - h00) * dx / cellm + (h11 - h10) * dz / cellm;
    else r = h00 * 1024 + (h01 - h00) * dz / cellm + (h11 - h01) * dx / cellm;
    return static_cast<int32_t>(r);
}

int32_t ground_shape_height(int32_t x, int32_t z, TerrainNormal* normal) {
    const int32_t s = terrain.spacing;
    int ix = sample_index(x, s), iz = sample_index(z, s);
    if (in_window(ix, iz)) {
        RepTile* t = window_cell(ix, iz);
        int32_t y;
        if (t != nullptr && t->instance != nullptr && ground_shape_ray != nullptr &&
            ground_shape_ray(t, x, z, &y, normal)) {
            int si = x / s, sj = z / s;
            if (in_window(si, sj) || (si <= terrain.origin_x + 255 && sj <= terrain.origin_z + 255 &&
                                      si >= terrain.origin_x && sj >= terrain.origin_z)) {
                int64_t h = static_cast<int64_t>(window_height(si, sj)) << 10;
                // A hit counts only within two grid spacings of a nearby sample's height, 200 m at
                // S = 102400. Otherwise the grid answers below and writes the normal again.
                if (std::llabs(static_cast<int64_t>(y) - h) <= 2 * static_cast<int64_t>(s)) return y;
            }
        }
    }
    return terrain_height_at_level(x, z, 0, normal, finest_active_level());
}

int grid_triangle_normal(int32_t x, int32_t z, TerrainNormal* normal) {
    const int32_t s = terrain.spacing;
    int ix = sample_index(x, s), iz = sample_index(z, s);
    if (!in_window(ix, iz)) return 0;
    int64_t dx = static_cast<int64_t>(x) - static_cast<int64_t>(ix) * s;
    int64_t dz = static_cast<int64_t>(z) - static_cast<int64_t>(iz) * s;
    int64_t h00 = static_cast<int64_t>(window_height(ix, iz)) << 10;
    int64_t h10 = static_cast<int64_t>(window_height(ix + 1, iz)) << 10;
    int64_t h01 = static_cast<int64_t>(window_height(ix, iz + 1)) << 10;
    int64_t h11 = static_cast<int64_t>(window_height(ix + 1, iz + 1)) << 10;
    int64_t p0[3] = {0, h00, 0};
    // The same split as in the height interpolation, with dx == dz in the second triangle, so a
    // level-0 height and its normal come from the same half. Both corner orders make flat ground
    // point up.
    if (dx < dz) {
        int64_t p1[3] = {s, h11, s}, p2[3] = {0, h01, s};
        terrain_triangle_normal(p0, p1, p2, normal);
    } else {
        int64_t p1[3] = {s, h10, 0}, p2[3] = {s, h11, s};
        terrain_triangle_normal(p0, p1, p2, normal);
    }
    return 1;
}

int32_t get_terrain_type(int32_t x, int32_t z) {
    const int32_t s = terrain.spacing;
    int ix = sample_index(x, s), iz = sample_index(z, s);
    if (!in_window(ix, iz)) return -1;
    // The window has 64 blocks a side. The signed cast carries the top bit into the result: 0x8005
    // is returned as -32763.
    int16_t word = static_cast<int16_t>(
        terrain.window.types[((iz - terrain.origin_z) >> 2) * 64 + ((ix - terrain.origin_x) >> 2)]);
    int id = word & TYPE_ID_MASK;
    if (id == 0 || id > terrain.ground_textures) return 1;
    return word;
}

int32_t get_terrain_sample_height(int32_t x, int32_t z) {
    // Plain division truncates toward zero, so x = -1 reads sample 0 where sample_index gives -1.
    // Only one sample is read, so the window's last row and column are allowed here.
    int i = x / terrain.spacing, j = z / terrain.spacing;
    // Callers test the window first; a point outside still reads nothing past it.
    if (i < terrain.origin_x || i > terrain.origin_x + 255 || j < terrain.origin_z ||
        j > terrain.origin_z + 255)
        return NO_HEIGHT;
    return window_height(i, j) << 10;
}

int terrain_line_of_sight(const TerrainPoint& a, const TerrainPoint& b) {
    const int32_t s = terrain.spacing;
    int ia = sample_index(a.x, s), ja = sample_index(a.z, s);
    int ib = sample_index(b.x, s), jb = sample_index(b.z, s);
    if (!in_window(ia, ja) || !in_window(ib, jb)) return 1;
    int di = ib - ia, dj = jb - ja;
    int si = di >= 0 ? 1 : -1, sj = dj >= 0 ? 1 : -1;
    int adi = std::abs(di), adj = std::abs(dj);
    bool x_major = adi > adj;
    int n = x_major ? adi : adj;
    int minor = x_major ? adj : adi;
    int64_t y = a.y;
    int64_t step = n == 0 ? 0 : (static_cast<int64_t>(b.y) - a.y) / n;
    // Each step moves one sample along the longer axis, and err decides when the shorter one
    // follows. di = 4, dj = 2 visits (0,0), (1,0), (2,1), (3,1), (4,2). The walk stays in the box
    // between the ends, so window_height needs no check.
    int i = ia, j = ja, err = n >> 1;
    for (int k = 0; k <= n; ++k) {
        if ((y >> 10) < window_height(i, j)) return 0;
        y += step;
        if (x_major) i += si; else j += sj;
        err -= minor;
        if (err < 0) {
            if (x_major) j += sj; else i += si;
            err += n;
        }
    }
    return 1;
}

// Zero and below need their own formula because the division truncates toward zero. p = 300000
// gives 409600 going up and 204800 going down; p = -300000 gives -204800 and -409600.
int64_t coarse_first_line(int64_t p, int64_t d) {
    constexpr int64_t G = 204800;
    int64_t q = p / G;
    if (d < 0) return p > 0 ? q * G : (q - 1) * G;
    return p > 0 ? (q + 1) * G : q * G;
}

int terrain_line_of_sight_coarse(const TerrainPoint& a, const TerrainPoint& b) {
    constexpr int64_t G = 204800;
    if (a.y < get_terrain_height(a.x, a.z) || b.y < get_terrain_height(b.x, b.z)) return 0;
    const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y,
                  dz = static_cast<int64_t>(b.z) - a.z;
    auto between = [](int64_t v, int64_t p, int64_t q) {
        return v >= std::min(p, q) && v <= std::max(p, q);
    };
    // 64-bit products: spans of many kilometres overflow 32 bits.
    const int64_t dx7 = dx >> 7, dy7 = dy >> 7, dz7 = dz >> 7;
    int64_t X = coarse_first_line(a.x, dx);
    // A span of 0 to 127 shifts to 0 and would divide by zero. The between test matters because
    // walk checks its first line before looking at the end.
    bool walk_x = !(dx >= 0 && dx < 128) && between(X, a.x, b.x) && dx7 != 0;
    int64_t Z = coarse_first_line(a.z, dz);
    bool walk_z = !(dz >= 0 && dz < 128) && between(Z, a.z, b.z) && dz7 != 0;
    auto h = [](int64_t x, int64_t z) -> int64_t {
        if (x < INT32_MIN || x > INT32_MAX || z < INT32_MIN || z > INT32_MAX) return NO_HEIGHT;
        return get_terrain_height(static_cast<int32_t>(x), static_cast<int32_t>(z));
    };
    // One walk over the lines of the main axis: the other horizontal axis and
    // y advance with it. Returns false when the ground blocks.
    auto walk = [&](int64_t line, int64_t a_main, int64_t b_main, int64_t d_main, int64_t d7_main,
                    int64_t a_other, int64_t d7_other, bool along_x) {
        int64_t y = a.y + dy7 * (line - a_main) / d7_main, other = a_other + d7_other * (line - a_main) / d7_main;
        // Increments per line crossed: towards the negative side a line is -G away, so they take its sign.
        const int64_t st = d_main > 0 ? G : -G, iy = dy7 * st / d7_main, io = d7_other * st / d7_main;
        do {
            if ((along_x ? h(line, other) : h(other, line)) > y) return false;
            line += st;
            y += iy;
            other += io;
        } while ((d_main > 0 && line < b_main) || (d_main < 0 && line > b_main));
        return true;
    };
    if (walk_x && !walk(X, a.x, b.x, dx, dx7, a.z, dz7, true)) return 0;
    if (walk_z && !walk(Z, a.z, b.z, dz, dz7, a.x, dx7, false)) return 0;
    return 1;
}
