// The polygon and line clipper.
#include "dunmoss/scene/clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "dunmoss/scene/projection.h"
#include "dunmoss/maths/vector.h"

namespace {

// Cuts polygon edges and lines at the near and far planes and at the four sides of the window. For
// a polygon edge, a clipper judges where the two ends lie, takes a new corner from the shared
// pools where the edge crosses, and redirects the caller's pointers to it, leaving the given
// points untouched. Lines are changed in place and use no pool. Depth cuts have to come before
// side cuts, because they project the new point and set its window bits. Pool entries hold until
// the pools are reset, and view_projection must be set up beforehand.
struct ClipPools {
    std::array<ViewPoint, CLIP_POOL_SIZE> points;
    std::array<TexturePair, CLIP_POOL_SIZE> pairs;
    std::array<sColour, CLIP_POOL_SIZE> colours;
    int point_count;
    int pair_count;
    int colour_count;
    bool exhausted;
};

ClipPools pools{};

struct Wide {
    int64_t x, y, z;
};

// Limits a 64-bit result to the int32_t range, so that an overflowing coordinate stops at the end
// of the range and keeps its sign instead of wrapping.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

Wide widen(const Vector& v) { return {v.x, v.y, v.z}; }

Vector narrow(const Wide& w) { return {saturate(w.x), saturate(w.y), saturate(w.z)}; }

int32_t frame_stamp() { return static_cast<int32_t>(graphics_state.frame_counter); }

// Hands out the next slot without clearing it: the slot may still hold what its last user stored,
// so the taker has to fill in every field.
ViewPoint* take_point() {
    if (pools.point_count >= CLIP_POOL_SIZE) {
        pools.exhausted = true;
        return nullptr;
    }
    return &pools.points[static_cast<size_t>(pools.point_count++)];
}

TexturePair* take_pair() {
    if (pools.pair_count >= CLIP_POOL_SIZE) {
        pools.exhausted = true;
        return nullptr;
    }
    return &pools.pairs[static_cast<size_t>(pools.pair_count++)];
}

sColour* take_colour() {
    if (pools.colour_count >= CLIP_POOL_SIZE) {
        pools.exhausted = true;
        return nullptr;
    }
    return &pools.colours[static_cast<size_t>(pools.colour_count++)];
}

}  // namespace

ViewPoint* take_clip_point() { return take_point(); }
TexturePair* take_clip_pair() { return take_pair(); }

namespace {

// ---- the window ------------------------------------------------------------

// What the side clippers need of one screen axis.
struct Axis {
    int32_t ViewPoint::*screen;  // the coordinate clipped
    int32_t ViewPoint::*other;   // the coordinate interpolated
    int32_t low, high;           // window edges, quarter pixels, both inside
    const SidePlane* low_plane;  // the plane through the low edge
    const SidePlane* high_plane;
    uint8_t code;        // the clip bit of this axis
    uint8_t other_code;  // the clip bit of the other axis
    int32_t other_low, other_high;
};

Axis x_axis() {
    const Projection& p = view_projection;
    return {&ViewPoint::screen_x,
            &ViewPoint::screen_y,
            p.left,
            p.right,
            &p.left_plane,
            &p.right_plane,
            CLIP_X,
            CLIP_Y,
            p.top,
            p.bottom};
}

// Screen y grows downwards: the top edge is the low one and its plane holds
// the points of large view y.
Axis y_axis() {
    const Projection& p = view_projection;
    return {&ViewPoint::screen_y,
            &ViewPoint::screen_x,
            p.top,
            p.bottom,
            &p.top_plane,
            &p.bottom_plane,
            CLIP_Y,
            CLIP_X,
            p.left,
            p.right};
}

bool outside(int32_t value, int32_t low, int32_t high) { return value < low || value > high; }

uint8_t window_code(int32_t screen_x, int32_t screen_y) {
    const Projection& p = view_projection;
    uint8_t code = 0;
    if (outside(screen_x, p.left, p.right)) code |= CLIP_X;
    if (outside(screen_y, p.top, p.bottom)) code |= CLIP_Y;
    return code;
}

// The dividing projection's divisor for a view z; never 0.
int64_t divisor_for(int64_t z) {
    return std::max<int64_t>(z / std::max(view_projection.zoom1024, 1), 1);
}

// Screen position, depth and window bits of a point on the near or far plane.
void project_on_plane(ViewPoint& point) {
    const int64_t k = divisor_for(point.view.z);
    point.screen_x = saturate(point.view.x / k + view_projection.centre_qx);
    point.screen_y = saturate(view_projection.centre_qy - point.view.y / k);
    point.depth = point.view.z >> 12;
    point.clip_code = window_code(point.screen_x, point.screen_y);
    point.stamp = frame_stamp();
}

// The decisions shared by every side clipper. cut(replace_p, edge, plane)
// replaces P (toward Q) or Q (toward P) by the point where the edge crosses
// the window edge, and fails only when a pool is full.
template <typename Cut>
int clip_side_edge(ViewPoint*& p, ViewPoint*& q, const Axis& a, Cut cut) {
    // Reads through p and q when called, so the tests after a cut see the replaced point.
    const auto at = [&a](const ViewPoint* point) { return point->*a.screen; };
    if (at(q) < at(p)) {
        if (at(p) > a.high) {
            // A Q exactly on the edge is dropped as well, because the next edge emits it as its
            // own start.
            if (at(q) >= a.high) return CLIP_EDGE_DROPPED;
            if (!cut(true, a.high, *a.high_plane)) return CLIP_EDGE_DROPPED;
        }
        if (at(q) < a.low) {
            if (at(p) < a.low) return CLIP_EDGE_DROPPED;
            // P touches the window at this one point, so it is kept and no exit point is made on
            // top of it.
            if (at(p) == a.low) return CLIP_EDGE_START;
            if (!cut(false, a.low, *a.low_plane)) return CLIP_EDGE_DROPPED;
            return CLIP_EDGE_BOTH;
        }
    } else {
        if (at(p) < a.low) {
            if (at(q) <= a.low) return CLIP_EDGE_DROPPED;
            if (!cut(true, a.low, *a.low_plane)) return CLIP_EDGE_DROPPED;
        }
        if (at(q) > a.high) {
            if (at(p) > a.high) return CLIP_EDGE_DROPPED;
            if (at(p) == a.high) return CLIP_EDGE_START;
            if (!cut(false, a.high, *a.high_plane)) return CLIP_EDGE_DROPPED;
            return CLIP_EDGE_BOTH;
        }
    }
    return CLIP_EDGE_START;
}

// Whether the shift right by 12 turned a component that was not 0 into 0.
bool lost_by_shift(const Wide& full, const Vector& shifted) {
    return (shifted.x == 0 && full.x != 0) || (shifted.y == 0 && full.y != 0) ||
           (shifted.z == 0 && full.z != 0);
}

// t counts in 4096ths: from 200 to 100 with t at 1024 the step is -102400 >> 12 = -25, giving 175.
uint8_t lerp_byte(uint8_t e, uint8_t f, int32_t t) {
    return static_cast<uint8_t>(e + (((f - e) * t) >> 12));
}

int32_t lerp_fixed(int32_t e, int32_t f, int32_t t) {
    return saturate(e + (((int64_t{f} - e) * t) >> 12));
}

// The point where the edge from E (replaced) to F crosses a side plane,
// found in view space; texture pair and colour follow by the same fraction.
ViewPoint* view_side_point(const ViewPoint& e, const ViewPoint& f, const TexturePair& pair_e,
                           const TexturePair& pair_f, TexturePair& pair_out, const Axis& a,
                           int32_t edge, const SidePlane& plane) {
    ViewPoint* n = take_point();
    if (n == nullptr) return nullptr;
    const Projection& proj = view_projection;
    const bool x_plane = a.code == CLIP_X;
    const Wide full = {int64_t{f.view.x} - e.view.x, int64_t{f.view.y} - e.view.y,
                       int64_t{f.view.z} - e.view.z};
    // The intersection works on positions and directions 12 bits down, while the crossing it
    // returns is used as view coordinates without a shift back.
    const Vector start = {e.view.x >> 12, e.view.y >> 12, e.view.z >> 12};
    const Vector direction = narrow({full.x >> 12, full.y >> 12, full.z >> 12});
    Vector crossing = {0, 0, 0};
    const int32_t t = plane_intersect_clamped(plane.normal, start, direction, crossing);

    *n = e;
    if (t > 0) {
        n->view = crossing;
        if (!(e.colour.blue == f.colour.blue && e.colour.green == f.colour.green &&
              e.colour.red == f.colour.red && e.colour.alpha == f.colour.alpha)) {
            n->colour = {lerp_byte(e.colour.blue, f.colour.blue, t),
                         lerp_byte(e.colour.green, f.colour.green, t),
                         lerp_byte(e.colour.red, f.colour.red, t), e.colour.alpha};
        }
        pair_out = {lerp_fixed(pair_e.u, pair_f.u, t), lerp_fixed(pair_e.v, pair_f.v, t)};
    } else {
        // No usable crossing: when the shift threw away what told the ends
        // apart, the other end is the better guess.
        const bool lost = lost_by_shift(widen(e.view), start) || lost_by_shift(full, direction);
        const ViewPoint& source = lost ? f : e;
        n->view = source.view;
        n->colour = source.colour;
        pair_out = lost ? pair_f : pair_e;
    }
    n->view.z = std::max(n->view.z, proj.near_scaled);
    n->depth = n->view.z >> 12;
    const int64_t k = divisor_for(n->view.z);
    if (x_plane) {
        // The clipped coordinate is set to the edge itself rather than projected, so rounding
        // cannot leave the point just outside.
        n->screen_x = edge;
        n->screen_y = saturate(proj.centre_qy - n->view.y / k);
    } else {
        n->screen_y = edge;
        // The x pass has to run before the y pass: here x is forced into the window and its clip
        // bit stays as E had it, whereas the x branch leaves y free and has its bit tested again
        // below.
        n->screen_x = std::clamp(saturate(n->view.x / k + proj.centre_qx), proj.left, proj.right);
    }
    n->clip_code = static_cast<uint8_t>(e.clip_code & ~a.code);
    if (x_plane) {
        n->clip_code = static_cast<uint8_t>(n->clip_code & ~a.other_code);
        if (outside(n->*a.other, a.other_low, a.other_high)) n->clip_code |= a.other_code;
    }
    n->stamp = frame_stamp();
    return n;
}

int clip_view_edge(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q,
                   const Axis& a) {
    return clip_side_edge(p, q, a, [&](bool replace_p, int32_t edge, const SidePlane& plane) {
        ViewPoint*& e = replace_p ? p : q;
        const ViewPoint* f = replace_p ? q : p;
        TexturePair*& pair_e = replace_p ? pair_p : pair_q;
        const TexturePair* pair_f = replace_p ? pair_q : pair_p;
        // The pointers are switched once both the pair and the point have been obtained, so a full
        // pool leaves the end and its pair as they were. A pair already taken then stays used
        // until the reset.
        TexturePair* pair = take_pair();
        if (pair == nullptr) return false;
        ViewPoint* n = view_side_point(*e, *f, *pair_e, *pair_f, *pair, a, edge, plane);
        if (n == nullptr) return false;
        e = n;
        pair_e = pair;
        return true;
    });
}

// The point where the edge from E (replaced) to F crosses a window edge,
// interpolated in screen space: value = vE - (cE - edge) * (vE - vF) / (cE - cF).
// The caller guarantees cE != cF.
ViewPoint* screen_side_point(const ViewPoint& e, const ViewPoint& f, const Axis& a, int32_t edge,
                             bool in_floats) {
    ViewPoint* n = take_point();
    if (n == nullptr) return nullptr;
    const int64_t ce = e.*a.screen;
    const int64_t cf = f.*a.screen;
    // With E at -40 and value 100, F at 60 and value 300, and the edge at 0, the result is 100 -
    // (-40 * -200) / -100 = 180. The two branches round differently: for 10 - 2.5 the doubles cut
    // 7.5 to 7, while the integers cut 2.5 to 2 and give 8.
    const auto lerp = [&](int64_t ve, int64_t vf) -> int32_t {
        if (in_floats) {
            const double v = static_cast<double>(ve) - static_cast<double>(ce - edge) *
                                                           static_cast<double>(ve - vf) /
                                                           static_cast<double>(ce - cf);
            return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
        }
        // The product can pass 64 bits for points far off the screen.
        return saturate(
            static_cast<int64_t>(ve - static_cast<__int128>(ce - edge) * (ve - vf) / (ce - cf)));
    };
    *n = e;
    n->*a.screen = edge;
    n->*a.other = lerp(e.*a.other, f.*a.other);
    n->depth = lerp(e.depth, f.depth);
    // The lights see the point where it lies on the edge.
    n->view = {lerp(e.view.x, f.view.x), lerp(e.view.y, f.view.y), lerp(e.view.z, f.view.z)};
    // Both window bits are cleared and the other axis is tested again, so the screen space
    // clippers can run x and y in either order.
    n->clip_code = static_cast<uint8_t>(e.clip_code & ~(a.code | a.other_code));
    if (outside(n->*a.other, a.other_low, a.other_high)) n->clip_code |= a.other_code;
    n->stamp = frame_stamp();
    return n;
}

int clip_plain_edge(ViewPoint*& p, ViewPoint*& q, const Axis& a) {
    // clip_side_edge asks for a cut when the ends lie strictly on opposite sides of the edge,
    // which keeps the division in screen_side_point from meeting a zero.
    return clip_side_edge(p, q, a, [&](bool replace_p, int32_t edge, const SidePlane&) {
        ViewPoint*& e = replace_p ? p : q;
        const ViewPoint* f = replace_p ? q : p;
        ViewPoint* n = screen_side_point(*e, *f, a, edge, true);
        if (n == nullptr) return false;
        e = n;
        return true;
    });
}

// Interpolates in integers where clip_plain_edge uses doubles, so the two can place the same
// crossing slightly apart.
int clip_coloured_edge(ViewPoint*& p, ViewPoint*& q, sColour*& colour_p, sColour*& colour_q,
                       const Axis& a) {
    return clip_side_edge(p, q, a, [&](bool replace_p, int32_t edge, const SidePlane&) {
        ViewPoint*& e = replace_p ? p : q;
        const ViewPoint* f = replace_p ? q : p;
        sColour*& colour_e = replace_p ? colour_p : colour_q;
        const sColour* colour_f = replace_p ? colour_q : colour_p;
        sColour* colour = take_colour();
        if (colour == nullptr) return false;
        ViewPoint* n = screen_side_point(*e, *f, a, edge, false);
        if (n == nullptr) return false;
        // Taken before e is redirected: read from the new point, ce would equal edge and the
        // colour would stay that of the old end. With ce at -40, cf at 60 and edge at 0, a blue of
        // 200 against 100 gives 200 - 40 = 160.
        const int64_t ce = e->*a.screen;
        const int64_t cf = f->*a.screen;
        const auto lerp = [&](uint8_t ve, uint8_t vf) {
            return static_cast<uint8_t>(ve - (ce - edge) * (ve - vf) / (ce - cf));
        };
        *colour = {lerp(colour_e->blue, colour_f->blue), lerp(colour_e->green, colour_f->green),
                   lerp(colour_e->red, colour_f->red), colour_e->alpha};
        e = n;
        colour_e = colour;
        return true;
    });
}

// ---- near and far ----------------------------------------------------------

// An end of an edge during bisection.
struct Probe {
    Wide position;
    TexturePair pair;
};

// The near plane is searched with shift 0 and the far plane with shift 8; the plane passed to
// bisect_onto must be in the same scale as its probes. Without a pair, a zero one is carried along
// and its result is not used.
Probe probe_of(const ViewPoint& point, const TexturePair* pair, int shift) {
    return {{point.view.x >> shift, point.view.y >> shift, point.view.z >> shift},
            pair != nullptr ? *pair : TexturePair{0, 0}};
}

// Halves the edge between the outside end and the inside end, keeping the
// half that holds the plane, until the outside end lies on the plane. The
// plane lies strictly between the two z values, so every midpoint lies
// strictly between the ends and the walk ends; the cap is a guard only.
// inside_above: the inside end has the larger z (near plane).
Probe bisect_onto(Probe out, Probe in, int64_t plane, bool inside_above) {
    for (int i = 0; i < 80 && out.position.z != plane; ++i) {
        const Probe m = {
            {(out.position.x + in.position.x) / 2, (out.position.y + in.position.y) / 2,
             (out.position.z + in.position.z) / 2},
            {static_cast<int32_t>((int64_t{out.pair.u} + in.pair.u) >> 1),
             static_cast<int32_t>((int64_t{out.pair.v} + in.pair.v) >> 1)}};
        // A midpoint exactly on the plane counts as outside and so becomes the result. From out (x
        // 0, z 100) and in (x 800, z 900) with the near plane at 300, the midpoints are (400,
        // 500), which replaces in, then (200, 300), which replaces out and ends the loop.
        const bool inside = inside_above ? m.position.z > plane : m.position.z < plane;
        if (inside) {
            in = m;
        } else {
            out = m;
        }
    }
    out.position.z = plane;
    return out;
}

int32_t near_plane() { return view_projection.near_scaled; }
int64_t far_plane() { return view_projection.far_scaled; }  // on z >> 8
// Dropping 8 bits turns the plane into a band: with a far plane of 1000, a z from 256000 to 256255
// counts as lying on it.
int64_t far_z(const ViewPoint* point) { return point->view.z >> 8; }

// A new point on the near plane replacing the outside end `out` of the edge.
ViewPoint* near_point(const ViewPoint& out, const ViewPoint& in, const TexturePair* pair_out,
                      const TexturePair* pair_in, TexturePair* pair_new) {
    ViewPoint* n = take_point();
    if (n == nullptr) return nullptr;
    const Probe o =
        bisect_onto(probe_of(out, pair_out, 0), probe_of(in, pair_in, 0), near_plane(), true);
    *n = out;
    // The rest of the copy, colour included, stays that of the outside end; the position, and the
    // pair if there is one, move to the crossing.
    n->view = {saturate(o.position.x), saturate(o.position.y), near_plane()};
    project_on_plane(*n);
    if (pair_new != nullptr) *pair_new = o.pair;
    return n;
}

ViewPoint* far_point(const ViewPoint& out, const ViewPoint& in, const TexturePair* pair_out,
                     const TexturePair* pair_in, TexturePair* pair_new) {
    ViewPoint* n = take_point();
    if (n == nullptr) return nullptr;
    const Probe o =
        bisect_onto(probe_of(out, pair_out, 8), probe_of(in, pair_in, 8), far_plane(), false);
    *n = out;
    // Scaling back by 256 does not restore the low 8 bits lost in probe_of: a coordinate of 1000
    // is probed as 3 and would return as 768.
    n->view = {saturate(o.position.x * 256), saturate(o.position.y * 256),
               saturate(o.position.z * 256)};
    project_on_plane(*n);
    if (pair_new != nullptr) *pair_new = o.pair;
    return n;
}

using PlanePoint = ViewPoint* (*)(const ViewPoint&, const ViewPoint&, const TexturePair*,
                                  const TexturePair*, TexturePair*);

// Replaces the outside end (P or Q) of an edge by its crossing with the near
// or far plane; pairs are none for the plain clippers.
bool cut_depth(bool replace_p, ViewPoint*& p, ViewPoint*& q, TexturePair** pair_p,
               TexturePair** pair_q, PlanePoint make) {
    ViewPoint*& e = replace_p ? p : q;
    const ViewPoint* f = replace_p ? q : p;
    TexturePair** pair_e = replace_p ? pair_p : pair_q;
    TexturePair** pair_f = replace_p ? pair_q : pair_p;
    TexturePair* pair = nullptr;
    if (pair_e != nullptr) {
        pair = take_pair();
        if (pair == nullptr) return false;
    }
    ViewPoint* n = make(*e, *f, pair_e != nullptr ? *pair_e : nullptr,
                        pair_f != nullptr ? *pair_f : nullptr, pair);
    if (n == nullptr) return false;
    e = n;
    if (pair_e != nullptr) *pair_e = pair;
    return true;
}

// One plane can be crossed once at most, so the direction of z tells which end may need replacing.
// With the plane at 100, P at 50 and Q at 300 replace P and return CLIP_EDGE_START; P at 300 and Q
// at 50 replace Q and return CLIP_EDGE_BOTH.
int clip_near_edge(ViewPoint*& p, ViewPoint*& q, TexturePair** pair_p, TexturePair** pair_q) {
    const int32_t plane = near_plane();
    if (q->view.z >= p->view.z) {
        if (p->view.z >= plane) return CLIP_EDGE_START;
        if (q->view.z <= plane) return CLIP_EDGE_DROPPED;
        return cut_depth(true, p, q, pair_p, pair_q, near_point) ? CLIP_EDGE_START
                                                                 : CLIP_EDGE_DROPPED;
    }
    if (q->view.z >= plane) return CLIP_EDGE_START;
    if (p->view.z < plane) return CLIP_EDGE_DROPPED;
    // A start exactly on the plane is the edge's last visible point.
    if (p->view.z == plane) return CLIP_EDGE_START;
    return cut_depth(false, p, q, pair_p, pair_q, near_point) ? CLIP_EDGE_BOTH : CLIP_EDGE_DROPPED;
}

// Mirrors clip_near_edge with the comparisons turned round, on z >> 8 throughout, so that these
// decisions and the bisection agree about which ends lie on the plane.
int clip_far_edge(ViewPoint*& p, ViewPoint*& q, TexturePair** pair_p, TexturePair** pair_q) {
    const int64_t plane = far_plane();
    if (far_z(q) <= far_z(p)) {
        if (far_z(p) <= plane) return CLIP_EDGE_START;
        if (far_z(q) >= plane) return CLIP_EDGE_DROPPED;
        return cut_depth(true, p, q, pair_p, pair_q, far_point) ? CLIP_EDGE_START
                                                                : CLIP_EDGE_DROPPED;
    }
    if (far_z(q) <= plane) return CLIP_EDGE_START;
    if (far_z(p) > plane) return CLIP_EDGE_DROPPED;
    if (far_z(p) == plane) return CLIP_EDGE_START;
    return cut_depth(false, p, q, pair_p, pair_q, far_point) ? CLIP_EDGE_BOTH : CLIP_EDGE_DROPPED;
}

// ---- lines -----------------------------------------------------------------

// Moves the end onto the window edge, its other coordinate and depth
// interpolated toward the far end and rounded to nearest.
void move_line_end(ViewPoint& end, const ViewPoint& other, const Axis& a, int32_t edge) {
    const int64_t c0 = end.*a.screen;
    const int64_t span = int64_t{other.*a.screen} - c0;
    // Computes twice the step, moves it one away from zero and halves it. From 10 to 15 at 30 of a
    // span of 100, twice is 300 / 100 = 3, the step is (3 + 1) / 2 = 2, and the exact 11.5 becomes
    // 12.
    const auto lerp = [&](int64_t v0, int64_t v1) {
        const auto twice =
            static_cast<int64_t>(2 * static_cast<__int128>(v1 - v0) * (edge - c0) / span);
        return saturate(v0 + (twice + (twice >= 0 ? 1 : -1)) / 2);
    };
    const int32_t moved_other = lerp(end.*a.other, other.*a.other);
    end.depth = lerp(end.depth, other.depth);
    end.*a.screen = edge;
    end.*a.other = moved_other;
    end.clip_code = static_cast<uint8_t>(end.clip_code & ~(a.code | a.other_code));
    if (outside(moved_other, a.other_low, a.other_high)) end.clip_code |= a.other_code;
}

enum class LineCut { none, point, line };

// first and second point at the caller's copies, which the cuts overwrite; single points at one of
// the two and stays null unless a cut left a point.
struct LineEnds {
    ViewPoint* first;
    ViewPoint* second;
    ViewPoint* single;  // the one point left, when LineCut::point
};

LineCut clip_line_axis(LineEnds& ends, const Axis& a) {
    // Relies on the clip bits being current, so an earlier cut has to renew them, as
    // project_on_plane and move_line_end do.
    if (((ends.first->clip_code | ends.second->clip_code) & a.code) == 0) return LineCut::line;
    const bool first_low = ends.first->*a.screen <= ends.second->*a.screen;
    ViewPoint& lo = first_low ? *ends.first : *ends.second;
    ViewPoint& hi = first_low ? *ends.second : *ends.first;
    if (hi.*a.screen < a.low || lo.*a.screen > a.high) return LineCut::none;
    if (hi.*a.screen == a.low && lo.*a.screen < a.low) {
        ends.single = &hi;
        return LineCut::point;
    }
    if (lo.*a.screen == a.high && hi.*a.screen > a.high) {
        ends.single = &lo;
        return LineCut::point;
    }
    // Both cuts interpolate against the ends as they came in; with lo already moved, the rounding
    // of the first cut would carry over into the second.
    const ViewPoint lo_before = lo;
    const ViewPoint hi_before = hi;
    if (lo.*a.screen < a.low) move_line_end(lo, hi_before, a, a.low);
    if (hi.*a.screen > a.high) move_line_end(hi, lo_before, a, a.high);
    lo.clip_code = static_cast<uint8_t>(lo.clip_code & ~a.code);
    hi.clip_code = static_cast<uint8_t>(hi.clip_code & ~a.code);
    return LineCut::line;
}

LineCut clip_line_depth(LineEnds& ends) {
    ViewPoint& a = *ends.first;
    ViewPoint& b = *ends.second;
    if (((a.clip_code | b.clip_code) & CLIP_FAR) != 0) {
        // On equal z the first end is the nearer and the second the farther, so the two names
        // never mean the same point.
        ViewPoint& nearer = a.view.z <= b.view.z ? a : b;
        ViewPoint& farther = a.view.z <= b.view.z ? b : a;
        if (far_z(&nearer) > far_plane()) return LineCut::none;
        if (far_z(&farther) > far_plane()) {
            const Probe o = bisect_onto(probe_of(farther, nullptr, 8), probe_of(nearer, nullptr, 8),
                                        far_plane(), false);
            farther.view = {saturate(o.position.x * 256), saturate(o.position.y * 256),
                            saturate(o.position.z * 256)};
            project_on_plane(farther);
        }
    }
    if (((a.clip_code | b.clip_code) & CLIP_NEAR) != 0) {
        ViewPoint& nearer = a.view.z <= b.view.z ? a : b;
        ViewPoint& farther = a.view.z <= b.view.z ? b : a;
        if (farther.view.z < near_plane()) return LineCut::none;
        // A line that reaches the near plane with just its farther end leaves that end as a point.
        // The far plane has no such case: a line touching it with its nearer end goes on as a
        // line.
        if (farther.view.z == near_plane()) {
            ends.single = &farther;
            return LineCut::point;
        }
        if (nearer.view.z < near_plane()) {
            const Probe o = bisect_onto(probe_of(nearer, nullptr, 0), probe_of(farther, nullptr, 0),
                                        near_plane(), true);
            nearer.view = {saturate(o.position.x), saturate(o.position.y), near_plane()};
            project_on_plane(nearer);
        }
    }
    return LineCut::line;
}

}  // namespace

// The colour count is not touched, so a user of the coloured clippers needs both resets, and the
// colour reset alone leaves exhausted set. Points and pairs taken earlier are overwritten by later
// takes.
void reset_clip_pools() {
    pools.point_count = 0;
    pools.pair_count = 0;
    pools.exhausted = false;
}

void reset_clip_colour_pool() { pools.colour_count = 0; }

bool clip_pools_exhausted() { return pools.exhausted; }

int clip_view_edge_x(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q) {
    return clip_view_edge(p, q, pair_p, pair_q, x_axis());
}

int clip_view_edge_y(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q) {
    return clip_view_edge(p, q, pair_p, pair_q, y_axis());
}

int clip_edge_near(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q) {
    return clip_near_edge(p, q, &pair_p, &pair_q);
}

int clip_edge_far(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q) {
    return clip_far_edge(p, q, &pair_p, &pair_q);
}

int clip_edge_x_plain(ViewPoint*& p, ViewPoint*& q) { return clip_plain_edge(p, q, x_axis()); }

int clip_edge_y_plain(ViewPoint*& p, ViewPoint*& q) { return clip_plain_edge(p, q, y_axis()); }

// Null in place of the pairs keeps cut_depth from drawing on the pair pool.
int clip_edge_near_plain(ViewPoint*& p, ViewPoint*& q) {
    return clip_near_edge(p, q, nullptr, nullptr);
}

int clip_edge_far_plain(ViewPoint*& p, ViewPoint*& q) {
    return clip_far_edge(p, q, nullptr, nullptr);
}

int clip_edge_x_coloured(ViewPoint*& p, ViewPoint*& q, sColour*& colour_p, sColour*& colour_q) {
    return clip_coloured_edge(p, q, colour_p, colour_q, x_axis());
}

int clip_edge_y_coloured(ViewPoint*& p, ViewPoint*& q, sColour*& colour_p, sColour*& colour_q) {
    return clip_coloured_edge(p, q, colour_p, colour_q, y_axis());
}

int clip_view_line(ViewPoint& first, ViewPoint& second) {
    LineEnds ends = {&first, &second, nullptr};
    // Depth goes first because it recomputes the screen position from view space, which would undo
    // a side cut.
    LineCut cut = clip_line_depth(ends);
    if (cut == LineCut::line) cut = clip_line_axis(ends, x_axis());
    if (cut == LineCut::line) cut = clip_line_axis(ends, y_axis());
    switch (cut) {
    case LineCut::none:
        return 0;
    case LineCut::line:
        return 2;
    case LineCut::point:
        break;
    }
    const ViewPoint& kept = *ends.single;
    // A point left by one pass has not been through the passes after it, so it may lie off the
    // window on another axis and then counts as nothing visible.
    if (window_code(kept.screen_x, kept.screen_y) != 0) return 0;
    if (&kept != &first) first = kept;
    return 1;
}
