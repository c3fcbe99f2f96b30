// The road path network: links along waypoint chains, shared nodes where
// road ends meet, links taken out again, and the build at mission set-up.
#include <gtest/gtest.h>

#include <array>

#include "../scenery/lights_fixture.h"
#include "sim/ai/pathnet.h"

namespace {

using namespace lights_test;

class PathnetTest : public LightsFixture {
protected:
    // Takes metres and scales them by M, the unit in which base positions are stored. Each call
    // makes a new object, so two calls with the same point give two waypoints in one place. The
    // tests of shared nodes depend on that.
    int32_t waypoint(std::array<int32_t, 3> metres) {
        const int32_t id = new_object(class_wpt);
        BaseData& base = wpt_data(id)->minimal.base;
        base.x = metres[0] * M;
        base.y = metres[1] * M;
        base.z = metres[2] * M;
        return id;
    }
    // A chain through the points (metres); no road pieces.
    std::vector<int32_t> road(std::initializer_list<std::array<int32_t, 3>> points) {
        std::vector<int32_t> w;
        // The ids come back in the order of the points, so w[0] is the road's start, the id that
        // create_pnet_link takes.
        for (const auto& p : points) w.push_back(waypoint(p));
        // Both directions are set for every neighbouring pair, since a link's start is recognised
        // by its missing previous waypoint. A single point skips the loop and stays a chain of
        // one.
        for (size_t i = 0; i + 1 < w.size(); ++i) {
            wpt_data(w[i])->next = w[i + 1];
            wpt_data(w[i + 1])->previous = w[i];
        }
        return w;
    }
    // Every id must still name a living waypoint, because its data is read without a check. Leave
    // deleted ones out of the list.
    static bool no_waypoint_linked(const std::vector<int32_t>& w) {
        for (const int32_t id : w)
            if (wpt_data(id)->link != nullptr) return false;
        return true;
    }
};

TEST_F(PathnetTest, ALinkRunsAlongItsRoadWithLengthAndDistances) {
    // The road bends, so the length has to be summed piece by piece: 100 + 40 = 140 m, where a
    // straight line between the ends would give about 108 m.
    const std::vector<int32_t> w = road({{0, 0, 0}, {100, 0, 0}, {100, 0, 40}});
    wpt_data(w[0])->link_value = 7;
    PnetLink* link = create_pnet_link(w[0]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->start_waypoint, w[0]);
    EXPECT_EQ(link->end_waypoint, w[2]);
    EXPECT_EQ(link->link_value, 7);
    EXPECT_EQ(link->length, 140 * M);
    const int32_t distances[] = {0, 100 * M, 140 * M};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(wpt_data(w[i])->link, link) << i;
        EXPECT_EQ(wpt_data(w[i])->chain_distance, distances[i]) << i;
    }
    // Only the two ends get nodes; the waypoint at the bend belongs to the link alone.
    ASSERT_EQ(pnet_nodes().size(), 2u);
    EXPECT_EQ(pnet_node_waypoint(link->start_node), w[0]);
    EXPECT_EQ(pnet_node_waypoint(link->end_node), w[2]);
}

TEST_F(PathnetTest, RoadEndsShareANodeOnlyAtExactlyTheSamePoint) {
    struct Case {
        const char* name;
        std::array<int32_t, 3> second_start;
        size_t nodes;
    };
    // Two separate roads have four ends. When the first ends where the second starts, the places
    // are 0, 50 and 90 m, so three nodes remain.
    const Case cases[] = {
        {"end to start at one point", {50, 0, 0}, 3},
        {"1 m apart in x", {51, 0, 0}, 4},
        {"1 m apart in y", {50, 1, 0}, 4},
        {"1 m apart in z", {50, 0, 1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> a = road({{0, 0, 0}, {50, 0, 0}});
        const std::vector<int32_t> b = road({c.second_start, {90, 0, 0}});
        PnetLink* first = create_pnet_link(a[0]);
        PnetLink* second = create_pnet_link(b[0]);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(pnet_nodes().size(), c.nodes);
        if (c.nodes == 3) {
            EXPECT_EQ(first->end_node, second->start_node);
            EXPECT_EQ(first->end_node->links, (std::vector<PnetLink*>{first, second}));
        }
        // The network outlives a pass of the loop. Without this the next case would count these
        // nodes as well.
        free_pathnet();
    }
}

TEST_F(PathnetTest, AOneWaypointRoadIsAZeroLinkHeldTwiceAndGoesWhole) {
    const std::vector<int32_t> w = road({{5, 0, 5}});
    PnetLink* link = create_pnet_link(w[0]);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->length, 0);
    // Start and end are the same waypoint, so the one node lists the link once for each end.
    // Deleting must take out both entries, or the node would not become empty.
    EXPECT_EQ(link->start_node, link->end_node);
    EXPECT_EQ(link->start_node->links, (std::vector<PnetLink*>{link, link}));
    delete_pnet_link(link);
    EXPECT_TRUE(pnet_links().empty());
    EXPECT_TRUE(pnet_nodes().empty()) << "no node keeps the freed link";
}

TEST_F(PathnetTest, RemovingALinkFreesTheNodesItLeavesEmpty) {
    const std::vector<int32_t> a = road({{0, 0, 0}, {50, 0, 0}});
    const std::vector<int32_t> b = road({{50, 0, 0}, {90, 0, 0}});
    PnetLink* first = create_pnet_link(a[0]);
    PnetLink* second = create_pnet_link(b[0]);
    delete_pnet_link(first);
    // The node at 0 m goes with its only link, while those at 50 and 90 m are still held by the
    // second road.
    ASSERT_EQ(pnet_nodes().size(), 2u);
    EXPECT_EQ(second->start_node->links, std::vector<PnetLink*>{second});
    EXPECT_EQ(pnet_node_waypoint(second->start_node), b[0]) << "the node's place comes from its remaining link";
    delete_pnet_link(second);
    EXPECT_TRUE(pnet_nodes().empty());
    delete_pnet_link(second);  // twice: nothing
}

TEST_F(PathnetTest, ANodeHoldsAnyNumberOfRoads) {
    // The roads end at 10 to 21 m, all different, and start at one point: 12 end nodes and one
    // shared node make 13.
    for (int i = 0; i < 12; ++i) create_pnet_link(road({{0, 0, 0}, {10 + i, 0, 0}})[0]);
    ASSERT_EQ(pnet_links().size(), 12u);
    EXPECT_EQ(pnet_links()[0]->start_node->links.size(), 12u);
    EXPECT_EQ(pnet_nodes().size(), 13u);
}

TEST_F(PathnetTest, ChainsThatCannotBeLinkedLeaveNoWaypointLinked) {
    struct Case {
        const char* name;
        void (*spoil)(const std::vector<int32_t>& w);
    };
    const Case cases[] = {
        {"a start with a previous waypoint", [](const std::vector<int32_t>& w) { wpt_data(w[0])->previous = w[2]; }},
        {"a chain coming back on itself", [](const std::vector<int32_t>& w) { wpt_data(w[2])->next = w[1]; }},
        {"a next waypoint that is gone", [](const std::vector<int32_t>& w) { delete_object(w[2]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own fresh road, as the damage to the chain is not undone.
        std::vector<int32_t> w = road({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
        c.spoil(w);
        EXPECT_EQ(create_pnet_link(w[0]), nullptr);
        // The last two faults lie beyond the first waypoint, so a walk that marks waypoints as it
        // goes has to take its marks back. w[2] is left out because the third case deletes it.
        EXPECT_TRUE(no_waypoint_linked({w[0], w[1]}));
        EXPECT_TRUE(pnet_nodes().empty());
    }
}

TEST_F(PathnetTest, TheBuildLinksEveryListedRoadOrNone) {
    const std::vector<int32_t> a = road({{0, 0, 0}, {50, 0, 0}});
    const std::vector<int32_t> b = road({{50, 0, 0}, {90, 0, 0}});
    // The hook is called on the next line, so a null one must stop the test here.
    ASSERT_NE(pathnet_road_starts, nullptr);
    *pathnet_road_starts() = {a[0], b[0]};
    EXPECT_EQ(build_pathnet(), 1);
    EXPECT_EQ(pnet_links().size(), 2u);
    EXPECT_EQ(pnet_nodes().size(), 3u);
    EXPECT_TRUE(wpt_start_list().empty()) << "the road starts are used once";
    free_pathnet();

    // A listed start that has gained a previous waypoint fails the whole
    // build: the road linked before it is taken out again.
    const std::vector<int32_t> c = road({{200, 0, 0}, {250, 0, 0}});
    // Road d is listed before the faulty c, so there is a finished link to undo. With c first, the
    // build could fail before it linked anything.
    const std::vector<int32_t> d = road({{300, 0, 0}, {350, 0, 0}});
    wpt_data(c[0])->previous = d[1];
    *pathnet_road_starts() = {d[0], c[0]};
    EXPECT_EQ(build_pathnet(), 0);
    EXPECT_TRUE(pnet_links().empty());
    EXPECT_TRUE(pnet_nodes().empty());
    EXPECT_TRUE(no_waypoint_linked({c[0], c[1], d[0], d[1]}));
}

}  // namespace
