// Projection and view frustum.
#include "dunmoss/scene/projection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "dunmoss/maths/matrix.h"

namespace {

// Offsets at depth 4096 view units (in 4096 per view unit) searched for the
// window edges.
constexpr int32_t EDGE_SEARCH = 0x2000000;
constexpr int32_t DEPTH_ONE = 0x1000000;  // 4096 view units, 4096 per unit

// Stops at the 32-bit limits instead of wrapping, so a far-off point keeps its sign and stays
// outside the window.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The largest offset at depth 4096 view units whose dividing projection
// stays inside the edge: toward hi from 0, accepting screen positions on the
// inner side of the edge. A screen y runs against the offset.
int32_t bisect_edge(int32_t centre, int32_t edge, int32_t divisor, int32_t hi, bool screen_y,
                    bool edge_is_max) {
    int32_t lo = 0;
    int32_t last = centre;
    // lo is the last accepted offset. When the centre already lies on or past the edge the loop
    // does not run and 0 comes back, a plane straight along the view axis. Landing exactly on the
    // edge ends the search early.
    for (int i = 0; i < 32 && (edge_is_max ? last < edge : last > edge); ++i) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t step = mid / divisor;
        const int32_t s = screen_y ? centre - step : centre + step;
        if (edge_is_max ? s <= edge : s >= edge) {
            lo = mid;
            last = s;
        } else {
            hi = mid;
        }
    }
    // In the default projection the right edge is 2559, the centre 1282 and the divisor 16384, so
    // a step of 1277 is wanted and the search ends at 1277 * 16384 = 20922368.
    return lo;
}

// (a, b) of the direction (offset >> 12, 4096).
void set_plane_direction(SidePlane& plane, int32_t offset) {
    // The shift drops the 12 extra bits: 20922368 becomes 5108, the length is about 6547, and the
    // direction comes out as a = 3195, b = 2562.
    const double across = offset >> 12;
    const double len = std::sqrt(across * across + 4096.0 * 4096.0);
    if (len <= 0.0) return;
    plane.a = static_cast<int32_t>(across * 4096.0 / len);
    plane.b = static_cast<int32_t>(4096.0 * 4096.0 / len);
}

void compute_side_planes(Projection& p) {
    // The value the dividing projection divides by at a depth of 4096 view units, so the planes
    // agree with the window test in place_on_screen.
    const int32_t divisor = std::max(DEPTH_ONE / p.zoom1024, 1);
    set_plane_direction(p.right_plane,
                        bisect_edge(p.centre_qx, p.right, divisor, EDGE_SEARCH, false, true));
    set_plane_direction(p.left_plane,
                        bisect_edge(p.centre_qx, p.left, divisor, -EDGE_SEARCH, false, false));
    set_plane_direction(p.top_plane,
                        bisect_edge(p.centre_qy, p.top, divisor, EDGE_SEARCH, true, false));
    set_plane_direction(p.bottom_plane,
                        bisect_edge(p.centre_qy, p.bottom, divisor, -EDGE_SEARCH, true, true));
    const SidePlane& l = p.left_plane;
    const SidePlane& r = p.right_plane;
    const SidePlane& t = p.top_plane;
    const SidePlane& b = p.bottom_plane;
    // Each normal is (a, b) given a quarter turn towards the view axis. The left and bottom a are
    // zero or negative, the right and top ones zero or positive, hence the opposite signs within
    // each pair.
    p.left_plane.normal = {l.b, 0, -l.a};
    p.right_plane.normal = {-r.b, 0, r.a};
    p.top_plane.normal = {0, -t.b, t.a};
    p.bottom_plane.normal = {0, b.b, -b.a};
}

void set_zoom_values(Projection& p, float zoom) {
    zoom = std::clamp(zoom, VIEW_ZOOM_MIN, VIEW_ZOOM_MAX);
    const auto n = static_cast<int32_t>(zoom);
    const int32_t k = n < 2 ? 0 : static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(n))) - 1;
    const auto power = static_cast<double>(int64_t{1} << k);
    p.zoom = zoom;
    // Close to a power of two the division by zoom * 1024 can be a shift: zoom 4 gives class 2 and
    // a shift of 12, the same as dividing by 4096.
    if (std::fabs(static_cast<double>(zoom) - power) < 0.01) {
        p.zoom_class = k;
        p.zoom_shift = k + 10;
        p.shifting = true;
    } else {
        const auto m = static_cast<int32_t>(static_cast<double>(zoom) + 0.5);
        p.zoom_class = m < 2 ? 0 : m < 3 ? 1 : m < 6 ? 2 : m < 12 ? 3 : m < 24 ? 4 : 5;
        p.zoom_shift = p.zoom_class + 10;
        p.shifting = false;
    }
    p.zoom256 = static_cast<int32_t>(static_cast<double>(zoom) * 256.2);
    p.zoom1024 = std::max(static_cast<int32_t>(static_cast<double>(zoom) * 1024.8), 1);
}

// The default screen of 640 x 480 pixels at zoom 1 with the dividing
// projection, until the graphics set-up places the projection.
Projection initial_projection() {
    Projection p{};
    p.centre_x = 320;
    p.centre_y = 240;
    p.centre_qx = 4 * 320 + 2;
    p.centre_qy = 4 * 240 + 2;
    p.right = 4 * 639 + 3;
    p.bottom = 4 * 479 + 3;
    set_zoom_values(p, 1.0f);
    // Has to follow set_zoom_values, which turns shifting on for a zoom of 1.
    p.shifting = false;
    p.near_scaled = 500 << 12;
    // Kept divided by 256 to match the z >> 8 it is compared with; 1024000 * 4096 would not fit in
    // 32 bits.
    p.far_scaled = (1024000 >> 8) << 12;
    compute_side_planes(p);
    return p;
}

// Screen position, depth and side clip codes of a point at or beyond the
// near plane, its view position divided by k.
void place_on_screen(const Projection& p, ViewPoint* point, int32_t k) {
    // k must be at least 1. At zoom 1, with x = 100 and z = 1000 view units, k is 4000 and the
    // point lands 409600 / 4000 = 102 quarter pixels right of the centre.
    point->screen_x = saturate(int64_t{point->view.x / k} + p.centre_qx);
    point->screen_y = saturate(int64_t{p.centre_qy} - point->view.y / k);
    point->depth = point->view.z >> 12;
    if (point->screen_x < p.left || point->screen_x > p.right) point->clip_code |= CLIP_X;
    if (point->screen_y < p.top || point->screen_y > p.bottom) point->clip_code |= CLIP_Y;
}

}  // namespace

Projection view_projection = initial_projection();

void set_view_centre(int x, int y) {
    view_projection.centre_x = x;
    view_projection.centre_y = y;
    view_projection.centre_qx = saturate(int64_t{4} * x + 2);
    view_projection.centre_qy = saturate(int64_t{4} * y + 2);
    // The edge search starts from the centre, so a change to the centre, the window or the zoom
    // has to be followed by this call.
    compute_side_planes(view_projection);
}

void set_projection_window(int left, int right, int top, int bottom) {
    Projection& p = view_projection;
    p.left = saturate(int64_t{4} * left);
    p.top = saturate(int64_t{4} * top);
    p.right = saturate(int64_t{4} * right + 3);
    p.bottom = saturate(int64_t{4} * bottom + 3);
    compute_side_planes(p);
    graphics_ops.set_3d_window(p.left, p.top, p.right, p.bottom, graphics_state.min_near_distance,
                               graphics_state.far_distance);
}

void set_view_zoom(float zoom) {
    set_zoom_values(view_projection, zoom);
    compute_side_planes(view_projection);
}

float get_view_zoom() { return static_cast<float>(view_projection.zoom256) / 256.0f; }

void set_projection_depth_limits(int32_t near_scaled, int32_t far_scaled) {
    view_projection.near_scaled = near_scaled;
    view_projection.far_scaled = far_scaled;
}

void project_view_point(ViewPoint* point) {
    const Projection& p = view_projection;
    point->clip_code = 0;
    point->stamp = static_cast<int32_t>(graphics_state.frame_counter);

    const Matrix& m = *current_matrix();
    const Vector& l = point->local;
    // The local position as a row vector times the rotation, plus the translation stored after it.
    // The sum is made in 64 bits and limited once at the end.
    auto row_times = [&](int j) {
        return saturate(int64_t{l.x} * m.m[j] + int64_t{l.y} * m.m[3 + j] +
                        int64_t{l.z} * m.m[6 + j] + m.m[MATRIX_ROTATION_SIZE + j]);
    };
    point->view = {row_times(0), row_times(1), row_times(2)};
    const int32_t z = point->view.z;
    if (z < p.near_scaled) {
        // Screen position and depth keep their earlier values for such a point and must not be
        // read.
        point->clip_code = CLIP_NEAR;
        return;
    }
    if ((z >> 8) > p.far_scaled) point->clip_code = CLIP_FAR;

    // z is at least the near value here but can still be below one divisor
    // when the element's shift is large: a divisor of 0 is raised to 1.
    place_on_screen(p, point, std::max(p.shifting ? z >> p.zoom_shift : z / p.zoom1024, 1));
}

void project_view_position(ViewPoint* point) {
    const Projection& p = view_projection;
    point->clip_code = 0;
    point->stamp = static_cast<int32_t>(graphics_state.frame_counter);
    const int32_t z = point->view.z;
    if (z < p.near_scaled) {
        point->clip_code = CLIP_NEAR;
        return;
    }
    place_on_screen(p, point, std::max(z / std::max(p.zoom1024, 1), 1));
}

int64_t side_value_x(int64_t x, int64_t z) {
    const Projection& p = view_projection;
    // For z >= 0 a point with x <= 0 cannot be outside the right plane, so one plane is enough.
    // With the default window x = z = 1000 gives 1000 * 3195 - 1000 * 2562 = 633000, about 154
    // units inside.
    if (x <= 0) return x * p.left_plane.b - z * p.left_plane.a;
    return z * p.right_plane.a - x * p.right_plane.b;
}

int64_t side_value_y(int64_t y, int64_t z) {
    const Projection& p = view_projection;
    if (y <= 0) return y * p.bottom_plane.b - z * p.bottom_plane.a;
    return z * p.top_plane.a - y * p.top_plane.b;
}
