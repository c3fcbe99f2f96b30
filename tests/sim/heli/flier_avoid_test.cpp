// The avoidance pass: which pairs conflict, how groups form and merge in
// height order, the stacking steps and floors, and the registry's lists.
#include <vector>

#include "flier_fixture.h"

namespace {

using namespace flier_test;

int32_t carrier_answer = 0;
intptr_t answer_carrier(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return carrier_answer; }

class FlierAvoidTest : public FlierFixture {
protected:
    void SetUp() override {
        FlierFixture::SetUp();
        carrier_answer = 0;
    }
    void TearDown() override {
        getsym("Allyheli_Commander")->value = make_int_value(0);
        FlierFixture::TearDown();
    }
    // A registered helicopter at (x, y, z) moving at (vx, 0, vz) a centisecond.
    int32_t heli(int32_t x, int32_t y, int32_t z, int32_t vx = 0, int32_t vz = 0) {
        const int32_t id = make(x, y, z);
        send1(id, getsym("inform_avoidance_handler"));
        MobileData& m = *mobile_data(id);
        m.words[MOBILE_VELOCITY_WORD] = vx;
        m.words[MOBILE_VELOCITY_WORD + 2] = vz;
        return id;
    }
    static std::vector<int32_t> members(int32_t id) {
        int32_t ids[64];
        const int n = avoidance_group_members(f(id).group, ids, 64);
        return {ids, ids + n};
    }
    // Sent to any helicopter with the widget: the pass covers the registry.
    static void run_pass(int32_t any) { send1(any, getsym("update_avoidance_handler")); }
};

TEST_F(FlierAvoidTest, PairsConflictWhenNearNowOrLaterOrWhenPathsCross) {
    struct Case {
        const char* what;
        int32_t bx, bz, avx, avz, bvx, bvz;
        bool conflict;
    };
    // A stands at the origin (moving as given), B at (bx, bz).
    const Case cases[] = {
        {"near now", 30000, 30000, 0, 0, 0, 0, true},
        {"near on one axis only", 30000, 60000, 0, 0, 0, 0, false},
        {"near in ten seconds", 150000, 0, 75, 0, -75, 0, true},
        {"outside the box, though meeting later", 210000, 0, 105, 0, -105, 0, false},
        {"crossing movers", 100000, 50000, 0, 100, -150, 0, true},
        {"parallel movers", 100000, 0, 0, 100, 0, 100, false},
        {"both slow", 100000, 0, 0, 39, 39, 0, false},
        {"one mover passing beside the other", 30000, 50000, 0, 100, 0, 0, true},
        {"the other standing well aside", 60000, 50000, 0, 100, 0, 0, false},
        {"the standing one first", 30000, 50000, 0, 0, 0, 100, true},
    };
    for (const Case& c : cases) {
        const int32_t a = heli(HERE, 100 * M, HERE, c.avx, c.avz);
        const int32_t b = heli(HERE + c.bx, 100 * M, HERE + c.bz, c.bvx, c.bvz);
        if (std::string(c.what) == "the standing one first") {
            // B moves along +z from (30000, 50000) and passes beside A.
            mobile_data(b)->world.base.z = HERE - 50000;
        }
        run_pass(a);
        EXPECT_EQ(f(a).group != 0 && f(a).group == f(b).group, c.conflict) << c.what;
        send1(a, getsym("remove_from_avoidance_handler"));
        send1(b, getsym("remove_from_avoidance_handler"));
    }
}

TEST_F(FlierAvoidTest, GroupsMergeKeepingHeightOrder) {
    // In a row 30 m apart: 0 and 3 touch, 1 and 2 touch, then 2 and 3 join
    // the two groups.
    const int32_t h0 = heli(HERE, 50 * M, HERE);
    const int32_t h1 = heli(HERE + 90000, 20 * M, HERE);
    const int32_t h2 = heli(HERE + 60000, 80 * M, HERE);
    const int32_t h3 = heli(HERE + 30000, 35 * M, HERE);
    const int32_t h4 = heli(HERE + 120000, 35 * M, HERE + 30000);  // touches 1 only, level with 3
    run_pass(h0);
    EXPECT_EQ(avoidance_group_count(), 1);
    EXPECT_EQ(members(h0), (std::vector<int32_t>{h1, h3, h4, h0, h2}));
    for (int32_t id : {h1, h2, h3, h4}) EXPECT_EQ(f(id).group, f(h0).group);
    // Each pass starts afresh: moved apart, nobody is grouped.
    for (int32_t id : {h1, h2, h3, h4}) mobile_data(id)->world.base.x += 1000000 * (id - h0);
    run_pass(h0);
    EXPECT_EQ(avoidance_group_count(), 0);
    EXPECT_FALSE(avoidance_groups_exist());
    for (int32_t id : {h0, h1, h2, h3, h4}) EXPECT_EQ(f(id).group, 0);
}

TEST_F(FlierAvoidTest, StackedHelicoptersKeepStepsAboveTheLowest) {
    ClassRecord* command = derive_class(class_a_world, "TestAllyCommand");
    declare_method(command, "get_carrier_id", 1, answer_carrier);
    const int32_t commander = new_object(command);
    getsym("Allyheli_Commander")->value = make_object_value(commander);
    struct Case {
        const char* what;
        int carrier, viewpoint;  // member numbers, -1 none
        int32_t floors[3];      // above the lowest
    };
    // Members at 0, 20000 and 25000 above the lowest (100 m).
    const Case cases[] = {
        {"plain steps", -1, -1, {0, 15360, 30720}},
        {"the carrier a step further", 1, -1, {0, 30720, 46080}},
        {"above the viewpoint", -1, 1, {0, 15360, 20000 + 15360}},
        {"the carrier above the viewpoint", 1, 2, {0, 25000 + 15360 + 30720, 25000 + 15360 + 30720 + 15360}},
    };
    for (const Case& c : cases) {
        const int32_t base = 100 * M;
        const int32_t ids[3] = {heli(HERE, base, HERE), heli(HERE + 20000, base + 20000, HERE),
                                heli(HERE + 10000, base + 25000, HERE + 20000)};
        carrier_answer = c.carrier >= 0 ? ids[c.carrier] : 0;
        set_viewer_object(c.viewpoint >= 0 ? ids[c.viewpoint] : 0);
        run_pass(ids[0]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(f(ids[k]).min_height, base + c.floors[k]) << c.what << " " << k;
        EXPECT_EQ(f(ids[0]).stack_offset, 0) << c.what;
        set_viewer_object(0);
        for (int32_t id : ids) send1(id, getsym("remove_from_avoidance_handler"));
    }
    carrier_answer = 0;
}

TEST_F(FlierAvoidTest, NoStackedHeightIsBelowTenMetresAboveTheOwnGround) {
    const int32_t low = heli(HERE, 2 * M, HERE);
    const int32_t high = heli(HERE + 20000, 3 * M, HERE);
    f(high).terrain = 40 * M;  // on a hill of its own
    run_pass(low);
    EXPECT_EQ(f(low).min_height, 10240);              // terrain 0 + 10240, over its 2 m
    EXPECT_EQ(f(high).min_height, 40 * M + 10240);    // over 2 m + 15360
    // Ungrouped, the values of the last pass are cleared.
    mobile_data(high)->world.base.x += 1000000;
    run_pass(low);
    EXPECT_EQ(f(low).min_height, 0);
    EXPECT_EQ(f(high).stack_offset, 0);
}

TEST_F(FlierAvoidTest, TheListsLiveOnlyWhileTheyHaveMembers) {
    EXPECT_FALSE(avoidance_registry_exists());
    const int32_t a = heli(HERE, 100 * M, HERE);
    const int32_t b = heli(HERE + 1000, 110 * M, HERE);
    const int32_t c = heli(HERE + 2000, 120 * M, HERE);
    EXPECT_EQ(f(a).registered, 1);
    EXPECT_EQ(send1(a, getsym("inform_avoidance_handler")), a);  // once only
    EXPECT_EQ(avoidance_registry_size(), 3);
    run_pass(a);
    ASSERT_EQ(avoidance_group_count(), 1);
    send1(b, getsym("remove_from_avoidance_handler"));
    EXPECT_EQ(f(b).registered, 0);
    EXPECT_EQ(members(a), (std::vector<int32_t>{a, c}));
    send1(a, getsym("remove_from_avoidance_handler"));
    EXPECT_TRUE(avoidance_groups_exist());
    send1(c, getsym("remove_from_avoidance_handler"));  // the group and its list go with the last
    EXPECT_FALSE(avoidance_groups_exist());
    EXPECT_FALSE(avoidance_registry_exists());
    // A helicopter that went without leaving is dropped by the next pass.
    const int32_t gone = heli(HERE, 100 * M, HERE);
    const int32_t stays = heli(HERE + 1000, 100 * M, HERE);
    delete_object(gone);
    run_pass(stays);
    EXPECT_EQ(avoidance_registry_size(), 1);
    EXPECT_EQ(f(stays).group, 0);
}

}  // namespace
