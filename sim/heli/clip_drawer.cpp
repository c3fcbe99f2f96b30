// The clip-plane shape drawer.
#include "sim/heli/clip_drawer.h"

#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/clip.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"

namespace {

// The plane of the instance being drawn, in view space: the normal turned
// by the viewer's rotation, the distance taken to the viewer.
struct ViewPlane {
    int64_t x, y, z;
    int64_t d;
};

ViewPlane cut{0, 4096, 0, 0};

constexpr int MAX_HALVINGS = 12;
constexpr int64_t CLOSE_ENOUGH = 19;  // world units

struct Wide {
    int64_t x, y, z;
};

// World units (relative to the viewer, turned) of a view position held with
// 4096 per view unit of 2^shift world units.
Wide to_world(const Wide& v, int shift) {
    if (shift <= 12) return {v.x >> (12 - shift), v.y >> (12 - shift), v.z >> (12 - shift)};
    const int up = shift - 12 > 20 ? 20 : shift - 12;
    return {v.x * (int64_t{1} << up), v.y * (int64_t{1} << up), v.z * (int64_t{1} << up)};
}

int64_t distance_of(const Wide& view, int shift) {
    const Wide w = to_world(view, shift);
    return cut.d + ((cut.x * w.x + cut.y * w.y + cut.z * w.z) >> 12);
}

Wide wide(const Vector& v) { return {v.x, v.y, v.z}; }

Wide middle(const Wide& a, const Wide& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }

bool colour_word_zero(const sColour& c) { return c.red == 0 && c.green == 0 && c.blue == 0 && c.alpha == 0; }

}  // namespace

void set_view_clip_plane(const int32_t* plane) {
    if (plane == nullptr) return;
    const Vector normal{plane[0], plane[1], plane[2]};
    Vector turned{0, 0, 0};
    // World to viewer axes: each row of the viewer's matrix is one of its axes.
    matrix_times_vector(normal, turned, &view_state.viewer_matrix);
    const Vector& eye = view_state.viewer_position;
    const int64_t along = int64_t{plane[0]} * eye.x + int64_t{plane[1]} * eye.y + int64_t{plane[2]} * eye.z;
    cut = {turned.x, turned.y, turned.z, plane[3] + (along >> 12)};
}

int64_t view_clip_distance(const ViewPoint& point) { return distance_of(wide(point.view), point.shift); }

int clip_edge_at_plane(ViewPoint*& a, ViewPoint*& b, TexturePair*& pair_a, TexturePair*& pair_b) {
    const int64_t da = view_clip_distance(*a);
    const int64_t db = view_clip_distance(*b);
    if (da < 0 && db < 0) return CLIP_EDGE_DROPPED;
    if (da >= 0 && db >= 0) return CLIP_EDGE_START;

    // Bisection from the two ends toward the crossing, the texture pair
    // alongside.
    Wide low = wide(a->view), high = wide(b->view);  // low keeps a's side
    int64_t low_u = pair_a != nullptr ? pair_a->u : 0, low_v = pair_a != nullptr ? pair_a->v : 0;
    int64_t high_u = pair_b != nullptr ? pair_b->u : 0, high_v = pair_b != nullptr ? pair_b->v : 0;
    const bool a_below = da < 0;
    Wide at = middle(low, high);
    int64_t u = (low_u + high_u) / 2, v = (low_v + high_v) / 2;
    for (int i = 0; i < MAX_HALVINGS; ++i) {
        at = middle(low, high);
        u = (low_u + high_u) / 2, v = (low_v + high_v) / 2;
        const int64_t d = distance_of(at, a->shift);
        if (std::llabs(d) <= CLOSE_ENOUGH) break;
        if ((d < 0) == a_below) {
            low = at, low_u = u, low_v = v;
        } else {
            high = at, high_u = u, high_v = v;
        }
    }

    ViewPoint* crossing = take_clip_point();
    TexturePair* pair = take_clip_pair();
    if (crossing == nullptr || pair == nullptr) return CLIP_EDGE_DROPPED;
    *crossing = *a;  // frame stamp, light, flags and shift of the first end
    crossing->view = {view_saturate(at.x), view_saturate(at.y), view_saturate(at.z)};
    project_view_position(crossing);
    *pair = {static_cast<int32_t>(u), static_cast<int32_t>(v)};
    if (a_below) {
        a = crossing;
        pair_a = pair;
        return CLIP_EDGE_START;
    }
    b = crossing;
    pair_b = pair;
    return CLIP_EDGE_BOTH;
}

int draw_clipped_shape(ViewElement* instance, int32_t, const int32_t* plane) {
    if (instance == nullptr || plane == nullptr) return 1;
    set_view_clip_plane(plane);
    const bool far_plane = (instance->flags & ELEMENT_CROSSES_FAR) != 0;
    for (GPolygon* p = begin_shape_instance(instance); p != nullptr; p = p->next) {
        if (colour_word_zero(p->colour)) continue;
        draw_view_polygon_cut(p, far_plane, clip_edge_at_plane);
    }
    return 1;
}

int draw_owner_clipped_shape(ViewElement* element, int32_t depth, int32_t radius) {
    if (element == nullptr) return 1;
    const auto* plane = reinterpret_cast<const int32_t*>(send1(element->owner, getsym("get_clip_plane")));
    if (plane == nullptr) return draw_shape_instance(element, depth, radius);
    return draw_clipped_shape(element, radius, plane);
}
