#include "dunmoss/maths/vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

std::ostream& operator<<(std::ostream& out, const Vector& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

TEST(Vectors, ApproxLength2d) {
    struct Case {
        int32_t x;
        int32_t y;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {3, 4, 6}, {-3, 4, 6}, {4, -3, 6}, {0, 0, 0}, {10, 0, 10}, {0, -10, 10}, {5, 5, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(approx_length_2d(c.x, c.y), c.expected) << c.x << " " << c.y;
    }
}

// out = b - a as the function works it out, and the approximate length it
// returns; every component of out is written.
struct DeltaCase {
    Vector a;
    Vector b;
    Vector delta;
    int32_t length;
};

void expect_deltas(int32_t (*delta_length)(const Vector&, const Vector&, Vector&),
                   const std::vector<DeltaCase>& cases) {
    for (const auto& c : cases) {
        Vector out = {9, 9, 9};
        EXPECT_EQ(delta_length(c.a, c.b, out), c.length) << c.b;
        EXPECT_EQ(out, c.delta);
    }
}

TEST(Vectors, DeltaLengthTakesTheLargestAxisAndQuarters) {
    expect_deltas(vector_delta_length, {
        {{0, 0, 0}, {4096, 1024, 1024}, {4096, 1024, 1024}, 4608},
        {{100, 100, 100}, {100, 100, 100}, {0, 0, 0}, 0},
        {{0, 0, 0}, {5, 5, 5}, {5, 5, 5}, 7},       // ties fall to z
        {{0, 0, 0}, {5, 5, 0}, {5, 5, 0}, 6},       // x wins a tie with y
        {{0, 0, 0}, {0, 5, 5}, {0, 5, 5}, 6},
        {{10, 20, 30}, {-10, -2000, 40}, {-20, -2020, 10}, 2020 + 5 + 2},
    });
}

TEST(Vectors, CoarseDeltaShiftsBeforeMeasuring) {
    expect_deltas(vector_delta_length_coarse, {
        {{0, 0, 0}, {-1000, 128 * 4096, 0}, {-8, 4096, 0}, 4098},  // -7.8 floors to -8
        // A difference that does not fit 32 bits is still measured.
        {{INT32_MIN + 1, 0, 0}, {INT32_MAX, 0, 0}, {(1 << 25) - 1, 0, 0}, (1 << 25) - 1},
    });
}

TEST(Vectors, ExactLengthDropsTheFraction) {
    struct Case {
        Vector v;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {{3, 4, 0}, 5},          {{1, 1, 1}, 1},          {{4096, 4096, 4096}, 7094},
        {{-3, 0, -4}, 5},        {{0, 0, 0}, 0},          {{INT32_MAX, INT32_MAX, 0}, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(vector_length(c.v), c.expected) << c.v;
}

TEST(Vectors, NormaliseToApproximateUnitLength) {
    struct Case {
        Vector in;
        Vector out;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}},
        {{8192, 0, 0}, {4096, 0, 0}},
        {{-8192, 0, 0}, {-4096, 0, 0}},
        {{0x80000, 0, 0}, {4096, 0, 0}},          // large path: divided by d >> 12
        {{0x80000, 0x80000, 0}, {3276, 3276, 0}}, // 0x80000 / 160, toward zero
        {{0x40000, 0, 0}, {4096, 0, 0}},           // the limit still takes the small path
        {{3, 4, 0}, {3072, 4096, 0}},              // approximate length 4
        {{-1, 0, 3}, {-1365, 0, 4096}},            // d = 3; -4096 / 3 toward zero
    };
    for (const auto& c : cases) {
        Vector v = c.in;
        vector_normalise(v);
        EXPECT_EQ(v, c.out) << c.in;
    }
}

TEST(Vectors, CrossProductShiftsTowardMinusInfinity) {
    struct Case {
        Vector a;
        Vector b;
        Vector expected;
    };
    const std::vector<Case> cases = {
        {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}},
        {{0, 4096, 0}, {4096, 0, 0}, {0, 0, -4096}},
        {{0, 0, 4096}, {4096, 0, 0}, {0, 4096, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  // -1 >> 12 is -1
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vector out = {};
        EXPECT_EQ(&vector_cross(c.a, c.b, out), &out);
        EXPECT_EQ(out, c.expected) << c.a << " x " << c.b;
    }
    Vector a = {4096, 0, 0};
    vector_cross(a, {0, 4096, 0}, a);
    EXPECT_EQ(a, (Vector{0, 0, 4096}));
}

TEST(Vectors, PlaneAndPolygonNormals) {
    struct Case {
        Vector p0;
        Vector p1;
        Vector p2;
        Vector normal;
    };
    // (p2 - p0) × (p1 - p0): counter-clockwise seen from below faces up.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {4096, 0, 0}, {0, 0, 4096}, {0, 4096, 0}},
        {{0, 0, 0}, {0, 0, 4096}, {4096, 0, 0}, {0, -4096, 0}},
        {{1000000, 50, -300000}, {1900000, 50, -300000}, {1000000, 50, 700000}, {0, 4096, 0}},
        {{0, 0, 0}, {0, 30, 0}, {0, 0, 7}, {-4096, 0, 0}},
    };
    for (const auto& c : cases) {
        Vector out = {};
        plane_normal(c.p0, c.p1, c.p2, out);
        EXPECT_EQ(out, c.normal) << c.p0 << c.p1 << c.p2;
    }
    // View coordinates carry 4096 per unit; the differences are brought
    // down before the products, so distant corners cannot overflow them.
    const std::vector<Case> view_cases = {
        {{0, 0, 0}, {4096 * 4096, 0, 0}, {0, 0, 4096 * 4096}, {0, 4096, 0}},
        {{-400000000, 0, 1000000000}, {400000000, 0, 1000000000}, {-400000000, 0, -1000000000},
         {0, -4096, 0}},
        {{0, 0, 0}, {0, 4096 * 100, 0}, {4096 * 100, 0, 0}, {0, 0, 4096}},
    };
    for (const auto& c : view_cases) {
        Vector out = {};
        polygon_normal(c.p0, c.p1, c.p2, out);
        EXPECT_EQ(out, c.normal) << c.p0 << c.p1 << c.p2;
    }
}

struct IntersectCase {
    Vector d;
    int32_t t;
    Vector out;
};

// The plane y = 0 facing up, and a segment starting 1024 above it.
constexpr Vector UP = {0, 4096, 0};
constexpr Vector START = {0, 1024, 0};

TEST(Vectors, PlaneIntersectClamped) {
    const std::vector<IntersectCase> cases = {
        {{0, -2048, 0}, 2048, {0, 0, 0}},
        {{2048, 0, 0}, 0, {0, 4096 * 1024, 0}},            // parallel
        {{0, -256, 0}, 4096, {0, 4096 * 1024 - 4096 * 256, 0}},  // does not reach: clamped
        {{0, 2048, 0}, 0, {0, 4096 * 1024, 0}},            // leaves the plane: clamped to 0
        {{1000, -4096, 0}, 1024, {1024 * 1000, 4096 * 1024 - 1024 * 4096, 0}},
    };
    for (const auto& c : cases) {
        Vector out = {};
        EXPECT_EQ(plane_intersect_clamped(UP, START, c.d, out), c.t) << c.d;
        EXPECT_EQ(out, c.out) << c.d;
    }
}

TEST(Vectors, PlaneIntersectUnclamped) {
    const std::vector<IntersectCase> cases = {
        {{0, -2048, 0}, 2048, {0, 0, 0}},
        {{2048, 0, 0}, 0, {0, 4096 * 1024, 0}},
        {{0, 2048, 0}, 0, {0, 4096 * 1024, 0}},          // away from the front
        {{0, -256, 0}, 16388, {0, -1024, 0}},            // past the segment's end
    };
    for (const auto& c : cases) {
        Vector out = {};
        EXPECT_EQ(plane_intersect(UP, START, c.d, out), c.t) << c.d;
        EXPECT_EQ(out, c.out) << c.d;
    }
    // A huge parameter keeps the low 32 bits of the point instead of
    // overflowing: t = 2^42 + 1024 here.
    Vector out = {};
    EXPECT_EQ(plane_intersect(UP, {0, 1 << 30, 0}, {INT32_MAX, -1, 0}, out), 1024);
    EXPECT_EQ(out, (Vector{-1024, -1024, 0}));
}

}  // namespace
