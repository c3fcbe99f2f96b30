// Integer vectors: world positions in 1/1024 m, directions in fixed point
// with 4096 = 1.0. Lengths are approximate (no square root) except
// vector_length.
#pragma once

#include <cstdint>

struct Vector {
    int32_t x;
    int32_t y;
    int32_t z;

    friend bool operator==(const Vector&, const Vector&) = default;
};

inline constexpr int32_t FIXED_ONE = 4096;

// |x| + |y| - min(|x|, |y|) / 2.
int32_t approx_length_2d(int32_t x, int32_t y);
// The largest component plus a quarter of each of the other two.
int32_t approx_length_3d(const Vector& v);
// The exact length, fraction dropped.
int32_t vector_length(const Vector& v);
// out = b - a; returns its approximate length.
int32_t vector_delta_length(const Vector& a, const Vector& b, Vector& out);
// out = (b - a) >> 7 per component, for distances whose full length would
// overflow; returns the approximate length of out.
int32_t vector_delta_length_coarse(const Vector& a, const Vector& b, Vector& out);
// Scales v to approximate length 4096; a zero vector stays as it is.
void vector_normalise(Vector& v);
// out = a × b >> 12 per component; out may be a or b.
Vector& vector_cross(const Vector& a, const Vector& b, Vector& out);
// The unit normal of the plane through three points: (p2 - p0) × (p1 - p0).
void plane_normal(const Vector& p0, const Vector& p1, const Vector& p2, Vector& out);
// As plane_normal for three view-space vertices of a polygon (4096 per view
// unit): differences are brought down by 16 first so that they cannot
// overflow the cross product.
void polygon_normal(const Vector& v0, const Vector& v1, const Vector& v2, Vector& out);
// The parameter t (0 ... 4096) at which p + t·d/4096 meets the plane through
// the origin with normal n; out = 4096·p + t·d. A segment running nearly
// along the plane gives 0.
int32_t plane_intersect_clamped(const Vector& n, const Vector& p, const Vector& d, Vector& out);
// As above without clamping t; 0 and out = 4096·p unless d points into the
// plane's front.
int32_t plane_intersect(const Vector& n, const Vector& p, const Vector& d, Vector& out);
