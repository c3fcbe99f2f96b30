// Courses and tasks of a ground unit: set_course's corner speeds and
// distances, overshoot and circling resets, the final facing turn, and the
// sixteen task types' start and per-frame results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "grunit_fixture.h"
#include "sim/ai/gnav.h"

namespace grunit_test {
namespace {

class GrunitTasksTest : public GrunitFixture {};

int count_calls(const std::string& prefix) {
    int n = 0;
    for (const std::string& call : placeholder_calls())
        if (call.rfind(prefix, 0) == 0) ++n;
    return n;
}

TEST_F(GrunitTasksTest, CornerSpeedsAndDistancesFollowTheInteriorAngle) {
    // The unit at the origin, the corner 100 m ahead (+z); the next point
    // decides the interior angle.
    struct Case {
        const char* name;
        int32_t next_x, next_z;
        int32_t speed;
        int32_t min_dist, max_dist;
    } cases[] = {
        {"straight on", 0, 200 * METRE, 160, 10240, 10240},
        {"right angle", 100 * METRE, 100 * METRE, 50, 10240, 20000},
        {"hairpin", 1 * METRE, 0, 25, 10240, INT32_MAX},
        // The next point straight back: the corner counts as reached at once
        // (about 65 km) instead of dividing by zero.
        {"straight back", 0, -100 * METRE, 25, 60000 * METRE, 70000 * METRE},
    };
    const int32_t id = unit();
    for (const Case& c : cases) {
        const int32_t point[3] = {0, 0, 100 * METRE};
        const int32_t next[3] = {c.next_x, 0, c.next_z};
        set_course(id, point, next);
        const GrunitCourse& k = data(id).course;
        EXPECT_EQ(k.corner_speed, c.speed) << c.name;
        EXPECT_GE(k.corner_dist, c.min_dist) << c.name;
        EXPECT_LE(k.corner_dist, c.max_dist) << c.name;
        EXPECT_EQ(k.range, 100 * METRE);
        EXPECT_EQ(k.closest, 100 * METRE);
        EXPECT_EQ(k.aligned + k.arrived + k.turned, 0);
    }
}

TEST_F(GrunitTasksTest, BrakeDistanceAddsTheSlowingRunAndSaturates) {
    const int32_t id = unit();
    const int32_t point[3] = {0, 0, 100 * METRE};
    data(id).course.corner_speed = 25;
    data(id).t.task_speed = 100;
    set_course(id, point, nullptr);
    EXPECT_EQ(data(id).course.corner_dist, 5120);
    // (100 - 25) x 100 / 425 = 17; (125 / 2) = 62; 17 x 62 x 3 / 2 = 1581.
    EXPECT_EQ(data(id).course.brake_dist, 5120 + 1581);
    data(id).t.task_speed = INT32_MAX;
    set_course(id, point, nullptr);
    EXPECT_GT(data(id).course.brake_dist, int64_t{INT32_MAX});
    data(id).t.task_speed = INT32_MIN;
    set_course(id, point, nullptr);
    EXPECT_GT(data(id).course.brake_dist, 0);  // both factors negative: no wrap to a negative distance
}

TEST_F(GrunitTasksTest, AGotoDrivesToThePointAndArrives) {
    const int32_t id = unit();
    data(id).t.task_point[0] = 30 * METRE;
    data(id).t.task_point[2] = 40 * METRE;
    order(id, TASK_GOTO_POINT, TASK_STOP);
    frame_delta = 5;
    int frames = 0;
    while (data(id).t.task == TASK_GOTO_POINT || data(id).t.new_command) {
        update(id);
        if (++frames > 3000) break;
        if (data(id).t.task == TASK_STOP) break;
    }
    EXPECT_LT(frames, 3000);
    const BaseData& base = grunit_world(data(id)).base;
    EXPECT_LT(std::abs(base.x - 30 * METRE) + std::abs(base.z - 40 * METRE), 8 * METRE);
}

TEST_F(GrunitTasksTest, OvershootingAfterAlignmentResetsTheCourse) {
    const int32_t id = unit();
    GrunitData& u = data(id);
    const int32_t point[3] = {0, 0, 50 * METRE};
    set_course(id, point, nullptr);
    u.course.aligned = 1;
    u.course.closest = 20 * METRE;  // it came within 20 m and is 50 m away again
    u.desired_speed = 80;
    reset_placeholders();
    EXPECT_EQ(grunit_drive(id, u), 0);
    EXPECT_EQ(count_calls("squad_debug_line " + std::to_string(id) + " passed waypoint, resetting"), 1);
    EXPECT_EQ(u.course.closest, 50 * METRE);
    EXPECT_EQ(u.course.aligned, 1);  // pointed at the destination again this frame
}

TEST_F(GrunitTasksTest, CirclingEitherWayResetsTheCourse) {
    for (int32_t turned : {65521, -65521}) {
        const int32_t id = unit();
        GrunitData& u = data(id);
        const int32_t point[3] = {200 * METRE, 0, 0};
        set_course(id, point, nullptr);
        u.course.turned = turned;
        u.desired_speed = 80;
        reset_placeholders();
        grunit_drive(id, u);
        EXPECT_EQ(count_calls("squad_debug_line " + std::to_string(id) + " Circling alert, resetting"), 1) << turned;
        EXPECT_EQ(u.course.turned, 0);
        EXPECT_EQ(u.desired_speed, 0);
    }
}

TEST_F(GrunitTasksTest, TrekExactEndsOnlyWhenFacingTheFinalHeading) {
    const int32_t id = unit();
    GrunitData& u = data(id);
    u.t.task_point[2] = 30 * METRE;  // reached in the go step, which then turns
    u.t.face_at_end = 1;
    u.t.final_facing = 16380;
    order(id, TASK_TREK_EXACT, TASK_STOP);
    frame_delta = 2;
    int frames = 0;
    do {
        update(id);
        ++frames;
    } while (u.t.task != TASK_STOP && frames < 500);
    EXPECT_LT(frames, 500);
    EXPECT_GT(frames, 10);
    EXPECT_LT(std::abs(grunit_wrap(int64_t{heading(id)} - 16380)), 2 * 219 + 2 * 73);
    // A plain TREK ends on arrival without turning.
    const int32_t other = unit();
    data(other).t.task_point[2] = 1 * METRE;
    data(other).t.face_at_end = 0;
    order(other, TASK_TREK, TASK_STOP);
    update(other);
    EXPECT_EQ(data(other).t.new_command, 1);
    EXPECT_EQ(heading(other), 0);
}

int32_t fire_at_calls = 0;
int32_t defend_calls = 0;
intptr_t count_fire_at(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return ++fire_at_calls; }
intptr_t count_defend(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return ++defend_calls; }

// A planner that answers as a test says: a path to the goal or none.
int32_t planner_finds = 1;
int32_t test_shift(GrunitPath* path, const int32_t* position, const int32_t* goal) {
    grunit_straight_planner.shift(path, position, goal);
    return planner_finds;
}

TEST_F(GrunitTasksTest, EachTaskTypeStartsAndStepsAsItsTableSays) {
    ClassRecord* man = derive_class(class_grunit, "Man");
    declare_method(man, "fire_at", 2, count_fire_at);
    declare_method(man, "defend", 1, count_defend);
    grunit_planner.shift = test_shift;
    struct Case {
        const char* name;
        int32_t type;
        int32_t danger, must_fire, timer, finds;
        int32_t start_result;
        int32_t fire_ats, defends;  // after the start and one more frame
        const char* calls;          // a stand-in call the two frames make, or ""
    } cases[] = {
        {"stop", TASK_STOP, 0, 0, 0, 1, 0, 0, 0, ""},
        {"stop timed", TASK_STOP, 0, 0, 1, 1, 1, 0, 0, ""},
        {"goto", TASK_GOTO_POINT, 0, 0, 0, 1, 0, 0, 0, ""},
        {"trek", TASK_TREK, 0, 0, 0, 1, 0, 0, 0, ""},
        {"defend", TASK_DEFEND, 0, 0, 0, 1, 0, 0, 2, ""},
        {"fire at", TASK_FIRE_AT, 0, 0, 0, 1, 0, 2, 0, ""},
        {"charge", TASK_CHARGE_E, 0, 1, 0, 1, 0, 0, 2, ""},
        {"scout", TASK_SCOUT, 0, 0, 0, 1, 0, 0, 0, ""},
        {"limited stop, no path", TASK_LIMITED_STOP, 0, 0, 0, 0, 1, 0, 0, ""},
        {"limited goto, safe", TASK_LIMITED_GOTO, 0, 0, 0, 1, 0, 0, 0, ""},
        {"limited goto, danger", TASK_LIMITED_GOTO, 1, 1, 0, 1, 0, 0, 2, "dodge_step"},
        {"limited stop, danger", TASK_LIMITED_STOP, 1, 1, 0, 1, 0, 0, 2, "dodge_step"},
        {"trek formation", TASK_TREK_FORMATION, 0, 0, 0, 1, 0, 0, 0, ""},
        {"trek formation, no path", TASK_TREK_FORMATION, 0, 0, 0, 0, 1, 0, 0, ""},
        {"stop alt", TASK_STOP_ALT, 0, 0, 0, 1, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = unit(0, 0, man);
        GrunitData& u = data(id);
        u.t.task_point[0] = 0;
        u.t.task_point[1] = 0;
        u.t.task_point[2] = 300 * METRE;
        u.danger = c.danger;
        u.prev_danger = c.danger;
        u.must_fire = c.must_fire;
        planner_finds = c.finds;
        order(id, c.type, c.type, c.timer);
        fire_at_calls = defend_calls = 0;
        reset_placeholders();
        update(id);
        EXPECT_EQ(u.t.task, c.type);
        EXPECT_EQ(u.t.new_command, c.start_result);
        if (c.start_result == 0) update(id);
        EXPECT_EQ(fire_at_calls, c.fire_ats);
        EXPECT_EQ(defend_calls, c.defends);
        if (c.calls[0] != '\0') {
            EXPECT_GE(count_calls(c.calls), 1);
        }
        kill_object(id);
        flush_world_lists();
    }
    retired().push_back(man);
}

// The ground navigation's planner on open ground: the unit follows its
// path's corners to the goal and the formation trek ends there.
TEST_F(GrunitTasksTest, TrekFormationFollowsThePlannersPathToTheGoal) {
    grunit_planner = grunit_gnav_planner;
    const int32_t id = unit();
    GrunitData& u = data(id);
    u.t.task_point[0] = 60 * METRE;
    u.t.task_point[2] = 80 * METRE;
    order(id, TASK_TREK_FORMATION, TASK_STOP);
    frame_delta = 5;
    int frames = 0;
    do {
        update(id);
        ++frames;
    } while (u.t.task != TASK_STOP && frames < 3000);
    EXPECT_LT(frames, 3000);
    const BaseData& base = grunit_world(u).base;
    // Done once the leg's end lies in the goal's texel and was reached
    // within its corner distance.
    EXPECT_LT(std::abs(base.x - 60 * METRE) + std::abs(base.z - 80 * METRE), 16 * METRE);
    EXPECT_GT(base.z, 60 * METRE);
}

// A wall across the way, texels z 6 from x -5 to 5 (6 m texels): the go
// tasks drive round it on the planner's path, never into a blocked texel,
// and TREK_EXACT turns to its facing only once at the goal.
int32_t wall_across(int32_t x, int32_t z) { return z == 6 && x >= -5 && x <= 5 ? 1 : 0; }

TEST_F(GrunitTasksTest, GoTasksDriveRoundAWallOnThePlannersPath) {
    const TexelBlockedTest saved = gnav_blocked_test;
    gnav_blocked_test = wall_across;
    grunit_planner = grunit_gnav_planner;
    struct Case {
        const char* name;
        int32_t type, face_at_end, facing;
        int32_t near;  // metres from the goal at the end: the facing turn drives on
    } cases[] = {{"goto point", TASK_GOTO_POINT, 0, 0, 16}, {"trek exact", TASK_TREK_EXACT, 1, 16380, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = unit();
        GrunitData& u = data(id);
        u.t.task_point[0] = 3 * METRE;
        u.t.task_point[2] = 80 * METRE;
        u.t.face_at_end = c.face_at_end;
        u.t.final_facing = c.facing;
        order(id, c.type, TASK_STOP);
        frame_delta = 5;
        int frames = 0, blocked = 0;
        do {
            update(id);
            const BaseData& base = grunit_world(u).base;
            blocked += wall_across(grunit_texel_of(base.x), grunit_texel_of(base.z));
            ++frames;
        } while (u.t.task != TASK_STOP && frames < 4000);
        EXPECT_LT(frames, 4000);
        EXPECT_EQ(blocked, 0);
        const BaseData& base = grunit_world(u).base;
        EXPECT_LT(std::abs(base.x - 3 * METRE) + std::abs(base.z - 80 * METRE), c.near * METRE);
        if (c.face_at_end) {
            EXPECT_LT(std::abs(heading(id) - c.facing), 5 * 219);
        }
        kill_object(id);
        flush_world_lists();
    }
    gnav_blocked_test = saved;
}

// A walled box, texels -10..10 either way, its one gap at (0, -10); a unit
// inside, west of the gap, driving at task speed and facing away from it,
// goes out to a point south of the box. At task speed its turning circle
// (about 28 m across) is far wider than the path's 6 m texels: beside the
// walls it must take its corners in their texels and turn nearly on the
// spot, or it swings over the wall beside the gap.
int32_t boxed_in(int32_t x, int32_t z) {
    const bool wall = (std::abs(x) == 10 && std::abs(z) <= 10) || (std::abs(z) == 10 && std::abs(x) <= 10);
    return wall && !(x == 0 && z == -10) ? 1 : 0;
}

TEST_F(GrunitTasksTest, AGotoLeavesAWalledBoxThroughItsGap) {
    const TexelBlockedTest saved = gnav_blocked_test;
    gnav_blocked_test = boxed_in;
    grunit_planner = grunit_gnav_planner;
    const int32_t id = unit(-16 * METRE, -38 * METRE);
    GrunitData& u = data(id);
    matrix_rotate_y(grunit_world(u).orientation, -16384);
    grunit_speed(u) = u.desired_speed = 100;
    u.t.task_point[0] = -4 * METRE;
    u.t.task_point[2] = -100 * METRE;
    order(id, TASK_GOTO_POINT, TASK_STOP);
    frame_delta = 5;
    int frames = 0, blocked = 0;
    do {
        update(id);
        const BaseData& base = grunit_world(u).base;
        blocked += boxed_in(grunit_texel_of(base.x), grunit_texel_of(base.z));
        ++frames;
    } while (u.t.task != TASK_STOP && frames < 6000);
    EXPECT_LT(frames, 6000);
    EXPECT_EQ(blocked, 0);
    const BaseData& base = grunit_world(u).base;
    EXPECT_LT(base.z, -70 * METRE) << base.x / METRE;
    gnav_blocked_test = saved;
}

// Driving at task speed, turning round to a point 100 m behind: on open
// ground the unit turns on the move, as wide as its speed makes it; between
// two walls (texels x -2 and 2, 6 m either side of its own) it turns nearly
// on the spot.
int32_t no_walls(int32_t, int32_t) { return 0; }
int32_t walls_alongside(int32_t x, int32_t z) { return (x == -2 || x == 2) && z >= -20 && z <= 3 ? 1 : 0; }

TEST_F(GrunitTasksTest, OnlyBesideWallsDoesAUnitTurnOnTheSpot) {
    const TexelBlockedTest saved = gnav_blocked_test;
    grunit_planner = grunit_gnav_planner;
    struct Case {
        const char* name;
        TexelBlockedTest walls;
        int32_t min_swing, max_swing;  // the widest swing off its line, metres
    } cases[] = {{"open ground", no_walls, 6, 40}, {"between walls", walls_alongside, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gnav_blocked_test = c.walls;
        const int32_t id = unit(3 * METRE, 0);
        GrunitData& u = data(id);
        grunit_speed(u) = u.desired_speed = 100;
        u.t.task_point[0] = 3 * METRE;
        u.t.task_point[2] = -100 * METRE;
        order(id, TASK_GOTO_POINT, TASK_STOP);
        frame_delta = 5;
        int frames = 0, blocked = 0;
        int32_t swing = 0;
        do {
            update(id);
            const BaseData& base = grunit_world(u).base;
            blocked += c.walls(grunit_texel_of(base.x), grunit_texel_of(base.z));
            swing = std::max(swing, std::abs(base.x - 3 * METRE));
            ++frames;
        } while (u.t.task != TASK_STOP && frames < 4000);
        EXPECT_LT(frames, 4000);
        EXPECT_EQ(blocked, 0);
        EXPECT_GE(swing, c.min_swing * METRE);
        EXPECT_LE(swing, c.max_swing * METRE);
        EXPECT_LT(grunit_world(u).base.z, -85 * METRE);
        kill_object(id);
        flush_world_lists();
    }
    gnav_blocked_test = saved;
}

// A unit on its way somewhere else (a scout's spoke 150 m south) that is
// ordered to charge heads for its charge point 60 m east, whether the
// planner finds a path there or not.
TEST_F(GrunitTasksTest, AChargeHeadsForItsPointNotTheOldCourse) {
    struct Case {
        const char* name;
        bool gnav;
        int32_t finds;
    } cases[] = {{"planner's path", true, 1}, {"no path", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grunit_planner = c.gnav ? grunit_gnav_planner : grunit_straight_planner;
        if (!c.gnav) grunit_planner.shift = test_shift;
        planner_finds = c.finds;
        const int32_t id = unit();
        GrunitData& u = data(id);
        const int32_t spoke[3] = {0, 0, -150 * METRE};
        set_course(id, spoke, nullptr);
        u.t.task_point[0] = 60 * METRE;
        u.t.task_point[1] = 0;
        u.t.task_point[2] = 0;
        order(id, TASK_CHARGE_E, TASK_STOP);
        update(id);
        ASSERT_EQ(u.t.task, TASK_CHARGE_E);
        EXPECT_GT(u.course.dest[0], 6 * METRE) << u.course.dest[0] << "," << u.course.dest[2];
        EXPECT_GT(u.course.dest[2], -12 * METRE) << u.course.dest[0] << "," << u.course.dest[2];
        kill_object(id);
        flush_world_lists();
    }
}

TEST_F(GrunitTasksTest, FireAtPutsAGroundlessPointOnTheGround) {
    const int32_t id = unit();
    order(id, TASK_FIRE_AT, TASK_STOP, 300);
    update(id);
    EXPECT_EQ(data(id).t.task_point[1], 0);  // no terrain: height 0
    EXPECT_EQ(data(id).t.timer, 299);
}

TEST_F(GrunitTasksTest, LimitedGotoDodgesInDangerAndResumesAfterwards) {
    const int32_t id = unit();
    GrunitData& u = data(id);
    u.t.task_point[2] = 300 * METRE;
    order(id, TASK_LIMITED_GOTO, TASK_STOP);
    update(id);
    EXPECT_EQ(u.saved_point_valid, 0);
    u.danger = 1;
    reset_placeholders();
    update(id);  // danger begins: the task point is kept and a dodge point taken
    EXPECT_EQ(u.saved_point_valid, 1);
    EXPECT_EQ(u.t.saved_point[2], 300 * METRE);
    EXPECT_EQ(count_calls("dodge_step"), 1);
    u.t.task_point[2] = 10 * METRE;  // where the squad sent it
    u.danger = 0;
    update(id);  // danger over: back to the kept point
    EXPECT_EQ(u.saved_point_valid, 0);
    EXPECT_EQ(u.t.task_point[2], 300 * METRE);
    EXPECT_EQ(u.course.dest[2], 300 * METRE);
}

TEST_F(GrunitTasksTest, HariKariLeavesTheSquadAndTheWorld) {
    const int32_t id = unit();
    order(id, TASK_HARI_KARI, TASK_STOP);
    reset_placeholders();
    update(id);
    EXPECT_EQ(count_calls("remove_squad_member " + std::to_string(leader_) + " " + std::to_string(id)), 1);
    EXPECT_EQ(count_calls("record_unit_pickup " + std::to_string(id)), 1);
    EXPECT_TRUE(dying(id));
    update(id);  // no per-frame handler runs for a dying unit
}

TEST_F(GrunitTasksTest, SquadOnlyTaskTypesAreFatal) {
    for (int32_t type : {TASK_GOTO_FORMATION, TASK_GOTO_HARI_KARI, TASK_TREK_EXACT_FORMATION}) {
        const int32_t id = unit();
        order(id, type, TASK_STOP);
        EXPECT_EXIT(update(id), fatal_exit, "executing dummy_fn. Oops " + std::to_string(id)) << type;
    }
}

TEST_F(GrunitTasksTest, ProjectionTimeAndItsLimit) {
    const int32_t a[3] = {0, 0, 0};
    const int32_t b[3] = {4000, 0, 3000};  // 4000 + 750
    EXPECT_EQ(get_proj(a, b, 10, 0), 475);
    EXPECT_EQ(get_proj(a, b, 10, 4000), -1);
    EXPECT_EXIT(get_proj(a, b, 0, 0), fatal_exit, "no speed get_proj");
}

TEST_F(GrunitTasksTest, TexelsOfNegativeCoordinatesRoundDown) {
    struct Case {
        int32_t world, texel;
    } cases[] = {{0, 0}, {6143, 0}, {6144, 1}, {-1, -1}, {-6143, -1}, {-6144, -2}, {-12287, -2}};
    for (const Case& c : cases) EXPECT_EQ(grunit_texel_of(c.world), c.texel) << c.world;
}

}  // namespace
}  // namespace grunit_test
