// Flying debris: the scenery's class, called from the effects and the
// helicopter below it (defined in sim/scenery/).
#pragma once

#include <cstdint>

struct Matrix;
struct Vector;

// (shape name, position, matrix, velocity per cs, spin, flags, disappear
// flag, announce): a flying debris object; announced, it tells the other
// players (letter 27). Its id, 0 when none was made.
int32_t new_debris(const char* shape, const Vector& position, const Matrix& matrix, const Vector& velocity,
                   const Vector& spin, int32_t flags, int32_t disappear, int32_t announce);
