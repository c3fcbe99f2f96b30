// Steered missiles: the seekers' cones and turn limits, speed growth, the
// overshoot self-destruct, the guidance time, the near-miss hit on their
// own target, decoys and radar denial, the aim error; the laser-guided
// missile's lock after launch, loft heights, dives and laser spot; the
// saved state of both classes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "dunmoss/maths/trig.h"
#include "sim/common/game_settings.h"
#include "sim/common/geometry.h"
#include "sim/network/net_record.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/letter_bytes.h"
#include "sim/heli/vrtkwpns.h"
#include "sim/weapons/guided.h"
#include "sim/weapons/sm_trail.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

// The designation time the tests give every designator.
int32_t designation_quality = 800;

struct Answers {
    int32_t hittable = 100;
    bool flare = false, chaff = false;
    int32_t flare_at[3] = {1, 2, 3}, chaff_at[3] = {4, 5, 6};
    int32_t radar_allowed = 1;
    std::vector<std::string> calls;
};
Answers answers;

// Declared methods share one signature: the object's id and four integers. Pointers travel as
// integers and are cast back by the method that knows what they are.
intptr_t answer_hittable(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return answers.hittable; }
intptr_t answer_flare(int32_t, intptr_t, intptr_t, intptr_t out, intptr_t) {
    // Answering 0 leaves the output untouched, so the missile keeps to its target's own position.
    if (!answers.flare) return 0;
    std::copy(answers.flare_at, answers.flare_at + 3, reinterpret_cast<int32_t*>(out));
    return 1;
}
// Here the output is the first argument after the id, where the flare method takes it as the
// third.
intptr_t answer_chaff(int32_t, intptr_t out, intptr_t, intptr_t, intptr_t) {
    if (!answers.chaff) return 0;
    std::copy(answers.chaff_at, answers.chaff_at + 3, reinterpret_cast<int32_t*>(out));
    return 1;
}
intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
// The return value stays 1 in both cases; whether the radar may lock is told through the flag
// alone.
intptr_t answer_radar(int32_t, intptr_t, intptr_t flag, intptr_t, intptr_t) {
    *reinterpret_cast<int32_t*>(flag) = answers.radar_allowed;
    return 1;
}
intptr_t record_incoming(int32_t id, intptr_t missile, intptr_t kind, intptr_t, intptr_t) {
    answers.calls.push_back("incoming " + std::to_string(id) + " " + std::to_string(missile) + " " +
                            std::to_string(kind));
    return 0;
}
intptr_t record_obituary(int32_t id, intptr_t missile, intptr_t, intptr_t, intptr_t) {
    answers.calls.push_back("obituary " + std::to_string(id) + " " + std::to_string(missile));
    return 0;
}

// Builds a small class tree for the tests: a target that can be decoyed, a helicopter derived from
// it, and a launcher that grants or denies the radar lock. The helpers place objects, fire
// missiles and read back where the nose points.
class GuidedTest : public WeaponsFixture {
protected:
    // The base SetUp runs first because the classes derived here need target_ and class_a_mobile.
    // The random table is filled with 0 so that the aim errors can be worked out by hand.
    void SetUp() override {
        WeaponsFixture::SetUp();
        // The shape files have to be in place before a test launches a missile that uses them.
        for (const char* name : {GUIDED_SHAPE, HELLFIRE_SHAPE})
            write(std::string("shapes/") + name, shapekit::write_fsd(quad(512)));
        seeker_target_ = derive_class(target_, "SeekerTarget");
        declare_method(seeker_target_, "how_hittable", 1, answer_hittable);
        declare_method(seeker_target_, "flare_info", 4, answer_flare);
        declare_method(seeker_target_, "have_i_been_chaffed", 2, answer_chaff);
        declare_method(seeker_target_, "inform_of_incoming_missile", 3, record_incoming);
        // The helicopter inherits the decoy and hit answers, and am_i_vortak is what sets it apart
        // from a plain target.
        heli_ = derive_class(seeker_target_, "PlayerSideHeli");
        declare_method(heli_, "am_i_vortak", 1, answer_one);
        launcher_ = derive_class(class_a_mobile, "Launcher");
        declare_method(launcher_, "can_get_radar_lock", 3, answer_radar);
        declare_method(launcher_, "obituary", 2, record_obituary);
        answers = Answers{};
        random_table.fill(0);
        random_table_index = 0;
        saved_settings_ = game_settings;
        designation_quality = 800;
        // The hook reads the global at each call, so a test can change the quality after SetUp.
        designation_source = [](int32_t) { return designation_quality; };
        network_game_kind = 0;
    }
    // The settings and the designation hook are shared by the whole program, so they are put back
    // before the base class cleans up; otherwise later tests would run with this test's values.
    void TearDown() override {
        for (ClassRecord* c : {seeker_target_, heli_, launcher_}) retired().push_back(c);
        game_settings = saved_settings_;
        designation_source = designation_time;
        network_game_kind = 0;
        WeaponsFixture::TearDown();
    }
    // The object is also entered in the block index, under the block of its x and z and its side.
    // A test that removes the entry itself has to pass the same position and side.
    int32_t object(ClassRecord* c, int32_t side, int32_t x, int32_t y, int32_t z) {
        const int32_t id = make(c, x, y, z);
        common_record(id)->side = side;
        add_obj_to_block(id, get_block_index(x, z), side);
        loose_.push_back(id);
        return id;
    }
    static GuidedData& guided(int32_t id) { return *guided_data(id); }
    static HellfireData& laser(int32_t id) { return *hellfire_data(id); }
    static const Matrix& orientation(int32_t id) { return *guided(id).rocket.weapon.amobile.mobile.world.orientation; }
    // The nose's heading and pitch, read from the forward axis (closer than
    // the matrix's angles for small turns).
    static Angles nose(int32_t id) {
        // The last three matrix elements are the forward axis. A half turn is 32768 units, so 45
        // degrees is 8192, and the minus before x makes a turn to the left, toward -x, a positive
        // heading.
        const Matrix& m = orientation(id);
        const double x = m.m[6], y = m.m[7], z = m.m[8];
        const auto angle = [](double a) { return static_cast<int32_t>(std::lround(a * 32768.0 / M_PI)); };
        return Angles{angle(std::atan2(y, std::hypot(x, z))), angle(std::atan2(-x, z)), 0};
    }
    // False means the missile has no point to steer for and flies straight on.
    static bool target_pos(int32_t id, int32_t* out) {
        return send2(id, getsym("get_target_pos"), reinterpret_cast<intptr_t>(out)) != 0;
    }
    // Stops as soon as the missile is gone, so that no further message is sent to it.
    static void update(int32_t id, int frames = 1) {
        for (int i = 0; i < frames && !gone(id); ++i) send1(id, world_messages.update);
    }
    // A laser-guided missile 100 m up, flying along +z, on a target on the ground ahead.
    int32_t hellfire_on(int32_t target, int32_t mode, int32_t designator = 0) {
        const int32_t at[3] = {0, 100 * M, 0};
        // The designator is passed as the firer too.
        const int32_t id = launch_hellfire(designator, designator, at, &identity_matrix, target, mode);
        // EXPECT is used because the ASSERT macros need a function that returns void, and this one
        // returns the id.
        EXPECT_NE(id, 0);
        return id;
    }

    ClassRecord* seeker_target_ = nullptr;
    ClassRecord* heli_ = nullptr;
    ClassRecord* launcher_ = nullptr;
    std::array<int32_t, GS_SLOT_COUNT> saved_settings_{};
};

// ---- launch ------------------------------------------------------------------

TEST_F(GuidedTest, LaunchFillsTheMissileAndTellsTheTarget) {
    const int32_t firer = object(launcher_, 1, 0, 0, 0);
    const int32_t victim = object(seeker_target_, 2, 0, 0, 2000 * M);
    const int32_t at[3] = {0, 10 * M, 0};
    const int32_t id = launch_guided(firer, at, &identity_matrix, ROW_AIR, 2, victim, 0);
    ASSERT_NE(id, 0);
    const GuidedData& g = guided(id);
    EXPECT_EQ(g.rocket.motor_time, weapon_data[ROW_AIR].lifetime) << "guidance time: the row's lifetime";
    EXPECT_EQ(g.seeker_row, 2);
    EXPECT_EQ(g.target, victim);
    EXPECT_EQ(g.rocket.exhaust_flag, 1);
    // The launch point is compared with where the missile now is, not with the position passed in;
    // other tests put the missile back after a launch for the same reason.
    EXPECT_EQ(g.rocket.launch_point[2], base_data(id)->z);
    EXPECT_STREQ(g.rocket.weapon.amobile.mobile.world.shape->name, GUIDED_SHAPE);
    EXPECT_EQ(send1(id, getsym("is_guided")), 1);
    EXPECT_EQ(send1(id, getsym("get_radar_addr")), reinterpret_cast<intptr_t>(&guided(id).radar));
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(answers.calls.size(), 1u);
    EXPECT_EQ(answers.calls[0], "incoming " + std::to_string(victim) + " " + std::to_string(id) + " 1");

    // Each row spoils a single argument of a launch that otherwise works. The seeker rows 10 and
    // -1 lie just outside the table on either side.
    const struct {
        const char* what;
        const int32_t* position;
        const Matrix* matrix;
        int32_t row, seeker;
    } refused[] = {
        {"no position", nullptr, &identity_matrix, ROW_AIR, 2},
        {"no matrix", at, nullptr, ROW_AIR, 2},
        {"weapon row outside the table", at, &identity_matrix, 99, 2},
        {"seeker row outside the table", at, &identity_matrix, ROW_AIR, 10},
        {"negative seeker row", at, &identity_matrix, ROW_AIR, -1},
    };
    for (const auto& c : refused)
        EXPECT_EQ(launch_guided(firer, c.position, c.matrix, c.row, c.seeker, victim, 0), 0) << c.what;
    EXPECT_EQ(launch_hellfire(firer, firer, nullptr, &identity_matrix, victim, 0), 0);
}

TEST_F(GuidedTest, OnlyAnActiveGroundRadarSeekerOfSideOneStartsItsRadar) {
    struct Case {
        int32_t seeker, side;
        bool radar;
    };
    // The first row meets both conditions; the second changes the side and the last two the
    // seeker, so each condition is shown to matter by itself.
    const Case cases[] = {{6, 1, true}, {6, 2, false}, {5, 1, false}, {2, 1, false}};
    const int32_t at[3] = {0, 0, 0};
    for (const Case& c : cases) {
        const int32_t firer = object(launcher_, c.side, 0, 0, 0);
        const int32_t id = launch_guided(firer, at, &identity_matrix, ROW_AIR, c.seeker, 0, 0);
        const RadarRecord& r = guided(id).radar;
        EXPECT_EQ(r.active, c.radar ? 1 : 0) << c.seeker << " " << c.side;
        EXPECT_EQ(r.first, c.radar ? GUIDED_RADAR_RANGE : 0) << c.seeker << " " << c.side;
        EXPECT_EQ(r.second, c.radar ? 100 : 0) << c.seeker << " " << c.side;
    }
}

TEST_F(GuidedTest, KillTellsTheFirerExceptForTheLaserMissile) {
    const int32_t firer = object(launcher_, 1, 0, 0, 0);
    const int32_t at[3] = {0, 10 * M, 0};
    const int32_t missile = launch_guided(firer, at, &identity_matrix, ROW_AIR, 3, 0, 0);
    const int32_t hellfire = launch_hellfire(firer, firer, at, &identity_matrix, 0, LOCK_AFTER_LAUNCH);
    // Drops what the launches recorded, so that the single obituary can come from the kills alone.
    answers.calls.clear();
    send1(missile, world_messages.kill);
    send1(hellfire, world_messages.kill);
    EXPECT_TRUE(gone(missile));
    EXPECT_TRUE(gone(hellfire));
    ASSERT_EQ(answers.calls.size(), 1u);
    // The message goes to the firer and names the missile. The laser-guided one was killed as well
    // but added nothing.
    EXPECT_EQ(answers.calls[0], "obituary " + std::to_string(firer) + " " + std::to_string(missile));
}

// ---- steering ----------------------------------------------------------------

TEST_F(GuidedTest, SeekersTurnOnlyWithinTheirConeAndByTheirRate) {
    struct Case {
        const char* what;
        int32_t seeker;
        int32_t x, y, z;         // the target relative to the missile (metres)
        int32_t heading, pitch;  // the turn after one centisecond; -1: the whole error
    };
    // One frame turns the nose by at most 163 units. An offset of 5 m in 500 is about 104 units,
    // below the step, so the whole error goes at once, while 45 degrees is 8192 and is cut to 163.
    // In the last row the heading is about 22 degrees off and the pitch about 43, so the pitch
    // alone turns.
    const Case cases[] = {
        {"row 0 never steers", 0, -500, 0, 500, 0, 0},
        {"45 degrees left: one step of 163", 3, -500, 0, 500, 163, 0},
        {"half a degree left: the whole error", 3, -5, 0, 500, -1, 0},
        {"45 degrees up: pitch", 3, 0, 500, 500, 0, 163},
        {"more than 90 degrees off: straight on", 3, -500, 0, -10, 0, 0},
        {"45 degrees outside a 30-degree cone", 4, -500, 0, 500, 0, 0},
        {"20 degrees inside a 30-degree cone", 4, -182, 0, 500, 163, 0},
        {"the larger error wins", 3, -200, 500, 500, 0, 163},
    };
    for (const Case& c : cases) {
        kill_all_objects();
        // Both stand 500 m up, so that the flight is clear of the ground.
        const int32_t victim = object(seeker_target_, 2, c.x * M, 500 * M + c.y * M, c.z * M);
        const int32_t at[3] = {0, 500 * M, 0};
        const int32_t id = launch_guided(0, at, &identity_matrix, ROW_AIR, c.seeker, victim, 0);
        // Place the missile so that the target's offset is measured from where it steers.
        base_data(id)->x = 0, base_data(id)->y = 500 * M, base_data(id)->z = 0;
        update(id);
        const Angles a = nose(id);
        // A heading of -1 asks for the whole error, computed here with x negated because left is
        // positive.
        const int32_t expected = c.heading >= 0 ? c.heading : atan2_angle(-int64_t{c.x}, c.z);
        EXPECT_NEAR(a.heading, expected, 4) << c.what;
        EXPECT_NEAR(a.pitch, c.pitch, 4) << c.what;
    }
}

// At 15 a centisecond, 10 frames from rest give 150, and 40 frames would give 600 but stop at 500.
// The limit applies to the growth: a missile launched at 7200 is not slowed to its seeker's lower
// top speed.
TEST_F(GuidedTest, SpeedGrowsToTheSeekersTopSpeedOnly) {
    struct Case {
        const char* what;
        int32_t weapon_row, seeker, frames, speed;
    };
    const Case cases[] = {
        {"row 0 keeps its launch speed", ROW_AIR, 0, 20, 7200},
        {"from rest at 15 a centisecond", ROW_NOTHING, 5, 10, 150},
        {"capped at the ground rockets' 500", ROW_NOTHING, 5, 40, 500},
        {"a faster launch keeps its speed", ROW_AIR, 5, 20, 7200},
        {"a slower launch accelerates to 6000", 3, 2, 10, 3150},
    };
    for (const Case& c : cases) {
        kill_all_objects();
        const int32_t at[3] = {0, 500 * M, 0};
        const int32_t id = launch_guided(0, at, &identity_matrix, c.weapon_row, c.seeker, 0, 0);
        update(id, c.frames);
        EXPECT_EQ(weapon_words(guided(id).rocket.weapon)[WEAPON_SPEED_WORD], c.speed) << c.what;
        EXPECT_EQ(velocity(id)[1], 0) << "no gravity: " << c.what;
    }
}

// The missile flies along +z with the target 14 or 16 m behind it, one value on each side of the
// 15 m limit, so the same update must spare the first and destroy the second.
TEST_F(GuidedTest, OvershootingByFifteenMetresSelfDestructs) {
    for (const int32_t behind : {14, 16}) {
        kill_all_objects();
        const int32_t victim = object(seeker_target_, 2, 0, 0, (100 - behind) * M);
        const int32_t at[3] = {0, 0, 100 * M};
        const int32_t id = launch_guided(0, at, &identity_matrix, ROW_AIR, 3, victim, 0);
        // The launch moves the missile, so it is put back to make the distance behind it exact.
        base_data(id)->z = 100 * M;
        update(id);
        EXPECT_EQ(gone(id), behind > 15) << behind;
        EXPECT_EQ(explosions().empty(), behind <= 15) << behind;
    }
}

TEST_F(GuidedTest, GuidanceTimeEndsTheFlightOnTheNextUpdate) {
    const int32_t at[3] = {0, 500 * M, 0};
    const int32_t id = launch_guided(0, at, &identity_matrix, ROW_AIR, 3, 0, 0);
    // Cut to two frames. The first update leaves 1, the second reaches 0 and sets done while the
    // missile still exists, and the third removes it, which makes elapsed 3.
    guided(id).rocket.motor_time = 2;
    update(id);
    EXPECT_EQ(guided(id).done, 0);
    update(id);
    EXPECT_EQ(guided(id).rocket.motor_time, 0);
    EXPECT_EQ(guided(id).done, 1);
    EXPECT_FALSE(gone(id));
    update(id);
    EXPECT_TRUE(gone(id));
    EXPECT_EQ(guided(id).elapsed, 3);
}

TEST_F(GuidedTest, TrailsFollowEveryMissileButTheLaserRow) {
    // The trail class is set up with these shapes on disk, so they are written before
    // init_Sm_trail_class.
    for (const char* name : {"trail.fsd", "trail2.fsd", "trail3.fsd", "trail4.fsd"})
        write(std::string("shapes/") + name, shapekit::write_fsd(quad(256)));
    ASSERT_EQ(init_Sm_trail_class(), 1);
    const int32_t at[3] = {0, 500 * M, 0};
    for (const bool laser_row : {false, true}) {
        // Puffs from the first pass are still in the list, so the second compares with a count
        // taken at its own start. The first missile gets no updates by then and adds no more.
        const size_t before = trail_puffs().size();
        const int32_t id = laser_row ? launch_hellfire(0, 0, at, &identity_matrix, 0, LOCK_AFTER_LAUNCH)
                                     : launch_guided(0, at, &identity_matrix, ROW_AIR, 3, 0, 0);
        EXPECT_EQ(guided(id).rocket.launch_point[2], base_data(id)->z) << "the trail starts at the launch";
        update(id, 30);
        EXPECT_EQ(trail_puffs().size() > before, !laser_row) << (laser_row ? "laser row" : "air row");
    }
    retired().push_back(class_sm_trail);
}

// ---- hits --------------------------------------------------------------------

TEST_F(GuidedTest, MissileRowsHitTheirOwnTargetOnANearMiss) {
    // This target turns down the ordinary collision check, so a recorded hit has to come from the
    // rule for near misses.
    ClassRecord* shy = derive_class(seeker_target_, "ShyTarget");
    declare_method(shy, "collide_check", 4, [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
        return 0;
    });
    struct Case {
        const char* what;
        bool laser;
        int32_t row;
        bool own_target;
        bool hit;
    };
    // The rule needs both a missile row and the missile's own target: the third row breaks the
    // second condition and the last row the first.
    const Case cases[] = {
        {"laser-guided missile on its target", true, ROW_LASER, true, true},
        {"air-to-air missile on its target", false, ROW_AIR, true, true},
        {"air-to-air missile past another object", false, ROW_AIR, false, false},
        {"another guided row", false, ROW_CANNON, true, false},
    };
    for (const Case& c : cases) {
        kill_all_objects();
        hits.clear();
        // The target stands 2 m ahead of the launch position.
        const int32_t victim = object(shy, 1, 0, 0, 40 * M);
        const int32_t at[3] = {0, 0, 38 * M};
        const int32_t aimed = c.own_target ? victim : 0;
        const int32_t id = c.laser ? launch_hellfire(0, 0, at, &identity_matrix, aimed, LOCK_ON_TARGET)
                                   : launch_guided(0, at, &identity_matrix, c.row, 3, aimed, 0);
        ASSERT_NE(id, 0) << c.what;
        // No update has been sent, so the hit, if there is one, happened within the launch itself.
        EXPECT_EQ(!hits.empty(), c.hit) << c.what;
        // Takes the target out of the block index before the next case puts another in the same
        // place.
        remove_obj_from_block(victim, get_block_index(0, 40 * M), 1);
    }
    retired().push_back(shy);
}

// ---- seekers -----------------------------------------------------------------

TEST_F(GuidedTest, DecoysDrawTheSeekerChaffOverFlare) {
    struct Case {
        bool flare, chaff;
        int32_t expected[3];
    };
    const Case cases[] = {
        {false, false, {0, 0, 2000 * M}},
        {true, false, {1, 2, 3}},
        {false, true, {4, 5, 6}},
        {true, true, {4, 5, 6}},
    };
    // One missile serves all four cases because the decoys are asked about again at each
    // get_target_pos. With both present, the chaff's point wins.
    const int32_t victim = object(seeker_target_, 2, 0, 0, 2000 * M);
    const int32_t at[3] = {0, 0, 0};
    const int32_t id = launch_guided(0, at, &identity_matrix, ROW_AIR, 3, victim, 0);
    for (const Case& c : cases) {
        answers.flare = c.flare;
        answers.chaff = c.chaff;
        int32_t t[3] = {};
        ASSERT_TRUE(target_pos(id, t));
        EXPECT_EQ(t[0], c.expected[0]) << c.flare << c.chaff;
        EXPECT_EQ(t[1], c.expected[1]) << c.flare << c.chaff;
        EXPECT_EQ(t[2], c.expected[2]) << c.flare << c.chaff;
    }
}

TEST_F(GuidedTest, RadarDenialMovesTheAnswerByTheAimError) {
    // Random values 0: the aim error is +1024 d / 10 on both axes; d = 50.
    answers.hittable = 0;
    // The last field says how many times the aim error is added to the target's x and z. With d =
    // 50 the error is 1024 x 50 / 10 = 5120, so a denied kind 3 seeker aims 4 x 5120 = 20480 off
    // on both axes, and a factor of 0 gives the true position.
    struct Case {
        const char* what;
        int32_t seeker, firer_side;
        bool helicopter, allowed, head_to_head;
        int32_t times;
    };
    // The seekers used here are row 5 for kind 3, row 1 for kind 1 and row 3 for kind 2. Kind 1
    // needs a helicopter as its target, a denied lock and a game that is not head to head.
    const Case cases[] = {
        {"kind 3, side 1, denied", 5, 1, false, false, false, 4},
        {"kind 3, side 1, locked", 5, 1, false, true, false, 0},
        {"kind 3 of another side asks nothing", 5, 2, false, false, false, 0},
        {"kind 1 on a player-side helicopter, denied", 1, 1, true, false, false, 2},
        {"kind 1 in a head-to-head game", 1, 1, true, false, true, 0},
        {"kind 1 on anything else", 1, 1, false, false, false, 0},
        {"kind 2 plain", 3, 1, true, false, false, 0},
    };
    for (const Case& c : cases) {
        kill_all_objects();
        answers.radar_allowed = c.allowed ? 1 : 0;
        network_game_flag = c.head_to_head ? 1 : 0;
        network_game_kind = c.head_to_head ? 1 : 0;
        const int32_t firer = object(launcher_, c.firer_side, 0, 0, 0);
        const int32_t victim = object(c.helicopter ? heli_ : seeker_target_, 2, 0, 0, 2000 * M);
        const int32_t at[3] = {0, 0, 0};
        const int32_t id = launch_guided(firer, at, &identity_matrix, ROW_AIR, c.seeker, victim, 50);
        // Lowered before the ASSERT below, which would leave the test with the flag still raised
        // if it failed.
        network_game_flag = 0;
        ASSERT_NE(id, 0) << c.what;
        // The error is stored at launch in all the cases, even where it is not used; the radar's
        // answer decides later whether it counts.
        EXPECT_EQ(guided(id).aim_error[0], 5120) << c.what;
        EXPECT_EQ(guided(id).aim_error[2], 5120) << c.what;
        int32_t t[3] = {};
        network_game_flag = c.head_to_head ? 1 : 0;
        ASSERT_TRUE(target_pos(id, t)) << c.what;
        network_game_flag = 0;
        EXPECT_EQ(t[0], c.times * 5120) << c.what;
        EXPECT_EQ(t[1], 0) << c.what;
        EXPECT_EQ(t[2], 2000 * M + c.times * 5120) << c.what;
    }
}

// The error runs from plus to minus as the random value goes from 0 to 65534, passing 0 in the
// middle: 1024 x 17 / 10 is 1740 at one end and -1740 at the other. Products such as 40000 x 20000
// x 1024 do not fit in 32 bits, which the last row covers.
TEST_F(GuidedTest, AimErrorTakesSixtyFourBits) {
    struct Case {
        int32_t r, d, error;
    };
    const Case cases[] = {
        {0, 17, 1740},         {65534, 17, -1740}, {65534, 1000, -102396}, {32767, 100, 0},
        {65534, -50, 5119},    {40000, 20000, -452038},
    };
    for (const Case& c : cases) EXPECT_EQ(guided_aim_error(c.r, c.d), c.error) << c.r << " " << c.d;
}

// The same d of 50 is used three times. A target that is wholly hittable or missing leaves the
// error at 0, and the third launch shows that the error does appear once neither applies.
TEST_F(GuidedTest, AimErrorOnlyWhenTheTargetIsHittableAndThere) {
    const int32_t at[3] = {0, 0, 0};
    const int32_t victim = object(seeker_target_, 2, 0, 0, 2000 * M);
    answers.hittable = 100;
    EXPECT_EQ(guided(launch_guided(0, at, &identity_matrix, ROW_AIR, 3, victim, 50)).aim_error[0], 0)
        << "wholly hittable: none";
    answers.hittable = 0;
    EXPECT_EQ(guided(launch_guided(0, at, &identity_matrix, ROW_AIR, 3, 0, 50)).aim_error[0], 0) << "no target";
    EXPECT_EQ(guided(launch_guided(0, at, &identity_matrix, ROW_AIR, 3, victim, 50)).aim_error[0], 5120);
}

// ---- the laser-guided missile ------------------------------------------------

TEST_F(GuidedTest, LockAfterLaunchClimbsTowardFiveHundredSixtyMetres) {
    // With neither target nor designator, the missile has nothing but its launch position and
    // direction to go by.
    const int32_t id = hellfire_on(0, LOCK_AFTER_LAUNCH);
    EXPECT_EQ(guided(id).seeker_row, HELLFIRE_SEEKER_ROW);
    EXPECT_EQ(guided(id).rocket.weapon.weapon_index, ROW_LASER);
    // The guidance time is a fixed one here, where launch_guided takes the lifetime of the weapon
    // row.
    EXPECT_EQ(guided(id).rocket.motor_time, HELLFIRE_GUIDANCE_TIME);
    EXPECT_EQ(guided(id).rocket.weapon.lifetime, weapon_data[ROW_LASER].lifetime);
    const int32_t launch_z = base_data(id)->z;
    int32_t t[3] = {};
    ASSERT_TRUE(target_pos(id, t)) << "an aim point at x 0 is an answer all the same";
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 100 * M + LOAL_CLIMB);
    // The aim point lies 4000 m straight ahead of the launch and LOAL_CLIMB above it.
    EXPECT_EQ(t[2], launch_z + 4000 * M);
    update(id, 100);
    EXPECT_GT(orientation(id).m[7], 0) << "the nose is up";
    EXPECT_GT(base_data(id)->y, 100 * M);
    ASSERT_TRUE(target_pos(id, t));
    // The missile has moved on for 100 frames. A point worked out again from its position would
    // have moved with it.
    EXPECT_EQ(t[2], launch_z + 4000 * M) << "the point is chosen once";
}

// The loft height is a percentage of the distance, added to the 100 m the missile flies at. For
// 2000 m that is 680 m more at 34 percent and 340 m at 17. The launch mode picks the share, even
// when the target is named later.
TEST_F(GuidedTest, LoftHeightIsAShareOfTheDistanceByLaunchMode) {
    struct Case {
        const char* what;
        int32_t launch_mode;
        bool told_later;
        int32_t share;
    };
    const Case cases[] = {
        {"locked before launch", LOCK_ON_TARGET, false, 34},
        {"told the target after launch", LOCK_AFTER_LAUNCH, true, 17},
    };
    for (const Case& c : cases) {
        kill_all_objects();
        const int32_t victim = object(seeker_target_, 1, 300 * M, 0, 2000 * M);
        const int32_t id = hellfire_on(c.told_later ? 0 : victim, c.launch_mode);
        int32_t t[3] = {};
        if (c.told_later) {
            // The first question fixes the climb point, which gives aim[1] a value for set_lock to
            // clear.
            ASSERT_TRUE(target_pos(id, t));
            ASSERT_NE(laser(id).aim[1], 0);
            EXPECT_EQ(send3(id, getsym("set_lock"), LOCK_ON_TARGET, victim), 1);
            EXPECT_EQ(laser(id).aim[1], 0) << "a new loft height will be chosen: " << c.what;
            EXPECT_EQ(guided(id).target, victim);
        }
        EXPECT_FALSE(target_pos(id, t)) << "phase 0 answers nothing: " << c.what;
        // Past the first frames, the next question moves the phase on to the loft but still
        // answers nothing; the one after it gives the loft point.
        guided(id).elapsed = 2;
        EXPECT_FALSE(target_pos(id, t)) << "on to the loft: " << c.what;
        EXPECT_EQ(laser(id).phase, PHASE_LOFT);
        ASSERT_TRUE(target_pos(id, t)) << c.what;
        const BaseData& m = *base_data(id);
        // Measured from where the missile is now, since the launch has already moved it.
        const int32_t d = approx_length_3d(Vector{300 * M - m.x, -m.y, 2000 * M - m.z});
        EXPECT_EQ(t[1], 100 * M + static_cast<int32_t>(int64_t{d} * c.share / 100)) << c.what;
        EXPECT_EQ(t[0], 300 * M) << c.what;
        EXPECT_EQ(t[2], 2000 * M) << c.what;
    }
}

// The missile is 100 m above the target. Locked before launch, 200 m across is about 27 degrees
// down and 300 m about 18, on either side of 20. Locked after launch, 90 m is about 48 degrees and
// 110 m about 42, on either side of 45.
TEST_F(GuidedTest, DiveStartsTwentyOrFortyFiveDegreesBelow) {
    struct Case {
        int32_t launch_mode;
        int32_t across;  // metres to the target; 100 m above it
        bool dive;
    };
    const Case cases[] = {
        {LOCK_ON_TARGET, 200, true},  {LOCK_ON_TARGET, 300, false},
        {LOCK_AFTER_LAUNCH, 90, true}, {LOCK_AFTER_LAUNCH, 110, false},
    };
    for (const Case& c : cases) {
        kill_all_objects();
        const int32_t victim = object(seeker_target_, 1, 0, 0, c.across * M);
        const int32_t id = hellfire_on(victim, LOCK_ON_TARGET);
        // Both kinds are launched the same way and the mode is changed afterwards, so that the
        // angle needed for the dive is the one thing that differs.
        laser(id).launch_mode = c.launch_mode;
        laser(id).phase = PHASE_LOFT;
        // A height that is already set keeps a new one from being chosen, so the answer shows
        // plainly whether the missile lofts or dives.
        laser(id).aim[1] = 300 * M;
        base_data(id)->z = 0;
        int32_t t[3] = {};
        ASSERT_TRUE(target_pos(id, t));
        EXPECT_EQ(laser(id).phase, c.dive ? PHASE_DIVE : PHASE_LOFT) << c.launch_mode << " " << c.across;
        EXPECT_EQ(t[1], c.dive ? 0 : 300 * M) << "dive on the target, else loft: " << c.across;
        EXPECT_EQ(t[2], c.across * M);
    }
}

TEST_F(GuidedTest, HeadingTurnsAQuarterStepBeyondOneStep) {
    // The target is at the missile's height and 45 degrees to the left, so the error is 8192 in
    // heading and none in pitch. That is far more than one step of 273, and a quarter of the step,
    // 68, is expected.
    const int32_t victim = object(seeker_target_, 1, -2000 * M, 100 * M, 2000 * M);
    const int32_t id = hellfire_on(victim, LOCK_ON_TARGET);
    // In the dive phase the target itself is the aim point, which keeps the loft height out of
    // this test.
    laser(id).phase = PHASE_DIVE;
    base_data(id)->x = 0, base_data(id)->z = 0;
    update(id);
    EXPECT_NEAR(nose(id).heading, 273 / 4, 4) << "not the full 273";
}

TEST_F(GuidedTest, LaserSpotHoldsByRealismAndDesignation) {
    // A fixed seed gives the same numbers on each run, so the counts below are repeatable.
    std::mt19937 seeded(40);
    // Replaces the zeros from SetUp, with which each check of the spot would draw the same value.
    for (int32_t& value : random_table) value = static_cast<int32_t>(seeded() & 0xffff);
    struct Case {
        const char* what;
        int32_t realism;
        bool player_side;
        int32_t quality;
        int kept_min, kept_max;  // of 1000 frames
    };
    // The bounds leave room for chance: about half of 1000 is taken as 420 to 580. Where the spot
    // must hold, both bounds are 1000 and a single loss fails the case.
    const Case cases[] = {
        {"fire and forget never loses it", GS_FIREFORGET, true, 0, 1000, 1000},
        {"realistic at 400: about half", GS_REALISTIC, true, 400, 420, 580},
        {"realistic at 800: always", GS_REALISTIC, true, 800, 1000, 1000},
        {"easy at 400: always", GS_EASY, true, 400, 1000, 1000},
        {"easy at 0: rarely", GS_EASY, true, 0, 0, 20},
        {"a designator that is no player-side helicopter", GS_REALISTIC, false, 0, 1000, 1000},
    };
    for (const Case& c : cases) {
        kill_all_objects();
        game_settings[GS_WEAPON_ACCURACY] = c.realism;
        designation_quality = c.quality;
        const int32_t designator = object(c.player_side ? heli_ : launcher_, 2, 0, 0, 0);
        const int32_t victim = object(seeker_target_, 1, 0, 0, 3000 * M);
        const int32_t id = hellfire_on(victim, LOCK_ON_TARGET, designator);
        // Skips the climb and the loft, so that a false answer can only mean the spot was lost.
        laser(id).phase = PHASE_DIVE;
        int32_t t[3] = {};
        // No update is sent in these loops, so the ten calls themselves use up the time without
        // checks, and the 1000 that follow are counted.
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(target_pos(id, t)) << "no check in the first 10 cs: " << c.what;
        int kept = 0;
        for (int i = 0; i < 1000; ++i) kept += target_pos(id, t) ? 1 : 0;
        EXPECT_GE(kept, c.kept_min) << c.what;
        EXPECT_LE(kept, c.kept_max) << c.what;
    }
}

// The spot is lost when the random value, taken modulo the realism, exceeds the quality: with 400
// of 800, 399 holds and 401 loses it. A realism of 0 has to answer before the modulo, which would
// divide by zero, and so it holds even at a quality of -5.
TEST_F(GuidedTest, SpotTestTakesNoModuloWithoutRealism) {
    EXPECT_FALSE(laser_spot_lost(0, 0, 12345));
    EXPECT_FALSE(laser_spot_lost(-5, 0, 12345));
    EXPECT_TRUE(laser_spot_lost(0, 800, 1));
    EXPECT_FALSE(laser_spot_lost(400, 800, 399));
    EXPECT_TRUE(laser_spot_lost(400, 800, 401));
}

TEST_F(GuidedTest, WithoutTargetOrLockTheLaserMissileFliesStraight) {
    const int32_t id = hellfire_on(0, LOCK_ON_TARGET);
    int32_t t[3] = {};
    EXPECT_FALSE(target_pos(id, t)) << "locked mode without a target";
    // A mode outside the known ones must behave like a missing target.
    laser(id).mode = 7;
    EXPECT_FALSE(target_pos(id, t)) << "an unknown mode";
    update(id, 10);
    // Exact equality: ten updates must not turn the missile at all.
    EXPECT_EQ(orientation(id), identity_matrix);
}

// Until the designation is held long enough the firing helicopter tells
// its missiles every frame that there is no lock (set_lock (1, 0)), and a
// missile without a lock flies straight on; the lock (set_lock (0, target))
// must come while the target still lies ahead, or the missile passes it.
TEST_F(GuidedTest, TheLockMustComeBeforeTheMissilePassesItsTarget) {
    struct Case {
        const char* what;
        int32_t launch_mode;
        int32_t lock_after;  // centiseconds after launch
        bool hit;
    };
    // The same flight with the lock coming at three times. At 100 cs the target still lies ahead
    // in both launch modes; at 500 cs the missile is already past it and cannot come back.
    const Case cases[] = {
        {"locked before launch", LOCK_ON_TARGET, 0, true},
        {"fired at its target a second before the lock", LOCK_ON_TARGET, 100, true},
        {"locked after launch, a second out", LOCK_AFTER_LAUNCH, 100, true},
        {"locked once the missile has passed", LOCK_ON_TARGET, 500, false},
        {"locked after launch, once the missile has passed", LOCK_AFTER_LAUNCH, 500, false},
    };
    for (const Case& c : cases) {
        kill_all_objects();
        hits.clear();
        const int32_t designator = object(heli_, 2, 0, 0, 0);
        // The target is 60 m to the side, so a missile that merely flies straight on does not meet
        // it.
        const int32_t victim = object(seeker_target_, 1, 60 * M, 0, 1500 * M);
        const int32_t at[3] = {0, 25 * M, 0};
        const int32_t id = launch_hellfire(designator, designator, at, &identity_matrix,
                                           c.launch_mode == LOCK_ON_TARGET ? victim : 0, c.launch_mode);
        ASSERT_NE(id, 0) << c.what;
        // The limit of 1500 frames ends the loop for a missile that misses and keeps flying.
        for (int32_t t = 0; t < 1500 && !gone(id); ++t) {
            const bool locked = t >= c.lock_after;
            // Sent before the update, so the missile steers by this frame's lock.
            send3(id, getsym("set_lock"), locked ? LOCK_ON_TARGET : LOCK_AFTER_LAUNCH, locked ? victim : 0);
            update(id);
            // The update may already have destroyed the missile, so the collision message goes
            // only to one that still exists.
            if (!gone(id)) send1(id, world_messages.check_collide);  // the world's collision pass
        }
        // Other things may be hit as well, so the test looks for the target among the hits.
        const bool hit = std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return h.id == victim; });
        EXPECT_EQ(hit, c.hit) << c.what;
        remove_obj_from_block(victim, get_block_index(60 * M, 1500 * M), 1);
    }
}

// ---- state -------------------------------------------------------------------

TEST_F(GuidedTest, StateRoundTripsAndRefusesAnUnknownSeeker) {
    const int32_t victim = object(seeker_target_, 1, 0, 0, 3000 * M);
    const int32_t at[3] = {0, 0, 0};
    const int32_t missile = launch_guided(0, at, &identity_matrix, ROW_AIR, 5, victim, 0);
    guided(missile).done = 1;
    // Five different values, so that two radar fields swapped in saving or loading would show.
    guided(missile).radar = RadarRecord{1, 2, 3, 4, 5};
    const int32_t copy = state_round_trip(missile, class_guided);
    EXPECT_EQ(guided(copy).done, 1);
    EXPECT_EQ(guided(copy).seeker_row, 5);
    EXPECT_EQ(guided(copy).target, victim);
    EXPECT_EQ(guided(copy).radar.second_again, 4);

    // The target is also named as designator, to have a real id to carry through the saved state.
    const int32_t hellfire = hellfire_on(victim, LOCK_AFTER_LAUNCH, victim);
    laser(hellfire).phase = PHASE_LOFT;
    laser(hellfire).aim[0] = -7, laser(hellfire).aim[1] = 8, laser(hellfire).aim[2] = 9;
    const int32_t laser_copy = state_round_trip(hellfire, class_hellfire);
    const HellfireData& b = laser(laser_copy);
    EXPECT_EQ(b.designator, victim);
    EXPECT_EQ(b.mark, HELLFIRE_MARK);
    EXPECT_EQ(b.range, HELLFIRE_RANGE);
    EXPECT_EQ(b.launch_time, game_time);
    EXPECT_EQ(b.mode, LOCK_AFTER_LAUNCH);
    EXPECT_EQ(b.phase, PHASE_LOFT);
    EXPECT_EQ(b.aim[0], -7);
    EXPECT_EQ(b.aim[2], 9);
    EXPECT_EQ(b.guided.seeker_row, HELLFIRE_SEEKER_ROW);

    // A saved seeker row outside the table refuses the whole state.
    for (const int32_t row : {10, -1, INT32_MAX}) {
        // The row is spoiled in memory and saved as it stands: saving does not object, and the
        // refusal has to come from loading.
        guided(missile).seeker_row = row;
        FileHandle* out = sfopen(data_path, "state.txt", "w");
        ASSERT_NE(send2(missile, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
        sfclose(out);
        const int32_t fresh = new_object(class_guided);
        FileHandle* in = sfopen(data_path, "state.txt", "r");
        char class_name[32];
        // The saved state starts with the class name, which has to be read off before load_state
        // gets the file.
        sfread_token(in, class_name, sizeof class_name);
        EXPECT_EQ(send2(fresh, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0) << row;
        sfclose(in);
        // A refused load must leave the new missile's seeker row as it was, with nothing of the
        // bad value stored.
        EXPECT_EQ(guided(fresh).seeker_row, 0) << row;
        delete_object(fresh);
    }
    delete_object(copy);
    delete_object(laser_copy);
}

// ---- the announcement --------------------------------------------------------

TEST_F(GuidedTest, LetterMarksTheRadarSeekerAndThePlayerTarget) {
    // One announcement: the seeker, whether the target is a ghost, the player the letter goes to,
    // and the two words expected in it for the target's player and the flags.
    struct Case {
        const char* what;
        int32_t seeker;
        bool ghost_helicopter;
        int32_t player;
        uint32_t target_player, flags;
    };
    // The flags are sums of bits: 6 is 4 + 2, and the third row lacks the 4. A letter to player 0
    // is the broadcast, and its target player is 0 even though the target is a ghost.
    const Case cases[] = {
        {"radar seeker on a player's ghost", 5, true, 3, 3, 6},
        {"broadcast", 5, true, 0, 0, 6},
        {"another seeker on a local object", 2, false, 3, 0, 2},
    };
    const int32_t at[3] = {0, 0, 0};
    for (const Case& c : cases) {
        const int32_t victim = object(heli_, 2, 0, 0, 3000 * M);
        if (c.ghost_helicopter) amobile_data(victim)->ghost = 1;
        const int32_t id = launch_guided(0, at, &identity_matrix, ROW_AIR, c.seeker, victim, 0);
        // Clears letters captured earlier, so that the count of 1 belongs to this announcement.
        net_record.captured.clear();
        ASSERT_EQ(send2(id, weapon_messages.inform_new_object, c.player), 1) << c.what;
        ASSERT_EQ(net_record.captured.size(), 1u) << c.what;
        const CapturedLetter& letter = net_record.captured[0];
        EXPECT_EQ(letter.type, 25) << c.what;
        EXPECT_EQ(letter.player, c.player) << c.what;
        ASSERT_EQ(letter.bytes.size(), static_cast<size_t>(WEAPON_LETTER_LENGTH));
        EXPECT_EQ(get32(letter.bytes.data()), 25) << c.what;
        // The words are read at fixed byte offsets, so these checks pin the layout of the letter
        // as well as its values.
        EXPECT_EQ(get32(letter.bytes.data() + 103), ROW_AIR) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(get32(letter.bytes.data() + 107)), c.target_player) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(get32(letter.bytes.data() + 111)), c.flags) << c.what;
        EXPECT_STREQ(reinterpret_cast<const char*>(letter.bytes.data() + 82), GUIDED_SHAPE);
    }
    const int32_t ghost = launch_guided(0, at, &identity_matrix, ROW_AIR, 2, 0, 0);
    // Marking the missile itself as a ghost makes the method answer 0 and send nothing.
    guided(ghost).rocket.weapon.amobile.ghost = 1;
    net_record.captured.clear();
    EXPECT_EQ(send2(ghost, weapon_messages.inform_new_object, 0), 0);
    EXPECT_TRUE(net_record.captured.empty()) << "a ghost is not announced";
}

}  // namespace
}  // namespace weapons_test
