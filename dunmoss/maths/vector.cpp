// Vector lengths, normalising, cross products and plane intersections.
// Intermediate products are 64-bit; results are stored back as 32 bits.
#include "dunmoss/maths/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

struct Wide {
    int64_t x;
    int64_t y;
    int64_t z;
};

Wide widen(const Vector& v) { return {v.x, v.y, v.z}; }

Vector narrow(const Wide& w) {
    return {static_cast<int32_t>(w.x), static_cast<int32_t>(w.y), static_cast<int32_t>(w.z)};
}

Wide difference(const Vector& a, const Vector& b) {
    return {int64_t{b.x} - a.x, int64_t{b.y} - a.y, int64_t{b.z} - a.z};
}

int64_t dot(const Vector& a, const Vector& b) {
    return int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z;
}

Wide cross(const Vector& a, const Vector& b) {
    return {int64_t{a.y} * b.z - int64_t{a.z} * b.y, int64_t{a.z} * b.x - int64_t{a.x} * b.z,
            int64_t{a.x} * b.y - int64_t{a.y} * b.x};
}

Wide shifted(const Wide& w, int shift) { return {w.x >> shift, w.y >> shift, w.z >> shift}; }

int64_t approx_length_wide(const Wide& v) {
    const int64_t a = std::llabs(v.x);
    const int64_t b = std::llabs(v.y);
    const int64_t c = std::llabs(v.z);
    if (a >= b && a > c) return a + (b >> 2) + (c >> 2);
    if (b > a && b > c) return b + (a >> 2) + (c >> 2);
    return c + (a >> 2) + (b >> 2);
}

// A distance along the plane normal moved 1024 away from zero.
int64_t moved_away_from_zero(int64_t t) {
    if (t > 0) return t + 1024;
    if (t < 0) return t - 1024;
    return 0;
}

// out = 4096·p + t·d, kept to its low 32 bits. An unclamped t can make the
// full value overflow even 64 bits, so it is formed in unsigned arithmetic,
// which wraps to the same low bits.
int32_t along(int32_t p, int32_t d, int64_t t) {
    const uint64_t value = 4096u * static_cast<uint64_t>(int64_t{p}) +
                           static_cast<uint64_t>(t) * static_cast<uint64_t>(int64_t{d});
    return static_cast<int32_t>(value);
}

void intersection_point(const Vector& p, const Vector& d, int64_t t, Vector& out) {
    out = {along(p.x, d.x, t), along(p.y, d.y, t), along(p.z, d.z, t)};
}

}  // namespace

int32_t approx_length_2d(int32_t x, int32_t y) {
    const int64_t a = std::llabs(int64_t{x});
    const int64_t b = std::llabs(int64_t{y});
    return static_cast<int32_t>(a + b - (std::min(a, b) >> 1));
}

int32_t approx_length_3d(const Vector& v) {
    return static_cast<int32_t>(approx_length_wide(widen(v)));
}

int32_t vector_length(const Vector& v) {
    const long double x = v.x;
    const long double y = v.y;
    const long double z = v.z;
    const long double length = std::sqrt(x * x + y * y + z * z);
    const long double top = std::numeric_limits<int32_t>::max();
    return length >= top ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(length);
}

int32_t vector_delta_length(const Vector& a, const Vector& b, Vector& out) {
    out = narrow(difference(a, b));
    return approx_length_3d(out);
}

int32_t vector_delta_length_coarse(const Vector& a, const Vector& b, Vector& out) {
    out = narrow(shifted(difference(a, b), 7));
    return approx_length_3d(out);
}

void vector_normalise(Vector& v) {
    const int64_t d = approx_length_wide(widen(v));
    if (d <= 0) return;
    if (d > 0x40000) {
        // Long vectors are divided by their length in units of 4096 so that
        // component × 4096 need not be formed.
        const int64_t divisor = d >> 12;
        v = narrow({v.x / divisor, v.y / divisor, v.z / divisor});
    } else {
        v = narrow({int64_t{v.x} * 4096 / d, int64_t{v.y} * 4096 / d, int64_t{v.z} * 4096 / d});
    }
}

Vector& vector_cross(const Vector& a, const Vector& b, Vector& out) {
    out = narrow(shifted(cross(a, b), 12));
    return out;
}

void plane_normal(const Vector& p0, const Vector& p1, const Vector& p2, Vector& out) {
    Vector u = narrow(difference(p0, p2));
    Vector v = narrow(difference(p0, p1));
    vector_normalise(u);
    vector_normalise(v);
    vector_cross(u, v, out);
    vector_normalise(out);
}

void polygon_normal(const Vector& v0, const Vector& v1, const Vector& v2, Vector& out) {
    Vector u = narrow(shifted(difference(v0, v2), 4));
    Vector v = narrow(shifted(difference(v0, v1), 4));
    vector_normalise(u);
    vector_normalise(v);
    // Two unit vectors: the unshifted cross product stays within 2^25.
    out = narrow(cross(u, v));
    vector_normalise(out);
}

int32_t plane_intersect_clamped(const Vector& n, const Vector& p, const Vector& d, Vector& out) {
    const int64_t e = dot(n, d);
    if (e >= 0 && e < 4096) {
        intersection_point(p, d, 0, out);
        return 0;
    }
    // e >> 12 is at least 1, or at most -1 for any negative e.
    const int64_t t = std::clamp<int64_t>(-(moved_away_from_zero(dot(n, p)) / (e >> 12)), 0, 4096);
    intersection_point(p, d, t, out);
    return static_cast<int32_t>(t);
}

int32_t plane_intersect(const Vector& n, const Vector& p, const Vector& d, Vector& out) {
    const int64_t r = dot(n, d);
    if (r >= 0) {
        intersection_point(p, d, 0, out);
        return 0;
    }
    const int64_t t = -(moved_away_from_zero(dot(n, p)) / (r >> 12));
    intersection_point(p, d, t, out);
    return static_cast<int32_t>(t);
}
