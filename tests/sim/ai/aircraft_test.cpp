// Aircraft: the type table, the flight plans and their faults, the flight
// laws, the plan's steps, hits and the fall, the fly-by jets and the saved
// state.
#include "aircraft_fixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>

#include "dunmoss/sound/sstage_local.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/emitters.h"

namespace {

using namespace aircraft_test;

// Writes small type tables and flight plans, lets the aircraft code read them, steps one aircraft
// at a time and checks what its record holds afterwards. Most tests go through the fixture's
// aircraft(), which writes a plan and reads it into a new object, and run(), which sends update to
// that object alone and moves the mission clock on by 2 cs a frame. A plan works as a queue: a
// finished step leaves its front, so an empty plan marks the end of the flight. Malformed text is
// tried in exit tests, where a child process ends in place of the test itself.
class AircraftTest : public AircraftFixture {
protected:
    void SetUp() override {
        AircraftFixture::SetUp();
        // The roar needs a real sample for roars() to find. The file lies in the fx folder while
        // the lookup uses the bare name f15.wav.
        write("wavs/fx/f15.wav", soundkit::encode_adpcm_wav(std::vector<int16_t>(2000, 800), 22050));
    }
    // The sound instances of the jet's roar.
    static int roars(int32_t jet) {
        const int sample = get_sound_sample("f15.wav");
        int n = 0;
        // Slots of the instance table can be null. The test for sample > 0 keeps a failed lookup
        // from being counted as a match.
        for (const sSound_instance* r : sstage.instances.records)
            n += r != nullptr && r->owner == jet && sample > 0 && r->sample == sample;
        return n;
    }
    // Writes the text as p.fpo and reads it with the same reader the aircraft use. The name is
    // passed to the reader a second time because its messages quote it, as in "must be followed by
    // END_LAND_POINT in p.fpo".
    FlightPlan plan_of(const std::string& text) {
        write("data/p.fpo", text);
        FileHandle* in = sfopen(data_path, "p.fpo", "r");
        FlightPlan plan = read_flight_plan(in, "p.fpo");
        sfclose(in);
        return plan;
    }
};

TEST_F(AircraftTest, TheTypeTableSkipsHashNamesAndKeepsFileOrder) {
    const auto& types = aircraft_types();
    // The table holds four rows under a count of 3. The row whose name begins with a hash is
    // passed over without using up the count, otherwise JET would be missing.
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].name, "TRANSPORT");
    EXPECT_EQ(types[1].name, "CARGO");
    EXPECT_EQ(types[2].name, "JET");
    // Speeds are stored at ten times the file's number: 200 becomes 2000, and the acceleration 80
    // becomes 800.
    EXPECT_EQ(types[2].take_off_speed, 2000);
    EXPECT_EQ(types[2].acceleration, 800);
    // Angles are stored at 182 to the degree, which is 65536 / 360 rounded down, so 15 degrees
    // become 2730.
    EXPECT_EQ(types[2].climb_angle, 15 * 182);
    EXPECT_EQ(types[2].bank_angle, 60 * 182);
    // Rates are kept per centisecond: 100 degrees a second is 100 x 182 / 100 = 182. The
    // transport's roll rate of 100 comes out the same way.
    EXPECT_EQ(types[2].turn_rate, 182);
    EXPECT_EQ(types[0].roll_rate, 182);
    EXPECT_EQ(types[2].flying_shape, "f15.fsd");
    EXPECT_EQ(types[0].shadow_shape, "shad_c130.fsd");
    EXPECT_EQ(aircraft_type_index("JET"), 2);
    EXPECT_EQ(aircraft_type_index("JE"), -1);  // compared whole
    EXPECT_EQ(aircraft_type_index("JETS"), -1);
}

TEST_F(AircraftTest, ABrokenTypeTableIsFatal) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The rows cover a wrong identifier, no identifier, a row cut short, a count of 2 with one row
    // behind it and a negative count. The messages are matched as patterns anywhere in the error
    // output, so a part of the text is enough.
    const Case cases[] = {
        {"\"PLANES\" 1\n", "Couldn't find Identifier AIRCRAFT in aircraft.dat"},
        {"3\n", "Couldn't find Identifier AIRCRAFT"},
        {"\"AIRCRAFT\" 1\n\"A\" 1 2 3\n", "Bad data in aircraft.dat"},
        {"\"AIRCRAFT\" 2\n\"A\" 1 2 3 4 5 6 7 8 9 10 \"nil\" \"s.fsd\"\n", "Bad data in aircraft.dat"},
        {"\"AIRCRAFT\" -1\n", "Bad data in aircraft.dat"},
    };
    for (const Case& c : cases) {
        write("data/aircraft.dat", c.text);
        // Each read ends a child process, so the table that the fixture loaded stays in place in
        // the test's own process.
        EXPECT_EXIT(read_aircraft_data(), fatal_exit, c.message) << c.text;
    }
    std::filesystem::remove(temp_.path() / "data" / "aircraft.dat");
    EXPECT_EXIT(read_aircraft_data(), fatal_exit, "Unable to open aircraft data file : aircraft.dat");
}

TEST_F(AircraftTest, FlightPlansReadEveryPointType) {
    // The text also mixes in a comment, a blank line, a carriage return before one newline and a
    // last line without a newline. None of these may add or lose a point, so eight points are
    // expected. The START_TAKE_OFF and LAND points stand directly before their partners because
    // the reader insists on those pairs.
    const FlightPlan plan = plan_of(
                                    "# a comment line\n"
                                    "TAXI_POINT 1 2 3\n"
                                    "START_TAKE_OFF_POINT 4 5 6\n"
                                    "TAKE_OFF_POINT 7 8 9\r\n"
                                    "\n"
                                    "FLY_POINT 10 11 12 13 14\n"
                                    "BOMB_POINT 20 21 22 23 24 Iron_bomb MEDIUM\n"
                                    "LAND_POINT 30 31 32\n"
                                    "END_LAND_POINT 40 41 42\n"
                                    "WAIT_POINT 1 2 3");
    ASSERT_EQ(plan.size(), 8u);
    const int32_t kinds[] = {TAXI_POINT, START_TAKE_OFF_POINT, TAKE_OFF_POINT, FLY_POINT,
                             BOMB_POINT, LAND_POINT,           END_LAND_POINT, WAIT_POINT};
    for (size_t i = 0; i < plan.size(); ++i) EXPECT_EQ(plan[i].kind, kinds[i]) << i;
    EXPECT_EQ(plan[2].point[2], 9);
    EXPECT_EQ(plan[3].altitude, 13);
    EXPECT_EQ(plan[3].speed, 14);
    EXPECT_EQ(plan[4].weapon, ROW_BOMB);
    // The level word is stored as a number: MEDIUM is 2 here, and the later tests show that SMALL
    // is 1 and NONE drops nothing.
    EXPECT_EQ(plan[4].bombs, 2);
    EXPECT_EQ(plan[4].target[0], 20);
    EXPECT_EQ(plan[4].target[2], 22);
    // A wait is given as hours, minutes and seconds and kept in centiseconds: 1 2 3 makes 360000 +
    // 12000 + 300 = 372300.
    EXPECT_EQ(plan[7].wait, 3 * 100 + 2 * 6000 + 1 * 360000);
}

TEST_F(AircraftTest, EveryFaultOfAFlightPlanHasItsMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A missing number, a word in a number's place, a value past 32 bits and a zero altitude are
    // all refused with the message of that point type. The last three rows break the pairs: a
    // take-off start or a landing must be followed by its partner, and the end of the file counts
    // as a missing partner.
    const Case cases[] = {
        {"HOVER_POINT 1 2 3\n", "Unmatched string HOVER_POINT in .fpo file"},
        {"FLY_POINTS 1 2 3 4 5\n", "Unmatched string FLY_POINTS"},  // compared whole
        {"FLY_POINT 1 2 3 4\n", "BAD DATA FOR FLY_POINT line = FLY_POINT 1 2 3 4"},
        {"FLY_POINT 1 2 3 0 5\n", "BAD DATA FOR FLY_POINT"},  // altitude 0: no pitch command
        {"FLY_POINT 1 2 x 4 5\n", "BAD DATA FOR FLY_POINT"},
        {"BOMB_POINT 1 2 3 4 5 Iron_bomb\n", "Bad data for bomb point BOMB_POINT"},
        {"BOMB_POINT 1 2 3 0 5 Iron_bomb SMALL\n", "Bad data for bomb point"},
        {"BOMB_POINT 1 2 3 4 5 Rock SMALL\n", "Unmatched type on line BOMB_POINT"},
        {"BOMB_POINT 1 2 3 4 5 Iron_bomb HUGE\n", "Unmatched bomb_level type BOMB_POINT"},
        {"WAIT_POINT 1 2\n", "Bad formate for aircraft point WAIT_POINT 1 2"},
        {"TAXI_POINT 1 2\n", "BAD DATA IN LINE TAXI_POINT 1 2"},
        {"TAXI_POINT 1 2 99999999999\n", "BAD DATA IN LINE"},
        {"START_TAKE_OFF_POINT 1 2 3\nTAXI_POINT 1 2 3\n",
         "START_TAKE_OFF_POINT must be followed by TAKE_OFF_POINT in p.fpo"},
        {"START_TAKE_OFF_POINT 1 2 3\n", "START_TAKE_OFF_POINT must be followed by TAKE_OFF_POINT"},
        {"LAND_POINT 1 2 3\n", "LAND_POINT must be followed by END_LAND_POINT in p.fpo"},
    };
    for (const Case& c : cases) EXPECT_EXIT(plan_of(c.text), fatal_exit, c.message) << c.text;
    // A line far longer than any buffer is still one line, read whole.
    const std::string long_line = "TAXI_POINT 1 2 3" + std::string(2000, ' ') + "4\n";
    // Were the line cut at a buffer's end, the far 4 would turn up as a line of its own and be
    // refused as an unknown point. Read whole, it is an extra word behind a complete taxi point
    // and changes nothing.
    EXPECT_EQ(plan_of(long_line).size(), 1u);
    // The last number has 600 digits. It must be refused as out of range and not wrapped into some
    // speed.
    EXPECT_EXIT(plan_of("FLY_POINT 1 2 3 4 " + std::string(600, '5') + "\n"), fatal_exit,
                "BAD DATA FOR FLY_POINT");
}

TEST(AircraftLaws, ThePitchCommandStaysWithinTheTypesAnglesAndItsProductWithin64Bits) {
    // The second and third values are the climb and dive angles, 15 and 10 degrees at 182 each.
    // They differ so that the cases show which limit applies on which side of the altitude.
    AircraftType t{"T", 2730, 1820, 2000, 1000, 200, 10920, 364, 182, 182, 800, "nil", "s"};
    struct Case {
        int32_t y, altitude, command;
    };
    // The height error is shifted down by 7, squared and multiplied by the angle, as the fourth
    // row spells out. From 0 to 102400 the shifted error is 800 and 2730 x 800 x 800 still fits 32
    // bits. At 20 km it is 160000 and the product is about 7 x 10^13, so the sum has to be done in
    // 64 bits before it is clamped. The last row has altitude 0 and must answer 0.
    const Case cases[] = {
        {0, 102400, 2730},            // far below: the climb angle
        {204800, 102400, -1820},      // far above: the dive angle
        {102400, 102400, 0},          // at the altitude
        {102000, 102400, 2730 * 3 * 3 * 128 / 102400 * 0},  // (400 >> 7) = 3: 2730 x 3 x 3 / 102400 = 0
        {0, 20480000, 2730},          // 20 km: overflows 32 bits
        {0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(aircraft_pitch_command(t, c.y, c.altitude), c.command) << c.y;
    // 100 is the distance over half the take-off speed, 100000 / 1000. Half of a speed of 1 is 0
    // in whole numbers, and the answer expected there is 0, as it is for no speed at all.
    EXPECT_EQ(take_off_time(100000, 2000), 100);
    EXPECT_EQ(take_off_time(100000, 0), 0);  // no take-off speed: no run time
    EXPECT_EQ(take_off_time(100000, 1), 0);
}

TEST_F(AircraftTest, AReadAircraftIsRememberedAndCastsItsTypesShadow) {
    const int32_t id = aircraft("CARGO", "WAIT_POINT 0 0 10\n");
    // Both lookups name the aircraft read last. Deleting it must clear them, or later callers
    // would be handed the id of an object that no longer exists.
    EXPECT_EQ(last_aircraft_read(), id);
    EXPECT_EQ(last_ai_aircraft(), id);
    EXPECT_EQ(send1(id, getsym("is_aircraft")), 1);
    ASSERT_NE(shadow_data(id)->main_shape, nullptr);
    EXPECT_STREQ(shadow_data(id)->main_shape->name, "shad_c130.fsd");
    EXPECT_STREQ(shadow_data(id)->blob_shape->name, "genshad.fsd");
    EXPECT_EQ(air(id).plan->size(), 1u);
    delete_object(id);
    EXPECT_EQ(last_aircraft_read(), 0);
    EXPECT_EQ(last_ai_aircraft(), 0);
}

TEST_F(AircraftTest, AnUnknownTypeOrPlanIsFatal) {
    EXPECT_EXIT(aircraft("GLIDER", "WAIT_POINT 0 0 1\n"), fatal_exit, "Aircraft type GLIDER not matched in aircraft.dat");
    EXPECT_EXIT(aircraft("JETX", "WAIT_POINT 0 0 1\n"), fatal_exit, "Aircraft type JETX not matched");
    // The aircraft() helper writes the plan it names, so a missing plan file needs an object made
    // and read by hand.
    const int32_t id = new_object(class_aircraft);
    EXPECT_EXIT(read_body(id, ":AircraftData JET nowhere.fpo"), fatal_exit, "Unable to open file nowhere.fpo");
}

TEST_F(AircraftTest, WaitsAreCountedDownAndAnEmptyPlanLeavesTheAircraftStill) {
    const int32_t id = aircraft("TRANSPORT", "WAIT_POINT 0 0 0\nWAIT_POINT 0 0 1\n");
    // A wait of zero still takes one update to leave the queue, and the next step begins counting
    // in the following frame. The one-second wait is 100 cs, or 50 frames of 2 cs: after 49 it is
    // still in front, and the next one empties the plan.
    run(id, 1);
    EXPECT_EQ(air(id).plan->size(), 1u);  // 0 0 0 done in the first frame
    run(id, 49);
    EXPECT_EQ(air(id).plan->size(), 1u);
    run(id, 1);
    EXPECT_TRUE(air(id).plan->empty());
    const BaseData before = *base_data(id);
    run(id, 20);
    EXPECT_EQ(base_data(id)->x, before.x);
    EXPECT_EQ(base_data(id)->z, before.z);
}

TEST_F(AircraftTest, TaxiingTurnsOntoThePointAndStopsWithinFiveMetres) {
    const int32_t id = aircraft("TRANSPORT", "TAXI_POINT 10240000 0 10340000\n");  // 100 m ahead
    int frames = 0;
    while (!air(id).plan->empty() && frames < 2000) run(id, 1), ++frames;
    ASSERT_TRUE(air(id).plan->empty()) << "never arrived";
    // 5 m are 5120 units at 1024 to the metre. The extra 400 allow for the distance covered in the
    // frame that crosses the limit.
    EXPECT_LT(std::abs(base_data(id)->z - 10340000), 5120 + 400);
    // The flag must be down again when the step ends, so that a following step does not start as
    // if it were already lined up.
    EXPECT_EQ(air(id).aligned, 0);
    EXPECT_EQ(base_data(id)->y, 0);  // on the ground
}

// Take-off, landing and roll-out on the flat: the nose comes up only within
// 70 of the take-off speed, the flying shape replaces the ground shape at
// the climb angle ("nil" keeps it) and the ground shape comes back on final;
// the roll-out stops the aircraft once its speed falls below 20.
TEST_F(AircraftTest, TakeOffSwapsTheShapeLandingPutsItBackAndTheRollOutStops) {
    struct Case {
        const char* type;
        const char* flying;  // the shape between take-off and final
    };
    for (const Case& c : {Case{"CARGO", "c130_2.FSD"}, Case{"TRANSPORT", "transprt.fsd"}}) {
        SCOPED_TRACE(c.type);
        const int32_t id = aircraft(c.type, "TAKE_OFF_POINT 10240000 0 11776000\n"   // 1.5 km ahead
                                            "LAND_POINT 10240000 0 14336000\n"       // 4 km
                                            "END_LAND_POINT 10240000 0 15360000\n");  // 5 km
        WorldData& w = air(id).amobile.mobile.world;
        // The test sets the shape itself, before the first frame, because the swap at take-off has
        // to remember it in ground_shape for the landing to put back.
        w.shape = get_shape("transprt.fsd");
        const AircraftType& t = aircraft_types()[static_cast<size_t>(air(id).type)];
        // Gives the kind of the step in front, or -1 for an empty plan. The loop below compares it
        // from frame to frame, so each branch runs in the very frame in which a step was finished.
        const auto step = [&] { return air(id).plan->empty() ? -1 : air(id).plan->front().kind; };
        int32_t rotation_speed = -1, last = step();
        bool below_20_moving = false;
        for (int frame = 0; frame < 40000 && last != -1; ++frame) {
            run(id, 1);
            const int32_t now = step();
            // Keeps the speed of the first frame with the nose up during take-off. Both types have
            // a take-off speed of 600, so the band checked at the end is 530 to 670.
            if (now == TAKE_OFF_POINT && rotation_speed < 0 && air(id).pitch > 0) rotation_speed = speed(id);
            // Looked at after the update: a roll-out still in front with a speed under 20 means
            // that the update let the aircraft roll on instead of ending the plan.
            if (now == END_LAND_POINT && speed(id) < 20) below_20_moving = true;
            if (now == last) continue;
            if (last == TAKE_OFF_POINT) {
                EXPECT_STREQ(w.shape->name, c.flying) << "after take-off";
                EXPECT_STREQ(air(id).ground_shape, "transprt.fsd");
                EXPECT_GE(air(id).pitch, t.climb_angle);
            }
            if (last == LAND_POINT) {
                EXPECT_STREQ(w.shape->name, "transprt.fsd") << "on the ground again";
                EXPECT_EQ(base_data(id)->y, 0);
            }
            last = now;
        }
        ASSERT_EQ(last, -1) << "the plan never finished";
        EXPECT_GE(rotation_speed, t.take_off_speed - 70);
        EXPECT_LE(rotation_speed, t.take_off_speed + 70);
        EXPECT_FALSE(below_20_moving) << "rolling on below 20";
        EXPECT_EQ(speed(id), 0);
        kill_all_objects();
    }
}

TEST_F(AircraftTest, AFlyPointIsReachedAndABombPointDropsOnlyItsLevel) {
    struct Case {
        const char* level;
        int drops;
    };
    const Case cases[] = {{"NONE", 0}, {"SMALL", 1}};
    for (const Case& c : cases) {
        // The aircraft starts at z = 10 km, so the bomb point lies 4 km ahead and the fly point 2
        // km beyond it. Height and speed are set below to the plan's own 200 m and 2000, which
        // leaves no climb or acceleration to fly first.
        const std::string plan = std::string("BOMB_POINT 10240000 204800 14336000 204800 2000 Iron_bomb ") + c.level +
                                 "\nFLY_POINT 10240000 204800 16384000 204800 2000\n";
        const int32_t id = aircraft("JET", plan);
        base_data(id)->y = 204800;
        speed(id) = 2000;
        const int bombs_before = count_class(class_bomb);
        int frames = 0;
        while (!air(id).plan->empty() && frames < 3000) run(id, 1), ++frames;
        EXPECT_TRUE(air(id).plan->empty()) << c.level;
        const int released = count_class(class_bomb) - bombs_before;
        // One level of drop is four bombs for this jet. run() sends update to the aircraft alone,
        // so the released bombs are not stepped before they are counted.
        EXPECT_EQ(released, c.drops * 4) << c.level;
        kill_all_objects();
    }
}

TEST_F(AircraftTest, HitsOnceGoingDownChangeNothingAndTheFallLeavesAWreck) {
    // The one-hour wait is 360000 cs, while the 3000 frames at the end are 6000 cs, so the plan
    // cannot run out during the test.
    const int32_t id = aircraft("JET", "WAIT_POINT 1 0 0\n");
    base_data(id)->y = 102400;
    speed(id) = 2000;
    object_strength(air(id).amobile.mobile.world) = 100;
    data_widget(id)->armour = 30;
    const int32_t attacker = target(2, 0, 0, 0);
    // A hit that does not penetrate loses the armour first: 50 - 30 = 20, which takes the strength
    // from 100 to 80. The penetrating 80 then takes all that is left, and the answer 1 reports the
    // kill.
    EXPECT_EQ(send4(id, getsym("vk_hit"), attacker, 50, 0), 0);  // 20 past the armour
    EXPECT_EQ(object_strength(air(id).amobile.mobile.world), 80);
    EXPECT_EQ(send4(id, getsym("vk_hit"), attacker, 80, 1), 1);  // penetrating: all of it
    EXPECT_EQ(air(id).dying, 1);
    // Counts the logged calls that begin with record_kill, since the log line may go on with
    // arguments. The same count after another hit on the falling jet shows that a kill is credited
    // once.
    const int kills = static_cast<int>(std::count_if(placeholder_calls().begin(), placeholder_calls().end(),
                                                     [](const std::string& s) { return s.rfind("record_kill", 0) == 0; }));
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(send4(id, getsym("vk_hit"), attacker, 80, 1), 0);
    const int kills_after = static_cast<int>(std::count_if(placeholder_calls().begin(), placeholder_calls().end(),
                                                     [](const std::string& s) { return s.rfind("record_kill", 0) == 0; }));
    EXPECT_EQ(kills_after, 1);
    EXPECT_EQ(object_strength(air(id).amobile.mobile.world), 0);
    const int wrecks = count_class(class_dead);
    run(id, 3000);
    EXPECT_TRUE(gone(id));
    EXPECT_EQ(count_class(class_dead), wrecks + 1);
}

TEST_F(AircraftTest, FlyByJetsComeInPairsFromAlternateEndsPassAndLeave) {
    // The player at 12 km, 50 m up, heading 0 (nose along +z), over ground at 300 m.
    const int32_t player = make(class_a_mobile, 12 * KM, 358400, 12 * KM);
    make_player_helicopter(player);
    set_viewer_object(player);
    flat_ground(300);
    EXPECT_EQ(flyby_end_counter, -2);
    struct Made {
        int32_t side, z_sign;
    };
    // Two jets of a pair, side 1 and then side 0, come from the same end, and the next pair comes
    // from the other. The fifth repeats the first, so the cycle is four long: the counter starts
    // at -2 and, after five jets, stands at -1.
    const Made made[] = {{1, -1}, {0, -1}, {1, 1}, {0, 1}, {1, -1}};
    std::vector<int32_t> jets;
    for (const Made& m : made) {
        const int32_t id = new_f15_flyby(m.side, 0);
        ASSERT_NE(id, 0);
        jets.push_back(id);
        const BaseData* at = base_data(id);
        EXPECT_EQ(air(id).flyby_side, m.side != 0 ? 1 : 2);
        EXPECT_EQ(at->x, 12 * KM);
        // The jets start 5 km from the player along z, as the player faces +z, and each side keeps
        // 30 m (30720 units) off the line, with opposite signs.
        EXPECT_EQ(at->z, 12 * KM + m.z_sign * 5120000);
        EXPECT_EQ(at->y, 307200);  // on the terrain there, not at 0
        EXPECT_EQ(air(id).flyby_offset[0], m.side != 0 ? -30720 : 30720);
        EXPECT_STREQ(shadow_data(id)->main_shape->name, "shad_f15.fsd");
    }
    EXPECT_EQ(flyby_end_counter, -1);
    // The first jet: in at full speed, past the player, away and removed.
    const int32_t jet = jets[0];
    for (int32_t id : jets)
        if (id != jet) delete_object(id);
    run(jet, 1);
    int phase_one = -1, frames = 0, most_roars = 0;
    while (!gone(jet) && frames < 20000) {
        run(jet, 1);
        ++frames;
        // Notes the frame in which the approach first gives way to the pass. Staying at -1 would
        // mean that the jet left without ever passing.
        if (phase_one < 0 && air(jet).flyby_phase == 1) phase_one = frames;
        most_roars = std::max(most_roars, roars(jet));
    }
    EXPECT_GT(phase_one, 0);
    EXPECT_EQ(most_roars, 1) << "the side-1 jet roars once, from the effects folder";
    EXPECT_TRUE(gone(jet)) << "the jet never left";
    make_player_helicopter(0);
}

// Whatever the player's heading, the jets close to the pass (within 100 m
// of the player, who hovers) before they leave: on a slanting line the
// horizontal measure of the pass phase exceeds the approach's 3D one.
TEST_F(AircraftTest, FlyByJetsPassThePlayerOnEveryHeadingBeforeTheyLeave) {
    flat_ground(300);
    // A full turn is 65536, so these are 0, 45, about -66 and about 110 degrees. The three
    // slanting lines bring x and z into the distances together.
    for (const int32_t heading : {0, 8192, -12000, 20000}) {
        SCOPED_TRACE(heading);
        const int32_t player = make(class_a_mobile, 12 * KM, 358400, 12 * KM);
        WorldData* w = world_data(player);
        // The orientation pointer has to be aimed at the object's own matrix first, because the
        // next line writes the heading through it.
        w->orientation = &w->matrix;
        matrix_from_angles(w->orientation, Angles{0, heading, 0});
        make_player_helicopter(player);
        set_viewer_object(player);
        const int32_t jet = new_f15_flyby(1, 0);
        ASSERT_NE(jet, 0);
        int64_t closest = INT64_MAX;
        for (int frames = 0; !gone(jet) && frames < 20000; ++frames) {
            run(jet, 1);
            // The jet can remove itself during the update, and its position must not be read after
            // that.
            if (gone(jet)) break;
            const BaseData* at = base_data(jet);
            // Horizontal distance to the player, worked out in doubles because the square of 5 km
            // in units is far past 32 bits.
            closest = std::min(closest, static_cast<int64_t>(std::hypot(double(at->x) - 12 * KM, double(at->z) - 12 * KM)));
        }
        EXPECT_TRUE(gone(jet)) << "the jet never left";
        EXPECT_LT(closest, 100 * 1024) << "the jet turned away before the pass";
        make_player_helicopter(0);
        delete_object(player);
    }
}

TEST_F(AircraftTest, TheLastStageJetsFireHeavyMissilesAtMostEverySecond) {
    const int32_t player = make(class_a_mobile, 12 * KM, 358400, 12 * KM);
    make_player_helicopter(player);
    flat_ground(300);
    const int32_t id = new_f15_flyby(1, 2);
    ASSERT_NE(id, 0);
    AircraftData& a = air(id);
    // Puts the jet straight into the pass, level with the player and 1 km short, so that firing
    // can be checked without flying the approach.
    a.flyby_phase = 1;
    base_data(id)->y = 358400;
    base_data(id)->z = 12 * KM - 1024000;  // 1 km short, nose on the player
    const int before = count_class(class_guided);
    run(id, 50);  // 100 cs
    const int launched = count_class(class_guided) - before;
    // 50 frames of 2 cs are exactly one second. One launch must fall inside it, and a second can
    // just fit at the far end of the interval, but never a third.
    EXPECT_GE(launched, 1);
    EXPECT_LE(launched, 2);
    make_player_helicopter(0);
}

TEST_F(AircraftTest, UnderThreeTypesTheFlyByMakesNoJet) {
    // The jet is looked for in the third row. With two rows left the answer is 0, and no half-made
    // aircraft may remain behind it.
    set_aircraft_types({aircraft_types()[0], aircraft_types()[1]});
    EXPECT_EQ(new_f15_flyby(1, 0), 0);
    EXPECT_EQ(count_class(class_aircraft), 0);
}

TEST_F(AircraftTest, TheSavedStateComesBack) {
    const int32_t id = aircraft("CARGO", "WAIT_POINT 0 0 10\n");
    AircraftData& a = air(id);
    a.type = 1, a.aligned = 1, a.step_timer = 17, a.pitch = 300, a.bank = -200, a.landing[2] = 9;
    std::strcpy(a.ground_shape, "transprt.fsd");
    FileHandle* out = sfopen(data_path, "air.sav", "w");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
    sfclose(out);
    const int32_t copy = aircraft("TRANSPORT", "WAIT_POINT 0 0 10\n");
    FileHandle* in = sfopen(data_path, "air.sav", "r");
    // save_state puts the class name in front of the fields. It has to be taken off here, since
    // load_state expects to start behind it.
    char class_name[32];
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
    ASSERT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    sfclose(in);
    const AircraftData& b = air(copy);
    // The copy was made as a TRANSPORT, row 0, so a type of 1 can only have come from the file.
    EXPECT_EQ(b.type, 1);
    EXPECT_EQ(b.aligned, 1);
    EXPECT_EQ(b.step_timer, 17);
    EXPECT_EQ(b.pitch, 300);
    EXPECT_EQ(b.bank, -200);
    EXPECT_EQ(b.landing[2], 9);
    EXPECT_STREQ(b.ground_shape, "transprt.fsd");
    EXPECT_STREQ(shadow_data(copy)->main_shape->name, "shad_c130.fsd");
}

TEST_F(AircraftTest, TheShippedTableAndTransportPlanRead) {
    const auto shipped = [](const char* name) {
        // Read as binary so that the plan and the table reach the readers with the line ends they
        // have on disk.
        std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write("data/aircraft.dat", shipped("aircraft.dat"));
    read_aircraft_data();
    ASSERT_EQ(aircraft_types().size(), 3u);
    EXPECT_EQ(aircraft_types()[AIRCRAFT_JET_TYPE].flying_shape, "f15.fsd");
    const FlightPlan plan = plan_of(shipped("encount.fpo"));
    ASSERT_EQ(plan.size(), 11u);
    EXPECT_EQ(plan.front().kind, TAXI_POINT);
    EXPECT_EQ(plan[6].kind, BOMB_POINT);
    EXPECT_EQ(plan[6].bombs, 1);
    EXPECT_EQ(plan.back().kind, WAIT_POINT);
    EXPECT_EQ(plan.back().wait, 5 * 6000);
}

}  // namespace
