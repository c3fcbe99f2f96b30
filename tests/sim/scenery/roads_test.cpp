// Road damage: splits, craters and cuts of the path network; waypoints read
// from a world file; the saved states of waypoints, pieces and ground
// objects.
#include <gtest/gtest.h>

#include "lights_fixture.h"

namespace {

using namespace lights_test;

// Builds straight roads along the x axis and shoots at them. The tests lean on one rule: a
// waypoint names the piece that starts at it, and that piece names the waypoint back. A hit goes
// from piece to waypoint, while the checks go from waypoint to piece.
class RoadsTest : public LightsFixture {
protected:
    int32_t waypoint(int32_t x) {
        const int32_t id = new_object(class_wpt);
        wpt_data(id)->minimal.base.x = x;
        return id;
    }
    // A piece from waypoint s to e, 8 m wide, with a shape or none.
    int32_t piece(int32_t s, int32_t e, bool shaped = true) {
        const int32_t id = new_object(class_road);
        RoadData& r = *road_data(id);
        // The piece is centred between its waypoints and its points are offsets from that centre.
        // For waypoints at 0 and 200 m the centre is at 100 m, the start at -100 m and the end at
        // +100 m.
        const int32_t a = wpt_data(s)->minimal.base.x, b = wpt_data(e)->minimal.base.x;
        const int32_t c = (a + b) / 2;
        r.aworld.world.base.x = c;
        r.point_count = 2;
        r.corner_count = 4;
        r.start[0] = a - c;
        r.end[0] = b - c;
        // The corners go round the piece: 0 and 3 at the start, 1 and 2 at the end, with 0 and 1
        // on the negative z side. expect_laid depends on this order.
        const int32_t corners[4][3] = {{a - c, 0, -4 * M}, {b - c, 0, -4 * M}, {b - c, 0, 4 * M}, {a - c, 0, 4 * M}};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) r.corners[i][k] = corners[i][k];
        r.start_waypoint = s;
        if (shaped) r.aworld.world.shape = get_shape("house.fsd");
        wpt_data(s)->road = id;
        attach_object(id);
        return id;
    }
    // A road through the x positions (metres), each piece starting at its waypoint.
    std::vector<int32_t> road(std::initializer_list<int32_t> metres) {
        std::vector<int32_t> w;
        for (int32_t m : metres) w.push_back(waypoint(m * M));
        // n waypoints get n - 1 pieces, so the last waypoint has neither a next nor a road.
        // Writing i + 1 < size() rather than i < size() - 1 keeps an empty list from wrapping the
        // unsigned count.
        for (size_t i = 0; i + 1 < w.size(); ++i) {
            wpt_data(w[i])->next = w[i + 1];
            wpt_data(w[i + 1])->previous = w[i];
            piece(w[i], w[i + 1]);
        }
        return w;
    }
    intptr_t hit_at(int32_t piece_id, int32_t x) {
        const int32_t shell = make(stander_, x, 0, 0);
        const intptr_t r = send4(piece_id, getsym("vk_hit"), shell, 10, 0);
        delete_object(shell);
        return r;
    }
    // Waypoint x positions along the chain from w, in metres to the nearest
    // (fractions of the segment are truncated in world units).
    static std::vector<int32_t> chain(int32_t w) {
        // Adding M / 2 before dividing rounds to the nearest metre: with 1024 units to the metre,
        // 86015 is one unit short of 84 m and would truncate to 83, but (86015 + 512) / 1024 gives
        // 84. This holds for positions from 0 up, as used here. The limit of 50 ends the walk if
        // the links ever form a ring.
        std::vector<int32_t> out;
        for (; w != 0 && out.size() < 50; w = wpt_data(w)->next)
            out.push_back((wpt_data(w)->minimal.base.x + M / 2) / M);
        return out;
    }
    // Every piece of the chain from w lies between its waypoints, corners included.
    static void expect_laid(int32_t w) {
        for (; w != 0 && wpt_data(w)->next != 0; w = wpt_data(w)->next) {
            const int32_t r = wpt_data(w)->road;
            // A stretch with no piece is allowed and skipped; only pieces that exist must fit.
            if (r == 0) continue;
            const RoadData& d = *road_data(r);
            const int32_t x = d.aworld.world.base.x;
            const int32_t a = wpt_data(w)->minimal.base.x, b = wpt_data(wpt_data(w)->next)->minimal.base.x;
            EXPECT_EQ(d.start_waypoint, w);
            // The comparison is exact, so whoever moves a waypoint must recentre the piece with
            // this same truncating division and rewrite its offsets together.
            EXPECT_EQ(x, (a + b) / 2);
            EXPECT_EQ(x + d.start[0], a);
            EXPECT_EQ(x + d.end[0], b);
            EXPECT_EQ(x + d.corners[0][0], a);
            EXPECT_EQ(x + d.corners[3][0], a);
            EXPECT_EQ(x + d.corners[1][0], b);
            EXPECT_EQ(x + d.corners[2][0], b);
            EXPECT_EQ(d.corners[0][2], -4 * M);
            EXPECT_EQ(d.corners[2][2], 4 * M);
        }
    }
};

TEST_F(RoadsTest, HitsSplitOrCraterByWhereTheyLand) {
    struct Case {
        const char* name;
        int32_t length, impact;        // metres along the segment
        std::vector<int32_t> after;    // waypoints, metres
    };
    // In the split cases the new waypoint lies 40 m from the end nearer the hit: 170 of 200 gives
    // 200 - 40 = 160, and 40 of 45 gives 45 - 40 = 5. The crater reaches 16 m to each side of the
    // middle, from 84 to 116.
    const Case cases[] = {
        {"10 m from the start of 200 m: 40 and 160", 200, 10, {0, 40, 200}},
        {"the middle of 200 m: a crater of 32 m", 200, 100, {0, 84, 116, 200}},
        {"30 m before the end of 200 m: at 160", 200, 170, {0, 160, 200}},
        {"45 m hit near its end: 5 m from the start", 45, 40, {0, 5, 45}},
        {"45 m hit near its start: at 40 m", 45, 3, {0, 40, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> w = road({0, c.length});
        // The link is made before the hit, so that one link afterwards shows the split did not cut
        // the network.
        create_pnet_link(w[0]);
        EXPECT_EQ(hit_at(wpt_data(w[0])->road, c.impact * M), 0);
        EXPECT_EQ(chain(w[0]), c.after);
        expect_laid(w[0]);
        EXPECT_EQ(road_data(wpt_data(w[0])->road)->aworld.world.shape, nullptr) << "the hit piece loses its shape";
        EXPECT_EQ(pnet_links().size(), 1u) << "splits keep the network whole";
        // Each case builds a new road in the same test; without this the links would add up and
        // the count of 1 would fail from the second case on.
        free_pathnet();
    }
}

// The middle piece, from 100 to 140 m, is 40 m long and still has its shape. It is cut out instead
// of split, where the 45 m pieces above still split. The single link from 0 to 300 becomes one
// from 0 to 100 and one from 140 to 300.
TEST_F(RoadsTest, AShortIntactPieceCutsTheNetworkOnce) {
    const std::vector<int32_t> w = road({0, 100, 140, 300});
    ASSERT_NE(create_pnet_link(w[0]), nullptr);
    // The piece's id is kept because the cut clears it from the waypoint, and the second hit below
    // needs it.
    const int32_t r = wpt_data(w[1])->road;
    const intptr_t second = hit_at(r, 120 * M);
    ASSERT_NE(second, 0);
    ASSERT_EQ(pnet_links().size(), 2u);
    EXPECT_EQ(pnet_links()[0]->start_waypoint, w[0]);
    EXPECT_EQ(pnet_links()[0]->end_waypoint, w[1]);
    EXPECT_EQ(pnet_links()[1]->start_waypoint, w[2]);
    EXPECT_EQ(pnet_links()[1]->end_waypoint, w[3]);
    // The reply to the hit is the link of the far half, passed as an integer.
    EXPECT_EQ(reinterpret_cast<PnetLink*>(second), pnet_links()[1]);
    EXPECT_EQ(wpt_data(w[1])->next, 0);
    EXPECT_EQ(wpt_data(w[2])->previous, 0);
    EXPECT_EQ(wpt_data(w[1])->road, 0);
    EXPECT_EQ(wpt_data(w[3])->link, pnet_links()[1]);
    EXPECT_EQ(hit_at(r, 120 * M), 0) << "a second hit finds no waypoint";
    EXPECT_EQ(pnet_links().size(), 2u);
}

// Length alone does not decide a cut. The first hit leaves a 40 m piece without a shape, as long
// as the one cut in the test above, yet hitting it changes nothing.
TEST_F(RoadsTest, PiecesMadeBySplitsNeverCut) {
    const std::vector<int32_t> w = road({0, 200});
    create_pnet_link(w[0]);
    hit_at(wpt_data(w[0])->road, 10 * M);  // 40 + 160; the 40 m piece has no shape now
    const int32_t r = wpt_data(w[0])->road;
    const int32_t calls = static_cast<int32_t>(placeholder_calls().size());
    EXPECT_EQ(hit_at(r, 20 * M), 0);
    EXPECT_EQ(pnet_links().size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(placeholder_calls().size()), calls) << "no link deleted or made";
    // The new 160 m piece (no shape either) splits again when hit.
    const int32_t w1 = wpt_data(w[0])->next;
    // The piece runs from 40 to 200 and the hit is 20 m from its start, so the new waypoint comes
    // at 40 + 40 = 80.
    hit_at(wpt_data(w1)->road, 60 * M);
    EXPECT_EQ(chain(w1), (std::vector<int32_t>{40, 80, 200}));
}

// A 30 m piece with its shape is hit while no link exists. There is nothing to cut, so the
// waypoints and the piece must keep their ties to each other.
TEST_F(RoadsTest, ShortPiecesBeforeTheNetworkIsBuiltEndQuietly) {
    const std::vector<int32_t> w = road({0, 30});
    const int32_t r = wpt_data(w[0])->road;
    EXPECT_EQ(hit_at(r, 10 * M), 0);
    EXPECT_EQ(wpt_data(w[0])->next, w[1]);
    EXPECT_EQ(wpt_data(w[0])->road, r);
    EXPECT_EQ(road_data(r)->start_waypoint, w[0]);
    EXPECT_TRUE(pnet_links().empty());
    // Nor does a piece without waypoints or a missing shooter.
    road_data(r)->start_waypoint = 0;
    EXPECT_EQ(hit_at(r, 10 * M), 0);
    EXPECT_EQ(send4(r, getsym("vk_hit"), 0, 10, 0), 0);
}

TEST_F(RoadsTest, WaypointsFromAWorldFileFindLaterOnes) {
    // Record w1 names w2 and r1 before either has been read. Waypoint positions and distances are
    // in metres, but the road's offsets are in world units: -51200 is 50 m, so r1, centred at 60,
    // starts at 10 where w1 stands.
    write("data/roads.wld",
          "KVRPC 5\n"
          "Wpt w1 ( :BaseData 10 0 20 7 :WptData nil w2 r1 3 9 0 )\n"
          "Wpt w2 ( :BaseData 110 0 20 0 :WptData w1 nil nil 0 9 100 )\n"
          "Road r1 60 0 20 0 0 0 nil ( :RoadData 2 -51200 0 0 51200 0 0 4 -51200 0 -4096 51200 0 -4096 "
          "51200 0 4096 -51200 0 4096 w1 )\n"
          "Paths 0 1\n");
    load_worldfile(data_path, "roads.wld", nullptr);
    const int32_t w1 = getsym("w1")->value.payload, w2 = getsym("w2")->value.payload;
    ASSERT_NE(wpt_data(w1), nullptr);
    ASSERT_NE(wpt_data(w2), nullptr);
    EXPECT_EQ(wpt_data(w1)->next, w2);
    EXPECT_EQ(wpt_data(w2)->previous, w1);
    EXPECT_EQ(wpt_data(w1)->minimal.base.x, 10 * M);
    EXPECT_EQ(wpt_data(w1)->minimal.base_value, 7);
    EXPECT_EQ(wpt_data(w1)->first_distance, 3 * M);
    EXPECT_EQ(wpt_data(w2)->chain_distance, 100 * M);
    // Only w1 starts a chain: its previous waypoint is nil, while w2 names w1.
    EXPECT_EQ(wpt_start_list(), std::vector<int32_t>{w1});
    const int32_t r1 = getsym("r1")->value.payload;
    ASSERT_NE(road_data(r1), nullptr);
    EXPECT_EQ(wpt_data(w1)->road, r1);
    EXPECT_EQ(road_data(r1)->start_waypoint, w1);
    EXPECT_EQ(road_data(r1)->corners[2][2], 4096);
    // The road is whole: a hit near its start splits it 40 m along.
    create_pnet_link(w1);
    EXPECT_EQ(pnet_links()[0]->link_value, 9);
    hit_at(r1, 30 * M);
    EXPECT_EQ(chain(w1), (std::vector<int32_t>{10, 50, 110}));
}

TEST_F(RoadsTest, BadWaypointRecordsStop) {
    struct Case {
        const char* record;
        const char* message;
    };
    // An overlong word inside an otherwise closed record; it must end in the same read error as
    // the record that is never closed.
    const std::string long_body(1030, 'x');
    // 3000000 m is 3072000000 world units at 1024 to the metre, more than an int32 holds;
    // 99999999999 is too large even before scaling.
    const Case cases[] = {
        {"Wpt w9 ( :BaseData 0 0 0 0 ", "Error during World file read \\(object id = [0-9]+\\)"},
        {"Wpt w9 ( :BaseData 3000000 0 0 0 )", "Wpt [0-9]+: :BaseData <3000000> m out of range"},
        {"Wpt w9 ( :WptData nil nil nil 0 0 99999999999 )", "out of range"},
    };
    for (const Case& c : cases) {
        write("data/bad.wld", std::string("KVRPC 5\n") + c.record + "\nPaths 0 1\n");
        // The load runs in a child process that must exit, so the loop goes on to the next record.
        // Object ids are matched by pattern, as they are given out at run time.
        EXPECT_EXIT(load_worldfile(data_path, "bad.wld", nullptr), fatal_exit, c.message) << c.record;
    }
    write("data/bad.wld", "KVRPC 5\nWpt w9 ( " + long_body + " )\nPaths 0 1\n");
    EXPECT_EXIT(load_worldfile(data_path, "bad.wld", nullptr), fatal_exit, "Error during World file read");
}

TEST_F(RoadsTest, SavedStatesRoundTrip) {
    const std::vector<int32_t> w = road({0, 100});
    wpt_data(w[0])->link_value = 5;
    wpt_data(w[0])->chain_distance = 77;
    wpt_data(w[0])->minimal.base_value = 3;
    const int32_t wc = state_copy(w[0]);
    // References are saved as ids: the copy points at the original neighbour and piece, not at
    // copies of them.
    EXPECT_EQ(wpt_data(wc)->next, w[1]);
    EXPECT_EQ(wpt_data(wc)->road, wpt_data(w[0])->road);
    EXPECT_EQ(wpt_data(wc)->link_value, 5);
    EXPECT_EQ(wpt_data(wc)->chain_distance, 77);
    EXPECT_EQ(wpt_data(wc)->minimal.base_value, 3);
    const int32_t r = wpt_data(w[0])->road;
    const int32_t rc = state_copy(r);
    // The whole array is compared, not just the corners in use.
    EXPECT_EQ(std::memcmp(road_data(rc)->corners, road_data(r)->corners, sizeof road_data(r)->corners), 0);
    EXPECT_EQ(road_data(rc)->start_waypoint, w[0]);
    EXPECT_EQ(road_data(rc)->end[0], 50 * M);
    const int32_t g = new_object(class_groundob);
    // The values -3, 8, 19 and so on all differ and start below zero, so a shifted, repeated or
    // unsigned value would show.
    for (int i = 0; i < GROUND_DATA_VALUES; ++i) groundob_data(g)->values[i] = i * 11 - 3;
    groundob_data(g)->count = 12;
    const int32_t gc = state_copy(g);
    EXPECT_EQ(groundob_data(gc)->count, 12);
    for (int i = 0; i < GROUND_DATA_VALUES; ++i) EXPECT_EQ(groundob_data(gc)->values[i], i * 11 - 3);
}

}  // namespace
