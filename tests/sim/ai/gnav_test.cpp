// The ground vehicles' planner: texels of world positions, the map round a
// vehicle, paths laid by the line walker along walls, and the corners a
// vehicle steers at. Walls are drawn as pictures of texels ('#' blocked),
// +z up the page, with the vehicle's texel at (0, 0) marked 'V'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dunmoss/runtime/fatal.h"
#include "sim/ai/gnav.h"
#include "sim/ai/threat_fixture.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"
#include "support/files.h"
#include "tools/terrainmake/tile_write.h"

namespace gnav_test {
namespace {

using Texel = std::pair<int32_t, int32_t>;
// Shared by the whole file: draw_walls and the tests fill it and wall_at reads it. The keys are
// world texels, not cells of the map, so they stay valid when the map moves.
std::set<Texel> walls;
// Counts the questions put to wall_at, which shows whether the map answered from what it had
// stored.
int asked = 0;

// Takes the place of the real ground test through gnav_blocked_test. A texel not in the set is
// free, so the ground outside a picture is open without end.
int32_t wall_at(int32_t x, int32_t z) {
    ++asked;
    return walls.count({x, z}) != 0 ? 1 : 0;
}

// Replaces the walls by those of a picture. The vehicle must be found before a wall can be placed
// relative to it, hence two passes. In {"#..", ".V."} top is 1 and V gives vx = 1, vz = 0, so the
// '#' in row 0, column 0 becomes texel (-1, 1). Without a V, the left end of the bottom row is
// texel (0, 0).
void draw_walls(const std::vector<std::string>& rows) {
    walls.clear();
    int vx = 0, vz = 0;
    const int top = static_cast<int>(rows.size()) - 1;
    for (int r = 0; r <= top; ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
            if (rows[r][c] == 'V') vx = c, vz = top - r;
    for (int r = 0; r <= top; ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
            if (rows[r][c] == '#') walls.insert({c - vx, top - r - vz});
}

// With texels of 6144 units, texel 0 gives 3072, texel 1 gives 9216 and texel -1 gives -3072.
int32_t centre(int32_t texel) { return texel * TMAP_TEXEL_SIZE + TMAP_TEXEL_SIZE / 2; }

// Queue entries are cells of the map, so the origin is added to get world texels: cell (3, 3) on a
// map with origin (-3, -3) is texel (0, 0). The order is that of the queue, from the vehicle
// onward.
std::vector<Texel> path_of(const Tmap& map) {
    std::vector<Texel> path;
    for (int32_t i = 0; i < tmap_queue_count(&map); ++i) {
        const TmapEntry e = tmap_queue_entry(&map, i);
        path.push_back({map.origin_x + e.x, map.origin_z + e.z});
    }
    return path;
}

// Paths are compared as text so that a failure prints both in full.
std::string text_of(const std::vector<Texel>& path) {
    std::string s;
    for (const auto& [x, z] : path) s += "(" + std::to_string(x) + "," + std::to_string(z) + ")";
    return s;
}

const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

class GnavTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test function is a global pointer, so the real one is kept here and put back in
        // TearDown. Otherwise later tests in the same program would still ask the drawn walls.
        saved_ = gnav_blocked_test;
        gnav_blocked_test = wall_at;
        walls.clear();
        asked = 0;
        init_tmap(&map_, TMAP_TEXEL_SIZE);
    }
    void TearDown() override { gnav_blocked_test = saved_; }
    // Plans from the centre of texel (0, 0) toward the centre of the texel.
    int32_t plan_to(int32_t gx, int32_t gz) {
        // The first three numbers are the vehicle's position and the last three the goal, as world
        // coordinates in the order x, y, z.
        return shift_tmapqueue(&map_, centre(0), 0, centre(0), centre(gx), 0, centre(gz));
    }
    Tmap map_{};
    TexelBlockedTest saved_ = nullptr;
};

// From 0 up the texel is the quotient by 6144. Below 0 it is the quotient rounded toward zero,
// less one: -1 gives 0 - 1 = -1, and -6144 gives -1 - 1 = -2. So texel 0 does not spill over to
// the negative side, and the extreme values show that nothing overflows.
TEST(GnavTexels, WorldCoordinatesToTexelsAndBack) {
    struct Case {
        int32_t world, texel;
    };
    const Case cases[] = {{0, 0},       {6143, 0},      {6144, 1},       {-1, -1},         {-6143, -1},
                          {-6144, -2},  {-12287, -2},   {-12288, -3},    {INT32_MAX, 349525}, {INT32_MIN + 1, -349526}};
    for (const Case& c : cases) EXPECT_EQ(world_to_texel(c.world), c.texel) << c.world;
    // The centre of a texel must lead back to that texel on both sides of zero, since the
    // planner's positions are converted in both directions.
    for (int32_t t = -4; t <= 4; ++t) EXPECT_EQ(world_to_texel(texel_centre(t)), t) << t;
    EXPECT_EQ(texel_centre(-1), -3072);
}

TEST(GnavTexels, NewMapAndItsTexelSize) {
    Tmap map{};
    // A leftover value, to show that init_tmap clears the origin instead of keeping what was
    // there.
    map.origin_x = 9;
    init_tmap(&map, TMAP_TEXEL_SIZE);
    EXPECT_EQ(map.size, 7);
    EXPECT_EQ(map.texel_size, 6144);
    EXPECT_EQ(map.centre_offset, 3);
    EXPECT_EQ(map.origin_x, 0);
    for (int32_t v : map.texels) EXPECT_EQ(v, TEXEL_UNKNOWN);
    EXPECT_EXIT(init_tmap(&map, 4096), fatal_exit, "system only been tested for 6 size texels");
    map.size = 10;
    EXPECT_EXIT(draw_tmap_debug(&map, 0, 0), fatal_exit, "draw_tmap_debug cant draw a map of 10");
}

TEST_F(GnavTest, TexelsAreAskedOnceAndOffTheMapIsZero) {
    draw_walls({"#..", ".V."});
    // With this origin, cell (2, 4) is world texel (-1, 1), the drawn wall, and cell (3, 3) is the
    // vehicle's own texel.
    map_.origin_x = map_.origin_z = -3;
    EXPECT_EQ(get_texel_value(&map_, 2, 4), TEXEL_BLOCKED);
    EXPECT_EQ(get_texel_value(&map_, 3, 3), TEXEL_FREE);
    EXPECT_EQ(get_texel_value(&map_, 2, 4), TEXEL_BLOCKED);
    // Three reads but two questions: the second read of cell (2, 4) came from the map. The four
    // cells just outside the map leave the count as it is.
    EXPECT_EQ(asked, 2);
    for (const Texel& off : std::vector<Texel>{{-1, 0}, {0, -1}, {7, 3}, {3, 7}})
        EXPECT_EQ(get_texel_value(&map_, off.first, off.second), TEXEL_OFF);
    EXPECT_EQ(asked, 2);
    EXPECT_EXIT(set_texel_value(&map_, 7, 0, TEXEL_FREE), fatal_exit, "off square array set_texel_value");
}

TEST_F(GnavTest, MapShiftsKeepWhatIsKnown) {
    struct Case {
        int32_t dx, dz;
    };
    // Six is the largest step accepted on a map of seven cells, and a shift of (6, 6) keeps a
    // single cell: old (6, 6) becomes new (0, 0). A shift of nothing must change nothing.
    for (const Case c : {Case{1, -2}, Case{-3, 0}, Case{6, 6}, Case{0, 0}}) {
        // Since a row has seven cells, an odd number, this pattern alternates along x and along z.
        // A shift wrong by one cell in one direction therefore shows up as the opposite value.
        for (int32_t i = 0; i < TMAP_TEXELS; ++i) map_.texels[i] = i % 2 == 0 ? TEXEL_FREE : TEXEL_BLOCKED;
        const Tmap before = map_;
        tmap_shift(&map_, c.dx, c.dz);
        EXPECT_EQ(map_.origin_x, before.origin_x + c.dx);
        EXPECT_EQ(map_.origin_z, before.origin_z + c.dz);
        for (int32_t z = 0; z < TMAP_SIZE; ++z)
            for (int32_t x = 0; x < TMAP_SIZE; ++x) {
                // The cell of the old map that covers the same ground. For a shift of (1, -2), new
                // cell (0, 2) comes from old (1, 0), while new (0, 0) would come from (1, -2), off
                // the old map, and must be unknown.
                const int32_t ox = x + c.dx, oz = z + c.dz;
                const bool kept = ox >= 0 && ox < TMAP_SIZE && oz >= 0 && oz < TMAP_SIZE;
                EXPECT_EQ(map_.texels[x + z * TMAP_SIZE], kept ? before.texels[ox + oz * TMAP_SIZE] : TEXEL_UNKNOWN)
                    << c.dx << "," << c.dz << " at " << x << "," << z;
            }
    }
    EXPECT_EXIT(tmap_shift(&map_, 7, 0), fatal_exit, "tmap_shift dont cope with big shifts yet");
    EXPECT_EXIT(tmap_shift(&map_, 0, -7), fatal_exit, "tmap_shift dont cope with big shifts yet");
}

TEST_F(GnavTest, PlanningFromAfarForgetsTheMapAndNearKeepsIt) {
    ASSERT_EQ(plan_to(0, 10), 1);
    // The first plan walked texels (0, 0) to (0, 3). Putting a wall there afterwards tells a
    // stored answer from a new question.
    walls.insert({0, 1});  // known free already: the moved map keeps that
    ASSERT_EQ(shift_tmapqueue(&map_, centre(1), 0, centre(0), centre(0), 0, centre(10)), 1);
    EXPECT_EQ(map_.origin_x, -2);
    // The vehicle moved by one texel, so the origin is (-2, -3) and world column 0 is cell column
    // 2. The row is z + 3, as the origin did not move along z.
    for (int32_t z = 0; z <= 3; ++z) EXPECT_EQ(map_.texels[2 + (z + 3) * TMAP_SIZE], TEXEL_FREE) << z;
    ASSERT_EQ(shift_tmapqueue(&map_, centre(40), 0, centre(-40), centre(40), 0, centre(-30)), 1);
    EXPECT_EQ(map_.origin_x, 37);
    EXPECT_EQ(map_.origin_z, -43);
    int32_t unknown = 0;
    for (int32_t v : map_.texels) unknown += v == TEXEL_UNKNOWN;
    // At the new place the map holds no more than the few texels this plan asked about, out of 49.
    // Answers carried over from the old place would lower the number.
    EXPECT_GT(unknown, 40);
}

// The digits are directions: 0 is +z, 1 is +x, 2 is -z and 3 is -x, with no diagonal steps. Toward
// (3, 1) the walker goes "1110", three steps in x and one in z. When both distances are equal, the
// z step comes first, as in "0101".
TEST_F(GnavTest, LineWalker) {
    struct Case {
        Texel from, to;
        std::string steps;  // directions of the first steps
    };
    const Case cases[] = {
        {{0, 0}, {0, 5}, "00000"},  {{0, 0}, {3, 1}, "1110"},  {{0, 0}, {-2, -2}, "2323"},
        {{0, 0}, {1, -4}, "22221"}, {{5, 5}, {2, 5}, "333"},   {{0, 0}, {2, 2}, "0101"},
    };
    for (const Case& c : cases) {
        stepper_init(&map_, c.from.first, c.from.second, c.to.first, c.to.second);
        std::string steps;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // stepper_next names the direction and stepper_advance then takes the step. Both are
            // needed in this order to walk the line.
            steps += static_cast<char>('0' + stepper_next(&map_));
            stepper_advance(&map_);
        }
        EXPECT_EQ(steps, c.steps) << c.to.first << "," << c.to.second;
    }
    const Tmap before = map_;
    stepper_init(&map_, 4, 4, 4, 4);
    EXPECT_EQ(map_.major_direction, before.major_direction) << "from a texel to itself the walker is unchanged";
    EXPECT_EQ(map_.error, before.error);
}

// A path through walls: the answer, the chosen side and the texels.
TEST_F(GnavTest, PathsAlongWalls) {
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        Texel goal;
        // The answer is 1 for a usable path and 0 when the vehicle is stuck. The side is -1 when
        // no wall was followed, 0 for going round on the left and 1 for the right.
        int32_t answer, side;
        std::vector<Texel> path;
    };
    // The map reaches three texels from the vehicle, so a path in the open ends at z = 3 though
    // the goal is at z = 10. In the first wall case the wall covers (-1, 2) to (1, 2): the path
    // goes up to (0, 1), left to (-2, 1), and then up past the wall's end. The last case ends
    // because of its length, not at an edge.
    const Case cases[] = {
        {"open ground: a straight line to the map's edge", {".V."}, {0, 10}, 1, -1, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"goal on the map", {".V."}, {2, 2}, 1, -1, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {"wall across the line, round its left", {"###", "...", ".V."}, {0, 10}, 1, 0,
         {{0, 0}, {0, 1}, {-1, 1}, {-2, 1}, {-2, 2}, {-2, 3}}},
        {"wall reaching further left: round its right", {"####.", ".....", "..V.."}, {0, 10}, 1, 1,
         {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 2}, {2, 3}}},
        {"pocket: back out and round", {".###.", ".#V#.", "....."}, {0, 10}, 1, 0,
         {{0, 0}, {0, -1}, {-1, -1}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-2, 3}}},
        {"walled in on four sides", {".#.", "#V#", ".#."}, {0, 10}, 0, 0, {{0, 0}}},
        {"a room: round it once, the loop blocked, then stuck", {"#####", "#...#", "#.V.#", "#####"}, {0, 10}, 0, 0,
         {{0, 0}, {1, 0}, {1, 1}}},
        {"a larger room: round it until nine texels", {"#######", "#.....#", "#..V..#", "#.....#", "#######"},
         {0, 10}, 1, 0, {{0, 0}, {0, 1}, {-1, 1}, {-2, 1}, {-2, 0}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}}},
    };
    for (const Case& c : cases) {
        draw_walls(c.picture);
        // The map remembers the texels it has asked about, so without a new one the walls of the
        // previous picture would count in this case.
        init_tmap(&map_, TMAP_TEXEL_SIZE);
        EXPECT_EQ(plan_to(c.goal.first, c.goal.second), c.answer) << c.what;
        EXPECT_EQ(map_.wall_side, c.side) << c.what;
        EXPECT_EQ(text_of(path_of(map_)), text_of(c.path)) << c.what;
        for (const Texel& t : path_of(map_)) EXPECT_EQ(walls.count(t), 0u) << c.what << " never in a wall";
    }
}

// Once past the wall the walker is aimed afresh at the goal. Its line starts at (-2, 2), so it has
// 10 - 2 = 8 texels to go in +z, the major direction 0, and 2 in x. The turn count and the free
// flag are back at 0.
TEST_F(GnavTest, AfterTheWallTheWalkerHeadsForTheGoalAgain) {
    draw_walls({"###", "...", ".V."});
    ASSERT_EQ(plan_to(0, 10), 1);
    EXPECT_EQ(map_.turn_count, 0);
    EXPECT_EQ(map_.free_flag, 0);
    EXPECT_EQ(map_.major_direction, 0);
    EXPECT_EQ(map_.major_length, 8) << "from (-2, 2) to (0, 10)";
    EXPECT_EQ(map_.minor_length, 2);
}

// The room is three texels wide and two deep. Following the wall leads from (0, 0) over (0, 1),
// (-1, 1) and (-1, 0) back to (0, 0). The three texels in between are then marked blocked and
// dropped from the path, which goes on to (1, 0) and (1, 1) and finds no way further.
TEST_F(GnavTest, ALoopIsBlockedAndThePathGoesOnFromTheRepeatedTexel) {
    draw_walls({"#####", "#...#", "#.V.#", "#####"});
    ASSERT_EQ(plan_to(0, 10), 0);
    EXPECT_EQ(text_of(path_of(map_)), "(0,0)(1,0)(1,1)");
    // Reads the stored cell directly by world texel, so the check itself puts no question to
    // wall_at. The texel must lie on the map, as there is no range check.
    const auto value = [this](int32_t x, int32_t z) {
        return map_.texels[(x - map_.origin_x) + (z - map_.origin_z) * TMAP_SIZE];
    };
    // This ground is free in the picture; the mark exists in the planner's map alone and keeps the
    // path from going round again.
    for (const Texel& t : std::vector<Texel>{{0, 1}, {-1, 1}, {-1, 0}})
        EXPECT_EQ(value(t.first, t.second), TEXEL_BLOCKED) << "loop texel " << t.first << "," << t.second;
    EXPECT_EQ(value(0, 0), TEXEL_FREE) << "the repeated texel stays free";
}

TEST_F(GnavTest, GoalInsideABuildingMovesToTheNearestFreeTexel) {
    struct Case {
        std::vector<std::string> picture;  // the goal texel is (0, 5) from the vehicle
        Texel goal_texel;
        bool goal_point_moved;
    };
    // In the first picture the goal is free and stays. In the second its texel is a wall and the
    // one above, (0, 6), is taken, but the goal point keeps its exact place. In the third the goal
    // lies in the middle of a block of nine, the search gets to (-1, 7), and the point moves to
    // that texel's centre with y = 0.
    const Case cases[] = {
        {{"...", ".G.", "...", "...", "...", "...", ".V."}, {0, 5}, false},
        {{"...", ".#.", "...", "...", "...", "...", ".V."}, {0, 6}, false},
        {{"###", "###", "###", "...", "...", "...", ".V."}, {-1, 7}, true},
    };
    for (const Case& c : cases) {
        draw_walls(c.picture);
        init_tmap(&map_, TMAP_TEXEL_SIZE);
        // Off the centre of the texel, with 55 for the height, so that a point left alone can be
        // told from one moved to a centre.
        const int32_t gx = centre(0) + 100, gz = centre(5) + 200;
        ASSERT_EQ(shift_tmapqueue(&map_, centre(0), 0, centre(0), gx, 55, gz), 1);
        EXPECT_EQ(map_.goal_texel_x, c.goal_texel.first);
        EXPECT_EQ(map_.goal_texel_z, c.goal_texel.second);
        EXPECT_EQ(at_goal_texel(&map_, c.goal_texel.first, c.goal_texel.second), 1);
        EXPECT_EQ(at_goal_texel(&map_, 0, 5), (c.goal_texel == Texel(0, 5)) ? 1 : 0);
        const Vector expected = c.goal_point_moved ? Vector{centre(c.goal_texel.first), 0, centre(c.goal_texel.second)}
                                                   : Vector{gx, 55, gz};
        EXPECT_EQ(map_.goal_x, expected.x);
        EXPECT_EQ(map_.goal_y, expected.y);
        EXPECT_EQ(map_.goal_z, expected.z);
    }
}

TEST_F(GnavTest, NoFreeTexelNearTheGoalOrAroundTheVehicle) {
    // The goal (0, 60) has walls for 30 texels to the left, right and above and 49 below, so the
    // nearest free ground is 31 texels off.
    for (int32_t x = -30; x <= 30; ++x)
        for (int32_t z = 11; z <= 90; ++z) walls.insert({x, z});
    EXPECT_EQ(plan_to(0, 60), 0) << "the spiral round the goal finds nothing within 48 texels";
    walls.clear();
    // Blocks the whole map of seven by seven round the vehicle, its own texel included. Opening
    // (-2, 3) afterwards leaves one place where a path can start.
    for (int32_t x = -3; x <= 3; ++x)
        for (int32_t z = -3; z <= 3; ++z) walls.insert({x, z});
    init_tmap(&map_, TMAP_TEXEL_SIZE);
    EXPECT_EQ(plan_to(0, 10), 0) << "no free texel on the map";
    walls.erase({-2, 3});
    // A new map is needed after the wall is taken away, as the old one still holds that texel as
    // blocked.
    init_tmap(&map_, TMAP_TEXEL_SIZE);
    plan_to(0, 10);
    ASSERT_GE(tmap_queue_count(&map_), 1);
    EXPECT_EQ(text_of({path_of(map_)[0]}), "(-2,3)") << "the nearest free texel by the spiral starts the path";
}

// The answer is the number of points to steer at. Round the wall they are the texels where the
// path turns, (0, 1) and (-2, 1). On a straight path the newest texel comes first and then the
// goal itself. At the goal both vectors hold the goal and the answer is 1.
TEST_F(GnavTest, CornersToSteerAt) {
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        Texel goal;
        int32_t answer;
        Texel first, second;  // texels, or the goal
    };
    const Texel goal{0, 10};
    const Case cases[] = {
        {"at the goal: no corner", {".V."}, {0, 0}, 1, {0, 0}, {0, 0}},
        {"straight: the newest texel and the goal", {".V."}, goal, 2, {0, 3}, goal},
        {"round a wall: two corners", {"###", "...", ".V."}, goal, 2, {0, 1}, {-2, 1}},
    };
    for (const Case& c : cases) {
        draw_walls(c.picture);
        init_tmap(&map_, TMAP_TEXEL_SIZE);
        plan_to(c.goal.first, c.goal.second);
        // Filled with 1 so that a vector the call did not write fails the checks.
        Vector first{1, 1, 1}, second{1, 1, 1};
        EXPECT_EQ(get_next_waypoints(&map_, &first, &second), c.answer) << c.what;
        EXPECT_EQ(first.x, centre(c.first.first)) << c.what;
        EXPECT_EQ(first.z, centre(c.first.second)) << c.what;
        EXPECT_EQ(second.x, centre(c.second.first)) << c.what;
        EXPECT_EQ(second.z, centre(c.second.second)) << c.what;
        EXPECT_EQ(first.y, 0) << c.what;
    }
    // Equal head and tail mean an empty queue. Asking for corners then stops the program, so a
    // path must have been planned first.
    map_.head = map_.tail;
    Vector a{}, b{};
    EXPECT_EXIT(get_next_waypoints(&map_, &a, &b), fatal_exit, "find_corners empty Q !!!");
}

TEST_F(GnavTest, MovingOnAlongThePath) {
    ASSERT_EQ(plan_to(0, 10), 1);
    // Away from the centre but still inside the path's second texel: x is 2072, in texel 0, and z
    // is 11216, in texel 1.
    const Vector on_second{centre(0) - 1000, 0, centre(1) + 2000};
    ASSERT_EQ(advance_tmapqueue(&map_, &on_second), 1);
    // The texel left behind is dropped, and the map, now reaching to z = 4, has room for one more
    // at the far end.
    EXPECT_EQ(text_of(path_of(map_)), "(0,1)(0,2)(0,3)(0,4)");
    EXPECT_EQ(map_.origin_z, -2) << "the map is centred on the vehicle's texel";
    const Vector off_path{centre(1), 0, centre(1)};
    // Texel (1, 1) is not on the path. The answer 0 tells the caller to plan again, and neither
    // path nor map is half changed.
    EXPECT_EQ(advance_tmapqueue(&map_, &off_path), 0);
    EXPECT_EQ(text_of(path_of(map_)), "(0,1)(0,2)(0,3)(0,4)") << "unchanged";
}

TEST_F(GnavTest, PlanningFromNegativeCoordinates) {
    // The vehicle stands just below and left of the world's origin: its
    // texel is (-1, -1), not (0, 0).
    ASSERT_EQ(shift_tmapqueue(&map_, -1, 0, -6143, -1, 0, 6 * 6144), 1);
    // The vehicle's texel less the centre offset: -1 - 3 = -4 on both axes.
    EXPECT_EQ(map_.origin_x, -4);
    EXPECT_EQ(map_.origin_z, -4);
    EXPECT_EQ(text_of(path_of(map_)), "(-1,-1)(-1,0)(-1,1)(-1,2)");
    const Vector on_first{-6144, 0, -6144};
    EXPECT_EQ(advance_tmapqueue(&map_, &on_first), 0) << "world -6144 is texel -2";
}

}  // namespace

namespace {

// Adds a directory for saving and loading to the planner's fixture. SetUp calls the base first, so
// the drawn walls are in place, and TearDown ends with the base, which puts the real test function
// back.
class GnavStateTest : public GnavTest {
protected:
    void SetUp() override {
        GnavTest::SetUp();
        path_ = test_files::set_up_file_path(temp_.path(), "state");
        ASSERT_NE(path_, nullptr);
    }
    void TearDown() override {
        fileio_tidyup();
        GnavTest::TearDown();
    }
    std::string saved_text(const Tmap& map) {
        FileHandle* out = sfopen(path_, "tmap.txt", "w");
        EXPECT_EQ(save_tmap(&map, out), 1);
        // The file is read back by another route on the next line, so it must be closed first for
        // the text to be complete on disk.
        sfclose(out);
        std::string text = test_files::read_file(temp_.path() / "state" / "tmap.txt");
        std::erase(text, '\r');  // line ends of a binary handle
        return text;
    }
    // Returns what load_tmap answered, 1 for a record taken and 0 for one refused. The handle is
    // closed in both cases, so the many refusals leave none open.
    int32_t load_text(const std::string& text, Tmap* map) {
        test_files::write_file(temp_.path() / "state" / "in.txt", text);
        FileHandle* in = sfopen(path_, "in.txt", "r");
        const int32_t r = load_tmap(map, in);
        sfclose(in);
        return r;
    }
    test_files::TempDir temp_{"gnav_state"};
    FilePath* path_ = nullptr;
};

// The n-th value line of a saved record replaced.
std::string with_line(const std::string& text, int line, const std::string& value) {
    // After the loop this is the start of the wanted line, counted from 0. The replaced part ends
    // before the next line end, which is kept, so the number of lines stays the same. The line
    // must exist: a failed find gives npos, and adding 1 wraps to the start of the text.
    size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at) + value + text.substr(text.find('\n', at));
}

TEST_F(GnavStateTest, RoundTripAndRefusals) {
    draw_walls({"###", "...", ".V."});
    ASSERT_EQ(plan_to(0, 10), 1);
    const std::string text = saved_text(map_);
    // The goal is the centre of texel (0, 10): x = 3072 and z = 10 * 6144 + 3072 = 64512.
    EXPECT_NE(text.find("\n3072 0 64512\n"), std::string::npos) << "the goal on one line";
    Tmap back{};
    ASSERT_EQ(load_text(text, &back), 1);
    // Saving the loaded map must give the same text, which covers every stored value without
    // naming the fields. The steering points after it show that the loaded queue can be used.
    EXPECT_EQ(saved_text(back), text);
    Vector a{}, b{}, c{}, d{};
    EXPECT_EQ(get_next_waypoints(&back, &a, &b), get_next_waypoints(&map_, &c, &d));
    EXPECT_EQ(a.x, c.x);
    EXPECT_EQ(b.z, d.z);

    // Lines: 0..4 walker, 5..6 origin, 7 size, 8 texel size, 9 centre,
    // 10..58 texels, 59..78 queue, 79 head, 80 tail, 81 free flag,
    // 82 steps, 83 heading, 84 turns, 85 side, 86 goal, 87..88 goal texel.
    struct Case {
        int line;
        const char* value;
    };
    const Case refused[] = {{0, "4"},  {1, "-1"},  {3, "-5"},  {7, "9"},  {8, "4096"}, {9, "2"},
                            {10, "0"}, {58, "4"},  {59, "7"},  {79, "10"}, {80, "-1"}, {81, "2"},
                            {83, "4"}, {84, "-1"}, {85, "2"},  {5, "99999999"}, {2, "x"}};
    for (const Case& c : refused) {
        Tmap m{};
        EXPECT_EQ(load_text(with_line(text, c.line, c.value), &m), 0) << c.line << " " << c.value;
    }
    EXPECT_EQ(load_text(text.substr(0, text.size() / 2), &back), 0) << "cut short";
}

}  // namespace

namespace {

using threat_test::METRE;

// Not built on GnavTest: these tests call texel_blocked itself, on real objects in the world's
// blocks, instead of the drawn walls.
class GnavGroundTest : public threat_test::ThreatFixture {};

TEST_F(GnavGroundTest, PlacedObjectsBlockTexelsTheyOverlap) {
    struct Case {
        int32_t half_width;
        Texel texel;
        int32_t blocked;
    };
    // The object stands at (0, 0), and texel (1, 0) starts at x = 6144. A half width of 6144
    // merely touches it and does not block; 6145 reaches in and does. For (2, 0) the near edge is
    // at 12288, out of reach. Even a half width of 1 blocks texel (-1, 0), which borders on the
    // origin.
    const Case cases[] = {
        {2048, {0, 0}, 1}, {2048, {-1, -1}, 1}, {2048, {1, 0}, 0}, {6145, {1, 0}, 1},
        {6144, {1, 0}, 0}, {6145, {1, 1}, 1},   {6145, {2, 0}, 0}, {1, {-1, 0}, 1},
    };
    for (const Case& c : cases) {
        const int32_t id = unit(stander_, 0, 0, 0, 0);
        world_data(id)->half_width = c.half_width;
        EXPECT_EQ(texel_blocked(c.texel.first, c.texel.second), c.blocked)
            << c.half_width << " at " << c.texel.first << "," << c.texel.second;
        // Taken out of its block so that the next, perhaps narrower, object is judged alone.
        remove_obj_from_block(id, get_block_index(0, 0), 0);
    }
    const int32_t enemy = unit(stander_, 1, 0, 0, 0);
    world_data(enemy)->half_width = 50 * METRE;
    EXPECT_EQ(texel_blocked(0, 0), 0) << "only placed scenery (side 0) blocks";
    const int32_t building = unit(stander_, 0, 0, 0, 0);
    world_data(building)->half_width = 5 * METRE;
    // The building still stands there, so the answer 0 on the next line comes from the missing
    // threat model.
    getsym("Threater")->value = make_int_value(0);
    EXPECT_EQ(texel_blocked(0, 0), 0) << "without the threat model nothing is known to block";
}

// What the planner asked before: every object the threat model offers
// round the texel's centre, then that object's square over the texel.
int32_t blocked_by_offer(int32_t tx, int32_t tz) {
    // Held in 64 bits so that the differences below cannot overflow for positions far from the
    // origin.
    const int64_t cx = texel_centre(tx), cz = texel_centre(tz);
    const Vector at{static_cast<int32_t>(cx), 0, static_cast<int32_t>(cz)};
    List* offered = list_new();
    // Pointers travel through the message as integers. The search covers 51200 units, 50 m, round
    // the texel's centre and is limited to side 0; the objects found are put into the list.
    send5(live_object("Threater"), getsym("get_targets_in_range"), reinterpret_cast<intptr_t>(&at), 51200, BLOCK_SIDE0,
          reinterpret_cast<intptr_t>(offered));
    int32_t blocked = 0;
    // The list is a ring whose head holds no object, so the walk starts at the next node and ends
    // on coming back to the head. An empty list gives no turn at all.
    for (ListNode* n = offered->next; n != offered; n = n->next) {
        const WorldData* w = world_data(static_cast<int32_t>(n->item));
        const int64_t half = TMAP_TEXEL_SIZE / 2;
        // The distance from the object to the texel's near edge on each axis, compared strictly,
        // so touching does not count. For an object at 0 and texel 1 it is 9216 - 3072 = 6144,
        // which blocks from a half width of 6145 on.
        if (std::llabs(cx - w->base.x) - half < w->half_width && std::llabs(cz - w->base.z) - half < w->half_width)
            blocked = 1;
    }
    list_free(offered);
    return blocked;
}

TEST_F(GnavGroundTest, TheBlockTestAnswersAsTheThreatModelsOfferDid) {
    // Scenery and moving objects of side 0 from half a metre to 80 m wide, some
    // squares reaching texels whose centre lies beyond the 50 m search, and
    // enemies that never block.
    uint32_t seed = 7;
    // A fixed seed makes the same layout on each run, so a failure can be repeated. The product
    // wraps in 32 bits as unsigned numbers do; the low eight bits, the least random ones of such a
    // generator, are dropped. The result is 0 to range - 1.
    const auto next = [&seed](int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < 120; ++i) {
        const int32_t x = (next(400) - 200) * METRE, z = (next(400) - 200) * METRE;
        // One object in ten is an enemy, 12 of the 120. The next lines make one in three a mover
        // and give one in seven a half width of 40 to 79 m, the others half a metre to 6 m.
        const int32_t side = i % 10 == 9 ? 1 : 0;
        const int32_t id = unit(i % 3 == 0 ? mover_ : stander_, side, x, 0, z);
        world_data(id)->half_width = i % 7 == 0 ? (40 + next(40)) * METRE : (1 + next(12)) * METRE / 2;
    }
    int blocked = 0, free_texels = 0;
    // A texel is 6 m wide, so 40 to each side reach about 240 m and take in the whole area of 200
    // m where objects stand, with a margin.
    for (int32_t tz = -40; tz <= 40; ++tz)
        for (int32_t tx = -40; tx <= 40; ++tx) {
            const int32_t want = blocked_by_offer(tx, tz);
            ASSERT_EQ(texel_blocked(tx, tz), want) << tx << "," << tz;
            (want != 0 ? blocked : free_texels) += 1;
        }
    // Guards against an empty agreement: two tests that answered the same for all 6561 texels
    // would match too.
    EXPECT_GT(blocked, 100);
    EXPECT_GT(free_texels, 100);
}

// Buildings on ground 150 m up block their texels as they do at sea level:
// the search round a texel starts on the ground there.
TEST_F(GnavGroundTest, BuildingsOnHighGroundBlockTheirTexels) {
    namespace fs = std::filesystem;
    fs::create_directories(temp_.path() / "utah");
    FilePath* terrain_path = fileio_new_path("utah", root_);
    set_terrain_path(terrain_path);
    // The sizes are set before setup_terrain, which comes next and works from these settings.
    for (int l = 0; l < 4; ++l) terrain.ring_sizes[l] = 12;
    setup_terrain();
    // Four tiles meeting at the world's origin, so that the ground is level on both sides of it.
    // They must be written before page_terrain_tiles looks for them.
    for (int tx = -1; tx <= 0; ++tx)
        for (int tz = -1; tz <= 0; ++tz)
            write("utah/" + terrain_files::tile_name(tx, tz, "FTD"),
                  terrain_files::ftd_bytes(std::vector<int16_t>(128 * 128, 150), 100));
    reset_terrain_window();
    terrain.viewer_x = terrain.viewer_z = 0;
    page_terrain_tiles();
    // Makes sure that the tiles were really loaded. On ground at height 0 the checks below would
    // say nothing about high ground.
    ASSERT_EQ(get_terrain_height(0, 0), 150 * METRE);
    const int32_t building = unit(stander_, 0, 0, 150 * METRE, 0);
    world_data(building)->half_width = 5 * METRE;
    EXPECT_EQ(texel_blocked(0, 0), 1);
    EXPECT_EQ(texel_blocked(-1, -1), 1);
    // The building reaches 5 m, and texel 3 starts at 18 m.
    EXPECT_EQ(texel_blocked(3, 0), 0);
    // The terrain is global, so it is emptied and freed here to keep the hill out of later tests.
    reset_terrain_window();
    free_terrain();
}

}  // namespace
}  // namespace gnav_test
