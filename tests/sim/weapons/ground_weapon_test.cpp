// The engagement cycle, the fire routines, the weapon timers and the gun's
// ballistic aim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "sim/weapons/ground_weapon_fixture.h"

namespace {

using namespace ground_weapon_test;

using GroundWeaponTest = GroundWeaponFixture;

// One row of the state table. Deadlines in both engagements are offsets from the game time, so -1
// means just passed and 0 means falling due this very moment; the loop adds the game time before
// the step and takes it off again to compare.
struct EngageCase {
    const char* what;
    Engagement before;
    int32_t system;
    int32_t has_target;
    int32_t scan;        // the threat model's answer
    int32_t may_fire;
    int32_t missile;     // in flight before the step
    int32_t shots;       // fired of the burst before the step
    Engagement after;    // deadline relative to now (game time 1000)
    int32_t answer;
};

// Guidance times: acquire 1 / 2, track 2 / 1, launch 1 / 2 (normal /
// suppressed); frame 5 cs; times below 3 carry no random spread.
TEST_F(GroundWeaponTest, EngagementStatesStepAsTheCycleSays) {
    // The braces hold state, deadline, suppressed, seen and scan_countdown. The countdown loses
    // the 5 cs frame: 9 becomes 4 and the stored seen is used, while 2 would drop to -3, so a new
    // scan is made and 10 added, giving 7. An unseen target pushes the deadline on by the same 5
    // cs, so 50 becomes 55 and -1 becomes 4.
    const EngageCase cases[] = {
        {"off starts acquiring", {0, 0, 0, 0, 0}, SYS_GUN, 1, 1, 1, 0, 0, {1, 1, 0, 0, 0}, 0},
        {"a suppressed unit takes the suppressed time", {0, 0, 9, 0, 0}, SYS_GUN, 1, 1, 1, 0, 0, {1, 2, 9, 0, 0}, 0},
        {"acquiring waits for its deadline", {1, 0, 0, 0, 0}, SYS_GUN, 1, 1, 1, 0, 0, {1, 0, 0, 0, 0}, 0},
        {"acquired: tracking", {1, -1, 0, 0, 0}, SYS_GUN, 1, 1, 1, 0, 0, {2, 2, 0, 1, 10}, 1},
        {"tracking loses the target", {2, 50, 0, 1, 10}, SYS_GUN, 0, 1, 1, 0, 0, {1, 100, 0, 1, 10}, 0},
        {"ready to launch loses the target", {3, 50, 0, 1, 10}, SYS_GUN, 0, 1, 1, 0, 0, {1, 100, 0, 1, 10}, 0},
        {"an unseen target holds the deadline", {2, 50, 0, 1, 2}, SYS_GUN, 1, 0, 1, 0, 0, {2, 55, 0, 0, 7}, 0},
        {"an unseen target keeps a due step back", {2, -1, 0, 1, 2}, SYS_GUN, 1, 0, 1, 0, 0, {2, 4, 0, 0, 7}, 0},
        {"between scans the last answer holds", {2, -1, 0, 0, 9}, SYS_GUN, 1, 1, 1, 0, 0, {2, 4, 0, 0, 4}, 0},
        {"seen and due: ready to launch", {2, -1, 0, 1, 9}, SYS_GUN, 1, 1, 1, 0, 0, {3, 1, 0, 1, 4}, 0},
        {"a suppressed launch time", {2, -1, 3, 1, 9}, SYS_GUN, 1, 1, 1, 0, 0, {3, 2, 3, 1, 4}, 0},
        {"not allowed to fire", {3, -1, 0, 1, 9}, SYS_GUN, 1, 1, 0, 0, 0, {3, -1, 0, 1, 4}, 0},
        {"a shot within the burst keeps the deadline", {3, -1, 0, 1, 9}, SYS_GUN, 1, 1, 1, 0, 0, {3, -1, 0, 1, 4}, 0},
        {"the burst's last shot waits a launch time", {3, -1, 0, 1, 9}, SYS_GUN, 1, 1, 1, 0, 2, {3, 1, 0, 1, 4}, 0},
        {"artillery answers 3", {3, -1, 0, 1, 9}, SYS_ARTILLERY, 1, 1, 1, 0, 0, {3, -1, 0, 1, 4}, 0},
        {"a rocket: waiting after the launch", {3, -1, 0, 1, 9}, SYS_ROCKET, 1, 1, 1, 0, 0, {6, 100, 0, 1, 4}, 0},
        {"a guided missile: guiding", {3, -1, 0, 1, 9}, SYS_GUIDED, 1, 1, 1, 0, 0, {5, -1, 0, 1, 4}, 0},
        {"no weapon: back to idle", {3, -1, 0, 1, 9}, SYS_NONE, 1, 1, 1, 0, 0, {0, -1, 0, 1, 4}, 0},
        {"guiding while the missile flies", {5, -1, 0, 1, 2}, SYS_GUIDED, 1, 0, 1, 77, 0, {5, -1, 0, 0, 7}, 0},
        {"the missile gone: ready again", {5, -1, 0, 1, 2}, SYS_GUIDED, 1, 0, 1, 0, 0, {3, -1, 0, 1, 2}, 0},
        {"waiting after a launch", {6, 0, 0, 1, 2}, SYS_ROCKET, 1, 1, 1, 0, 0, {6, 0, 0, 1, 2}, 0},
        {"the wait over: tracking again", {6, -1, 0, 1, 2}, SYS_ROCKET, 1, 1, 1, 0, 0, {2, 2, 0, 1, 2}, 0},
    };
    for (const EngageCase& c : cases) {
        Engagement e = c.before;
        // A deadline equal to the game time still waits, as the row with offset 0 in state 1
        // shows; a step is due once the deadline lies before the game time.
        e.deadline += game_time;
        // Both delays start at 0 so that the weapon is ready at once; the shots already fired
        // decide whether this one ends the burst.
        GrWeaponTimers timers{0, c.shots, 0};
        int32_t missile = c.missile;
        int32_t aim[3] = {0, 0, 0};
        // The scan reads this shared variable, so it has to be set before the step runs.
        scan_answer = c.scan;
        // A target of 0 stands for a lost target. The 0 after the timers picks the guidance row,
        // the same argument that is fatal when it is 7 further down.
        const int32_t answer = run_engagement(unit_, c.has_target ? target_ : 0, &e, &timers, 0, c.system,
                                              c.may_fire, &missile, aim);
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(e.state, c.after.state) << c.what;
        EXPECT_EQ(e.deadline - game_time, c.after.deadline) << c.what;
        EXPECT_EQ(e.suppressed, c.after.suppressed) << c.what;
        EXPECT_EQ(e.seen, c.after.seen) << c.what;
        EXPECT_EQ(e.scan_countdown, c.after.scan_countdown) << c.what;
    }
}

// With the override on, the scan still runs and still stores its answer in seen, but an unseen
// target no longer delays the step: the deadline stays at +50 where the table above expects +55.
TEST_F(GroundWeaponTest, TheSquadOverrideSeesEveryTargetAndAFiringUnitAnimates) {
    ai_override = 1;
    Engagement e{2, game_time + 50, 0, 1, 2};
    GrWeaponTimers timers{};
    int32_t missile = 0, aim[3] = {};
    scan_answer = 0;
    run_engagement(unit_, target_, &e, &timers, 0, SYS_GUN, 1, &missile, aim);
    EXPECT_EQ(e.seen, 0);
    EXPECT_EQ(e.deadline, game_time + 50) << "the override does not hold the deadline back";
    EXPECT_EQ(events.front(), "scan " + std::to_string(unit_) + " " + std::to_string(target_) + " 0 1");

    // Emptied so that the exact comparison below sees the second step alone.
    events.clear();
    // State 3 with a passed deadline fires at once. The countdown of 9 outlasts the 5 cs frame, so
    // no scan is logged and the animation change is the single event.
    e = Engagement{3, game_time - 1, 0, 1, 9};
    run_engagement(unit_, target_, &e, &timers, 0, SYS_GUN, 1, &missile, aim);
    EXPECT_EQ(events, (std::vector<std::string>{"change_anim " + std::to_string(unit_) + " 5 1 1"}));
}

// Two steps take the unit from state 0 to 1 and then from 1 to 2, and the new state's number is
// reported at each change.
TEST_F(GroundWeaponTest, ARadarSystemReportsEveryStateChangeFirst) {
    guidance_table[0].technology = TECH_RADAR;
    Engagement e{};
    GrWeaponTimers timers{};
    int32_t missile = 0, aim[3] = {};
    run_engagement(unit_, target_, &e, &timers, 0, SYS_GUN, 1, &missile, aim);
    // The first step set a deadline in the future. Moving it back makes the second step due
    // without touching the game clock.
    e.deadline = game_time - 1;
    run_engagement(unit_, target_, &e, &timers, 0, SYS_GUN, 1, &missile, aim);
    const std::string u = std::to_string(unit_);
    EXPECT_EQ(events, (std::vector<std::string>{"radar_inform " + u + " 1", "radar_inform " + u + " 2"}));
}

// EXPECT_EXIT runs its statement in a child process, so the fatal calls leave the variables here
// as they were, while the assignments between them carry over to the checks that follow. State 4
// is a gap in the cycle, which runs 0 to 3, then 5 and 6.
TEST_F(GroundWeaponTest, BadStatesSystemsAndAnswersAreFatal) {
    Engagement e{4, 0, 0, 0, 0};
    GrWeaponTimers timers{};
    int32_t missile = 0, aim[3] = {};
    EXPECT_EXIT(run_engagement(unit_, target_, &e, &timers, 0, SYS_GUN, 1, &missile, aim), fatal_exit,
                "illegal sp.action <4>");
    // A valid state is needed for the step to get as far as looking up guidance row 7.
    e.state = 0;
    EXPECT_EXIT(run_engagement(unit_, target_, &e, &timers, 7, SYS_GUN, 1, &missile, aim), fatal_exit,
                "get_task_time 7");
    EXPECT_EXIT(get_task_time(-1, &e), fatal_exit, "get_task_time -1");
    // Row 0 exists, so the complaint here is about the engagement: it is still in state 0, which
    // has no task time of its own.
    EXPECT_EXIT(get_task_time(0, &e), fatal_exit, "get_task_time  B 0");
    EXPECT_EXIT(fire_gr_gun(&timers, 9, unit_, target_, aim, &missile, 0, 0), fatal_exit, "get_acc 9");
    // The shell's flight time is its distance divided by the muzzle speed, so a speed of 0 has to
    // be stopped before the division.
    gr_weapon_table[SYS_ARTILLERY].muzzle_speed = 0;
    EXPECT_EXIT(fire_gr_artillery(&timers, SYS_ARTILLERY, unit_, target_, aim, &missile, 0, 0), fatal_exit,
                "bullet got zero speed!");
    give_ineptitude(0.0f);
    EXPECT_EXIT(fire_gr_gun(&timers, SYS_GUN, unit_, target_, aim, &missile, 0, 0), fatal_exit,
                "failed fire_gr_weapon " + std::to_string(unit_));
}

// The reload runs down before the shot delay starts. With frames of 10 cs the reload of 15 takes
// two frames, the delay of 10 takes the third, and the fourth is the first to answer 1.
TEST_F(GroundWeaponTest, ReadyOnlyTheFrameAfterBothTimersRunOut) {
    GrWeaponTimers timers{10, 0, 15};
    std::vector<int32_t> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(gr_weapon_ready(&timers, 10));
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, 0, 1, 1})) << "reload 15 then delay 10, 10 cs a frame";
    // A delay that reaches exactly 0 still costs its frame; the answer changes on the next call.
    GrWeaponTimers exact{10, 0, 0};
    EXPECT_EQ(gr_weapon_ready(&exact, 10), 0) << "the frame a timer runs out";
    EXPECT_EQ(gr_weapon_ready(&exact, 10), 1);
}

TEST_F(GroundWeaponTest, ABurstCountsShotsThenReloadsAndQualitySlowsTheShots) {
    // A reference into the shared table, so the settings below are the ones fire_gr_gun reads.
    GrWeaponSystem& gun = gr_weapon_table[SYS_GUN];
    gun.burst = 3, gun.interval = 10, gun.reload = 300;
    inform_enemy_quality(2);
    give_ineptitude(1.5f);
    GrWeaponTimers timers{};
    // The missile starts at a non-zero value so that the check for 0 proves the gun clears it.
    int32_t missile = 5, aim[3] = {};
    for (int shot = 1; shot <= 3; ++shot) {
        EXPECT_EQ(fire_gr_gun(&timers, SYS_GUN, unit_, target_, aim, &missile, 0, 0), ENGAGE_TRACK);
        EXPECT_EQ(timers.shot_delay, 30) << "interval 10 x quality 2 x ineptitude 1.5";
        EXPECT_EQ(missile, 0);
        // The third shot completes the burst, which resets the count and starts the reload, so
        // these two checks hold for the first two shots alone.
        if (shot < 3) {
            EXPECT_EQ(timers.shots, shot);
            EXPECT_EQ(timers.reload, 0);
        }
    }
    EXPECT_EQ(timers.shots, 0);
    // A sixth of 300 is 50, so the random reload lies between 250 and 349.
    EXPECT_GE(timers.reload, 250);
    EXPECT_LE(timers.reload, 349) << "300 spread by one sixth either way";
    int bullets = 0;
    // rfind with position 0 matches only at the start of the string, and the comparison adds 1 for
    // each call that begins with this unit's new_bullet.
    for (const std::string& call : placeholder_calls()) bullets += call.rfind("new_bullet " + std::to_string(unit_), 0) == 0;
    EXPECT_EQ(bullets, 3);
}

// The accuracy has two entries, the second used by a suppressed unit. Setting them to 0 and 1000
// shows which was read: the first must leave the aim untouched and the second must scatter it.
TEST_F(GroundWeaponTest, AccuracyScattersTheShotByHowHittableTheTargetIs) {
    gr_weapon_table[SYS_GUN].accuracy[0] = 0;
    gr_weapon_table[SYS_GUN].accuracy[1] = 1000;
    struct Case {
        const char* what;
        int32_t suppressed, hittable, spread;  // the largest change of pitch or heading
    } cases[] = {
        {"accuracy 0 reads as 1: (100 - 50) x 1 / 100 is 0", 0, 50, 0},
        {"suppressed: (100 - 50) x 1000 / 100 x 91 = 45500, +-910", 1, 50, 910},
        {"a fully hittable target is never missed", 1, 100, 0},
    };
    for (const Case& c : cases) {
        hittable = c.hittable;
        int32_t worst = 0;
        // The scatter is random and one shot may land close to the aim, so the worst of 40 shots
        // is compared with the limit.
        for (int i = 0; i < 40; ++i) {
            GrWeaponTimers timers{};
            // The aim is set afresh for each shot because fire_gr_gun writes the scattered pitch
            // and heading back into it.
            int32_t missile = 0, aim[3] = {1000, 2000, 0};
            fire_gr_gun(&timers, SYS_GUN, unit_, target_, aim, &missile, c.suppressed, 0);
            worst = std::max({worst, std::abs(aim[0] - 1000), std::abs(aim[1] - 2000)});
        }
        if (c.spread == 0) EXPECT_EQ(worst, 0) << c.what;
        else {
            EXPECT_LE(worst, c.spread) << c.what;
            // The lower bound, 910 / 4 = 227, catches a scatter that stays within the limit merely
            // because it is far too small or missing.
            EXPECT_GT(worst, c.spread / 4) << c.what;
        }
    }
}

TEST_F(GroundWeaponTest, ArtilleryLandsAfterItsFlightTimeNearThePoint) {
    // With the firer at the origin, the coordinates of the aim point are also its offsets, which
    // the distance below relies on.
    base_data(unit_)->x = 0, base_data(unit_)->z = 0;
    // For artillery the aim holds a point on the ground as x, y and z, where the gun's holds
    // angles.
    int32_t aim[3] = {102400, 0, -51200};
    GrWeaponTimers timers{};
    int32_t missile = 0;
    EXPECT_EQ(fire_gr_artillery(&timers, SYS_ARTILLERY, unit_, 0, aim, &missile, 0, 0), ENGAGE_TRACK);
    // Accuracy 0 reads as 1 (1024 units): the point moves by at most 51.
    EXPECT_LE(std::abs(aim[0] - 102400), 52);
    EXPECT_LE(std::abs(aim[2] + 51200), 52);
    // The approximate length is the longer side plus a quarter of the shorter: 102400 + 51200 / 4
    // = 115200. It is taken from the aim after the call, since the routine moved the point and the
    // shell flies to the moved one.
    const int32_t d = std::max(std::abs(aim[0]), std::abs(aim[2])) + std::min(std::abs(aim[0]), std::abs(aim[2])) / 4;
    char expected[96];
    std::snprintf(expected, sizeof expected, "new_ashell %d 0 %d %d 50 0", aim[0], aim[2], game_time + d / 500);
    EXPECT_EQ(placeholder_calls().back(), expected) << "115200 units at 500 a cs: about 230 cs";
    EXPECT_EQ(timers.shots, 1);
}

// The launched missile's id stays in the caller's variable because the cycle looks at it while
// guiding: a non-zero value keeps state 5, and 0 leads back to state 3.
TEST_F(GroundWeaponTest, LaunchersKeepTheirMissileAndFireAlongTheirSight) {
    GrWeaponTimers timers{};
    int32_t missile = 0, aim[3] = {};
    EXPECT_EQ(fire_gr_guided(&timers, SYS_GUIDED, unit_, target_, aim, &missile, 0, 0), ENGAGE_GUIDE);
    EXPECT_EQ(missile, 42);
    EXPECT_EQ(placeholder_calls().back(), "launch_guided " + std::to_string(unit_) + " 3 5 " +
                                              std::to_string(target_) + " 1");
    // The rocket is fired as suppressed, so the second accuracy entry must turn up as the last
    // number of the launch call.
    gr_weapon_table[SYS_ROCKET].accuracy[1] = 7;
    EXPECT_EQ(fire_gr_rocket(&timers, SYS_ROCKET, unit_, target_, aim, &missile, 1, 0), ENGAGE_LOST);
    EXPECT_EQ(placeholder_calls().back(), "launch_guided " + std::to_string(unit_) + " 2 5 " +
                                              std::to_string(target_) + " 7");
    // Whatever the launches left in missile, firing with no weapon must set it to 0.
    EXPECT_EQ(fire_gr_none(&timers, SYS_NONE, unit_, target_, aim, &missile, 0, 0), ENGAGE_OFF);
    EXPECT_EQ(missile, 0);
}

TEST(GunAim, LeadsTheTargetAndLiftsForTheDrop) {
    // No fixture runs before this test, and the expected angles are computed while the table below
    // is initialised, so the trig tables come first.
    setup_trig_tables();
    // The target is moved by its velocity times the flight time: 10 x 1024 = 10240 across. The
    // returned distance adds a quarter of the shorter side (2560), while the pitch uses a length
    // with half of it added (5120). The drop is half the time squared, so 104 cs gives 5408.
    struct Case {
        const char* what;
        Vector target, velocity;
        int32_t speed;
        int32_t pitch, heading, time, distance;
    } cases[] = {
        // 1000 m ahead at 1000 units/cs: 1024 cs, a drop of 524288 plus 1 m.
        {"straight ahead", {0, 0, 1024000}, {0, 0, 0}, 1000, atan2_angle(524288 + 1024, 1024000), 0, 1024, 1024000},
        {"crossing to +x", {0, 0, 1024000}, {10, 0, 0}, 1000,
         atan2_angle(524288 + 1024, 1024000 + 10240 - 5120), atan2_angle(-10240, 1024000), 1024, 1024000 + 2560},
        {"speed 0 reads as 1", {0, 0, 1000}, {0, 0, 0}, 0, atan2_angle(500000 + 1024, 1000), 0, 1000, 1000},
        {"above: the height adds to the lift", {0, 10240, 102400}, {0, 0, 0}, 1000,
         atan2_angle(104 * 104 / 2 + 10240 + 1024, 102400), 0, 104, 102400 + 2560},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes an output that was not written fail, including the third angle,
        // which must be set to 0.
        int32_t angles[3] = {-1, -1, -1}, time = -1;
        const int32_t d = compute_gun_aim(Vector{0, 0, 0}, c.target, c.velocity, c.speed, 0, angles, &time);
        EXPECT_EQ(angles[0], c.pitch) << c.what;
        EXPECT_EQ(angles[1], c.heading) << c.what;
        EXPECT_EQ(angles[2], 0) << c.what;
        EXPECT_EQ(time, c.time) << c.what;
        EXPECT_EQ(d, c.distance) << c.what;
    }
}

TEST_F(GroundWeaponTest, AimAtAnObjectUsesItsVelocityAndNeedsItsData) {
    // Word 3 is the velocity along x, so this repeats the crossing case above, with the velocity
    // read from the object.
    mobile_data(target_)->words[3] = 10;
    int32_t angles[3] = {}, time = 0;
    aim_gr_weapon(unit_, target_, 1000, 0, angles, &time);
    EXPECT_EQ(angles[1], atan2_angle(-10240, 1024000));
    EXPECT_EXIT(aim_gr_weapon(unit_, 999, 1000, 0, angles, &time), fatal_exit, "illegal unit aim_gun 999");
}

TEST_F(GroundWeaponTest, EngagementAndTimersSaveAndLoadAsText) {
    FileHandle* out = sfopen(data_path, "state.txt", "w");
    // The negative countdown shows that the sign survives the text form.
    const Engagement e{3, 1234, 50, 1, -4};
    const GrWeaponTimers t{20, 2, 310};
    ASSERT_TRUE(save_engagement(out, &e));
    ASSERT_TRUE(save_gr_weapon_timers(out, &t));
    sfclose(out);
    std::ifstream file(temp_.path() / "data" / "state.txt");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Text mode may write a carriage return before a newline, which would break the exact
    // comparison.
    std::erase(text, '\r');
    EXPECT_EQ(text, " 3 1234 50 1 -4 \n20\n2\n310\n");

    FileHandle* in = sfopen(data_path, "state.txt", "r");
    Engagement e2{};
    GrWeaponTimers t2{};
    ASSERT_TRUE(load_engagement(in, &e2));
    ASSERT_TRUE(load_gr_weapon_timers(in, &t2));
    sfclose(in);
    EXPECT_EQ(std::memcmp(&e, &e2, sizeof e), 0);
    EXPECT_EQ(std::memcmp(&t, &t2, sizeof t), 0);

    // A short record or a state outside the cycle leaves the record alone.
    for (const char* bad : {" 3 1234 50 1 ", " 4 0 0 0 0 ", " 7 0 0 0 0 ", " -1 0 0 0 0 "}) {
        write("data/bad.txt", bad);
        FileHandle* b = sfopen(data_path, "bad.txt", "r");
        // The values differ from the bad records, so a partly stored load would show. The first
        // record has a valid state but lacks its last number; the others are complete with a state
        // the cycle lacks.
        Engagement kept{2, 9, 9, 9, 9};
        EXPECT_EQ(load_engagement(b, &kept), 0) << bad;
        EXPECT_EQ(kept.state, 2) << bad;
        sfclose(b);
    }
}

}  // namespace
