// The free-camera stand-in for the player's helicopter: its answers, the
// player's helicopter lookup and the flying by the four flight axes.
#include "../objects/objects_fixture.h"
#include "dunmoss/runtime/clock.h"
#include "sim/controls/controls.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/common/mode_state.h"

namespace {

class VortakTest : public objects_test::ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        ASSERT_EQ(init_vortak_class(), 1);
        ControlX = ControlY = ControlZ = 0;
        frame_collective = CONTROL_FULL_SCALE;
    }
    void TearDown() override {
        retired().push_back(class_vortak);
        ControlX = ControlY = ControlZ = frame_collective = 0;
        ObjectsFixture::TearDown();
    }
    int32_t make_vortak(int32_t x = 0, int32_t y = 0, int32_t z = 0) { return make(class_vortak, x, y, z); }
};

TEST_F(VortakTest, AnswersAsThePlayersHelicopter) {
    const int32_t id = make_vortak();
    struct Case {
        const char* message;
        intptr_t answer;
    };
    const Case cases[] = {{"update_viewpos", 0}, {"is_alive", 1}, {"am_i_vortak", 1}};
    for (const Case& c : cases) EXPECT_EQ(send1(id, getsym(c.message)), c.answer) << c.message;
    EXPECT_EQ(send1(id, getsym("become_viewer")), id);
    EXPECT_EQ(viewer_object(), id);
    EXPECT_NE(common_record(id), nullptr);  // an A_mobile with COMMON
}

TEST_F(VortakTest, ThePlayersHelicopterIsTheLiveObjectNamedVortak1) {
    EXPECT_EQ(player_helicopter(), 0);  // nothing bound
    const int32_t id = make_vortak();
    make_player_helicopter(id);
    EXPECT_EQ(player_helicopter(), id);
    delete_object(id);
    EXPECT_EQ(player_helicopter(), 0);  // a stale binding is not an object
    // The name is bound again, this time to a plain integer, so the lookup must check that the
    // value is a live object and not just that something is bound.
    getsym("Vortak1")->value = make_int_value(7);
    EXPECT_EQ(player_helicopter(), 0);
}

TEST_F(VortakTest, FlightAxesSteerTheCamera) {
    constexpr int32_t FULL = CONTROL_FULL_SCALE;
    constexpr int32_t M = 1024;
    struct Case {
        const char* what;
        int32_t x, y, z, t;  // ControlX, ControlY, ControlZ, the frame's collective
        int32_t cs;
        int32_t dx, dy, dz;  // world units
        int32_t heading;
    };
    // Speed runs linearly from 0 at +FULL to 100 m/s at -FULL, and a metre is 1024 units. A whole
    // turn is 0x10000: negative roll for 50 cs turns 0x2000 backwards, and the heading wraps to
    // 0xE000 instead of going negative.
    const Case cases[] = {
        {"collective full up: 100 m/s ahead", 0, 0, 0, -FULL, 100, 0, 0, 100 * M, 0},
        {"collective centred: 50 m/s", 0, 0, 0, 0, 100, 0, 0, 50 * M - 2, 0},
        {"centred for half a second", 0, 0, 0, 0, 50, 0, 0, 25 * M - 1, 0},
        {"collective down: standing", 0, 0, 0, FULL, 100, 0, 0, 0, 0},
        {"past the stops counts as the stops", 0, 0, 0, FULL + 1, 100, 0, 0, 0, 0},
        {"rudder: a quarter turn a second", 0, FULL, 0, FULL, 100, 0, 0, 0, 0x4000},
        {"roll turns as well", 0, 0, -FULL, FULL, 50, 0, 0, 0, 0x10000 - 0x2000},
        {"rudder and roll together turn no faster", 0, FULL, FULL, FULL, 100, 0, 0, 0, 0x4000},
        {"stick back climbs 20 m/s", -FULL, 0, 0, FULL, 100, 0, 20 * M, 0, 0},
        {"a long frame counts as one second", -FULL, 0, 0, FULL, 400, 0, 20 * M, 0, 0},
    };
    for (const Case& c : cases) {
        // A new object for each case starts with heading 0, and the uneven start position shows
        // that the flight adds to the position and does not replace it.
        const int32_t id = make_vortak(1000, 5000, -3000);
        ControlX = c.x, ControlY = c.y, ControlZ = c.z, frame_collective = c.t;
        fly_vortak(id, c.cs);
        const BaseData* at = base_data(id);
        EXPECT_EQ(at->x - 1000, c.dx) << c.what;
        EXPECT_EQ(at->y - 5000, c.dy) << c.what;
        EXPECT_EQ(at->z + 3000, c.dz) << c.what;
        EXPECT_EQ(vortak_data(id)->heading, c.heading) << c.what;
        delete_object(id);
    }
}

TEST_F(VortakTest, FliesAlongItsHeadingEveryFrame) {
    const int32_t id = make_vortak();
    ControlY = CONTROL_FULL_SCALE;
    // The collective is still down from SetUp, so this second turns the camera without moving it.
    fly_vortak(id, 100);  // a quarter turn: now along -x
    ControlY = 0;
    frame_collective = -CONTROL_FULL_SCALE;
    // The update message takes its time from here: 10 cs at 100 m/s is 10 m, or 10240 units.
    frame_delta = 10;
    send1(id, getsym("update"));  // the update pass's message flies one frame
    EXPECT_EQ(base_data(id)->x, -10 * 1024);
    EXPECT_EQ(base_data(id)->z, 0);
    EXPECT_EQ(world_data(id)->countdown, 0);  // updated again next frame
    EXPECT_EQ(mobile_data(id)->words[MOBILE_ANGLE_WORD + 1], 0x4000);
}

TEST_F(VortakTest, OtherObjectsAreNotFlown) {
    const int32_t other = make(mover_, 1, 2, 3);
    frame_collective = -CONTROL_FULL_SCALE;
    // Full forward collective for a second would move a Vortak 100 m, so the unchanged z proves
    // that the class is checked first. Id 0 must pass through harmlessly too.
    fly_vortak(other, 100);
    fly_vortak(0, 100);
    EXPECT_EQ(vortak_data(other), nullptr);
    EXPECT_EQ(base_data(other)->z, 3);
}

}  // namespace
