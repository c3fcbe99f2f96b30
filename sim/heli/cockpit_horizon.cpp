// The cockpit's two horizon displays. Each is a 3 x 3 grid of the model's
// points (rows from the top): the two upper quads are sky, the two lower
// ground. The middle row lies on the horizon line: its ends where the line
// crosses the rectangle, its middle half-way. The rectangle's corners on
// the sky side of the line, taken from the first crossing round to the
// second, make the top row, those on the ground side the bottom row (one
// corner stands for three, two have their mid-point between them). So the
// side the line enters by and the side it leaves by, in order, fix the
// arrangement: twelve of them. A line that misses the display leaves it all
// sky or all ground.
#include <algorithm>
#include <cmath>

#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/view.h"
#include "sim/heli/cockpit_local.h"

namespace {

constexpr int32_t HORIZON_HALF_LENGTH = 800;
constexpr int32_t HORIZON_PITCH_SCALE = 0x3FFC;
constexpr int32_t LEFT_SIDE_REACH = 10;

struct Point2 {
    int64_t u, v;  // display units: u from the left edge, v up from the bottom
};

enum Side : int32_t { LEFT, TOP, RIGHT, BOTTOM, NO_SIDE = -1 };

// The corners clockwise, each at the end of the side of its number.
std::array<Point2, 4> corners(const HorizonDisplay& d) {
    return {{{0, d.height}, {d.width, d.height}, {d.width, 0}, {0, 0}}};
}

// The side a crossing lies on. The left side takes only points within
// LEFT_SIDE_REACH of it, so a crossing at a left corner goes to the top or
// bottom; a point outside the rectangle lies on none.
int32_t side_of(const HorizonDisplay& d, Point2 p) {
    if (p.u < -1 || p.u > d.width + 1 || p.v < -1 || p.v > d.height + 1) return NO_SIDE;
    if (p.u <= 1 && p.v > 1 && p.v < d.height - 1 && p.u >= -LEFT_SIDE_REACH) return LEFT;
    if (p.v >= d.height - 1) return TOP;
    if (p.v <= 1) return BOTTOM;
    if (p.u >= d.width - 1) return RIGHT;
    return p.u <= LEFT_SIDE_REACH ? LEFT : NO_SIDE;
}

struct Crossing {
    double t;  // along the line from its first end
    Point2 at;
    int32_t side;
};

// The line's crossings with the rectangle's four sides, in order along it;
// a crossing through a corner counts once.
int find_crossings(const HorizonDisplay& d, Point2 a, Point2 b, std::array<Crossing, 2>& out) {
    const double du = static_cast<double>(b.u - a.u), dv = static_cast<double>(b.v - a.v);
    std::array<Crossing, 4> found{};
    int n = 0;
    const auto add = [&](double t) {
        if (t < 0 || t > 1) return;
        const Point2 p{std::llround(static_cast<double>(a.u) + du * t), std::llround(static_cast<double>(a.v) + dv * t)};
        const int32_t side = side_of(d, p);
        if (side == NO_SIDE) return;
        for (int i = 0; i < n; ++i)
            if (std::abs(found[static_cast<size_t>(i)].at.u - p.u) <= 1 &&
                std::abs(found[static_cast<size_t>(i)].at.v - p.v) <= 1)
                return;
        found[static_cast<size_t>(n++)] = {t, p, side};
    };
    if (du != 0) {
        add((0 - static_cast<double>(a.u)) / du);
        add((d.width - static_cast<double>(a.u)) / du);
    }
    if (dv != 0) {
        add((0 - static_cast<double>(a.v)) / dv);
        add((d.height - static_cast<double>(a.v)) / dv);
    }
    if (n < 2) return 0;
    std::sort(found.begin(), found.begin() + n, [](const Crossing& x, const Crossing& y) { return x.t < y.t; });
    out = {found[0], found[static_cast<size_t>(n - 1)]};
    return out[0].side == out[1].side ? 0 : 2;
}

Point2 middle(Point2 a, Point2 b) { return {(a.u + b.u) / 2, (a.v + b.v) / 2}; }

// Three points of a row from one to three corners.
std::array<Point2, 3> row_of(const std::array<Point2, 3>& c, int count) {
    if (count == 1) return {c[0], c[0], c[0]};
    if (count == 2) return {c[0], middle(c[0], c[1]), c[1]};
    return c;
}

void put(const HorizonDisplay& d, ViewPoint* p, Point2 at) {
    if (p == nullptr) return;
    const double fu = static_cast<double>(at.u) / std::max(d.width, 1), fv = static_cast<double>(at.v) / std::max(d.height, 1);
    p->local = {d.origin.x + static_cast<int32_t>(std::lround(d.across.x * fu + d.up.x * fv)),
                d.origin.y + static_cast<int32_t>(std::lround(d.across.y * fu + d.up.y * fv)),
                d.origin.z + static_cast<int32_t>(std::lround(d.across.z * fu + d.up.z * fv))};
}

void store(HorizonDisplay& d, ViewPoint* const* points, int32_t shift) {
    for (size_t i = 0; i < 9; ++i) d.original[i] = points[i] != nullptr ? points[i]->local : Vector{};
    const Vector& bl = d.original[6];
    const Vector& br = d.original[8];
    const Vector& tl = d.original[0];
    d.origin = bl;
    d.across = {br.x - bl.x, br.y - bl.y, br.z - bl.z};
    d.up = {tl.x - bl.x, tl.y - bl.y, tl.z - bl.z};
    const auto length = [shift](const Vector& v) {
        const double x = v.x, y = v.y, z = v.z;
        return static_cast<int32_t>(std::lround(std::sqrt(x * x + y * y + z * z) * (1 << shift)));
    };
    d.width = length(d.across);
    d.height = length(d.up);
    d.stored = true;
}

}  // namespace

int32_t horizon_arrangement(int32_t first_side, int32_t second_side) {
    if (first_side < 0 || first_side > 3 || second_side < 0 || second_side > 3 || first_side == second_side)
        return -1;
    return first_side * 3 + (second_side > first_side ? second_side - 1 : second_side);
}

int32_t place_horizon_display(HorizonDisplay& d, ViewPoint* const* points, int32_t pitch, int32_t roll,
                              int32_t gain) {
    if (!d.stored) {
        const ViewPoint* any = points[0];
        store(d, points, any != nullptr && any->shift != POINT_POOLED ? any->shift : 0);
    }
    const int64_t c = cos_angle(-roll), s = sin_angle(-roll);
    const int64_t dx = HORIZON_HALF_LENGTH * c / 4096, dy = HORIZON_HALF_LENGTH * s / 4096;
    const int64_t lift = -int64_t{pitch} * gain / HORIZON_PITCH_SCALE;
    const Point2 centre{d.width / 2, d.height / 2 + lift};
    const Point2 a{centre.u - dx, centre.v - dy}, b{centre.u + dx, centre.v + dy};
    std::array<Crossing, 2> x{};
    const std::array<Point2, 4> corner = corners(d);
    std::array<Point2, 9> grid{};
    if (find_crossings(d, a, b, x) == 0) {
        // All sky when the display's centre is above the line, else all
        // ground: the other half folds onto an edge.
        const int64_t above = (b.u - a.u) * (d.height / 2 - a.v) - (b.v - a.v) * (d.width / 2 - a.u);
        const bool sky = above > 0;
        const int64_t edge = sky ? 0 : d.height;
        grid = {{corner[0], {d.width / 2, d.height}, corner[1], {0, edge}, {d.width / 2, edge}, {d.width, edge},
                 corner[3], {d.width / 2, 0}, corner[2]}};
        d.arrangement = -1;
    } else {
        const int32_t first = x[0].side, second = x[1].side;
        const int sky_count = (second - first + 4) % 4, ground_count = (first - second + 4) % 4;
        std::array<Point2, 3> sky{}, ground{};
        for (int i = 0; i < sky_count; ++i) sky[static_cast<size_t>(i)] = corner[static_cast<size_t>((first + i) % 4)];
        for (int i = 0; i < ground_count; ++i)
            ground[static_cast<size_t>(i)] = corner[static_cast<size_t>((first - 1 - i + 8) % 4)];
        const std::array<Point2, 3> top = row_of(sky, sky_count), bottom = row_of(ground, ground_count);
        grid = {{top[0], top[1], top[2], x[0].at, middle(x[0].at, x[1].at), x[1].at, bottom[0], bottom[1],
                 bottom[2]}};
        d.arrangement = horizon_arrangement(first, second);
    }
    for (size_t i = 0; i < 9; ++i) put(d, points[i], grid[i]);
    return d.arrangement;
}
