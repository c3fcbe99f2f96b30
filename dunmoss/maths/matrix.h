// Rotation matrices in fixed point (4096 = 1.0) with an integer translation,
// the matrix pool and the matrix stack of the 3D view.
//
// The rows are an object's local X, Y and Z axes in world coordinates: a row
// vector times the matrix (v·M) turns a local vector into a world one, and
// M·v (v dotted with each row) turns a world vector into local coordinates.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"

// m[0..2] row r0, m[3..5] row r1, m[6..8] row r2, m[9..11] translation.
struct Matrix {
    std::array<int32_t, 12> m;

    friend bool operator==(const Matrix&, const Matrix&) = default;
};

inline constexpr int MATRIX_ROTATION_SIZE = 9;
inline constexpr int MATRIX_STACK_SLOTS = 10;  // the base and nine pushes
inline constexpr int MATRIX_POOL_BLOCK = 64;   // matrices per pool block

inline constexpr Matrix identity_matrix = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0}};

// Pool. Fatal "No memory for new matrices" when a block cannot be had.
Matrix* new_matrix();
void free_matrix(Matrix* matrix);

// Stack.
void matrix_stack_reset();
// Copies the given matrix, or the current one when none, into the next slot
// and makes it current. Past the last slot only the depth is counted and the
// current matrix stays.
Matrix* matrix_push(const Matrix* matrix = nullptr);
// Back one slot; nothing at depth 0.
void matrix_pop();
Matrix* current_matrix();
int matrix_stack_depth();
// The current translation becomes (x, y, z)·M of its own rotation, not
// divided: it holds 4096 times the rotated vector.
void matrix_set_translation(int32_t x, int32_t y, int32_t z);
// current = m · current.
void matrix_multiply_current(const Matrix* m);
void vector_times_stack_matrix(const Vector& v, Vector& out);
void stack_matrix_times_vector(const Vector& v, Vector& out);
void matrix_rotate_current_x(int32_t angle);
void matrix_rotate_current_y(int32_t angle);
void matrix_rotate_current_z(int32_t angle);

// Matrices. Operations taking a pointer do nothing when it is null.
// out rotation = Rz(roll) · Rx(pitch) · Ry(heading); translation untouched.
void matrix_from_angles(Matrix* out, const Angles& angles);
// The same product by three rotations of the identity; translation 0.
void matrix_set_angles(Matrix* out, const Angles& angles);
// m = Rz(roll) · Rx(pitch) · Ry(heading) · m.
void matrix_rotate_angles(Matrix* m, const Angles& angles);
void matrix_rotate_x(Matrix* m, int32_t angle);
void matrix_rotate_y(Matrix* m, int32_t angle);
void matrix_rotate_z(Matrix* m, int32_t angle);
// out rotation = a · b; nothing when out is a or b. Translations untouched.
void matrix_multiply(const Matrix* a, const Matrix* b, Matrix* out);
// out rotation = the transpose of source; nothing when they are the same.
void matrix_transpose(const Matrix* source, Matrix* out);
// Rows, then columns, scaled one step toward unit length.
void matrix_normalise(Matrix* m);
// Replaces the rotation by its nearest orthonormal matrix.
void matrix_orthonormalise(Matrix* m);
// Recovers (pitch, heading, roll); 0 when the pitch is a quarter turn (the
// heading and roll are then 0), else 1.
int angles_from_matrix(const Matrix* m, Angles& out);
// Local to world: out = v·M >> 12.
void vector_times_matrix(const Vector& v, Vector& out, const Matrix* m);
// World to local: out = M·v >> 12.
void matrix_times_vector(const Vector& v, Vector& out, const Matrix* m);
