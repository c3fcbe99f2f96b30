// The chase camera: mode changes and their refusals, zoom and head limits,
// the fly-by and padlock placements, the 3 m floor, the spring-follow, the
// aim, the enemy and friend search, a lost target and the saved state.
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/scene/view.h"
#include "sim/heli/chasecam.h"
#include "sim/heli/vortak_views.h"
#include "sim/network/network_placeholder.h"
#include "sim/terrain/terrain.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

// What the threat model offers the camera's search, and the sides asked.
std::vector<int32_t> offered;
std::vector<intptr_t> sides_asked;
// Stands in for the threat model: it adds every offered id to the caller's list, passed as an
// integer in result, whatever the range or side. Leaving out unsuitable objects is thus the
// camera's own work in these tests.
intptr_t offer_targets(int32_t, intptr_t, intptr_t, intptr_t side, intptr_t result) {
    sides_asked.push_back(side);
    for (int32_t id : offered) list_append(id, reinterpret_cast<List*>(result));
    return static_cast<intptr_t>(offered.size());
}

// World units run 1024 to the metre and a terrain cell is 102400, or 100 m. This is cell 100 plus
// 40000, in all 10280000 units.
constexpr int32_t HERE = 100 * 102400 + 40000;  // well inside the terrain window

class ChasecamTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        ASSERT_EQ(init_chasecam_class(), 1);
        declare_method(threat_class_, "get_targets_in_range", 5, offer_targets);
        offered.clear();
        sides_asked.clear();
        network_game_flag = 0;
        network_game_kind = 0;
        // The camera finds the player through the symbol Vortak1, so the name matters: a test
        // below empties that symbol to take the player away.
        player_ = make_vortak("Vortak1", ":Type VORTAK 2", HERE, HERE);
        base_data(player_)->y = 50 * 1024;
        camera_ = get_chasecam();
        ASSERT_NE(camera_, 0);
    }
    void TearDown() override {
        retired().push_back(class_chasecam);
        class_chasecam = nullptr;
        set_viewer_object(0);
        reset_terrain_window();
        network_game_flag = 0;
        VortakFixture::TearDown();
    }
    ChasecamData& cam() { return *chasecam_data(camera_); }
    Vector at(int32_t id) { return {base_data(id)->x, base_data(id)->y, base_data(id)->z}; }
    void change(int32_t mode) { send2(camera_, getsym("camera_change_mode"), mode); }
    // One camera update, and only then the clock moves, so the camera works with the time before
    // the step. frame_ms is left alone: a test that depends on it sets it itself.
    void frame() {
        send1(camera_, getsym("special_update"));
        game_time += frame_delta;
        ++clock_frames;
    }
    // Flat ground `metres` high under the whole window.
    static void flat_ground(int16_t metres) {
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.gap = 100;
        terrain.spacing = 102400;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = metres;
    }
    int32_t object_at(const char* name, int32_t dx, int32_t dz) {
        return make_vortak(name, ":Type VORTAK 2", HERE + dx, HERE + dz);
    }

    int32_t player_ = 0, camera_ = 0;
};

TEST_F(ChasecamTest, ModeRequestsCycleAndRefuse) {
    // The first request enters the orbit; repeating the mode in force steps offset_index instead,
    // here to 2.
    change(3);
    change(3);
    change(3);
    EXPECT_EQ(cam().mode, CHASE_ORBIT);
    EXPECT_EQ(cam().offset_index, 2);
    struct Case {
        int32_t from, request, to;
    };
    // HOLD wraps round to the cockpit, and a direct request for the replay view leaves the mode as
    // it was. The request 40 moves the orbit on to the local orbit.
    const Case cases[] = {
        {CHASE_HOLD, CHASE_NEXT, CHASE_COCKPIT}, {CHASE_ORBIT_LOCAL, CHASE_NEXT, CHASE_PADLOCK},
        {CHASE_FRIENDS, CHASE_NEXT, CHASE_SIDE},  // the replay view is left out outside a replay
        {CHASE_FOLLOW, CHASE_REPLAY, CHASE_FOLLOW}, {CHASE_ORBIT, 40, CHASE_ORBIT_LOCAL},
        {CHASE_FOLLOW, CHASE_HOLD, CHASE_HOLD},    {CHASE_FLYBY, CHASE_COCKPIT, CHASE_COCKPIT},
    };
    for (const Case& c : cases) {
        cam().mode = c.from;
        change(c.request);
        EXPECT_EQ(cam().mode, c.to) << c.from << " " << c.request;
    }
    EXPECT_EQ(viewer_object(), player_);  // the cockpit: the helicopter views
    change(CHASE_FOLLOW);
    EXPECT_EQ(viewer_object(), camera_);
    EXPECT_EQ(chasecam_active, 1);
    EXPECT_EQ(chasecam_last_mode, CHASE_FOLLOW);
    // The cockpit is refused while the player's helicopter is dead, and
    // nothing is done without a player.
    data(player_).state_of_life = VORTAK_DEAD;
    change(CHASE_COCKPIT);
    EXPECT_EQ(cam().mode, CHASE_FOLLOW);
    getsym("Vortak1")->value = make_int_value(0);
    change(CHASE_ORBIT);
    EXPECT_EQ(cam().mode, CHASE_FOLLOW);
    // Mode 9 found in the frame stops the program.
    getsym("Vortak1")->value = make_object_value(player_);
    // Set directly, since a request for this mode is refused outside a replay. The exit runs in a
    // child process, so TearDown still follows here.
    cam().mode = CHASE_REPLAY;
    EXPECT_EXIT(frame(), fatal_exit, "Got chasecam in REPLAY_VIEW when not in replay");
}

TEST_F(ChasecamTest, ZoomAndHeadStayWithinTheirLimits) {
    frame_ms = 100;
    cam().distance = 20480;
    std::vector<int32_t> seen;
    for (int i = 0; i < 10; ++i) seen.push_back(static_cast<int32_t>(send2(camera_, getsym("zoom"), 1)));
    // A step is distance x frame_ms / 1024, so it shrinks on the way in: 20480 gives 2000, then
    // 18480 gives 1804 and leaves 16676.
    EXPECT_EQ(seen[0], 20480 - 2000);
    EXPECT_EQ(seen[1], 18480 - 18480 * 100 / 1024);
    EXPECT_EQ(seen.back(), CHASE_MIN_DISTANCE);
    for (int i = 0; i < 100; ++i) send2(camera_, getsym("zoom"), 0);
    EXPECT_EQ(cam().distance, CHASE_MAX_DISTANCE);

    frame_ms = 20;  // a step of 113
    Symbol* head = getsym("move_head_symbol");
    // 200 steps of 113 make 22600, more than the whole range of 16380, so the limit is sure to be
    // met. At 182 to the degree the ends are 60 and -30 degrees.
    for (int i = 0; i < 200; ++i) send2(camera_, head, 0);
    EXPECT_EQ(cam().elevation, 10920);
    for (int i = 0; i < 200; ++i) send2(camera_, head, 1);
    EXPECT_EQ(cam().elevation, -5460);
    // Azimuth wraps at 65520, which is 360 x 182, and not at 65536: 65500 + 113 becomes 93, and
    // the step back from 93 gives -20 and so 65500.
    cam().azimuth = 65500;
    send2(camera_, head, 3);
    EXPECT_EQ(cam().azimuth, 65500 + 113 - 65520);
    send2(camera_, head, 2);
    EXPECT_EQ(cam().azimuth, 65500);
    send2(camera_, head, 4);
    EXPECT_EQ(cam().azimuth + cam().elevation, 0);
}

TEST_F(ChasecamTest, FlyByIsPlacedThreeSecondsAheadAndPadlockTwentyFiveMetresOff) {
    int32_t* velocity = data(player_).amobile.mobile.words + MOBILE_VELOCITY_WORD;
    velocity[0] = 100, velocity[2] = -40;  // per cs
    change(CHASE_FLYBY);
    const Vector p = at(player_);
    // Three seconds are 300 cs, so the lead is 100 x 300 = 30000 on x and -40 x 300 = -12000 on z.
    // The rest, 40 m on x and 20 m on y, does not come from the speed.
    EXPECT_EQ(at(camera_), (Vector{p.x + 30720 + 30000 + 10240, p.y + 10240 + 10240, p.z - 12000}));
    const Vector placed = at(camera_);
    frame();
    frame();
    EXPECT_EQ(at(camera_), placed) << "the fly-by camera stays where it was put";

    const int32_t enemy = object_at("Vortak4", 100000, 0);
    base_data(enemy)->y = p.y;
    data(player_).target = enemy;
    change(CHASE_PADLOCK);
    frame();
    EXPECT_EQ(cam().padlock, enemy);
    // The enemy lies along +x at the same height, so 25 m back along that line is p.x - 25600. The
    // camera also stands 5 m up and has the helicopter between itself and the enemy.
    EXPECT_EQ(at(camera_), (Vector{p.x - 25600, p.y + 5120, p.z}));
    // Too close to be padlocked: the camera follows instead.
    base_data(enemy)->x = p.x + 1000;
    for (int i = 0; i < 500; ++i) frame();
    EXPECT_LE(std::abs(at(camera_).x - p.x), 20480 + 512);
    EXPECT_NEAR(at(camera_).y - p.y, 5120, 256);
}

TEST_F(ChasecamTest, NeverBelowThreeMetresAboveTheGround) {
    flat_ground(10);
    base_data(player_)->y = 10 * 1024;  // standing on the ground
    matrix_from_angles(&world_data(player_)->matrix, Angles{0, 0, 0x8000});  // upside down
    change(CHASE_FOLLOW);  // 5 m "up" of the helicopter is below the ground
    // Upside down, 5 m along the helicopter's own up leads to a height of 5 m, below the 10 m
    // ground; the floor lifts the camera to 10240 + 3072 = 13312.
    EXPECT_EQ(at(camera_).y, 10 * 1024 + 3072);
    // A strong downward speed left in the spring would carry the next frame under the floor, so
    // the follow step must hold it too.
    cam().spring_velocity[1] = -5000;
    frame();
    EXPECT_GE(at(camera_).y, 10 * 1024 + 3072);
    cam().mode = CHASE_SIDE;
    change(CHASE_SIDE);
    EXPECT_EQ(at(camera_).y, 10 * 1024 + 3072);
}

TEST_F(ChasecamTest, SpringFollowSettlesBehindAndAbove) {
    change(CHASE_FOLLOW);
    base_data(camera_)->x += 200000;  // far off: it must come back
    for (int i = 0; i < 2000; ++i) frame();
    const Vector c = at(camera_), p = at(player_);
    // The spring keeps each horizontal axis within 20 m and pushes out of 15 m.
    const int32_t dx = std::abs(c.x - p.x), dz = std::abs(c.z - p.z);
    EXPECT_LE(std::max(dx, dz), 20480 + 512);
    EXPECT_GE(approx_length_2d(dx, dz), 15360 - 512);
    EXPECT_NEAR(c.y - p.y, 5120, 256);
    // ... and it looks at the helicopter: the forward axis points at it.
    const Matrix& m = world_data(camera_)->matrix;
    const Vector to{p.x - c.x, p.y - c.y, p.z - c.z};
    // Matrix elements are scaled by 4096, so the division yields the distance to the helicopter
    // measured along the forward axis. Reaching 95 in 100 of the full distance means an aim within
    // about 18 degrees.
    const int64_t dot = (int64_t{m.m[6]} * to.x + int64_t{m.m[7]} * to.y + int64_t{m.m[8]} * to.z) / 4096;
    EXPECT_GT(dot * 100, int64_t{approx_length_3d(to)} * 95);
    // Level: the camera's x axis stays horizontal.
    EXPECT_LT(std::abs(m.m[1]), 100);
}

TEST_F(ChasecamTest, AimTurnsSmoothlyAndKeepsARateInTheDeadBand) {
    change(CHASE_ORBIT);
    frame();
    // Turn the camera away from the target; it swings back over frames.
    matrix_rotate_y(&world_data(camera_)->matrix, 6000);
    int32_t previous = 0;
    std::vector<int32_t> errors;
    for (int i = 0; i < 300; ++i) {
        frame();
        const Vector c = at(camera_), p = at(player_);
        Vector local{};
        matrix_times_vector({p.x - c.x, p.y - c.y, p.z - c.z}, local, &world_data(camera_)->matrix);
        // In camera coordinates z is ahead and x sideways, so the angle is 0 when the target is
        // straight ahead.
        errors.push_back(std::abs(atan2_angle(-int64_t{local.x}, local.z)));
        previous = errors.back();
    }
    EXPECT_GT(errors[0], 3000);
    EXPECT_LT(previous, 1092);
    // A yaw error of 1000 with a rate of the same sign keeps the rate.
    const Vector p = at(player_);
    Matrix& m = world_data(camera_)->matrix;
    m = identity_matrix;
    const int32_t d = 100000;
    // With an unturned matrix the camera looks along +z, so the aim error comes from its position
    // alone. sin and cos are scaled by 4096: the product stays within 409600000, which fits in 32
    // bits.
    base_data(camera_)->x = p.x + d * sin_angle(1000) / 4096;
    base_data(camera_)->y = p.y;
    base_data(camera_)->z = p.z - d * cos_angle(1000) / 4096;
    Vector local{};
    matrix_times_vector({p.x - base_data(camera_)->x, 0, p.z - base_data(camera_)->z}, local, &m);
    const int32_t error = atan2_angle(-int64_t{local.x}, local.z);
    // The case is about errors between 4 and 6 degrees, 728 and 1092; the asserts make sure that
    // rounding has not put it outside.
    ASSERT_GT(std::abs(error), 728);
    ASSERT_LT(std::abs(error), 1092);
    int32_t* rates = cam().amobile.mobile.words + MOBILE_VELOCITY_WORD + 3;
    rates[1] = error > 0 ? 7 : -7;
    cam().changed = 0;
    send1(camera_, getsym("point_at"));
    EXPECT_EQ(rates[1], error > 0 ? 7 : -7);
    rates[1] = error > 0 ? -7 : 7;  // against the error: it decays
    send1(camera_, getsym("point_at"));
    // One call takes 2 x frame_delta off the rate. The comparison needs that to be no more than 7,
    // since an absolute value cannot match a negative number.
    EXPECT_EQ(std::abs(rates[1]), 7 - 2 * frame_delta);
}

TEST_F(ChasecamTest, EnemyAndFriendSearch) {
    const int32_t near_a = object_at("Vortak3", 50000, 0);
    const int32_t far_b = object_at("Vortak4", 2048000, 0);  // 2000 m on one axis: out of reach
    const int32_t near_c = object_at("Vortak5", -60000, 9000);
    const int32_t hidden = object_at("Vortak6", 1000, 1000);
    common_record(hidden)->type = 0;
    // The order matters: the search walks this list, passing over hidden for its type 0 and far_b
    // for its distance, so it finds near_a, then near_c, then near_a again.
    offered = {hidden, near_a, far_b, near_c};
    change(CHASE_ENEMIES);
    EXPECT_EQ(cam().target, near_a);
    EXPECT_EQ(cam().padlock, player_);
    EXPECT_EQ(sides_asked.back(), 1);
    change(CHASE_ENEMIES);
    EXPECT_EQ(cam().target, near_c);
    change(CHASE_ENEMIES);
    EXPECT_EQ(cam().target, near_a) << "wraps past the hidden one";
    EXPECT_EQ(get_chasecam_subject(), near_a);
    // Entering with a target of the player's own, that one is followed.
    change(CHASE_FOLLOW);
    data(player_).target = far_b;
    change(CHASE_ENEMIES);
    // The player's own target is taken without the reach test that kept far_b out of the search.
    EXPECT_EQ(cam().target, far_b);
    data(player_).target = 0;
    // Friends: the other side; head to head swaps them.
    change(CHASE_FRIENDS);
    EXPECT_EQ(sides_asked.back(), 2);
    network_game_flag = 1;
    network_game_kind = 1;
    change(CHASE_FOLLOW);
    change(CHASE_ENEMIES);
    EXPECT_EQ(sides_asked.back(), 2);
    network_game_flag = 0;
    // Nothing to show: the cockpit.
    offered = {hidden, far_b};
    change(CHASE_FOLLOW);
    change(CHASE_FRIENDS);
    EXPECT_EQ(cam().mode, CHASE_COCKPIT);
    EXPECT_EQ(viewer_object(), player_);
    EXPECT_EQ(get_chasecam_subject(), 0);
}

TEST_F(ChasecamTest, OrbitAroundAnObjectGoesHomeAt3000Metres) {
    const int32_t enemy = object_at("Vortak3", 50000, 0);
    offered = {enemy};
    struct Case {
        int32_t away;
        bool kept;
    };
    // The limit itself already counts as too far: 3000 x 1024 = 3072000 goes home, one metre less
    // stays.
    for (const Case c : {Case{3072000 - 1024, true}, Case{3072000, false}}) {
        change(CHASE_FOLLOW);
        change(CHASE_ENEMIES);
        ASSERT_EQ(cam().target, enemy);
        frame();
        base_data(camera_)->z = HERE + c.away;
        frame();
        EXPECT_EQ(viewer_object() == camera_, c.kept) << c.away;
        EXPECT_EQ(cam().target, c.kept ? enemy : player_) << c.away;
    }
}

TEST_F(ChasecamTest, ALostTargetHoldsTwoSecondsThenTheLastModeReturns) {
    // Both clocks are set to a tenth of a second, so 20 frames are the two seconds.
    frame_ms = 100;
    frame_delta = 10;
    change(CHASE_ORBIT);
    frame();
    const int32_t other = object_at("Vortak3", 30000, 0);
    send2(camera_, getsym("chase_this"), other);
    frame();
    delete_object(other);
    const Vector held = at(camera_);
    // The deleted id stays as the target during the wait; the frame after it, the 21st, goes back
    // to the player.
    for (int i = 0; i < 20; ++i) {
        frame();
        ASSERT_EQ(at(camera_), held) << i;
        ASSERT_EQ(cam().target, other) << i;
    }
    frame();
    EXPECT_EQ(cam().target, player_);
    EXPECT_EQ(cam().mode, CHASE_ORBIT);
}

TEST_F(ChasecamTest, SavedStateRoundTripAndRefusal) {
    const int32_t enemy = object_at("Vortak3", 50000, 0);
    cam().target = enemy;
    cam().padlock = player_;
    cam().changed = 1;
    cam().offset_index = 5;
    cam().spring_velocity[0] = -300, cam().spring_velocity[1] = 77, cam().spring_velocity[2] = 12;
    FileHandle* out = sfopen(data_path, "cam.txt", "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(send2(camera_, getsym("save_state"), reinterpret_cast<intptr_t>(out)), camera_);
    sfclose(out);
    const auto load = [&](int32_t into) {
        FileHandle* in = sfopen(data_path, "cam.txt", "r");
        char name[32];
        // load_state expects the leading name to have been read already, so it is taken off here.
        EXPECT_EQ(sfread_token(in, name, sizeof name), 1);
        const intptr_t result = send2(into, getsym("load_state"), reinterpret_cast<intptr_t>(in));
        sfclose(in);
        return result;
    };
    const int32_t copy = new_object(class_chasecam);
    EXPECT_EQ(load(copy), copy);
    const ChasecamData& c = *chasecam_data(copy);
    EXPECT_EQ(c.target, enemy);
    EXPECT_EQ(c.padlock, player_);
    EXPECT_EQ(c.offset_index, 5);
    EXPECT_EQ(c.spring_velocity[1], 77);
    EXPECT_EQ(get_chasecam(), copy) << "the loaded camera is the camera";
    // Cut short: refused.
    const std::string whole = test_files::read_file(temp_.path() / "data" / "cam.txt");
    // Starting at size - 2 skips the closing newline, so the cut drops the last line: in a
    // four-character text of two one-letter lines the search starts at 2, finds 1 and keeps the
    // first letter.
    write("data/cam.txt", whole.substr(0, whole.rfind('\n', whole.size() - 2)));
    EXPECT_EQ(load(new_object(class_chasecam)), 0);
}

}  // namespace
