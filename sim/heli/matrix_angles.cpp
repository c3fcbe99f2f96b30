/*
 * Turns a rotation matrix into three angles through `angles_from_matrix`, and works the heading
 * out from the first row when that call reports failure.
 */
#include "sim/heli/matrix_angles.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"

void matrix_to_angles(const Matrix* matrix, int32_t* angles) {
    if (angles == nullptr) return;
    angles[0] = angles[1] = angles[2] = 0;
    if (matrix == nullptr) return;
    Angles found{};
    if (angles_from_matrix(matrix, found)) {
        angles[0] = found.pitch;
        angles[1] = found.heading;
        angles[2] = found.roll;
        return;
    }
    // Straight up or down: the first row still points along the heading.
    const int32_t arcsine = ANGLE_QUARTER - acos_angle(matrix->m[2]);
    int32_t heading = 0x4000 - arcsine;
    if (heading < 0) heading += 0x10000;
    if (matrix->m[0] < 0) heading = heading > 0x7fff ? 0x18000 - heading : 0x8000 - heading;
    // The pitch is taken from `found` even after the failed conversion; only the heading and roll
    // are replaced.
    angles[0] = found.pitch;
    angles[1] = heading;
    angles[2] = 0;
}
