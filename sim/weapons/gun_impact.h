// Where a gun round meets the ground: the HUD's gun pipper follows it.
#pragma once

#include <cstdint>

struct Matrix;
struct WeaponRow;

// The round leaves `position` along the third row of `matrix` at the row's
// speed and falls 1 unit per cs per cs, stepped 10 cs at a time for at most
// the row's flight time. 1 with the ground point in `out`, 0 when it stays
// above the ground (or without a row, position, matrix or point).
int predict_gun_impact(const int32_t* position, const Matrix* matrix, const WeaponRow* row, int32_t* out);
