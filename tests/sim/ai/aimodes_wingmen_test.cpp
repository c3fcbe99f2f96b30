// The wingmen's modes: each mode's score and steering command.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "aimodes_fixture.h"
#include "dunmoss/maths/trig.h"

namespace {

using namespace aimodes_test;
using P3 = std::array<int32_t, 3>;

// Tests the wingmen's mode routines one by one, without do_ai choosing between them. Setup
// replaces the file's weights with numbers that name their source, then creates a helicopter and
// two targets. Scoring tests hand parameters and orders directly to a priority routine. Steering
// tests store them in the widget, call the perform routine and inspect the flight order or shot
// the host recorded. Positions are in units of 1024 to the metre, which this constant expresses.
constexpr int32_t M = 1024;

class WingmanModesTest : public AiModesFixture {
protected:
    void SetUp() override {
        AiModesFixture::SetUp();
        // Must come before the weights below, since it fills the same records from the file.
        init_ai_modes();
        // P1..P5 = 100 + mode, 200 + mode, 50, 1000, 300 + mode.
        for (int32_t m = 0; m < AI_MODES; ++m) ai_weights[m] = {0, 100, {100 + m, 200 + m, 50, 1000, 300 + m}};
        heli_ = make(host_class_, 10 * M, 50 * M, 20 * M);
        send2(heli_, getsym("setup_ai"), reinterpret_cast<intptr_t>(wingman_mode_table()));
        common_target_ = make(mover_, 500 * M, 50 * M, 20 * M);
        // An object of the plain mobile class, which the bypass score must turn down as a target.
        plain_target_ = make(class_mobile, 500 * M, 50 * M, 20 * M);
    }
    int32_t score(int32_t mode, const AiParams& p, const AiOrders& o) {
        const AiModeEntry& e = wingman_mode_table()[mode];
        // A missing routine counts as 0, which is how TAKE_OFF gets its score.
        return e.priority != nullptr ? e.priority(heli_, &p, &o) : 0;
    }
    // Runs a mode's perform routine with the records given.
    intptr_t perform(int32_t mode, const AiParams& p, const AiOrders& o) {
        // The perform routine takes only an id and finds its records in the widget, so they are
        // stored there first. TAKE_OFF has no such routine and must not be passed.
        AiWidgetData& a = ai(heli_);
        a.params = p;
        a.orders = o;
        host.flights.clear();
        host.idles = 0;
        host.fired.clear();
        return wingman_mode_table()[mode].perform(heli_);
    }
    // Expects exactly one flight since the last perform. The reference points into the recorded
    // list, which the next perform clears, so callers that go on must copy it.
    const Flight& flown() {
        EXPECT_EQ(host.flights.size(), 1u);
        // Static, so the reference returned after a failed check stays valid.
        static const Flight none{};
        return host.flights.empty() ? none : host.flights.back();
    }
    int32_t heli_ = 0, common_target_ = 0, plain_target_ = 0;
};

TEST_F(WingmanModesTest, TableHasNoEnterOrExitAndNoTakeOffRoutines) {
    const AiModeEntry* t = wingman_mode_table();
    for (int m = 0; m < AI_MODES; ++m) {
        EXPECT_EQ(t[m].enter, nullptr);
        EXPECT_EQ(t[m].exit, nullptr);
        EXPECT_EQ(t[m].priority == nullptr, m == TAKE_OFF) << m;
        EXPECT_EQ(t[m].perform == nullptr, m == TAKE_OFF) << m;
    }
}

// With a target, the fighting modes take P1 when the order for its class names that mode,
// otherwise P2 below the threat limit P4 and P5 from it on. Then P3 * (100 - skill) / 100 is
// added: SUPPRESS_BYPASS at skill 60 gives 105 + 50 * 40 / 100 = 125. The result does not go below
// 0.
TEST_F(WingmanModesTest, Scores) {
    struct Case {
        const char* what;
        int32_t mode;
        std::function<void(AiParams&, AiOrders&)> set;
        int32_t expected;
    };
    const auto target = [this](AiParams& p, int32_t cls) {
        p.target = common_target_;
        p.target_class = cls;
    };
    // In these cases order kind 1 is land, 2 is wait and 3 is bypass. The threat limit is 1000, so
    // a pressure of 999 is still low and 1000 is already high.
    const Case cases[] = {
        {"STAND_BY", STAND_BY, [](AiParams&, AiOrders&) {}, 100},
        {"TAKE_OFF", TAKE_OFF, [](AiParams&, AiOrders&) {}, 0},
        {"FLY_TO leading the route", FLY_TO, [](AiParams& p, AiOrders&) { p.leader = 1; }, 102},
        {"FLY_TO behind a leader", FLY_TO, [](AiParams&, AiOrders&) {}, 202},
        {"FLY_TO leading, told to land", FLY_TO, [](AiParams& p, AiOrders& o) { p.leader = 1, o.kind = 1; }, 202},
        {"FOLLOW_FORMATION behind a leader", FOLLOW_FORMATION, [](AiParams&, AiOrders&) {}, 103},
        {"FOLLOW_FORMATION leading", FOLLOW_FORMATION, [](AiParams& p, AiOrders&) { p.leader = 1; }, 203},
        {"FOLLOW_FORMATION told to wait", FOLLOW_FORMATION, [](AiParams&, AiOrders& o) { o.kind = 2; }, 203},
        {"NORMAL_BYPASS on a bypass order", NORMAL_BYPASS, [](AiParams&, AiOrders& o) { o.kind = 3; }, 104},
        {"NORMAL_BYPASS without a target", NORMAL_BYPASS, [](AiParams&, AiOrders&) {}, 0},
        {"NORMAL_BYPASS at a target that is not COMMON", NORMAL_BYPASS,
         [this](AiParams& p, AiOrders&) { p.target = plain_target_; }, 0},
        {"NORMAL_BYPASS ordered to bypass the class, skill 100", NORMAL_BYPASS,
         [&](AiParams& p, AiOrders& o) { target(p, 2), p.skill = 100, o.engagement[2] = ENGAGE_BYPASS; }, 104},
        {"NORMAL_BYPASS ordered, skill 0 adds P3", NORMAL_BYPASS,
         [&](AiParams& p, AiOrders& o) { target(p, 2), o.engagement[2] = ENGAGE_BYPASS; }, 154},
        {"NORMAL_BYPASS under low threat", NORMAL_BYPASS,
         [&](AiParams& p, AiOrders& o) { target(p, 2), p.skill = 100, p.threat_pressure = 999, o.engagement[2] = 3; },
         204},
        {"NORMAL_BYPASS under high threat", NORMAL_BYPASS,
         [&](AiParams& p, AiOrders&) { target(p, 2), p.skill = 100, p.threat_pressure = 1000; }, 304},
        {"NORMAL_BYPASS with the threat comparison off", NORMAL_BYPASS,
         [&](AiParams& p, AiOrders&) {
             // NORMAL_BYPASS takes its limit from FREE_FIGHT's record, not its own. A limit of -1
             // turns the comparison off, so even a pressure of 5000 gives P2.
             target(p, 2), p.skill = 100, p.threat_pressure = 5000, ai_weights[FREE_FIGHT].p[3] = -1;
         },
         204},
        {"NORMAL_BYPASS: a class outside the table gives no order", NORMAL_BYPASS,
         [&](AiParams& p, AiOrders& o) {
             // With every order set to bypass, a class clamped or wrapped into the table would
             // score 104. The 204 shows that no order was read.
             target(p, 7), p.skill = 100;
             for (int32_t& e : o.engagement) e = ENGAGE_BYPASS;
         },
         204},
        {"NORMAL_BYPASS: a negative class gives no order", NORMAL_BYPASS,
         [&](AiParams& p, AiOrders& o) {
             target(p, -1), p.skill = 100;
             for (int32_t& e : o.engagement) e = ENGAGE_BYPASS;
         },
         204},
        {"NORMAL_BYPASS not below 0", NORMAL_BYPASS,
         [&](AiParams& p, AiOrders&) { target(p, 0), ai_weights[NORMAL_BYPASS].p[2] = -1000; }, 0},
        {"SUPPRESS_BYPASS unable to fire", SUPPRESS_BYPASS,
         [&](AiParams& p, AiOrders& o) { target(p, 1), o.engagement[1] = ENGAGE_SUPPRESS, host.can_fire = 0; }, 0},
        {"SUPPRESS_BYPASS on a bypass order without a target", SUPPRESS_BYPASS,
         [](AiParams&, AiOrders& o) { o.kind = 3; }, 0},
        {"SUPPRESS_BYPASS ordered to suppress", SUPPRESS_BYPASS,
         [&](AiParams& p, AiOrders& o) { target(p, 1), p.skill = 60, o.engagement[1] = ENGAGE_SUPPRESS; }, 125},
        {"SUPPRESS_BYPASS compares with its own P4", SUPPRESS_BYPASS,
         [&](AiParams& p, AiOrders&) {
             // 1500 is over the 1000 of the other modes but under this 2000, so 205 rather than
             // 305 shows which limit was used.
             target(p, 1), p.skill = 100, p.threat_pressure = 1500, ai_weights[SUPPRESS_BYPASS].p[3] = 2000;
         },
         205},
        {"FREE_FIGHT ordered to engage", FREE_FIGHT,
         [&](AiParams& p, AiOrders& o) { target(p, 4), p.skill = 100, o.engagement[4] = ENGAGE_ENGAGE; }, 109},
        {"FREE_FIGHT under high threat", FREE_FIGHT,
         [&](AiParams& p, AiOrders&) { target(p, 4), p.skill = 100, p.threat_pressure = 1200; }, 309},
        {"FREE_FIGHT unable to fire", FREE_FIGHT,
         [&](AiParams& p, AiOrders& o) { target(p, 4), o.engagement[4] = ENGAGE_ENGAGE, host.can_fire = 0; }, 0},
        {"AVOID_MISSILE without a missile", AVOID_MISSILE, [](AiParams&, AiOrders&) {}, 0},
        {"WAIT on its order", WAIT, [](AiParams&, AiOrders& o) { o.kind = 2; }, 107},
        {"WAIT otherwise", WAIT, [](AiParams&, AiOrders&) {}, 207},
        {"LAND on its order", LAND, [](AiParams&, AiOrders& o) { o.kind = 1; }, 108},
        {"LAND otherwise", LAND, [](AiParams&, AiOrders& o) { o.kind = 2; }, 208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases change the weights or the ability to fire, so both are put back before each
        // one.
        for (int32_t m = 0; m < AI_MODES; ++m) ai_weights[m] = {0, 100, {100 + m, 200 + m, 50, 1000, 300 + m}};
        host.can_fire = 1;
        AiParams p{};
        AiOrders o{};
        c.set(p, o);
        EXPECT_EQ(score(c.mode, p, o), c.expected);
    }
}

// P1 (106) means the missile arrives soon enough to evade, P2 (206) that it does not. The limit is
// 4 s without skill and 3 s at skill 50, and arriving exactly at the limit is not yet soon enough.
TEST_F(WingmanModesTest, MissileScoresByTimeToArrive) {
    struct Case {
        const char* what;
        int32_t speed_z, skill, expected;
    };
    // The missile is 100 m away: 102400 units.
    const Case cases[] = {
        {"arriving in 1 s", -1024, 100, 106},
        {"in 4 s at full skill", -256, 100, 206},
        {"in 4 s with no skill: not below 4 s", -256, 0, 206},
        {"in 3.4 s with no skill", -300, 0, 106},
        {"in 3 s at skill 50", -341, 50, 206},
        {"in 2.9 s at skill 50", -350, 50, 106},
        {"no speed: never", 0, 0, 206},
    };
    const int32_t missile = make(mover_, 10 * M, 50 * M, 120 * M);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Speed is in units per centisecond: 102400 / 1024 = 100 cs, or 1 s, and 102400 / 341 =
        // 300 cs. A speed of 0 must count as never arriving, not be divided by.
        mobile_data(missile)->words[MOBILE_VELOCITY_WORD + 2] = c.speed_z;
        AiParams p{};
        p.incoming_missile = missile;
        p.skill = c.skill;
        EXPECT_EQ(score(AVOID_MISSILE, p, AiOrders{}), c.expected);
    }
}

TEST_F(WingmanModesTest, SteersTheFlier) {
    AiOrders o{};
    // The height is a separate field of the order: the flight's y comes from it, and dest[1] stays
    // 0 here.
    o.dest[0] = 800 * M, o.dest[2] = -300 * M, o.height = 30 * M, o.speed = 500;
    const P3 d{800 * M, 30 * M, -300 * M};
    AiParams p{};

    // 5 is the answer of flier_idle, and 7 below that of new_auto_fly: the mode hands back what
    // the flier said.
    EXPECT_EQ(perform(STAND_BY, p, o), 5);
    EXPECT_EQ(host.idles, 1);
    EXPECT_TRUE(host.flights.empty());

    EXPECT_EQ(perform(FLY_TO, p, o), 7);
    Flight f = flown();
    EXPECT_EQ(f.dest, d);
    EXPECT_EQ(f.face, d);
    EXPECT_FALSE(f.velocity);
    EXPECT_EQ(std::make_tuple(f.aim, f.climb, f.speed, f.weave), std::make_tuple(0, 1, 500, 0));

    perform(NORMAL_BYPASS, p, o);
    f = flown();
    EXPECT_EQ(f.dest, d);
    EXPECT_EQ(f.face, d);
    // Bypassing flies at one and a half times the ordered speed, 500 * 3 / 2 = 750, and weaves.
    EXPECT_EQ(std::make_tuple(f.aim, f.climb, f.speed, f.weave), std::make_tuple(0, 1, 750, 1));
    EXPECT_TRUE(host.fired.empty());

    // The flight order is the same either way; the weapon's constraints decide only whether a shot
    // goes with it.
    host.in_constraints = 0;
    perform(SUPPRESS_BYPASS, p, o);
    EXPECT_EQ(flown().speed, 750);
    EXPECT_TRUE(host.fired.empty());
    host.in_constraints = 1;
    perform(SUPPRESS_BYPASS, p, o);
    EXPECT_EQ(host.fired, std::vector<int32_t>{2});

    // Without a point to fly to these modes must still send an order, with null points and a speed
    // of -1.
    for (int32_t mode : {WAIT, AVOID_MISSILE, FREE_FIGHT}) {
        SCOPED_TRACE(mode);
        perform(mode, p, o);  // no missile, no target: straight on
        f = flown();
        EXPECT_FALSE(f.dest);
        EXPECT_FALSE(f.face);
        EXPECT_EQ(std::make_tuple(f.aim, f.climb, f.speed, f.weave), std::make_tuple(0, 1, -1, 0));
    }
}

TEST_F(WingmanModesTest, FollowsTheFormationSlot) {
    AiOrders o{};
    o.dest[0] = 800 * M, o.dest[2] = -300 * M, o.height = 30 * M, o.speed = 500;
    perform(FOLLOW_FORMATION, AiParams{}, o);
    Flight f = flown();
    EXPECT_EQ(f.dest, (P3{800 * M, 30 * M, -300 * M})) << "without the flag: the destination";
    EXPECT_FALSE(f.face);
    EXPECT_FALSE(f.velocity);
    EXPECT_EQ(f.speed, 500);

    // With the flag set, the slot is worked out from the reference point, and the ordered
    // destination supplies only the height.
    o.formation = 1;
    o.reference[0] = 1000 * M, o.reference[2] = 2000 * M;
    o.reference_velocity[0] = 30, o.reference_velocity[2] = -40;
    // A full turn is 65536, so 16384 is a quarter turn.
    o.heading = 0x7FFF0000 | 16384;  // only the low half counts
    // A bearing in degrees relative to the heading, and a distance in metres.
    o.slot[0] = 90, o.slot[1] = 50;
    std::array<int32_t, 2> turned{};
    // One degree is about 182 of the 65536 steps, so 90 * 182 + 16384 = 32764, four short of a
    // half turn. The 50 m offset therefore ends up almost exactly on the negative z side.
    rotate_2d({0, 50 * M}, turned, 90 * 182 + 16384);
    const P3 slot{1000 * M + turned[0], 30 * M, 2000 * M + turned[1]};
    EXPECT_LT(std::abs(turned[1] + 50 * M), 64) << "a slot 50 m straight behind";

    // 200 m or more from the slot in x: the slot is faced.
    base_data(heli_)->x = slot[0] + 200 * M, base_data(heli_)->z = slot[2];
    perform(FOLLOW_FORMATION, AiParams{}, o);
    f = flown();
    EXPECT_EQ(f.dest, slot);
    EXPECT_EQ(f.face, slot);
    EXPECT_EQ(f.velocity, (P3{30, 0, -40}));
    // Matching the reference's velocity replaces the ordered speed of 500, so the speed is -1.
    EXPECT_EQ(std::make_tuple(f.aim, f.climb, f.speed, f.weave), std::make_tuple(0, 1, -1, 0));

    // Nearer: facing 1000 m ahead along the formation heading, at its own height.
    base_data(heli_)->x = slot[0] + 199 * M, base_data(heli_)->z = slot[2] - 199 * M;
    perform(FOLLOW_FORMATION, AiParams{}, o);
    f = flown();
    std::array<int32_t, 2> ahead{};
    // Turns 10 m and multiplies by 100 afterwards. The rounding is multiplied too, so the expected
    // point must be built in the same order to match exactly.
    rotate_2d({0, 10240}, ahead, 16384);
    EXPECT_EQ(f.dest, slot);
    EXPECT_EQ(f.face, (P3{slot[0] + 199 * M + ahead[0] * 100, 50 * M, slot[2] - 199 * M + ahead[1] * 100}));
    EXPECT_EQ(f.velocity, (P3{30, 0, -40}));
}

// The approach has three stages: far off it faces the point, within 100 m it faces a spot 100 m
// further along z, and within 5 m it sinks. Distance is judged per axis and strictly, so 99 m on
// both axes is within and 100 m on one is not.
TEST_F(WingmanModesTest, Lands) {
    struct Case {
        const char* what;
        int32_t dx, dz, height;
        P3 dest, face;
        int32_t climb;
    };
    const int32_t X = 800 * M, Z = -300 * M, H = 30 * M;
    // The sinking height comes from the height parameter: 40 m gives 40 - 7 = 33 m, but 10 m gives
    // half, 5 m, as 3 m would be too steep a step. At 0 it stays 0, so the target never goes below
    // ground. 5119 is one unit short of 5 m.
    const Case cases[] = {
        {"far: facing the point", 150 * M, 0, 40 * M, {X, H, Z}, {X, H, Z}, 1},
        {"within 100 m: facing 100 m beyond", 99 * M, -99 * M, 40 * M, {X, H, Z}, {X, H, Z + 100 * M}, 1},
        {"100 m in one axis is not within", 100 * M, 0, 40 * M, {X, H, Z}, {X, H, Z}, 1},
        {"within 5 m, high: sinking 7 m", 5119, 0, 40 * M, {X, 33 * M, Z}, {X, H, Z + 100 * M}, 0},
        {"within 5 m, low: sinking half", 0, -4 * M, 10 * M, {X, 5 * M, Z}, {X, H, Z + 100 * M}, 0},
        {"on the ground", 0, 0, 0, {X, 0, Z}, {X, H, Z + 100 * M}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only x and z move. The helicopter's y stays at 50 m, so the expected 33 m and 5 m cannot
        // come from it.
        base_data(heli_)->x = X + c.dx, base_data(heli_)->z = Z + c.dz;
        AiParams p{};
        p.height = c.height;
        AiOrders o{};
        o.dest[0] = X, o.dest[2] = Z, o.height = H, o.speed = 250;
        perform(LAND, p, o);
        const Flight f = flown();
        EXPECT_EQ(f.dest, c.dest);
        EXPECT_EQ(f.face, c.face);
        EXPECT_EQ(f.climb, c.climb);
        EXPECT_EQ(f.speed, 250);
        EXPECT_EQ(f.aim, 0);
    }
}

// The escape point is the helicopter's own position plus 1000 times the missile's horizontal
// velocity, at the ordered height.
TEST_F(WingmanModesTest, AvoidsAMissileAcrossItsPath) {
    const int32_t missile = make(mover_, 10 * M, 50 * M, 120 * M);
    int32_t* v = &mobile_data(missile)->words[MOBILE_VELOCITY_WORD];
    // The vertical -5 must not show up in the result; x moves by 12 * 1000 and z by -300 * 1000.
    v[0] = 12, v[1] = -5, v[2] = -300;
    AiParams p{};
    p.incoming_missile = missile;
    AiOrders o{};
    o.height = 25 * M;
    perform(AVOID_MISSILE, p, o);
    const Flight f = flown();
    const P3 point{10 * M + 12000, 25 * M, 20 * M - 300000};
    EXPECT_EQ(f.dest, point);
    EXPECT_EQ(f.face, point);
    EXPECT_EQ(std::make_tuple(f.aim, f.climb, f.speed, f.weave), std::make_tuple(0, 1, -1, 1));
}

// Inside the weapon's range the helicopter holds its place, aims at the target and fires. Outside
// it, it flies to a point on the line to the target, a tenth of the range band inside the nearer
// limit, without aiming or firing.
TEST_F(WingmanModesTest, FightsFromWithinWeaponRange) {
    host.rmin = 10240, host.rmax = 1024000;  // 10 m and 1000 m
    // A tenth of the band: 1013760 / 10 = 101376 units, or 99 m.
    const int32_t t = (1024000 - 10240) / 10;
    struct Case {
        const char* what;
        int32_t tx, ty, tz;  // the target, the helicopter at (10 m, 50 m, 20 m)
        P3 dest, face;
        int32_t aim, speed, fired;
    };
    const int32_t X = 10 * M, Y = 50 * M, Z = 20 * M, H = 30 * M;
    // The standoff distances in whole metres: (10240 + 101376) >> 10 = 109 and (1024000 - 101376)
    // >> 10 = 901.
    const int32_t close_v = (10240 + t) >> 10, far_v = (1024000 - t) >> 10;
    // A level target leaves the ordered 30 m in force. For one 40 m higher, the rise is added to
    // the height parameter: 40 + 12 = 52 m. Too close or too far, the helicopter faces where it is
    // going, not the target.
    const Case cases[] = {
        {"in range, level", X + 500 * M, Y, Z, {X, H, Z}, {X + 500 * M, Y, Z}, 1, 0, 1},
        {"in range, below the target", X, Y + 40 * M, Z - 300 * M, {X, 40 * M + 12 * M, Z}, {X, Y + 40 * M, Z - 300 * M},
         1, 0, 1},
        {"too close: standing off", X + 5 * M, Y, Z, {X + 5 * M - close_v * M, H, Z}, {X + 5 * M - close_v * M, H, Z},
         0, -1, 0},
        {"too far: closing in", X, Y, Z + 2000 * M, {X, H, Z + 2000 * M - far_v * M}, {X, H, Z + 2000 * M - far_v * M},
         0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t target = make(mover_, c.tx, c.ty, c.tz);
        AiParams p{};
        p.target = target;
        p.height = 12 * M;
        AiOrders o{};
        o.height = H;
        // The weapon is ready in every case, so a missing shot is due to the range alone.
        host.in_constraints = 1;
        perform(FREE_FIGHT, p, o);
        const Flight f = flown();
        ASSERT_TRUE(f.dest);
        ASSERT_TRUE(f.face);
        for (int i = 0; i < 3; ++i) {
            // Half a metre of tolerance absorbs the rounding in the direction to the target.
            EXPECT_NEAR((*f.dest)[i], c.dest[i], M / 2) << i;
            EXPECT_NEAR((*f.face)[i], c.face[i], M / 2) << i;
        }
        EXPECT_EQ(f.aim, c.aim);
        EXPECT_EQ(f.speed, c.speed);
        EXPECT_FALSE(f.velocity);
        EXPECT_EQ(static_cast<int32_t>(host.fired.size()), c.fired);
    }
}

}  // namespace
