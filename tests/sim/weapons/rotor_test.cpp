// Rotor blades: the spin per special_update with its 16-bit wrap, a tail
// rotor's three steps about x, placement on the owner, a gone owner, hiding
// from the player's inside views, and the snapshot (speed not kept).
#include <gtest/gtest.h>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/trig.h"
#include "sim/heli/chasecam.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

// Sets a rotor's fields directly, sends it the messages special_update, draw, save_state and
// load_state, and reads the outcome back from its records. Each test begins with a rotor bound to
// an owner at (10, 2, -4) * M, so a position left at 0 means the rotor was not placed. The viewer
// and the player's helicopter are state shared with other tests, so the teardown sets both back to
// 0 before the base fixture takes the world down.
class RotorTest : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        setup_trig_tables();
        ASSERT_EQ(init_Rotor_class(), 1);
        owner_ = new_object(mover_);
        base_data(owner_)->x = 10 * M;
        base_data(owner_)->y = 2 * M;
        base_data(owner_)->z = -4 * M;
        rotor_ = new_object(class_rotor);
        ASSERT_NE(rotor_data(rotor_), nullptr);
        r().owner = owner_;
    }
    void TearDown() override {
        set_viewer_object(0);
        make_player_helicopter(0);
        retired().push_back(class_rotor);
        WeaponsFixture::TearDown();
    }
    // Looks the record up on each call and dereferences it unchecked, which is why SetUp asserts
    // that rotor_data is not null before the first use.
    RotorData& r() { return *rotor_data(rotor_); }
    int32_t angle(int axis) { return r().mobile.mobile.words[MOBILE_ANGLE_WORD + axis]; }
    void spin() { send1(rotor_, getsym("special_update")); }

    int32_t owner_ = 0, rotor_ = 0;
};

TEST_F(RotorTest, SpinsOneStepPerUpdateAndWraps) {
    struct Case {
        const char* label;
        int32_t tail;
        int32_t start;  // the spinning axis's angle
        int32_t expected;
    } const cases[] = {
        {"main", 0, 5000, 4000},
        {"main wraps", 0, -32000, 32536},
        {"tail turns three steps", 1, 0, -3000},
        {"tail wraps", 1, -31000, 31536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        r().tail = c.tail;
        r().speed = 1000;
        int32_t* words = r().mobile.mobile.words + MOBILE_ANGLE_WORD;
        // The angles that do not spin start at 77, so the zeros expected below prove that the
        // update clears them and does not merely leave them alone.
        words[0] = words[1] = words[2] = 77;
        // Speed is subtracted. A main rotor turns about y (axis 1): -32000 - 1000 = -33000, which
        // wraps to -33000 + 65536 = 32536. A tail rotor turns about x (axis 0) by three times the
        // speed: -31000 - 3000 = -34000, which wraps to 31536.
        words[c.tail != 0 ? 0 : 1] = c.start;
        spin();
        EXPECT_EQ(angle(c.tail != 0 ? 0 : 1), c.expected);
        EXPECT_EQ(angle(c.tail != 0 ? 1 : 0), 0);
        EXPECT_EQ(angle(2), 0);
    }
}

TEST_F(RotorTest, StandsAtItsOffsetOnTheOwner) {
    r().offset[0] = 0;
    r().offset[1] = 3 * M;
    r().offset[2] = -M;
    // The owner turned a quarter about y: its local -z is world -x.
    matrix_set_angles(&world_data(owner_)->matrix, Angles{0, ANGLE_QUARTER, 0});
    world_data(owner_)->orientation = &world_data(owner_)->matrix;
    spin();
    Vector turned{};
    // The expected offset goes through the same matrix routine as the owner's matrix, so rounding
    // in the trig tables cannot make the comparison fail. It comes to about (-M, 3 * M, 0), which
    // puts the rotor near (9, 5, -4) * M.
    vector_times_matrix({0, 3 * M, -M}, turned, &world_data(owner_)->matrix);
    EXPECT_EQ((Vector{base_data(rotor_)->x, base_data(rotor_)->y, base_data(rotor_)->z}),
              (Vector{10 * M + turned.x, 2 * M + turned.y, -4 * M + turned.z}));
    EXPECT_EQ(world_data(rotor_)->matrix, world_data(owner_)->matrix) << "angles 0: the owner's matrix";
}

TEST_F(RotorTest, AGoneOwnerLeavesItStill) {
    r().speed = 1000;
    r().owner = 0;
    spin();
    EXPECT_EQ(angle(1), 0);
    EXPECT_EQ(base_data(rotor_)->x, 0);
}

TEST_F(RotorTest, HiddenFromThePlayersInsideViewsOnly) {
    ClassRecord* saved = class_chasecam;
    class_chasecam = derive_class(class_a_mobile, "ChaseStandIn");
    const int32_t chase = new_object(class_chasecam);
    const int32_t cockpit = new_object(mover_);
    struct Case {
        const char* label;
        bool players;
        int32_t viewer;
        bool hidden;
    } const cases[] = {
        {"player's, cockpit", true, cockpit, true},
        {"player's, chase camera", true, chase, false},
        {"another owner's, cockpit", false, cockpit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        make_player_helicopter(c.players ? owner_ : 0);
        set_viewer_object(c.viewer);
        // Starts the flag at the opposite of what is expected, so draw has to set it in the hidden
        // case and clear it in the two visible ones; a draw that left it untouched would fail all
        // three.
        world_data(rotor_)->render_flags = c.hidden ? 0 : ROTOR_HIDDEN_FLAG;
        send1(rotor_, getsym("draw"));
        EXPECT_EQ((world_data(rotor_)->render_flags & ROTOR_HIDDEN_FLAG) != 0, c.hidden);
        if (c.hidden) {
            EXPECT_EQ(world_data(rotor_)->instance, nullptr);
        }
    }
    // The loop has only EXPECT checks, so a failed case still gets here and the real chase camera
    // class is put back for later tests.
    retired().push_back(class_chasecam);
    class_chasecam = saved;
}

TEST_F(RotorTest, SnapshotKeepsOffsetTailAndOwner) {
    r().offset[0] = -1500;
    r().offset[1] = 2100;
    r().offset[2] = 7;
    r().tail = 1;
    r().speed = 900;
    FileHandle* out = sfopen(data_path, "rotor.txt", "w");
    ASSERT_NE(send2(rotor_, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    // A marker straight after the saved state. If load_state read a line too few or too many, the
    // 777 would not be the next value.
    sfwrite_line(out, "777");
    sfclose(out);
    const int32_t copy = new_object(class_rotor);
    FileHandle* in = sfopen(data_path, "rotor.txt", "r");
    char class_name[32];
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    int after = 0;
    EXPECT_EQ(sfread_int(in, &after), 1);
    sfclose(in);
    EXPECT_EQ(after, 777) << "read in step";
    const RotorData& back = *rotor_data(copy);
    EXPECT_EQ((Vector{back.offset[0], back.offset[1], back.offset[2]}), (Vector{-1500, 2100, 7}));
    EXPECT_EQ(back.tail, 1);
    EXPECT_EQ(back.owner, owner_);
    EXPECT_EQ(back.speed, 0) << "the speed is not kept";
}

}  // namespace
}  // namespace weapons_test
