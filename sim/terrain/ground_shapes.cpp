/*
 * Puts models on ground cells around the viewer and takes them away again. For a cell
 * add_ground_shape loads the shape and make_ground_shape finds or builds the bent copy and its
 * view element; the resulting record is both listed in ground_shapes_shown and stored as the
 * cell's instance, and the two must stay in step. The list also guards the cache: an entry is
 * reused only while no listed record owns its copy. update_ground_shapes works from the mesh's
 * finest rectangle, so that has to be current, while refresh_ground_shapes swaps detail levels and
 * scrolls textures frame by frame.
 */
#include "sim/terrain/ground_shapes.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_textures.h"

std::vector<GroundShapeCopy> ground_shape_cache(GROUND_SHAPE_CACHE);
std::vector<GroundShapeShown*> ground_shapes_shown;

namespace {

// Where the search for a reusable cache entry starts. It moves round the cache in a circle, so the
// entry filled last is the last to be tried again.
size_t next_entry = 0;
// 500 m at 1024 units per metre; at this height or above update_ground_shapes adds and removes no
// single cells.
constexpr int32_t ABOVE_GROUND_LIMIT = 512000;

// Null has two meanings here, a cell outside the window and a cell without a ground shape;
// get_ground_shape_at tests the window itself because it must tell them apart.
RepTile* cell_at(int32_t x, int32_t z) {
    if (!in_window(x, z)) return nullptr;
    return window_cell(x, z);
}

// The owner field holds the head of the copy's level list, so pass the head and not a coarser
// level, which would never match.
bool copy_in_use(const ShapeLOD* copy) {
    for (const GroundShapeShown* s : ground_shapes_shown)
        if (s->owner == copy) return true;
    return false;
}

// Bending moves the points and leaves the old normals wrong. A face takes the cross product of the
// edges from its first point to its second and third, scaled so that 4096 is 1.0; a two-point line
// takes its own direction. A polygon without points or with a single one is skipped, and one of
// zero length or area keeps the normal it had.
void recompute_normals(ViewShape* g) {
    for (int32_t k = 0; k < g->polygon_count; ++k) {
        ShapePolygon* poly = g->polygons[k];
        if (poly->point_count <= 0) continue;
        const Vector& a = g->points[poly->point_indices[0]];
        double n[3];
        if (poly->point_count >= 3) {
            const Vector& b = g->points[poly->point_indices[1]];
            const Vector& c = g->points[poly->point_indices[2]];
            double u[3] = {double(b.x - a.x), double(b.y - a.y), double(b.z - a.z)};
            double v[3] = {double(c.x - a.x), double(c.y - a.y), double(c.z - a.z)};
            n[0] = u[1] * v[2] - u[2] * v[1];
            n[1] = u[2] * v[0] - u[0] * v[2];
            n[2] = u[0] * v[1] - u[1] * v[0];
        } else if (poly->point_count == 2) {
            const Vector& b = g->points[poly->point_indices[1]];
            n[0] = b.x - a.x;
            n[1] = b.y - a.y;
            n[2] = b.z - a.z;
        } else {
            continue;
        }
        double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (l > 0) poly->normal = {int32_t(n[0] / l * 4096), int32_t(n[1] / l * 4096), int32_t(n[2] / l * 4096)};
    }
}

// The differences are taken in 64 bits because two 32-bit positions can lie further apart than 32
// bits can hold.
int32_t approx_distance(const Vector& p) {
    int64_t dx = std::llabs(int64_t(p.x) - view_state.viewer_position.x);
    int64_t dy = std::llabs(int64_t(p.y) - view_state.viewer_position.y);
    int64_t dz = std::llabs(int64_t(p.z) - view_state.viewer_position.z);
    return view_saturate(view_approx_length(dx, dy, dz));
}

// Walks down the level list as long as the distance reaches the next level's range, so ranges have
// to rise along the list. With later ranges of 1000 and 5000, a distance of 3000 stops at the
// second level. Zoom shortens the distance first: class 4 shifts it by 2, so 3000 counts as 750
// and the first level stays.
const ShapeLOD* choose_level(const ShapeLOD* copy, const Vector& position) {
    int32_t d = approx_distance(position);
    int zoom = view_projection.zoom_class;
    if (zoom >= 2) d >>= (zoom >> 1);
    const ShapeLOD* level = copy;
    while (level->next != nullptr && d < level->next->range) level = level->next;
    return level;
}

// Texture surface flags the ground shapes set or clear: the ground textures'
// filter mark, and coordinates beyond one period repeat the texture.
constexpr uint16_t TEXTURE_FILTER_MARK = 0x1000;
constexpr uint16_t TEXTURE_REPEATS = 0x0200;
// Material bytes (the polygon's palette index as a signed byte) of the
// separate polygons: an environment-mapped surface and a scrolling one.
constexpr int MATERIAL_ENVIRONMENT = -4;
constexpr int MATERIAL_SCROLLING = -3;
constexpr uint16_t REP_SORTED = 0x800;
constexpr int32_t TEXTURE_PERIOD = 65536;

// The palette index is read as a signed byte, so entry 252 gives -4 and entry 253 gives -3. A
// colour that does not point into the system palette gives 0, which matches neither special
// material.
int material_byte(const ShapePolygon* p) {
    const sColour* palette = system_palette.entries;
    if (p == nullptr || palette == nullptr || p->colour < palette || p->colour >= palette + PALETTE_SIZE) return 0;
    return static_cast<int8_t>(static_cast<uint8_t>(p->colour - palette));
}

bool driver_repeats_textures() { return (graphics_state.capability_flags & GFX_CAP_TEXTURE_REPEAT) != 0; }

// Calls f(child element, its shape polygon) for each polygon of a group made
// from the geometry (one child per shape polygon, in table order).
template <class F>
void each_group_polygon(ViewElement* e, const ViewShape* g, F f) {
    // The child list is circular with its head as end mark. The count is tested too, so a list
    // longer than the polygon table cannot index past it; callers may pass a null element.
    if (e == nullptr || e->instance == nullptr || e->instance->children == nullptr) return;
    List* children = e->instance->children;
    int32_t k = 0;
    for (ListNode* n = children->next; n != children && k < g->polygon_count; n = n->next, ++k)
        f(reinterpret_cast<ViewElement*>(n->item), g->polygons[k]);
}

// Makes the element of a level at the position for the cell's flags.
ViewElement* make_element(const ShapeLOD* level, const Vector& position, uint16_t flags, int16_t height) {
    // With b the bias and h the cell height, a plain shape gets b + 1024h added to its sort
    // radius. Children of a sorted group get that twice, 2b + 2048h. Children of a separate group
    // get 5b + 2048h, and environment-mapped ones one more b, 6b + 2048h.
    const int32_t b = terrain.shape_sort_bias;
    const int32_t bias = b + height * 1024;
    const ViewShape* g = level->geometry;
    ViewElement* e;
    if ((flags & (REP_SEPARATE | REP_SORTED)) == 0) {
        e = new_shape_instance(g, position, nullptr, 0, 0);
        if (e == nullptr) return nullptr;
        e->sort_radius += bias;
        if (e->instance != nullptr)
            for (GPolygon* p = e->instance->polygons; p != nullptr; p = p->next)
                if (p->texture != nullptr) p->texture->flags &= static_cast<uint16_t>(~TEXTURE_FILTER_MARK);
        return e;
    }
    // The flag applies to the next element made, so it has to be set before the group is created.
    if (flags & REP_SEPARATE) view_state.next_element_flags |= 0x4;
    e = new_polygon_group(g, position, nullptr, 0, 1);
    const bool repeats = driver_repeats_textures();
    each_group_polygon(e, g, [&](ViewElement* child, const ShapePolygon* source) {
        child->sort_radius += bias;
        GPolygon* p = child->polygon;
        sSurface* texture = p != nullptr ? p->texture : nullptr;
        if (flags & REP_SEPARATE) {
            if (material_byte(source) == MATERIAL_ENVIRONMENT) {
                child->flags |= ELEMENT_ENV_U | ELEMENT_ENV_V;
                if (repeats && texture != nullptr) texture->flags |= TEXTURE_REPEATS;
                child->sort_radius += b;
            }
            child->sort_radius += 4 * (b + height * 256);
        } else {
            child->sort_radius += bias;
            if (texture != nullptr) texture->flags &= static_cast<uint16_t>(~TEXTURE_FILTER_MARK);
        }
    });
    return e;
}

// The draw hook of separate-polygon shapes: the scrolling polygons' texture
// moves along u by 2 texture units per millisecond of frame time. The phase
// is kept within one texture period and added to the shape's own u, so the
// coordinates stay bounded however long the shape is shown.
void scroll_separate_polygons(GroundShapeShown* shown, uint16_t flags, bool advance) {
    // Polygons are paired with the geometry of shown->level, so element and level must already
    // belong together when this runs.
    if (!(flags & REP_SEPARATE) || shown->element == nullptr || !driver_repeats_textures()) return;
    // A phase of 65530 and a frame of 16 ms give 65562, which wraps to 26. The jump does not show,
    // because the texture repeats after exactly one period.
    if (advance) shown->scroll_u = (shown->scroll_u + 2 * frame_ms) % TEXTURE_PERIOD;
    each_group_polygon(shown->element, shown->level->geometry, [&](ViewElement* child, const ShapePolygon* source) {
        GPolygon* p = child->polygon;
        if (p == nullptr || p->texture == nullptr || source->texture == nullptr) return;
        if (material_byte(source) != MATERIAL_SCROLLING) return;
        p->texture->flags |= TEXTURE_REPEATS;
        // Computed from the source's u each time and not from the previous result, so nothing adds
        // up and a newly made element carries on at the same phase.
        for (size_t k = 0; k < p->uv.size(); ++k) p->uv[k].u = source->texture->uv[k].u + shown->scroll_u;
    });
}

// Tells the objects registered in the cell which height now holds: the grid height once the shape
// is gone, the shape's own height while it is shown.
void tell_cell(RepTile* rep, bool shown, int32_t cx, int32_t cz) {
    if (rep == nullptr || rep->updates == nullptr) return;
    (void)cx;
    (void)cz;
    for (HeightUpdateEntry& e : *rep->updates) {
        if (!shown) {
            send_height_change(static_cast<int32_t>(e.object), e.grid_height);
            continue;
        }
        // The height on the shape is worked out the first time it is needed and kept in the entry,
        // so showing the cell again costs no new lookup.
        if (e.shape_height == NO_HEIGHT) {
            BaseData* b = base_data(static_cast<int32_t>(e.object));
            if (b != nullptr) e.shape_height = ground_shape_height(b->x, b->z, nullptr);
        }
        send_height_change(static_cast<int32_t>(e.object), e.shape_height);
        // An object whose shape height lies below the grid height also has its instance's sort
        // radius set to the ground shapes' bias.
        if (e.shape_height < e.grid_height) {
            WorldData* w = world_data(static_cast<int32_t>(e.object));
            if (w != nullptr && w->instance != nullptr) w->instance->sort_radius = terrain.shape_sort_bias;
        }
    }
}

// Finds the shape's height at (x, z) with a ray that starts far below and runs straight up. Coming
// from below it meets upward-facing polygons from behind, so the back test goes first and the
// front test runs only if that finds nothing. On a miss the result is 0 and neither y nor normal
// is written.
int ray_on_shape(const RepTile* tile, int32_t x, int32_t z, int32_t* y, TerrainNormal* normal) {
    auto* shown = static_cast<GroundShapeShown*>(tile->instance);
    if (shown == nullptr || shown->element == nullptr) return 0;
    Vector hit{}, n{};
    int32_t r = ray_test_element_back(shown->element, {x, -512000, z}, {0, 4096, 0}, 51200000, hit,
                                      normal != nullptr ? &n : nullptr, 0);
    if (r == 0) {
        r = ray_test_element_front(shown->element, {x, -512000, z}, {0, 4096, 0}, 51200000, hit,
                                   normal != nullptr ? &n : nullptr, 0);
        if (r == 0) return 0;
    }
    *y = hit.y;
    if (normal != nullptr) *normal = {n.x, n.y, n.z};
    return 1;
}

void unshow(GroundShapeShown* shown);

// Whether ground shape `number` is in the shape directory (either form); the
// shape loader itself stops with its own message on a missing file. Numbers
// once found stay known: loaded shapes live for the run.
bool ground_shape_present(int number, const char* name) {
    // One bit for each number the shape mask can give, so a masked number is always a valid index.
    // Only successes are remembered.
    static std::bitset<REP_SHAPE_MASK + 1> known;
    if (known.test(static_cast<size_t>(number))) return true;
    char binary[32];
    std::snprintf(binary, sizeof binary, "gs_%03d.FSB", number);
    for (const char* candidate : {name, static_cast<const char*>(binary)}) {
        if (FileHandle* f = sfopen(shape_dir(), candidate, "rb")) {
            sfclose(f);
            known.set(static_cast<size_t>(number));
            return true;
        }
    }
    return false;
}

// The cell must have a shown shape, since unshow reads through the pointer without testing it.
void release_shown(RepTile* rep) {
    unshow(static_cast<GroundShapeShown*>(rep->instance));
    rep->instance = nullptr;
}

// The constructor of the single object below installs both hooks during static initialisation, so
// no set-up call is needed.
struct InstallRay {
    InstallRay() {
        ground_shape_ray = ray_on_shape;
        release_shown_rep_tile = release_shown;
    }
} install_ray;

}  // namespace

void reset_ground_shape_cache() {
    for (GroundShapeCopy& c : ground_shape_cache) {
        // A copy that a shown shape still owns is not freed, because its record goes on reading
        // the levels through it.
        if (c.copy != nullptr && !copy_in_use(c.copy)) free_shape_lods(c.copy, 1);
        c = GroundShapeCopy{};
    }
    // Entries added beyond the usual number are dropped here; the loop has emptied them all, so no
    // copy goes with them. next_entry may have pointed into that part and therefore starts again
    // at 0.
    ground_shape_cache.resize(GROUND_SHAPE_CACHE);
    next_entry = 0;
}

// Turns the point about the cell centre, then lifts it by the slope of the triangle it falls in.
// The cell is split along the diagonal from h00 to h11, where x equals z and both formulas rise by
// h11 - h00 in total, so the halves meet without a step. The centre itself is not lifted.
Vector bend_ground_point(const Vector& p, int rotation, const int32_t off[4]) {
    Vector q = p;
    switch (rotation & 3) {
    case 1: q = {p.z, p.y, -p.x}; break;
    case 2: q = {-p.x, p.y, -p.z}; break;
    case 3: q = {-p.z, p.y, p.x}; break;
    default: break;
    }
    if (off[0] == 0 && off[1] == 0 && off[2] == 0 && off[3] == 0) return q;
    // Cell width in metres, matching the offsets. With g = 100 and h10 - h00 = 10, a point at x =
    // 500, z = 0 rises by 50.
    const float g = static_cast<float>(terrain.spacing >> 10);
    const int32_t h00 = off[0], h10 = off[1], h11 = off[2], h01 = off[3];
    float y;
    if (q.z < q.x) y = std::trunc(std::trunc(q.y + q.x * (float(h10 - h00) / g)) + q.z * (float(h11 - h10) / g));
    else y = std::trunc(std::trunc(q.y + q.x * (float(h11 - h01) / g)) + q.z * (float(h01 - h00) / g));
    q.y = static_cast<int32_t>(y);
    return q;
}

// Returns a new record that is already in ground_shapes_shown; the caller has to store it in the
// cell. The offsets are the corner heights less their minimum, while position carries the absolute
// height.
GroundShapeShown* make_ground_shape(ShapeLOD* shape, int32_t h00, int32_t h10, int32_t h11, int32_t h01,
                                    const Vector& position, uint16_t flags) {
    const int32_t off[4] = {h00, h10, h11, h01};
    ShapeLOD* copy = nullptr;
    for (GroundShapeCopy& c : ground_shape_cache) {
        // The shape itself is not compared: the flags word holds its number along with the
        // rotation, so equal flags and offsets mean the same bent model.
        if (c.copy != nullptr && c.flags == flags && std::equal(off, off + 4, c.offsets)) {
            copy = c.copy;
            break;
        }
    }
    if (copy == nullptr) {
        // The points are changed in place, so this works on a copy; the loaded shape serves other
        // cells with other slopes.
        copy = copy_shape(shape, 1, 1);
        if (copy == nullptr) stop("No memory for ground shape copy");
        const int rot = flags >> 14;
        const bool bent = h00 || h10 || h11 || h01;
        for (ShapeLOD* l = copy; l != nullptr; l = l->next) {
            ViewShape* g = l->geometry;
            for (int32_t k = 0; k < g->point_count; ++k) g->points[k] = bend_ground_point(g->points[k], rot, off);
            if (rot != 0 || bent) recompute_normals(g);
        }
        // The next entry whose copy no shown shape uses; a new entry when all are in use.
        size_t tries = 0;
        // Stops at an empty entry or at one whose copy is not in use. A full round without either
        // means all are taken: with 250 entries a new one goes in at index 250, and next_entry
        // then wraps to 0.
        while (tries < ground_shape_cache.size() && ground_shape_cache[next_entry].copy != nullptr &&
               copy_in_use(ground_shape_cache[next_entry].copy)) {
            next_entry = (next_entry + 1) % ground_shape_cache.size();
            ++tries;
        }
        if (tries == ground_shape_cache.size()) {
            ground_shape_cache.emplace_back();
            next_entry = ground_shape_cache.size() - 1;
        }
        // Taken after the possible emplace_back, which can move the vector's storage and would
        // leave an earlier reference dangling.
        GroundShapeCopy& slot = ground_shape_cache[next_entry];
        if (slot.copy != nullptr) free_shape_lods(slot.copy, 1);
        slot.flags = flags;
        std::copy(off, off + 4, slot.offsets);
        slot.copy = copy;
        next_entry = (next_entry + 1) % ground_shape_cache.size();
    }
    auto* shown = new GroundShapeShown{nullptr, copy, nullptr, 0, 0, position, 0};
    shown->level = choose_level(copy, position);
    // The position is the cell's centre, so this gives the lower corner sample, by which the
    // record finds its cell again later.
    int32_t cx = sample_index(position.x, terrain.spacing), cz = sample_index(position.z, terrain.spacing);
    shown->cell_x = cx;
    shown->cell_z = cz;
    RepTile* rep = cell_at(cx, cz);
    shown->element = make_element(shown->level, position, flags, rep != nullptr ? rep->height : 0);
    scroll_separate_polygons(shown, flags, false);
    // From here on copy_in_use sees the copy and its cache entry is not reused.
    ground_shapes_shown.push_back(shown);
    return shown;
}

// Calling this again for a cell already shown makes nothing new and only sends the heights once
// more.
void add_ground_shape(int32_t x, int32_t z_plus_1) {
    const int32_t z = z_plus_1 - 1;
    RepTile* rep = cell_at(x, z);
    // The far corner must be in the window as well, because all four corner heights are read
    // below.
    if (rep == nullptr || !in_window(x + 1, z + 1)) return;
    if (rep->flags & REP_NEVER) return;
    // Separate-polygon shapes only with the split textures of ground mode 2.
    if ((rep->flags & REP_SEPARATE) && ground_textures.mode != 2) return;
    if (rep->shape == nullptr) {
        const int number = rep->flags & REP_SHAPE_MASK;
        char name[32];
        std::snprintf(name, sizeof name, "gs_%03d.fsd", number);
        if (!ground_shape_present(number, name)) stop("Can't find shape %s", name);
        rep->shape = get_shape(name);
        if (rep->shape == nullptr) stop("Can't find shape %s", name);
    }
    if (rep->instance == nullptr) {
        const int32_t s = terrain.spacing;
        // The middle of the cell: with a spacing of 1000, x = 3 gives 3500 and x = -1 gives -500.
        Vector pos{x * s + s / 2, 0, z * s + s / 2};
        pos.y = terrain_height_at_level(pos.x, pos.z, 0, nullptr, finest_active_level());
        int32_t h[4] = {window_height(x, z), window_height(x + 1, z), window_height(x + 1, z + 1),
                        window_height(x, z + 1)};
        // Taking off the minimum lets cells of equal slope at different heights share one copy.
        // Heights 12, 15, 14, 12 become 0, 3, 2, 0.
        int32_t m = *std::min_element(h, h + 4);
        rep->instance = make_ground_shape(static_cast<ShapeLOD*>(rep->shape), h[0] - m, h[1] - m, h[2] - m,
                                          h[3] - m, pos, rep->flags);
    }
    tell_cell(rep, true, x, z);
}

namespace {
// The record must be in the list, as the iterator found is erased without a test. Clearing the
// cell's instance is left to the caller, and the bent copy stays cached for the next cell that
// fits it.
void unshow(GroundShapeShown* shown) {
    if (shown->element != nullptr) remove_view_element(shown->element);
    ground_shapes_shown.erase(std::find(ground_shapes_shown.begin(), ground_shapes_shown.end(), shown));
    delete shown;
}
}  // namespace

void remove_ground_shape(int32_t x, int32_t z_plus_1) {
    const int32_t z = z_plus_1 - 1;
    RepTile* rep = cell_at(x, z);
    if (rep == nullptr) return;
    if (rep->instance != nullptr) {
        unshow(static_cast<GroundShapeShown*>(rep->instance));
        rep->instance = nullptr;
    }
    tell_cell(rep, false, x, z);
}

void remove_all_ground_shapes() {
    // unshow takes the last record off the list, so each pass shortens it by one.
    while (!ground_shapes_shown.empty()) {
        GroundShapeShown* shown = ground_shapes_shown.back();
        RepTile* rep = cell_at(shown->cell_x, shown->cell_z);
        // The window may have moved since the shape was shown, so the cell is cleared only if it
        // still holds this very record. A record whose cell has left the window is removed all the
        // same.
        if (rep != nullptr && rep->instance == shown) rep->instance = nullptr;
        unshow(shown);
        if (rep != nullptr) tell_cell(rep, false, 0, 0);
    }
}

intptr_t get_ground_shape_at(int32_t x, int32_t z) {
    const int32_t ix = sample_index(x, terrain.spacing), iz = sample_index(z, terrain.spacing);
    if (!in_window(ix, iz)) return NO_HEIGHT;
    const RepTile* rep = window_cell(ix, iz);
    if (rep == nullptr) return GROUND_SHAPE_NONE;
    const auto* shown = static_cast<const GroundShapeShown*>(rep->instance);
    return shown != nullptr ? reinterpret_cast<intptr_t>(shown->element) : 0;
}

// Bits 1 and 2 stand for the far and near z sides, bits 4 and 8 for the high and low x sides. All
// four together mean a fresh start: everything is removed and the whole rectangle filled again.
void update_ground_shapes(uint32_t bits) {
    const int32_t x0 = ground_mesh.finest_rect[0], z0 = ground_mesh.finest_rect[1];
    const int32_t w = ground_mesh.finest_rect[2], h = ground_mesh.finest_rect[3];
    const int n = terrain.ring_sizes[0];
    if (bits == 0xF) remove_all_ground_shapes();
    Vector viewer{terrain.viewer_x, terrain.viewer_y, terrain.viewer_z};
    if (n == 0 || ground_mesh.finest != 0 || viewer_above_ground(viewer) >= ABOVE_GROUND_LIMIT) return;
    auto add_rows = [&](int32_t za, int32_t zb) {
        for (int32_t z = za; z <= zb; ++z)
            for (int32_t x = x0; x < x0 + w; ++x) add_ground_shape(x, z + 1);
    };
    auto add_cols = [&](int32_t xa, int32_t xb) {
        for (int32_t x = xa; x <= xb; ++x)
            for (int32_t z = z0; z < z0 + h; ++z) add_ground_shape(x, z + 1);
    };
    if (bits == 0xF) {
        add_rows(z0, z0 + h - 1);
        return;
    }
    if (bits & 1) {
        // A rectangle whose depth differs from the ring size gets its two edge rows filled; one of
        // exactly that size has the two rows beyond the opposite edge cleared. With z0 = 10 and h
        // = 8, rows 16 and 17 are added if n is 6, and rows 9 and 8 are cleared if n is 8. The
        // other three bits work the same way on their sides.
        if (h != n) add_rows(z0 + h - 2, z0 + h - 1);
        else for (int32_t z : {z0 - 1, z0 - 2}) for (int32_t x = x0 - 6; x < x0 + w; ++x) remove_ground_shape(x, z + 1);
    }
    if (bits & 2) {
        if (h != n) add_rows(z0, z0 + 1);
        else for (int32_t z : {z0 + h, z0 + h + 1}) for (int32_t x = x0 - 6; x < x0 + w; ++x) remove_ground_shape(x, z + 1);
    }
    if (bits & 4) {
        if (w != n) add_cols(x0 + w - 2, x0 + w - 1);
        else for (int32_t x : {x0 - 1, x0 - 2}) for (int32_t z = z0 - 6; z < z0 + h; ++z) remove_ground_shape(x, z + 1);
    }
    if (bits & 8) {
        if (w != n) add_cols(x0, x0 + 1);
        else for (int32_t x : {x0 + w, x0 + w + 1}) for (int32_t z = z0 - 6; z < z0 + h; ++z) remove_ground_shape(x, z + 1);
    }
}

void refresh_ground_shapes() {
    for (GroundShapeShown* s : ground_shapes_shown) {
        if (s->owner == nullptr) stop("No owner replacement ground shape from element");
        RepTile* rep = cell_at(s->cell_x, s->cell_z);
        const uint16_t flags = rep != nullptr ? rep->flags : 0;
        const ShapeLOD* level = choose_level(s->owner, s->position);
        // The new element is made only after the old one has really been removed. If removal
        // fails, element and level both stay as they are and the next frame tries again.
        if (level != s->level && (s->element == nullptr || remove_view_element(s->element))) {
            s->element = make_element(level, s->position, flags, rep != nullptr ? rep->height : 0);
            s->level = level;
        }
        scroll_separate_polygons(s, flags, true);
    }
}
