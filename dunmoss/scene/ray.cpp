// Ray tests against the view's elements.
#include "dunmoss/scene/ray.h"

#include <algorithm>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/view.h"

namespace {

enum class Faces { front, back, both };

struct Mode {
    Faces faces;
    bool first_hit;
};

struct Wide {
    int64_t x, y, z;
};

// A crossing: where (in the plane's units, with 12 extra bits), how far
// along the direction, and which side the segment came from.
struct Crossing {
    Wide point;
    int64_t t;
    int side;  // +1 front, -1 back, 0 none
};

struct Hit {
    Vector point;
    Vector normal;
    int side;
};

constexpr int32_t FINE_RADIUS_LIMIT = 30000;

int64_t dot(const Vector& a, const Wide& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Wide wide(const Vector& v) { return {v.x, v.y, v.z}; }
int64_t approx(const Wide& v) { return view_approx_length(v.x, v.y, v.z); }
int64_t shift_right(int64_t v, int s) { return v >> std::clamp(s, 0, 62); }

Vector narrow(const Wide& v) { return {view_saturate(v.x), view_saturate(v.y), view_saturate(v.z)}; }

// A crossing is a front one when the direction runs against the normal. The back side needs a den
// of 4096 or more, and a negative den shifts down to -1 or less, so den >> 12 in cross_plane is
// never 0. Values from 0 to 4095 count as parallel.
int side_of(int64_t den, Faces faces) {
    if (den < 0 && faces != Faces::back) return 1;
    if (den >= 4096 && faces != Faces::front) return -1;
    return 0;
}

// p is the start relative to a point of the plane. With n = (0, 0, 4096), p = (0, 0, 100) and d =
// (0, 0, -4096), den >> 12 is -4096, num is 409600 + 1024 and t is 100, which puts the crossing at
// z = 0.
Crossing cross_plane(const Vector& n, const Wide& p, const Vector& d, Faces faces) {
    const Wide p12 = {p.x * 4096, p.y * 4096, p.z * 4096};
    const int64_t den = dot(n, wide(d));
    const int side = side_of(den, faces);
    if (side == 0) return {p12, 0, 0};
    int64_t num = dot(n, p);
    // A quarter unit away from zero, so that the truncating division does not come out one short
    // when rounding in the normal left num slightly small.
    if (num > 0) num += 1024;
    if (num < 0) num -= 1024;
    const int64_t t = -(num / (den >> 12));
    return {{p12.x + t * d.x, p12.y + t * d.y, p12.z + t * d.z}, t, side};
}

// Point in polygon in the plane that drops the normal's largest axis. The
// coarse form brings differences down by 4 bits first; products are wide.
bool inside_polygon(const GPolygon* polygon, const Wide& h, bool coarse) {
    const Vector& n = polygon->normal;
    const int64_t ax = std::abs(int64_t{n.x}), ay = std::abs(int64_t{n.y}), az = std::abs(int64_t{n.z});
    int drop = 2;  // 0 x, 1 y, 2 z
    if (ay < ax) {
        drop = ax >= az ? 0 : 2;
    } else {
        drop = ay >= az ? 1 : 2;
    }
    const auto component = [](const Wide& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    const int i = drop == 0 ? 1 : 0;  // the plane's two axes, in order
    const int j = drop == 2 ? 1 : 2;
    const int s = coarse ? 4 : 0;
    const int count = std::clamp(polygon->point_count, 0, SHAPE_POLYGON_MAX_POINTS);
    // h has to lie on the inner side of each edge, which settles the question for convex polygons
    // only. The modulo closes the outline from the last point to the first.
    for (int k = 0; k < count; ++k) {
        const ViewPoint* pa = polygon->points[static_cast<size_t>(k)];
        const ViewPoint* pb = polygon->points[static_cast<size_t>((k + 1) % count)];
        if (pa == nullptr || pb == nullptr) return false;
        const Wide a = wide(pa->local), b = wide(pb->local);
        const __int128 ei = (component(b, i) - component(a, i)) >> s, ej = (component(b, j) - component(a, j)) >> s;
        const __int128 hi = (component(h, i) - component(a, i)) >> s, hj = (component(h, j) - component(a, j)) >> s;
        // The sign of c tells on which side of the edge h lies. With z dropped and a positive
        // normal, the edge (0, 0) to (10, 0) gives 30 for h = (2, 3), inside, and -10 for (2, -1),
        // outside. A c of 0, on the edge, counts as inside.
        const __int128 c = ei * hj - ej * hi;
        const int32_t nd = drop == 0 ? n.x : drop == 1 ? n.y : n.z;
        // Dropping y turns the remaining plane (x, z) the other way round.
        const bool outside = drop == 1 ? (nd <= 0 ? c < 0 : c > 0) : (nd <= 0 ? c > 0 : c < 0);
        if (outside) return false;
    }
    return true;
}

Wide offset_from(const Vector& start, const Vector& position, int s) {
    return {shift_right(int64_t{start.x} - position.x, s), shift_right(int64_t{start.y} - position.y, s),
            shift_right(int64_t{start.z} - position.z, s)};
}

// Undoes offset_from except for the bits its shift dropped: with s = 2 an offset of 103 becomes 25
// and comes back as 100.
Vector back_to_world(const Vector& position, const Wide& local, int s) {
    const int sh = std::clamp(s, 0, 31);
    return narrow({position.x + (local.x << sh), position.y + (local.y << sh), position.z + (local.z << sh)});
}

bool test_polygon_element(const ViewElement* e, const Vector& start, const Vector& d, Faces faces, Hit& out) {
    const GPolygon* polygon = e->polygon;
    if (polygon == nullptr) return false;
    const int s = e->shift;
    const Wide q = offset_from(start, e->position, s);
    // The radius is measured around e->offset, so the crossing is worked out relative to it and
    // the offset is added back for h, which must be in the frame of the polygon's points. No
    // matrix is applied: points and normal are taken along the world axes.
    const Wide p = {q.x - e->offset.x, q.y - e->offset.y, q.z - e->offset.z};
    const int64_t r = shift_right(e->radius, s);
    const Crossing c = cross_plane(polygon->normal, p, d, faces);
    // A t of 0 or less is a crossing at or behind the start. The radius test drops distant
    // crossings before the edge-by-edge one; the length is left to the callers.
    if (c.side == 0 || c.t <= 0 || approx(c.point) >= (r << 12)) return false;
    const Wide h = {e->offset.x + (c.point.x >> 12), e->offset.y + (c.point.y >> 12), e->offset.z + (c.point.z >> 12)};
    if (!inside_polygon(polygon, h, r > FINE_RADIUS_LIMIT)) return false;
    out = {back_to_world(e->position, h, s), polygon->normal, c.side};
    return true;
}

// The segment must reach the element's sphere when it starts outside it.
bool reaches_sphere(const Wide& q, const Vector& d, int64_t r) {
    const Vector qn = narrow(q);
    if (r >= approx(q)) return true;
    Vector u = qn;
    vector_normalise(u);
    // The plane through the sphere's centre that faces the start stands in for the sphere: it must
    // be crossed ahead of the start, closer to the centre than r.
    const Crossing c = cross_plane(u, q, d, Faces::front);
    return c.side != 0 && c.t > 0 && approx(c.point) < (r << 12);
}

int32_t distance_between(const Vector& a, const Vector& b) {
    Vector delta{};
    return vector_delta_length(a, b, delta);
}

// Shape instance: 1 for the first hit, else the nearest hit's distance; 0
// for none.
int32_t test_shape_instance(const ViewElement* e, const Vector& start, const Vector& d, Mode mode, Hit& out) {
    const int s = e->shift;
    const Wide q = offset_from(start, e->position, s);
    if (!reaches_sphere(q, d, shift_right(e->radius, s))) return 0;
    const Matrix* m = e->matrix != nullptr ? e->matrix : &identity_matrix;
    Vector ql{}, dl{};
    // Start and direction are turned into the instance's own axes once, so the polygons can be
    // tested as stored; vector_times_matrix below turns the hit and its normal back.
    matrix_times_vector(narrow(q), ql, m);
    matrix_times_vector(d, dl, m);
    int32_t best = 0;
    for (GPolygon* polygon = e->instance->polygons; polygon != nullptr; polygon = polygon->next) {
        Vector centre{};
        const int64_t pr = polygon_bounds(polygon, centre, nullptr, nullptr);
        const Wide p = {int64_t{ql.x} - centre.x, int64_t{ql.y} - centre.y, int64_t{ql.z} - centre.z};
        const Crossing c = cross_plane(polygon->normal, p, dl, mode.faces);
        if (c.side == 0 || c.t <= 0 || approx(c.point) >= (pr << 12)) continue;
        const Wide h = {centre.x + (c.point.x >> 12), centre.y + (c.point.y >> 12), centre.z + (c.point.z >> 12)};
        if (!inside_polygon(polygon, h, false)) continue;
        Vector hw{}, nw{};
        vector_times_matrix(narrow(h), hw, m);
        vector_times_matrix(polygon->normal, nw, m);
        const Hit hit = {back_to_world(e->position, wide(hw), s), nw, c.side};
        if (mode.first_hit) {
            out = hit;
            // Not a distance: test_element measures that from the hit point in this mode.
            return 1;
        }
        const int32_t distance = distance_between(start, hit.point);
        // A best of 0 stands for no hit yet, so the first one is taken whatever its distance.
        if (best == 0 || distance < best) {
            best = distance;
            out = hit;
        }
    }
    return best;
}

int32_t test_group(const ViewElement* e, const Vector& start, const Vector& d, int32_t length, Mode mode, Hit& out) {
    // Starting from the length drops hits at or beyond it, and side stays 0 until a nearer one is
    // found.
    int32_t best = length;
    int side = 0;
    // The children node is the ring's head and is not read as an element: the walk starts after it
    // and ends on coming back to it.
    for (ListNode* n = e->instance->children->next; n != e->instance->children; n = n->next) {
        const auto* child = reinterpret_cast<const ViewElement*>(n->item);
        Hit hit{};
        if (child->kind != E_POLYGON || !test_polygon_element(child, start, d, mode.faces, hit)) continue;
        const int32_t distance = distance_between(start, hit.point);
        if (distance >= best) continue;
        best = distance;
        side = hit.side;
        out = hit;
        if (mode.first_hit) break;
    }
    return side == 0 ? 0 : best * side;
}

int32_t test_element(ViewElement* e, const Vector& start, const Vector& d, int32_t length, Vector& hit_point,
                     Vector* normal, Mode mode) {
    // Cleared before the tests so that a miss leaves zeros; the normal is written only on a hit.
    hit_point = {0, 0, 0};
    if (e == nullptr || (e->flags & ELEMENT_NO_REACH) != 0) return 0;
    Hit hit{};
    int32_t result = 0;
    if (e->kind == E_SHAPE) {
        int32_t distance = test_shape_instance(e, start, d, mode, hit);
        if (distance == 0) return 0;
        // In this mode test_shape_instance returned 1, so the real distance is needed before the
        // length test and the sign.
        if (mode.first_hit) distance = distance_between(start, hit.point);
        if (distance >= length) return 0;
        result = distance * hit.side;
    } else if (e->kind == E_GROUP) {
        result = test_group(e, start, d, length, mode, hit);
        if (result == 0) return 0;
    } else {
        return 0;
    }
    hit_point = hit.point;
    if (normal != nullptr) *normal = hit.normal;
    return result;
}

// The buckets the segment can reach: around the start's bucket by the
// view's reach and the length.
std::array<int32_t, 2> bucket_span(const Vector& start, int32_t length) {
    const int rs = view_state.range_shift;
    const Vector& v = view_state.viewer_position;
    const int64_t from_viewer = view_approx_length(int64_t{start.x} - v.x, int64_t{start.y} - v.y, int64_t{start.z} - v.z);
    const int64_t highest = view_state.highest_bucket;
    // With rs = 10 a start 5000 from the viewer falls in bucket (5000 >> 10) + 1 = 5. A reach of
    // 2000 and a length of 3000 widen that by 1 + 2 either way, so buckets 2 to 8 are searched, or
    // up to the highest if that is lower.
    const int64_t b = std::clamp<int64_t>(shift_right(from_viewer, rs) + 1, 1, std::max<int64_t>(highest, 1));
    const int64_t w = shift_right(view_state.reach, rs) + shift_right(std::max(length, 0), rs);
    // When highest_bucket is 0 the span runs from 1 to 0 and the caller's loop does nothing.
    return {static_cast<int32_t>(std::max<int64_t>(1, b - w)), static_cast<int32_t>(std::min(highest, b + w))};
}

}  // namespace

ViewElement* ray_test_view(const Vector& start, const Vector& direction, int32_t length, Vector& hit,
                           Vector* normal) {
    ViewElement* best = nullptr;
    int32_t best_distance = length;
    Hit best_hit{{0, 0, 0}, {0, 0, 0}, 0};
    const std::array<int32_t, 2> span = bucket_span(start, length);
    for (int32_t b = span[0]; b <= span[1]; ++b) {
        ViewElement* head = view_state.buckets[static_cast<size_t>(b)];
        if (head == nullptr) continue;
        ViewElement* e = head;
        // Each bucket is a ring and head is not null here, so testing at the end visits head first
        // and stops on returning to it.
        do {
            if ((e->flags & ELEMENT_NO_REACH) == 0) {
                Hit h{};
                int32_t distance = 0;
                if (e->kind == E_POLYGON && test_polygon_element(e, start, direction, Faces::front, h)) {
                    distance = distance_between(start, h.point);
                } else if (e->kind == E_SHAPE) {
                    distance = test_shape_instance(e, start, direction, {Faces::front, false}, h);
                }
                // A distance of 0 means no hit. The strict comparison keeps the earlier element on
                // a tie and drops hits at the length or beyond, where best_distance starts.
                if (distance > 0 && distance < best_distance) {
                    best_distance = distance;
                    best = e;
                    best_hit = h;
                }
            }
            e = e->next;
        } while (e != head);
    }
    hit = best_hit.point;
    if (normal != nullptr && best != nullptr) *normal = best_hit.normal;
    return best;
}

int32_t ray_test_element(ViewElement* element, const Vector& start, const Vector& direction, int32_t length,
                         Vector& hit, Vector* normal, int first_hit) {
    return test_element(element, start, direction, length, hit, normal, {Faces::both, first_hit != 0});
}

int32_t ray_test_element_front(ViewElement* element, const Vector& start, const Vector& direction,
                               int32_t length, Vector& hit, Vector* normal, int first_hit) {
    return test_element(element, start, direction, length, hit, normal, {Faces::front, first_hit != 0});
}

int32_t ray_test_element_back(ViewElement* element, const Vector& start, const Vector& direction,
                              int32_t length, Vector& hit, Vector* normal, int first_hit) {
    // Hits come back negative from this one, so a caller has to compare with 0 and not look for a
    // positive value.
    return test_element(element, start, direction, length, hit, normal, {Faces::back, first_hit != 0});
}
