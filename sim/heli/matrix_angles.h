// The orientation of an object as the network letters carry it: pitch,
// heading and roll of its rotation matrix, each a 16-bit angle in an int.
#pragma once

#include <cstdint>

struct Matrix;

// angles[0] pitch, angles[1] heading, angles[2] roll. A vertical pitch has
// no heading of its own: the roll is then 0 and the heading comes from the
// first row. A missing matrix gives three zeros.
void matrix_to_angles(const Matrix* matrix, int32_t* angles);
