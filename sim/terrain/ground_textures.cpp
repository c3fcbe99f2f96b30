/*
 * Loads the ground texture pages, cuts them into square records at three levels of detail, and
 * gives terrain triangles their texture and coordinates. setup_ground_textures reads the pages and
 * the FTI index, fills the tables in the shared state g and picks one texture routine by mode,
 * which ground_polygon_texture then calls. Modes 2 and 4 copy squares to surfaces of their own,
 * mode 3 draws from the pages, and modes 0, 1 and 4 copy squares into video textures on demand.
 * Lost surfaces are rebuilt at once or through requests that service_ground_texture_requests
 * carries out.
 */
#include "sim/terrain/ground_textures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <span>

#include "dunmoss/app/framework.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/view.h"
#include "sim/terrain/terrain.h"

GroundTextureState ground_textures;
// Nonzero makes setup shift each page name one step down, so the B file serves as page A, with or
// without the command line options.
int32_t ground_textures_reduced = 0;

namespace {

GroundTextureState& g = ground_textures;

constexpr const char* FTI_NAME = "GNDTEX.FTI";
constexpr const char* DISTANCE_NAME = "GNDDIST.SUR";
constexpr int FTI_WORD_SIZE = 64;
// Index coordinates are fractions of the page in 1/65536 steps; the value itself is allowed and
// means the far edge.
constexpr int32_t FRACTION_ONE = 65536;
constexpr uint16_t PAGE_FLAGS = SURFACE_TEXTURE;
constexpr uint16_t PAGE_FLAGS_MERGED = SURFACE_TEXTURE | SURFACE_MERGE_FLAGS;  // 8196
constexpr uint16_t VIDEO_FLAGS = SURFACE_TEXTURE | 0x100;                      // 260
constexpr uint16_t DISTANCE_FLAGS = SURFACE_TEXTURE | 0x200;                   // 516
// Compared with a distance in level-0 cells from the viewer; beyond it a triangle takes the next
// coarser level.
constexpr int32_t SWITCH_DISTANCE[2] = {4, 8};  // levels A and B

// The pages hold one layout at three scales. A square at (u, v) on C starts at (2u, 2v) on B and
// (4u, 4v) on A, where it covers 2x2 and 4x4 records of the same side.
enum Page { PAGE_A = 0, PAGE_B = 1, PAGE_C = 2 };

// Rounds up to the next power of two: 256 gives 8, 200 also gives 8, and 1 or less gives 0. The
// cap at 30 keeps the shift inside a signed 32-bit value.
int exponent_of(int32_t side) {
    int e = 0;
    while ((int32_t{1} << e) < side && e < 30) ++e;
    return e;
}

GroundTexture* new_record() {
    // The level tables keep pointers to earlier records, so growing the pool must leave those
    // records where they are.
    if (g.pool_used == static_cast<int>(g.pool.size())) g.pool.resize(g.pool.size() + GROUND_RECORD_POOL_STEP);
    GroundTexture* r = &g.pool[static_cast<size_t>(g.pool_used++)];
    *r = {};
    return r;
}

// Points the source, the slot and the texel view at the same square, so a record can be drawn from
// its source at once. The slot flags and the transparent mark are left alone; callers that need
// GROUND_SLOT_PLACED set it afterwards.
void set_record(GroundTexture* r, sSurface* source, int32_t u, int32_t v, int32_t side) {
    r->source = source;
    r->su = u;
    r->sv = v;
    r->slot.width = side;
    r->slot.surface = source;
    r->slot.x = u;
    r->slot.y = v;
    r->texel = {source, u, v, side};
}

// ---- pages -----------------------------------------------------------------

sSurface* load_whole(const char* name, uint16_t flags) {
    sSurface* s = create_SUR_surface(ground_texture_path(), name, flags);
    if (s == nullptr) stop("Error creating / loading ground texture: %s", name);
    return s;
}

// A page assembled from tiles "<base><n>.sur", row by row.
sSurface* load_tiled(const char* base, int width, int height, int across, int down, uint16_t flags) {
    // Created with no reload routine, and release_page tells assembled pages from whole ones by
    // exactly that.
    sSurface* page = create_surface(static_cast<uint16_t>(flags & ~SURFACE_MERGE_FLAGS), width, height, 0, 0,
                                    nullptr, nullptr);
    if (page == nullptr) stop("Error creating / loading ground texture: %s", base);
    // The max guards the division when tiling was set with a zero tile size. A 1024 wide page with
    // 4 tiles across gives 256 wide cells, and tile 5 then lands in column 1 of row 1.
    const int tw = width / std::max(across, 1), th = height / std::max(down, 1);
    for (int i = 0; i < down; ++i) {
        for (int j = 0; j < across; ++j) {
            char name[40];
            std::snprintf(name, sizeof name, "%s%d.sur", base, i * across + j);
            sSurface* tile = create_SUR_surface(ground_texture_path(), name, flags);
            if (tile == nullptr) stop("Error creating / loading ground texture: %s", name);
            // Clipped to the cell, so a tile larger than its share cannot overwrite its
            // neighbours.
            blit_surface(tile, 0, 0, std::min<int>(tile->width, tw), std::min<int>(tile->height, th), page, j * tw,
                         i * th, 0);
            free_SUR_surface(tile);
        }
    }
    return page;
}

// Page B is assembled only when page A has more than 3 tiles in some direction; it has half the
// size and half the tiles each way, so a 4x4 page A goes with a 2x2 page B. Other files are read
// whole.
sSurface* load_ground_page(const char* file, uint16_t flags) {
    if (g.tiling && std::strncmp(file, "GNDTEXA", 7) == 0)
        return load_tiled("GNDTEXA", g.page_width, g.page_height, g.tiles_across, g.tiles_down, flags);
    if (g.tiling && std::strncmp(file, "GNDTEXB", 7) == 0 && (g.tiles_across > 3 || g.tiles_down > 3))
        return load_tiled("GNDTEXB", g.page_width / 2, g.page_height / 2, g.tiles_across / 2, g.tiles_down / 2, flags);
    return load_whole(file, flags);
}

// A page assembled from tiles has no reload routine and is ours to destroy;
// one read whole goes back to the SUR loader. (Asking the loader whether a
// page is its own traces "surf is corrupt" for every assembled one.)
void release_page(int p) {
    sSurface*& page = g.pages[static_cast<size_t>(p)];
    if (page == nullptr) return;
    if (page->load == nullptr) {
        destroy_surface(page);
    } else {
        free_SUR_surface(page);
    }
    page = nullptr;
}

// ---- records -----------------------------------------------------------------

// A square of a page must lie inside it.
void check_square(const sSurface* page, int32_t u, int32_t v, int32_t side, int id, const char* page_name) {
    // The sums are made in 64 bits so that a large coordinate cannot wrap round and pass the test.
    if (u < 0 || v < 0 || int64_t{u} + side > page->width || int64_t{v} + side > page->height)
        stop("Ground texture square outside the page: ID=%d in %s (%s)", id, FTI_NAME, page_name);
}

// Makes one C record, four B records and up to sixteen A records for each index entry. Table C is
// indexed from id - 1, while B and A start at id * 4 and id * 16, leaving the block of id 0 empty.
// If an ID is repeated, the later entry's records replace the earlier ones in the tables.
void build_level_records(const std::vector<FtiEntry>& entries) {
    const sSurface* a = g.pages[PAGE_A];
    const sSurface* b = g.pages[PAGE_B];
    for (const FtiEntry& e : entries) {
        GroundTexture* c = new_record();
        set_record(c, g.pages[PAGE_C], e.u, e.v, e.side);
        g.c[static_cast<size_t>(e.id - 1)] = c;
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col) {
                // Rows count upward along z while v grows downward, so row 0 takes the larger v.
                // For a C square at (64, 0) with side 64, row 0 and column 1 give u = 128 + 64 =
                // 192 and v = 0 + 64 = 64 on page B.
                const int32_t u = 2 * e.u + col * e.side, v = 2 * e.v + (1 - row) * e.side;
                check_square(b, u, v, e.side, e.id, g.page_names[PAGE_B]);
                GroundTexture* r = new_record();
                set_record(r, g.pages[PAGE_B], u, v, e.side);
                g.b[static_cast<size_t>(e.id * 4 + row * 2 + col)] = r;
            }
        }
        // A page holding only the upper part of the set: no level A below it.
        if (g.partial_a && int64_t{e.v} + e.side > a->height / 4) continue;
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                const int32_t u = 4 * e.u + col * e.side, v = 4 * e.v + (3 - row) * e.side;
                check_square(a, u, v, e.side, e.id, g.page_names[PAGE_A]);
                GroundTexture* r = new_record();
                set_record(r, g.pages[PAGE_A], u, v, e.side);
                g.a[static_cast<size_t>(e.id * 16 + row * 4 + col)] = r;
            }
        }
    }
}

// Cuts the distance file into one, two or four 64x64 pieces, left to right and then down. It also
// serves as the reload path, so a surface that already exists is filled again instead of replaced,
// and pointers to it stay good.
void split_d_textures() {
    sSurface* file = load_whole(DISTANCE_NAME, PAGE_FLAGS);
    int count = 0;
    if (file->width == 64 && file->height == 64) count = 1;
    if (file->width == 128 && file->height == 64) count = 2;
    if (file->width == 128 && file->height == 128) count = 4;
    if (count == 0) stop("gnddist.sur must be 64x64, 128x64 or 128x128");
    for (int i = 0; i < count; ++i) {
        GroundTexture& d = g.distance[static_cast<size_t>(i)];
        sSurface* s = d.source;
        if (s == nullptr) {
            s = create_surface(DISTANCE_FLAGS, DISTANCE_TEXTURE_SIDE, DISTANCE_TEXTURE_SIDE, 0, 0,
                               distance_texture_reload, nullptr);
            if (s == nullptr) stop("Error creating surface in split_d_textures");
        }
        blit_surface(file, (i & 1) * 64, ((i >> 1) & 1) * 64, 64, 64, s, 0, 0, 0);
        // The surface pointer was saved in s, so the record can be cleared of old slot state and
        // then filled again.
        d = {};
        set_record(&d, s, 0, 0, DISTANCE_TEXTURE_SIDE);
        // Distance records own their surfaces and are not in the pool, so they stay placed when
        // the video textures are emptied.
        d.slot.flags = GROUND_SLOT_PLACED;
    }
    g.distance_count = count;
    free_SUR_surface(file);
}

// Any texel of the square that is not opaque.
bool square_has_transparency(sSurface* page, int32_t u, int32_t v, int32_t side) {
    // Locks just the square, so the row reads below start at x 0 and y 0 of the locked area. A
    // failed lock counts as opaque.
    sSurfaceLock lock{};
    lock.flags = LOCK_READ;
    lock.x = u;
    lock.y = v;
    lock.width = side;
    lock.height = side;
    if (!lock_surface(page, &lock)) return false;
    std::vector<sColour> row(static_cast<size_t>(side));
    bool found = false;
    for (int y = 0; y < side && !found; ++y) {
        lock.rows.get_rgba_row(&lock, 0, y, side, row.data());
        found = std::any_of(row.begin(), row.end(), [](const sColour& c) { return c.alpha != 255; });
    }
    unlock_surface(&lock);
    return found;
}

// Gives each record of a level its own surface, copies its square there and then releases the
// page. Afterwards the record's source is that surface with origin (0, 0), so nothing may look for
// the square on the page again.
void split_level(std::span<GroundTexture*> table, int page, int squares, const char* failure) {
    sSurface* source = g.pages[static_cast<size_t>(page)];
    const int filter = graphics_state.config.filter_mode;
    // Decides whether inner edges borrow a line of texels from the neighbouring square, so that
    // filtering does not show a seam between separate surfaces.
    const bool bleed = filter != 1 && filter != 4 &&
                       (page != PAGE_B || (graphics_state.capability_flags & 0xF0) != 16);
    // Records of the same square in the same place of their textures share
    // one surface (an index may name one picture under many ids).
    std::map<std::array<int32_t, 4>, GroundTexture*> made;
    for (size_t index = 0; index < table.size(); ++index) {
        GroundTexture* r = table[index];
        if (r == nullptr) continue;
        // The place is part of the key because the borrowed edges depend on it: the same picture
        // at column 0 and at column 1 needs different texels.
        const int32_t place = squares == 1 ? 0 : static_cast<int32_t>(index % static_cast<size_t>(squares));
        // Must be built before set_record, which resets the record's origin to (0, 0).
        const std::array<int32_t, 4> key{r->su, r->sv, r->slot.width, place};
        if (auto twin = made.find(key); twin != made.end()) {
            r->transparent = twin->second->transparent;
            // The twin was already moved to its own surface, so its source is shared here. Code
            // that destroys or visits these surfaces has to skip repeats.
            set_record(r, twin->second->source, 0, 0, r->slot.width);
            r->slot.flags = GROUND_SLOT_PLACED;
            continue;
        }
        made[key] = r;
        uint16_t flags = SURFACE_TEXTURE;
        // Only level A keeps transparency, and only for squares that really contain a texel that
        // is not opaque; the others get a plain surface.
        if (page == PAGE_A && (source->flags & SURFACE_ALPHA) && square_has_transparency(source, r->su, r->sv, r->slot.width)) {
            r->transparent = true;
            flags = SURFACE_TEXTURE | (source->flags & SURFACE_TRANSPARENCY_MASK);
        }
        sSurface* own = create_surface(flags, r->slot.width, r->slot.width, 0, 0, split_surface_reload, nullptr);
        if (own == nullptr) stop("%s", failure);
        blit_surface(source, r->su, r->sv, r->slot.width, r->slot.width, own, 0, 0, 0);
        if (page != PAGE_C && bleed) {
            const int per_row = squares == 16 ? 4 : 2;
            const int col = static_cast<int>(index % per_row);
            const int row = static_cast<int>((index / per_row) % per_row);
            // Column 0 of this surface takes the last column of the square to its left, so both
            // sides of the seam hold the same texels. Squares at the left edge of the picture have
            // no such neighbour.
            if (col != 0 && r->su > 0) blit_surface(source, r->su - 1, r->sv, 1, r->slot.width, own, 0, 0, 0);
            // Rows count from the bottom, so the highest row is the top of the picture and has
            // nothing above it to borrow from.
            if (row != per_row - 1 && r->sv > 0) blit_surface(source, r->su, r->sv - 1, r->slot.width, 1, own, 0, 0, 0);
        }
        set_record(r, own, 0, 0, r->slot.width);
        r->slot.flags = GROUND_SLOT_PLACED;
    }
    release_page(page);
}

void setup_ground_surface_split() {
    split_level(std::span(g.c), PAGE_C, 1, "Error creating C level surface in setup_ground_surface_split");
    split_level(std::span(g.b), PAGE_B, 4, "Error creating B level surface in setup_ground_surface_split");
    split_level(std::span(g.a), PAGE_A, 16, "Error creating A level surface in setup_ground_surface_split");
}

// Records may still name these surfaces in their slots, so a caller that keeps the records must
// follow with mark_ground_textures_absent.
void destroy_video_textures() {
    for (sSurface* s : g.video) destroy_surface(s);
    g.video.clear();
    free_ground_textures();
    free_ground_tex_regions();
}

void setup_video_textures() {
    if (g.mode != 0 && g.mode != 1 && g.mode != 4) return;
    std::vector<int32_t> sides;
    // Sizes come from the C records, whose side is shared by the B and A records of the same
    // entry.
    for (GroundTexture* c : g.c)
        if (c != nullptr) sides.push_back(c->slot.width);
    const VideoTextureCounts n = video_texture_counts(g.mode, sides, g.count_base);
    const int total = n.big + n.small;
    for (int i = 0; i < total; ++i) {
        const int side = i < n.big ? n.big_side : n.small_side;
        sSurface* s = create_surface(VIDEO_FLAGS, side, side, 0, 0, video_texture_reload, nullptr);
        if (s == nullptr) stop("NULL surface in setup_video_textures: %d (Out of video memory?)", i);
        register_ground_tex_surface(s);
        g.video.push_back(s);
    }
    g.video_exponent = exponent_of(n.big_side);
}

template <typename F>
void each_ground_surface(F f) {
    // Calls f on the surfaces that records draw from. Pages are visited only in modes that keep
    // them; split surfaces are gathered through a set, because records of one square share a
    // surface.
    for (sSurface* s : g.video) f(s);
    for (int i = 0; i < g.distance_count; ++i) f(g.distance[static_cast<size_t>(i)].source);
    if (g.mode == 0 || g.mode == 1 || g.mode == 3) {
        for (sSurface* p : g.pages)
            if (p != nullptr) f(p);
    }
    if (g.mode == 2 || g.mode == 4) {
        std::set<sSurface*> own;
        for (int k = 0; k < g.pool_used; ++k) {
            const GroundTexture& r = g.pool[static_cast<size_t>(k)];
            if (r.source != nullptr && own.insert(r.source).second) f(r.source);
        }
    }
}

void install_filter_override() {
    if (g.filter_override) return;
    const ScreenConfig& c = graphics_state.config;
    DriverKept* kept = graphics_state.driver_kept;
    if (kept->filter_mode != c.filter_mode || kept->mipmap_mode != c.mipmap_mode)
        graphics_ops.set_texture_modes(c.filter_mode, c.mipmap_mode);
    // Unhooks first, so that replaced_select can never be ground_texture_select itself, which
    // would then call itself without end.
    if (graphics_ops.set_texture == ground_texture_select) graphics_ops.set_texture = g.replaced_select;
    each_ground_surface([](sSurface* s) { s->flags |= SURFACE_GROUND_FILTERED; });
    g.replaced_select = graphics_ops.set_texture;
    graphics_ops.set_texture = ground_texture_select;
}

// ---- texture routines ----------------------------------------------------------

struct CellChoice {
    bool far;
    int32_t half_u, half_v;  // 0 or 1: which half of the coarser square
};

// The quarter of the next coarser level's square that a cell covers.
CellChoice coarser_quarter(const GroundTriangle& t) {
    CellChoice c{true, 0, 0};
    // Shifting by the level gives the cell's index at its own level, and the low bit tells which
    // half of the coarser square it is in. At level 1, x = 6 gives 3, which is odd, so half_u = 1.
    c.half_u = ((t.cell_x + t.du) >> t.level) & 1;         // odd: the larger u
    c.half_v = (((t.cell_z + t.dv) >> t.level) & 1) ^ 1;   // even: the larger v
    return c;
}

bool level_a_missing(const GroundTriangle& t);

// Returns far when the triangle should be drawn from the next coarser level, with the quarter to
// use. Levels 2 and 3 never switch.
CellChoice choose_level(const GroundTriangle& t) {
    CellChoice c{false, 0, 0};
    const int level = t.level;
    if (level > 1) return c;
    // A texture page A does not hold is drawn from the quarter of its level-B
    // square that the cell covers, near or far.
    if (level == 0 && level_a_missing(t)) return coarser_quarter(t);
    const int32_t dx = std::abs(t.cell_x - g.viewer_ax), dz = std::abs(t.cell_z - g.viewer_az);
    // Approximates the straight distance without a square root: the larger difference plus about
    // half the smaller. With dx = 7 and dz = 4 it gives 11 - 2 = 9, which is beyond both switch
    // distances.
    const int32_t d = dx + dz - std::min(dx, dz) / 2;
    if (d <= SWITCH_DISTANCE[level]) return c;
    return coarser_quarter(t);
}

// An id outside 1..count draws as texture 1, which keeps the table indexes in range. With an empty
// index the lookup then finds a null record.
uint16_t texture_id(uint16_t word) {
    const int id = word & TYPE_ID_MASK;
    return static_cast<uint16_t>(id >= 1 && id <= g.count ? id : 1);
}

// The record of a level for a cell (level 3: the distance texture).
GroundTexture* level_record(int level, int32_t x, int32_t z, uint16_t word) {
    const int id = texture_id(word);
    switch (level) {
    // The low two bits of x and z pick one of 16 squares, so the picture repeats every 4 cells,
    // for negative cells too. Id 5 at x = 6, z = 9 gives 80 + 1 * 4 + 2 = 86.
    case 0: return g.a[static_cast<size_t>(id * 16 + (z & 3) * 4 + (x & 3))];
    case 1: return g.b[static_cast<size_t>(id * 4 + ((z >> 1) & 1) * 2 + ((x >> 1) & 1))];
    case 2: return g.c[static_cast<size_t>(id - 1)];
    default: {
        int d = (word >> 12) & 3;
        // A block asking for a distance texture the file lacks gets the first.
        if (d >= g.distance_count) d = 0;
        return &g.distance[static_cast<size_t>(d)];
    }
    }
}

bool level_a_missing(const GroundTriangle& t) {
    return level_record(0, t.cell_x + t.du, t.cell_z + t.dv, t.word) == nullptr;
}

// Writes the three corners' coordinates: u = ub + (scale x cu >> shift),
// mirrored as full - that on the axis the rotation's low bit picks.
void write_uv(GPolygon* polygon, const GroundTriangle& t, int64_t ub, int64_t vb, int64_t full, int64_t scale_num,
              int shift) {
    // The 0x4000 bit only chooses the axis; without TYPE_MIRROR it changes nothing.
    const bool mirror = (t.word & TYPE_MIRROR) != 0;
    const bool mirror_v = (t.word & 0x4000) != 0;
    for (int k = 0; k < 3; ++k) {
        int32_t cu, cv;
        ground_corner_uv(t.corners[k], cu, cv);
        // The product is made in 64 bits before the shift, since page and video scales can be as
        // large as 65536.
        const int64_t du = (scale_num * cu) >> shift, dv = (scale_num * cv) >> shift;
        int64_t u = ub + du, v = vb + dv;
        if (mirror && mirror_v) v = vb + full - dv;
        if (mirror && !mirror_v) u = ub + full - du;
        polygon->uv[static_cast<size_t>(k)] = {static_cast<int32_t>(u), static_cast<int32_t>(v)};
    }
}

// For surfaces that hold exactly one square: a near triangle spans the whole surface, a far one a
// quarter of the coarser surface. With half_u = 1 and cu = 128, u is 32767 + 128 * 128 = 49151.
void split_routine(GPolygon* polygon, const GroundTriangle& t) {
    const int32_t x = t.cell_x + t.du, z = t.cell_z + t.dv;
    CellChoice c = choose_level(t);
    GroundTexture* near_record = level_record(t.level, x, z, t.word);
    // A level-A square with transparency never switches to level B.
    if (t.level == 0 && near_record != nullptr && near_record->transparent) c.far = false;
    GroundTexture* r = c.far ? level_record(t.level + 1, x, z, t.word) : near_record;
    // The polygon's texture and coordinates are left as they were when the level has no record.
    if (r == nullptr) return;
    polygon->texture = r->source;
    if (!c.far) {
        write_uv(polygon, t, 0, 0, 65535, 256, 0);  // cu << 8
    } else {
        write_uv(polygon, t, c.half_u * 32767, c.half_v * 32767, 32767, 128, 0);  // cu << 7
    }
}

// Draws straight from the shared page, so coordinates are offsets into it in 1/65536 of its width.
// On a 1024 wide page o is 16 - 10 = 6, and su = 512 becomes 32768.
void page_routine(GPolygon* polygon, const GroundTriangle& t) {
    const int32_t x = t.cell_x + t.du, z = t.cell_z + t.dv;
    const CellChoice c = choose_level(t);
    GroundTexture* r = level_record(c.far ? t.level + 1 : t.level, x, z, t.word);
    if (r == nullptr || r->source == nullptr) return;
    polygon->texture = r->source;
    const int o = 16 - exponent_of(r->source->width);
    // A far triangle covers only half of the coarser square each way, so both its span and its
    // offset use half the side.
    const int64_t side = c.far ? r->slot.width / 2 : r->slot.width;
    const int64_t ub = (int64_t{r->su} << o) + (c.far ? c.half_u * (side << o) : 0);
    const int64_t vb = (int64_t{r->sv} << o) + (c.far ? c.half_v * (side << o) : 0);
    // The shift was taken from the width, so on a page wider than it is high v must be stretched:
    // 1024x512 gives a ratio of 2.
    const int64_t ratio = std::max(r->source->width / std::max<int>(r->source->height, 1), 1);
    write_uv(polygon, t, ub, vb, side << o, side << o, 8);
    for (int k = 0; k < 3; ++k) polygon->uv[static_cast<size_t>(k)].v *= static_cast<int32_t>(ratio);
}

void video_routine(GPolygon* polygon, const GroundTriangle& t) {
    const int32_t x = t.cell_x + t.du, z = t.cell_z + t.dv;
    const CellChoice c = choose_level(t);
    GroundTexture* r = get_ground_texture(c.far ? t.level + 1 : t.level, x, z, t.word);
    // A square that found no room in the video textures is skipped, leaving the polygon's texture
    // as it was.
    if (r == nullptr || !(r->slot.flags & GROUND_SLOT_PLACED)) return;
    polygon->texture = r->slot.surface;
    // The scale of the surface drawn from: a small video texture or a
    // distance texture has its own.
    const int m = 16 - exponent_of(r->slot.surface->width);
    const int64_t side = c.far ? r->slot.width / 2 : r->slot.width;
    const int64_t ub = (int64_t{r->slot.x} << m) + (c.far ? c.half_u * (side << m) : 0);
    const int64_t vb = (int64_t{r->slot.y} << m) + (c.far ? c.half_v * (side << m) : 0);
    write_uv(polygon, t, ub, vb, side << m, side << m, 8);
}

// Level 0 reads table A and any other level reads table C. The pointer leads into a pool record,
// so it must not be kept across a new setup.
GroundTextureRecord* texel_record(int id, int level, int square) {
    if (id < 1 || id > g.count) id = 1;
    GroundTexture* r = level == 0 ? g.a[static_cast<size_t>(id * 16 + (square & 15))] : g.c[static_cast<size_t>(id - 1)];
    return r != nullptr ? &r->texel : nullptr;
}

void (*texture_routine)(GPolygon*, const GroundTriangle&) = nullptr;

// Only forgets the records; the surfaces they name must be destroyed before this, because nothing
// leads to them once pool_used is zero.
void clear_tables() {
    g.a.fill(nullptr);
    g.b.fill(nullptr);
    g.c.fill(nullptr);
    g.pool_used = 0;
    g.count = 0;
}

}  // namespace

// ---- interface -----------------------------------------------------------------

void set_ground_texture_tiling(int on, int page_width, int page_height, int tile_width, int tile_height) {
    // Switching tiling off keeps the old sizes, which are then not used. A tile size of zero or
    // less gives no tiles in that direction.
    if (on) {
        g.page_width = page_width;
        g.page_height = page_height;
        g.tiles_across = tile_width > 0 ? page_width / tile_width : 0;
        g.tiles_down = tile_height > 0 ? page_height / tile_height : 0;
    }
    g.tiling = on != 0;
}

void set_ground_texture_count_base(int base) { g.count_base = base; }

// Lets the next setup honour ground_mode and ground_texture_flag; otherwise the mode is chosen
// from the driver.
void set_terrain_startup_options() {
    g.command_line_mode = true;
    g.command_line_reduced = true;
    ground_mesh.double_buffered = true;
}

int choose_ground_mode(int given, int32_t capabilities, int32_t screen_type) {
    // A negative value asks for a choice: mode 2 for the software screen or when capability bit 4
    // is set, else mode 0. Modes 1, 3 and 4 come only from a given value.
    if (given < 0) return (capabilities & 4) || screen_type == SCREEN_TYPE_SOFTWARE ? 2 : 0;
    if (given >= GROUND_MODES) stop("Invalid ground mode -gm%d", given);
    return given;
}

// Returns how many big and small video textures to create. Mode 0, or an empty list, gets
// count_base textures of side 256.
VideoTextureCounts video_texture_counts(int mode, const std::vector<int32_t>& sides, int count_base) {
    if (mode == 0 || sides.empty()) return {count_base, 256, 0, 0};
    const int32_t bmax = std::max(*std::max_element(sides.begin(), sides.end()), 1);
    const int32_t cmin = std::max(*std::min_element(sides.begin(), sides.end()), 1);
    const int n = count_base * (256 / bmax) * (256 / bmax);
    if (bmax == cmin) return {n, bmax, 0, 0};
    const int k = static_cast<int>(std::count(sides.begin(), sides.end(), cmin));
    const int ratio = (bmax / cmin) * (bmax / cmin);
    // Small textures replace big ones, so the total stays n. With a base of 4 and sides 128, 64,
    // 64: n = 4 * 2 * 2 = 16, k = 2, ratio = 4 and r = 40 / 4 = 10, giving 6 of side 128 and 10 of
    // side 64.
    const int r = (k > 3 ? 60 : 20 * k) / ratio;
    return {n - r, bmax, r, cmin};
}

std::vector<FtiEntry> read_ground_fti(FileHandle* file, const char* name, int page_width, int page_height) {
    std::vector<FtiEntry> entries;
    int highest = 0;
    for (;;) {
        int id = 0;
        // Running out of input is normal only here, before a new ID; inside a record it stops the
        // program.
        if (!sfread_int(file, &id)) break;  // the end
        char word[FTI_WORD_SIZE];
        int points = 0;
        if (!sfread_token(file, word, sizeof word) || !sfread_int(file, &points))
            stop("Ground texture record cut short: ID=%d in %s", id, name);
        if (id > GROUND_TEXTURE_MAX_ID)
            stop("Ground texture ID too large: ID=%d, max=%d, in: %s", id, GROUND_TEXTURE_MAX_ID, name);
        // An ID may repeat or go back but may not skip ahead: 1, 2, 2, 3 passes and 1, 3 stops.
        if (id < 1 || id > highest + 1) stop("Ground texture IDs not sequential in: %s", name);
        if (points != 4) stop("Ground textures must have 4 points: ID=%d in %s", id, name);
        int32_t u[4], v[4];
        for (int k = 0; k < 4; ++k) {
            if (!sfread_int(file, &u[k]) || !sfread_int(file, &v[k]))
                stop("Ground texture record cut short: ID=%d in %s", id, name);
            if (u[k] < 0 || u[k] > FRACTION_ONE || v[k] < 0 || v[k] > FRACTION_ONE)
                stop("Ground texture point outside 0..65536: ID=%d in %s", id, name);
        }
        // Point 0 must be bottom left, point 1 top left and point 2 on the right, since only
        // points 1 and 2 give the square below.
        if (!(u[1] < u[2] && v[1] < v[0])) stop("Texture points must start at bottom left: %s id: %d", name, id);
        const int32_t left = static_cast<int32_t>((int64_t{u[1]} * page_width) >> 16);
        const int32_t top = static_cast<int32_t>((int64_t{v[1]} * page_height) >> 16);
        const int32_t w = static_cast<int32_t>((int64_t{u[2]} * page_width) >> 16) - left;
        // The side comes from the width alone, rounded up to a power of two: 60 gives 64 and 65
        // gives 128. The page test below uses this rounded side.
        int32_t side = 1;
        while (side <= 256 && side < w) side *= 2;
        if (int64_t{left} + side > page_width || int64_t{top} + side > page_height)
            stop("Ground texture square outside the page: ID=%d in %s (GNDTEXC.SUR)", id, name);
        highest = std::max(highest, id);
        entries.push_back({id, left, top, side});
    }
    return entries;
}

// Limits the total texture area an index can ask for. Squares named by several IDs count once,
// while different squares that overlap count in full.
void check_fti_coverage(const std::vector<FtiEntry>& entries, int page_width, int page_height, const char* name) {
    std::set<std::array<int32_t, 3>> squares;
    int64_t area = 0;
    for (const FtiEntry& e : entries)
        if (squares.insert({e.u, e.v, e.side}).second) area += int64_t{e.side} * e.side;
    if (area > FTI_COVERAGE_LIMIT * int64_t{page_width} * page_height)
        stop("Ground texture squares cover page C more than %d times over in: %s", FTI_COVERAGE_LIMIT, name);
}

void setup_ground_textures(const Vector& viewer) {
    terrain.viewer_x = viewer.x;
    terrain.viewer_y = viewer.y;
    terrain.viewer_z = viewer.z;
    setup_ground_textures();
}

void setup_ground_textures() {
    // While this is set, the reload routines return without leaving a request, so surfaces loaded
    // for the first time are not taken for lost ones.
    g.setting_up = true;
    // Must come before g.mode is changed, because freeing uses the old mode to decide who owns the
    // surfaces.
    if (g.set_up_once) free_ground_texture_set();
    g.set_up_once = true;
    g.resetup_request = g.video_request = false;
    g.mode = choose_ground_mode(g.command_line_mode ? ground_mode : -1, graphics_state.capability_flags,
                                graphics_state.config.screen_type);
    clear_tables();
    const bool reduced = ground_textures_reduced || (g.command_line_reduced && ground_texture_flag);
    g.page_names = reduced ? std::array<const char*, 3>{"GNDTEXB.SUR", "GNDTEXC.SUR", "GNDTEXD.SUR"}
                           : std::array<const char*, 3>{"GNDTEXA.SUR", "GNDTEXB.SUR", "GNDTEXC.SUR"};
    g.pages[PAGE_A] = load_ground_page(g.page_names[PAGE_A], g.mode == 2 ? PAGE_FLAGS : PAGE_FLAGS_MERGED);
    g.pages[PAGE_B] = load_ground_page(g.page_names[PAGE_B], PAGE_FLAGS_MERGED);
    // A full page A is twice as high as page B; a lower one holds only the upper part of the set.
    g.partial_a = !reduced && g.pages[PAGE_A]->height / 2 < g.pages[PAGE_B]->height;

    FileHandle* fti = sfopen(ground_texture_path(), FTI_NAME, "r");
    if (fti == nullptr) stop("Ground texture FTI file not found: %s", FTI_NAME);
    char word[FTI_WORD_SIZE];
    int version = 0;
    if (!sfread_token(fti, word, sizeof word) || !sfread_int(fti, &version) || version != 4) {
        sfclose(fti);
        stop("Ground can only load version 4 FTI files: %s", FTI_NAME);
    }
    // Page C has to be loaded before the index is read, because its size turns the index fractions
    // into texels.
    g.pages[PAGE_C] = load_ground_page(g.page_names[PAGE_C], PAGE_FLAGS);
    const std::vector<FtiEntry> entries = read_ground_fti(fti, FTI_NAME, g.pages[PAGE_C]->width, g.pages[PAGE_C]->height);
    sfclose(fti);
    check_fti_coverage(entries, g.pages[PAGE_C]->width, g.pages[PAGE_C]->height, FTI_NAME);
    g.count = entries.empty() ? 0 : entries.back().id;
    // The last entry need not have the highest ID, as an ID may go back, so the maximum is taken
    // over all of them.
    for (const FtiEntry& e : entries) g.count = std::max(g.count, e.id);
    terrain.ground_textures = std::max(g.count, 1);

    build_level_records(entries);
    split_d_textures();
    // Needs the finished records and must come before the video textures: in mode 4 the split
    // surfaces become the sources that are copied into them.
    if (g.mode == 2 || g.mode == 4) setup_ground_surface_split();
    texture_routine = g.mode == 2 ? split_routine : g.mode == 3 ? page_routine : video_routine;
    ground_texture_record = texel_record;
    setup_video_textures();
    // In mode 4 the split left its records marked as placed on their own surfaces; clearing that
    // makes the first use copy them into a video texture.
    mark_ground_textures_absent();

    // The viewer's cell must be known before update_ground, since choose_level measures distances
    // from it.
    g.viewer_ax = sample_index(terrain.viewer_x, terrain.spacing);
    g.viewer_az = sample_index(terrain.viewer_z, terrain.spacing);
    const Vector viewer{terrain.viewer_x, terrain.viewer_y, terrain.viewer_z};
    reset_terrain_window();
    page_terrain_tiles();
    remove_all_ground_shapes();
    reset_ground_shape_cache();
    reset_ground_mesh();
    terrain.shape_sort_bias = terrain.spacing + terrain.spacing / 2;
    g.setting_up = false;
    update_ground(viewer);
    // Comes last because it marks the surfaces that exist at this moment.
    install_filter_override();
}

// Returns the record for a cell and, in the video modes, copies its square into a video texture if
// it is not there yet. A null result is possible at levels 0 and 1, but a missing level 2 record
// stops the program, as does no other level here.
GroundTexture* get_ground_texture(int level, int32_t x, int32_t z, uint16_t word) {
    GroundTexture* r = level_record(std::min(level, 3), x, z, word);
    if (r == nullptr) {
        if (level == 2)
            stop("NULL Texture data in get_ground_texture: level %d, tile_x %d, tile_y %d, ID %d", level, x, z,
                 word & TYPE_ID_MASK);
        return nullptr;
    }
    r->slot.last_use = static_cast<int32_t>(graphics_state.frame_counter);
    if (g.video.empty() || (r->slot.flags & GROUND_SLOT_PLACED)) return r;
    // When no place can be found the record is still returned, but not placed, so callers must
    // test GROUND_SLOT_PLACED before drawing.
    if (alloc_ground_texture(&r->slot))
        blit_surface(r->source, r->su, r->sv, r->slot.width, r->slot.width, r->slot.surface, r->slot.x, r->slot.y, 0);
    return r;
}

void mark_ground_textures_absent() {
    if (g.video.empty()) return;  // own surfaces and pages stay where they are
    // Distance textures keep their own surfaces.
    for (int k = 0; k < g.pool_used; ++k) g.pool[static_cast<size_t>(k)].slot.flags &= ~GROUND_SLOT_PLACED;
}

void ground_polygon_texture(GPolygon* polygon, const GroundTriangle& triangle) {
    polygon->point_count = 3;
    if (texture_routine != nullptr) texture_routine(polygon, triangle);
}

// Stands in for the driver's texture selection. A marked ground surface switches both texture
// modes to 1, and the next unmarked surface restores the configured ones; a null surface changes
// neither. The call is then passed on to the routine it replaced.
int ground_texture_select(sSurface* surface, int level) {
    DriverKept* kept = graphics_state.driver_kept;
    if (surface != nullptr) {
        if (surface->flags & SURFACE_GROUND_FILTERED) {
            if (kept->filter_mode != 1 || kept->mipmap_mode != 1) {
                graphics_ops.set_texture_modes(1, 1);
                g.filter_override = true;
            }
        } else if (g.filter_override) {
            const ScreenConfig& c = graphics_state.config;
            if (kept->filter_mode != c.filter_mode || kept->mipmap_mode != c.mipmap_mode)
                graphics_ops.set_texture_modes(c.filter_mode, c.mipmap_mode);
            g.filter_override = false;
        }
    }
    return g.replaced_select != nullptr ? g.replaced_select(surface, level) : 0;
}

// Only leaves a request, because the rebuild destroys the very surfaces whose reload is being
// handled.
int video_texture_reload(sSurface*, void*) {
    if (g.setting_up) return 1;
    g.video_request = true;
    ground_mesh.rebuild_request = ground_mesh.all_levels_request = true;
    return 1;
}

// The pages were released after the split, so a lost square can only come back through a full
// setup from the files.
int split_surface_reload(sSurface*, void*) {
    if (g.setting_up) return 1;
    g.resetup_request = true;
    ground_mesh.rebuild_request = ground_mesh.all_levels_request = true;
    return 1;
}

// Refills the distance surfaces at once from their file. With a full setup already requested this
// is skipped, since setup reads the same file again.
int distance_texture_reload(sSurface*, void*) {
    if (g.setting_up || g.resetup_request) return 1;
    split_d_textures();
    ground_mesh.rebuild_request = ground_mesh.all_levels_request = true;
    return 1;
}

void service_ground_texture_requests() {
    if (g.setting_up) return;
    if (g.resetup_request) {
        g.resetup_request = false;
        setup_ground_textures();
        // The full setup also remade the video textures and cleared their request, so nothing is
        // left to do.
        return;
    }
    if (g.video_request) {
        g.video_request = false;
        g.setting_up = true;  // the new surfaces' first loads are no losses
        destroy_video_textures();
        setup_video_textures();
        // The new video textures are empty and the slots still name the destroyed ones, so the
        // squares must be placed and copied again.
        mark_ground_textures_absent();
        g.setting_up = false;
    }
}

// Undoes a setup: filter hook, video textures, distance textures, split surfaces and then pages.
// The tables are cleared last, since the steps before find their surfaces through the records.
void free_ground_texture_set() {
    if (g.filter_override) {
        const ScreenConfig& c = graphics_state.config;
        graphics_ops.set_texture_modes(c.filter_mode, c.mipmap_mode);
        g.filter_override = false;
    }
    if (graphics_ops.set_texture == ground_texture_select) graphics_ops.set_texture = g.replaced_select;
    g.replaced_select = nullptr;
    if (!g.video.empty()) destroy_video_textures();
    for (int i = 0; i < g.distance_count; ++i) {
        if (g.distance[static_cast<size_t>(i)].source != nullptr) destroy_surface(g.distance[static_cast<size_t>(i)].source);
        g.distance[static_cast<size_t>(i)] = {};
    }
    g.distance_count = 0;
    // Only in these modes do records own their source. In the others it is a shared page, which
    // release_page below gives back.
    if (g.mode == 2 || g.mode == 4) {
        std::set<sSurface*> own;  // shared by records of the same square
        for (int k = 0; k < g.pool_used; ++k) {
            GroundTexture& r = g.pool[static_cast<size_t>(k)];
            if (r.source != nullptr && own.insert(r.source).second) destroy_surface(r.source);
            r.source = nullptr;
        }
    }
    for (int p = 0; p < 3; ++p) release_page(p);
    clear_tables();
    // ground_polygon_texture tests for this, so until the next setup it sets only the point count.
    texture_routine = nullptr;
    ground_texture_record = nullptr;
    ground_mesh.redo_all = true;
}
