// Wrecks and flying debris, made by the scenery (sim/scenery/wrecks.cpp,
// debris.cpp) and declared here because the helicopter, weapons, AI and
// network rooms below it make them: what is left when something dies.
#pragma once

#include <cstdint>

struct Matrix;

inline constexpr int32_t DEBRIS_LETTER = 27;
inline constexpr int32_t DEBRIS_LETTER_LENGTH = 64;
inline constexpr int DEBRIS_LETTER_NAME_SIZE = 14;  // 13 characters and the terminator

// A wreck (class Dead) at the source object's position with its own copy of
// the matrix; the shape of that name, none for none or "NULL" in any case.
// 0 without a source or a matrix, or when no object could be made.
int32_t new_dead(int32_t source, const Matrix* matrix, const char* shape_name);

// A flying piece (class Debris). Velocity and spin (angle change per cs
// about x, y, z) may be none; the matrix may be none (identity) only when
// the piece is not announced. With `announce` the piece goes to the other
// players as a debris letter. 0 when no object could be made.
int32_t new_debris(const char* shape_name, const int32_t* position, const Matrix* matrix,
                   const int32_t* velocity, const int32_t* spin, int32_t kind, int32_t disappear,
                   int32_t spare, int32_t announce);

// The debris letter from another player: makes the piece it describes, not
// announced again. A letter of another type, shorter than 64 bytes or whose
// shape name is unterminated or unknown is ignored. Returns 1.
int debris_object_handler(const uint8_t* letter, int32_t length);
