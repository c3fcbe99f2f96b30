// The letters' orientation angles: ordinary matrices give their angles
// back; a vertical pitch takes its heading from the first row, roll 0.
#include <gtest/gtest.h>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "sim/heli/matrix_angles.h"

namespace {

TEST(MatrixAngles, Table) {
    setup_trig_tables();
    struct Case {
        Angles built;
        int32_t pitch, heading, roll;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, 0, 0},
        {{0x1000, 0x2000, 0x0800}, 0x1000, 0x2000, 0x0800},
        {{-0x0800, 0xC000, 0x0400}, -0x0800, 0xC000, 0x0400},
        // Straight up: the heading is 0x4000 less the first row's z arcsine,
        // mirrored when the row's x is negative.
        {{0x4000, 0x1000, 0}, 0x4000, 0x3000, 0},
        {{0x4000, 0x6000, 0}, 0x4000, 0x6000, 0},
    };
    for (const Case& c : cases) {
        Matrix m = identity_matrix;
        matrix_from_angles(&m, c.built);
        int32_t got[3] = {-1, -1, -1};
        matrix_to_angles(&m, got);
        EXPECT_NEAR(got[0], c.pitch, 8) << c.built.pitch << " " << c.built.heading;
        EXPECT_NEAR(got[1], c.heading, 8) << c.built.pitch << " " << c.built.heading;
        EXPECT_NEAR(got[2], c.roll, 8) << c.built.pitch << " " << c.built.heading;
    }
    int32_t none[3] = {5, 5, 5};
    matrix_to_angles(nullptr, none);
    EXPECT_EQ(none[0] | none[1] | none[2], 0);
}

}  // namespace
