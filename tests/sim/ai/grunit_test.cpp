// The ground unit: its frame against the recording stand-ins, speed and
// turn limits, squad-mate avoidance, ground following, hits and death,
// parameter files, world keys, ground-data entries and snapshots.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "grunit_fixture.h"
#include "tools/shapetool/unit_shapes.h"

namespace grunit_test {
namespace {

class GrunitTest : public GrunitFixture {};

// rfind with position 0 can match only at the very start, so this tests for a prefix and not for
// text anywhere in the call. Leaving the arguments off the prefix counts the calls whatever they
// were given.
int count_calls(const std::string& prefix) {
    int n = 0;
    for (const std::string& call : placeholder_calls())
        if (call.rfind(prefix, 0) == 0) ++n;
    return n;
}

TEST_F(GrunitTest, ResetGivesTheUnitItsStartingValues) {
    // Made with new_object and not with the fixture's unit(), which would overwrite regrnd, the
    // position and the leader before they could be checked.
    const int32_t id = new_object(class_grunit);
    const GrunitData& u = data(id);
    EXPECT_EQ(u.regrnd, 1);
    EXPECT_EQ(u.max_speed, 100);
    EXPECT_EQ(u.t.new_command, 1);
    EXPECT_EQ(u.t.bank_index, 1);
    EXPECT_EQ(u.move_turn, 1);
    EXPECT_EQ(u.run_speed, 25);
    EXPECT_EQ(u.course.closest, GRUNIT_CLOSEST_RESET);
    EXPECT_EQ(u.animate.amobile.common.side, 1);
    EXPECT_EQ(grunit_world(data(id)).base.y, GRUNIT_NO_HEIGHT);
    EXPECT_EQ(u.path.texel_size, GRUNIT_TEXEL_SIZE);
    EXPECT_FLOAT_EQ(u.skill, 1.0f);
    int32_t bits = 0;
    // The method answers through the pointer passed as its argument, as the raw bits of a float:
    // 0x3F800000 is 1.0f, the same value as skill.
    EXPECT_EQ(send2(id, getsym("ineptitude"), reinterpret_cast<intptr_t>(&bits)), 1);
    EXPECT_EQ(bits, 0x3F800000);
    delete_object(id);
}

TEST_F(GrunitTest, AUnitWithoutLeaderStopsOnItsFirstUpdate) {
    const int32_t id = unit(3 * METRE, 5 * METRE);
    data(id).sarge = 0;
    // The two numbers round the height are the unit's x and z in whole metres, 3 and 5. The
    // brackets are escaped because the expected text is a regular expression.
    EXPECT_EXIT(update(id), fatal_exit, "grunit <[0-9]+> \\(3, 0, 5\\) is leader less");
}

// order() leaves bank_index at 1 with new_command set, so the first update switches to slot 0.
// From then on each finished task hands over to the other slot.
TEST_F(GrunitTest, BankSlotsAlternateAsTasksFinish) {
    const int32_t id = unit();
    order(id, TASK_STOP, TASK_STOP_ALT, 3);
    std::vector<int32_t> tasks;
    for (int frame = 0; frame < 7; ++frame) {
        const int32_t before = data(id).t.task;
        update(id);
        tasks.push_back(data(id).t.task);
        // By now the timer has run down to 0, which a stop takes as no time limit, so without a
        // refill the new task would never end. The refill comes after the update that started the
        // task, so a task given 2 shows in three frames: its start and two more.
        if (data(id).t.task != before) data(id).t.timer = 2;  // each new task gets its own time
    }
    // STOP runs 3 frames (timer 3 with dt 1); STOP_ALT starts on the next
    // frame and is given 2 more; then STOP again.
    EXPECT_EQ(tasks, (std::vector<int32_t>{0, 0, 0, 15, 15, 15, 0}));
}

// A timer of 0 means no limit and not an expired one: new_command stays 0, so the goto waiting in
// slot 1 never gets its turn.
TEST_F(GrunitTest, AStopWithoutTimerNeverFinishes) {
    const int32_t id = unit();
    order(id, TASK_STOP, TASK_GOTO_POINT, 0);
    for (int frame = 0; frame < 500; ++frame) update(id);
    EXPECT_EQ(data(id).t.task, TASK_STOP);
    EXPECT_EQ(data(id).t.new_command, 0);
}

TEST_F(GrunitTest, AStopOf300FinishesAfter300CentisecondsAndTheFollowUpStartsNext) {
    const int32_t id = unit();
    data(id).t.task_point[2] = 100 * METRE;
    order(id, TASK_STOP, TASK_GOTO_POINT, 300);
    frame_delta = 10;
    int frames = 0;
    // order() has already set new_command, so without the test for frame 0 the loop would end
    // before the first update. After that, new_command going back to 1 marks the end of the stop.
    while (data(id).t.new_command == 0 || frames == 0) {
        update(id);
        ++frames;
        ASSERT_LT(frames, 100);
    }
    // 300 cs at 10 cs a frame is 30 updates, the starting one included. The finishing update only
    // raises new_command; the task field still reads STOP until the next update takes the other
    // slot.
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(data(id).t.task, TASK_STOP);
    update(id);
    EXPECT_EQ(data(id).t.task, TASK_GOTO_POINT);
    EXPECT_EQ(data(id).course.dest[2], 100 * METRE);
}

TEST_F(GrunitTest, ScansForTheSquadOnTheGuidanceRhythm) {
    const int32_t id = unit();
    order(id, TASK_STOP, TASK_STOP);
    // Index 0 is the fixture's one guidance system, whose range of 2 km and scan interval of 200
    // cs show up in the checks below.
    data(id).guidance = 0;
    data(id).engage.state = ENGAGE_SEARCH;
    reset_placeholders();
    update(id);  // state 1: a scan, then off for the scan interval
    EXPECT_EQ(count_calls("sarge_update_contacts " + std::to_string(leader_) + " " + std::to_string(id) + " " +
                          std::to_string(2000 * METRE) + " 1"),
              1);
    EXPECT_EQ(data(id).engage.state, ENGAGE_OFF);
    const int32_t due = data(id).scan_timer;
    // The next scan is due one interval ahead plus a spread of less than 20 cs, so the test
    // accepts 1200 to 1219 with the clock at 1000.
    EXPECT_GE(due, game_time + 200);
    EXPECT_LT(due, game_time + 220);
    // The timer is also run down each frame: the next step comes after about
    // half the time set.
    int frames = 0;
    while (data(id).engage.state == ENGAGE_OFF && frames < 400) {
        game_time += 1;
        update(id);
        ++frames;
    }
    EXPECT_EQ(data(id).engage.state, ENGAGE_SEARCH);
    // The clock gains 1 and the timer loses 1 in each frame, so the gap closes by 2. A timer of
    // 1210 leaves 210 to close and takes about 105 frames.
    EXPECT_NEAR(frames, (due - 1000) / 2, 2);
    // Still the first scan alone: the update that returns the unit to the search state does not
    // scan in the same frame.
    EXPECT_EQ(count_calls("sarge_update_contacts"), 1);
}

// The unit starts in the same search state that makes a stopped unit scan on its first update, so
// it is the task alone that holds the scan back here.
TEST_F(GrunitTest, DefendingUnitsDoNotScanInTheirUpdate) {
    const int32_t id = unit();
    order(id, TASK_DEFEND, TASK_DEFEND);
    data(id).engage.state = ENGAGE_SEARCH;
    reset_placeholders();
    for (int i = 0; i < 10; ++i) update(id);
    EXPECT_EQ(count_calls("sarge_update_contacts"), 0);
}

// Speed gains 185/255 and loses 425/255 per centisecond, with the fraction dropped over the whole
// frame. Over 15 cs that is 2775/255 = 10 up or 6375/255 = 25 down. The step is cut short at the
// desired speed, so 100 with a target of 99 ends at 99 and not at 75.
TEST_F(GrunitTest, SpeedBrakesAndAcceleratesByItsRatePerCentisecond) {
    struct Case {
        int32_t speed, desired, dt, expected;
    } cases[] = {
        {0, 100, 1, 0},     // 185/255 rounds to nothing in one cs
        {0, 100, 2, 1},     // 370/255
        {0, 100, 15, 10},   // 2775/255
        {100, 0, 1, 99},    // 425/255
        {100, 0, 15, 75},   // 6375/255
        {100, 99, 15, 99},  // stops exactly at the target
        {50, 50, 15, 50},
    };
    for (const Case& c : cases) {
        // FIRE_AT leaves the desired speed alone.
        const int32_t id = unit();
        order(id, TASK_FIRE_AT, TASK_FIRE_AT);
        data(id).t.task_point[1] = 1;
        // This update gets the start of the task out of the way, so that the one measured below is
        // an ordinary frame beginning from the speeds set by hand.
        update(id);
        frame_delta = c.dt;
        grunit_speed(data(id)) = c.speed;
        data(id).desired_speed = c.desired;
        update(id);
        EXPECT_EQ(grunit_speed(data(id)), c.expected) << c.speed << " -> " << c.desired << " dt " << c.dt;
        // The next unit's starting update runs before its case sets a frame length, so it has to
        // find 1 here again.
        frame_delta = 1;
        kill_object(id);
        flush_world_lists();
    }
}

// The limit is 73 angle units per centisecond either way: 146 in 2 cs, 1095 in 15 cs. A request of
// 50 lies within it and is turned in full.
TEST_F(GrunitTest, TurnsAreLimitedToOneFramesTurn) {
    struct Case {
        int32_t request, dt, turned;
    } cases[] = {{10000, 2, 146}, {-10000, 2, -146}, {50, 2, 50}, {10000, 15, 1095}};
    for (const Case& c : cases) {
        const int32_t id = unit();
        order(id, TASK_STOP, TASK_STOP);
        update(id);
        frame_delta = c.dt;
        grunit_turn(data(id)) = c.request;
        const int32_t before = heading(id);
        data(id).course.turned = 0;
        update(id);
        // course.turned keeps the signed sum of the turns, the same count that raises the circling
        // alert, so it must hold the limited turn and not the request.
        EXPECT_EQ(data(id).course.turned, c.turned);
        // The matrix keeps the turn to the precision of its fixed point.
        const int32_t moved = grunit_wrap(int64_t{heading(id)} - before);
        EXPECT_EQ(moved > 0, c.turned > 0);
        EXPECT_NEAR(moved, c.turned, std::abs(c.turned) / 4 + 2);
        // What exceeds the limit is dropped and not carried over: after turning 146 of 10000 the
        // request is 0, so a longer turn has to be asked for again each frame.
        EXPECT_EQ(grunit_turn(data(id)), 0);
        frame_delta = 1;
    }
}

TEST_F(GrunitTest, AMovingMateAheadStopsTheUnitButAStillOneNever) {
    struct Case {
        int32_t mate_speed;
        bool stops;
    } cases[] = {{0, false}, {20, true}};
    for (const Case& c : cases) {
        const int32_t a = unit(0, 0);
        const int32_t b = unit(0, 10 * METRE);  // 10 m ahead, within 200 cs at 50 per cs
        for (int32_t id : {a, b}) {
            order(id, TASK_FIRE_AT, TASK_FIRE_AT);  // keeps the desired speed
            data(id).t.task_point[1] = 1;
            update(id);
        }
        grunit_speed(data(a)) = 50;
        data(a).desired_speed = 50;
        // This word is the z part of the velocity. The unit faces +z, so the full 50 belongs there
        // to agree with the speed set above and send it straight at its mate.
        data(a).animate.amobile.mobile.words[MOBILE_VELOCITY_WORD + 2] = 50;
        grunit_speed(data(b)) = c.mate_speed;
        data(b).desired_speed = c.mate_speed;
        update(a);
        // Braking takes off only 425/255 = 1 in a frame of 1 cs, so a single update shows the stop
        // as a speed just under 50, not as a standstill.
        EXPECT_EQ(grunit_speed(data(a)) < 50, c.stops) << c.mate_speed;
        for (int32_t id : {a, b}) kill_object(id);
        flush_world_lists();
    }
}

intptr_t ground_calls = 0;
// Stands in for the class's own method. The answer becomes the unit's height, and 5 m differs from
// the 0 at which unit() places it, so the result shows in base.y.
intptr_t follow_ground_at_5m(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    ++ground_calls;
    return 5 * METRE;
}

// A unit 100 m from the viewer follows the ground in every frame while it moves; standing still,
// or 4 km away, it waits for the frame whose counter matches its id.
TEST_F(GrunitTest, NearMovingUnitsFollowTheGroundEveryFrameTheRestOnTheirFrame) {
    ClassRecord* walker = derive_class(class_grunit, "Walker");
    declare_method(walker, "follow_ground", 1, follow_ground_at_5m);
    struct Case {
        int32_t viewer_distance;
        int32_t speed;
        bool own_frame;
        bool follows;
    } cases[] = {
        {100 * METRE, 10, false, true},   {100 * METRE, 0, false, false}, {100 * METRE, 0, true, true},
        {4000 * METRE, 10, false, false}, {4000 * METRE, 10, true, true}, {4000 * METRE, 0, true, true},
    };
    for (const Case& c : cases) {
        const int32_t id = unit(0, 0, walker);
        order(id, TASK_FIRE_AT, TASK_FIRE_AT);
        data(id).t.task_point[1] = 1;
        view_state.viewer_position = Vector{c.viewer_distance, 0, 0};
        // A counter equal to the id makes this the unit's own frame. Flipping the lowest bit gives
        // a neighbouring number, so the frame belongs to another id.
        graphics_state.frame_counter = c.own_frame ? static_cast<uint32_t>(id) : static_cast<uint32_t>(id) ^ 1u;
        grunit_speed(data(id)) = c.speed;
        data(id).desired_speed = c.speed;
        ground_calls = 0;
        update(id);
        EXPECT_EQ(ground_calls == 1, c.follows) << c.viewer_distance << " " << c.speed << " " << c.own_frame;
        EXPECT_EQ(data(id).on_ground == 1, c.follows);
        if (c.follows) {
            EXPECT_EQ(grunit_world(data(id)).base.y, 5 * METRE);
        }
        kill_object(id);
        flush_world_lists();
    }
    view_state.viewer_position = Vector{0, 0, 0};
    retired().push_back(walker);
}

// Armour is taken off the damage unless the hit penetrates: 25 against 10 costs 15 and leaves 85,
// while a penetrating 10 costs all 10. A strength of 900 loses nothing, and neither does a unit
// already dead. The method answers 1 only for the hit that kills, and the strength may then go
// below zero, as in 20 - 30 = -10.
TEST_F(GrunitTest, HitsGoThroughArmourAndKillIntoAWreck) {
    struct Case {
        const char* name;
        int32_t strength, armour, damage, penetrating, dead_before;
        const char* shape;
        int32_t conflag;
        intptr_t answer;
        int32_t strength_after;
        bool wreck, smoke;
    } cases[] = {
        {"armour stops", 100, 10, 10, 0, 0, "crate.fsd", 30, 0, 100, false, false},
        {"above armour", 100, 10, 25, 0, 0, "crate.fsd", 30, 0, 85, false, false},
        {"penetrating", 100, 10, 10, 1, 0, "crate.fsd", 30, 0, 90, false, false},
        {"no armour", 100, 0, 10, 0, 0, "crate.fsd", 30, 0, 90, false, false},
        {"invulnerable", 900, 0, 5000, 1, 0, "crate.fsd", 30, 0, 900, false, false},
        {"already dead", 100, 0, 500, 1, 1, "crate.fsd", 30, 0, 100, false, false},
        {"killed", 20, 0, 30, 1, 0, "crate.fsd", 30, 1, -10, true, true},
        {"killed, no fire", 20, 0, 30, 1, 0, "crate.fsd", 0, 1, -10, true, false},
        {"mortar smokes not", 20, 0, 30, 1, 0, "Mortar.fsd", 30, 1, -10, true, false},
        {"fox smokes not", 20, 0, 30, 1, 0, "foxhole.fsd", 30, 1, -10, true, false},
    };
    write("shapes/Mortar.fsd", shapekit::write_fsd(pyramid(1024)));
    write("shapes/foxhole.fsd", shapekit::write_fsd(pyramid(1024)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = unit(50 * METRE, 50 * METRE);
        GrunitData& u = data(id);
        object_strength(grunit_world(u)) = c.strength;
        u.widget.armour = c.armour;
        // The table gives seconds and the unit keeps centiseconds. A time of 0 means a wreck
        // without smoke.
        u.widget.conflag_time = c.conflag * 100;
        std::strcpy(u.widget.dead_shape, "ruin.fsd");
        u.dead = c.dead_before;
        grunit_world(u).shape = get_shape(c.shape);
        grunit_live_count = 5;
        *grunit_selected_unit = id;
        // Wrecks and smoke columns of earlier cases may still be there, so both are counted before
        // the hit and only the difference is checked.
        const int wrecks = wreck_count();
        const std::vector<const BSmokeData*> before = bsmoke_test::live_columns();
        const size_t columns = before.size();
        reset_placeholders();
        EXPECT_EQ(send4(id, getsym("vk_hit"), 0, c.damage, c.penetrating), c.answer);
        EXPECT_EQ(object_strength(grunit_world(u)), c.strength_after);
        EXPECT_EQ(wreck_count() - wrecks, c.wreck ? 1 : 0);
        EXPECT_EQ(bsmoke_test::live_columns().size() - columns, c.smoke ? 1u : 0u);
        // The column rides the wreck: one on the unit, killed in the same
        // breath, stopped at its next update and the wreck never smoked.
        for (const BSmokeData* column : bsmoke_test::live_columns()) {
            // A column missing from the earlier list was started by this hit; it must not be
            // attached to the unit that has just died.
            if (std::find(before.begin(), before.end(), column) == before.end()) {
                EXPECT_NE(column->attached, id) << "the column outlives the unit";
            }
        }
        EXPECT_EQ(count_calls("record_kill " + std::to_string(id)), c.wreck ? 1 : 0);
        EXPECT_EQ(count_calls("remove_squad_member " + std::to_string(leader_) + " " + std::to_string(id)),
                  c.wreck ? 1 : 0);
        EXPECT_EQ(grunit_live_count, c.wreck ? 4 : 5);
        EXPECT_EQ(*grunit_selected_unit, c.wreck ? 0 : id);
        if (c.wreck) {
            EXPECT_EQ(u.dead, 1);
            // Death only marks the unit as dying, so its data can still be read here. That holds
            // only ahead of the flush at the end of the case.
            EXPECT_TRUE(dying(id));
            EXPECT_EQ(send1(id, getsym("still_alive")), 0);
        }
        kill_object(id);
        flush_world_lists();
    }
}

TEST_F(GrunitTest, SuppressionTakesTheGuidanceTimeAndTellsTheSquad) {
    const int32_t id = unit();
    reset_placeholders();
    EXPECT_EQ(send1(id, getsym("suppress")), 1);
    // 500 is the suppression value of the unit's guidance system in the fixture, not a constant of
    // the unit.
    EXPECT_EQ(data(id).suppressed, 500);
    EXPECT_EQ(count_calls("post_squad_event " + std::to_string(leader_) + " 2"), 1);
    EXPECT_EQ(send1(id, getsym("check_finished")), id);
    EXPECT_EQ(data(id).reach_flag, 1);
}

// The file's numbers are converted on reading: MAX_SPEED 20 becomes 100, at 5 to 1, and CONFLAG 30
// becomes 3000 cs. GUIDANCE is stored as an index into the guidance table, so the system it names
// must be there first.
TEST_F(GrunitTest, ParameterFilesSetTheUnitsType) {
    const int32_t id = new_object(class_grunit);
    grall_read_param_file(id, "unit.prm");
    const GrunitData& u = data(id);
    EXPECT_EQ(object_strength(grunit_world(data(id))), 100);
    EXPECT_EQ(u.guidance, 0);
    EXPECT_EQ(u.max_speed, 100);
    EXPECT_EQ(u.animate.amobile.common.type, obtype_by_name("TRUCK"));
    EXPECT_EQ(u.animate.amobile.common.side, 1);
    EXPECT_EQ(u.widget.armour, 10);
    EXPECT_STREQ(u.widget.dead_shape, "ruin.fsd");
    EXPECT_EQ(u.widget.conflag_time, 3000);
    EXPECT_EQ(u.widget.conflag_value, 2);
    delete_object(id);
}

// The range checks guard the conversions: 500000000 x 5 and 30000000 x 100 both pass the largest
// 32-bit value, 2147483647. The version line has to come first, an unknown word is an error and
// not skipped, and a keyword at the end of the file still needs its value.
TEST_F(GrunitTest, ParameterFileErrorsAreFatal) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"VERSION 1\n", "param file problem - VERSION <bad.prm>"},
        {"PARAM_FILE_VERSION 2\n", "PARAM_VERSION file You should be using version 1"},
        {"PARAM_FILE_VERSION 1\nSPEED 4\n", "param file word not understood <SPEED> : file bad.prm"},
        {"PARAM_FILE_VERSION 1\nTYPE LORRY 1\n", "read_param bad vehicle type <LORRY>"},
        {"PARAM_FILE_VERSION 1\nTYPE TRUCK 3\n", "read_param illegal side read in <3>"},
        {"PARAM_FILE_VERSION 1\nGUIDANCE nosuch\n", "nosuch"},
        {"PARAM_FILE_VERSION 1\nMAX_SPEED 500000000\n", "MAX_SPEED out of range in .*bad.prm"},
        {"PARAM_FILE_VERSION 1\nCONFLAG 30000000 1\n", "CONFLAG out of range in .*bad.prm"},
        {"PARAM_FILE_VERSION 1\nDEADSHAPE a_wreck_shape_name_of_forty_characters.fsd\n",
         "longer than 31 characters in .*bad.prm"},
        {"PARAM_FILE_VERSION 1\nSTRENGTH\n", "value missing for <STRENGTH>"},
    };
    for (const Case& c : cases) {
        write("data/bad.prm", c.text);
        const int32_t id = new_object(class_grunit);
        EXPECT_EXIT(grall_read_param_file(id, "bad.prm"), fatal_exit, c.message) << c.text;
        delete_object(id);
    }
    const int32_t id = new_object(class_grunit);
    EXPECT_EXIT(grall_read_param_file(id, "none.prm"), fatal_exit, "couldn't open paramfile none.prm");
    delete_object(id);
}

// A file that can't be opened gives an empty string and no error here; the trouble shows only when
// the caller reads the copy.
std::string source_file(const char* name) {
    std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The game's own unit files, with the guidance file they name and the hulls
// and wrecks the shape tool makes.
TEST_F(GrunitTest, TheGamesUnitFilesReadWithTheirShapes) {
    write("data/guide.dat", source_file("guide.dat"));
    // Must come before the unit files are read, because their GUIDANCE line is looked up by name
    // in the table this fills.
    ASSERT_EQ(setup_guidance_systems("guide.dat"), 1);
    for (const shapekit::DemoFile& f : unitkit::unit_shape_files()) write("shapes/" + f.name, f.bytes);
    struct Case {
        const char* file;
        const char* type;
        const char* hull;
        int32_t armour;
    } cases[] = {{"gr_truck.prm", "TRUCK", "gr_truck.fsd", 0}, {"gr_apc.prm", "BTR", "gr_apc.fsd", 20}};
    for (const Case& c : cases) {
        write(std::string("data/") + c.file, source_file(c.file));
        const int32_t id = new_object(class_grunit);
        grall_read_param_file(id, c.file);
        const GrunitData& u = data(id);
        EXPECT_EQ(u.animate.amobile.common.type, obtype_by_name(c.type)) << c.file;
        EXPECT_EQ(u.animate.amobile.common.side, 1);
        EXPECT_EQ(u.widget.armour, c.armour);
        // Fire time and speed need only be above zero, so they can be tuned in the unit files
        // without changing this test; type, side, armour and guidance system are fixed.
        EXPECT_GT(u.widget.conflag_time, 0);
        EXPECT_GT(u.max_speed, 0);
        const GuidanceSystem* sight = guidance_system(u.guidance);
        ASSERT_NE(sight, nullptr);
        EXPECT_STREQ(sight->name, "sight2k");
        EXPECT_EQ(sight->range, 2000 * METRE);
        EXPECT_NE(get_shape(c.hull), nullptr) << c.hull;
        EXPECT_NE(get_shape(u.widget.dead_shape), nullptr) << u.widget.dead_shape;
        delete_object(id);
    }
}

TEST_F(GrunitTest, WorldFileKeysSetSpeedSquadAndParameters) {
    const int32_t id = make(class_grunit, 0, 0, 0);
    read_body(id, ":ParamFile unit.prm :GrData 30 7 alpha :Max_Speed 40 :tutorial_tgt 2");
    const GrunitData& u = data(id);
    // The later key wins over the parameter file: 40 x 5 = 200 replaces the 20 x 5 = 100 that
    // unit.prm set.
    EXPECT_EQ(u.max_speed, 200);
    EXPECT_EQ(grunit_damage_value(data(id)), 7);
    EXPECT_STREQ(u.sarge_name, "alpha");
    EXPECT_EQ(u.widget.armour, 10);
    EXPECT_EQ(count_calls("add_tutorial_target " + std::to_string(id) + " 2"), 1);
    EXPECT_EQ(count_calls("register_with_mission_god " + std::to_string(id)), 1);
    reset_placeholders();
    const int32_t other = make(class_grunit, 0, 0, 0);
    read_body(other, ":Sarge bravo :tutorial_tgt 7");
    EXPECT_STREQ(data(other).sarge_name, "bravo");
    EXPECT_EQ(count_calls("add_tutorial_target"), 0);  // no such group: ignored
}

// A bad key stops the load and is not skipped, unlike a tutorial group that doesn't exist. The
// speed fails because 900000000 x 5 doesn't fit in 32 bits.
TEST_F(GrunitTest, BadWorldFileKeysAreFatal) {
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {":MyOrders default.sao", "MyOrders, which belongs on a squad leader"},
        {":ApData Apx 1 2", "oops on Appearance file_read 2<Apx>"},
        {":ApData App -1 2", "oops on Appearance file_read 1"},
        {":Sarge a_squad_name_of_more_than_31_chars", "longer than 31 characters in world file"},
        {":Max_Speed 900000000", ":Max_Speed out of range in world file"},
    };
    for (const Case& c : cases) {
        const int32_t id = make(class_grunit, 0, 0, 0);
        EXPECT_EXIT(read_body(id, c.body), fatal_exit, c.message) << c.body;
        delete_object(id);
    }
}

TEST_F(GrunitTest, GroundDataEntriesMakeAttachedUnits) {
    write("data/ground.dat", "\"POSITION\" 100 2 -40 \"SHAPE\" \"crate.fsd\" \"SARGE\" \"alpha\" "
                             "\"PARAMFILE\" \"unit.prm\"\n");
    FileHandle* in = sfopen(data_path, "ground.dat", "r");
    // Reads one entry and leaves the handle open for the caller to close. Positions in the file
    // are whole metres, scaled to world units on reading.
    const int32_t id = file_read_grunit(in);
    sfclose(in);
    ASSERT_NE(grunit_data(id), nullptr);
    const GrunitData& u = data(id);
    const BaseData& base = grunit_world(data(id)).base;
    EXPECT_EQ(base.x, 100 * METRE);
    EXPECT_EQ(base.y, 2 * METRE);
    EXPECT_EQ(base.z, -40 * METRE);
    EXPECT_STREQ(u.sarge_name, "alpha");
    EXPECT_EQ(u.t.task_speed, 100);
    EXPECT_NE(base.flags & OBJ_ATTACHED, 0u);
    EXPECT_EQ(grunit_live_count, 1);
}

// Keywords are matched whole and in a fixed order, and the message names the one that was due.
// With SARGE left out, the reader meets PARAMFILE in its place and reports SARGE; a position with
// two numbers counts as a missing POSITION.
TEST_F(GrunitTest, GroundDataEntriesWithoutAKeywordAreFatal) {
    struct Case {
        const char* text;
        const char* keyword;
    } cases[] = {
        {"\"PLACE\" 1 2 3", "POSITION"},
        {"\"POSITION\" 1 2", "POSITION"},
        {"\"POSITION\" 1 2 3 \"SHAPES\" \"crate.fsd\"", "SHAPE"},
        {"\"POSITION\" 1 2 3 \"SHAPE\" \"crate.fsd\" \"PARAMFILE\" \"unit.prm\"", "SARGE"},
        {"\"POSITION\" 1 2 3 \"SHAPE\" \"crate.fsd\" \"SARGE\" \"alpha\"", "PARAMFILE"},
    };
    for (const Case& c : cases) {
        write("data/ground.dat", c.text);
        EXPECT_EXIT(
            {
                FileHandle* in = sfopen(data_path, "ground.dat", "r");
                file_read_grunit(in);
            },
            fatal_exit, std::string("Didnt find keyword ") + c.keyword + " in .*ground.dat")
            << c.text;
    }
    // 3000000 m at 1024 units to the metre is about 3.07 billion, beyond a signed 32-bit
    // coordinate.
    write("data/ground.dat", "\"POSITION\" 3000000 0 0");
    EXPECT_EXIT(
        {
            FileHandle* in = sfopen(data_path, "ground.dat", "r");
            file_read_grunit(in);
        },
        fatal_exit, "POSITION out of range in .*ground.dat");
}

// The values differ from what a new unit starts with, so a field left out of the save or the load
// shows up as its default. Bank index 0, for instance, stands against a starting value of 1.
TEST_F(GrunitTest, SnapshotsRoundTrip) {
    const int32_t id = unit(12 * METRE, -7 * METRE);
    GrunitData& u = data(id);
    std::strcpy(u.sarge_name, "alpha");
    u.max_speed = 150;
    u.t.bank[0] = TASK_TREK, u.t.bank[1] = TASK_STOP, u.t.task = TASK_TREK, u.t.bank_index = 0;
    u.t.task_point[0] = 77, u.t.saved_point[2] = -99, u.t.timer = 300, u.t.noise[1] = 4;
    u.skill = 0.75f;
    u.engage.state = ENGAGE_SEARCH;
    u.widget.armour = 12;
    u.danger = 1;
    // Needs more than 32 bits, so a save or load that narrowed the distance would lose it.
    u.course.brake_dist = int64_t{1} << 40;
    u.course.dest[0] = 5;
    u.course.turned = -300;
    u.path.goal_z = 123;
    u.path.head = 4;
    u.run_speed = 33;
    const int32_t copy = state_round_trip(id, class_grunit);
    const GrunitData& v = data(copy);
    EXPECT_STREQ(v.sarge_name, "alpha");
    EXPECT_EQ(v.max_speed, 150);
    EXPECT_EQ(v.t.task, TASK_TREK);
    EXPECT_EQ(v.t.bank[0], TASK_TREK);
    EXPECT_EQ(v.t.bank_index, 0);
    EXPECT_EQ(v.t.task_point[0], 77);
    EXPECT_EQ(v.t.saved_point[2], -99);
    EXPECT_EQ(v.t.timer, 300);
    EXPECT_EQ(v.t.noise[1], 4);
    EXPECT_FLOAT_EQ(v.skill, 0.75f);
    EXPECT_EQ(v.engage.state, ENGAGE_SEARCH);
    EXPECT_EQ(v.widget.armour, 12);
    EXPECT_EQ(v.danger, 1);
    EXPECT_EQ(v.course.brake_dist, int64_t{1} << 40);
    EXPECT_EQ(v.course.turned, -300);
    EXPECT_EQ(v.path.goal_z, 123);
    EXPECT_EQ(v.path.head, 4);
    EXPECT_EQ(v.run_speed, 33);
    EXPECT_EQ(grunit_world(data(copy)).base.x, 12 * METRE);
}

TEST_F(GrunitTest, SnapshotValuesOutOfRangeAreFatalNamingTheHandler) {
    const int32_t id = unit();
    FileHandle* out = sfopen(data_path, "good.txt", "w");
    ASSERT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    sfclose(out);
    std::string text;
    FileHandle* in = sfopen(data_path, "good.txt", "r");
    for (int ch = sfgetc(in); ch >= 0; ch = sfgetc(in)) text += static_cast<char>(ch);
    sfclose(in);
    // The unit's own part starts after its parent's: find the quoted squad
    // name and count lines from there.
    const size_t name_at = text.find("\"<no squad>\"");
    ASSERT_NE(name_at, std::string::npos);
    // Gives the offset at which the nth line after the squad name begins. The numbers in the table
    // below depend on the order in which the unit's fields are saved, so a field added ahead of
    // the bank index moves them all.
    auto line_after = [&](int n) {
        size_t at = name_at;
        for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
        return at;
    };
    // Each value is the first one outside its range: the bank has slots 0 and 1, and the task
    // types run from 0 to 15.
    struct Case {
        int line;  // after the name line
        const char* value;
        const char* message;
    } cases[] = {
        {7, "2", "bank index <2>"},
        {8, "16", "task type <16>"},
        {9, "-1", "task type <-1>"},
    };
    for (const Case& c : cases) {
        std::string bad = text;
        const size_t at = line_after(c.line);
        // Replaces the text up to the line break but not the break itself, so the lines after it
        // keep their places and only this one value is wrong.
        bad.replace(at, bad.find('\n', at) - at, c.value);
        std::string body = bad.substr(bad.find(' ') + 1);  // without the class name
        const int32_t copy = new_object(class_grunit);
        EXPECT_EXIT(load_text(copy, body), fatal_exit, std::string("grunit_load_state: .*") + c.message) << c.line;
        delete_object(copy);
    }
}

}  // namespace
}  // namespace grunit_test
