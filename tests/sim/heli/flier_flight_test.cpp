// The autopilot step: the axis controller, the direction caps, climbing,
// the rest pitch and the tilt limits, the viewpoint's slow sink, the
// look-ahead height, weaving, the landing test, falling and crashing, and
// the blast and repel kicks.
#include <cstdlib>

#include "dunmoss/maths/trig.h"
#include "flier_fixture.h"
#include "sim/heli/contact.h"

namespace {

using namespace flier_test;

class FlierFlightTest : public FlierFixture {
protected:
    // A terrain window whose samples with an index from `from` on (either
    // axis) stand `metres` high, the others at 0.
    static void ridge(int from, int16_t metres) {
        for (int j = 0; j < WINDOW_SAMPLES; ++j)
            for (int i = 0; i < WINDOW_SAMPLES; ++i)
                terrain.window.heights[j * WINDOW_SAMPLES + i] = (i >= from || j >= from) ? metres : 0;
    }
    static int32_t on_ground(int32_t id) { return f(id).clearance + FLIER_GROUND_MARGIN; }
    // One step toward a point at (x, 40 m, z) moving at `velocity` (world
    // units a centisecond), the nose along the motion, as a wingman flies
    // its slot.
    static void follow(int32_t id, int32_t x, int32_t z, const int32_t velocity[3]) {
        const int32_t point[3] = {x, 40 * M, z};
        const int32_t face[3] = {static_cast<int32_t>(x + int64_t{velocity[0]} * 1000), 40 * M,
                                 static_cast<int32_t>(z + int64_t{velocity[2]} * 1000)};
        FlierOrder order{};
        order.dest = point;
        order.face = face;
        order.target_velocity = velocity;
        order.climb = 1;
        order.speed_limit = -1;
        fly(id, order);
    }
};

// Runs move_axis on one axis toward a point `distance` away.
struct AxisRun {
    int64_t position = 0;
    int32_t velocity = 0, accel = 0;
    int64_t largest_overshoot = 0;
};
AxisRun run_axis(const FlierType& t, int32_t target, int32_t start_velocity, int frames) {
    AxisRun r;
    r.velocity = start_velocity;
    for (int k = 0; k < frames; ++k) {
        const int32_t distance = static_cast<int32_t>(target - r.position);
        move_axis(r.velocity, r.accel, t.ground_jerk, distance, 0, distance > 0 ? t.max_ground_speed : -t.max_ground_speed,
                  t.ground_accel, t.ground_table, FLIER_GROUND_TABLE);
        r.position += int64_t{r.velocity} * frame_ms / 1024;
        const int64_t past = target >= 0 ? r.position - target : target - r.position;
        r.largest_overshoot = std::max(r.largest_overshoot, past);
    }
    return r;
}

TEST_F(FlierFlightTest, AnAxisComesToRestAtItsTargetFromEitherSide) {
    struct Case {
        int32_t target, start_velocity;
    };
    // Far and near, each way, from rest and already running at speed (the
    // braking rows are read for speeds toward -x as for +x).
    const Case cases[] = {{500 * M, 0}, {-500 * M, 0}, {30 * M, 0},  {-30 * M, 0},
                          {200 * M, 60000}, {-200 * M, -60000}, {-100 * M, 40000}, {100 * M, -40000}};
    for (const Case& c : cases) {
        const AxisRun r = run_axis(demo(), c.target, c.start_velocity, 3000);  // 60 s
        EXPECT_LT(std::llabs(r.position - c.target), M) << c.target << " " << c.start_velocity;
        EXPECT_LT(std::abs(r.velocity), KNOT) << c.target << " " << c.start_velocity;
        EXPECT_LT(r.largest_overshoot, 20 * M) << c.target << " " << c.start_velocity;
    }
}

TEST_F(FlierFlightTest, SquareRootsTakeSixtyFourBitProducts) {
    // 2 x 30000 x 200000 and 2 x 153600 x 161061 are past 32 bits: the
    // wanted rate and acceleration still point the right way, and only the
    // step a frame allows is taken.
    int32_t angle = 0, rate = 0;
    steer_angle(30000, angle, rate, 200000, 1000000);
    EXPECT_EQ(rate, 200000 * 20 / 1024);
    EXPECT_EQ(angle, rate * 20 / 1024);
    int32_t velocity = 0, accel = 0;
    move_axis(velocity, accel, 161061, 5000000, 0, 153600, 157286, demo().ground_table, FLIER_GROUND_TABLE);
    EXPECT_EQ(accel, 161061 * 20 / 1024);
    EXPECT_EQ(velocity, accel * 20 / 1024);
    // Toward -x the same.
    velocity = accel = 0;
    move_axis(velocity, accel, 161061, -5000000, 0, -153600, 157286, demo().ground_table, FLIER_GROUND_TABLE);
    EXPECT_EQ(accel, -161061 * 20 / 1024);
}

TEST_F(FlierFlightTest, SpeedCapsFollowTheAngleBetweenNoseAndMotion) {
    const FlierType& t = demo();
    EXPECT_EQ(flier_direction_cap(t, 0), t.max_ground_speed);
    EXPECT_NEAR(flier_direction_cap(t, 16380), t.max_sideways_speed, 16);
    EXPECT_NEAR(flier_direction_cap(t, -16380), t.max_sideways_speed, 16);
    EXPECT_NEAR(flier_direction_cap(t, 32760), t.max_backwards_speed, 16);
    // Straight blends between.
    EXPECT_NEAR(flier_direction_cap(t, 8190), (t.max_ground_speed + t.max_sideways_speed) / 2, 16);
    EXPECT_NEAR(flier_direction_cap(t, 24570), (t.max_sideways_speed + t.max_backwards_speed) / 2, 16);
    // Angle differences wrap with 65520.
    EXPECT_EQ(wrap_flier_angle(32761), 32761 - 65520);
    EXPECT_EQ(wrap_flier_angle(-32761), -32761 + 65520);
    EXPECT_EQ(wrap_flier_angle(32760), 32760);
    EXPECT_EQ(wrap_flier_angle(65520), 0);
}

TEST_F(FlierFlightTest, SpeedLimitsAndTheSidewaysCapHoldTheGroundSpeed) {
    struct Case {
        int32_t limit, heading, cap;
    };
    const FlierType& t = demo();
    const Case cases[] = {
        {-1, 0, t.max_ground_speed},          // the type's
        {1000, 0, t.max_ground_speed},        // above it: the type's
        {100, 0, 100 * 1024 / 10},            // below it
        {-1, 16384, t.max_sideways_speed},    // nose across the motion
    };
    for (const Case& c : cases) {
        const int32_t id = make(HERE, 100 * M, HERE);
        f(id).heading = c.heading;
        const int32_t dest[3] = {HERE, 100 * M, HERE + 5000 * M};  // 5 km along +z
        FlierOrder order{};
        order.dest = dest;
        order.face = dest;  // with the nose held by the yaw below
        order.speed_limit = c.limit;
        int32_t fastest = 0;
        for (int k = 0; k < 1500; ++k) {
            f(id).heading = c.heading, f(id).yaw_rate = 0;
            fly(id, order);
            fastest = std::max(fastest, std::abs(f(id).velocity[2]));
        }
        EXPECT_LE(fastest, c.cap + c.cap / 50) << c.limit << " " << c.heading;
        EXPECT_GE(fastest, c.cap - c.cap / 20) << c.limit << " " << c.heading;
    }
}

TEST_F(FlierFlightTest, TheNoseChoiceAcrossTheSeamDoesNotDependOnTheCompass) {
    // Moving fast along heading 32000; the face point lies at heading
    // -32000, 1536 units of angle away across the +-180 degree seam. The
    // speed is above the backwards cap, so an unwrapped difference (64000)
    // would hold the nose along the motion; wrapped, the nose turns to the
    // point. The same geometry away from the seam turns the same way.
    for (const int32_t motion : {32000, 0}) {
        const int32_t id = make(HERE, 200 * M, HERE);
        const int32_t speed = 30000;  // above 40 knots backwards, below 60 sideways
        f(id).heading = motion;
        f(id).velocity[0] = -sin_angle(motion) * speed / 4096;
        f(id).velocity[2] = cos_angle(motion) * speed / 4096;
        f(id).speed = speed;
        const int32_t face_heading = motion + 1536;  // -32000 at the seam
        const int32_t face[3] = {HERE - sin_angle(face_heading) * 1000, 200 * M, HERE + cos_angle(face_heading) * 1000};
        FlierOrder order{};
        order.face = face;
        order.speed_limit = -1;
        fly(id, order);
        EXPECT_GT(f(id).yaw_rate, 0) << motion;
    }
}

TEST_F(FlierFlightTest, AClimbOrderOnTheGroundRisesBeforeItMoves) {
    const int32_t id = make(HERE, 0, HERE);
    at(id).y = on_ground(id);
    const int32_t dest[3] = {HERE + 2000 * M, 50 * M, HERE};
    FlierOrder order{};
    order.dest = dest;
    order.climb = 1;
    order.speed_limit = -1;
    bool moved_low = false;
    int frames_to_move = -1;
    for (int k = 0; k < 1500 && frames_to_move < 0; ++k) {
        const int32_t height_before = at(id).y - f(id).terrain;
        fly(id, order);
        if (at(id).x != HERE) {
            if (height_before < 12800) moved_low = true;
            frames_to_move = k;
        }
    }
    EXPECT_FALSE(moved_low);
    EXPECT_GT(frames_to_move, 0);
    // The climb holds at least 25600 above the terrain whatever the order says.
    const int32_t low[3] = {HERE, 5 * M, HERE};
    order.dest = low;
    for (int k = 0; k < 1500; ++k) fly(id, order);
    EXPECT_NEAR(at(id).y, 25600, M);
    EXPECT_EQ(f(id).commanded_height, 25600);
}

TEST_F(FlierFlightTest, LowAndNearItsPointTheNoseRestsAtTheRestPitch) {
    struct Case {
        int32_t climb, height, expected;
    };
    // 910 is the rest pitch; a hover without motion would want pitch 0.
    const Case cases[] = {{0, 3 * M, 910}, {1, 3 * M, 0}, {0, 30 * M, 0}};
    for (const Case& c : cases) {
        const int32_t id = make(HERE, c.height, HERE);
        f(id).pitch = 0;
        const int32_t dest[3] = {HERE, c.height, HERE};
        FlierOrder order{};
        order.dest = dest;
        order.climb = c.climb;
        order.speed_limit = -1;
        for (int k = 0; k < 200; ++k) {
            fly(id, order);
            if (c.climb != 0) at(id).y = c.height, f(id).velocity[1] = 0;  // held low
        }
        EXPECT_NEAR(f(id).pitch, c.expected, 20) << c.climb << " " << c.height;
    }
}

TEST_F(FlierFlightTest, PitchAndRollStopAtSixtyDegrees) {
    struct Case {
        int32_t start, rate;
    };
    const Case cases[] = {{10800, 400000}, {-10800, -400000}};
    for (const Case& c : cases) {
        const int32_t id = make(HERE, 100 * M, HERE);
        f(id).pitch = f(id).roll = c.start;
        f(id).pitch_rate = f(id).roll_rate = c.rate;
        fly(id, FlierOrder{nullptr, nullptr, 0, nullptr, 0, -1, 0});
        EXPECT_EQ(f(id).pitch, c.start > 0 ? 10920 : -10920);
        EXPECT_EQ(f(id).roll, c.start > 0 ? 10920 : -10920);
        EXPECT_EQ(f(id).pitch_rate, 0);
        EXPECT_EQ(f(id).roll_rate, 0);
    }
}

TEST_F(FlierFlightTest, TheViewpointSinksSlowlyNearItsHeight) {
    // 100 m above the commanded height: the viewpoint helicopter's sink
    // rate is held to a sixth of the type's (15360 / (5 + 1)), growing as
    // it nears; another helicopter descends at the type's rate.
    for (const bool viewpoint : {true, false}) {
        const int32_t id = make(HERE, 200 * M, HERE);
        set_viewer_object(viewpoint ? id : 0);
        const int32_t dest[3] = {HERE, 100 * M, HERE};
        FlierOrder order{};
        order.dest = dest;
        order.speed_limit = -1;
        int32_t fastest = 0;
        for (int k = 0; k < 200; ++k) {  // 4 s: still above the band's middle
            fly(id, order);
            fastest = std::max(fastest, -f(id).velocity[1]);
        }
        if (viewpoint) {
            EXPECT_LE(fastest, 15360 / 6 + 64);
            EXPECT_GT(fastest, 15360 / 6 - 256);
            EXPECT_EQ(player_flight_readout.position[1], at(id).y);  // the readout follows it
        } else {
            EXPECT_GT(fastest, 15360 / 2);
        }
        set_viewer_object(0);
    }
}

TEST_F(FlierFlightTest, TheWantedHeightLooksAheadAtRisingGround) {
    // Standing still over flat ground the climb holds the asked height
    // (the middle of its band); running toward a ridge 300 m high less
    // than 380 m ahead it rises before it gets there.
    const int32_t asked = 64 * M;
    ridge(103, 300);
    const int32_t still = make(HERE, asked, HERE);
    const int32_t runner = make(HERE + 50 * M, asked, HERE - 20 * CELL);
    const int32_t hold[3] = {HERE, asked, HERE};
    FlierOrder order{};
    order.dest = hold;
    order.climb = 1;
    order.speed_limit = -1;
    fly(still, order);
    EXPECT_EQ(f(still).wanted_height, asked);
    // The runner 390 m short of the ridge, 150 knots toward it.
    at(runner).z = 103 * CELL - 390 * M;
    f(runner).velocity[2] = 150 * KNOT;
    f(runner).speed = 150 * KNOT;
    const int32_t ahead[3] = {HERE + 50 * M, asked, HERE + 5000 * M};
    order.dest = ahead;
    fly(runner, order);
    EXPECT_EQ(f(runner).wanted_height, asked + 300 * M - (asked >> 4));
    EXPECT_LT(at(runner).z, 103 * CELL - 300 * M);  // not yet over it
}

TEST_F(FlierFlightTest, AWeaveSwingsFromSideToSide) {
    const int32_t id = make(HERE, 100 * M, HERE);
    const int32_t dest[3] = {HERE, 100 * M, HERE + 3000 * M};
    FlierOrder order{};
    order.dest = dest;
    order.weave = 1;
    order.speed_limit = 300;  // 60 knots
    int flips = 0;
    int32_t side = f(id).weave_side;
    for (int k = 0; k < 1500; ++k) {  // 30 s
        fly(id, order);
        if (f(id).weave_side != side) ++flips, side = f(id).weave_side;
        EXPECT_LE(std::abs(f(id).velocity[0]), demo().max_ground_speed);
    }
    EXPECT_GE(flips, 3);
    EXPECT_GT(at(id).z, HERE + 300 * M);  // while going forward
}

TEST_F(FlierFlightTest, AnOrderFlownToItsEndHoldsThePoint) {
    const int32_t id = make(HERE, 50 * M, HERE);
    const int32_t dest[3] = {HERE - 600 * M, 40 * M, HERE + 800 * M};
    FlierOrder order{};
    order.dest = dest;
    order.speed_limit = -1;
    int32_t distance = 0;
    for (int k = 0; k < 4000; ++k) distance = fly(id, order);  // 80 s
    EXPECT_LT(distance, 5 * M);
    EXPECT_NEAR(at(id).x, dest[0], 5 * M);
    EXPECT_NEAR(at(id).z, dest[2], 5 * M);
    EXPECT_NEAR(at(id).y, 40 * M, M);
    EXPECT_LT(f(id).speed, KNOT);
    // The host's velocity is the widget's in units a centisecond.
    const MobileData& m = *mobile_data(id);
    EXPECT_EQ(m.words[MOBILE_VELOCITY_WORD + 2], f(id).velocity[2] * 10 / 1024);
}

// A point moving at a steady velocity, flown to with its velocity as the
// order's target velocity and the nose along the motion (as a wingman flies
// its slot): the helicopter closes from behind or from the side and then
// keeps to the point, on a leg along an axis and on a diagonal one, from
// behind, ahead and across the leg.
TEST_F(FlierFlightTest, AHelicopterClosesOntoAMovingPointAndKeepsToIt) {
    struct Case {
        const char* name;
        int32_t vx, vz;          // the point's velocity, world units a centisecond
        int32_t start_x, start_z;  // the helicopter's start relative to the point
    };
    const Case cases[] = {
        {"along z, from 160 m behind", 0, 512, 0, -160 * M},
        {"along z, from 40 m to the side", 0, 512, 40 * M, 0},
        {"along -x, from behind and to the side", -512, 0, 150 * M, 30 * M},
        {"diagonal, from behind", 362, 362, -100 * M, -100 * M},
        {"diagonal, slow, ahead of it", -250, 250, -60 * M, 60 * M},
        {"diagonal, 40 m across the leg", 362, 362, 40 * M, -40 * M},
        {"along z, 60 m ahead of it", 0, 512, 0, 60 * M},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t px = HERE, pz = HERE;
        const int32_t id = make(static_cast<int32_t>(px + c.start_x), 40 * M, static_cast<int32_t>(pz + c.start_z));
        const int32_t velocity[3] = {c.vx, 0, c.vz};
        // The helicopter starts at the point's speed.
        f(id).velocity[0] = c.vx * 1024 / 10, f(id).velocity[2] = c.vz * 1024 / 10;
        int64_t worst = 0;
        for (int k = 0; k < 3000; ++k) {  // 60 s
            px += int64_t{c.vx} * frame_ms / 10, pz += int64_t{c.vz} * frame_ms / 10;
            follow(id, static_cast<int32_t>(px), static_cast<int32_t>(pz), velocity);
            if (k >= 2000)
                worst = std::max<int64_t>(worst, std::max(std::llabs(at(id).x - px), std::llabs(at(id).z - pz)));
        }
        EXPECT_LT(worst, 10 * M) << "over the last 20 s, metres: " << worst / M;
    }
}

// A wingman's slot 30 m behind and to the right of a leader flying north at
// 50 m/s that turns east over 6 s: the slot swings with the leader's
// heading, and the wingman, flying it with the leader's velocity, is back
// within 10 m of it soon after the turn.
TEST_F(FlierFlightTest, AWingmanRejoinsItsSlotAfterTheLeaderTurns) {
    int64_t lx = HERE, lz = HERE;
    int32_t heading = 0;  // the leader's motion: (-sin, cos) of the heading
    const int32_t speed = 512;  // world units a centisecond
    const auto slot_of = [&](int32_t angle, int32_t& sx, int32_t& sz) {
        // 30 m at 150 degrees from the leader's heading.
        const int32_t a = angle + 150 * 182;
        sx = static_cast<int32_t>(lx - int64_t{30 * M} * sin_angle(a) / 4096);
        sz = static_cast<int32_t>(lz + int64_t{30 * M} * cos_angle(a) / 4096);
    };
    int32_t sx = 0, sz = 0;
    slot_of(heading, sx, sz);
    const int32_t id = make(sx, 40 * M, sz - 50 * M);
    f(id).velocity[2] = speed * 1024 / 10;
    int64_t before = 0, after = 0;
    const int turn_start = 1000, turn_end = 1300, frames = 2300;  // 20 ms frames
    for (int k = 0; k < frames; ++k) {
        if (k >= turn_start && k < turn_end) heading -= 16384 / (turn_end - turn_start);  // to the east
        const int32_t velocity[3] = {static_cast<int32_t>(-int64_t{speed} * sin_angle(heading) / 4096), 0,
                                     static_cast<int32_t>(int64_t{speed} * cos_angle(heading) / 4096)};
        lx += int64_t{velocity[0]} * frame_ms / 10, lz += int64_t{velocity[2]} * frame_ms / 10;
        slot_of(heading, sx, sz);
        follow(id, sx, sz, velocity);
        const int64_t error = std::max(std::llabs(at(id).x - sx), std::llabs(at(id).z - sz));
        if (k >= 700 && k < turn_start) before = std::max(before, error);
        if (k >= turn_end + 750) after = std::max(after, error);
    }
    EXPECT_LT(before, 10 * M) << "metres: " << before / M;
    EXPECT_LT(after, 10 * M) << "metres: " << after / M;
}

TEST_F(FlierFlightTest, AHelicopterWithoutAKnownTypeIsNotFlown) {
    const int32_t id = make(HERE, 50 * M, HERE, "NOSUCH");
    EXPECT_EQ(f(id).type, 0);
    EXPECT_EQ(f(id).clearance, 0);  // nothing more was set
    const int32_t dest[3] = {HERE + 100 * M, 40 * M, HERE};
    FlierOrder order{};
    order.dest = dest;
    order.speed_limit = -1;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(fly(id, order), 0);
    EXPECT_EQ(at(id).x, HERE);
    EXPECT_EQ(at(id).y, 50 * M);
}

TEST_F(FlierFlightTest, LandedMeansNearThePlaceAndJustAboveTheGround) {
    struct Case {
        int32_t dx, above, viewpoint, landed;
    };
    const Case cases[] = {
        {10239, 0, 0, 1},    {10240, 0, 0, 0},   {204799, 0, 1, 1}, {204800, 0, 1, 0},
        {-10239, 2048, 0, 1}, {0, 2049, 0, 0},   {0, -500, 0, 1},
    };
    for (const Case& c : cases) {
        const int32_t id = make(HERE + c.dx, 0, HERE);
        at(id).y = on_ground(id) + c.above;
        set_viewer_object(c.viewpoint ? id : 0);
        const int32_t place[2] = {HERE, HERE};
        EXPECT_EQ(send2(id, getsym("have_I_landed"), reinterpret_cast<intptr_t>(place)), c.landed)
            << c.dx << " " << c.above << " " << c.viewpoint;
        set_viewer_object(0);
    }
}

TEST_F(FlierFlightTest, AWreckBouncesSlidesAndComesToRest) {
    const int32_t id = make(HERE, 30 * M, HERE);
    f(id).velocity[0] = 20000;
    f(id).yaw_rate = 4000;
    bool bounced = false;
    int32_t answer = 0;
    int frames = 0;
    for (; frames < 2000 && answer == 0; ++frames) {
        const int32_t vx = f(id).velocity[0];
        const int32_t vy_before = f(id).velocity[1];
        answer = static_cast<int32_t>(send1(id, getsym("dying_routine")));
        if (vy_before < -20000 && f(id).velocity[1] > 0) {
            bounced = true;
            EXPECT_EQ(f(id).velocity[0], vx / 2);  // half its run kept
        }
        EXPECT_GE(at(id).y, on_ground(id)) << frames;
    }
    EXPECT_TRUE(bounced);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(at(id).y, on_ground(id));
    EXPECT_EQ(f(id).pitch, 0);  // no helicopter of the player's kind
    EXPECT_EQ(f(id).roll, 0);
    EXPECT_LE(approx_length_3d({f(id).velocity[0], f(id).velocity[1], f(id).velocity[2]}), 10486);
}

TEST_F(FlierFlightTest, AWreckOnWaterSinksOutOfSight) {
    terrain_class_probe = [](int32_t, int32_t) { return 2; };
    const int32_t id = make(HERE, 10 * M, HERE);
    int32_t answer = 0;
    int frames = 0;
    for (; frames < 3000 && answer == 0; ++frames) answer = static_cast<int32_t>(send1(id, getsym("flier_idle")));
    EXPECT_EQ(answer, 1);
    EXPECT_LT(at(id).y, -20480);
    EXPECT_GT(at(id).y, -20480 - 10 * M);  // it stopped soon after
}

TEST_F(FlierFlightTest, BlastsAndRepelsKickTheHelicopter) {
    const int32_t id = make(HERE, 100 * M, HERE);
    // A blast to the helicopter's right (+x, level): pushed left, a yaw kick
    // of at least 300 x force / 256, little pitch.
    BlastOffer offer{};
    offer.to_centre = {20 * M, 0, 0};
    offer.force = 512;
    EXPECT_EQ(send2(id, getsym("accept_blast"), reinterpret_cast<intptr_t>(&offer)), 0);
    EXPECT_EQ(f(id).velocity[0], -4096 * 512 / 512);
    EXPECT_EQ(f(id).velocity[2], 0);
    EXPECT_GE(std::abs(f(id).yaw_rate), 300 * 512 / 256);
    const int32_t yaw_after_blast = f(id).yaw_rate;
    // special_accept_blast is the same handler: the push doubles.
    send2(id, getsym("special_accept_blast"), reinterpret_cast<intptr_t>(&offer));
    EXPECT_EQ(f(id).velocity[0], -8192);
    EXPECT_EQ(f(id).yaw_rate, 2 * yaw_after_blast);

    // Repel: the nearer the point, the harder the push away from it.
    const int32_t other = make(HERE, 100 * M, HERE);
    flier_repel(other, Vector{1000, 0, -1000}, 30720);
    EXPECT_EQ(f(other).velocity[0], (30720 - 1000) * 5000 / 30720);
    EXPECT_EQ(f(other).velocity[2], -(30720 - 1000) * 5000 / 30720);
    EXPECT_NE(f(other).yaw_rate, 0);
    flier_repel(other, Vector{1000, 0, 0}, 0);  // no amount: nothing
    EXPECT_EQ(f(other).velocity[0], (30720 - 1000) * 5000 / 30720);
}

}  // namespace
