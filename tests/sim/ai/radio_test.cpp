/*
 * Gives the player's radio commands to a flight of six, with the player in slot 0, and checks what
 * each leaves behind. A command reads the radio channel, where 0 addresses the whole flight and 1
 * to 3 one pair, then changes the commander's slot orders and calls on the helicopters. Results
 * are read from those orders and from the logs of voices, helicopter calls and texts. Channel,
 * orders and logs persist between commands within a test, so the tests clear or reset them before
 * a command whose effect they measure.
 */
#include <gtest/gtest.h>

#include <functional>

#include "command_fixture.h"
#include "sim/common/mode_state.h"

namespace command_test {
namespace {

class RadioTest : public CommandFixture {
protected:
    // The base set-up comes first because the route points and the flight are added to what it
    // builds. The logs are emptied last, so nothing recorded during set-up is taken for the effect
    // of a command. The three route points are numbered 0 to 2, which the route key test relies
    // on.
    void SetUp() override {
        CommandFixture::SetUp();
        append_acp(point(0, 1000));
        append_acp(point(0, 2000));
        append_acp(point(0, 3000, ACP_LAND));
        ids_ = flight(6);
        heli_calls.clear();
        placeholder_calls().clear();
    }
    // Turns a slot into its object id as text, the form in which the recorded calls name a
    // helicopter.
    std::string id(int slot) const { return std::to_string(ids_[slot]); }
    std::vector<int32_t> order_codes() const {
        std::vector<int32_t> codes;
        for (const CommandSlotOrder& o : command_data(commander_)->player_orders) codes.push_back(o.order);
        return codes;
    }
    std::vector<int32_t> timers() const {
        std::vector<int32_t> t;
        for (const CommandSlotOrder& o : command_data(commander_)->player_orders) t.push_back(o.timer);
        return t;
    }
    // The slots sent clear_attack_request_flags, in order.
    std::vector<int32_t> cleared() const {
        // The outer loop runs over the calls, so slots appear in the order they were called, and a
        // slot called twice appears twice. Comparing the whole list therefore also catches
        // repeated calls.
        std::vector<int32_t> slots;
        for (const std::string& call : heli_calls)
            for (int s = 0; s < 6; ++s)
                if (call == "clear_attack_request_flags " + id(s) + " 0") slots.push_back(s);
        return slots;
    }
    std::vector<int32_t> ids_;
};

TEST_F(RadioTest, PerSlotOrdersByChannel) {
    // In a voice, the first number is the message, the second a further message or -1, and the
    // fourth the slot that speaks. Orders and timers list all six slots, so a row also proves that
    // slots outside the channel were left alone.
    struct Case {
        const char* name;
        std::function<void()> command;
        int32_t channel;
        std::vector<int32_t> orders;  // per slot afterwards
        std::vector<int32_t> timers;
        std::vector<int32_t> reached;  // cleared slots
        std::vector<Voice> voices;
        std::vector<std::string> first_texts;  // the player's call
    };
    // Channel n covers slots 2n-2 and 2n-1: pair 3 is slots 4 and 5. Two commands disregard the
    // channel: follow me reaches slot 1 alone, and suppress reaches all six. The player's own slot
    // can be cleared but never answers with 89, as the row for pair 1 shows. The first number of
    // the player's text is 27 for all, otherwise 23 plus the channel, except for follow me, which
    // has 28.
    const Case cases[] = {
        {"wait all", radio_broadcast_wait, 0, {3, 3, 3, 3, 3, 3}, {9000, 9000, 9000, 9000, 9000, 9000}, {},
         {{25, -1, 0, 0, 9}}, {"27 31 0"}},
        {"wait pair 2", radio_broadcast_wait, 2, {0, 0, 3, 3, 0, 0}, {0, 0, 9000, 9000, 0, 0}, {},
         {{27, -1, 0, 0, 9}}, {"25 31 0"}},
        {"briefing pair 3", radio_broadcast_follow_briefing, 3, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {4, 5},
         {{32, -1, 0, 0, 9}, {89, -1, 0, 4, 5}, {89, -1, 0, 5, 5}}, {"26 33 0"}},
        {"follow me on pair 3", radio_broadcast_follow_me, 3, {0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1},
         {{21, -1, 0, 0, 9}}, {"28 0 0"}},
        {"ignore pair 1", radio_broadcast_ignore_non_threat, 1, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 1},
         {{38, -1, 0, 0, 9}, {89, -1, 0, 1, 5}}, {"24 14 6"}},
        {"suppress on pair 2", radio_broadcast_suppress_current_tgt, 2, {4, 4, 4, 4, 4, 4},
         {6000, 6000, 6000, 6000, 6000, 6000}, {0, 1, 2, 3, 4, 5},
         {{89, -1, 0, 1, 5}, {89, -1, 0, 2, 5}, {89, -1, 0, 3, 5}, {89, -1, 0, 4, 5}, {89, -1, 0, 5, 5},
          {41, -1, 0, 0, 9}},
         {}},
        {"engage threats all", [] { radio_broadcast_engage_priority_level(4); }, 0, {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5},
         {{89, -1, 0, 1, 5}, {89, -1, 0, 2, 5}, {89, -1, 0, 3, 5}, {89, -1, 0, 4, 5}, {89, -1, 0, 5, 5},
          {17, -1, 0, 0, 9}},
         {"27 10 1"}},
        {"engage primaries pair 2", [] { radio_broadcast_engage_priority_level(2); }, 2, {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0}, {2, 3}, {{89, -1, 0, 2, 5}, {89, -1, 0, 3, 5}, {19, -1, 0, 0, 9}}, {"25 10 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (CommandSlotOrder& o : cmd().player_orders) o = CommandSlotOrder{};
        // Any value but 0 will do here: a 0 found afterwards must then come from the command.
        for (CommandHeli& h : cmd().heli) h.no_target_ms = 1234;
        cmd().radio_channel = c.channel;
        voices.clear();
        heli_calls.clear();
        placeholder_calls().clear();
        c.command();
        EXPECT_EQ(order_codes(), c.orders);
        EXPECT_EQ(timers(), c.timers);
        EXPECT_EQ(cleared(), c.reached);
        EXPECT_EQ(voices, c.voices);
        // Follow me is exempt from the check that no_target_ms was reset. The rows written as
        // lambdas hold another type, so target() gives null for them and they are checked; the
        // null test must come first, before the pointer is read.
        if (c.command.target<void (*)()>() == nullptr || *c.command.target<void (*)()>() != radio_broadcast_follow_me) {
            for (int32_t s : c.reached) EXPECT_EQ(cmd().heli[s].no_target_ms, 0) << s;
        }
        const auto lines = texts();
        // An empty list means that the row does not check the text, not that no text is expected.
        // Only the first line is compared, since further lines may follow it.
        if (!c.first_texts.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), "message_to_player " + id(0) + " " + c.first_texts.front());
        }
    }
    // Overrides as each command leaves them.
    for (CommandSlotOrder& o : cmd().player_orders) o = CommandSlotOrder{};
    cmd().radio_channel = 0;
    // Slot 3 stands for the flight. The orders are not reset between these commands, so each
    // result builds on the one before: engaging at level 1 turns the last entry from 0 to 3, and
    // the briefing has nonzero values to clear.
    radio_broadcast_ignore_non_threat();
    EXPECT_EQ(std::vector<int32_t>(cmd().player_orders[3].overrides, cmd().player_orders[3].overrides + 5),
              (std::vector<int32_t>{4, 4, 4, 4, 0}));
    radio_broadcast_engage_priority_level(1);
    EXPECT_EQ(std::vector<int32_t>(cmd().player_orders[3].overrides, cmd().player_orders[3].overrides + 5),
              (std::vector<int32_t>{4, 3, 3, 3, 3}));
    radio_broadcast_suppress_current_tgt();
    EXPECT_EQ(std::vector<int32_t>(cmd().player_orders[3].overrides, cmd().player_orders[3].overrides + 5),
              std::vector<int32_t>(5, 2));
    EXPECT_EQ(cmd().heli[3].attack_timer, 500);
    radio_broadcast_follow_briefing();
    EXPECT_EQ(std::vector<int32_t>(cmd().player_orders[3].overrides, cmd().player_orders[3].overrides + 5),
              std::vector<int32_t>(5, 0));
}

TEST_F(RadioTest, ChannelFormationLeadAndEngines) {
    struct Case {
        std::function<void()> command;
        std::vector<Voice> voices;
    };
    // The rows run in order and share state. Channel 4 is refused, so channel 3 from the row
    // before still holds when the lead pair is set, and formation 3 is refused in the same way,
    // leaving 2.
    const Case cases[] = {
        {[] { set_radio_channel(0); }, {{15, -1, 0, 0, 9}}},
        {[] { set_radio_channel(3); }, {{14, -1, 0, 0, 9}}},
        {[] { set_radio_channel(4); }, {}},
        {[] { commander_switch_formation(2); }, {{47, -1, 0, 0, 9}}},
        {[] { commander_switch_formation(3); }, {}},
        {[] { command_set_lead_pair(0); }, {{24, -1, 0, 0, 9}}},  // channel 3: pair 3
    };
    for (const Case& c : cases) {
        voices.clear();
        c.command();
        EXPECT_EQ(voices, c.voices);
    }
    EXPECT_EQ(cmd().radio_channel, 3);
    EXPECT_EQ(cmd().current_formation, 2);
    // lead_pair counts from 0, so channel 3 gives 2.
    EXPECT_EQ(cmd().lead_pair, 2);
    EXPECT_EQ(texts().back(), "message_to_player " + id(0) + " 26 32 0");
    // A dead leader cannot lead.
    answers[ids_[2]].alive = 0;
    // Slot 2, marked dead above, is the first slot of the pair on this channel. The lead must
    // therefore stay at 2 from the table.
    set_radio_channel(2);
    command_set_lead_pair(7);
    EXPECT_EQ(cmd().lead_pair, 2);
    // Engines on channel 1: the player's own helicopter too; voice 0 when any started.
    set_radio_channel(1);
    // Changing the channel speaks too, so the logs are cleared only after it.
    heli_calls.clear();
    voices.clear();
    command_start_engines();
    EXPECT_EQ(heli_calls, (std::vector<std::string>{"start_engines " + id(0) + " 0", "start_engines " + id(1) + " 0"}));
    EXPECT_EQ(voices, (std::vector<Voice>{{0, -1, 0, 0, 9}}));
    // Both helicopters now report that nothing was started. One success would be enough to bring
    // the voice back.
    answers[ids_[0]].start_engines = answers[ids_[1]].start_engines = 0;
    voices.clear();
    command_start_engines();
    EXPECT_TRUE(voices.empty());
}

TEST_F(RadioTest, HelpPairVoicesAndOrders) {
    struct Case {
        int32_t channel, pair;
        std::vector<int32_t> orders;
        std::vector<int32_t> voices;
    };
    // The pair to be helped counts from 0 and the channel from 1. Channel 2 with pair 0 thus sends
    // slots 2 and 3 to help slots 0 and 1. On channel 0 everyone outside the helped pair gets
    // order 2.
    const Case cases[] = {
        {0, 0, {0, 0, 2, 2, 2, 2}, {33, 35}},
        {0, 1, {2, 2, 0, 0, 2, 2}, {36}},
        {0, 2, {2, 2, 2, 2, 0, 0}, {34}},
        {1, 2, {2, 2, 0, 0, 0, 0}, {}},
        {2, 0, {0, 0, 2, 2, 0, 0}, {33}},
        {3, 1, {0, 0, 0, 0, 2, 2}, {36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channel << " " << c.pair);
        for (CommandSlotOrder& o : cmd().player_orders) o = CommandSlotOrder{};
        // Naming a new pair releases the old helpers, so the pair of the previous case must not
        // carry over.
        cmd().helped_pair = 0;
        cmd().radio_channel = c.channel;
        voices.clear();
        placeholder_calls().clear();
        radio_broadcast_help_pair_x(c.pair);
        EXPECT_EQ(cmd().helped_pair, c.pair);
        EXPECT_EQ(order_codes(), c.orders);
        // The wingmen's answers, message 89, are left out, so the table holds only the other
        // voices.
        std::vector<int32_t> said;
        for (const Voice& v : voices)
            if (v.message != 89) said.push_back(v.message);
        EXPECT_EQ(said, c.voices);
        // For channel 3 and pair 1 the text ends in "26 23 25": 23 + 3 for the addressed pair, and
        // 24 + 1 for the helped one.
        EXPECT_EQ(texts().front(), "message_to_player " + id(0) + " " +
                                       std::to_string(c.channel == 0 ? 27 : 23 + c.channel) + " 23 " +
                                       std::to_string(24 + c.pair));
    }
    // Another pair named: the old helpers stop helping.
    cmd().radio_channel = 2;
    radio_broadcast_help_pair_x(0);
    // The orders are not reset here, so slots 2 and 3 can only return to 0 through the second
    // call.
    cmd().radio_channel = 3;
    radio_broadcast_help_pair_x(1);
    EXPECT_EQ(order_codes(), (std::vector<int32_t>{0, 0, 0, 0, 2, 2}));
}

TEST_F(RadioTest, EngagePlayersTarget) {
    // The target exists from the start but is not yet the player's, so the first call finds none.
    const int32_t target = make(stander_, 0, 0, 500 * METRE);
    cmd().radio_channel = 0;
    // No target: every addressed wingman answers 91 and no order changes.
    cmd().player_orders[2].order = PLAYER_ORDER_WAIT;
    // On channel 0 this command addresses slots 1, 2 and 4. The wait order on slot 2 is the
    // witness: it must survive a call without a target and be cleared by one with a target.
    radio_broadcast_engage_players_tgt();
    EXPECT_EQ(voices, (std::vector<Voice>{{16, -1, 0, 0, 9}, {91, -1, 0, 1, 5}, {91, -1, 0, 2, 5},
                                          {91, -1, 0, 4, 5}}));
    EXPECT_EQ(cmd().player_orders[2].order, PLAYER_ORDER_WAIT);
    // With one: pair 1's wingman and the other pairs' leaders take it.
    vortak_data(ids_[0])->target = target;
    vortak_data(ids_[0])->target_priority_level = 1;
    voices.clear();
    heli_calls.clear();
    radio_broadcast_engage_players_tgt();
    EXPECT_EQ(cmd().player_orders[2].order, PLAYER_ORDER_NONE);
    EXPECT_EQ(cmd().player_orders[2].overrides[1], 3);
    // Slot 3 is not addressed on channel 0, so its override stays 0 while its leader's changes.
    EXPECT_EQ(cmd().player_orders[3].overrides[1], 0);
    EXPECT_EQ(std::count(heli_calls.begin(), heli_calls.end(),
                         "assign_target " + id(4) + " " + std::to_string(target)),
              1);
    EXPECT_EQ(cleared(), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(voices.size(), 4u);
}

TEST_F(RadioTest, StatusAndLocationReports) {
    cmd().radio_channel = 0;
    // One lightly and one heavily damaged part in different helicopters bring out the three
    // reports: 100 for no damage, 101 for slot 2 and 102 for slot 5.
    vortak_data(ids_[2])->components[COMP_GUN].level = 1;
    vortak_data(ids_[5])->components[COMP_TAIL_BOOM].level = 3;
    radio_broadcast_status_request();
    EXPECT_EQ(voices, (std::vector<Voice>{{73, -1, 0, 0, 9}, {100, -1, 0, 1, 7}, {101, -1, 0, 2, 7},
                                          {100, -1, 0, 3, 7}, {100, -1, 0, 4, 7}, {102, -1, 0, 5, 7}}));
    // Pair location, the player facing along +z (heading 0): the bearing
    // wraps into (0, 65520], so wingmen on either side get their own hour.
    struct Case {
        int32_t x, z;  // the wingman relative to the player, metres
        int32_t bearing_message, distance_message;
    };
    // The rows at 2000 and 2501 m lie on either side of a change of distance message, 113 to 114.
    // The others vary the direction, with one wingman on each side of the player.
    const Case cases[] = {
        {0, 2000, 105, 113},      // 12 o'clock
        {0, 2501, 105, 114},
        {2000, 0, 107, 113},      // 3 o'clock
        {-2000, 0, 109, 113},     // 9 o'clock (8.99 hours)
        {0, -700, 108, 111},      // 6 o'clock (5.99 hours)
        {1000, 1000, 106, 112},   // 1250 m at 1.5 hours
    };
    cmd().radio_channel = 1;
    // With the player at the origin, the wingman's offsets can be written straight into its
    // position.
    base_data(ids_[0])->x = base_data(ids_[0])->z = 0;
    for (const Case& c : cases) {
        base_data(ids_[1])->x = c.x * METRE;
        base_data(ids_[1])->z = c.z * METRE;
        voices.clear();
        radio_broadcast_pair_location();
        // The wingman's reply is one voice carrying both messages, bearing first and distance
        // second.
        EXPECT_EQ(voices, (std::vector<Voice>{{74, -1, 0, 0, 9}, {c.bearing_message, c.distance_message, 0, 1, 9}}))
            << c.x << " " << c.z;
    }
    cmd().radio_channel = 0;
    voices.clear();
    radio_broadcast_pair_location();
    // On channel 0 the player's call is followed by one reply from each of slots 1, 2 and 4, the
    // same slots that are asked to engage the player's target.
    ASSERT_EQ(voices.size(), 4u);
    EXPECT_EQ(voices[0].message, 77);
    EXPECT_EQ(voices[2].slot, 2);
    EXPECT_EQ(voices[3].slot, 4);
}

TEST_F(RadioTest, LeaderRoutePointKeys) {
    VortakData& leader = *vortak_data(ids_[0]);
    struct Step {
        void (*key)();
        int32_t number;
        Voice voice;
    };
    // Each step starts from the route point the last one left, so the rows must keep their order.
    // For the next and previous keys the message is 48 plus the number reached, so point 2 gives
    // 50; the final key has its own message, 63.
    const Step steps[] = {
        {leader_goto_prev_acp, 0, {48, -1, 0, 0, 9}},  // none before the first
        {leader_goto_next_acp, 1, {49, -1, 0, 0, 9}},
        {leader_goto_next_acp, 2, {50, -1, 0, 0, 9}},
        {leader_goto_next_acp, 2, {50, -1, 0, 0, 9}},  // the last stays
        {leader_goto_prev_acp, 1, {49, -1, 0, 0, 9}},
        {leader_goto_final_acp, 2, {63, -1, 0, 0, 9}},
    };
    for (const Step& s : steps) {
        voices.clear();
        s.key();
        EXPECT_EQ(leader.current_acp.id, s.number);
        EXPECT_EQ(voices, (std::vector<Voice>{s.voice}));
    }
    // A finished route stays as it is, but the call is still made.
    leader.engine_start_lock = 1;
    voices.clear();
    leader_goto_prev_acp();
    // Without the lock the key would have gone back to 1. The voice names the point that still
    // holds, 48 + 2 = 50.
    EXPECT_EQ(leader.current_acp.id, 2);
    EXPECT_EQ(voices, (std::vector<Voice>{Voice{50, -1, 0, 0, 9}}));
    // A guest of a network game has no say over the leader.
    leader.engine_start_lock = 0;
    // The lock is released first, so that only the network game can be the reason for the refusal.
    network_game_flag = 1;
    local_player_id = 2;
    voices.clear();
    leader_goto_prev_acp();
    EXPECT_EQ(leader.current_acp.id, 2);
    EXPECT_TRUE(voices.empty());
}

TEST_F(RadioTest, SilentWithoutALivePlayerOrCommanderOrInInstantAction) {
    struct Case {
        const char* name;
        std::function<void()> set_up;
        // Covers the formation, engine and next route point calls at the end of the loop. Instant
        // action silences the radio commands but not these three.
        bool formation_and_leader_keys_work;
    };
    const Case cases[] = {
        {"player dead", [this] { answers[ids_[0]].alive = 0; }, false},
        {"no commander", [this] { getsym("Commander")->value = make_int_value(0); }, false},
        {"instant action", [] { instant_action_flag = 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set_up();
        voices.clear();
        heli_calls.clear();
        // The channel is written directly, so that the refused change to 2 just below shows as a
        // channel still at 0.
        cmd().radio_channel = 0;
        set_radio_channel(2);
        radio_broadcast_wait();
        radio_broadcast_suppress_current_tgt();
        radio_broadcast_status_request();
        command_set_lead_pair(0);
        EXPECT_TRUE(voices.empty());
        // The orders are read through commander_, not through the Commander symbol, so they can be
        // checked even in the case that sets the symbol to 0.
        EXPECT_EQ(order_codes(), std::vector<int32_t>(6, 0));
        EXPECT_EQ(cmd().radio_channel, 0);
        commander_switch_formation(1);
        command_start_engines();
        leader_goto_next_acp();
        // The log was just shown to be empty, so these voices come from the three calls above, one
        // each.
        EXPECT_EQ(voices.size(), c.formation_and_leader_keys_work ? 3u : 0u);
        // All three conditions are restored after every case, so the next one fails for its own
        // reason alone.
        answers[ids_[0]].alive = 1;
        getsym("Commander")->value = make_object_value(commander_);
        instant_action_flag = 0;
    }
}

}  // namespace
}  // namespace command_test
