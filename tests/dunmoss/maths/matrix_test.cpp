/*
 * Checks the fixed point matrix code, where 4096 stands for 1.0 and 0x10000 for a full turn. A
 * matrix holds nine rotation elements in rows followed by three translation elements. Expected
 * values are exact where the rounding itself matters and carry a tolerance where table lookups
 * lose precision. The angle functions need the trigonometry tables, which are built once for the
 * fixture, and the matrix stack is global, so it is reset before each of the fixture's tests. The
 * pool tests at the end run without the fixture.
 */
#include "dunmoss/maths/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "dunmoss/runtime/alloc.h"

namespace {

using Rotation = std::array<int32_t, 9>;

// Leaves out the translation, so a test can compare the rotation alone and check the translation
// separately.
Rotation rotation(const Matrix& m) {
    Rotation r;
    for (int i = 0; i < 9; ++i) r[i] = m.m[i];
    return r;
}

// An empty rotation gives nine zeros, which tests use as an output that must be overwritten while
// its translation is kept.
Matrix make(const Rotation& r, int32_t t0 = 0, int32_t t1 = 0, int32_t t2 = 0) {
    return {{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], t0, t1, t2}};
}

// Starts from the identity because matrix_from_angles writes the rotation alone and would leave
// the translation unset.
Matrix from_angles(int32_t pitch, int32_t heading, int32_t roll) {
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {pitch, heading, roll});
    return m;
}

// Largest element difference between two rotations.
int32_t max_difference(const Matrix& a, const Matrix& b) {
    int32_t worst = 0;
    for (int i = 0; i < 9; ++i) worst = std::max(worst, std::abs(a.m[i] - b.m[i]));
    return worst;
}

// Largest element of M·Mᵀ − I, in 1/4096: how far the rows are from an
// orthonormal set.
int64_t orthogonality_error(const Matrix& m) {
    int64_t worst = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The products are summed in 64 bits, so even badly scaled rows do not overflow. For
            // unit rows the sum is about 4096 * 4096, and the division by 4096 brings it back to
            // the matrix scale.
            int64_t dot = 0;
            for (int k = 0; k < 3; ++k) dot += int64_t{m.m[3 * i + k]} * m.m[3 * j + k];
            worst = std::max<int64_t>(worst, std::llabs(dot / 4096 - (i == j ? 4096 : 0)));
        }
    }
    return worst;
}

// Signed difference of two angles on the circle.
int32_t angle_difference(int32_t a, int32_t b) { return static_cast<int16_t>(a - b); }

// The tables are not changed by the tests, so one set-up serves them all; the stack does change
// and has to start empty each time.
class Matrices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setup_trig_tables(); }
    void SetUp() override { matrix_stack_reset(); }
};

TEST_F(Matrices, FromAnglesSpotValues) {
    struct Case {
        Angles angles;
        Rotation expected;
    };
    // Quarter turns give exact 0 and 4096 elements, which pins the signs and the order of the
    // factors. The last case pins the rounding: 2897 * 2897 = 8392609 becomes 2048 when positive,
    // and element 6 expects -2049 while element 5 expects -2048.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}},
        {{0, 0x4000, 0}, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}},
        {{0x4000, 0, 0}, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}},
        {{0, 0, 0x4000}, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096}},
        // Rx(90°)·Ry(90°): each factor matters, so do their order and signs.
        {{0x4000, 0x4000, 0}, {0, 0, 4096, 4096, 0, 0, 0, 4096, 0}},
        // Negated products are shifted, so -8392609 >> 12 gives -2049.
        {{0x2000, 0x2000, 0}, {2897, 0, 2897, 2048, 2897, -2048, -2049, 2897, 2048}},
    };
    for (const auto& c : cases) {
        Matrix m = make({}, 11, 22, 33);
        matrix_from_angles(&m, c.angles);
        EXPECT_EQ(rotation(m), c.expected) << c.angles.pitch << " " << c.angles.heading << " "
                                           << c.angles.roll;
        EXPECT_EQ(m.m[9], 11);  // translation untouched
        EXPECT_EQ(m.m[11], 33);
    }
}

TEST_F(Matrices, SetAnglesAndRotateAnglesAgreeWithFromAngles) {
    const std::vector<Angles> cases = {
        {0x1000, 0x2000, 0x0800}, {-0x1800, 0x7000, -0x3000}, {0x3F00, -0x2345, 0x1234},
        {0, 0xC000, 0x5000},      {0x0123, 0x0456, 0x0789},
    };
    for (const auto& a : cases) {
        const Matrix expected = from_angles(a.pitch, a.heading, a.roll);
        // The translation starts nonzero because matrix_set_angles must clear it, in contrast to
        // matrix_from_angles, which leaves it as it was.
        Matrix set = make({}, 5, 6, 7);
        matrix_set_angles(&set, a);
        // The two functions round differently on the way, so they may differ by up to 3 units of
        // 4096.
        EXPECT_LE(max_difference(set, expected), 3) << a.pitch << " " << a.heading << " " << a.roll;
        EXPECT_EQ(set.m[9], 0);
        EXPECT_EQ(set.m[10], 0);
        EXPECT_EQ(set.m[11], 0);

        Matrix rotated = identity_matrix;
        matrix_rotate_angles(&rotated, a);
        // Exact, unlike the check above: rotating the identity by the angles has to give the same
        // rounding as setting them.
        EXPECT_EQ(rotation(rotated), rotation(set));
    }
}

TEST_F(Matrices, AxisRotationsRoundTowardZero) {
    // A shift would turn -1 · cos(45°) into -1; division toward zero gives 0.
    Matrix m = make({-1, 0, 0, 0, 0, 0, 0, 0, -1});
    matrix_rotate_z(&m, 0x2000);
    // The last element stays -1 because a turn about Z does not mix in the Z part.
    EXPECT_EQ(rotation(m), (Rotation{0, 0, 0, 0, 0, 0, 0, 0, -1}));

    Matrix x = identity_matrix;
    matrix_rotate_x(&x, 0x4000);
    // At a quarter turn the factors are 0 and 4096, so both ways of building the matrix agree
    // without rounding differences.
    EXPECT_EQ(rotation(x), rotation(from_angles(0x4000, 0, 0)));
    Matrix y = identity_matrix;
    matrix_rotate_y(&y, 0x4000);
    EXPECT_EQ(rotation(y), rotation(from_angles(0, 0x4000, 0)));
}

TEST_F(Matrices, ZeroAngleOrNoMatrixChangesNothing) {
    // Not a real rotation: small distinct numbers would show even a change of one unit.
    const Matrix odd = make({1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 11, 12);
    // Whole turns in either direction count as zero, not just the literal 0.
    for (const int32_t angle : {0, 0x10000, -0x10000}) {
        Matrix m = odd;
        matrix_rotate_x(&m, angle);
        matrix_rotate_y(&m, angle);
        matrix_rotate_z(&m, angle);
        EXPECT_EQ(m.m, odd.m) << angle;
    }
    // A null matrix has to be ignored; reaching the end of the test is the check.
    matrix_rotate_x(nullptr, 0x1000);
    matrix_rotate_y(nullptr, 0x1000);
    matrix_rotate_z(nullptr, 0x1000);
    matrix_from_angles(nullptr, {1, 2, 3});
}

TEST_F(Matrices, MultiplyDividesTowardZeroAndRefusesAliases) {
    const Matrix half = make({2048, 0, 0, 0, 2048, 0, 0, 0, 2048});
    const Matrix b = make({-1, 3, 0, 0, 4096, 0, 0, 0, -4096}, 7, 8, 9);
    Matrix out = make({}, 1, 2, 3);
    matrix_multiply(&half, &b, &out);
    // Halving -1 gives -0.5, which becomes 0, and halving 3 gives 1.5, which becomes 1. A shift
    // would have made the first -1.
    EXPECT_EQ(rotation(out), (Rotation{0, 1, 0, 0, 2048, 0, 0, 0, -2048}));
    EXPECT_EQ(out.m[9], 1);  // translations untouched

    // a · b is row times column: Rx(90°) · Ry(90°) is the matrix of (90°, 90°, 0).
    const Matrix rx = from_angles(0x4000, 0, 0);
    const Matrix ry = from_angles(0, 0x4000, 0);
    matrix_multiply(&rx, &ry, &out);
    EXPECT_EQ(rotation(out), rotation(from_angles(0x4000, 0x4000, 0)));

    Matrix a = from_angles(0x1000, 0x2000, 0x0800);
    const Matrix before = a;
    // The output may be neither input. Writing in place would overwrite elements that later sums
    // still read, so both calls leave the matrix as it was.
    matrix_multiply(&a, &b, &a);
    matrix_multiply(&b, &a, &a);
    EXPECT_EQ(a.m, before.m);
    matrix_multiply(nullptr, &b, &out);
    matrix_multiply(&a, nullptr, &out);
    matrix_multiply(&a, &b, nullptr);
}

TEST_F(Matrices, Transpose) {
    const Matrix source = make({1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 11, 12);
    Matrix out = make({}, 20, 21, 22);
    matrix_transpose(&source, &out);
    EXPECT_EQ(rotation(out), (Rotation{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    // The translation of the output is kept, not copied from the source, which has 10 there.
    EXPECT_EQ(out.m[9], 20);

    Matrix same = source;
    matrix_transpose(&same, &same);
    // Source and output being the same matrix is refused in the same way as in matrix_multiply.
    EXPECT_EQ(same.m, source.m);
}

TEST_F(Matrices, NormaliseScalesRowsThenColumns) {
    struct Case {
        Rotation in;
        Rotation expected;
    };
    // Rows that are 10% too long (4505) come back to exactly 4096, but a factor of two either way
    // ends at 3995, 101 units short. The function suits small drift rather than large scale
    // errors.
    const std::vector<Case> cases = {
        {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}},
        {{4505, 0, 0, 0, 4505, 0, 0, 0, 4505}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}},
        {{8192, 0, 0, 0, 4096, 0, 0, 0, 2048}, {3995, 0, 0, 0, 4096, 0, 0, 0, 3995}},
    };
    for (const auto& c : cases) {
        Matrix m = make(c.in, 1, 2, 3);
        matrix_normalise(&m);
        EXPECT_EQ(rotation(m), c.expected);
        EXPECT_EQ(m.m[10], 2);
    }
    const Matrix rotation_matrix = from_angles(0x1000, 0x2000, 0x0800);
    Matrix m = rotation_matrix;
    matrix_normalise(&m);
    // A matrix that is already a rotation may move by no more than 3 units.
    EXPECT_LE(max_difference(m, rotation_matrix), 3);
}

TEST_F(Matrices, OrthonormaliseRepairsDrift) {
    const Matrix clean = from_angles(0x1000, 0x2000, 0x0800);
    Matrix m = clean;
    // Drift: the first row 3% long and skewed toward the second.
    for (int j = 0; j < 3; ++j) m.m[j] = m.m[j] * 103 / 100 + m.m[3 + j] / 30;
    m.m[9] = 123;
    // Makes sure there is something to repair. A row 3% too long has a squared length of about
    // 1.061, which alone is an error of some 249 units.
    ASSERT_GT(orthogonality_error(m), 150);

    matrix_orthonormalise(&m);
    EXPECT_LE(orthogonality_error(m), 8);
    // The rows become orthonormal again, but the exact rotation from before the drift is not
    // recovered, so closeness is enough.
    EXPECT_LE(max_difference(m, clean), 120);
    EXPECT_EQ(m.m[9], 123);

    Matrix identity = identity_matrix;
    matrix_orthonormalise(&identity);
    EXPECT_EQ(identity.m, identity_matrix.m);
}

TEST_F(Matrices, AnglesFromMatrixRoundTrip) {
    struct Case {
        Angles angles;
        int32_t tolerance;
    };
    // Precision drops where the arc-cosine table is coarse: angles near 0 or
    // a half turn (one step of its index is up to 230 units there) and steep
    // pitches, whose small cosine divides the heading and roll elements.
    const std::vector<Case> cases = {
        {{0x1000, 0x2000, 0x0800}, 4},   {{0, 0, 0}, 0},
        {{0x0800, 0x3000, 0x5000}, 4},   {{-0x0800, -0x5000, 0x2800}, 4},
        {{-0x1000, 0x6000, -0x2000}, 8}, {{0x2800, -0x3000, 0x7000}, 16},
        {{0x0400, 0x8000, 0x0100}, 96},  {{-0x3000, 0x1234, 0x4321}, 48},
    };
    for (const auto& c : cases) {
        const Angles& a = c.angles;
        const Matrix m = from_angles(a.pitch, a.heading, a.roll);
        // Starts at -1 so that angles left unwritten would show up.
        Angles out = {-1, -1, -1};
        EXPECT_EQ(angles_from_matrix(&m, out), 1);
        // Compared on the circle, since a heading of 0x8000 may come back as -0x8000 and is the
        // same direction.
        EXPECT_NEAR(angle_difference(out.pitch, a.pitch), 0, c.tolerance) << a.pitch;
        EXPECT_NEAR(angle_difference(out.heading, a.heading), 0, c.tolerance) << a.heading;
        EXPECT_NEAR(angle_difference(out.roll, a.roll), 0, c.tolerance) << a.roll;
    }
}

TEST_F(Matrices, AnglesFromMatrixClampsDriftedElements) {
    // Rounding drift can leave m7 past ±4096; the arc-cosine lookup must
    // stay inside its table and read the pitch as a quarter turn.
    struct Case {
        int32_t m7;
        int32_t pitch;
    };
    const std::vector<Case> cases = {
        {4096, 0x4000},  {4100, 0x4000},       {70000, 0x4000},   {INT32_MAX, 0x4000},
        {-4096, -0x4000}, {-4097, -0x4000},    {INT32_MIN, -0x4000},
    };
    for (const auto& c : cases) {
        Matrix m = identity_matrix;
        m.m[7] = c.m7;
        Angles out = {9, 9, 9};
        // Returns 0 when the pitch is a quarter turn. Heading and roll then turn about the same
        // axis and cannot be told apart, so both are set to 0.
        EXPECT_EQ(angles_from_matrix(&m, out), 0) << c.m7;
        EXPECT_EQ(out.pitch, c.pitch) << c.m7;
        EXPECT_EQ(out.heading, 0);
        EXPECT_EQ(out.roll, 0);
    }
    // Heading and roll elements past the range after the division by the
    // pitch's cosine are limited as well.
    Matrix m = identity_matrix;
    m.m[8] = -INT32_MAX;
    m.m[4] = INT32_MAX;
    // Below 4096, so the pitch is short of a quarter turn and the division by its cosine does take
    // place. The huge elements are then limited to -1 and 1, whose arc cosines are the half turn
    // and 0 expected below.
    m.m[7] = 4000;
    Angles out = {};
    EXPECT_EQ(angles_from_matrix(&m, out), 1);
    EXPECT_EQ(out.heading, 0x8000);
    EXPECT_EQ(out.roll, 0);
}

TEST_F(Matrices, VectorTransformsShiftTowardMinusInfinity) {
    const Matrix half = make({2048, 0, 0, 0, 2048, 0, 0, 0, 2048});
    Vector out = {};
    // Each component is -1 * 2048 >> 12 = -1, or 1 * 2048 >> 12 = 0 for z. matrix_multiply would
    // give 0 for both signs, so the two roundings must not be swapped.
    vector_times_matrix({-1, -1, 1}, out, &half);
    EXPECT_EQ(out.x, -1);
    EXPECT_EQ(out.y, -1);
    EXPECT_EQ(out.z, 0);

    // Heading 90°: local +Z points along world -X.
    const Matrix m = from_angles(0, 0x4000, 0);
    vector_times_matrix({0, 0, 100}, out, &m);
    EXPECT_EQ(out.x, -100);
    EXPECT_EQ(out.z, 0);
    Vector back = {};
    // Multiplying from the other side applies the transpose, which for a rotation is the inverse,
    // so the vector returns to where it began.
    matrix_times_vector(out, back, &m);
    EXPECT_EQ(back.x, 0);
    EXPECT_EQ(back.y, 0);
    EXPECT_EQ(back.z, 100);

    // Without a matrix the output keeps its old contents and is not cleared.
    Vector untouched = {5, 6, 7};
    vector_times_matrix({1, 2, 3}, untouched, nullptr);
    matrix_times_vector({1, 2, 3}, untouched, nullptr);
    EXPECT_EQ(untouched.x, 5);
}

TEST_F(Matrices, StackPushCopiesAndPopReturns) {
    EXPECT_EQ(matrix_stack_depth(), 0);
    EXPECT_EQ(current_matrix()->m, identity_matrix.m);

    const Matrix a = from_angles(0x1000, 0, 0);
    // The returned pointer is the stack entry itself and not the caller's matrix, so later
    // rotations leave a unchanged.
    Matrix* pushed = matrix_push(&a);
    EXPECT_EQ(pushed, current_matrix());
    EXPECT_EQ(matrix_stack_depth(), 1);
    EXPECT_EQ(current_matrix()->m, a.m);

    matrix_rotate_current_y(0x2000);
    Matrix expected = a;
    matrix_rotate_y(&expected, 0x2000);
    EXPECT_EQ(current_matrix()->m, expected.m);

    matrix_push();  // a copy of the current matrix
    EXPECT_EQ(current_matrix()->m, expected.m);
    // The copy lives in a new entry, so the rotations that follow cannot reach the one below, and
    // the pop brings back the old value at the old address.
    EXPECT_NE(current_matrix(), pushed);
    matrix_rotate_current_x(0x1000);
    matrix_rotate_current_z(0x1000);
    matrix_pop();
    EXPECT_EQ(current_matrix(), pushed);
    EXPECT_EQ(current_matrix()->m, expected.m);

    matrix_pop();
    // The extra pop must not take the depth below 0 or move off the base matrix, which is the
    // identity.
    matrix_pop();  // at depth 0: nothing
    EXPECT_EQ(matrix_stack_depth(), 0);
    EXPECT_EQ(current_matrix()->m, identity_matrix.m);
}

TEST_F(Matrices, StackOverflowCountsDepthAndKeepsCurrent) {
    // Nine pushes fill the stack. The angle differs per level, so the value found after a pop
    // tells which level it is.
    for (int i = 1; i <= 9; ++i) {
        const Matrix m = from_angles(0x100 * i, 0, 0);
        matrix_push(&m);
    }
    ASSERT_EQ(matrix_stack_depth(), 9);
    Matrix* last = current_matrix();
    const Matrix last_value = *last;
    const Matrix other = from_angles(0, 0x3000, 0);

    // With the stack full, the matrix passed in is dropped and the current one stays, but the
    // depth still counts up. The two pops below then just undo the count, so code with paired
    // pushes and pops ends at the right level.
    EXPECT_EQ(matrix_push(&other), last);
    EXPECT_EQ(matrix_stack_depth(), 10);
    matrix_push(&other);
    EXPECT_EQ(matrix_stack_depth(), 11);
    matrix_pop();
    matrix_pop();
    EXPECT_EQ(matrix_stack_depth(), 9);
    EXPECT_EQ(current_matrix(), last);
    EXPECT_EQ(current_matrix()->m, last_value.m);

    matrix_pop();
    // This pop is the first to leave an entry, and it uncovers the eighth matrix, 0x100 * 8 =
    // 0x800.
    EXPECT_EQ(current_matrix()->m, from_angles(0x800, 0, 0).m);

    matrix_stack_reset();
    EXPECT_EQ(matrix_stack_depth(), 0);
    EXPECT_EQ(current_matrix()->m, identity_matrix.m);
}

TEST_F(Matrices, CurrentMatrixOperations) {
    // The pushed value does not matter, since the next statement replaces it; the push keeps the
    // base matrix from being changed.
    matrix_push(nullptr);
    *current_matrix() = from_angles(0, 0x4000, 0);
    matrix_set_translation(1, 2, 3);
    // 1·r0 + 2·r1 + 3·r2 with r0 = (0, 0, 4096), r1 = (0, 4096, 0), r2 = (-4096, 0, 0).
    EXPECT_EQ(current_matrix()->m[9], -12288);
    EXPECT_EQ(current_matrix()->m[10], 8192);
    EXPECT_EQ(current_matrix()->m[11], 4096);

    // current = m · current: Rx(90°) · Ry(90°).
    const Matrix rx = from_angles(0x4000, 0, 0);
    matrix_multiply_current(&rx);
    EXPECT_EQ(rotation(*current_matrix()), rotation(from_angles(0x4000, 0x4000, 0)));
    // Multiplying the current matrix changes its rotation and leaves the translation set above.
    EXPECT_EQ(current_matrix()->m[9], -12288);

    Vector out = {};
    // The vector picks out the third row, (0, 4096, 0). In the call below, on the other side, it
    // picks out the second column, (0, 0, 4096).
    vector_times_stack_matrix({0, 0, 4096}, out);
    EXPECT_EQ(out.y, 4096);
    stack_matrix_times_vector({0, 4096, 0}, out);
    EXPECT_EQ(out.z, 4096);
    matrix_pop();
}

TEST(MatrixPool, NewMatricesAreIdentityAndFreedOnesReturn) {
    Matrix* a = new_matrix();
    EXPECT_EQ(a->m, identity_matrix.m);
    // Changes a rotation and a translation element, to show that a matrix is reset to the identity
    // when it is handed out again.
    a->m[0] = 77;
    a->m[10] = 5;
    free_matrix(a);
    free_matrix(nullptr);
    Matrix* b = new_matrix();
    // The matrix freed last is the next one handed out.
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->m, identity_matrix.m);

    std::set<Matrix*> seen = {b};
    std::vector<Matrix*> many;
    // Three blocks' worth forces the pool to grow while the earlier matrices are still in use,
    // which the set uses to catch one given out twice.
    for (int i = 0; i < 3 * MATRIX_POOL_BLOCK; ++i) {
        Matrix* m = new_matrix();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(seen.insert(m).second) << "handed out twice";
        EXPECT_EQ(m->m, identity_matrix.m);
        m->m[4] = i;  // writes to every matrix; the sanitizer checks the bounds
        many.push_back(m);
    }
    for (Matrix* m : many) free_matrix(m);
    free_matrix(b);
}

void* no_heap(size_t) { return nullptr; }

TEST(MatrixPoolDeathTest, ExhaustedHeapIsFatal) {
    // In this style the child process starts the program afresh and runs this test alone, so the
    // pool begins empty there and the failing heap does not touch the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            block_alloc_set_heap(no_heap, nullptr);
            for (int i = 0; i < 100000; ++i) new_matrix();
        },
        "No memory for new matrices");
}

}  // namespace
