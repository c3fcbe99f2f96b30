/*
 * Builds the ground around the viewer as up to four nested square rings of cells, each level's
 * cells twice as wide as those of the next finer one, and places them in the scene as one group of
 * polygons. update_ground drives it: it finds which levels' viewer cells changed, pages the
 * terrain, fixes the coordinate shift, refreshes the normal tables, and lets build_ground_ring
 * recurse from the coarsest ring inwards. Cells become triangles whose corners share points
 * through a per-level cache. The finished list may wait for a countdown before it replaces the
 * displayed mesh. The levels, the cells m and n and the shift are shared state that must be set
 * before any cell is built.
 */
#include "sim/terrain/ground_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/horizon.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"

// The far-off previous cells make the first update see a jump on every level and redo everything.
// A countdown of -1 means that no build waits for display.
GroundMeshState ground_mesh = [] {
    GroundMeshState s{};
    for (int l = 0; l < 4; ++l) s.prev_m[l] = s.prev_n[l] = -100000;
    s.countdown = -1;
    s.double_buffered = false;  // the game's start-up options switch it on
    s.rebuild_request = true;
    s.all_levels_request = true;
    return s;
}();

// Pulls the texture coordinates in from the texture's border; ground_corner_uv applies it.
int ground_texture_inset = 0;

namespace {

constexpr int32_t ABOVE_GROUND_LIMIT = 512000;  // 500 m
// Near white, opaque: a red byte of 252 to 255 would select a translucency
// mode, and the ground would be laid over the last frame instead of
// replacing it.
constexpr sColour GROUND_POLYGON_COLOUR = {251, 251, 251, 255};

// Vertex caches: per level dim x dim pointers; two for double buffering.
int cache_dim = 16;
// The entries point at points used by the mesh's polygons. Clearing a cache forgets the pointers
// and releases no point.
std::vector<ViewPoint*> caches[2];
int building = 0;   // the cache the current build fills
int displayed = 0;  // the cache of the displayed mesh
// The per-level viewer cells the displayed mesh's cache was indexed by: a
// build waiting for display has moved the current ones on.
int32_t displayed_m[4] = {}, displayed_n[4] = {};
// Set while a build has not been placed, null otherwise; update_ground and emit both branch on it.
List* polygons = nullptr;
VertexLightRoutine light_vertex = nullptr;
LineLightRoutine light_line = nullptr;

// The viewer's cell on a level, given in level-0 samples and so a multiple of 1 << level. Division
// truncates towards zero, so negative positions are moved by one to round down: at level 1, x = -1
// gives q = -1 and the result -2.
int32_t floor_cell(int32_t x, int level) {
    int32_t c = terrain.spacing << level;
    int32_t q = x >= 0 ? x / c : (x + 1) / c - 1;
    return q << level;
}

// A ring can grow by two cells when the viewer stands in the upper half of a coarser cell, and a
// row of n cells has n + 1 points, hence the + 3. A largest ring of 16 needs 19 and gets 32. Both
// caches are emptied, so lookups find nothing until the next build.
void size_caches() {
    int largest = *std::max_element(terrain.ring_sizes, terrain.ring_sizes + 4);
    int dim = 1;
    while (dim <= 1024 && dim < largest + 3) dim *= 2;
    cache_dim = dim;
    for (auto& c : caches) {
        c.assign(static_cast<size_t>(4) * dim * dim, nullptr);
    }
}

// Slot of sample (i, j) in a square centred on the viewer's cell, or -1 outside it. With dim 32,
// level 1 and m = 100, sample 104 gives (104 + 32 - 100) >> 1 = column 18. The default m and n are
// the current build's; pass the displayed ones to look into a mesh built earlier.
int cache_index(int level, int32_t i, int32_t j, const int32_t* m = ground_mesh.m, const int32_t* n = ground_mesh.n) {
    int dim = cache_dim;
    int col = (i + ((dim / 2) << level) - m[level]) >> level;
    int row = (j + ((dim / 2) << level) - n[level]) >> level;
    if (col < 0 || col >= dim || row < 0 || row >= dim) return -1;
    return level * dim * dim + row * dim + col;
}

// Type word of the 4 x 4 sample block holding (i, j), 64 blocks to a row. An id of 0 or beyond the
// loaded textures is replaced by plain 1, which drops the word's flag and rotation bits as well.
// The sample must lie inside the terrain window.
uint16_t block_word(int32_t i, int32_t j) {
    uint16_t w = terrain.window.types[((j - terrain.origin_z) >> 2) * 64 + ((i - terrain.origin_x) >> 2)];
    int id = w & TYPE_ID_MASK;
    if (id == 0 || id > terrain.ground_textures) return 1;
    return w;
}

// Position relative to the coarsest level's viewer cell, the same cell update_ground uses as the
// group's origin, so the two must change together. Heights are not made relative; that origin has
// y = 0. The products are 64-bit, and the shift brings them down to the mesh's coordinate range.
Vector sample_point(int32_t i, int32_t j) {
    const int32_t s = terrain.spacing, sh = ground_mesh.shift;
    int64_t gx = ground_mesh.m[ground_mesh.coarsest], gz = ground_mesh.n[ground_mesh.coarsest];
    return {static_cast<int32_t>(((i - gx) * s) >> sh),
            static_cast<int32_t>((static_cast<int64_t>(window_height(i, j)) * 1024) >> sh),
            static_cast<int32_t>(((j - gz) * s) >> sh)};
}

// Triangles naming the same level and sample get the same point, which lets vertex lighting add up
// their normals. The level is part of the key, so a coarse and a fine point at one sample stay
// separate. A sample outside the cache gets a fresh point each time.
ViewPoint* vertex(const GroundVertexKey& k) {
    std::vector<ViewPoint*>& cache = caches[building];
    int at = cache_index(k.level, k.i, k.j);
    if (at >= 0 && cache[at] != nullptr) return cache[at];
    ViewPoint* p = new_view_point();
    p->local = sample_point(k.i, k.j);
    p->normal = {0, 0, 0};
    p->shift = static_cast<uint8_t>(ground_mesh.shift);
    p->clip_code = 0;
    if (at >= 0) cache[at] = p;
    return p;
}

// The engine's triangle normal of three points, turned to point up.
Vector up_normal(const Vector& a, const Vector& b, const Vector& c) {
    const int64_t p[3] = {a.x, a.y, a.z}, q[3] = {b.x, b.y, b.z}, r[3] = {c.x, c.y, c.z};
    TerrainNormal n{};
    terrain_triangle_normal(p, q, r, &n);
    if (n.y < 0) return {-n.x, -n.y, -n.z};
    return {n.x, n.y, n.z};
}

// Per level a toroidal table of 32 x 32 cells addressed by the level-L cell
// coordinates modulo 32, holding the up-facing normals of the cell's two
// triangles (00, 01, 11) and (00, 11, 10). A crossing recomputes only the
// incoming row or column. Each entry remembers the cell and the coordinate
// shift it was made for: a cell that entered the table while its corners were
// outside the window (and was skipped) is computed when it is first drawn,
// so a paging step never leaves a drawn cell with its predecessor's normal.
constexpr int NORMAL_TABLE = 32;
struct NormalEntry {
    int16_t n[6];
    int32_t ci, cj;  // the level-L cell (sample >> L)
    int32_t shift;   // -1: never computed
};
std::vector<NormalEntry> normal_tables(4 * NORMAL_TABLE * NORMAL_TABLE, NormalEntry{{}, 0, 0, -1});

// True when the sample lies in the loaded window; the upper bounds are exclusive.
bool sample_in_window(int32_t i, int32_t j) {
    return i >= terrain.origin_x && i < terrain.origin_x + WINDOW_SAMPLES && j >= terrain.origin_z &&
           j < terrain.origin_z + WINDOW_SAMPLES;
}

// Masking with 31 is a modulo that also works for negative cells: -1 lands in slot 31. Cells 32
// apart share a slot, so a reader must compare the stored cell first.
NormalEntry& normal_entry(int level, int32_t ci, int32_t cj) {
    return normal_tables[(level * NORMAL_TABLE + (cj & (NORMAL_TABLE - 1))) * NORMAL_TABLE +
                         (ci & (NORMAL_TABLE - 1))];
}

// Computes the entry of level-L cell (ci, cj); false when a corner lies
// outside the window.
bool compute_normal_cell(int level, int32_t ci, int32_t cj) {
    // The window is a rectangle along the axes, so testing two opposite corners covers all four.
    const int32_t i = ci << level, j = cj << level, cs = 1 << level;
    if (!sample_in_window(i, j) || !sample_in_window(i + cs, j + cs)) return false;
    const int sh = ground_mesh.shift;
    // The cell is laid out from its own lower corner, since a normal does not depend on where the
    // triangle stands. Cell side and heights take the same shift as the mesh's points.
    const int64_t c = (static_cast<int64_t>(terrain.spacing) << level) >> sh;
    auto y = [sh](int32_t a, int32_t b) { return (static_cast<int64_t>(window_height(a, b)) << 10) >> sh; };
    const int64_t p00[3] = {0, y(i, j), 0}, p01[3] = {0, y(i, j + cs), c};
    const int64_t p11[3] = {c, y(i + cs, j + cs), c}, p10[3] = {c, y(i + cs, j), 0};
    TerrainNormal first{}, second{};
    terrain_triangle_normal(p00, p11, p01, &first);   // (00, 01, 11), up
    terrain_triangle_normal(p00, p10, p11, &second);  // (00, 11, 10), up
    NormalEntry& e = normal_entry(level, ci, cj);
    const int32_t v[6] = {first.x, first.y, first.z, second.x, second.y, second.z};
    // Clamped because the table keeps 16 bits per component, and a plain cast would wrap a larger
    // value.
    for (int k = 0; k < 6; ++k) e.n[k] = static_cast<int16_t>(std::clamp(v[k], -32768, 32767));
    e.ci = ci;
    e.cj = cj;
    e.shift = sh;
    ++ground_mesh.normal_cells;
    return true;
}

// The incoming rows and columns of every level with dirty bits; all 32 x 32
// cells of a level redone whole.
void update_normal_tables(int coarsest) {
    for (int l = 0; l <= coarsest; ++l) {
        // Four bits per level: 1 and 2 for a step up or down in z, 4 and 8 for one up or down in
        // x, all four for a whole redo.
        const uint32_t bits = (ground_mesh.dirty >> (4 * l)) & 0xF;
        if (bits == 0) continue;
        // The table covers cells from 16 below the viewer's cell to 15 above it.
        const int32_t ox = (ground_mesh.m[l] >> l) - NORMAL_TABLE / 2;
        const int32_t oz = (ground_mesh.n[l] >> l) - NORMAL_TABLE / 2;
        if (bits == 0xF) {
            // Entries left over from before (another terrain, cells skipped
            // outside the window) must not pass for current ones.
            for (int e = 0; e < NORMAL_TABLE * NORMAL_TABLE; ++e)
                normal_tables[l * NORMAL_TABLE * NORMAL_TABLE + e].shift = -1;
            // Cells with a corner outside the window are skipped and keep shift -1, so
            // table_normal tries them again when they are drawn.
            for (int k = 0; k < NORMAL_TABLE; ++k)
                for (int j = 0; j < NORMAL_TABLE; ++j) compute_normal_cell(l, ox + j, oz + k);
            continue;
        }
        auto row = [&](int k) {
            for (int j = 0; j < NORMAL_TABLE; ++j) compute_normal_cell(l, ox + j, oz + k);
        };
        auto column = [&](int j) {
            for (int k = 0; k < NORMAL_TABLE; ++k) compute_normal_cell(l, ox + j, oz + k);
        };
        // A step up in z brings in the highest row and a step down the lowest; the other 31 rows
        // keep their slots. A diagonal step redoes one row and one column.
        if (bits & 1) row(NORMAL_TABLE - 1);
        if (bits & 2) row(0);
        if (bits & 4) column(NORMAL_TABLE - 1);
        if (bits & 8) column(0);
    }
}

// Normal `which` (0: triangle (00, 01, 11), 1: (00, 11, 10)) of the level-L
// cell with lower corner sample (x, z).
Vector table_normal(int level, int32_t x, int32_t z, int which) {
    const int32_t ci = x >> level, cj = z >> level;
    // The entry is used when its cell and shift both match; otherwise it is computed now. If the
    // cell cannot be computed, a normal pointing straight up stands in.
    NormalEntry* e = &normal_entry(level, ci, cj);
    if ((e->ci != ci || e->cj != cj || e->shift != ground_mesh.shift) && !compute_normal_cell(level, ci, cj))
        return {0, 4096, 0};
    return {e->n[3 * which], e->n[3 * which + 1], e->n[3 * which + 2]};
}

// Texture corner of a vertex at cell position k (0..3 corners, 4..7 midpoints).
uint8_t rotated_corner(int k, int r) {
    // The inner + 4 is needed because % keeps the sign: k = 0 with r = 1 gives -1, then 3.
    // Midpoints turn among themselves, so 4 with r = 1 becomes 7.
    if (k < 4) return static_cast<uint8_t>(((k - r) % 4 + 4) % 4);
    return static_cast<uint8_t>(4 + ((k - 4 - r) % 4 + 4) % 4);
}

// One triangle; `normal` is the table's, or none for edge cells, whose
// normal comes from the triangle itself.
void emit(GroundTriangle t, const int positions[3], const Vector* normal) {
    for (int k = 0; k < 3; ++k) t.corners[k] = rotated_corner(positions[k], t.rotation);
    // Without a polygon list the triangle is recorded alone, with no view polygon and no points.
    if (polygons == nullptr) {
        ground_mesh.triangles.push_back(t);
        return;
    }
    GPolygon* poly = new_view_polygon();
    poly->next = nullptr;
    poly->point_count = 3;
    ViewPoint* pts[3];
    for (int k = 0; k < 3; ++k) {
        pts[k] = vertex(t.v[k]);
        poly->points[k] = pts[k];
    }
    poly->points[3] = nullptr;
    // The points hold shifted coordinates, so an edge triangle's normal is taken at the same scale
    // as the table's.
    poly->normal = normal != nullptr ? *normal : up_normal(pts[0]->local, pts[1]->local, pts[2]->local);
    t.normal = poly->normal;
    // Recorded after the normal is filled in, so the copy in the triangle list carries it.
    ground_mesh.triangles.push_back(t);
    poly->colour = GROUND_POLYGON_COLOUR;
    poly->texture = nullptr;
    ground_polygon_texture(poly, t);
    if (ground_mesh.vertex_lighting) {
        // Each triangle adds its normal to its three points; update_ground brings the sums back to
        // unit length once all rings are built.
        for (ViewPoint* p : pts) {
            p->normal.x += poly->normal.x;
            p->normal.y += poly->normal.y;
            p->normal.z += poly->normal.z;
        }
    }
    if (list_append(reinterpret_cast<ListItem>(poly), polygons) == nullptr) stop("error allocating points cache");
}

// Sub-square offsets of a level-A or -B cell inside its block's texture.
void sub_square(GroundTriangle& t, int32_t x, int32_t z, int level) {
    t.du = t.dv = 0;
    // Cells of level 2 and up cover at least a whole 4 x 4 block, so they have no place inside it
    // and keep offset 0.
    if (level > 1) return;
    int gx = x & 3, gz = z & 3;
    int u, v;
    ground_sub_square((t.word & TYPE_MIRROR) != 0, t.rotation, gx, gz, u, v);
    // Stored as the difference from the unturned place in the block, so 0 means that mirroring and
    // rotation left the cell where it was.
    t.du = static_cast<int8_t>(u - gx);
    t.dv = static_cast<int8_t>(v - gz);
}

// A full cell; `fine_corner` (0..3 as P00, P01, P11, P10) takes its vertex
// from the next finer level, or -1.
void full_cell(int level, int32_t x, int32_t z, int fine_corner = -1) {
    int cs = 1 << level;
    GroundTriangle t{};
    t.level = static_cast<uint8_t>(level);
    t.edge = false;
    t.word = block_word(x, z);
    if (level == 0) {
        // A repeated tile that is not marked as lying on top leaves a hole in the finest ground
        // here.
        RepTile* rep = window_cell(x, z);
        if (rep != nullptr && !(rep->flags & REP_ON_TOP)) return;  // the ground shape replaces it
        // The two bits from bit 10 up become the whole word: a 2 there gives word 2, and the
        // rotation read from bit 14 up is then 0.
        if (t.word & TYPE_LEVEL_A_MASK) t.word = static_cast<uint16_t>((t.word >> 10) & 3);
    }
    t.rotation = static_cast<uint8_t>(t.word >> 14);
    t.cell_x = x;
    t.cell_z = z;
    sub_square(t, x, z, level);
    GroundVertexKey p[4] = {{level, x, z}, {level, x, z + cs}, {level, x + cs, z + cs}, {level, x + cs, z}};
    // Sharing the finer level's point here ties the corner cell of the transition band to the ring
    // inside it, so vertex lighting sums both sides' normals in one point.
    if (fine_corner >= 0) p[fine_corner].level = level - 1;
    const int a[3] = {0, 1, 2}, b[3] = {0, 2, 3};
    const Vector first = table_normal(level, x, z, 0), second = table_normal(level, x, z, 1);
    // Both triangles run along the diagonal from P00 to P11, the same split the normal table uses;
    // another diagonal would not match its normals.
    t.v[0] = p[0]; t.v[1] = p[1]; t.v[2] = p[2];
    emit(t, a, &first);
    t.v[0] = p[0]; t.v[1] = p[2]; t.v[2] = p[3];
    emit(t, b, &second);
}

// Names the cell's place in the transition band. The split side is the opposite one, facing the
// finer ring.
enum class Side { FirstRow, LastRow, FirstColumn, LastColumn };

// Three triangles instead of two, because the side facing the finer ring has two finer edges. That
// side uses points of level - 1, including its midpoint m, so it follows the finer ring's heights
// instead of cutting straight across. For a first-row cell (10, 20) at level 1, m is sample (11,
// 22). It needs a finer level, so it serves levels above the finest.
void edge_cell(int level, int32_t x, int32_t z, Side side) {
    int cs = 1 << level, h = cs / 2, f = level - 1;
    GroundTriangle t{};
    t.level = static_cast<uint8_t>(level);
    t.edge = true;
    t.word = block_word(x, z);  // no level-A substitution at band levels
    t.rotation = static_cast<uint8_t>(t.word >> 14);
    t.cell_x = x;
    t.cell_z = z;
    sub_square(t, x, z, level);
    GroundVertexKey P00{level, x, z}, P01{level, x, z + cs}, P11{level, x + cs, z + cs}, P10{level, x + cs, z};
    GroundVertexKey F00{f, x, z}, F01{f, x, z + cs}, F11{f, x + cs, z + cs}, F10{f, x + cs, z};
    // Cell positions: 0 (0,0) 1 (0,1) 2 (1,1) 3 (1,0); midpoints 4 (0,1/2) 5 (1/2,1) 6 (1,1/2) 7 (1/2,0).
    auto tri = [&](GroundVertexKey a, int pa, GroundVertexKey b, int pb, GroundVertexKey c, int pc) {
        t.v[0] = a; t.v[1] = b; t.v[2] = c;
        const int pos[3] = {pa, pb, pc};
        emit(t, pos, nullptr);
    };
    switch (side) {
    case Side::FirstRow: {
        GroundVertexKey m{f, x + h, z + cs};
        tri(P00, 0, F01, 1, m, 5);
        tri(P00, 0, m, 5, P10, 3);
        tri(P10, 3, m, 5, F11, 2);
        break;
    }
    case Side::LastRow: {
        GroundVertexKey m{f, x + h, z};
        tri(F00, 0, P01, 1, m, 7);
        tri(m, 7, P01, 1, P11, 2);
        tri(m, 7, P11, 2, F10, 3);
        break;
    }
    case Side::FirstColumn: {
        GroundVertexKey m{f, x + cs, z + h};
        tri(P00, 0, m, 6, F10, 3);
        tri(P00, 0, P01, 1, m, 6);
        tri(m, 6, P01, 1, F11, 2);
        break;
    }
    case Side::LastColumn: {
        GroundVertexKey m{f, x, z + h};
        tri(F00, 0, m, 4, P10, 3);
        tri(P10, 3, m, 4, P11, 2);
        tri(m, 4, F01, 1, P11, 2);
        break;
    }
    }
}

// Fills the rectangle at (x0, z0), sized w by h in samples. The finest level fills it completely
// and ends the recursion; any other level draws the cells around a hole, then the transition band
// along the hole's rim, and hands the inside to the next finer level.
void build_ground_ring(int level, int32_t x0, int32_t z0, int32_t w, int32_t h) {
    const int cs = 1 << level;
    if (level == ground_mesh.finest) {
        for (int32_t z = z0; z < z0 + h; z += cs)
            for (int32_t x = x0; x < x0 + w; x += cs) full_cell(level, x, z);
        // Kept in level-0 samples whatever the finest level is.
        ground_mesh.finest_rect[0] = x0;
        ground_mesh.finest_rect[1] = z0;
        ground_mesh.finest_rect[2] = w;
        ground_mesh.finest_rect[3] = h;
        return;
    }
    // Hole and band in this level's cells: half the finer ring's count, plus one band cell on each
    // side. A finer ring of 16 gives 10.
    const int k = (terrain.ring_sizes[level - 1] >> 1) + 2;
    // 0 when the viewer stands in the lower half of this level's cell, otherwise half a cell. In
    // the upper half the hole grows by one cell on the far side, which keeps the finer ring
    // centred: 16 fine cells become 18, nine on each side of the viewer.
    const int32_t ddx = ground_mesh.m[level - 1] - ground_mesh.m[level];
    const int32_t ddz = ground_mesh.n[level - 1] - ground_mesh.n[level];
    const int32_t hx0 = ground_mesh.m[level] - (k / 2) * cs, hw = (ddx == 0 ? k : k + 1) * cs;
    const int32_t hz0 = ground_mesh.n[level] - (k / 2) * cs, hh = (ddz == 0 ? k : k + 1) * cs;
    // Outer band.
    for (int32_t x = x0; x < hx0; x += cs)
        for (int32_t z = z0; z < z0 + h; z += cs) full_cell(level, x, z);
    // The strips left and right of the hole run the full height, so these middle strips stay
    // within the hole's width and no cell is drawn twice.
    for (int32_t z = z0; z < hz0; z += cs)
        for (int32_t x = hx0; x < hx0 + hw; x += cs) full_cell(level, x, z);
    for (int32_t x = hx0 + hw; x < x0 + w; x += cs)
        for (int32_t z = z0; z < z0 + h; z += cs) full_cell(level, x, z);
    for (int32_t z = hz0 + hh; z < z0 + h; z += cs)
        for (int32_t x = hx0; x < hx0 + hw; x += cs) full_cell(level, x, z);
    // Transition band: corners, then edges.
    full_cell(level, hx0, hz0 + hh - cs, 3);
    // The last argument picks the corner that touches the finer ring; for this lowest corner cell
    // it is 2, its upper far corner.
    full_cell(level, hx0, hz0, 2);
    full_cell(level, hx0 + hw - cs, hz0, 1);
    full_cell(level, hx0 + hw - cs, hz0 + hh - cs, 0);
    for (int32_t x = hx0 + cs; x < hx0 + hw - cs; x += cs) edge_cell(level, x, hz0, Side::FirstRow);
    for (int32_t x = hx0 + cs; x < hx0 + hw - cs; x += cs) edge_cell(level, x, hz0 + hh - cs, Side::LastRow);
    for (int32_t z = hz0 + cs; z < hz0 + hh - cs; z += cs) edge_cell(level, hx0, z, Side::FirstColumn);
    for (int32_t z = hz0 + cs; z < hz0 + hh - cs; z += cs) edge_cell(level, hx0 + hw - cs, z, Side::LastColumn);
    // The band is one cell wide, so the finer ring starts one cell in and loses two cells of width
    // and height.
    build_ground_ring(level - 1, hx0 + cs, hz0 + cs, hw - 2 * cs, hh - 2 * cs);
}

// A build not yet placed (its display delayed) gives its polygons and their
// points back when a newer build replaces it or the mesh is freed; dropping
// only the list lost them for the rest of the run.
void drop_unplaced_polygons() {
    // Nothing to do after a placement, which sets the list to null.
    if (polygons == nullptr) return;
    while (list_count(polygons) > 0) free_view_polygon(reinterpret_cast<GPolygon*>(list_pop_first(polygons)));
    list_free(polygons);
    polygons = nullptr;
}

// Empties the list of placed ground elements, removing each from the view, before a new group goes
// in or the mesh is freed.
void remove_ground_elements() {
    List* elements = ground_elements();
    while (list_count(elements) > 0)
        remove_view_element(reinterpret_cast<ViewElement*>(list_pop_first(elements)));
}

// The highest level with a ring, or 0 when no level has one.
int coarsest_level() {
    for (int l = 3; l >= 0; --l)
        if (terrain.ring_sizes[l] != 0) return l;
    return 0;
}

}  // namespace

// Corners 0 to 3 are the cell's corners and 4 to 7 its side midpoints, numbered as in edge_cell. v
// runs against z: with inset 0, corner 0 gives (0, 255), corner 1 gives (0, 0) and midpoint 4
// gives (0, 127).
void ground_corner_uv(int corner, int32_t& u, int32_t& v) {
    const int32_t lo = ground_texture_inset, hi = 255 - ground_texture_inset, mid = 127 - ground_texture_inset;
    static const int table[8][2] = {{0, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 1}, {1, 0}, {2, 1}, {1, 2}};
    auto pick = [&](int c) { return c == 0 ? lo : c == 1 ? mid : hi; };
    u = pick(table[corner][0]);
    v = pick(table[corner][1]);
}

// Where the terrain has no height, the ground counts as lying at 0.
int64_t viewer_above_ground(const Vector& viewer) {
    int32_t g = terrain_height_at_level(viewer.x, viewer.z, 0, nullptr, finest_active_level());
    if (g == NO_HEIGHT) return viewer.y;
    return static_cast<int64_t>(viewer.y) - g;
}

// Asks for a full rebuild at the next update that reaches the build. The displayed mesh stays, but
// point lookups answer null until then.
void reset_ground_mesh() {
    for (int l = 0; l < 4; ++l) ground_mesh.prev_m[l] = ground_mesh.prev_n[l] = -100000;
    ground_mesh.rebuild_request = ground_mesh.all_levels_request = true;
}

// Ring sizes from the finest level to the coarsest, 0 for a level not used. Returns 0 and changes
// nothing when they do not fit together. Without force, the new sizes wait until something else
// causes a build.
int set_terrain_levels(int na, int nb, int nc, int nd, int force) {
    if (na == 1 || na < 0 || nb < 0 || nc < 0 || nd < 0) return 0;
    // The ring must be large enough to hold the finer ring and its transition band. With na = 16,
    // nb = 11 gives (22 - 18) / 2 = 2 and is refused, while 12 gives 3 and passes.
    if (nb != 0 && (2 * nb - na - 2) / 2 <= 2) return 0;
    if (nb == 0 && na != 0 && nc != 0) return 0;
    if (nc != 0 && (2 * nc - nb - 2) / 2 <= 2) return 0;
    if (nc == 0 && nd != 0) return 0;
    if (nd != 0 && (2 * nd - nc - 2) / 2 <= 2) return 0;
    if (na == 0 && nb == 0 && nc == 0 && nd == 0) return 0;
    // The outermost ring must lie inside the terrain window.
    const int sizes[4] = {na, nb, nc, nd};
    int t = 0;
    for (int l = 0; l < 4; ++l)
        if (sizes[l] != 0) t = l;
    // Half the ring plus one cell may reach 64 samples at most. At level 3 a ring of 14 gives (7 +
    // 1) * 8 = 64 and passes; 16 gives 72 and is refused.
    if (((sizes[t] >> 1) + 1) * (1 << t) > 64) return 0;
    for (int l = 0; l < 4; ++l) terrain.ring_sizes[l] = sizes[l];
    ground_mesh.all_levels_request = true;
    size_caches();
    if (force) {
        ground_mesh.redo_all = true;
        ground_mesh.rebuild_request = true;
    }
    return 1;
}

// Both routines or neither, so update_ground can test one of them and set both. They take effect
// when the next mesh is placed.
int set_ground_lighting(VertexLightRoutine vertex_routine, LineLightRoutine line_routine) {
    if ((vertex_routine == nullptr) != (line_routine == nullptr)) return 0;
    light_vertex = vertex_routine;
    light_line = line_routine;
    return 1;
}

// Displayed mesh's point nearest to a world position on one level's grid, or null when the mesh
// has none there or a rebuild of all levels is pending.
ViewPoint* get_ground_cell(int level, int32_t x, int32_t z) {
    if (level < 0 || level > 3 || ground_mesh.all_levels_request || caches[0].empty()) return nullptr;
    int32_t cw = terrain.spacing << level;
    // Rounds to the nearest grid line, halves away from zero: with a cell of 1000, 1499 gives 1,
    // 1500 gives 2 and -1500 gives -2.
    int32_t i = x >= 0 ? (x + cw / 2) / cw : (x - cw / 2) / cw;
    int32_t j = z >= 0 ? (z + cw / 2) / cw : (z - cw / 2) / cw;
    // The displayed mesh's cache, indexed by the cells it was built around.
    const bool own = ground_mesh.double_buffered && building != displayed;
    int at = own ? cache_index(level, i << level, j << level, displayed_m, displayed_n)
                 : cache_index(level, i << level, j << level);
    if (at < 0) return nullptr;
    return caches[displayed][at];
}

// Takes offsets in level-0 samples from the viewer's cell, so no m or n is needed; offset 0 is the
// cache's middle, dim / 2.
ViewPoint* get_ground_cell_local(int level, int col_offset, int row_offset) {
    if (level < 0 || level > 3 || ground_mesh.all_levels_request || caches[0].empty()) return nullptr;
    int dim = cache_dim;
    int col = (col_offset + ((dim / 2) << level)) >> level;
    int row = (row_offset + ((dim / 2) << level)) >> level;
    if (col < 0 || col >= dim || row < 0 || row >= dim) return nullptr;
    return caches[displayed][level * dim * dim + row * dim + col];
}

// Brings the ground up to date for the viewer's position and returns 1 when this call placed a new
// mesh, 0 otherwise. A call builds when something is dirty and no build waits, and places a build
// whose countdown has reached 0; with no delay both happen in the same call.
int update_ground(const Vector& viewer) {
    service_ground_texture_requests();
    if (ground_rebuild_requested) {  // the ground was switched on
        ground_rebuild_requested = 0;
        ground_mesh.all_levels_request = ground_mesh.rebuild_request = ground_mesh.redo_all = true;
    }
    if (!ground_enabled()) {
        remove_all_ground_shapes();
        return 0;
    }
    // Above the view range the update stops here: the placed mesh stays as it is and a waiting
    // countdown stands still.
    if (view_state.range > 0 && viewer.y > view_state.range) return 0;
    if (!terrain.set_up) return 0;  // no terrain grids to build from
    if (const int32_t cx = floor_cell(viewer.x, 0), cz = floor_cell(viewer.z, 0);
        cx != ground_mesh.viewer_cell[0] || cz != ground_mesh.viewer_cell[1]) {
        // INT32_MIN marks that no cell is known since the last release, so the first cell after it
        // is not counted as a crossing.
        if (ground_mesh.viewer_cell[0] != INT32_MIN) ++ground_mesh.crossings;
        ground_mesh.viewer_cell[0] = cx;
        ground_mesh.viewer_cell[1] = cz;
    }
    if (caches[0].empty()) size_caches();
    // A build waits for display until its countdown has run out, whatever the
    // viewer crossed meanwhile; what became dirty is rebuilt after it is shown.
    const bool waiting = polygons != nullptr && ground_mesh.countdown >= 0;
    if (!waiting) {
        terrain.viewer_x = viewer.x;
        terrain.viewer_y = viewer.y;
        terrain.viewer_z = viewer.z;
        for (int l = 0; l < 4; ++l) {
            ground_mesh.m[l] = floor_cell(viewer.x, l);
            ground_mesh.n[l] = floor_cell(viewer.z, l);
            int32_t dm = ground_mesh.m[l] - ground_mesh.prev_m[l], dn = ground_mesh.n[l] - ground_mesh.prev_n[l];
            uint32_t bits = 0;
            if (dn > 0) bits |= 1;
            if (dn < 0) bits |= 2;
            if (dm > 0) bits |= 4;
            if (dm < 0) bits |= 8;
            // A step of one cell is 1 << l samples. Beyond that a single incoming row or column is
            // not enough: at level 1 a move of 2 samples sets one bit, a move of 4 redoes the
            // level.
            if (std::abs(static_cast<int64_t>(dm)) > (1 << l) || std::abs(static_cast<int64_t>(dn)) > (1 << l)) {
                bits = 0xF;
                ground_mesh.redo_all = true;
            }
            ground_mesh.dirty |= bits << (4 * l);
        }
        int64_t above = viewer_above_ground(viewer);
        bool high = above > ABOVE_GROUND_LIMIT, was_high = ground_mesh.prev_above_ground > ABOVE_GROUND_LIMIT;
        // Crossing the height limit changes which level is finest, so a build is needed even when
        // the viewer stays in the same cell.
        if (high != was_high) ground_mesh.dirty |= 0xF;
        ground_mesh.prev_above_ground = static_cast<int32_t>(std::clamp<int64_t>(above, INT32_MIN, INT32_MAX));

        if (ground_mesh.dirty != 0 || ground_mesh.rebuild_request) {
            if (ground_mesh.rebuild_request) ground_mesh.dirty |= 0xF;
            if (ground_mesh.all_levels_request) {
                ground_mesh.dirty = 0xFFFF;
                ground_mesh.redo_all = true;
            }
            // Heights and type words are read from the terrain window during the build, so paging
            // comes before the normal tables and the rings.
            page_terrain_tiles();
            int t = coarsest_level();
            // High above the ground the finest level is left out, provided the next one has a ring
            // to take its place.
            int f = (high && terrain.ring_sizes[1] != 0) ? 1 : 0;
            while (f < t && terrain.ring_sizes[f] == 0) ++f;
            ground_mesh.coarsest = t;
            ground_mesh.finest = f;
            // One and a half times half the outer ring's width, roughly its distance to a corner.
            // The shift is the smallest that brings it to 262144 or less: 1000000 needs 2, giving
            // 250000.
            int64_t r = 3 * ((static_cast<int64_t>(terrain.ring_sizes[t] >> 1) << t) * terrain.spacing) / 2;
            int shift = 0;
            while ((r >> shift) > 262144) ++shift;
            ground_mesh.shift = shift;
            ground_mesh.radius = static_cast<int32_t>(std::min<int64_t>(r, INT32_MAX));
            // With double buffering the other cache is filled, so point lookups still find the
            // displayed mesh while this one waits.
            if (ground_mesh.double_buffered) building = displayed ^ 1;
            std::fill(caches[building].begin(), caches[building].end(), nullptr);
            update_normal_tables(t);
            ground_mesh.triangles.clear();
            // Must come before the new list is made, since that overwrites the pointer to the old
            // one.
            drop_unplaced_polygons();
            polygons = list_new();
            int32_t span = terrain.ring_sizes[t] << t;
            // The outer ring is centred on its own level's viewer cell, half its cells to each
            // side.
            build_ground_ring(t, ground_mesh.m[t] - (terrain.ring_sizes[t] >> 1) * (1 << t),
                              ground_mesh.n[t] - (terrain.ring_sizes[t] >> 1) * (1 << t), span, span);
            if (ground_mesh.vertex_lighting) {
                // Accumulated normals back to unit length (4096).
                for (ViewPoint* p : caches[building]) {
                    if (p == nullptr) continue;
                    // Summed in double because the squares of accumulated normals can pass 32
                    // bits. A sum of length 0 is left alone to avoid dividing by zero.
                    double l = std::sqrt(double(p->normal.x) * p->normal.x + double(p->normal.y) * p->normal.y +
                                         double(p->normal.z) * p->normal.z);
                    if (l > 0) p->normal = {int32_t(p->normal.x / l * 4096), int32_t(p->normal.y / l * 4096),
                                            int32_t(p->normal.z / l * 4096)};
                }
            }
            const int mode = ground_textures.mode;  // the texture set-up's ground mode
            // The delay applies in modes 2 and 3 to ordinary steps; a whole redo is shown at once.
            // redo_all is read here, so it may be cleared only afterwards.
            ground_mesh.countdown = ground_mesh.redo_all ? 0 : (mode == 2 || mode == 3 ? ground_mesh.display_delay : 0);
            ground_mesh.redo_all = false;
            ground_mesh.rebuild_request = ground_mesh.all_levels_request = false;
            ground_mesh.last_dirty = ground_mesh.dirty;
            ++ground_mesh.builds;
        }
    }
    int placed = 0;
    if (ground_mesh.countdown == 0 && polygons != nullptr) {
        // The old mesh leaves the view in the same call that adds the new one, so the two are not
        // shown together.
        remove_ground_elements();
        view_state.next_element_flags = 2 | (ground_mesh.vertex_lighting ? 0x20 : 0);
        const int t = ground_mesh.coarsest;
        // The position of the cell sample_point subtracted, so adding it back puts the points at
        // their place in the world.
        Vector origin{static_cast<int32_t>(static_cast<int64_t>(ground_mesh.m[t]) * terrain.spacing), 0,
                      static_cast<int32_t>(static_cast<int64_t>(ground_mesh.n[t]) * terrain.spacing)};
        ViewElement* group = new_polygon_list_group(polygons, origin, ground_mesh.radius, 0, ground_mesh.shift);
        if (light_vertex != nullptr) {
            List* children = group->instance->children;
            // The list is circular and its head holds no item, so the walk ends when it comes back
            // to the head.
            for (ListNode* n = children->next; n != children; n = n->next) {
                auto* child = reinterpret_cast<ViewElement*>(n->item);
                child->vertex_light = light_vertex;
                child->line_light = light_line;
            }
        }
        list_append(reinterpret_cast<ListItem>(group), ground_elements());
        list_free(polygons);
        // Null marks the build as placed, which lets the next call take a new viewer cell.
        polygons = nullptr;
        // From here point lookups use this build's cache and the cells it was indexed by.
        displayed = building;
        std::copy(ground_mesh.m, ground_mesh.m + 4, displayed_m);
        std::copy(ground_mesh.n, ground_mesh.n + 4, displayed_n);
        ++ground_mesh.displays;
        // The ground shapes get the finest level's dirty bits, so this must run before they are
        // cleared.
        update_ground_shapes(ground_mesh.dirty & 0xF);
        ground_mesh.dirty = 0;
        placed = 1;
    }
    // Counts calls: with a delay of 2 the building call leaves 1, the next leaves 0, and the one
    // after places the mesh and leaves -1.
    if (ground_mesh.countdown >= 0) --ground_mesh.countdown;
    refresh_ground_shapes();
    // While a build waits, m and n stand still, so the first call after its placement sees the
    // viewer's whole movement since the build.
    for (int l = 0; l < 4; ++l) {
        ground_mesh.prev_m[l] = ground_mesh.m[l];
        ground_mesh.prev_n[l] = ground_mesh.n[l];
    }
    return placed;
}

// Removes the placed mesh and any waiting build, empties the caches and asks for a full rebuild.
// The next update sizes the caches again before it builds.
void free_ground_mesh() {
    // What the ground did since the last release: a ground that stops being
    // shown while the viewer keeps crossing cells shows here.
    static int crossings = 0, builds = 0, displays = 0;
    // Nothing is traced when no build happened since the last release.
    if (ground_mesh.builds != builds) {
        const Vector viewer{terrain.viewer_x, terrain.viewer_y, terrain.viewer_z};
        debug_trace("GROUND", "crossings=%d builds=%d displays=%d above=%lld m", ground_mesh.crossings - crossings,
                    ground_mesh.builds - builds, ground_mesh.displays - displays,
                    static_cast<long long>(viewer_above_ground(viewer) >> 10));
    }
    // The running totals are remembered, so the next trace shows the differences from here.
    crossings = ground_mesh.crossings;
    builds = ground_mesh.builds;
    displays = ground_mesh.displays;
    ground_mesh.viewer_cell[0] = ground_mesh.viewer_cell[1] = INT32_MIN;
    remove_ground_elements();
    drop_unplaced_polygons();
    for (auto& c : caches) c.clear();
    ground_mesh.triangles.clear();
    ground_mesh.countdown = -1;
    reset_ground_mesh();
}
