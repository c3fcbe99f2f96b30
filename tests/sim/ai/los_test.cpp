// Line of sight: cones, occlusion by the 3D view's shapes and the ground,
// the ground point along a ray, and radar lock under jamming.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/ai/los.h"
#include "sim/ai/radar_mix.h"
#include "sim/ai/threat.h"
#include "sim/ai/threat_local.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/objects_fixture.h"
#include "sim/terrain/terrain.h"
#include "support/graphics.h"

namespace {

using namespace objects_test;

// One metre is 1024 units, so the 100 m cell below is 100 x 1024 = 102400. Lengths in the cases
// are written as metres times M.
constexpr int32_t M = 1024;
constexpr int32_t CELL = 102400;              // 100 m samples
// The extra 40000 units put the point 40000 / 102400 = 0.39 of the way across its cell, so a line
// from here does not start on a terrain sample.
constexpr int32_t HERE = 100 * CELL + 40000;  // well inside the window

// A square of half side `half` across x and y, facing -z (towards an
// observer looking along +z), as a shape.
struct Panel {
    // The polygon and the shape hold the addresses of this object's own vectors, table and
    // polygon. A Panel therefore has to stay where it was built: a copy would still point into the
    // first one.
    std::vector<Vector> points;
    std::vector<int32_t> indices{0, 1, 2, 3};
    ShapePolygon polygon{};
    ShapePolygon* table[1]{};
    ViewShape shape{};
    explicit Panel(int32_t half) {
        points = {{-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}};
        polygon = {nullptr, 4, indices.data(), {0, 0, -4096}, nullptr};
        table[0] = &polygon;
        // The two corners reach one unit to either side of the flat square in z, so the box around
        // it has some depth.
        shape = {4, points.data(), 1, table, nullptr, {-half, -half, -1}, {half, half, 1}, 0, 2 * half};
    }
};

// The record and its switch are globals because answer_radar is a plain function that cannot reach
// the fixture. SetUp resets both before each test.
RadarRecord radar_record{};
int32_t radar_given = 1;
// Stands in for a host's own method: it answers the record's address as an integer, or 0 to play a
// host that has no radar.
intptr_t answer_radar(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    return radar_given ? reinterpret_cast<intptr_t>(&radar_record) : 0;
}

class LosTest : public ObjectsFixture {
protected:
    // Builds a flat world at height 0 with the viewer at HERE, then a class with the radar
    // methods. Tests that need other conditions change the globals afterwards, so whatever they
    // touch is put back to its default here.
    void SetUp() override {
        ObjectsFixture::SetUp();
        reset_terrain_window();
        // The grid is allocated only if there is none yet. An existing one may hold other heights,
        // which is why all samples are zeroed further down.
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.gap = 100;
        terrain.spacing = CELL;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = 0;
        test_graphics::reset_3d();
        init_view();
        Matrix m = identity_matrix;
        move_viewer({HERE, 0, HERE}, &m);
        radar_class_ = derive_class(class_a_world, "RadarHost");
        setup_radar(radar_class_);
        // The radar methods get at their record through this answer, so a class with radar needs
        // it as well as setup_radar.
        declare_method(radar_class_, "get_radar_addr", 1, answer_radar);
        radar_record = RadarRecord{};
        radar_given = 1;
        game_settings[GS_RADAR_JAMMING] = 0;
    }
    // The panels leave the view before it is cleared, and the objects are killed before the base
    // fixture takes down what they rest on.
    void TearDown() override {
        for (ViewElement* e : elements_) remove_view_element(e);
        clear_view();
        reset_terrain_window();
        retired().push_back(radar_class_);
        kill_all_objects();
        ObjectsFixture::TearDown();
    }
    int32_t thing(int32_t x, int32_t y, int32_t z, int32_t radius) {
        const int32_t id = make(mover_, x, y, z);
        world_data(id)->radius = radius;
        return id;
    }
    // A panel at the point, owned by `owner` (0: scenery).
    void panel(int32_t owner, int32_t x, int32_t y, int32_t z) {
        ViewElement* e = new_shape_instance(&panel_.shape, {x, y, z}, nullptr, 0, 0);
        ASSERT_NE(e, nullptr);
        e->owner = owner;
        elements_.push_back(e);
    }
    // Elements in the view point at this shape, so it has to outlive them. Half a side is 4 m: a
    // panel centred at a height of 10 m covers 6 m to 14 m and crosses a level line at 10 m.
    Panel panel_{4 * M};
    std::vector<ViewElement*> elements_;
    ClassRecord* radar_class_ = nullptr;
};

// The edge of the cone lies at 1.5 x 45 = 67.5 degrees, so 60 and 70 fall on either side of it.
// The range itself is already outside: 2000 m fails and 128 units less passes.
TEST(Cone, SixtyDegreesPassAndSeventyFailForFortyFive) {
    // This test runs without the fixture, so it has to fill the trigonometry tables itself.
    setup_trig_tables();
    struct Case {
        const char* what;
        double degrees;
        int32_t distance, range, inside;
    } cases[] = {
        {"dead ahead", 0, 1000 * M, 2000 * M, 1},
        {"60 degrees is within 1.5 x 45", 60, 1000 * M, 2000 * M, 1},
        {"70 degrees is beyond it", 70, 1000 * M, 2000 * M, 0},
        {"behind", 180, 1000 * M, 2000 * M, 0},
        {"exactly at range", 0, 2000 * M, 2000 * M, 0},
        {"just inside range", 0, 2000 * M - 128, 2000 * M, 1},
        {"far beyond 32-bit offsets", 0, 2000000 * M, 1000 * M, 0},
    };
    for (const Case& c : cases) {
        const double r = c.degrees * M_PI / 180;
        const Vector point{static_cast<int32_t>(std::lround(c.distance * std::sin(r))), 0,
                           static_cast<int32_t>(std::lround(c.distance * std::cos(r)))};
        // Only the far case moves the owner. Each offset is then 2,048,000,000 units, which still
        // fits 32 bits, but the distance of about 2.9 billion does not. The point lies at 45
        // degrees, inside the cone, so only the range can refuse it.
        const Vector owner{c.distance > 100000000 ? -c.distance : 0, 0, 0};
        EXPECT_EQ(in_view_cone(owner, point, &identity_matrix, 8190, c.range), c.inside) << c.what;
    }
}

TEST_F(LosTest, ShapesAndTheGroundBlockTheLine) {
    struct Case {
        const char* what;
        int32_t from_y;       // observer height
        int32_t vehicles;     // vehicles in between
        bool building;        // a shape of no object in between
        bool target_shape;    // the target's own shape in front of it
        int32_t range;
        int32_t clear;
    } cases[] = {
        {"nothing between", 10 * M, 0, false, false, 1000 * M, 1},
        {"the target's own shape", 10 * M, 0, false, true, 1000 * M, 1},
        {"under the terrain", -10 * M, 0, false, false, 1000 * M, 0},
        {"beyond the range", 10 * M, 0, false, false, 400 * M, 0},
        {"behind a building of no owner", 10 * M, 0, true, false, 1000 * M, 0},
        {"behind four vehicles", 10 * M, 4, false, false, 1000 * M, 1},
        {"behind five vehicles", 10 * M, 5, false, false, 1000 * M, 0},
    };
    for (const Case& c : cases) {
        // Panels of the previous case would block this one, so they leave the view first. Emptying
        // the list also keeps TearDown from removing them a second time. The objects themselves
        // stay until TearDown.
        for (ViewElement* e : elements_) remove_view_element(e);
        elements_.clear();
        const int32_t target = thing(HERE, 10 * M, HERE + 500 * M, 2 * M);
        // Vehicles stand every 50 m from 100 m on, so the fifth is at 300 m, still short of the
        // target at 500 m. Each panel belongs to an object of its own, unlike the building with
        // owner 0, which blocks alone.
        for (int i = 0; i < c.vehicles; ++i) panel(thing(HERE, 10 * M, HERE + (100 + 50 * i) * M, 2 * M), HERE, 10 * M, HERE + (100 + 50 * i) * M);
        if (c.building) panel(0, HERE, 10 * M, HERE + 300 * M);
        if (c.target_shape) panel(target, HERE, 10 * M, HERE + 498 * M);
        const int32_t from[3] = {HERE, c.from_y, HERE};
        EXPECT_EQ(los_clear(0, from, target, c.range, 0), c.clear) << c.what;
    }
    const int32_t target = thing(HERE, 10 * M, HERE + 500 * M, 2 * M);
    // The terrain starts at 0, so a negative x has no sample below it. The answer is then blocked,
    // as it is for an unknown target or a null position.
    const int32_t outside[3] = {-HERE, 10 * M, HERE};
    EXPECT_EQ(los_clear(0, outside, target, 1000 * M, 0), 0) << "no ground under the position";
    const int32_t from[3] = {HERE, 10 * M, HERE};
    EXPECT_EQ(los_clear(0, from, 999, 1000 * M, 0), 0) << "no target";
    EXPECT_EQ(los_clear(0, nullptr, target, 1000 * M, 0), 0);
}

// The observer's own shape blocks by how large it looks against the target.
TEST_F(LosTest, TheOwnShapeBlocksByApparentSize) {
    struct Case {
        const char* what;
        // The ratio compared is own radius x 4 x target distance / (target radius x panel
        // distance). In the second case that is 1 x 4 x 500 / (10 x 100) = 2, which passes. With a
        // 2.5 m target it is 8, which blocks unless mode is 1. The last case gives 768000 / 150000
        // = 5.12. A target radius of 0 would divide by zero and counts as blocked in either mode.
        int32_t own_radius, own_at, target_radius, distance, mode, clear;
    } cases[] = {
        {"closer than a metre", 1 * M, 0, 10 * M, 500 * M, 0, 0},
        {"small ahead of a large target", 1 * M, 100 * M, 10 * M, 500 * M, 0, 1},
        {"large against a small target", 1 * M, 100 * M, 2 * M + 512, 500 * M, 0, 0},
        {"the lenient mode lets it pass", 1 * M, 100 * M, 2 * M + 512, 500 * M, 1, 1},
        {"a target of no size", 1 * M, 100 * M, 0, 500 * M, 1, 0},
        // 50 m x 4 x 3000 m takes 40 bits: a ratio of exactly 4 passes.
        {"at range the ratio keeps its bits", 50 * M, 1500 * M, 100 * M, 3000 * M, 0, 1},
        {"at range, a ratio of 5 blocks", 64 * M, 1500 * M, 100 * M, 3000 * M, 0, 0},
    };
    for (const Case& c : cases) {
        for (ViewElement* e : elements_) remove_view_element(e);
        elements_.clear();
        const int32_t own = thing(HERE, 10 * M, HERE, c.own_radius);
        const int32_t target = thing(HERE, 10 * M, HERE + c.distance, c.target_radius);
        // A distance of 0 in the table stands for half a metre, the case closer than a metre.
        panel(own, HERE, 10 * M, HERE + (c.own_at != 0 ? c.own_at : M / 2));
        const int32_t from[3] = {HERE, 10 * M, HERE};
        // The range of 4000 m is more than the farthest target at 3000 m, so it never decides a
        // case.
        EXPECT_EQ(los_clear(own, from, target, 4000 * M, c.mode), c.clear) << c.what;
    }
}

TEST_F(LosTest, TerrainBlocksAtItsHundredMetreSamples) {
    Vector out{};
    const Vector from{HERE, 10 * M, HERE};
    const Vector to{HERE, -50 * M, HERE + 150 * M};
    // 100 m along the line's approximate length: 150 m + 60 m / 4.
    const int32_t len = 150 * M + 60 * M / 4;
    // The line is 165 m long by the approximation, so the only sample is 100 / 165 of the way
    // along. Its height is 10240 - 37236 = -26996 units, below the ground at 0.
    EXPECT_EQ(terrain_blocks_los(from, to, 1, &out), 1);
    // The product 153600 x 102400 is past 32 bits, hence the 64-bit factor.
    EXPECT_EQ(out.z, HERE + int64_t{150 * M} * 102400 / len) << "one sample, 100 m from the start";
    EXPECT_EQ(out.y, 10 * M - int64_t{60 * M} * 102400 / len);
    // The length is now 150 + 15 / 4 = 153.75 m and the sample lies about 0.24 m above the ground.
    // What happens after the last whole step is not looked at.
    EXPECT_EQ(terrain_blocks_los(from, {HERE, -5 * M, HERE + 150 * M}, 1, &out), 0)
        << "under the ground only past the last sample";
    EXPECT_EQ(terrain_blocks_los(from, to, 0, &out), 0) << "disabled";
    EXPECT_EQ(terrain_blocks_los(from, from, 1, nullptr), 0);
    // Here 95 + 15 / 4 = 98.75 m is less than one step, so no sample is taken. The output pointer
    // may be null when nothing is hit.
    EXPECT_EQ(terrain_blocks_los(from, {HERE, -5 * M, HERE + 95 * M}, 1, nullptr), 0) << "no whole step";
}

// The ray goes in 100 m steps until a point is at or below the ground, steps back once and goes on
// finely. In the first case six fine steps leave y at 51200 - 49152 = 2048 and the seventh gives
// -6144, the point returned. A start below the ground hits at once, so the step back puts the
// result behind it.
TEST_F(LosTest, RayGroundHitFindsTheFirstPointAtOrBelowTheGround) {
    struct Case {
        const char* what;
        Vector start, direction;
        int32_t range;
        Vector out;
    } cases[] = {
        {"down at 45 degrees: coarse, back, then 10 m steps", {HERE, 50 * M, HERE}, {0, -4096, 4096}, 4000 * M,
         {HERE, 50 * M - 7 * 8192, HERE + 7 * 8192}},
        {"no ground within the range: its end", {HERE, 1000 * M, HERE}, {0, 0, 4096}, 4000 * M,
         {HERE, 1000 * M, HERE + 40 * CELL}},
        {"from below: one coarse step behind the start", {HERE, -10 * M, HERE}, {0, 0, 4096}, 4000 * M,
         {HERE, -10 * M, HERE - CELL}},
        {"no direction: the start", {HERE, 50 * M, HERE}, {0, 0, 0}, 4000 * M, {HERE, 50 * M, HERE}},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output left unwritten shows up as a failure.
        Vector out{-1, -1, -1};
        ray_ground_hit(c.start, c.direction, &out, c.range);
        EXPECT_EQ(out.x, c.out.x) << c.what;
        EXPECT_EQ(out.y, c.out.y) << c.what;
        EXPECT_EQ(out.z, c.out.z) << c.what;
    }
}

// The jammer stands at HERE with its nose along +z and the radar is placed around it. Easy jamming
// widens the denied angle: 120 degrees is still denied, while 70 is free without it. Without a
// radar record the lock is granted.
TEST_F(LosTest, AJammerFacingTheRadarDeniesTheLock) {
    const Symbol* lock = getsym("can_get_radar_lock");
    struct Case {
        const char* what;
        double degrees;  // of the radar off the jammer's nose
        int32_t distance, easy, radar, result;
    } cases[] = {
        {"dead ahead", 0, 1000 * M, 0, 1, 0},
        {"60 degrees", 60, 1000 * M, 0, 1, 0},
        {"70 degrees", 70, 1000 * M, 0, 1, 1},
        {"120 degrees with easy jamming", 120, 1000 * M, 1, 1, 0},
        {"140 degrees with easy jamming", 140, 1000 * M, 1, 1, 1},
        {"beyond 2000 m", 0, 2100 * M, 0, 1, 1},
        {"a host without a radar", 0, 1000 * M, 0, 0, 1},
    };
    for (const Case& c : cases) {
        game_settings[GS_RADAR_JAMMING] = c.easy ? GS_EASY : 0;
        radar_given = c.radar;
        const double r = c.degrees * M_PI / 180;
        const int32_t jammer = thing(HERE, 10 * M, HERE, 2 * M);
        const int32_t host = make(radar_class_, HERE + static_cast<int32_t>(std::lround(c.distance * std::sin(r))),
                                  10 * M, HERE + static_cast<int32_t>(std::lround(c.distance * std::cos(r))));
        // The verdict comes back through this address and the return value is separate: the host's
        // id, or 1 if the radar or the target has no data. Starting at -1 shows a verdict that was
        // never written.
        int32_t result = -1;
        const intptr_t answer = send3(host, lock, jammer, reinterpret_cast<intptr_t>(&result));
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(answer, c.radar ? host : 1) << c.what;
    }
    radar_given = 1;
    const int32_t host = make(radar_class_, HERE, 10 * M, HERE);
    int32_t result = -1;
    EXPECT_EQ(send3(host, lock, 999, reinterpret_cast<intptr_t>(&result)), 1) << "a target of no data";
    EXPECT_EQ(result, 1);
}

TEST_F(LosTest, NewLosSeesTheNearestEnemyStraightAheadInClearSight) {
    // The blocks and the threat lists have to exist before an object is filed, since filing enters
    // it by block and side.
    setup_world_blocks(1);
    make_world_blocks(-1);
    make_threat_lists();
    // The light level is a global shared with other tests, so it is kept here and put back at the
    // end.
    const int32_t light = tod.light_level;
    const auto filed = [&](int32_t side, int32_t x, int32_t z) {
        const int32_t id = thing(x, 10 * M, z, 2 * M);
        common_record(id)->side = side;
        add_obj_to_block(id, get_block_index(x, z), side);
        return id;
    };
    const int32_t observer = filed(2, HERE, HERE);
    const int32_t enemy = filed(1, HERE, HERE + 1000 * M);
    // At about 632 m this enemy is nearer than the one ahead, so a choice by distance alone would
    // pick the wrong one.
    filed(1, HERE + 200 * M, HERE + 600 * M);  // 18 degrees off the nose
    filed(2, HERE, HERE + 300 * M);            // a friend ahead is no target
    ASSERT_EQ(list_count(get_threat_side1_list()), 2);
    const int32_t at[3] = {HERE, 10 * M, HERE};
    struct Case {
        const char* what;
        int32_t light, debug, side, seen;
    } cases[] = {
        {"in daylight", 256, 0, 2, enemy},
        {"at night 500 m of sight", 16, 0, 2, 0},
        {"the debug switch", 256, 1, 2, 0},
        {"a neutral sees nothing", 256, 0, 0, 0},
    };
    for (const Case& c : cases) {
        tod.light_level = c.light;
        los_debug_switch = c.debug;
        common_record(observer)->side = c.side;
        EXPECT_EQ(new_los(at, &identity_matrix, observer), c.seen) << c.what;
    }
    los_debug_switch = 0;
    tod.light_level = light;
    empty_threat_lists();
    free_world_blocks(-1);
}

TEST_F(LosTest, RadarRecordInitialisesSavesAndLoads) {
    const int32_t host = make(radar_class_, HERE, 0, HERE);
    EXPECT_EQ(send3(host, getsym("initialise_radar"), 3072000, 100), host);
    EXPECT_EQ(radar_record.active, 1);
    EXPECT_EQ(radar_record.first, 3072000);
    EXPECT_EQ(radar_record.second, 100);
    EXPECT_EQ(radar_record.second_again, 100);
    EXPECT_EQ(radar_record.last_flag, 1);
    FileHandle* out = sfopen(data_path, "radar.txt", "w");
    EXPECT_EQ(send2(host, getsym("save_radar_state"), reinterpret_cast<intptr_t>(out)), host);
    sfclose(out);
    // The record is wiped between saving and loading, so the values checked below can only come
    // from the file.
    radar_record = RadarRecord{};
    FileHandle* in = sfopen(data_path, "radar.txt", "r");
    EXPECT_EQ(send2(host, getsym("load_radar_state"), reinterpret_cast<intptr_t>(in)), host);
    sfclose(in);
    EXPECT_EQ(radar_record.first, 3072000);
    EXPECT_EQ(radar_record.last_flag, 1);
    EXPECT_EQ(send1(host, getsym("update_radar")), host);

    // Without a record each of these methods ends the program. EXPECT_EXIT runs the call in a
    // child process, so the test goes on. The patterns follow the messages letter for letter, the
    // odd spelling included.
    radar_given = 0;
    EXPECT_EXIT(send3(host, getsym("initialise_radar"), 1, 2), fatal_exit, "error in inialise_radar");
    EXPECT_EXIT(send2(host, getsym("save_radar_state"), 0), fatal_exit, "error in save_radar");
    EXPECT_EXIT(send2(host, getsym("load_radar_state"), 0), fatal_exit, "error in load_radar");
}

TEST_F(LosTest, TheRadarDisplayListEmptiesAtMissionEnd) {
    // The list takes bare ids; no objects are made for 5 and 6 here.
    add_radar_heli(5);
    add_radar_heli(6);
    EXPECT_EQ(radar_heli_count(), 2);
    free_radar_helis();
    EXPECT_EQ(radar_heli_count(), 0);
}

}  // namespace
