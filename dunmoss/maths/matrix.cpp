// Fixed-point rotation matrices, the matrix pool and the matrix stack.
// Element products are formed in 64 bits so that a drifting or garbage
// matrix cannot overflow them; results are stored back as 32 bits.
#include "dunmoss/maths/matrix.h"

#include <algorithm>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

namespace {

// Element (row, column) of the rotation.
int32_t& at(Matrix& m, int row, int column) { return m.m[3 * row + column]; }
int32_t at(const Matrix& m, int row, int column) { return m.m[3 * row + column]; }

bool is_zero_angle(int32_t angle) { return (angle & 0xFFFF) == 0; }

// row_a ← c·row_a − s·row_b, row_b ← s·row_a + c·row_b, each element divided
// by 4096 toward zero; the three axis rotations are this with their rows.
void rotate_rows(Matrix& m, int row_a, int row_b, int64_t c, int64_t s) {
    for (int j = 0; j < 3; ++j) {
        const int64_t a = at(m, row_a, j);
        const int64_t b = at(m, row_b, j);
        at(m, row_a, j) = static_cast<int32_t>((c * a - s * b) / 4096);
        at(m, row_b, j) = static_cast<int32_t>((s * a + c * b) / 4096);
    }
}

void copy_rotation(const Matrix& from, Matrix& to) {
    for (int i = 0; i < MATRIX_ROTATION_SIZE; ++i) to.m[i] = from.m[i];
}

// Pool: blocks of MATRIX_POOL_BLOCK slots, never returned. A free slot holds
// the link to the next free one; the most recently freed is handed out first.
union PoolSlot {
    Matrix matrix;
    PoolSlot* next;
};

PoolSlot* pool_free = nullptr;

void pool_grow() {
    void* block = block_alloc(sizeof(PoolSlot) * MATRIX_POOL_BLOCK);
    if (block == nullptr) stop("No memory for new matrices");
    PoolSlot* slots = static_cast<PoolSlot*>(block);
    for (int i = MATRIX_POOL_BLOCK - 1; i >= 0; --i) {
        slots[i].next = pool_free;
        pool_free = &slots[i];
    }
}

// Stack: slot 0 is the base. Pushes past the last slot are only counted, so
// the depth can exceed the slots while current stays on the last one.
struct MatrixStack {
    std::array<Matrix, MATRIX_STACK_SLOTS> slots;
    int depth;
    Matrix* current;
};

MatrixStack stack = {{identity_matrix}, 0, &stack.slots[0]};

}  // namespace

Matrix* new_matrix() {
    if (pool_free == nullptr) pool_grow();
    PoolSlot* slot = pool_free;
    pool_free = slot->next;
    slot->matrix = identity_matrix;
    return &slot->matrix;
}

void free_matrix(Matrix* matrix) {
    if (matrix == nullptr) return;
    // A matrix from the pool is the first member of its slot.
    PoolSlot* slot = reinterpret_cast<PoolSlot*>(matrix);
    slot->next = pool_free;
    pool_free = slot;
}

void matrix_stack_reset() {
    stack.depth = 0;
    stack.slots[0] = identity_matrix;
    stack.current = &stack.slots[0];
}

Matrix* matrix_push(const Matrix* matrix) {
    ++stack.depth;
    if (stack.depth < MATRIX_STACK_SLOTS) {
        Matrix& slot = stack.slots[stack.depth];
        slot = matrix != nullptr ? *matrix : *stack.current;
        stack.current = &slot;
    }
    return stack.current;
}

void matrix_pop() {
    if (stack.depth == 0) return;
    --stack.depth;
    if (stack.depth < MATRIX_STACK_SLOTS) stack.current = &stack.slots[stack.depth];
}

Matrix* current_matrix() { return stack.current; }

int matrix_stack_depth() { return stack.depth; }

void matrix_set_translation(int32_t x, int32_t y, int32_t z) {
    Matrix& m = *stack.current;
    for (int j = 0; j < 3; ++j) {
        const int64_t t = int64_t{x} * at(m, 0, j) + int64_t{y} * at(m, 1, j) +
                          int64_t{z} * at(m, 2, j);
        m.m[MATRIX_ROTATION_SIZE + j] = static_cast<int32_t>(t);
    }
}

void matrix_multiply_current(const Matrix* m) {
    if (m == nullptr) return;
    Matrix product = identity_matrix;
    matrix_multiply(m, stack.current, &product);
    copy_rotation(product, *stack.current);
}

void vector_times_stack_matrix(const Vector& v, Vector& out) {
    vector_times_matrix(v, out, stack.current);
}

void stack_matrix_times_vector(const Vector& v, Vector& out) {
    matrix_times_vector(v, out, stack.current);
}

void matrix_rotate_current_x(int32_t angle) { matrix_rotate_x(stack.current, angle); }
void matrix_rotate_current_y(int32_t angle) { matrix_rotate_y(stack.current, angle); }
void matrix_rotate_current_z(int32_t angle) { matrix_rotate_z(stack.current, angle); }

void matrix_from_angles(Matrix* out, const Angles& angles) {
    if (out == nullptr) return;
    const int32_t c0 = cos_angle(angles.pitch);
    const int32_t s0 = sin_angle(angles.pitch);
    const int32_t c1 = cos_angle(angles.heading);
    const int32_t s1 = sin_angle(angles.heading);
    const int32_t f = (s0 * s1) >> 12;
    const int32_t g = (s0 * c1) >> 12;
    auto& m = out->m;
    if (is_zero_angle(angles.roll)) {
        m[0] = c1;
        m[1] = 0;
        m[2] = s1;
        m[3] = f;
        m[4] = c0;
        m[5] = -g;
    } else {
        const int32_t c2 = cos_angle(angles.roll);
        const int32_t s2 = sin_angle(angles.roll);
        m[0] = (c1 * c2 - f * s2) >> 12;
        m[1] = (-(c0 * s2)) >> 12;
        m[2] = (g * s2 + s1 * c2) >> 12;
        m[3] = (f * c2 + c1 * s2) >> 12;
        m[4] = (c0 * c2) >> 12;
        m[5] = (s1 * s2 - g * c2) >> 12;
    }
    m[6] = (-(c0 * s1)) >> 12;
    m[7] = s0;
    m[8] = (c0 * c1) >> 12;
}

void matrix_set_angles(Matrix* out, const Angles& angles) {
    if (out == nullptr) return;
    *out = identity_matrix;
    matrix_rotate_angles(out, angles);
}

void matrix_rotate_angles(Matrix* m, const Angles& angles) {
    matrix_rotate_y(m, angles.heading);
    matrix_rotate_x(m, angles.pitch);
    matrix_rotate_z(m, angles.roll);
}

void matrix_rotate_x(Matrix* m, int32_t angle) {
    if (m == nullptr || is_zero_angle(angle)) return;
    rotate_rows(*m, 1, 2, cos_angle(angle), sin_angle(angle));
}

void matrix_rotate_y(Matrix* m, int32_t angle) {
    if (m == nullptr || is_zero_angle(angle)) return;
    // r0 ← c·r0 + s·r2, r2 ← −s·r0 + c·r2.
    rotate_rows(*m, 0, 2, cos_angle(angle), -int64_t{sin_angle(angle)});
}

void matrix_rotate_z(Matrix* m, int32_t angle) {
    if (m == nullptr || is_zero_angle(angle)) return;
    rotate_rows(*m, 0, 1, cos_angle(angle), sin_angle(angle));
}

void matrix_multiply(const Matrix* a, const Matrix* b, Matrix* out) {
    if (a == nullptr || b == nullptr || out == nullptr || out == a || out == b) return;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k) sum += int64_t{at(*a, i, k)} * at(*b, k, j);
            at(*out, i, j) = static_cast<int32_t>(sum / 4096);
        }
    }
}

void matrix_transpose(const Matrix* source, Matrix* out) {
    if (source == nullptr || out == nullptr || source == out) return;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) at(*out, i, j) = at(*source, j, i);
    }
}

void matrix_normalise(Matrix* m) {
    if (m == nullptr) return;
    // q = (|v|² >> 13) + 2048 is 4096 · (1 + L²) / 2 for a vector of
    // fixed-point length L, so v × 4096 / q scales it by 2 / (1 + L²).
    auto scale = [m](int first, int step) {
        int64_t sum = 0;
        for (int k = 0; k < 3; ++k) {
            const int64_t e = m->m[first + k * step];
            sum += e * e;
        }
        const int64_t q = (sum >> 13) + 2048;
        for (int k = 0; k < 3; ++k) {
            int32_t& e = m->m[first + k * step];
            e = static_cast<int32_t>(int64_t{e} * 4096 / q);
        }
    };
    for (int row = 0; row < 3; ++row) scale(3 * row, 1);
    for (int column = 0; column < 3; ++column) scale(column, 3);
}

void matrix_orthonormalise(Matrix* m) {
    if (m == nullptr) return;
    // M ← M · (MᵀM)^(−1/2), the inverse square root taken as the first terms
    // of the series of (I + D)^(−1/2) with D = MᵀM − I.
    static constexpr int32_t coefficients[] = {-2048, 1536, -1280, 1120, -1008};
    Matrix transposed = identity_matrix;
    Matrix d = identity_matrix;
    matrix_transpose(m, &transposed);
    matrix_multiply(&transposed, m, &d);
    for (int i = 0; i < 3; ++i) at(d, i, i) -= 4096;

    Matrix sum = identity_matrix;
    Matrix power = d;
    for (int n = 0; n < 5; ++n) {
        if (n > 0) {
            Matrix next = identity_matrix;
            matrix_multiply(&power, &d, &next);
            power = next;
        }
        for (int i = 0; i < MATRIX_ROTATION_SIZE; ++i) {
            sum.m[i] += static_cast<int32_t>(int64_t{power.m[i]} * coefficients[n] / 4096);
        }
    }
    Matrix result = identity_matrix;
    matrix_multiply(m, &sum, &result);
    copy_rotation(result, *m);
}

int angles_from_matrix(const Matrix* m, Angles& out) {
    if (m == nullptr) return 0;
    // acos_angle clamps its index: rounding drift can leave an element just
    // past ±4096.
    const int32_t pitch = ANGLE_QUARTER - acos_angle(m->m[7]);
    const int64_t c = cos_angle(pitch);
    if (c == 0) {
        out = {pitch, 0, 0};
        return 0;
    }
    // An axis angle from its sine-side element e and cosine-side element f,
    // both divided by the pitch's cosine.
    auto axis_angle = [c](int32_t sine_side, int32_t cosine_side) {
        const int64_t e = int64_t{sine_side} * 4096 / c;
        const int64_t f = std::clamp<int64_t>(int64_t{cosine_side} * 4096 / c, -4096, 4096);
        const int32_t h = acos_angle(static_cast<int32_t>(f));
        return e > 0 ? ANGLE_TURN - h : h;
    };
    out = {pitch, axis_angle(m->m[6], m->m[8]), axis_angle(m->m[1], m->m[4])};
    return 1;
}

void vector_times_matrix(const Vector& v, Vector& out, const Matrix* m) {
    if (m == nullptr) return;
    int32_t r[3];
    for (int j = 0; j < 3; ++j) {
        const int64_t sum = int64_t{v.x} * at(*m, 0, j) + int64_t{v.y} * at(*m, 1, j) +
                            int64_t{v.z} * at(*m, 2, j);
        r[j] = static_cast<int32_t>(sum >> 12);
    }
    out = {r[0], r[1], r[2]};
}

void matrix_times_vector(const Vector& v, Vector& out, const Matrix* m) {
    if (m == nullptr) return;
    int32_t r[3];
    for (int i = 0; i < 3; ++i) {
        const int64_t sum = int64_t{at(*m, i, 0)} * v.x + int64_t{at(*m, i, 1)} * v.y +
                            int64_t{at(*m, i, 2)} * v.z;
        r[i] = static_cast<int32_t>(sum >> 12);
    }
    out = {r[0], r[1], r[2]};
}
