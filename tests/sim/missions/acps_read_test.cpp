// The route file reader: the route it builds, every refusal with its text,
// and the shipped routes.
#include "sim/missions/acps_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dunmoss/runtime/fatal.h"
#include "sim/ai/acps.h"
#include "sim/common/placeholder_log.h"
#include "support/files.h"

namespace {

// Each test puts a route together as text, writes it into a temporary mission directory and has
// init_mission_acps load it from there. point_line makes one point's line and route_text wraps
// such lines in a header, a start position and a landing block. The result is then checked in the
// globals the reader fills: num_acps, route_name, route_start and the list behind acp_at. Since
// one list is shared by all reads, the fixture frees it before and after each test. Refused files
// are read in a child process, where the fatal exit can be checked without ending the run.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

struct Point {
    std::string line;  // x y z speed "action" "threat" "target"
};

// The three strings go out in double quotes, which the reader requires: the unquoted TRANSIT near
// the end of the malformed cases counts as no action at all. With the defaults, (1000, 40, 1000,
// 100, "TRANSIT") gives 1000 40 1000 100 "TRANSIT" "BYPASS" "SUPPRESS".
std::string point_line(int x, int y, int z, int knots, const std::string& action, const std::string& threat = "BYPASS",
                       const std::string& target = "SUPPRESS") {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " " + std::to_string(knots) +
           " \"" + action + "\" \"" + threat + "\" \"" + target + "\"\n";
}

// Six x z pairs in metres between two quoted marker lines. Around a final point at (1000, 3000)
// they lie up to 100 m off, the fourth pair being the farthest, and the last pair is the point
// itself.
const char* const LANDING =
    "\"LANDING POSITIONS FOR FINAL ACP\"\n"
    "1000 3000\n1040 3000\n1080 3000\n1000 3100\n960 2950\n1000 3000\n"
    "\"END OF LANDING POSITION INFO\"\n";

// An empty count stands for the real number of points; a given one is written as it is, so a test
// can claim 0 or -3 points. The # line between header and name checks that the reader skips
// comments.
std::string route_text(const std::vector<std::string>& points, const std::string& count = "",
                       const std::string& landing = LANDING) {
    std::string s = "\"ACP FILE MK2\"\n# a test route\n\"TEST ROUTE\"\n100 0 -200\n";
    s += (count.empty() ? std::to_string(points.size()) : count) + "\n";
    for (const auto& p : points) s += p;
    return s + landing;
}

// n transit points 1 km apart northwards, the last one a landing.
std::vector<std::string> straight_route(int n) {
    // For n = 3 the points lie at z 1000, 2000 and 3000 m with the actions TRANSIT, TRANSIT and
    // LAND; n = 1 gives a lone landing.
    std::vector<std::string> points;
    for (int i = 0; i < n; ++i)
        points.push_back(point_line(1000, 40, 1000 * (i + 1) + (i == n - 1 ? 0 : 0), 100, i == n - 1 ? "LAND" : "TRANSIT"));
    return points;
}

class AcpsReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = test_files::set_up_file_path(dir_.path(), "mission");
        ASSERT_NE(path_, nullptr);
        // The list and the placeholder log outlive a single test, so both start empty here;
        // otherwise the exact call list checked below would hold calls of earlier tests.
        free_acp_list();
        reset_placeholders();
    }
    void TearDown() override {
        free_acp_list();
        fileio_tidyup();
    }

    // A failed ASSERT only leaves this helper, not the test that called it, so callers check
    // num_acps themselves before they touch the points.
    void read(const std::string& text, const char* name = "TEST.acp") {
        test_files::write_file(dir_.path() / "mission" / name, text);
        ASSERT_EQ(init_mission_acps(name, path_, path_), 1);
    }
    void read_dies(const std::string& text, const char* message) {
        test_files::write_file(dir_.path() / "mission" / "TEST.acp", text);
        // The message is a regular expression searched for in the child's error output, so part of
        // the text is enough. Whatever the reader changed before it stopped is lost with the
        // child.
        EXPECT_EXIT(init_mission_acps("TEST.acp", path_, path_), fatal_exit, message) << text;
    }

    test_files::TempDir dir_{"acps_read"};
    FilePath* path_ = nullptr;
};

TEST_F(AcpsReadTest, ARouteFileGivesItsPointsWithTheReadersDefaults) {
    // Both names start as something other than TRANSIT, so the checks at the end prove that the
    // read itself overwrites them.
    std::strcpy(sop_formation, "WEDGE");
    std::strcpy(alt_sop_formation, "WEDGE");
    read(route_text({point_line(1000, 40, 1000, 10, "TRANSIT", "BYPASS", "SUPPRESS"),
                     point_line(2000, 60, 2000, 100, "ATTACK", "ENGAGE", "IGNORE"),
                     point_line(1000, 40, 3000, 150, "LAND", "SUPPRESS", "BYPASS")}));
    ASSERT_EQ(num_acps, 3);
    EXPECT_STREQ(route_name, "TEST ROUTE");
    // Positions are stored in 1024ths of a metre: 100 m becomes 102400.
    EXPECT_EQ(route_start[0], 100 * 1024);
    EXPECT_EQ(route_start[1], 0);
    EXPECT_EQ(route_start[2], -200 * 1024);
    const Acp& a = *acp_at(0);
    EXPECT_EQ(a.x, 1000 * 1024);
    EXPECT_EQ(a.y, 40 * 1024);
    EXPECT_EQ(a.z, 1000 * 1024);
    // Speeds are stored as five times the knots, so the landing's 150 knots become 750.
    EXPECT_EQ(a.speed, 50);  // 10 knots
    EXPECT_EQ(a.action, ACP_TRANSIT);
    EXPECT_EQ(a.wait, 0);
    EXPECT_EQ(a.id, 0);
    EXPECT_EQ(a.origin, 1);
    EXPECT_STREQ(a.formation, "TRANSIT");
    EXPECT_STREQ(a.alt_formation, "TRANSIT");
    // Orders are stored as their index in the engagement table: BYPASS 1, SUPPRESS 2, ENGAGE 3,
    // IGNORE 4.
    EXPECT_EQ(a.threat_order, 1);
    EXPECT_EQ(a.target_order, 2);
    // The file has no column for these; the reader fills in the same five values itself.
    const int32_t spare[5] = {4, 1, 20, 20, 20};
    EXPECT_EQ(std::memcmp(a.spare_orders, spare, sizeof spare), 0);
    EXPECT_EQ(a.final, 0);
    EXPECT_EQ(acp_at(1)->action, ACP_ATTACK);
    EXPECT_EQ(acp_at(1)->threat_order, 3);
    EXPECT_EQ(acp_at(1)->target_order, 4);
    EXPECT_EQ(acp_at(1)->id, 1);
    const Acp& last = *acp_at(2);
    EXPECT_EQ(last.action, ACP_LAND);
    EXPECT_EQ(last.speed, 750);
    EXPECT_EQ(last.final, 1);
    // Column 0 of a landing position is x and column 1 is z; there is no height.
    EXPECT_EQ(last.landing[0][0], 1000 * 1024);
    EXPECT_EQ(last.landing[0][1], 3000 * 1024);
    EXPECT_EQ(last.landing[4][0], 960 * 1024);
    EXPECT_EQ(last.landing[4][1], 2950 * 1024);
    // Farthest by the approximate distance: (0, 100 m) gives 100 m, (80, 0)
    // 80 m, (-40, -50) 50 + 20 = 70 m; 11/10 of 102400.
    EXPECT_EQ(last.landing_radius, 112640);
    EXPECT_STREQ(sop_formation, "TRANSIT");
    EXPECT_STREQ(alt_sop_formation, "TRANSIT");
    EXPECT_EQ(num_legs, 3);
    // Comparing whole vectors fixes the order of the calls and rules out extra ones.
    const std::vector<std::string> calls = {"compute_leg_times", "build_route_corridors",
                                            "open_destination_acp acps.dat"};
    EXPECT_EQ(placeholder_calls(), calls);
}

TEST_F(AcpsReadTest, ANewReadReplacesTheRoute) {
    read(route_text(straight_route(5)));
    ASSERT_EQ(num_acps, 5);
    // The second route is shorter on purpose: points left over from the first five would show up
    // at index 2.
    read(route_text(straight_route(2)));
    ASSERT_EQ(num_acps, 2);
    EXPECT_EQ(acp_at(1)->id, 1);
    EXPECT_EQ(acp_at(1)->final, 1);
    EXPECT_EQ(acp_at(2), nullptr);
}

// Fifteen is the largest count accepted; the malformed cases show sixteen refused.
TEST_F(AcpsReadTest, FifteenPointsLoadAndTheLastMayLand) {
    read(route_text(straight_route(15)));
    ASSERT_EQ(num_acps, 15);
    EXPECT_EQ(acp_at(14)->action, ACP_LAND);
    EXPECT_EQ(acp_at(14)->final, 1);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(acp_at(i)->final, 0) << i;
}

TEST_F(AcpsReadTest, LandingPositionsFarOffKeepTheRadiusInRange) {
    const std::string far =
        "\"LANDING POSITIONS FOR FINAL ACP\"\n"
        "-2000000 -2000000\n0 0\n0 0\n0 0\n0 0\n2000000 2000000\n"
        "\"END OF LANDING POSITION INFO\"\n";
    // The first landing position is 4000000 m from the point on both axes. That is 4096000000 in
    // stored units, beyond the 2147483647 an int32_t holds, so the radius must stop at the maximum
    // instead of wrapping.
    read(route_text({point_line(2000000, 0, 2000000, 100, "LAND")}, "", far));
    EXPECT_EQ(acp_at(0)->landing_radius, INT32_MAX);
}

TEST_F(AcpsReadTest, MalformedFilesStopWithTheirTexts) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Placed before a bad point, this valid one makes the message name acp 1, which shows that the
    // index is really counted.
    const std::string good = point_line(1000, 40, 1000, 100, "TRANSIT");
    // The numeric cases sit right at the limits. 429496730 knots times 5 is 2147483650, the first
    // speed to overflow int32_t, and 2097152 m times 1024 is exactly 2^31. The negative coordinate
    // -2097152 would still fit but is refused too, so the range is symmetric.
    const Case cases[] = {
        {"\"ACP FILE MK1\"\n", "init_mission_acps: header mismatch, wrong version of ACP file"},
        {"", "init_mission_acps: header mismatch, wrong version of ACP file"},
        {route_text(straight_route(16)), "Too many acps in <TEST.acp>"},
        {route_text({}, "0"), "No acps in <TEST.acp>"},
        {route_text({good}, "-3"), "No acps in <TEST.acp>"},
        {route_text({point_line(1000, 40, 1000, 0, "TRANSIT")}), "Cannot have speed 0 in acp data <TEST.acp> for acp <0>"},
        {route_text({good, point_line(1000, 40, 1000, 429496730, "TRANSIT")}),
         "speed <429496730> out of range in acp data <TEST.acp> for acp <1>"},
        {route_text({point_line(1000, 40, 1000, -5, "TRANSIT")}), "speed <-5> out of range"},
        {route_text({good, point_line(1000, 40, 1000, 100, "transit")}), "Wrong action string <transit> in <TEST.acp>"},
        {route_text({good, point_line(1000, 40, 1000, 100, "DEPLOY_MEN")}),
         "Incorrect acp action <DEPLOY_MEN> for acp <1> in <TEST.acp>"},
        {route_text({good, point_line(1000, 40, 1000, 100, "LAND"), good}),
         "TEST.acp : LAND action for acp <2>, can only have LAND for final acp"},
        {route_text({point_line(1000, 40, 1000, 100, "TRANSIT", "ATTACK")}),
         "Wrong engagement order string <ATTACK> in <TEST.acp>"},
        {route_text({point_line(1000, 40, 1000, 100, "TRANSIT", "BYPASS", "")}),
         "Wrong engagement order string <> in <TEST.acp>"},
        {route_text({point_line(2097152, 40, 1000, 100, "TRANSIT")}), "x <2097152> out of range in <TEST.acp> for acp <0>"},
        {route_text({point_line(1000, 40, -2097152, 100, "TRANSIT")}), "z <-2097152> out of range"},
        {route_text({good}, "1", "\"LANDING POSITIONS\"\n"),
         "Found <LANDING POSITIONS> not <LANDING POSITIONS FOR FINAL ACP> when reading file <TEST.acp>"},
        {route_text({good}, "1", std::string(LANDING).substr(0, 60)), "init_mission_acps: no landing"},
        {route_text({good}, "1", "\"LANDING POSITIONS FOR FINAL ACP\"\n1 2 3 4 5 6 7 8 9 10 11 12\n"),
         "Found <> not <END OF LANDING POSITION INFO> when reading file <TEST.acp>"},
        {"\"ACP FILE MK2\"\n\"R\"\n1 2\n", "init_mission_acps: no start z in <TEST.acp>"},
        {"\"ACP FILE MK2\"\n\"R\"\n1 2 3\n", "init_mission_acps: no number of acps in <TEST.acp>"},
        {"\"ACP FILE MK2\"\n\"R\"\n1 2 3 2\n" + good, "init_mission_acps: no x in <TEST.acp>"},
        {"\"ACP FILE MK2\"\n\"R\"\n1 2 3 1\n1 2 3 100 TRANSIT", "init_mission_acps: no action in <TEST.acp>"},
    };
    // Every case overwrites the same TEST.acp. The landing block cut to 60 characters ends inside
    // the third pair, after "1080 3", so the reader runs out of numbers before it has six
    // positions.
    for (const Case& c : cases) read_dies(c.text, c.message);
    EXPECT_EXIT(init_mission_acps("MISSING.acp", path_, path_), fatal_exit,
                "init_mission_acps: unable to open source ACP file <MISSING.acp>");
}

TEST(AcpTables, NamesAndIndexesMatchExactly) {
    const char* const actions[] = {"TRANSIT", "ATTACK", "LAND", "DEPLOY_MEN", "WAIT_FOR_MEN", "WAIT_FOR_VORTAK",
                                   "PICKUP_VORTAK", "PUTDOWN_VORTAK"};
    // The numbers are what a loaded point stores as its action, so the order of the names matters
    // as well as their spelling.
    for (int32_t i = 0; i < ACP_ACTION_COUNT; ++i) {
        EXPECT_STREQ(acp_action_name(i), actions[i]);
        EXPECT_EQ(get_acp_action_index(actions[i]), i);
    }
    EXPECT_EQ(acp_action_name(8), nullptr);
    EXPECT_EQ(acp_action_name(-1), nullptr);
    EXPECT_EQ(get_acp_action_index("Land"), -1);
    const char* const orders[] = {"", "BYPASS", "SUPPRESS", "ENGAGE", "IGNORE"};
    // Starts at 1 because entry 0 has an empty name, which the lookup must not find: an empty
    // order in a file has to be refused, not read as order 0.
    for (int32_t i = 1; i < ACP_ENGAGEMENT_COUNT; ++i) {
        EXPECT_STREQ(acp_engagement_name(i), orders[i]);
        EXPECT_EQ(get_acp_engagement_index(orders[i]), i);
    }
    EXPECT_STREQ(acp_engagement_name(0), "");
    EXPECT_EQ(get_acp_engagement_index(""), -1);  // the empty entry is no order
    EXPECT_EQ(get_acp_engagement_index("engage"), -1);
    EXPECT_EQ(get_acp_engagement_index(nullptr), -1);
}

// The routes every flown mission reads.
TEST_F(AcpsReadTest, TheShippedRoutesRead) {
    struct Shipped {
        const char* dir;
        const char* name;
        int32_t points;
    };
    // WING.acp has to stay last, as the checks after the loop look at the route the final read
    // left behind.
    for (const Shipped& s : {Shipped{"utah", "DA2.acp", 1}, Shipped{"co", "RANGE.acp", 1}, Shipped{"co", "LAKE.acp", 1},
                             Shipped{"utah", "WING.acp", 4}}) {
        std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/mission/" + s.dir + "/" + s.name);
        ASSERT_TRUE(in.good()) << s.name;
        // The shipped file is copied into the temporary directory under its own name and read from
        // there like the made-up ones.
        read(std::string(std::istreambuf_iterator<char>(in), {}), s.name);
        ASSERT_EQ(num_acps, s.points) << s.name;
        EXPECT_EQ(acp_at(num_acps - 1)->final, 1) << s.name;
    }
    // The wingmen's route: three transit points and a landing, 100 knots,
    // 40 m up, legs of 800 to 1500 m, six landing positions 40 m apart.
    int32_t from[2] = {route_start[0], route_start[2]};
    for (int32_t i = 0; i < 4; ++i) {
        const Acp& p = *acp_at(i);
        EXPECT_EQ(p.action, i < 3 ? ACP_TRANSIT : ACP_LAND) << i;
        EXPECT_EQ(p.speed, 500) << i;
        EXPECT_EQ(p.y, 40 * 1024) << i;
        // Ground distance only, in metres, from the previous point; the first leg is measured from
        // the route's start.
        const double leg = std::hypot(double(p.x - from[0]), double(p.z - from[1])) / 1024.0;
        EXPECT_GE(leg, 800.0) << i;
        EXPECT_LE(leg, 1500.0) << i;
        from[0] = p.x, from[1] = p.z;
    }
    const Acp& land = *acp_at(3);
    // The difference is signed, so each position must lie 40 m further along x than the one
    // before.
    for (int k = 1; k < 6; ++k) EXPECT_EQ(land.landing[k][0] - land.landing[k - 1][0], 40 * 1024) << k;
}

}  // namespace
