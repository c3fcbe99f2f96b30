// The polygon pipeline and shape drawing.
#include "dunmoss/scene/pipeline.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

#include "dunmoss/scene/clip.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"

// Turns elements of the view, single polygons or whole shapes, into lit driver vertices and hands
// them to the graphics driver. An element first goes through set_up_element, which fixes the light
// routines and render flags that the later steps read from the shared pipeline and vertex_lighting
// records. Its crossing bits then choose a path: unclipped, clipped plane by plane between two
// rings, or handed to this subdivider, which is skipped while null. Shapes are put in far to near
// order first, with one cached order per octant of the viewer. Points are projected on demand,
// guarded by a frame stamp.
PolygonSubdivider polygon_subdivider = nullptr;

namespace {

// What the pipeline keeps while one element is drawn.
struct PipelineState {
    // Neither routine is null after set_up_element, so the drawing code calls them without a test.
    VertexLightRoutine vertex_light;
    LineLightRoutine line_light;
    uint32_t element_flags;
    int32_t texture_level;  // the mip level the pipeline last selected
};

// The built-in light routines stand here from the start, so a call made before the first
// set_up_element still finds something to call.
PipelineState pipeline = {light_vertex, light_line_vertices, 0, 0};

// A representative viewing direction (pitch, heading) per octant of the
// viewer's position in the element's frame; 8190 is 2 units short of 45
// degrees.
constexpr std::array<Angles, VIEW_OCTANTS> octant_directions = {{
    {-8190, 8190, 0},
    {8190, 24570, 0},
    {8190, 8190, 0},
    {-8190, 24570, 0},
    {-8190, -8190, 0},
    {8190, -24570, 0},
    {8190, -8190, 0},
    {-8190, -24570, 0},
}};

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t frame_stamp() { return static_cast<int32_t>(graphics_state.frame_counter); }

// A point that already carries this frame's stamp keeps its view and screen position, which spares
// repeated work on points shared by polygons. Code that overwrites a point's view words must also
// make the stamp old, as build_octant_order does.
void project_if_old(ViewPoint* point) {
    if (point->stamp != frame_stamp()) project_view_point(point);
}

// ---- element set-up ----------------------------------------------------------

void switch_element_render_flags(uint32_t element_flags) {
    // Shading bits that the driver does not allow are dropped here, so an element may ask for more
    // than it gets.
    const int32_t w = graphics_state.allowed_render_flags &
                      static_cast<int32_t>(element_flags & ELEMENT_RENDER_BITS);
    // Only the shading bits are replaced; the other wanted flags stay as they were.
    graphics_state.wanted_render_flags =
        (graphics_state.wanted_render_flags & ~SHADING_BITS_MASK) | w;
    // The driver is called only when its own shading bits differ. Both bits are then sent, each as
    // 0 or 1: for w = 0x200 the calls are (0x100, 0) and (0x200, 1).
    if ((graphics_state.driver_kept->render_flags & SHADING_BITS_MASK) != w) {
        graphics_ops.change_render_flags(0x100, (w >> 8) & 1);
        graphics_ops.change_render_flags(0x200, (w >> 9) & 1);
    }
}

// Must run before anything of the element is drawn. Each light routine is picked in the same
// order: the element's own, else the view's default, else the built-in one.
void set_up_element(const ViewElement* e) {
    pipeline.element_flags = e->flags;
    vertex_lighting.element_flags = e->flags;
    pipeline.vertex_light = e->vertex_light;
    if (pipeline.vertex_light == nullptr) pipeline.vertex_light = vertex_lighting.vertex_routine;
    if (pipeline.vertex_light == nullptr) pipeline.vertex_light = light_vertex;
    pipeline.line_light = e->line_light;
    if (pipeline.line_light == nullptr) pipeline.line_light = vertex_lighting.line_routine;
    if (pipeline.line_light == nullptr) pipeline.line_light = light_line_vertices;
    switch_element_render_flags(e->flags);
}

bool driver_corrects_perspective() {
    return (graphics_state.driver_kept->render_flags & RENDER_FLAG_PERSPECTIVE) != 0;
}

// ---- texture, translucency -----------------------------------------------------

// How many times the texel size must double to reach the distance of the
// point (world units), at most the texture's extra levels.
int mip_level_for(const sSurface* texture, const ViewPoint* point) {
    // The view position has 12 fraction bits. Dropping them and shifting by the point's coordinate
    // shift gives world units, in 64 bits so that a shift of 31 still fits. A point behind the eye
    // counts as distance 0 and so gets level 0.
    const int64_t distance = int64_t{std::max(point->view.z >> 12, 0)}
                             << std::min<int>(point->shift, 31);
    int64_t size = std::max<int64_t>(texture->texel_size, 1);
    int level = 0;
    // With a texel size of 64 and a distance of 500 the size goes 64, 128, 256, 512, which gives
    // level 3, or fewer if the texture has fewer extra levels.
    while (level < texture->mip_levels && size < distance) {  // ends within 63 doublings
        size <<= 1;
        ++level;
    }
    return level;
}

// The driver keeps the current texture; its level is the pipeline's own
// record, since the driver may select a coarser one than asked for.
void select_texture(sSurface* texture, int level) {
    // Both must match: the same texture at another level still has to be selected again.
    if (graphics_state.driver_kept->current_texture == texture && pipeline.texture_level == level) return;
    graphics_ops.set_texture(texture, level);
    pipeline.texture_level = level;
}

void select_no_texture() {
    if (graphics_state.driver_kept->current_texture == nullptr) return;
    graphics_ops.set_texture(nullptr, 0);
    pipeline.texture_level = 0;
}

// Colours 252 to 255 in red select a translucency mode.
void apply_translucency(const sColour& colour) {
    // Red 254 gives mode 2, for instance, while 251 and below mean opaque.
    const int32_t mode = colour.red >= 252 ? colour.red - 252 : TRANSLUCENCY_OPAQUE;
    if (mode == graphics_state.translucency_mode) return;
    // The driver call takes no argument, so the new mode is stored before it.
    graphics_state.translucency_mode = mode;
    graphics_ops.set_translucency();
}

// ---- vertices ------------------------------------------------------------------

Vector to_view(const Vector& v) {
    Vector out = {0, 0, 0};
    vector_times_stack_matrix(v, out);
    return out;
}

// A back face, or one seen exactly edge-on, as seen from the eye.
bool faces_away(const ViewPoint* first, const Vector& n) {
    // The eye is the origin of view space, so the point itself is the line of sight, and a normal
    // that does not point against it belongs to a hidden face. One point is enough because the dot
    // product is the same all over a flat polygon. The point must be projected already.
    const int64_t d = int64_t{first->view.x >> 12} * n.x + int64_t{first->view.y >> 12} * n.y +
                      int64_t{first->view.z >> 12} * n.z;
    return d >= 0;
}

// A texture coordinate generated from the screen position (quarter pixels)
// and the lighting normal.
int32_t environment_coordinate(int32_t screen, int32_t centre, int32_t n, const sSurface* texture) {
    if ((pipeline.element_flags & ELEMENT_SMOOTH) != 0) {
        // Smooth elements ignore the screen position: a normal component of -4096 gives 0, 0 gives
        // 0x8000, and 4096 gives 0x10000, which is clamped to 0xFFFF.
        return std::clamp(n * 8 + 0x8000, 0, 0xFFFF);
    }
    if (texture != nullptr && (texture->flags & SURFACE_ENVIRONMENT_WIDE) != 0) {
        // This result may leave the range 0 to 0xFFFF: at the screen centre with n = 0 it is
        // already 0x10000. It is only limited to what 32 bits hold.
        return saturate(int64_t{screen} * 0x8000 / centre + int64_t{n} * 4 + 0x8000);
    }
    // The screen position counts half as much as for the wide kind. With n = 0 the coordinate runs
    // from 0x4000 at screen 0 through 0x8000 at the centre to 0xC000 at twice the centre, and n
    // shifts it by up to 0x4000 either way for a unit normal of 4096.
    return static_cast<int32_t>(std::clamp<int64_t>(
        int64_t{screen} * 0x4000 / centre + int64_t{n} * 4 + 0x4000, 0, 0xFFFF));
}

void make_vertex(ViewPoint* point, const TexturePair& pair, const GPolygon* polygon,
                 const Vector& face_normal, DriverVertex& vertex) {
    vertex = {point->screen_x, point->screen_y,
              point->depth,    pair.u,
              pair.v,          polygon->colour,
              FOG_WORD_CLEAR,  pipeline.element_flags & ELEMENT_VERTEX_FLAG};
    Vector normal = face_normal;
    if ((pipeline.element_flags & ELEMENT_SMOOTH) != 0) {
        normal = to_view(point->normal);
        // Each vertex now has its own normal, so the sun term kept from the vertex before cannot
        // be reused. Flat polygons leave the flag alone and share one term.
        vertex_lighting.recompute = true;
    }
    const Projection& p = view_projection;
    if ((pipeline.element_flags & ELEMENT_ENV_U) != 0) {
        vertex.u = environment_coordinate(point->screen_x, p.centre_qx, normal.x, polygon->texture);
    }
    if ((pipeline.element_flags & ELEMENT_ENV_V) != 0) {
        vertex.v = environment_coordinate(point->screen_y, p.centre_qy, normal.y, polygon->texture);
    }
    // Lighting comes last, when the vertex already holds its position, texture coordinates and the
    // polygon's colour.
    pipeline.vertex_light(point, normal, &vertex);
}

}  // namespace

// The rasteriser holds PIPELINE_MAX_DRIVER_VERTICES: a longer (convex)
// polygon goes as a fan of pieces that share its first vertex.
void send_polygon(int count, const DriverVertex* vertices) {
    if (count <= PIPELINE_MAX_DRIVER_VERTICES) {
        graphics_ops.draw_3d_polygon(count, vertices);
        return;
    }
    std::array<DriverVertex, PIPELINE_MAX_DRIVER_VERTICES> piece{};
    piece[0] = vertices[0];
    // Each step goes on by one less than it copied, so neighbouring pieces share an edge. With a
    // limit of 8, ten vertices go as 0 to 7 and then as 0, 7, 8, 9. The loop condition leaves at
    // least two vertices to copy, so no piece is smaller than a triangle.
    for (int start = 1; start < count - 1;) {
        const int n = std::min(PIPELINE_MAX_DRIVER_VERTICES - 1, count - start);
        std::copy_n(vertices + start, n, piece.begin() + 1);
        graphics_ops.draw_3d_polygon(n + 1, piece.data());
        start += n - 1;
    }
}

namespace {

// ---- unclipped polygons ----------------------------------------------------------

enum class Drawn { ok, clipped_point };

// For polygons expected to lie wholly in view. The vertices are gathered before the draw call, so
// a polygon that turns out to have a point outside is given up whole rather than drawn in part.
Drawn draw_unclipped(GPolygon* polygon) {
    vertex_lighting.recompute = true;
    if (polygon->point_count == 1 || polygon->point_count == 2) {
        // A polygon of one point passes that point as both ends, which draw_view_line draws as a
        // dot.
        draw_view_line(polygon->points[0], polygon->points[polygon->point_count - 1], polygon->normal,
                       polygon->colour);
        return Drawn::ok;
    }
    const int count = polygon->point_count;
    if (count < 3 || count > SHAPE_POLYGON_MAX_POINTS) return Drawn::ok;

    const Vector n = to_view(polygon->normal);
    ViewPoint* first = polygon->points[0];
    // The facing test reads the view position, so the first point has to be brought up to date
    // before it.
    project_if_old(first);
    if (faces_away(first, n)) return Drawn::ok;

    if (polygon->texture != nullptr) {
        // The light routines read this flag, so it is set before any vertex is made.
        vertex_lighting.modulate = false;
        // The first point's distance sets the mip level for the whole polygon.
        select_texture(polygon->texture, mip_level_for(polygon->texture, first));
    } else {
        vertex_lighting.modulate = true;
        select_no_texture();
    }
    std::array<DriverVertex, SHAPE_POLYGON_MAX_POINTS> vertices{};
    for (int i = 0; i < count; ++i) {
        ViewPoint* point = polygon->points[static_cast<size_t>(i)];
        project_if_old(point);
        if (point->clip_code != 0) {
            debug_trace("WARNING", "Clipping an unclipped polygon: %x\n", point->clip_code);
            return Drawn::clipped_point;
        }
        make_vertex(point, polygon->uv[static_cast<size_t>(i)], polygon, n,
                    vertices[static_cast<size_t>(i)]);
    }
    apply_translucency(polygon->colour);
    graphics_ops.draw_3d_polygon(count, vertices.data());
    return Drawn::ok;
}

// ---- clipped polygons ----------------------------------------------------------

struct ClipRing {
    std::array<ViewPoint*, CLIP_MAX_VERTICES> points;
    std::array<TexturePair*, CLIP_MAX_VERTICES> pairs;
    int count;
};

// A full ring is left unchanged and reported as false.
bool push(ClipRing& ring, ViewPoint* point, TexturePair* pair) {
    if (ring.count >= CLIP_MAX_VERTICES) return false;
    ring.points[static_cast<size_t>(ring.count)] = point;
    ring.pairs[static_cast<size_t>(ring.count)] = pair;
    ring.count += 1;
    return true;
}

using EdgeClipper = int (*)(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p,
                            TexturePair*& pair_q);

// This and the next three give the plain clippers the common signature. The texture pairs are left
// as they are, since plain polygons draw without a texture.
int near_plain(ViewPoint*& p, ViewPoint*& q, TexturePair*&, TexturePair*&) {
    return clip_edge_near_plain(p, q);
}
int far_plain(ViewPoint*& p, ViewPoint*& q, TexturePair*&, TexturePair*&) {
    return clip_edge_far_plain(p, q);
}
int x_plain(ViewPoint*& p, ViewPoint*& q, TexturePair*&, TexturePair*&) {
    return clip_edge_x_plain(p, q);
}
int y_plain(ViewPoint*& p, ViewPoint*& q, TexturePair*&, TexturePair*&) {
    return clip_edge_y_plain(p, q);
}

// One plane pass: its clip bit and its clippers for textured and plain
// polygons.
struct ClipPass {
    // Tested against the clip codes of both ends of an edge. Later passes test points made by
    // earlier ones, so a clipper must leave valid codes on the points it supplies.
    uint8_t code;  // 0: every edge goes through the clipper
    EdgeClipper textured;
    EdgeClipper plain;
};

constexpr ClipPass near_pass = {CLIP_NEAR, clip_edge_near, near_plain};
constexpr ClipPass far_pass = {CLIP_FAR, clip_edge_far, far_plain};
constexpr ClipPass x_pass = {CLIP_X, clip_view_edge_x, x_plain};
constexpr ClipPass y_pass = {CLIP_Y, clip_view_edge_y, y_plain};

// Walks the closed ring; edges with neither end outside the pass's plane
// pass their start unchanged (a pass of code 0 clips every edge). False when
// the result does not fit.
bool run_pass(const ClipRing& in, ClipRing& out, uint8_t code, EdgeClipper clip) {
    out.count = 0;
    for (int i = 0; i < in.count; ++i) {
        const auto at = static_cast<size_t>(i);
        const auto next = static_cast<size_t>((i + 1) % in.count);
        // Local copies of the pointers: a clipper can redirect them to new points while the input
        // ring keeps the originals, which the neighbouring edges still need.
        ViewPoint* p = in.points[at];
        ViewPoint* q = in.points[next];
        TexturePair* pair_p = in.pairs[at];
        TexturePair* pair_q = in.pairs[next];
        // An untouched edge adds only its start, because its end is the start of the next edge.
        int result = CLIP_EDGE_START;
        if (code == 0 || ((p->clip_code | q->clip_code) & code) != 0) result = clip(p, q, pair_p, pair_q);
        if (result >= CLIP_EDGE_START && !push(out, p, pair_p)) return false;
        // The clipped end is added here when the clipper asks for both, as the next edge will not
        // supply that point. A result below CLIP_EDGE_START adds nothing.
        if (result == CLIP_EDGE_BOTH && !push(out, q, pair_q)) return false;
    }
    // A ring that fits is still refused when the pools ran out, as its points cannot be relied on.
    return !clip_pools_exhausted();
}

// Returns 0 only for a face turned away. Polygons that are clipped to nothing, have an unusable
// point count or overflow the rings return 1 without being drawn.
int draw_clipped(GPolygon* polygon, std::initializer_list<ClipPass> passes) {
    vertex_lighting.recompute = true;
    if (polygon->point_count == 1 || polygon->point_count == 2) {
        draw_view_line(polygon->points[0], polygon->points[polygon->point_count - 1], polygon->normal,
                       polygon->colour);
        return 1;
    }
    // The pools start afresh for each polygon, so nothing may hold on to points clipped for an
    // earlier one.
    reset_clip_pools();
    const int count = polygon->point_count;
    if (count < 3 || count > SHAPE_POLYGON_MAX_POINTS) return 1;

    const Vector n = to_view(polygon->normal);
    ViewPoint* first = polygon->points[0];
    project_if_old(first);
    if (faces_away(first, n)) return 0;
    const bool textured = polygon->texture != nullptr;
    vertex_lighting.modulate = !textured;

    // The rings point into this copy, so clipping leaves the polygon's own texture pairs intact
    // for the next time it is drawn.
    std::array<TexturePair, SHAPE_POLYGON_MAX_POINTS> uv = polygon->uv;
    // The passes read one ring and write the other, then swap. An empty ring passes through
    // harmlessly and is caught by the count test at the end.
    std::array<ClipRing, 2> rings{};
    for (int i = 0; i < count; ++i) {
        ViewPoint* point = polygon->points[static_cast<size_t>(i)];
        project_if_old(point);
        push(rings[0], point, &uv[static_cast<size_t>(i)]);
    }
    size_t current = 0;
    for (const ClipPass& pass : passes) {
        if (!run_pass(rings[current], rings[1 - current], pass.code,
                      textured ? pass.textured : pass.plain)) {
            return 1;
        }
        current = 1 - current;
    }
    const ClipRing& ring = rings[current];
    if (ring.count <= 2) return 1;

    std::array<DriverVertex, CLIP_MAX_VERTICES> vertices{};
    for (int i = 0; i < ring.count; ++i) {
        const auto at = static_cast<size_t>(i);
        make_vertex(ring.points[at], *ring.pairs[at], polygon, n, vertices[at]);
    }
    if (textured) {
        // The level comes from the polygon's original first point, even if clipping removed it.
        // The texture is chosen only now, so a polygon clipped away changes no driver state.
        select_texture(polygon->texture, mip_level_for(polygon->texture, first));
    } else {
        select_no_texture();
    }
    apply_translucency(polygon->colour);
    // Clipping can add corners beyond what the driver takes at once, hence send_polygon in place
    // of a direct call.
    send_polygon(ring.count, vertices.data());
    return 1;
}

// ---- lines ---------------------------------------------------------------------

DriverVertex line_vertex(const ViewPoint& point, sColour colour) {
    return {point.screen_x,
            point.screen_y,
            point.depth,
            0,
            0,
            colour,
            FOG_WORD_CLEAR,
            pipeline.element_flags & ELEMENT_VERTEX_FLAG};
}

// ---- shapes --------------------------------------------------------------------

int octant_of(const Vector& v) {
    // The index into octant_directions and an instance's octant_orders, so the three must agree.
    // Zero counts as positive: (5, -3, 0) gives 4 + 0 + 1 = 5.
    return (v.x >= 0 ? 4 : 0) + (v.y >= 0 ? 2 : 0) + (v.z >= 0 ? 1 : 0);
}

// The viewer's position in the element's own frame gives the octant.
int viewer_octant(const ViewElement* e) {
    const Vector& viewer = view_state.viewer_position;
    const int s = std::clamp(e->shift, 0, 31);
    // The difference is taken in 64 bits, since two far apart 32-bit positions could overflow. The
    // right shift keeps the sign, which is what the octant depends on.
    const Vector relative = {saturate((int64_t{viewer.x} - e->position.x) >> s),
                             saturate((int64_t{viewer.y} - e->position.y) >> s),
                             saturate((int64_t{viewer.z} - e->position.z) >> s)};
    if (e->matrix == nullptr) return octant_of(relative);
    Vector local = {0, 0, 0};
    // The vector stands on the opposite side of the matrix from build_octant_order's product. For
    // a pure rotation that applies the inverse, from world axes to the element's.
    matrix_times_vector(relative, local, e->matrix);
    return octant_of(local);
}

int compare_polygon_items(ListItem a, ListItem b) {
    return compare_polygon_depth(reinterpret_cast<const GPolygon*>(a),
                                 reinterpret_cast<const GPolygon*>(b));
}

// The instance's polygons in drawing order for a viewer in octant o: every
// point is turned toward the octant's viewing direction, its rotated
// position left in its view words (so it is projected afresh), and the
// polygons are sorted far to near. None when the allocator has no memory.
List* build_octant_order(const ViewInstance* instance, int o) {
    List* order = list_new();
    if (order == nullptr) return nullptr;
    Matrix turn = identity_matrix;
    matrix_from_angles(&turn, octant_directions[static_cast<size_t>(o)]);
    for (GPolygon* p = instance->polygons; p != nullptr; p = p->next) {
        if (list_append(reinterpret_cast<ListItem>(p), order) == nullptr) {
            // The caller gets a whole order or none; a partial list would lose polygons when the
            // chain is relinked from it.
            list_free(order);
            return nullptr;
        }
        const int count = std::clamp(p->point_count, 0, SHAPE_POLYGON_MAX_POINTS);
        for (int i = 0; i < count; ++i) {
            ViewPoint* point = p->points[static_cast<size_t>(i)];
            // Always computed from the local position, so a point shared by several polygons ends
            // up the same however often it is turned.
            vector_times_matrix(point->local, point->view, &turn);
            // Any stamp other than this frame's will do: it makes project_if_old replace the
            // turned position before drawing.
            point->stamp = frame_stamp() - 1;
        }
    }
    // The comparison reads view depths, so every point must be turned before the sort starts.
    list_sort(order, compare_polygon_items);
    return order;
}

// Rewrites the chain's next pointers in list order. The list is a ring closed by its head, so the
// walk ends on returning to it. The order must hold every polygon of the instance, or the missing
// ones drop out of the chain.
void relink_chain(ViewInstance* instance, const List* order) {
    GPolygon** link = &instance->polygons;
    for (ListNode* n = order->next; n != order; n = n->next) {
        auto* polygon = reinterpret_cast<GPolygon*>(n->item);
        *link = polygon;
        link = &polygon->next;
    }
    *link = nullptr;
}

// True within four radii: for a radius of 100, depth 399 is near and 400 is not. The product is
// taken in 64 bits so that a large radius cannot overflow.
bool near_the_viewer(int32_t depth, int32_t radius) { return int64_t{depth} < 4 * int64_t{radius}; }

// The near plane takes precedence when several bits are set. Subdivision is an alternative to side
// clipping only, for near textured polygons whose perspective the driver does not correct.
void draw_crossing_polygon(GPolygon* p, uint32_t crossing, bool near_viewer) {
    vertex_lighting.recompute = true;
    if ((crossing & ELEMENT_CROSSES_NEAR) != 0) {
        draw_view_polygons_clip_near(p);
    } else if ((crossing & ELEMENT_CROSSES_FAR) != 0) {
        draw_view_polygons_clip_far(p);
    } else if (!driver_corrects_perspective() && near_viewer && p->texture != nullptr &&
               polygon_subdivider != nullptr) {
        polygon_subdivider(p);
    } else {
        draw_view_polygons_clip_sides(p);
    }
}

}  // namespace

// Stops at the first polygon with a point outside the view and returns 0; those before it are
// already drawn, those after it are not.
int draw_view_polygons(GPolygon* first) {
    for (GPolygon* p = first; p != nullptr; p = p->next) {
        if (draw_unclipped(p) == Drawn::clipped_point) return 0;
    }
    return 1;
}

int draw_view_polygons_clip_near(GPolygon* polygon) {
    // The near pass runs first so that the side passes work on what lies in front of the eye.
    return draw_clipped(polygon, {near_pass, x_pass, y_pass});
}

int draw_view_polygons_clip_far(GPolygon* polygon) {
    return draw_clipped(polygon, {far_pass, x_pass, y_pass});
}

int draw_view_polygons_clip_sides(GPolygon* polygon) {
    return draw_clipped(polygon, {x_pass, y_pass});
}

int draw_view_line(ViewPoint* first, ViewPoint* second, const Vector& normal, sColour colour) {
    project_if_old(first);
    project_if_old(second);
    // Clipping moves the ends, so it works on copies; the originals may be shared with other
    // polygons.
    ViewPoint a = *first;
    ViewPoint b = *second;
    const int kept = clip_view_line(a, b);
    if (kept == 0) return 0;
    const Vector direction = to_view(normal);
    DriverVertex va = line_vertex(a, colour);
    if (kept == 1 || first == second) {  // a line of one point is that point
        DriverVertex unused = va;
        // The line routine needs two ends, so the point is given twice, with a spare vertex to
        // take the second result.
        pipeline.line_light(&a, &a, direction, &va, &unused);
        graphics_ops.draw_3d_points(1, &va);
        return 1;
    }
    DriverVertex vb = line_vertex(b, colour);
    pipeline.line_light(&a, &b, direction, &va, &vb);
    graphics_ops.draw_3d_line(&va, &vb);
    return 1;
}

int compare_polygon_depth(const GPolygon* a, const GPolygon* b) {
    const auto z_range = [](const GPolygon* p) {
        // At least one point is read whatever the count says, because the range starts from
        // points[0].
        const int count = std::clamp(p->point_count, 1, SHAPE_POLYGON_MAX_POINTS);
        int32_t lo = p->points[0]->view.z;
        int32_t hi = lo;
        for (int i = 1; i < count; ++i) {
            lo = std::min(lo, p->points[static_cast<size_t>(i)]->view.z);
            hi = std::max(hi, p->points[static_cast<size_t>(i)]->view.z);
        }
        return std::array<int32_t, 2>{lo, hi};
    };
    const auto [min_a, max_a] = z_range(a);
    const auto [min_b, max_b] = z_range(b);
    // Returns 1 when a is the farther, which the sort puts first. The first two tests settle
    // ranges that do not overlap, and otherwise the farther far point decides: a at 10 to 50
    // against b at 20 to 40 gives 1. Equal far points give 0 either way round.
    if (min_a >= max_b && max_a > max_b) return 1;
    if (max_a <= min_b && min_a < min_b) return 0;
    return max_a > max_b ? 1 : 0;
}

// Prepares the element and returns its first polygon in drawing order, or null when there is
// nothing to draw. The set-up is done even then.
GPolygon* begin_shape_instance(ViewElement* element) {
    set_up_element(element);
    ViewInstance* instance = element->instance;
    if (instance == nullptr || instance->polygons == nullptr) return nullptr;
    const int o = viewer_octant(element);
    List*& order = instance->octant_orders[static_cast<size_t>(o)];
    // The reference stores the new order in the instance, so each octant is sorted once. After a
    // failed build the slot stays null, the chain keeps its present order, and the next call tries
    // again.
    if (order == nullptr) order = build_octant_order(instance, o);
    // Needed on every call, since the one chain may still be in the order of another octant.
    if (order != nullptr) relink_chain(instance, order);
    return instance->polygons;
}

int draw_view_polygon_cut(GPolygon* polygon, bool far_plane, PolygonEdgeCut cut) {
    // Plain polygons carry texture pairs through the passes too: the cut
    // keeps them alongside.
    const ClipPass cut_pass = {0, cut, cut};
    // The caller's cut runs between the depth plane and the sides. Its code of 0 sends it every
    // edge, as clip codes say nothing about an arbitrary cut.
    return draw_clipped(polygon, {far_plane ? far_pass : near_pass, cut_pass, x_pass, y_pass});
}

// Depth and radius matter only for shapes that cross a plane, where they decide once for all
// polygons whether the shape is near enough to subdivide.
int draw_shape_instance(ViewElement* element, int32_t depth, int32_t radius) {
    ViewInstance* instance = element->instance;
    if (begin_shape_instance(element) == nullptr) return 1;

    const uint32_t crossing = element->flags & ELEMENT_CROSSING_BITS;
    if (crossing == 0) {
        draw_view_polygons(instance->polygons);
        return 1;
    }
    const bool near_viewer = near_the_viewer(depth, radius);
    for (GPolygon* p = instance->polygons; p != nullptr; p = p->next) {
        draw_crossing_polygon(p, crossing, near_viewer);
    }
    return 1;
}

// Returns 0 without a polygon, when an uncrossed one has a point outside the view, or when the
// clipping path finds it turned away; a subdivider's own result is passed on.
int draw_polygon_element(ViewElement* element, int32_t depth, int32_t radius) {
    set_up_element(element);
    vertex_lighting.recompute = true;
    GPolygon* p = element->polygon;
    if (p == nullptr) return 0;
    const uint32_t crossing = element->flags & ELEMENT_CROSSING_BITS;
    // Only textured polygons are ever subdivided, and only while the driver
    // does not correct perspective itself.
    const bool may_subdivide =
        !driver_corrects_perspective() && p->texture != nullptr && polygon_subdivider != nullptr;
    if (crossing == 0) return draw_unclipped(p) == Drawn::ok ? 1 : 0;
    if ((crossing & ELEMENT_CROSSES_NEAR) != 0) {
        // Unlike a shape's polygons, a single polygon that crosses the near plane goes to the
        // subdivider whatever its depth and radius.
        return may_subdivide ? polygon_subdivider(p) : draw_view_polygons_clip_near(p);
    }
    if ((crossing & ELEMENT_CROSSES_FAR) != 0) return draw_view_polygons_clip_far(p);
    if (may_subdivide && near_the_viewer(depth, radius)) return polygon_subdivider(p);
    return draw_view_polygons_clip_sides(p);
}
