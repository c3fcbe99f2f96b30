// The enemy helicopter: its group's route, leadership, target choice, the
// AI records it fills, its modes' steering and the attack run, hits and
// kill, the ray test, incoming missiles and the snapshot.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "tests/sim/weapons/bsmoke_columns.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/view.h"
#include "eniheli_fixture.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/drawbits.h"
#include "sim/heli/vortak.h"

namespace {

using namespace eniheli_test;

// The steering commands the helicopters were given.
struct Flown {
    int32_t id;
    // These tell whether the order had a point at all. Without one the matching array below stays
    // zero, which could also be a real position.
    bool dest, face;
    int32_t d[3], f[3];
    int32_t aim, climb, speed, weave;
};
// Filled by record_fly in the order of the calls. Tests that run several cases clear it between
// them, so that flown[0] is the newest.
std::vector<Flown> flown;

// Takes the place of the class's "new_auto_fly" method. The order arrives as an address, and its
// points are copied during the call so that no pointer into the caller's data is kept.
intptr_t record_fly(int32_t id, intptr_t order, intptr_t, intptr_t, intptr_t) {
    const auto* o = reinterpret_cast<const FlierOrder*>(order);
    Flown f{id, o->dest != nullptr, o->face != nullptr, {}, {}, o->aim, o->climb, o->speed_limit, o->weave};
    for (int i = 0; i < 3; ++i) {
        if (o->dest != nullptr) f.d[i] = o->dest[i];
        if (o->face != nullptr) f.f[i] = o->face[i];
    }
    flown.push_back(f);
    return 1;
}

class EniheliTest : public EniheliFixture {
protected:
    void SetUp() override {
        EniheliFixture::SetUp();
        ASSERT_EQ(init_BSmoke_class(), 1);
        read_types(types_text({type_rows()}));
        // This has to follow the base SetUp, which makes the class. From here on steering commands
        // end in flown, where a test can read them.
        declare_method(class_eniheli, "new_auto_fly", 2, record_fly);
        flown.clear();
        placeholder_calls().clear();
    }
    void TearDown() override {
        retired().push_back(class_bsmoke);
        class_bsmoke = nullptr;
        EniheliFixture::TearDown();
    }
    // Runs one mode directly, whatever its priority would be. The mode gets only the id, so the
    // helicopter's own records must be filled first; target, position and route step have to be
    // set before the call.
    intptr_t perform(int32_t id, AiMode mode) {
        EniheliData& d = e(id);
        eniheli_fill_params_and_orders(id, d, d.ai.params, d.ai.orders);
        return eniheli_modes[mode].perform(id);
    }
    // Asks one mode for its priority after the same fill as perform. Nothing is steered or fired
    // by way of perform here, so scores of several modes can be compared on one state.
    int32_t score(int32_t id, AiMode mode) {
        EniheliData& d = e(id);
        eniheli_fill_params_and_orders(id, d, d.ai.params, d.ai.orders);
        return eniheli_modes[mode].priority(id, &d.ai.params, &d.ai.orders);
    }
    // Moves the object by writing its position only; heading and velocity stay as they were.
    void place(int32_t id, int32_t x, int32_t y, int32_t z) {
        BaseData* at = base_data(id);
        at->x = x, at->y = y, at->z = z;
    }
};

TEST_F(EniheliTest, TheTypeIsApplied) {
    const int32_t id = heli(5000, 6000);
    const EniheliData& d = e(id);
    EXPECT_STREQ(d.type_name, "GUNSHIP");
    EXPECT_EQ(d.amobile.common.side, 1);
    // Groups are held as indices from 0, so -1 is the value for none.
    EXPECT_EQ(d.group, -1);
    EXPECT_EQ(d.has_rotor[0], 1);
    EXPECT_EQ(d.body.parts.part[1].spin, 2) << "a main rotor turns about y";
    EXPECT_EQ(d.body.parts.part[2].spin, 1) << "a tail rotor turns about x";
    EXPECT_EQ(d.body.parts.part[2].offset[2], -10200);
    // The index of "gun" in gr_weapon_table. As 0 is a real system, an empty slot is marked with
    // -1 instead.
    EXPECT_EQ(d.slot[0].system, 0);
    // The file's ammunition of -1 sets this flag.
    EXPECT_EQ(d.slot[0].unlimited, 1);
    EXPECT_EQ(d.slot[1].ammunition, 2);
    EXPECT_EQ(d.slot[1].max_range, 4000 * M);
    // Distances are shifted down by 7 before squaring, which leaves 8 units to the metre: 800 m is
    // 819200, then 6400, and its square 40960000 fits in 32 bits. The square of 819200 would not.
    EXPECT_EQ(d.slot[1].min_squared, (800 * M >> 7) * (800 * M >> 7));
    EXPECT_EQ(object_strength(const_cast<EniheliData&>(d).amobile.mobile.world), 300);
    EXPECT_STREQ(d.data_widget.dead_shape, "wreck.fsd");
    EXPECT_NE(d.flier.type, 0);
    EXPECT_EQ(d.amobile.mobile.world.render_flags & 0x20u, 0x20u);
    // A type name that no type has, or one too long for the record, gives no type.
    const int32_t position[3] = {0, 0, 0};
    // The object is still made, only without a type, so its record can be read below.
    const int32_t unknown = new_eniheli("GUNSHIPS_AND_MORE", position, nullptr);
    EXPECT_STREQ(e(unknown).type_name, "");
    EXPECT_EQ(e(unknown).has_rotor[0], 0);
}

TEST_F(EniheliTest, TheLeaderAdvancesAlongTheRoute) {
    // The waits of 0, 1 and 0 seconds give timers of 0, 100 and 0 when a point becomes current.
    read_routes(routes_text({group_text(1, {{0, 0, 50, 20, 0, "OFF"}, {1000, 0, 50, 20, 1, "ON"}, {3000, 0, 50, 20, 0, "ON"}})}));
    struct Case {
        const char* what;
        int32_t x;        // of the leader, metres
        int32_t current, timer;
        int32_t cs;
        int32_t want_current, want_timer;
    };
    // At 400 m from point 1 the timer goes from 0 to -2 and the route moves to index 1, whose wait
    // of 1 s sets 100. At 1400 m, point 2 is 400 m away, so 100 less 50 leaves 50. With no next
    // point, the last timer just runs on to -50.
    const Case cases[] = {
        {"first use takes point 1 and its wait", 0, -1, 0, 2, 0, 0},
        {"wait 0 moves on in the first frame within 500 m", 400, 0, 0, 2, 1, 100},
        {"beyond 500 m the wait stands", 600, 0, 0, 2, 0, 0},
        {"within 500 m the wait runs down", 1400, 1, 100, 50, 1, 50},
        {"the wait run out moves on", 1000, 1, 1, 2, 2, 0},
        {"the last point is kept for ever", 3000, 2, 0, 50, 2, -50},
    };
    // The first to join leads, so the order of these two lines decides which is which.
    const int32_t leader = heli(0, 0, 1);
    const int32_t member = heli(0, 0, 1);
    EniheliGroup& g = eniheli_group(0);
    for (const Case& c : cases) {
        // Route state is set by hand for each case, so no case depends on the one before.
        g.current = c.current, g.wait_timer = c.timer;
        place(leader, c.x * M, 0, 0);
        eniheli_route_step(leader, e(leader), c.cs);
        EXPECT_EQ(g.current, c.want_current) << c.what;
        EXPECT_EQ(g.wait_timer, c.want_timer) << c.what;
        // A member never moves the route on.
        if (c.current >= 0) {
            place(member, c.x * M, 0, 0);
            const int32_t before = g.current;
            // 5000 hundredths is far longer than the waits in this route, so a member that counted
            // time would move the point on.
            eniheli_route_step(member, e(member), 5000);
            EXPECT_EQ(g.current, before) << c.what;
        }
    }
    // The last case leaves the leader exactly on the last point, at x = 3000 m.
    EXPECT_EQ(e(leader).route_distance, 0);
}

TEST_F(EniheliTest, TheUpdateFliesTheRouteThroughTheAiWidget) {
    read_routes(routes_text({group_text(1, {{1000, 2000, 50, 20, 0, "OFF"}})}));
    const int32_t id = heli(0, 0, 1);
    ASSERT_NE(ai_widget_data(id), nullptr);
    // The widget changes mode one step per update here. The two updates together give a single
    // steering command, so taking off sends none.
    send1(id, getsym("update"));  // leaves STAND_BY through TAKE_OFF
    EXPECT_EQ(ai_widget_data(id)->current_mode, TAKE_OFF);
    send1(id, getsym("update"));
    EXPECT_EQ(ai_widget_data(id)->current_mode, FLY_TO);
    ASSERT_EQ(flown.size(), 1u);
    EXPECT_EQ(flown[0].d[0], 1000 * M);
    EXPECT_EQ(flown[0].d[2], 2000 * M);
    EXPECT_EQ(flown[0].speed, 100);
}

// A group with no points can still be joined; only the first route step stops the program. The 0
// in the message is the index of the file's group 1.
TEST_F(EniheliTest, AnEmptyRouteStopsAtTheFirstUpdate) {
    read_routes(routes_text({group_text(1, {})}));
    const int32_t id = heli(0, 0, 1);
    EXPECT_EQ(e(id).group, 0);
    // EXPECT_EXIT runs the statement in a child process, so the fatal exit does not end the test
    // program.
    EXPECT_EXIT(send1(id, getsym("update")), fatal_exit, "No acps for eniheli group 0");
}

TEST_F(EniheliTest, GroupsTakeSixAndHandOverTheLead) {
    read_routes(routes_text({group_text(1, {{0, 0, 50, 20, 0, "OFF"}})}));
    std::vector<int32_t> ids;
    // Placed 100 m apart along x, so the leader's x tells which helicopter leads.
    for (int i = 0; i < 7; ++i) ids.push_back(heli(i * 100 * M, 0, 1));
    EniheliGroup& g = eniheli_group(0);
    EXPECT_EQ(g.member_count, 6);
    EXPECT_EQ(e(ids[6]).group, -1) << "a full group takes no more";
    EXPECT_EQ(e(heli(0, 0, 3)).group, -1) << "a group without a route takes none";
    // The leader goes: the next member leads, its trail point 20 m behind it (heading 0: toward -z).
    kill_object(ids[0]);
    // The group is checked only after the flush, which completes the removal that kill_object
    // began.
    flush_world_lists();
    EXPECT_EQ(g.member_count, 5);
    // The others move up one place and keep their order, and the freed last place becomes 0.
    EXPECT_EQ(g.members[0], ids[1]);
    EXPECT_EQ(g.members[4], ids[5]);
    EXPECT_EQ(g.members[5], 0);
    EXPECT_EQ(g.reference.leader[0], 100 * M);
    EXPECT_EQ(g.reference.trail[0], 100 * M);
    // 20 m times 1024, on the side away from the heading. The reference already belongs to the new
    // leader before it has made a route step.
    EXPECT_EQ(g.reference.trail[2], -20480);
    EniheliData& lead = e(ids[1]);
    eniheli_route_step(ids[1], lead, 2);
    eniheli_fill_params_and_orders(ids[1], lead, lead.ai.params, lead.ai.orders);
    EXPECT_EQ(lead.ai.params.leader, 1);
    EXPECT_EQ(lead.ai.orders.formation, 0);
}

// The target list before a choice: entries {object index, priority, attackers}.
struct Entry {
    // object is an index into the test's two objects, and -1 stands for object id 0. attackers
    // counts the helicopters on that target, including the one that is choosing if it is its
    // current target.
    int object, priority, attackers;
};

TEST_F(EniheliTest, TargetChoice) {
    struct Case {
        const char* what;
        std::vector<Entry> list;
        int current;                // object index, -1 none
        std::set<int> seen;         // detected object indices
        std::map<int, int> range;   // detection distances (default 100)
        int want;                   // object index, -1 none
        std::vector<int> attackers; // after
    };
    // Spreading is worth it only if it evens out the counts. With 2 on the current target and 0 on
    // the other, a move gives 1 and 1. With 1 and 0 it would only swap them to 0 and 1, so the
    // helicopter stays. Priority is compared before the counts, which is why a 2 wins over a 1
    // even though the counts merely swap.
    const Case cases[] = {
        {"the first seen is taken", {{0, 1, 0}, {1, 1, 0}}, -1, {0, 1}, {{1, 200}}, 0, {1, 0}},
        {"the second spreads to the one with fewer attackers", {{0, 1, 1}, {1, 1, 0}}, -1, {0, 1}, {}, 1, {1, 1}},
        {"equal attackers: the nearer", {{0, 1, 0}, {1, 1, 0}}, -1, {0, 1}, {{0, 300}, {1, 200}}, 1, {0, 1}},
        {"a higher priority replaces the current", {{0, 1, 1}, {1, 2, 0}}, 0, {0, 1}, {}, 1, {0, 1}},
        {"priority 0 never replaces", {{0, 1, 1}, {1, 0, 0}}, 0, {0, 1}, {}, 0, {1, 0}},
        {"priority 0 taken when nothing else is seen", {{0, 0, 0}}, -1, {0}, {}, 0, {1}},
        {"equal priority, current crowded: spread", {{0, 1, 2}, {1, 1, 0}}, 0, {0, 1}, {}, 1, {1, 1}},
        {"equal priority, one more would not help: stay", {{0, 1, 1}, {1, 1, 0}}, 0, {0, 1}, {}, 0, {1, 0}},
        {"a lost target is released that frame", {{0, 1, 1}, {1, 1, 0}}, 0, {1}, {}, 1, {0, 1}},
        {"lost with nothing seen: none", {{0, 1, 1}}, 0, {}, {}, -1, {0}},
        {"object 0 is skipped", {{-1, 2, 0}, {1, 1, 0}}, -1, {1}, {}, 1, {0, 1}},
    };
    const int32_t objects[2] = {unit_, target_};
    const int32_t id = heli(0, 0);
    for (const Case& c : cases) {
        // This is the shared list itself, not a copy, so the choice changes its attacker counts in
        // place.
        std::vector<EniheliTarget>& list = eniheli_targets();
        list.clear();
        for (const Entry& en : c.list)
            list.push_back({en.object < 0 ? 0 : objects[en.object], en.priority, en.attackers});
        // Setting the target directly does not touch the counts, so a case with a current target
        // includes this helicopter in its list.
        e(id).target = c.current < 0 ? 0 : objects[c.current];
        // The detection function returns a distance, and 0 means not seen. A case that gives no
        // range for a seen object gets 100, which makes distances equal.
        eniheli_choose_target(e(id), [&](int32_t object) {
            for (int i = 0; i < 2; ++i)
                if (objects[i] == object && c.seen.count(i) != 0) return c.range.count(i) ? c.range.at(i) : 100;
            return 0;
        });
        EXPECT_EQ(e(id).target, c.want < 0 ? 0 : objects[c.want]) << c.what;
        // The target from before the choice is recorded even when the choice keeps it.
        EXPECT_EQ(e(id).previous_target, c.current < 0 ? 0 : objects[c.current]) << c.what;
        for (size_t i = 0; i < c.attackers.size(); ++i) EXPECT_EQ(list[i].attackers, c.attackers[i]) << c.what << " " << i;
    }
    eniheli_targets().clear();
}

TEST_F(EniheliTest, TheTargetListTakesEachOnceAndForgetsTheGone) {
    // The second call for the same object changes nothing, so the first priority stays, and object
    // 0 is refused.
    add_eniheli_target(unit_, 1);
    add_eniheli_target(unit_, 2);
    add_eniheli_target(0, 1);
    ASSERT_EQ(eniheli_targets().size(), 1u);
    EXPECT_EQ(eniheli_targets()[0].priority, 1);
    const int32_t id = heli(0, 0);
    e(id).target = unit_;
    // Removal also clears the target of a helicopter that was on it, so no id of a departed object
    // stays behind.
    remove_eniheli_target(unit_);
    EXPECT_TRUE(eniheli_targets().empty());
    EXPECT_EQ(e(id).target, 0);
    add_eniheli_target(target_, 1);
    free_eniheli_targets();
    EXPECT_TRUE(eniheli_targets().empty());
}

TEST_F(EniheliTest, OrdersForLeaderMemberAndUngrouped) {
    read_routes(routes_text({group_text(1, {{1000, 2000, 50, 20, 0, "ON"}}), group_text(2, {{0, 0, 30, 10, 0, "OFF"}})}));
    const int32_t leader = heli(0, 0, 1), member = heli(10 * M, 0, 1), alone = heli(7 * M, 8 * M);
    const int32_t other = heli(0, 0, 2);
    // The route step comes first because the orders take position, height, speed and attack mode
    // from the group's current point.
    for (int32_t id : {leader, member, other}) eniheli_route_step(id, e(id), 2);
    e(member).target = unit_;
    AiParams p{};
    AiOrders o{};
    eniheli_fill_params_and_orders(leader, e(leader), p, o);
    EXPECT_EQ(p.skill, 100);
    EXPECT_EQ(p.leader, 1);
    EXPECT_EQ(o.dest[0], 1000 * M);
    EXPECT_EQ(o.dest[2], 2000 * M);
    EXPECT_EQ(o.height, 50 * M);
    EXPECT_EQ(o.speed, 100);
    EXPECT_EQ(o.formation, 0);
    EXPECT_EQ(o.engagement[4], ENGAGE_ENGAGE);
    p = {}, o = {};
    eniheli_fill_params_and_orders(member, e(member), p, o);
    EXPECT_EQ(p.leader, 0);
    EXPECT_EQ(p.target, unit_);
    EXPECT_EQ(p.target_class, THREAT);
    EXPECT_EQ(o.formation, 1);
    // The second helicopter takes the first formation entry, {90, 30}, still in degrees and
    // metres.
    EXPECT_EQ(o.slot[0], 90);
    EXPECT_EQ(o.slot[1], 30);
    // The formation reference is the leader's trail point: leader at 0, heading 0, 20 m back.
    EXPECT_EQ(o.reference[2], -20480);
    p = {}, o = {};
    eniheli_fill_params_and_orders(other, e(other), p, o);
    EXPECT_EQ(o.engagement[0], ENGAGE_SUPPRESS) << "attack OFF: suppress";
    p = {}, o = {};
    // An odd value that shows whether the fill writes this field for a helicopter without a group.
    p.leader = 7;
    eniheli_fill_params_and_orders(alone, e(alone), p, o);
    EXPECT_EQ(p.leader, 7) << "left as it was";
    EXPECT_EQ(o.dest[0], 7 * M);
    EXPECT_EQ(o.dest[2], 8 * M);
    // 25 m, used when no route point gives a height. The destination is the helicopter's own
    // position.
    EXPECT_EQ(o.height, 25600);
    EXPECT_EQ(o.speed, 500);
    EXPECT_EQ(o.formation, 0);
    EXPECT_EQ(o.engagement[2], ENGAGE_ENGAGE);
    // Ungrouped without a target: formation mode, a command without a destination.
    EXPECT_EQ(score(alone, FOLLOW_FORMATION), 1000);
    EXPECT_EQ(score(alone, FLY_TO), 500);
    perform(alone, FOLLOW_FORMATION);
    ASSERT_EQ(flown.size(), 1u);
    EXPECT_FALSE(flown[0].dest);
    EXPECT_FALSE(flown[0].face);
    // The order's speed of 500 is not passed on when there is no destination.
    EXPECT_EQ(flown[0].speed, -1);
}

TEST_F(EniheliTest, ABlindHelicopterOnlyFlies) {
    add_eniheli_target(target_, 1);
    const int32_t seeing = heli(0, 0), blind = heli(0, 0);
    e(blind).blind = 1;
    for (int32_t id : {seeing, blind}) e(id).target = target_;
    declare_method(unit_class_, "is_common", 1, answer_yes);
    // Free fighting scores above suppression, so with a target and a loaded weapon it is preferred
    // when both apply.
    EXPECT_EQ(score(seeing, FREE_FIGHT), 1500);
    EXPECT_EQ(score(seeing, SUPPRESS_BYPASS), 1300);
    for (AiMode mode : {FREE_FIGHT, SUPPRESS_BYPASS, AVOID_MISSILE}) EXPECT_EQ(score(blind, mode), 0) << mode;
    // With no weapon armed it does not fight.
    e(seeing).slot[0].system = -1;
    e(seeing).slot[1].ammunition = 0;
    EXPECT_EQ(score(seeing, FREE_FIGHT), 0);
}

TEST_F(EniheliTest, TheAttackRun) {
    // The target 1000 m north of the origin, 20 m up; the helicopter faces north.
    place(target_, 0, 20 * M, 1000 * M);
    struct Case {
        const char* what;
        int32_t z;  // metres, the helicopter on the same line
        int32_t y;  // metres
        bool stand_off;
        int32_t want_z;  // metres: the stand-off point, or the own position
        int32_t want_height;
        int32_t slot;
    };
    // The stand-off points lie a tenth of the gun's span inside its limits. The span is 1400 m, so
    // the near one is 100 + 140 = 240 m and the far one 1500 - 140 = 1360 m from the target. At
    // 3000 m only the guided system reaches, hence slot 1. The height is the ordered 25 m, but the
    // target's 20 m when the helicopter is below it.
    const Case cases[] = {
        {"too near for the gun", 950, 40, true, 1000 - 240, 25600, 0},
        {"beyond both: the gun's far stand-off", 1000 - 5000, 40, true, 1000 - 1360, 25600, 0},
        {"gun in range, higher: the order height", 500, 40, false, 500, 25600, 0},
        {"missile in range, lower: the target's height", 1000 - 3000, 10, false, 1000 - 3000, 20 * M, 1},
    };
    const int32_t id = heli(0, 0);
    e(id).target = target_;
    for (const Case& c : cases) {
        flown.clear();
        place(id, 0, c.y * M, c.z * M);
        e(id).ground = 0;
        perform(id, FREE_FIGHT);
        ASSERT_EQ(flown.size(), 1u) << c.what;
        const Flown& f = flown[0];
        // Two metres are allowed for rounding in the stand-off point.
        EXPECT_NEAR(f.d[2], c.want_z * M, 2 * M) << c.what;
        EXPECT_EQ(f.d[0], 0) << c.what;
        EXPECT_EQ(f.d[1], c.want_height) << c.what;
        // It aims only when it can attack from where it is; on the way to a stand-off point it
        // does not.
        EXPECT_EQ(f.aim, c.stand_off ? 0 : 1) << c.what;
        if (!c.stand_off) {
            EXPECT_EQ(f.f[2], 1000 * M) << c.what;
        }
        // The squared distance uses the same scale as min_squared: 3000 m becomes 24000, and its
        // square is 576000000. The 64-bit type leaves room for longer ranges.
        EXPECT_EQ(eniheli_attack_slot(e(id), (int64_t{(1000 - c.z) * M} >> 7) * ((1000 - c.z) * M >> 7)), c.slot) << c.what;
    }
}

TEST_F(EniheliTest, FiringNeedsTheConeTheTimersAndAmmunition) {
    // At 3000 m the gun is out of reach, so each shot must come from slot 1.
    place(target_, 0, 0, 3000 * M);
    const int32_t id = heli(0, 0);
    e(id).target = target_;
    // Missile range: the guided system fires, two rounds only.
    perform(id, FREE_FIGHT);
    EXPECT_EQ(e(id).slot[1].ammunition, 1);
    perform(id, FREE_FIGHT);
    EXPECT_EQ(e(id).slot[1].ammunition, 1) << "the timers are not ready yet";
    // Makes the timers ready again, so the next run depends on ammunition alone.
    reset_gr_weapon_timers(&e(id).slot[1].timers);
    perform(id, FREE_FIGHT);
    EXPECT_EQ(e(id).slot[1].ammunition, 0);
    reset_gr_weapon_timers(&e(id).slot[1].timers);
    // The distance is beyond the gun's 1500 m, yet slot 0 is chosen: it decides which range to fly
    // to, not that a shot is possible.
    EXPECT_EQ(eniheli_attack_slot(e(id), (3000 * M >> 7) * int64_t{3000 * M >> 7}), 0) << "none left: the gun";
    // Out of the cone: nothing fires.
    place(target_, 0, 0, -500 * M);
    reset_gr_weapon_timers(&e(id).slot[0].timers);
    EXPECT_EQ(eniheli_fire(id, e(id), 0, target_), 0);
    place(target_, 0, 0, 500 * M);
    // The timers were not reset again, so this also shows that the refused shot did not use them
    // up.
    EXPECT_EQ(eniheli_fire(id, e(id), 0, target_), 1);
    EXPECT_EQ(e(id).slot[0].ammunition, -1) << "unlimited stays as it is";
}

TEST_F(EniheliTest, SteeringOfTheOtherModes) {
    read_routes(routes_text({group_text(1, {{1000, 2000, 50, 20, 0, "ON"}})}));
    const int32_t leader = heli(0, 0, 1), member = heli(300 * M, 0, 1), alone = heli(5 * M, 6 * M);
    for (int32_t id : {leader, member}) eniheli_route_step(id, e(id), 2);
    // One command comes from each call, so the index in flown follows the order of these four
    // lines.
    perform(leader, FLY_TO);
    perform(leader, SUPPRESS_BYPASS);
    perform(member, FOLLOW_FORMATION);
    perform(alone, SUPPRESS_BYPASS);
    ASSERT_EQ(flown.size(), 4u);
    EXPECT_EQ(flown[0].d[0], 1000 * M);
    EXPECT_EQ(flown[0].d[1], 50 * M);
    EXPECT_EQ(flown[0].speed, 100);
    EXPECT_EQ(flown[0].weave, 0);
    // Bypassing flies to the same kind of destination as FLY_TO but asks for weaving.
    EXPECT_EQ(flown[1].weave, 1);
    // Slot: the leader's position plus 30 m at 90 degrees (heading 0): x = -30 m... turned as rotate_2d does.
    std::array<int32_t, 2> slot{};
    // Angles have about 65536 units to the turn, so a degree is 182 and 90 degrees is 16380. The
    // expected slot goes through the same rotation and rounding, which allows an exact comparison.
    rotate_2d({0, 30 * M}, slot, 90 * 182);
    EXPECT_EQ(flown[2].d[0], slot[0]);
    EXPECT_EQ(flown[2].d[2], slot[1]);
    // The member stands 300 m from the leader and the slot only 30 m, so it is well beyond the 200
    // m limit.
    EXPECT_EQ(flown[2].f[0], slot[0]) << "more than 200 m off: faces the slot";
    EXPECT_EQ(flown[3].d[0], 5 * M) << "alone it holds its own position";
    EXPECT_EQ(flown[3].d[2], 6 * M);
    EXPECT_EQ(flown[3].weave, 1);
    // Near its slot a member faces 1000 m ahead along the formation heading.
    flown.clear();
    // Placed right on its slot, so the distance rule now picks the other way of facing.
    place(member, slot[0], 0, slot[1]);
    perform(member, FOLLOW_FORMATION);
    EXPECT_EQ(flown[0].f[2], slot[1] + 1000 * M);
}

TEST_F(EniheliTest, IncomingMissiles) {
    const int32_t id = heli(0, 0);
    place(unit_, 0, 0, 500 * M);   // ahead
    place(target_, 500 * M, 0, 0); // abeam: no third component
    // Object 0 is refused, and so is a missile exactly abeam. The missile field stays 0 after
    // both.
    EXPECT_EQ(send3(id, getsym("inform_of_incoming_missile"), 0, 1), 0);
    EXPECT_EQ(send3(id, getsym("inform_of_incoming_missile"), target_, 0), 0);
    EXPECT_EQ(e(id).missile, 0);
    // The first missile accepted is kept, and later reports are refused while it is held.
    EXPECT_EQ(send3(id, getsym("inform_of_incoming_missile"), unit_, 0), 1);
    EXPECT_EQ(e(id).missile, unit_);
    EXPECT_EQ(send3(id, getsym("inform_of_incoming_missile"), target_, 1), 0) << "one at a time";
    // Fast and near: avoid; slow: no hurry.
    AMobileData* m = amobile_data(unit_);
    // 500 m is 512000 units, and at 5000 units per hundredth of a second it arrives in about 102.
    // At a speed of 1 it would take 512000 hundredths, over 80 minutes, so there is nothing to
    // avoid yet.
    m->mobile.words[MOBILE_VELOCITY_WORD + 2] = -5000;  // 500 m in 102 cs
    // Above the 1500 of free fighting, so avoiding comes first.
    EXPECT_EQ(score(id, AVOID_MISSILE), 1600);
    m->mobile.words[MOBILE_VELOCITY_WORD + 2] = -1;
    EXPECT_EQ(score(id, AVOID_MISSILE), 0);
    // Standing still there is no arrival time to divide out, and the score must come back as 0.
    m->mobile.words[MOBILE_VELOCITY_WORD + 2] = 0;
    EXPECT_EQ(score(id, AVOID_MISSILE), 0) << "never arrives";
}

TEST_F(EniheliTest, HitsOnceDyingChangeNothing) {
    const int32_t id = heli(0, 0);
    // The type has strength 300: the first hit of 200 leaves 100 and the second takes it below
    // zero, which starts the dying. The two hits after that must not record another kill.
    EXPECT_EQ(send4(id, getsym("vk_hit"), 0, 200, 0), 0);
    EXPECT_EQ(e(id).dying, 0);
    send4(id, getsym("vk_hit"), 0, 200, 0);
    EXPECT_EQ(e(id).dying, 1);
    send4(id, getsym("vk_hit"), 0, 200, 0);
    send4(id, getsym("vk_hit"), 0, 200, 0);
    int kills = 0;
    // Counts the lines that begin with "record_kill"; rfind with position 0 matches only at the
    // start.
    for (const std::string& line : placeholder_calls()) kills += line.rfind("record_kill", 0) == 0;
    EXPECT_EQ(bsmoke_test::live_columns().size(), 4u);
    EXPECT_EQ(kills, 1);
}

TEST_F(EniheliTest, TheRayTestsTheDrawnPartsElseEightMetres) {
    const int32_t id = heli(0, 0);
    const BaseData& at = *base_data(id);
    // Start points are given relative to the helicopter, so the cases do not depend on where it
    // stands.
    const auto from = [&](int32_t x, int32_t y, int32_t z) { return Vector{at.x + x, at.y + y, at.z + z}; };
    // 4096 is a direction of length one. The second is ten times as long and must give the same
    // distance.
    const Vector north{0, 0, 4096}, long_north{0, 0, 40960}, east{4096, 0, 0};
    struct Case {
        const char* what;
        Vector start, direction;
        intptr_t want;  // -1: the hit 20 m along (negative on a back face)
    };
    const auto check = [&](const Case& c) {
        // The start and direction go as addresses, so the case must live through the call. The
        // last argument limits the ray to 30 m.
        const intptr_t got = send4(id, getsym("collide_check"), reinterpret_cast<intptr_t>(&c.start),
                                   reinterpret_cast<intptr_t>(&c.direction), 30 * M);
        // The tolerance is 128 units, an eighth of a metre. The sign is dropped because only the
        // distance matters here.
        if (c.want == -1) EXPECT_NEAR(std::abs(got), 20 * M, M / 8) << c.what;
        else EXPECT_EQ(got, c.want) << c.what;
    };
    // Nothing drawn yet: within 8 m by the approximate distance.
    for (const Case& c : {Case{"8191 away", from(0, 0, -8191), north, 1}, Case{"8192 away", from(0, 0, -8192), north, 0},
                          Case{"just behind", from(0, 0, 100), north, 1}})
        check(c);
    // Drawn: the body's triangle (x, y 0..2000 in the plane z = 0) decides.
    send1(id, getsym("draw"));
    // Without a drawn body the cases below would still be judged by the 8 m rule. The last of them
    // starts within 8 m and must now miss.
    ASSERT_NE(e(id).body.parts.part[0].element, nullptr);
    for (const Case& c : {Case{"20 m short, onto the body", from(500, 500, -20 * M), north, -1},
                          Case{"any length of direction", from(500, 500, -20 * M), long_north, -1},
                          Case{"3 m beside it, missed", from(-3 * M, 500, -1000), north, 0},
                          Case{"near but looking away", from(500, 500, 100), east, 0}})
        check(c);
}

// The surface class that probe_surface returns for any position; each case sets it before drawing.
int32_t probed_surface = 0;
int32_t probe_surface(int32_t, int32_t) { return probed_surface; }

TEST_F(EniheliTest, LowOverWaterThePartsAreCutAtTheSurface) {
    const int32_t id = heli(0, 0);
    EniheliData& d = e(id);
    // Set by hand to something other than the flat 0, so a plane placed at zero height would be
    // noticed.
    d.ground = 3000;
    struct Case {
        int32_t surface, above;  // surface class, height over the ground
        int32_t clip;
    };
    // Surface classes 1 and 2 are cut and 0 and 3 are not. The limit is 10 m, or 10240 units, and
    // is itself outside: 10239 is cut and 10240 is not. Being below the ground still counts as
    // low.
    const Case cases[] = {{1, 0, 1},     {2, 10239, 1}, {1, 10240, 0}, {2, -5000, 1},
                          {0, 0, 0},     {3, 0, 0},     {1, 50 * M, 0}};
    // A global hook, taken out again at the end so that other tests get the normal surface lookup.
    terrain_class_probe = probe_surface;
    for (const Case& c : cases) {
        probed_surface = c.surface;
        base_data(id)->y = d.ground + c.above;
        send1(id, getsym("draw"));
        EXPECT_EQ(d.body.water_clip, c.clip) << c.surface << " " << c.above;
        if (c.clip != 0) {
            // The normal points straight up with length 4096, and the fourth number is the
            // negative ground height, so the plane is y = 3000.
            const int32_t plane[4] = {0, 4096, 0, -3000};
            EXPECT_TRUE(std::equal(plane, plane + 4, d.body.clip_plane)) << "the plane lies at the ground height";
        }
    }
    terrain_class_probe = nullptr;
}

// A viewer more than 3 m above the helicopter sees the body first; below
// that the rotors are drawn first. Drawing spins rotor 1 one way and rotor
// 2 the other by the frame's step.
TEST_F(EniheliTest, TheViewersHeightChoosesTheDrawOrderAndTheRotorsSpin) {
    // Rotors seen from up to 100 m.
    for (const char* name : {"rotor.fsd", "tail.fsd"})
        test_files::write_file(temp_.path() / "shapes" / name,
                               shapekit::write_fsd(test_shapes::one_level(test_shapes::triangle_level(100, 2000))));
    // Drops shapes that are already loaded, so that the files just written are the ones used.
    release_shapes();
    const int32_t id = heli(0, 0);
    EniheliData& d = e(id);
    const BaseData& at = *base_data(id);
    // The viewer and the frame time are shared by the whole program and are put back at the end.
    const Vector viewer = view_state.viewer_position;
    const int32_t frame = frame_ms;
    struct Case {
        int32_t above;
        int32_t first;  // the part drawn first
    };
    // 3 m is 3072 units and does not yet count as above: 3073 draws the body first, 3072 a rotor.
    for (const Case& c : {Case{3073, 0}, Case{3072, 1}, Case{20 * M, 0}, Case{0, 1}, Case{-20 * M, 1}}) {
        // 5 m to the side and 30 m back, close enough for the rotors to be seen within their 100
        // m.
        view_state.viewer_position = Vector{at.x + 5 * M, at.y + c.above, at.z - 30 * M};
        send1(id, getsym("draw"));
        ASSERT_NE(d.body.parts.order, nullptr);
        EXPECT_EQ(d.body.parts.order[0], c.first) << c.above;
        // The list ends with -1 after the body and the two rotors.
        EXPECT_EQ(d.body.parts.order[3], -1);
    }
    ASSERT_NE(d.body.element, nullptr);
    ASSERT_NE(d.body.element->draw, nullptr);
    frame_ms = 20;
    // The expected step comes from the same function as the drawing uses. It must not be 0, or the
    // opposite directions of the rotors could not be told apart.
    const int32_t step = drawbits_spin_step(id, frame_ms);
    ASSERT_NE(step, 0);
    ASSERT_NE(d.body.parts.part[1].element, nullptr);
    ASSERT_NE(d.body.parts.part[2].element, nullptr);
    EXPECT_EQ(d.body.element->owner, id);
    // Calls the element's draw function once. The five "draw" messages above did not turn the
    // rotors, as the angles below are exactly one step.
    EXPECT_EQ(d.body.element->draw(d.body.element, 0, 0), 1);
    EXPECT_EQ(d.body.parts.part[1].angles[1], step) << "rotor 1 about y";
    EXPECT_EQ(d.body.parts.part[2].angles[0], -step) << "rotor 2 about x, the other way";
    // The combined value is 0 only if all three body angles are 0.
    EXPECT_EQ(d.body.parts.part[0].angles[0] | d.body.parts.part[0].angles[1] | d.body.parts.part[0].angles[2], 0);
    view_state.viewer_position = viewer;
    frame_ms = frame;
}

TEST_F(EniheliTest, DestroyLeavesGroupAndTarget) {
    read_routes(routes_text({group_text(1, {{0, 0, 50, 20, 0, "OFF"}})}));
    add_eniheli_target(target_, 1);
    const int32_t id = heli(0, 0, 1);
    e(id).target = target_;
    // The target was set without the chooser, so its attacker is counted by hand; the removal must
    // take it off again.
    eniheli_targets()[0].attackers = 1;
    kill_object(id);
    flush_world_lists();
    EXPECT_EQ(eniheli_group(0).member_count, 0);
    EXPECT_EQ(eniheli_targets()[0].attackers, 0);
}

TEST_F(EniheliTest, TheSnapshotKeepsTheTarget) {
    add_eniheli_target(target_, 1);
    const int32_t id = heli(0, 0);
    e(id).target = target_;
    // A mark that only a restored record can carry over to the other helicopter.
    e(id).reserved = 42;
    write("data/snap.txt", "");
    FileHandle* out = sfopen(data_path, "snap.txt", "w");
    ASSERT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    sfclose(out);
    const int32_t other = heli(0, 0);
    FileHandle* in = sfopen(data_path, "snap.txt", "r");
    char class_name[32];
    // The saved state begins with the class name. The caller reads it first, and load_state
    // continues from there.
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
    ASSERT_NE(send2(other, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0);
    sfclose(in);
    EXPECT_EQ(e(other).target, target_);
    EXPECT_EQ(e(other).reserved, 42);
    // The count was 0 while the target was set by hand, so this 1 comes from loading: a restored
    // target is counted as attacked again.
    EXPECT_EQ(eniheli_targets()[0].attackers, 1);
}

}  // namespace

namespace {

using namespace eniheli_test;

class EniheliRecordTest : public EniheliTest {
protected:
    // Makes a helicopter from record text through "fd_read" instead of new_eniheli. The text must
    // fit into the body, as the copy does not check its size.
    int32_t read(const std::string& line, int32_t y = 0) {
        const std::string text = line + " ";  // the body reader takes a token that something follows
        RecordBody body{};
        body.size = static_cast<int32_t>(text.size());
        std::memcpy(body.text, text.data(), text.size());
        const int32_t id = new_object(class_eniheli);
        // Height and name are set before the record is read, because reading uses both: the height
        // must survive it, and the name appears in the error message.
        base_data(id)->y = y;
        base_data(id)->symbolic_name = getsym("Gunship1");
        send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
        return id;
    }
};

TEST_F(EniheliRecordTest, TheRecordKeys) {
    // Group 2 has a route with no points, and group 3 is absent from the file.
    read_routes(routes_text({group_text(1, {{0, 0, 50, 20, 0, "OFF"}}), group_text(2, {})}));
    struct Case {
        const char* what;
        std::string text;
        int32_t group, blind;
    };
    // The record counts groups from 1 and the field from 0, so 1 becomes 0. A number without a
    // route gives -1 and the helicopter flies ungrouped, without an error.
    const Case cases[] = {
        {"a group with a route", ":EniheliType GUNSHIP :EniheliGroup 1", 0, 0},
        {"an empty route is still a route", ":EniheliType GUNSHIP :EniheliGroup 2 :Blind", 1, 1},
        {"a group the file did not give", ":EniheliType GUNSHIP :EniheliGroup 3", -1, 0},
        {"group 0", ":EniheliType GUNSHIP :EniheliGroup 0", -1, 0},
        {"group 7", ":EniheliType GUNSHIP :EniheliGroup 7", -1, 0},
        {"no group", ":EniheliType GUNSHIP", -1, 0},
    };
    for (const Case& c : cases) {
        const int32_t id = read(c.text, 40 * M);
        EXPECT_EQ(e(id).group, c.group) << c.what;
        EXPECT_EQ(e(id).blind, c.blind) << c.what;
        EXPECT_STREQ(e(id).type_name, "GUNSHIP") << c.what;
        EXPECT_EQ(e(id).amobile.common.side, 1) << c.what;
        EXPECT_EQ(base_data(id)->y, 40 * M) << c.what << ": the file's height above the flat ground";
        EXPECT_EQ(e(id).target, 0) << c.what;
    }
    // The type is required, unlike the group. The pattern is a regular expression, so the brackets
    // and question marks of the message are escaped.
    EXPECT_EXIT(read(":EniheliGroup 1"), fatal_exit, "No \\(:EniheliType \\?\\?\\] in fd_read for Eniheli <Gunship1>");
}

}  // namespace
