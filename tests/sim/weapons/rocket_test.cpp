// Rockets: the flight step over flat ground (straight down, the aim plane,
// off the terrain, a climb ending under a hillside, the motor without
// gravity), the impact predictor against a real rocket's flight, the lob
// angle, launches, submunitions and the state text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "rocket_fixture.h"

namespace weapons_test {
namespace {

class RocketTest : public RocketFixture {};

constexpr Vector NO_AIM{ROCKET_NO_AIM, ROCKET_NO_AIM, ROCKET_NO_AIM};

struct StepCase {
    const char* label;
    Vector start;
    Matrix matrix;
    Vector fine;  // 1/1024 unit per ms
    int32_t motor;
    Vector aim;
    int16_t ground;  // metres; the window covers x and z from 0 on
    int32_t ms;
    int32_t result;
    Vector end;
};

TEST_F(RocketTest, FlightStepStopsOnGroundAimPlaneAndMissingTerrain) {
    const StepCase cases[] = {
        // 100 ms of motor along -y: 9882 down, no gravity; 4 m under the ground is not yet a hit.
        {"down, 4 m under: flying", {51200, 5882, 51200}, DOWN, {0, -51200, 0}, 500, NO_AIM, 0, 100, ROCKET_FLYING,
         {51200, -4000, 51200}},
        // 19648 down ends 9 m under: moved back to the crossing (0.1 m over it after the /128 steps).
        {"down, 9 m under: at the crossing", {51200, 10598, 51200}, DOWN, {0, -151200, 0}, 400, NO_AIM, 0, 100, 0,
         {51200, 102, 51200}},
        // Coasting down through the plane across the nose 100000 ahead: stops on it, in the air.
        {"aim plane", {51200, 102400, 51200}, identity_matrix, {0, -1024, 512000}, 0, {51200, 102400, 151200}, 0,
         500, 0, {51200, 101760, 151168}},
        // The same step without an aim point flies on.
        {"no aim plane", {51200, 102400, 51200}, identity_matrix, {0, -1024, 512000}, 0, NO_AIM, 0, 500,
         ROCKET_FLYING, {51200, 100680, 301200}},
        // Descending where the terrain has no height: stopped where the step ends.
        {"off the terrain", {-102400, 102400, -102400}, identity_matrix, {0, -1024, 51200}, 0, NO_AIM, 0, 100, 0,
         {-102400, 102252, -97400}},
        // Climbing and more than 5 m under the hillside: stopped where it is.
        {"climb under a hillside", {51200, 10240, 51200}, identity_matrix, {0, 10240, 51200}, 0, NO_AIM, 50, 100, 0,
         {51200, 11191, 56200}},
        // Climbing under the tolerance: flies.
        {"climb in the tolerance", {51200, 48128, 51200}, identity_matrix, {0, 10240, 51200}, 0, NO_AIM, 50, 100,
         ROCKET_FLYING, {51200, 49079, 56200}},
        // Level motor burn: thrust along z only, y untouched by gravity.
        {"motor, level", {51200, 102400, 51200}, identity_matrix, {0, 0, 51200}, 500, NO_AIM, 0, 100,
         ROCKET_FLYING, {51200, 102400, 61082}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.label);
        flat_ground(c.ground);
        RocketData& r = bare_rocket(c.start, c.matrix, c.fine, c.motor);
        for (int i = 0; i < 3; ++i) r.aim[i] = (&c.aim.x)[i];
        EXPECT_EQ(rocket_flight_step(r, c.ms), c.result);
        const BaseData& b = r.weapon.amobile.mobile.world.base;
        EXPECT_EQ((Vector{b.x, b.y, b.z}), c.end);
    }
}

TEST_F(RocketTest, MotorBurnsHalfASecondThenGravityActs) {
    RocketData& r = bare_rocket({51200, 1024000, 51200}, identity_matrix, {0, 0, 51200}, ROCKET_MOTOR_MS);
    EXPECT_EQ(rocket_flight_step(r, 600), ROCKET_FLYING);
    EXPECT_EQ(r.motor_time, 0);
    // 500 ms of thrust: 51200 + 500 x 1000; then 100 ms of gravity.
    EXPECT_EQ(r.fine_velocity[2], 551200);
    EXPECT_EQ(r.fine_velocity[1], -1000);
    EXPECT_EQ(r.weapon.amobile.mobile.world.base.y, 1024000 - 48);  // (0 - 5000 x 10) / 1024
}

TEST_F(RocketTest, LaunchSetsSpeedPositionAndLifetime) {
    EXPECT_EQ(launch_rocket(0, nullptr, &identity_matrix, ROW_ROCKET, nullptr), 0);
    const int32_t at[3] = {51200, 102400, 51200};
    EXPECT_EQ(launch_rocket(0, at, nullptr, ROW_ROCKET, nullptr), 0);
    EXPECT_EQ(launch_rocket(0, at, &identity_matrix, 99, nullptr), 0);
    const int32_t aim[3] = {1, 2, 3};
    const int32_t id = launch_rocket(0, at, &identity_matrix, ROW_ROCKET, aim);
    ASSERT_NE(id, 0);
    RocketData& r = *rocket_data(id);
    EXPECT_EQ(where(id), (Vector{51200, 102400, 51250}));
    EXPECT_EQ(r.fine_velocity[2], 50 * 1024);
    EXPECT_EQ(weapon_words(r.weapon)[WEAPON_SPEED_WORD], ROCKET_SPEED_FIELD);
    EXPECT_EQ(r.motor_time, ROCKET_MOTOR_MS);
    // The row's 60 file seconds, counted in milliseconds: 6 s of flight.
    EXPECT_EQ(r.weapon.lifetime, 6000);
    EXPECT_EQ(r.launch_lifetime, 6000);
    EXPECT_EQ((Vector{r.aim[0], r.aim[1], r.aim[2]}), (Vector{1, 2, 3}));
    EXPECT_EQ((Vector{r.launch_point[0], r.launch_point[1], r.launch_point[2]}), (Vector{51200, 102400, 51200}));
    EXPECT_EQ(r.exhaust_flag, 1);
    EXPECT_EQ(r.weapon.amobile.mobile.world.shape, get_shape(ROCKET_SHAPE));
    const int32_t plain = launch_rocket(0, at, &identity_matrix, ROW_ROCKET, nullptr);
    EXPECT_EQ(rocket_data(plain)->aim[1], ROCKET_NO_AIM);
}

// Flies the rocket frame by frame until it is killed: its last position and
// the milliseconds flown.
std::pair<Vector, int32_t> fly_out(int32_t id) {
    int32_t elapsed = 0;
    Vector last{};
    while (base_data(id) != nullptr && (base_data(id)->flags & OBJ_DYING) == 0 && elapsed < 20000) {
        send1(id, getsym("update"));
        elapsed += frame_ms;
        const BaseData* b = base_data(id);
        last = Vector{b->x, b->y, b->z};
    }
    return {last, elapsed};
}

TEST_F(RocketTest, PredictionMeetsTheRocketsImpact) {
    // From 100 m up, nose 10 degrees down; frames of the predictor's step.
    const int32_t firer = make(target_, 51200, 102400, 51200);
    loose_.push_back(firer);
    Matrix down = identity_matrix;
    matrix_set_angles(&down, Angles{-1820, 0, 0});
    world_data(firer)->matrix = down;
    world_data(firer)->orientation = &world_data(firer)->matrix;
    int32_t impact[3] = {};
    const int32_t tof = predict_rocket_impact(firer, impact, ROW_ROCKET);
    frame_ms = PREDICT_STEP_MS;
    frame_delta = PREDICT_STEP_MS / 10;
    const int32_t at[3] = {51200, 102400, 51200};
    const int32_t id = launch_rocket(firer, at, &down, ROW_ROCKET, nullptr);
    const auto [end, flown] = fly_out(id);
    EXPECT_LT(tof, 500) << "the ground is in reach";
    EXPECT_EQ(tof, flown / 10);
    EXPECT_EQ((Vector{impact[0], impact[1], impact[2]}), end);
    EXPECT_LT(std::abs(impact[1]), 1024) << "on the ground";
}

TEST_F(RocketTest, PredictionOutOfRangeAnswersFiveSeconds) {
    const int32_t firer = make(target_, 51200, 1024000, 51200);
    loose_.push_back(firer);
    Matrix up = identity_matrix;
    matrix_set_angles(&up, Angles{8192, 0, 0});
    world_data(firer)->matrix = up;
    world_data(firer)->orientation = &world_data(firer)->matrix;
    int32_t impact[3] = {};
    EXPECT_EQ(predict_rocket_impact(firer, impact, ROW_ROCKET), 500);
    // Where a rocket launched the same way is after twenty 250 ms steps.
    RocketData& r = bare_rocket({51200, 1024000, 51200}, up, {}, ROCKET_MOTOR_MS);
    const int32_t* nose = up.m.data() + 6;
    for (int i = 0; i < 3; ++i) {
        const int32_t v = static_cast<int32_t>((int64_t{nose[i]} * ROCKET_LAUNCH_SPEED) >> 12);
        (&r.weapon.amobile.mobile.world.base.x)[i] += v;
        r.fine_velocity[i] = v * 1024;
    }
    for (int step = 0; step < 20; ++step) ASSERT_EQ(rocket_flight_step(r, PREDICT_STEP_MS), ROCKET_FLYING);
    const BaseData& b = r.weapon.amobile.mobile.world.base;
    EXPECT_EQ((Vector{impact[0], impact[1], impact[2]}), (Vector{b.x, b.y, b.z}));
    int32_t unused[3];
    EXPECT_EQ(predict_rocket_impact(0, unused, ROW_ROCKET), 1) << "no firer";
}

TEST_F(RocketTest, ElevationLobsWithinTheReachAndHoldsBeyondIt) {
    const int32_t firer = make(target_, 0, 0, 0);
    loose_.push_back(firer);
    // Row 4: 6000 per cs; the reach is 6000² / 128 in 1/128 units.
    const int64_t reach = int64_t{6000} * 6000 / 128 * 128;
    struct Case {
        int64_t distance;
        int32_t angle;
    } const cases[] = {
        {0, 0},
        {reach / 2, 16384 - acos_table[1024]},
        {reach, 5461},
        {reach * 2, 5461},
        {reach * 7, 5461},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const int32_t target[3] = {0, 0, static_cast<int32_t>(std::min<int64_t>(c.distance, INT32_MAX))};
        EXPECT_EQ(rocket_elevation(firer, target, &identity_matrix), c.angle);
    }
    weapon_data[ROCKET_ELEVATION_ROW].speed = 0;
    const int32_t target[3] = {0, 0, 1000};
    EXPECT_EQ(rocket_elevation(firer, target, &identity_matrix), 0) << "a row speed of 0";
}

TEST_F(RocketTest, SubmunitionRocketBurstsIntoNineShells) {
    const int32_t firer = make(target_, 0, 0, 0);
    loose_.push_back(firer);
    const int32_t at[3] = {51200, 102400, 51200};
    const int32_t id = launch_submunition_rocket(firer, at, &identity_matrix, ROW_ROCKET, 150, nullptr);
    ASSERT_NE(id, 0);
    RocketData& r = *rocket_data(id);
    EXPECT_EQ(r.submunition_count, 9);
    EXPECT_EQ(r.submunition_index, ROCKET_SUBMUNITION_ROW);
    EXPECT_EQ(r.weapon.lifetime, (150 + 1000) * 10);
    EXPECT_EQ(where(id), (Vector{51200, 102400, 51250}));
    EXPECT_EQ(r.weapon.amobile.mobile.world.shape, get_shape(SUBMUNITION_ROCKET_SHAPE));
    send1(id, world_messages.kill);
    std::vector<int32_t> shells;
    for (int32_t s = 1; s < object_table_size(); ++s) {
        const ObjectRecord* record = object_record(s);
        if (record != nullptr && record->object_class == class_shell) shells.push_back(s);
    }
    ASSERT_EQ(shells.size(), 9u);
    for (const int32_t s : shells) {
        const WeaponData& shell = *weapon_instance(s);
        const int32_t* v = weapon_words(const_cast<WeaponData&>(shell)) + WEAPON_VELOCITY_WORD;
        EXPECT_TRUE(v[0] > -200 && v[0] <= 200 && v[1] >= 0 && v[1] < 200 && v[2] > -120 && v[2] <= 120);
        EXPECT_EQ(shell.firer, firer);
        EXPECT_EQ(shell.weapon_index, ROCKET_SUBMUNITION_ROW);
        // Released at the burst, one frame ahead along its velocity.
        EXPECT_EQ(where(s), (Vector{51200 + v[0], 102400 + v[1], 51250 + v[2]}));
    }
    EXPECT_EQ(send1(id, world_messages.kill), 0) << "bursts once";
}

TEST_F(RocketTest, ReleaseTakesItsSpreadOrTheDefault) {
    const int32_t source = make(target_, 0, 0, 0);
    loose_.push_back(source);
    const int32_t narrow[3] = {1, 1, 1};
    struct Case {
        const int32_t* spread;
        int32_t x, y, z;
    } const cases[] = {{nullptr, 50, 50, 100}, {narrow, 1, 1, 1}};
    for (const Case& c : cases) {
        kill_all_objects();
        for (int n = 0; n < 40; ++n) {
            ASSERT_EQ(release_submunitions(source, ROCKET_SUBMUNITION_ROW, c.spread, 1, 0), 1);
        }
        for (int32_t s = 1; s < object_table_size(); ++s) {
            const ObjectRecord* record = object_record(s);
            if (record == nullptr || record->object_class != class_shell || gone(s)) continue;
            const int32_t* v = velocity(s);
            EXPECT_TRUE(v[0] > -c.x && v[0] <= c.x && v[1] >= 0 && v[1] < c.y && v[2] > -c.z && v[2] <= c.z)
                << v[0] << " " << v[1] << " " << v[2];
        }
    }
    EXPECT_EQ(release_submunitions(source, 99, nullptr, 3, 0), 0) << "no such row";
    EXPECT_EQ(release_submunitions(0, ROCKET_SUBMUNITION_ROW, nullptr, 3, 0), 0) << "no object";
}

TEST_F(RocketTest, RocketDiesAtTheGroundWithABurst) {
    const int32_t at[3] = {51200, 20480, 51200};
    const int32_t id = launch_rocket(0, at, &DOWN, ROW_ROCKET, nullptr);
    const auto [end, flown] = fly_out(id);
    EXPECT_LT(flown, 200);
    EXPECT_LT(std::abs(end.y), 1024);
    EXPECT_FALSE(explosions().empty());
    EXPECT_TRUE(trail_puffs().size() > 0) << "a trail behind it";
}

TEST_F(RocketTest, StateRoundTripAndRefusedValues) {
    const int32_t at[3] = {51200, 102400, 51200};
    const int32_t id = launch_submunition_rocket(0, at, &identity_matrix, ROW_ROCKET, 10, nullptr);
    rocket_data(id)->motor_time = 123;
    const int32_t copy = state_round_trip(id, class_rocket);
    loose_.push_back(copy);
    const RocketData& r = *rocket_data(copy);
    EXPECT_EQ(r.motor_time, 123);
    EXPECT_EQ(r.submunition_count, 9);
    EXPECT_EQ(r.submunition_index, ROCKET_SUBMUNITION_ROW);
    EXPECT_EQ(r.weapon.weapon_index, ROW_ROCKET);
    // A motor beyond a launch's and a row outside the table are not taken.
    FileHandle* out = sfopen(data_path, "state.txt", "w");
    ASSERT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    sfclose(out);
    std::string text = test_files::read_file(temp_.path() / "data/state.txt");
    // The rocket's three values close the text.
    const size_t tail = text.rfind("123");
    ASSERT_NE(tail, std::string::npos) << text;
    text.replace(tail, std::string::npos, "99999\n9\n77\n");
    const int32_t bad = new_object(class_rocket);
    loose_.push_back(bad);
    ASSERT_NE(load_text(bad, text.substr(std::strlen("Rocket"))), 0);  // after the class name
    EXPECT_EQ(rocket_data(bad)->motor_time, ROCKET_MOTOR_MS);
    EXPECT_EQ(rocket_data(bad)->submunition_count, 0);
    EXPECT_EQ(load_text(bad, "1 2 3\n"), 0) << "cut short";
}

TEST_F(RocketTest, TrailWidthByAgeDetailAndRenderer) {
    struct Case {
        int32_t elapsed, detail, software, width;
    } const cases[] = {
        {0, 1, 0, 5 * 1024}, {49, 5, 0, 1024}, {49, 5, 1, 2048},
        {50, 1, 0, 13312 - 2048}, {50, 5, 0, 13312 - 5 * 2048}, {50, 3, 1, 26624 - 3 * 4096},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rocket_trail_width(c.elapsed, c.detail, c.software), c.width) << c.elapsed << " " << c.detail;
}

}  // namespace
}  // namespace weapons_test
