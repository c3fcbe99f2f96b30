#include <gtest/gtest.h>

#include "command_fixture.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "sim/common/mode_state.h"
#include "sim/network/letter_receivers.h"

namespace command_test {
namespace {

class CommandTest : public CommandFixture {
protected:
    // Three transit points north and a final landing point with six places.
    void three_legs() {
        append_acp(point(0, 1000));
        append_acp(point(0, 2000, ACP_TRANSIT, "WEDGE"));
        Acp land = point(0, 3000, ACP_LAND);
        land.final = 1;
        land.landing_radius = 40 * METRE;
        for (int s = 0; s < ACP_LANDING_SLOTS; ++s) {
            land.landing[s][0] = (s * 20) * METRE;
            land.landing[s][1] = 3000 * METRE;
        }
        append_acp(land);
    }
    VortakData& v(int32_t id) { return *vortak_data(id); }
    void place(int32_t id, int32_t x, int32_t y, int32_t z) {
        BaseData* b = base_data(id);
        b->x = x * METRE, b->y = y * METRE, b->z = z * METRE;
    }
};

TEST_F(CommandTest, SlotsFollowTheNamesWhateverTheReadingOrder) {
    three_legs();
    const int32_t v2 = heli(2), v1 = heli(1), v3 = heli(3), v6 = heli(6);
    for (int32_t id : {v2, v1, v3, v6}) send2(commander(), getsym("init_vortak"), id);
    EXPECT_EQ(std::vector<int32_t>(cmd().slots, cmd().slots + 6), (std::vector<int32_t>{v1, v2, v3, 0, 0, v6}));
    EXPECT_EQ(cmd().lead_pair, 0);
    EXPECT_EQ(wingman_commander(), commander());
    EXPECT_EQ(v(v2).current_acp.id, 0);
    EXPECT_EQ(v(v2).current_acp.z, 1000 * METRE);
    // The player again: nothing changes. Another helicopter in slot 0 moves to slot 1.
    send2(commander(), getsym("init_vortak"), v1);
    EXPECT_EQ(cmd().slots[0], v1);
    cmd().slots[0] = v2;
    cmd().slots[1] = 0;
    send2(commander(), getsym("init_vortak"), v1);
    EXPECT_EQ(cmd().slots[0], v1);
    EXPECT_EQ(cmd().slots[1], v2);
    send1(commander(), getsym("reset"));
    EXPECT_EQ(std::vector<int32_t>(cmd().slots, cmd().slots + 6), std::vector<int32_t>(6, 0));
}

TEST_F(CommandTest, FormationReferenceTrailsTheLeader) {
    const int32_t leader = heli(1, 100, 50, 200);
    // The reference moves with the leader's own flight, not with the network
    // copy of its velocity (kept only for remote helicopters).
    mobile_data(leader)->words[MOBILE_VELOCITY_WORD + 2] = 300;
    amobile_data(leader)->velocity[2] = -77;
    FormationReference r{};
    init_formation_reference(leader, r);
    EXPECT_EQ(r.trail[0], 100 * METRE);
    EXPECT_EQ(r.trail[2], 200 * METRE - 20480);  // 20 m behind along its nose
    EXPECT_EQ(r.velocity[2], 300);
    EXPECT_EQ(r.leader[1], 50 * METRE);
    EXPECT_EQ(r.heading, 0);
    // Within 20 m of the trail point only the velocity stops.
    place(leader, 100, 50, 195);
    update_formation_reference(leader, r);
    EXPECT_EQ(r.velocity[2], 0);
    EXPECT_EQ(r.leader[2], 200 * METRE);
    // Beyond, the trail point follows at 20 m along the line to the leader.
    place(leader, 200, 50, 180);
    update_formation_reference(leader, r);
    EXPECT_EQ(r.leader[0], 200 * METRE);
    EXPECT_NEAR(r.trail[0], 200 * METRE - 20480, 200);
    EXPECT_NEAR(r.trail[2], 180 * METRE, 4000);
    EXPECT_EQ(r.velocity[2], 300);
    EXPECT_NEAR(r.heading, -16384, 2000);
}

TEST_F(CommandTest, OrdersClimbFirstThenFlyTheRouteInFormation) {
    three_legs();
    const auto ids = flight(6);
    // On the ground: straight up to 25 m over its own place.
    auto o = orders(ids[2]);
    EXPECT_EQ(std::vector<int32_t>(o.begin(), o.begin() + 7),
              (std::vector<int32_t>{0, 80 * METRE, 0, 0, 25600, 500, 0}));
    for (int32_t id : ids) base_data(id)->y = 21 * METRE;
    struct Case {
        int32_t lead, helicopter;
        int32_t formation_slot;
    };
    // TRANSIT: slot k at (bearing, distance) {0 0}{150 30}{210 30}{150 60}{210 60}{180 90}.
    const int32_t offsets[6][2] = {{0, 0}, {150, 30}, {210, 30}, {150, 60}, {210, 60}, {180, 90}};
    const Case cases[] = {{0, 0, 0}, {0, 3, 3}, {1, 0, 4}, {1, 1, 5}, {1, 2, 0}, {2, 4, 0}, {2, 1, 3}};
    for (const Case& c : cases) {
        cmd().lead_pair = c.lead;
        o = orders(ids[c.helicopter]);
        SCOPED_TRACE(::testing::Message() << c.lead << " " << c.helicopter);
        EXPECT_EQ(o[ORDER_KIND], 0);
        EXPECT_EQ(o[ORDER_DEST_Z], 1000 * METRE);
        EXPECT_EQ(o[ORDER_HEIGHT], 30 * METRE);
        EXPECT_EQ(o[ORDER_FORMATION], 1);
        EXPECT_EQ(o[ORDER_REF_X], base_data(ids[2 * c.lead])->x);
        EXPECT_EQ(o[ORDER_OFFSET], offsets[c.formation_slot][0]);
        EXPECT_EQ(o[ORDER_OFFSET + 1], offsets[c.formation_slot][1]);
        EXPECT_EQ(std::vector<int32_t>(o.begin() + ORDER_ENGAGEMENT, o.end()), (std::vector<int32_t>{4, 1, 3, 3, 3}));
    }
    // The alternatives: the route file's formation names (TRANSIT when unnamed or unknown).
    cmd().lead_pair = 0;
    cmd().current_formation = 1;
    EXPECT_EQ(orders(ids[1])[ORDER_OFFSET], 150);
    // A city light near by: 200 m.
    command_city_light_near = [](int32_t, int32_t, int32_t) { return 1; };
    EXPECT_EQ(orders(ids[1])[ORDER_HEIGHT], 204800);
}

TEST_F(CommandTest, TheCommanderTakesTheRoutesFormationsWhenItIsMade) {
    three_legs();  // the route is read when the flight is chosen, before the mission makes the commander
    const auto ids = flight(6);
    for (int32_t id : ids) base_data(id)->y = 21 * METRE;
    // Slot 1 of the route's points: TRANSIT (unnamed), then WEDGE.
    EXPECT_EQ(std::vector<int32_t>(cmd().route_formations[1][0], cmd().route_formations[1][0] + 2),
              (std::vector<int32_t>{150, 30}));
    EXPECT_EQ(std::vector<int32_t>(cmd().route_formations[1][1], cmd().route_formations[1][1] + 2),
              (std::vector<int32_t>{135, 40}));
    EXPECT_EQ(orders(ids[1])[ORDER_OFFSET], 150);
    EXPECT_EQ(orders(ids[1])[ORDER_OFFSET + 1], 30);
}

TEST_F(CommandTest, RoutePointNumberOutsideTheTableGivesNoFormation) {
    three_legs();
    const auto ids = flight(2);
    base_data(ids[1])->y = 30 * METRE;
    for (int32_t number : {15, -1, 1000}) {
        v(ids[1]).current_acp.id = number;
        const auto o = orders(ids[1]);
        EXPECT_EQ(o[ORDER_FORMATION], 0) << number;
        EXPECT_EQ(std::vector<int32_t>(o.begin() + ORDER_REF_X, o.begin() + ORDER_ENGAGEMENT),
                  std::vector<int32_t>(10, 0));
    }
    v(ids[1]).current_acp.id = 1;  // the WEDGE point
    EXPECT_EQ(orders(ids[1])[ORDER_OFFSET], 135);
}

TEST_F(CommandTest, StatusesAndPlayerOrdersShapeTheOrders) {
    three_legs();
    const auto ids = flight(6);
    for (int32_t id : ids) base_data(id)->y = 30 * METRE;
    // An attack point with a target near it: engage everything.
    const int32_t target = make(stander_, 0, 0, 1500 * METRE);
    v(ids[1]).current_acp.action = ACP_ATTACK;
    v(ids[1]).target = target;
    auto o = orders(ids[1]);
    EXPECT_EQ(std::vector<int32_t>(o.begin() + ORDER_ENGAGEMENT, o.end()), std::vector<int32_t>(5, 3));
    // The landing point near: land on the slot's place.
    v(ids[3]).current_acp = *acp_at(2);
    place(ids[3], 0, 30, 2700);
    o = orders(ids[3]);
    EXPECT_EQ(o[ORDER_KIND], 1);
    EXPECT_EQ(o[ORDER_DEST_X], 60 * METRE);
    EXPECT_EQ(o[ORDER_DEST_Y], 0);
    EXPECT_EQ(o[ORDER_DEST_Z], 3000 * METRE);

    struct Case {
        int32_t slot, order, target;
        int32_t kind, formation_ref_pair, offset_bearing, order_after, timer_after;
    };
    cmd().helped_pair = 2;
    const Case cases[] = {
        {1, PLAYER_ORDER_FOLLOW_ME, 0, 0, 0, 150, 1, 0},   // pair 0's reference, formation slot 1
        {3, PLAYER_ORDER_FOLLOW_ME, 0, 0, 0, 150, 0, 0},   // only the player's wingman: lost
        {2, PLAYER_ORDER_HELP_PAIR, 0, 0, 2, 210, 2, 0},   // as if pair 2 led: formation slot 4
        {5, PLAYER_ORDER_WAIT, 0, 2, 0, 180, 3, 0},
        {4, PLAYER_ORDER_SUPPRESS, 0, 3, 0, 210, 4, 0},
        {4, PLAYER_ORDER_SUPPRESS, 1, 3, 0, 210, 4, 6000},  // a target keeps it going
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.slot << " " << c.order);
        v(ids[c.slot]).current_acp = *acp_at(0);
        v(ids[c.slot]).target = c.target != 0 ? target : 0;
        cmd().player_orders[c.slot] = {0, c.order, {0, 0, 0, 0, 2}};
        o = orders(ids[c.slot]);
        EXPECT_EQ(o[ORDER_KIND], c.kind);
        EXPECT_EQ(o[ORDER_REF_X], base_data(ids[2 * c.formation_ref_pair])->x);
        EXPECT_EQ(o[ORDER_OFFSET], c.offset_bearing);
        EXPECT_EQ(o[ORDER_ENGAGEMENT + 4], 2);  // the override replaces the threat order
        EXPECT_EQ(cmd().player_orders[c.slot].order, c.order_after);
        EXPECT_EQ(cmd().player_orders[c.slot].timer, c.timer_after);
    }
}

TEST_F(CommandTest, TransitPointsCompleteWithin200m) {
    three_legs();
    const auto ids = flight(1);
    const int32_t player = ids[0];
    struct Step {
        int32_t z;
        int32_t number, completed;
    };
    // 300 m short never completes: the kept distance is the one just taken.
    const Step steps[] = {{0, 0, -1}, {700, 0, -1}, {850, 1, 0}, {1700, 1, 0}, {1850, 2, 1}};
    for (const Step& s : steps) {
        place(player, 0, 30, s.z);
        update(player);
        EXPECT_EQ(v(player).current_acp.id, s.number) << s.z;
        EXPECT_EQ(completed_route_point, s.completed) << s.z;
    }
    EXPECT_EQ(voices, (std::vector<Voice>{{26, -1, 1, 0, 9}, {26, -1, 1, 0, 9}}));
}

TEST_F(CommandTest, EmptyRouteCompletesNothing) {
    const auto ids = flight(2);
    for (int i = 0; i < 3; ++i)
        for (int32_t id : ids) update(id);
    EXPECT_EQ(completed_route_point, -1);
    EXPECT_EQ(v(ids[0]).engine_start_lock, 0);
    EXPECT_EQ(have_I_completed_acp(ids[0]), 0);
    EXPECT_TRUE(voices.empty());
}

TEST_F(CommandTest, AttackPointCompletesAfterFiveSecondsWithoutAnEngagement) {
    append_acp(point(0, 500, ACP_ATTACK));
    append_acp(point(0, 2000));
    const auto ids = flight(1);
    place(ids[0], 0, 30, 0);
    for (int i = 0; i < 249; ++i) update(ids[0]);
    EXPECT_EQ(v(ids[0]).current_acp.id, 0);
    update(ids[0]);  // 250 x 2 cs
    EXPECT_EQ(v(ids[0]).current_acp.id, 1);
    EXPECT_EQ(completed_route_point, 0);
    // A fireable target with an ENGAGE order keeps the timer at 0.
    v(ids[0]).current_acp = *acp_at(0);
    const int32_t target = make(stander_, 0, 0, 600 * METRE);
    v(ids[0]).target = target;
    v(ids[0]).target_priority_level = 2;  // mission primary: ENGAGE
    answers[ids[0]].can_fire = 1;
    for (int i = 0; i < 300; ++i) update(ids[0]);
    EXPECT_EQ(v(ids[0]).current_acp.id, 0);
    // Too far: the timer stays at 0 too.
    v(ids[0]).target = 0;
    place(ids[0], 0, 30, -300);
    for (int i = 0; i < 300; ++i) update(ids[0]);
    EXPECT_EQ(v(ids[0]).current_acp.id, 0);
}

TEST_F(CommandTest, WingmenTakeTheLeadersPointAndLandAtTheEnd) {
    three_legs();
    const auto ids = flight(4);
    for (int32_t id : ids) base_data(id)->y = 30 * METRE;
    // Within 2 km of the leader a wingman flies to the leader's point.
    v(ids[0]).current_acp = *acp_at(1);
    update(ids[1]);
    EXPECT_EQ(v(ids[1]).current_acp.id, 1);
    // Farther, it keeps its own.
    place(ids[3], 0, 30, -2100);
    update(ids[3]);
    EXPECT_EQ(v(ids[3]).current_acp.id, 0);
    // At the landing point: the leader finishes (returned), the wingman lands,
    // finishes and stops its engines.
    v(ids[0]).current_acp = *acp_at(2);
    place(ids[0], 0, 30, 2990);
    answers[ids[0]].landed = 1;
    update(ids[0]);
    EXPECT_EQ(v(ids[0]).engine_start_lock, 1);
    EXPECT_EQ(completed_route_point, 2);
    place(ids[1], 20, 30, 2990);
    update(ids[1]);
    EXPECT_EQ(v(ids[1]).engine_start_lock, 0);  // not landed yet
    answers[ids[1]].landed = 1;
    update(ids[1]);
    EXPECT_EQ(v(ids[1]).engine_start_lock, 1);
    EXPECT_EQ(returned(), (std::vector<std::string>{"set_heli_returned 0 " + std::to_string(ids[0]),
                                                    "set_heli_returned 0 " + std::to_string(ids[1])}));
    EXPECT_EQ(std::count(heli_calls.begin(), heli_calls.end(), "stop_engines " + std::to_string(ids[1]) + " 0"), 1);
    // The player heard the landing call once.
    EXPECT_EQ(std::count(voices.begin(), voices.end(), Voice{1, -1, 3, 0, 9}), 1);
}

TEST_F(CommandTest, ALoneWingmanFinishesOnlyAtALandingPoint) {
    append_acp(point(0, 100));
    append_acp(point(0, 300));
    const auto ids = flight(4);
    place(ids[3], 0, 30, 300);  // past everything, the leader far behind
    place(ids[0], 0, 30, -3000);
    v(ids[3]).current_acp = *acp_at(1);
    update(ids[3]);
    EXPECT_EQ(v(ids[3]).engine_start_lock, 0);
    EXPECT_EQ(completed_route_point, 1);
    EXPECT_EQ(std::count(heli_calls.begin(), heli_calls.end(), "stop_engines " + std::to_string(ids[3]) + " 0"), 0);
}

TEST_F(CommandTest, LossesAreReportedAndWingmenPromoted) {
    three_legs();
    auto ids = flight(6);
    send2(commander(), getsym("kill_vortak"), ids[1]);  // the player's wingman
    EXPECT_EQ(cmd().slots[1], 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"message_to_player " + std::to_string(ids[0]) + " 21 0 0"});
    send2(commander(), getsym("kill_vortak"), ids[2]);  // pair 1's leader
    EXPECT_EQ(cmd().slots[2], ids[3]);
    EXPECT_EQ(cmd().slots[3], 0);
    EXPECT_EQ(cmd().pair_references[1].leader[0], base_data(ids[3])->x);
    EXPECT_EQ(voices, (std::vector<Voice>{{71, -1, 0, 0, 10}, {88, -1, 0, 3, 10}}));
    // The player's pair leads with no wingman: pair 1 has none now either, so pair 2 leads.
    send2(commander(), getsym("kill_vortak"), ids[0]);
    EXPECT_EQ(cmd().lead_pair, 2);
    EXPECT_EQ(designated_helicopter(), ids[4]);
    answers[ids[4]].alive = 0;
    EXPECT_EQ(designated_helicopter(), ids[3]);
    // Once the flight has ended nothing is said.
    voices.clear();
    mission_result = 1;
    send2(commander(), getsym("kill_vortak"), ids[5]);
    EXPECT_TRUE(voices.empty());
}

TEST_F(CommandTest, ParametersCarryThreatPressureAndMissiles) {
    three_legs();
    const auto ids = flight(3);
    place(ids[0], 0, 100, 0);
    place(ids[1], 1000, 0, 0);   // 1000 m: 500 of 1000
    place(ids[2], 0, 0, 2100);   // beyond 2000 m: nothing
    answers[ids[0]].threat = 300;
    v(ids[0]).ground_height = 20 * METRE;
    v(ids[0]).target = 77;
    v(ids[0]).target_priority_level = 4;
    v(ids[0]).incoming_missile = 55;
    auto p = params(ids[0]);
    EXPECT_EQ(p, (std::vector<int32_t>{300 * 1000 / 1500, 100, 1, 80 * METRE, 77, 0, 4, 0, 55, 0}));
    v(ids[0]).incoming_missile = 0;
    EXPECT_EQ(params(ids[0])[PARAM_PREVIOUS_MISSILE], 55);
    EXPECT_EQ(params(ids[1])[PARAM_LEADER], 0);
    tutorial_running = 1;
    EXPECT_EQ(params(ids[0])[PARAM_THREAT], 0);
    // A helicopter without a slot: answered 1, record unchanged.
    const int32_t stranger = make(class_vortak);
    std::vector<int32_t> r(PARAM_WORDS, -7);
    EXPECT_EQ(send3(commander(), getsym("give_me_some_ai_params"), stranger, reinterpret_cast<intptr_t>(r.data())), 1);
    EXPECT_EQ(r, std::vector<int32_t>(PARAM_WORDS, -7));
}

TEST_F(CommandTest, PairsShareTargetsAndOrdersRunOut) {
    three_legs();
    const auto ids = flight(4);
    cmd().player_orders[2] = {4, PLAYER_ORDER_WAIT, {0, 0, 3, 0, 0}};
    update(ids[2]);
    EXPECT_EQ(cmd().player_orders[2].timer, 2);
    update(ids[2]);
    EXPECT_EQ(cmd().player_orders[2].order, PLAYER_ORDER_NONE);
    // The wingman asks its leader for a target and copies the leader's overrides.
    heli_calls.clear();
    update(ids[3]);
    EXPECT_EQ(heli_calls, std::vector<std::string>{"give_me_a_target " + std::to_string(ids[2]) + " " +
                                                   std::to_string(ids[3])});
    EXPECT_EQ(cmd().player_orders[3].overrides[2], 3);
    // Helping pair 0 without a target from its leader: the order ends.
    cmd().helped_pair = 0;
    cmd().player_orders[3].order = PLAYER_ORDER_HELP_PAIR;
    update(ids[3]);
    EXPECT_EQ(cmd().player_orders[3].order, PLAYER_ORDER_NONE);
    // A leader over 20 s without a target loses its overrides.
    for (int i = 0; i <= 1000; ++i) update(ids[2]);
    EXPECT_EQ(cmd().player_orders[2].overrides[2], 0);
}

TEST_F(CommandTest, AutopilotInfoFollowsTheLeaderOnlyInFlyToMode) {
    three_legs();
    const auto ids = flight(4);
    cmd().lead_pair = 1;
    std::vector<int32_t> r(AUTOPILOT_WORDS, -7);
    const auto ask = [&] {
        std::fill(r.begin(), r.end(), -7);
        return send3(commander(), getsym("give_me_auto_pilot_info"), ids[0], reinterpret_cast<intptr_t>(r.data()));
    };
    EXPECT_EQ(ask(), 1);
    EXPECT_EQ(std::vector<int32_t>(r.begin(), r.begin() + 7),
              (std::vector<int32_t>{0, 0, 30 * METRE, 1000 * METRE, 30 * METRE, 500, 0}));
    answers[ids[2]].fly_to = 1;
    ask();
    EXPECT_EQ(r[ORDER_FORMATION], 1);
    EXPECT_EQ(r[ORDER_OFFSET], 210);  // formation slot 4
    EXPECT_EQ(r[ORDER_OFFSET + 1], 60);
}

TEST_F(CommandTest, StateTextRoundTrip) {
    three_legs();
    commander();
    cmd().reserved1 = 11;
    cmd().reserved2 = -12;
    cmd().reserved3 = 13;
    cmd().route_formations[5][14][2] = 99;
    FileHandle* out = sfopen(data_path, "command.txt", "w");
    ASSERT_EQ(send2(commander(), getsym("save_state"), reinterpret_cast<intptr_t>(out)), commander());
    sfclose(out);
    const int32_t copy = new_object(class_command);
    made_.push_back(copy);
    FileHandle* in = sfopen(data_path, "command.txt", "r");
    char class_name[32];
    sfread_token(in, class_name, sizeof class_name);
    EXPECT_STREQ(class_name, "Command");
    ASSERT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    sfclose(in);
    const CommandData& a = cmd();
    const CommandData& b = *command_data(copy);
    EXPECT_EQ(b.reserved1, 11);
    EXPECT_EQ(b.reserved2, -12);
    EXPECT_EQ(b.reserved3, 13);
    EXPECT_EQ(std::memcmp(a.route_formations, b.route_formations, sizeof a.route_formations), 0);
    EXPECT_EQ(b.route_formations[1][1][0], 135);  // the WEDGE point's slot 1
    // A short text is refused.
    out = sfopen(data_path, "short.txt", "w");
    class_send2(class_a_world, commander(), getsym("save_state"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    in = sfopen(data_path, "short.txt", "r");
    sfread_token(in, class_name, sizeof class_name);
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0);
    sfclose(in);
}

TEST_F(CommandTest, LetterMovesThePlayersRoute) {
    three_legs();
    const auto ids = flight(2);
    uint8_t letter[COMMAND_LETTER_LENGTH];
    pack_command_letter(letter, 3, 2);
    const uint8_t expected[COMMAND_LETTER_LENGTH] = {46, 0, 0, 0, 3, 0, 0, 0, 2, 0};
    EXPECT_EQ(std::memcmp(letter, expected, sizeof letter), 0);
    register_command_letter_receivers();
    EXPECT_EQ(receive_letter(letter, COMMAND_LETTER_LENGTH), 1);
    EXPECT_EQ(v(ids[0]).current_acp.id, 2);
    EXPECT_EQ(receive_letter(letter, COMMAND_LETTER_LENGTH - 1), 0);  // short
    pack_command_letter(letter, 3, -1);
    EXPECT_EQ(receive_letter(letter, COMMAND_LETTER_LENGTH), 1);
    EXPECT_EQ(v(ids[0]).current_acp.id, 2);  // below 0: no change
    pack_command_letter(letter, 3, 3);       // past the last point: finished and returned
    EXPECT_EQ(receive_letter(letter, COMMAND_LETTER_LENGTH), 1);
    EXPECT_EQ(v(ids[0]).engine_start_lock, 1);
    EXPECT_EQ(returned().size(), 1u);
    clear_letter_receivers();
}

}  // namespace
}  // namespace command_test
