// The mission object stand-in: its clock drives the sky, the time keys move
// it, and an abort becomes the mission's end value.
#include "sim/missions/mission_placeholder.h"

#include "../environment/environment_fixture.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/threat.h"
#include "sim/common/game_setup.h"
#include "sim/objects/a_mobile.h"
#include "support/files.h"
#include "sim/common/mode_state.h"

namespace {

// Runs the mission object through its life: new_mission creates it from mission_start_time, frame
// advances its clock, and the tests compare its data with get_time_of_day, the sky and
// mission_result. Times are in hundredths of a second, so an hour is 360000. Mission object, start
// time and result are globals, which is why the fixture sets them before each test and clears them
// afterwards.
constexpr int32_t HOUR = 360000;

class MissionObjectTest : public environment_test::SkyFixture {
protected:
    void SetUp() override {
        SkyFixture::SetUp();
        setup_symbols();
        setup_symbol_t();
        setup_objects();
        setup_world();
        // The mission makes the Threat, an A_world (which reads the object tables).
        test_files::write_file(data_file("obj_list.dat"), "\"OBJECT_LIST\" 0\n");
        test_files::write_file(data_file("grthreat.dat"), "\"GR_THREAT_LIST\" 0\n");
        data_path = data_;
        ASSERT_EQ(init_a_world_class(), 1);
        ASSERT_EQ(init_Threat_class(), 1);
        ASSERT_EQ(init_Mission_class(), 1);
        mission_result = 0;
        mission_start_time = 13 * HOUR;
        update_sky_time_of_day(mission_start_time, 1);
    }
    void TearDown() override {
        // The mission object goes first, while the world and data_path are still in place; the
        // base fixture is torn down last.
        if (mission_object() != 0) delete_object(mission_object());
        kill_all_objects();
        data_path = nullptr;
        mission_start_time = 0;
        mission_result = 0;
        SkyFixture::TearDown();
    }
    static void frame(int32_t cs) {
        // The update takes its time step from this global, so it has to be set before the message
        // is sent.
        frame_delta = cs;
        send1(mission_object(), getsym("special_update"));
    }
};

TEST_F(MissionObjectTest, ClockRunsFromTheStartTimeAndMovesTheSky) {
    struct Case {
        int32_t start, frames, cs;
        int32_t time_of_day, elapsed;
    };
    const Case cases[] = {
        {13 * HOUR, 0, 10, 13 * HOUR, 0},
        {13 * HOUR, 3, 15, 13 * HOUR + 45, 45},
        {19 * HOUR, 100, 100, 19 * HOUR + 10000, 10000},
        {24 * HOUR - 50, 1, 100, 50, 100},  // past midnight: the next day's early hours
    };
    for (const Case& c : cases) {
        // The start time is copied into the object on creation, so it must be set before
        // new_mission.
        mission_start_time = c.start;
        const int32_t id = new_mission();
        ASSERT_NE(id, 0);
        EXPECT_EQ(mission_object(), id);
        for (int i = 0; i < c.frames; ++i) frame(c.cs);
        const MissionData* m = mission_data(id);
        EXPECT_EQ(m->start_time_of_day, c.start);
        EXPECT_EQ(m->time_of_day, c.time_of_day) << c.start;
        EXPECT_EQ(m->elapsed_time, c.elapsed) << c.start;
        EXPECT_EQ(get_time_of_day(), c.time_of_day);
        // In the midnight case the time of day is 50, so a sky still at the old day's 8640000 or
        // so would fail the lower bound.
        if (c.frames > 0) {  // the sky follows the clock, a minute at a time
            EXPECT_LE(c.time_of_day - tod.last_sky_minute, 6000) << c.start;
            EXPECT_GE(c.time_of_day - tod.last_sky_minute, 0) << c.start;
        }
    }
}

TEST_F(MissionObjectTest, OneMissionObjectAtATime) {
    const int32_t first = new_mission();
    const int32_t second = new_mission();
    // The second creation removes the first object, but its id may be given out again, so either
    // outcome passes.
    EXPECT_EQ(object_record(first) == nullptr || first == second, true);
    EXPECT_EQ(mission_object(), second);
    delete_object(second);
    EXPECT_EQ(mission_object(), 0);  // deleted with the mission world
    EXPECT_EQ(get_time_of_day(), 13 * HOUR);
}

TEST_F(MissionObjectTest, TimeKeysMoveTheTimeOfDay) {
    adjust_mission_time(30);  // no mission object: nothing
    EXPECT_EQ(get_time_of_day(), 13 * HOUR);
    new_mission();
    struct Case {
        int32_t minutes, time_of_day;
    };
    // The steps add up, so their order matters: from 13:00, twelve hours more is 25:00, which
    // wraps to 1:00, and two hours back from there wraps to 23:00.
    const Case cases[] = {{1, 13 * HOUR + 6000}, {-1, 13 * HOUR}, {60 * 12, HOUR}, {-2 * 60, 23 * HOUR}};
    for (const Case& c : cases) {
        adjust_mission_time(c.minutes);
        EXPECT_EQ(get_time_of_day(), c.time_of_day) << c.minutes;
    }
}

TEST_F(MissionObjectTest, AnAbortEndsTheMissionWithItsElapsedTime) {
    struct Case {
        bool mission;
        int32_t flown_cs, kind;
        int ends;
        int32_t result;
    };
    // An abort with no time flown gives 1 because a result of 0 is what a mission that has not
    // ended leaves.
    const Case cases[] = {
        {false, 0, MISSION_END_ABORT, 1, 1},  // no mission object: 1
        {true, 0, MISSION_END_ABORT, 1, 1},   // nothing flown yet: 1
        {true, 250, MISSION_END_ABORT, 1, 250},
        {true, 250, 1, 0, 0},  // other kinds need the mission's own checks
        {true, 250, 0, 0, 0},
    };
    for (const Case& c : cases) {
        if (mission_object() != 0) delete_object(mission_object());
        kill_all_objects();
        data_path = nullptr;
        // Cleared for each case, or the 250 of the third would still stand in the two that expect
        // 0.
        mission_result = 0;
        if (c.mission) new_mission();
        if (c.flown_cs > 0) frame(c.flown_cs);
        EXPECT_EQ(check_mission_end(0, c.kind), c.ends) << c.kind << " " << c.flown_cs;
        EXPECT_EQ(mission_result, c.result) << c.kind << " " << c.flown_cs;
    }
}

}  // namespace
