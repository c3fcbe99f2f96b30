// The squad leader: events against contingency slots, danger, the four
// state handlers with an interrupted job resumed, contacts and target
// choice, formation places, charge, spoke and dodge points, members and
// speed, the last member, snapshots and the AI override.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/world/worldfile.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/sarge.h"
#include "sim/ai/sarge_local.h"
#include "sim/common/event_messages.h"
#include "sim/common/game_settings.h"
#include "sim/common/placeholder_log.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/common.h"
#include "sim/ai/threat.h"
#include "sim/weapons/guidance.h"
#include "tests/sim/ai/grunit_fixture.h"

namespace sarge_test {
namespace {

using namespace grunit_test;

// Two formations in the text form the formation reader takes. Places are counted by category in
// file order, so "line" has truck places 0 and 1 and tank place 2, and the offsets under OFFSETS
// are x z pairs in metres from the order's point. Place 2, with offset 0 -30, becomes z 1970 m for
// a point at z 2000 m.
constexpr const char* FORMATIONS = R"(SARGE_FORMATIONS_VERSION 1
FORMATION_NUM 2
FORMATION line
FORMATION_CATAGORY TRUCK TRUCK 2
FORMATION_CATAGORY TANK TANK 1
OFFSETS
-20 0  20 0  0 -30
FORMATION charge_formation
FORMATION_CATAGORY TRUCK TRUCK 3
OFFSETS
-10 0  0 0  10 0
)";

// Fixture with one attached squad leader and no members. A test adds units with member(), fills
// the order table with orders(), posts events or edits the squad's fields directly, and drives the
// leader with tick(). Expectations then read the state back through s() for the squad and data()
// for a unit.
class SargeTest : public GrunitFixture {
protected:
    // The formation file is written before the class is initialised, and formations left from an
    // earlier test are freed first. The override, the aside value and the damage setting are
    // globals that outlive a test, so each is put to a known state here.
    void SetUp() override {
        GrunitFixture::SetUp();
        write("data/formatn.saf", FORMATIONS);
        free_squad_formations();
        ASSERT_EQ(init_Sarge_class(), 1);
        ai_override = OVERRIDE_NONE;
        // -1 means that no damage setting is being kept aside. The override test expects the same
        // value again once the user's setting has been put back.
        damage_capacity_aside = -1;
        game_settings[GS_DAMAGE_CAPACITY] = GS_REALISTIC;
        truck_ = obtype_by_name("TRUCK");
        sarge_ = new_object(class_sarge);
        attach_object(sarge_);
    }
    // Undoes the squad's share of the globals before the base fixture tears down the rest, so the
    // base call has to stay last.
    void TearDown() override {
        ai_override = OVERRIDE_NONE;
        damage_capacity_aside = -1;
        free_squad_formations();
        retired().push_back(class_sarge);
        GrunitFixture::TearDown();
    }
    // Looks the record up by id at each call and returns a reference, so assignments through s()
    // change the live squad.
    SargeData& s() { return *sarge_data(sarge_); }
    // A truck of the squad at (x, 0, z).
    int32_t member(int32_t x = 0, int32_t z = 0, int32_t type = -1) {
        // Joins the unit to the squad from both sides: the unit gets the leader's id and squad
        // name, and the squad gets the list entry and the count. A type below 0 selects a truck.
        const int32_t id = unit(x, z);
        GrunitData& u = data(id);
        u.sarge = sarge_;
        std::strcpy(u.sarge_name, "alpha");
        u.animate.amobile.common.type = type < 0 ? truck_ : type;
        u.max_speed = 200;
        // A task other than ORDER_STOP, so job 0 of orders() does not count as completed until a
        // test moves the members on.
        u.t.task = TASK_DEFEND;
        // Prepending makes the member list run newest first, and places and spokes are handed out
        // in that order. The count is a separate field, so code that edits the list by hand must
        // change it as well.
        list_prepend(id, s().members);
        ++s().member_count;
        return id;
    }
    // Jobs and slots given directly: jobs GOTO_POINT (done on STOP) and
    // STOP; actions after them.
    void orders(std::initializer_list<SquadEvent> slots, std::initializer_list<int32_t> actions) {
        // Rebuilds the whole order table. Records 0 and 1 are the jobs, and the action of
        // contingency slot n is record 2 + n, so slots and actions must be given in the same order
        // and number. An earlier slot has the higher priority.
        SquadOrders& o = s().orders;
        o = SquadOrders{};
        o.job_count = 2;
        o.orders[0] = order(ORDER_GOTO_POINT, ORDER_STOP, "go");
        // Job 1 completes on a different task from job 0. Members all on ORDER_STOP therefore
        // finish job 0 and then stay on job 1, which lets a test see a single advance.
        o.orders[1] = order(ORDER_STOP, ORDER_STOP_ALT, "wait");
        int slot = 0;
        for (const SquadEvent& e : slots) o.contingencies[slot++] = e;
        int at = 2;
        for (int32_t type : actions) o.orders[at++] = order(type, ORDER_STOP, "act");
        // The current record is 0 after the reset, so job 1 is the one to follow. While a
        // contingency runs, this same field holds the job to go back to.
        o.next = 1;
    }
    static SquadOrder order(int32_t type, int32_t completion, const char* name) {
        SquadOrder o{};
        // Every field not named here is zero, including the point, facing, rotation and noise.
        // Tests that need one of them set it after the call.
        o.type = type;
        o.follow_up = completion;
        o.completion = completion;
        std::strcpy(o.name, name);
        return o;
    }
    static SquadEvent event(int32_t type, int32_t value = 0, const char* name = "") {
        // Zeroing leaves second_name empty and end_flag at 0, which makes this the start of a
        // contingency and not its end.
        SquadEvent e{};
        e.type = type;
        e.value = value;
        std::strcpy(e.name, name);
        return e;
    }
    void all_on(int32_t task) {
        // Writes the running task straight into the units instead of sending a command. With
        // ORDER_STOP it stands for every member having reached the completion task of job 0 or of
        // an action.
        for_each_member(s(), [&](int32_t m) { data(m).t.task = task; });
    }
    // Updates the leader alone. Members are sent nothing from here, so the tasks a test has given
    // them are what the leader finds.
    intptr_t tick() { return send1(sarge_, getsym("update")); }

    int32_t sarge_ = 0;
    int32_t truck_ = 0;
};

// The slot's value is an upper limit for distances and survivors: against 500 m, events of 400 m
// and 500 m match and 501 m does not. Messages and continues compare names, with case, and a
// message's value is ignored, as 7 against 0 shows. Under fire compares the type alone.
TEST_F(SargeTest, EventsMatchSlotsByTypeValueAndName) {
    struct Case {
        const char* what;
        SquadEvent slot, event;
        bool matches;
    } cases[] = {
        {"close within", event(CONTINGENCY_UNIT_CLOSE, 500 * METRE), event(CONTINGENCY_UNIT_CLOSE, 400 * METRE), true},
        {"close at the limit", event(CONTINGENCY_UNIT_CLOSE, 500 * METRE), event(CONTINGENCY_UNIT_CLOSE, 500 * METRE), true},
        {"close beyond", event(CONTINGENCY_UNIT_CLOSE, 500 * METRE), event(CONTINGENCY_UNIT_CLOSE, 501 * METRE), false},
        {"survivors", event(CONTINGENCY_SURVIVORS, 2), event(CONTINGENCY_SURVIVORS, 1), true},
        {"too many survivors", event(CONTINGENCY_SURVIVORS, 2), event(CONTINGENCY_SURVIVORS, 3), false},
        {"message", event(CONTINGENCY_MESSAGE, 0, "go"), event(CONTINGENCY_MESSAGE, 7, "go"), true},
        {"message case", event(CONTINGENCY_MESSAGE, 0, "go"), event(CONTINGENCY_MESSAGE, 0, "Go"), false},
        {"continue", event(CONTINGENCY_CONTINUE, 0, "regroup"), event(CONTINGENCY_CONTINUE, 0, "regroup"), true},
        {"under fire", event(CONTINGENCY_UNDER_FIRE), event(CONTINGENCY_UNDER_FIRE, 99), true},
        {"other type", event(CONTINGENCY_UNDER_FIRE), event(CONTINGENCY_RESCUE), false},
    };
    member();
    for (const Case& c : cases) {
        orders({c.slot}, {ORDER_DEFEND});
        // The pending event lies outside the order table, so orders() does not clear it. An event
        // accepted in one case would otherwise count as a match in the next.
        s().pending = SquadEvent{};
        post_squad_event_record(sarge_, c.event);
        // No tick has run, so an accepted event is still waiting in pending, and a type of 0 there
        // means that no slot took it.
        EXPECT_EQ(s().pending.type != 0, c.matches) << c.what;
    }
}

// Priority is the slot's position, not the order of arrival. Under fire sits in slot 0 and close
// in slot 1, so it displaces a waiting close event, and a nearer close event posted afterwards
// cannot win the place back. No tick comes in between, as it would take the event up.
TEST_F(SargeTest, APendingEventOfHigherPriorityKeepsLaterOnesOut) {
    member();
    orders({event(CONTINGENCY_UNDER_FIRE), event(CONTINGENCY_UNIT_CLOSE, 500 * METRE)}, {ORDER_DEFEND, ORDER_DEFEND});
    post_squad_event(sarge_, CONTINGENCY_UNIT_CLOSE, 400 * METRE);
    EXPECT_EQ(s().pending.type, CONTINGENCY_UNIT_CLOSE);
    post_squad_event(sarge_, CONTINGENCY_UNDER_FIRE);
    EXPECT_EQ(s().pending.type, CONTINGENCY_UNDER_FIRE) << "a higher slot replaces the pending event";
    post_squad_event(sarge_, CONTINGENCY_UNIT_CLOSE, 100 * METRE);
    EXPECT_EQ(s().pending.type, CONTINGENCY_UNDER_FIRE) << "a lower one is dropped";
}

// Two limits act on one close event. The slot's 1500 m decides whether the contingency is taken,
// and a fixed 1000 m decides whether danger begins: 1200 m gives a pending event without danger,
// while 999 m also sets each member's danger flag and the squad's timer.
TEST_F(SargeTest, DangerStartsBelowAThousandMetresAndEndsWithItsTimer) {
    const int32_t a = member();
    orders({event(CONTINGENCY_UNIT_CLOSE, 1500 * METRE)}, {ORDER_DEFEND});
    post_squad_event(sarge_, CONTINGENCY_UNIT_CLOSE, 1200 * METRE);
    EXPECT_EQ(data(a).danger, 0);
    EXPECT_EQ(s().danger_timer, 0);
    EXPECT_EQ(s().pending.type, CONTINGENCY_UNIT_CLOSE) << "still matches the 1500 m slot";
    post_squad_event(sarge_, CONTINGENCY_UNIT_CLOSE, 999 * METRE);
    EXPECT_EQ(data(a).danger, 1);
    EXPECT_EQ(s().danger_timer, SARGE_DANGER_TIME);
    // Engaged members keep the danger going; then it ends.
    data(a).engage.state = 2;
    // One frame as long as the whole timer, so a single tick is enough to run it out. With a
    // member engaged the same tick leaves the timer at its full value, and only the tick after the
    // engagement ends lets it expire and clears the member's flag.
    frame_delta = SARGE_DANGER_TIME;
    all_on(ORDER_DEFEND);
    tick();
    EXPECT_EQ(s().danger_timer, SARGE_DANGER_TIME);
    data(a).engage.state = 0;
    tick();
    EXPECT_LE(s().danger_timer, 0);
    EXPECT_EQ(data(a).danger, 0);
}

TEST_F(SargeTest, IgnoreOverrideStartsNoDangerAndForcesInvulnerabilityUntilNone) {
    const int32_t a = member();
    orders({event(CONTINGENCY_UNDER_FIRE)}, {ORDER_DEFEND});
    // A setting different from the fixture's GS_REALISTIC, so the last expectations prove that the
    // user's own value came back and not a default.
    game_settings[GS_DAMAGE_CAPACITY] = GS_SUPERTOUGH;
    ai_override = OVERRIDE_IGNORE;
    post_squad_event(sarge_, CONTINGENCY_UNDER_FIRE);
    EXPECT_EQ(data(a).danger, 0);
    tick();
    EXPECT_EQ(game_settings[GS_DAMAGE_CAPACITY], GS_INVULNERABLE);
    EXPECT_EQ(damage_capacity_aside, GS_SUPERTOUGH) << "the user's choice is kept aside";
    // Moving from IGNORE to another override does not release the stored setting. It stays aside
    // until the override is NONE, when one tick restores GS_SUPERTOUGH and returns the aside value
    // to -1.
    ai_override = OVERRIDE_SEE;
    tick();
    EXPECT_EQ(damage_capacity_aside, GS_SUPERTOUGH);
    ai_override = OVERRIDE_NONE;
    tick();
    EXPECT_EQ(game_settings[GS_DAMAGE_CAPACITY], GS_SUPERTOUGH);
    EXPECT_EQ(damage_capacity_aside, -1);
}

TEST_F(SargeTest, AJobCompletesWhenEveryMemberRunsItsCompletionTask) {
    const int32_t a = member(), b = member();
    orders({}, {});
    // With a single job the next record is the same one, so current is 0 both before and after
    // completion and cannot show a restart by itself. The new_command flag has to show it.
    s().orders.job_count = 1;
    s().orders.next = 0;
    tick();
    EXPECT_EQ(s().orders.current, 0);
    data(a).t.task = ORDER_STOP;
    tick();
    EXPECT_EQ(data(b).t.new_command, 1);
    // Cleared by hand so that the flag seen after the next tick can only come from the job being
    // given out again.
    data(b).t.new_command = 0;
    data(b).t.task = ORDER_STOP;
    tick();
    EXPECT_EQ(s().orders.current, 0) << "one job cycles";
    EXPECT_EQ(data(b).t.new_command, 1) << "and is shouted anew";
    EXPECT_EQ(data(b).t.bank[0], ORDER_GOTO_POINT);
}

// Slots UNDER_FIRE and UNIT_CLOSE 500 m in either order: the close event
// during the UNDER_FIRE action is rejected or interrupts it, and the job
// interrupted first is the one resumed.
TEST_F(SargeTest, ContingenciesPreemptByPriorityAndTheInterruptedJobResumes) {
    // The fire event comes first in both cases and the close event arrives while the fire action
    // runs. Only the slot order differs, so the outcome depends on priority alone.
    struct Case {
        bool under_fire_first;
        int32_t action_after_close;  // record running after the close event
    } cases[] = {{true, 2}, {false, 2}};
    for (const Case& c : cases) {
        for_each_member(s(), [&](int32_t m) { list_remove(m, s().members); });
        // The count does not follow the list by itself. A fresh member is then needed because the
        // previous case left its member on ORDER_STOP, which would complete job 0 at the first
        // tick.
        s().member_count = 0;
        member();
        const SquadEvent fire = event(CONTINGENCY_UNDER_FIRE), close = event(CONTINGENCY_UNIT_CLOSE, 500 * METRE);
        if (c.under_fire_first)
            orders({fire, close}, {ORDER_LIMITED_STOP, ORDER_DEFEND});
        else
            orders({close, fire}, {ORDER_DEFEND, ORDER_LIMITED_STOP});
        s().orders.current = 0, s().orders.next = 1;
        // Active and pending are squad fields beside the order table. Left over from the previous
        // case, they would take part in the priority comparison of this one.
        s().active = s().pending = SquadEvent{};
        s().orders.contingency_action = 0;
        tick();
        // The action's record is two jobs plus its slot number, so the same event runs record 2
        // from slot 0 and record 3 from slot 1.
        const int32_t fire_record = c.under_fire_first ? 2 : 3;
        const int32_t close_record = c.under_fire_first ? 3 : 2;
        post_squad_event(sarge_, CONTINGENCY_UNDER_FIRE);
        tick();
        EXPECT_EQ(s().orders.current, fire_record);
        EXPECT_EQ(s().orders.next, 0) << "the interrupted job";
        post_squad_event(sarge_, CONTINGENCY_UNIT_CLOSE, 400 * METRE);
        tick();
        // With fire in slot 0 the close event is turned away and record 2 keeps running. With
        // close in slot 0 it takes over from record 3, and record 2 runs instead.
        EXPECT_EQ(s().orders.current, c.under_fire_first ? fire_record : close_record) << c.under_fire_first;
        // A second interruption must leave the return job alone. If the fire action's record 3
        // were stored here, the squad would go back to a contingency action and not to job 0.
        EXPECT_EQ(s().orders.next, 0);
        // The running action completes: its end is posted, then handled.
        all_on(ORDER_STOP);
        tick();
        tick();
        // Zero stands for no action running. The value is free for this because record 0 is a job,
        // and actions start after the last job.
        EXPECT_EQ(s().orders.contingency_action, 0);
        EXPECT_EQ(s().orders.current, 0) << "job 0 resumes";
        EXPECT_EQ(s().orders.next, 1);
    }
}

TEST_F(SargeTest, AnEndedContingencyPostsItsContinue) {
    member();
    // The event name in second_name links the two slots: when the close contingency ends, a
    // CONTINUE of that name is posted, and slot 1 matches it. Without the link the squad would
    // return to job 0.
    SquadEvent close = event(CONTINGENCY_UNIT_CLOSE, 1500 * METRE);
    std::strcpy(close.second_name, "regroup");
    orders({close, event(CONTINGENCY_CONTINUE, 0, "regroup")}, {ORDER_DEFEND, ORDER_STOP});
    // At 1200 m the event fits the 1500 m slot but is too far off to start danger, so no danger
    // timer takes part in the sequence.
    post_squad_event(sarge_, CONTINGENCY_UNIT_CLOSE, 1200 * METRE);
    tick();
    EXPECT_EQ(s().orders.current, 2);
    all_on(ORDER_STOP);
    // The first tick finds the action complete and posts its end, and the second acts on it.
    // Record 3, the action of the CONTINUE slot, is then current in place of the interrupted job.
    tick();
    tick();
    EXPECT_EQ(s().orders.current, 3) << "the CONTINUE's action follows at once";
}

// The end of a danger (its timer run out, or the last contact gone) while
// no contingency runs, or while another one does, starts nothing: the squad
// stays on its job or its action.
TEST_F(SargeTest, TheEndOfADangerStartsNoContingency) {
    struct Case {
        bool regrouping;  // the CONTINUE's action runs when the danger ends
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        for_each_member(s(), [&](int32_t m) { list_remove(m, s().members); });
        s().member_count = 0;
        member();
        SquadEvent close = event(CONTINGENCY_UNIT_CLOSE, 1500 * METRE);
        std::strcpy(close.second_name, "regroup");
        orders({close, event(CONTINGENCY_CONTINUE, 0, "regroup")}, {ORDER_DEFEND, ORDER_STOP});
        s().orders.current = 0, s().orders.next = 1;
        s().active = s().pending = SquadEvent{};
        s().orders.contingency_action = 0;
        if (c.regrouping) {
            // Posts the CONTINUE directly, so its action in record 3 runs without a close
            // contingency having come before it.
            post_squad_event_record(sarge_, event(CONTINGENCY_CONTINUE, 0, "regroup"));
            tick();
            // The later expectations compare with whatever is running now, so they would prove
            // nothing for this case if the action had not started.
            ASSERT_EQ(s().orders.current, 3);
        } else {
            tick();
        }
        const int32_t running = s().orders.current;
        // The end carries distance 0, which lies within the slot's 1500 m. Only end_flag tells it
        // from a real close event, and if the flag were ignored record 2 would start.
        SquadEvent end = event(CONTINGENCY_UNIT_CLOSE);
        end.end_flag = 1;
        post_squad_event_record(sarge_, end);
        tick();
        EXPECT_EQ(s().orders.current, running) << c.regrouping;
        EXPECT_EQ(s().orders.contingency_action, c.regrouping ? 3 : 0) << c.regrouping;
        EXPECT_EQ(s().active.type, c.regrouping ? CONTINGENCY_CONTINUE : CONTINGENCY_NONE) << c.regrouping;
    }
}

TEST_F(SargeTest, ContactsAgeOutAndADeadPlayerHelicopterIsDropped) {
    const int32_t a = member();
    orders({}, {});
    // Static because the method below must be a lambda without captures, and such a lambda can
    // still read a static. It is set back to true at the end since the initialiser runs only once.
    static bool alive = true;
    ClassRecord* heli = create_class(sizeof(ClassRecord), "sarge_test_heli", sizeof(AMobileData), class_a_mobile);
    // The two answers together make this contact a player helicopter whose death the test can
    // switch on. The other contact is a plain object without these methods.
    declare_method(heli, "am_i_vortak", 1, [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t { return 1; });
    declare_method(heli, "is_alive", 1,
                   [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t { return alive ? 1 : 0; });
    const int32_t h = make(heli, 0, 0, 500 * METRE);
    const int32_t old = make(class_a_mobile, 0, 0, 900 * METRE);
    // The contact's fields in order are the enemy's id, its threat, the fire already assigned to
    // it, its type, the game time it was last seen and its distance. The first contact was seen
    // just now, the second 6001 time units ago, so only the second is stale.
    list_append(reinterpret_cast<ListItem>(new SargeContact{h, 30, 0, 0, game_time, 500 * METRE}), s().contacts);
    list_append(reinterpret_cast<ListItem>(new SargeContact{old, 20, 0, 0, game_time - 6001, 900 * METRE}),
                s().contacts);
    data(a).danger = 1;
    sarge_update_contacts(sarge_, a, 2000 * METRE, 1);
    EXPECT_EQ(list_count(s().contacts), 1) << "not seen for 60 s";
    // One contact is left, so the member's danger flag must survive the removal of the stale one.
    // The flag falls only when the list becomes empty.
    EXPECT_EQ(data(a).danger, 1);
    alive = false;
    sarge_update_contacts(sarge_, a, 2000 * METRE, 1);
    EXPECT_EQ(list_count(s().contacts), 0);
    EXPECT_EQ(data(a).danger, 0) << "the last contact gone ends the danger";
    alive = true;
    retired().push_back(heli);
}

// The game's own 2 km sight against the real threat model: the squad scans
// with the easy flag off, so the sight must be of a kind that tests range
// and line of sight.
TEST_F(SargeTest, TheShippedSightFindsContactsThroughTheThreatModel) {
    std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/guide.dat");
    // Copies the game's own table into the test's data directory, from which
    // setup_guidance_systems reads it. Changes to the shipped sights are therefore covered by this
    // test.
    write("data/guide.dat", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    ASSERT_EQ(setup_guidance_systems("guide.dat"), 1);
    orders({}, {});
    tod.daylight = 1;
    // The vehicles' sight and the riflemen's.
    for (const char* sight : {"sight2k", "manguide"}) {
        SCOPED_TRACE(sight);
        const int32_t a = member();
        data(a).guidance = get_guidance_system(sight);
        // The three placements separate the reasons for refusal: a near enemy is found, a nearer
        // object of the squad's own side is left out, and an enemy 100 m past the sight's reach is
        // not seen.
        struct Case {
            const char* what;
            int32_t side, z;
            bool contact;
        };
        const Case cases[] = {{"an enemy 80 m off", 2, 80 * METRE, true},
                              {"one of its own side 60 m off", 1, 60 * METRE, false},
                              {"an enemy beyond the sight's 2 km", 2, 2100 * METRE, false}};
        std::vector<int32_t> placed;
        for (const Case& c : cases) {
            const int32_t id = make(class_a_mobile, 0, 30 * METRE, c.z);
            common_record(id)->side = c.side;
            attach_object(id);
            ASSERT_EQ(add_obj_to_block(id, get_block_index(0, c.z), c.side), 1) << c.what;
            placed.push_back(id);
        }
        // The range given here is 3000 m, beyond the farthest object at 2100 m, so it is the
        // sight's own 2 km that has to exclude that one.
        sarge_update_contacts(sarge_, a, 3000 * METRE, 1);
        for (size_t i = 0; i < placed.size(); ++i) {
            bool found = false;
            for (ListNode* n = s().contacts->next; n != s().contacts; n = n->next)
                found = found || reinterpret_cast<const SargeContact*>(n->item)->enemy == placed[i];
            EXPECT_EQ(found, cases[i].contact) << cases[i].what;
        }
        // Each object leaves the block by the same index and side it was entered with. Left in
        // place, the objects would still be there for the scan with the second sight.
        for (size_t i = 0; i < placed.size(); ++i)
            remove_obj_from_block(placed[i], get_block_index(0, cases[i].z), cases[i].side);
        // A contact found by the first sight would make the second one pass unearned, so the list
        // is emptied. The contact is deleted before its node goes, since the node holds the only
        // pointer to it.
        while (s().contacts->next != s().contacts) {
            delete reinterpret_cast<SargeContact*>(s().contacts->next->item);
            list_remove_node(s().contacts->next);
        }
    }
}

TEST_F(SargeTest, TargetsSpreadByThreatLessAssignedFire) {
    // Each choice weighs threat less assigned fire, and a truck adds 10. For a it is 30 against
    // 20, so e1, now worth 20. For b it is 20 against 20 and the earlier contact stays, now worth
    // 10. For c it is 10 against 20, so e2.
    const int32_t a = member(), b = member(), c = member();
    const int32_t e1 = make(class_a_mobile), e2 = make(class_a_mobile);
    list_append(reinterpret_cast<ListItem>(new SargeContact{e1, 30, 0, 0, game_time, 0}), s().contacts);
    list_append(reinterpret_cast<ListItem>(new SargeContact{e2, 20, 0, 0, game_time, 0}), s().contacts);
    // The threat table is shared by all tests, so the truck's entry is saved here and put back at
    // the end.
    const int32_t saved = ground_threat_table[static_cast<size_t>(truck_)].extra;
    ground_threat_table[static_cast<size_t>(truck_)].extra = 10;
    EXPECT_EQ(get_targets_for_sarge(sarge_, a, 0, 0), e1);
    EXPECT_EQ(get_targets_for_sarge(sarge_, b, 0, 0), e1) << "20 against 20 keeps the earlier";
    EXPECT_EQ(get_targets_for_sarge(sarge_, c, 0, 0), e2);
    // Naming e2 as the old target rules it out and also takes back the 10 that c had put on it.
    // That is why e1 ends with 30 assigned, from a, b and c, and e2 with 0.
    EXPECT_EQ(get_targets_for_sarge(sarge_, c, 0, e2), e1) << "the old target is passed over";
    auto* first = reinterpret_cast<SargeContact*>(list_first(s().contacts));
    auto* second = reinterpret_cast<SargeContact*>(list_last(s().contacts));
    EXPECT_EQ(first->assigned_fire, 30);
    EXPECT_EQ(second->assigned_fire, 0);
    ground_threat_table[static_cast<size_t>(truck_)].extra = saved;
}

// The type filter is a preference: a rifleman who sees only a helicopter
// takes it, but one ground unit in sight wins over it, however threatening.
TEST_F(SargeTest, TheTypeFilterPrefersItsTypeElseTakesAnyContact) {
    const int32_t ground = targetting_type_by_name("GROUND_UNIT");
    const int32_t tank = obtype_by_name("TANK"), heli = obtype_by_name("HELICOPTER");
    // The test rests on one type lying inside the filter and one outside it, so both are checked
    // before any target is chosen.
    ASSERT_NE(is_unit_of_type(tank, ground), 0);
    ASSERT_EQ(is_unit_of_type(heli, ground), 0);
    const int32_t a = member();
    const int32_t copter = make(class_a_mobile), armour = make(class_a_mobile);
    list_append(reinterpret_cast<ListItem>(new SargeContact{copter, 50, 0, heli, game_time, 0}), s().contacts);
    EXPECT_EQ(get_targets_for_sarge(sarge_, a, ground, 0), copter) << "no ground unit: the helicopter";
    list_append(reinterpret_cast<ListItem>(new SargeContact{armour, 10, 0, tank, game_time, 0}), s().contacts);
    EXPECT_EQ(get_targets_for_sarge(sarge_, a, ground, copter), armour) << "a ground unit beats a higher threat";
    // Without a filter 50 beats 10, which shows that the filter and not the threat values gave the
    // tank its place in the previous choice.
    EXPECT_EQ(get_targets_for_sarge(sarge_, a, 0, 0), copter) << "no filter: the higher threat";
}

TEST_F(SargeTest, FormationPlacesFollowCategoriesAndAMisfitIsFatal) {
    const int32_t tank = obtype_by_name("TANK");
    // Created in the order a, t, b, so the list runs b, t, a. The trucks b and a take places 0 and
    // 1, and the tank between them skips to place 2, the only one of its category.
    const int32_t a = member(), t = member(0, 0, tank), b = member();
    orders({}, {});
    SquadOrder& o = s().orders.orders[0];
    o = order(ORDER_GOTO_FORMATION, ORDER_STOP, "form");
    // The order holds the formation found by name. The points come out as exact sums of the
    // order's point and the offsets, 1000 - 20 = 980 and 1000 + 20 = 1020, even with a facing of
    // 100, which goes to the units as their final facing.
    o.formation = find_squad_formation("line");
    o.point[0] = 1000 * METRE, o.point[2] = 2000 * METRE;
    o.facing = 100;
    shout_current_order(sarge_);
    // Members run newest first: b, t, a.
    EXPECT_EQ(data(b).spare1, 0);
    EXPECT_EQ(data(a).spare1, 1);
    EXPECT_EQ(data(t).spare1, 2);
    EXPECT_EQ(data(b).t.task_point[0], 980 * METRE);
    EXPECT_EQ(data(a).t.task_point[0], 1020 * METRE);
    EXPECT_EQ(data(t).t.task_point[2], 1970 * METRE);
    EXPECT_EQ(data(t).t.bank[0], TASK_GOTO_POINT);
    EXPECT_EQ(data(t).t.final_facing, 100);
    EXPECT_EQ(data(t).t.face_at_end, 1);
    // A third truck finds no place, since "line" has only two for trucks. The exit check runs in a
    // child process, so the fatal end does not stop the test program.
    member();
    EXPECT_EXIT(shout_current_order(sarge_), fatal_exit, "Illegal Formation selected Sarge");
}

// A scout order gives other meanings to general fields: facing carries the number of spokes and
// rotation the radius in metres, both scaled as degrees. The spokes spread round the order's
// point, which is the origin here.
TEST_F(SargeTest, ScoutMembersTakeSpokesAndStepRoundThem) {
    const int32_t a = member(), b = member();
    orders({}, {});
    SquadOrder& o = s().orders.orders[0];
    o = order(ORDER_SCOUT, ORDER_STOP, "look");
    o.facing = 4 * SQUAD_UNITS_PER_DEGREE;     // four spokes
    o.rotation = 150 * SQUAD_UNITS_PER_DEGREE;  // 150 m
    o.first_spoke = 1;
    o.when = 0;
    shout_current_order(sarge_);
    // Two members on four spokes stand two apart. The newest, b, gets the first spoke 1 and a gets
    // 1 + 2 = 3, so stepping a once more wraps from 3 to 0.
    EXPECT_EQ(data(b).t.spoke, 1);
    EXPECT_EQ(data(a).t.spoke, 3);
    for (int32_t id : {a, b}) {
        const int32_t origin[3] = {0, 0, 0};
        EXPECT_NEAR(grunit_approx(origin, data(id).t.task_point), 150 * METRE, 2 * METRE);
    }
    const int32_t before = sarge_heading_between(std::array<int32_t, 3>{}.data(), data(a).t.task_point);
    scout_step(sarge_, a);
    EXPECT_EQ(data(a).t.spoke, 0);
    const int32_t after = sarge_heading_between(std::array<int32_t, 3>{}.data(), data(a).t.task_point);
    // One step of four spokes is a quarter turn, give or take 200 units. The difference is taken
    // in 64 bits and wrapped, because the step from spoke 3 to spoke 0 may cross the full turn.
    EXPECT_NEAR(std::abs(grunit_wrap(int64_t{after} - before)), GRUNIT_FULL_TURN / 4, 200);
    // The spoke count is checked when a member steps, not only when the order is given: 17 spokes
    // end the program with the number in the message.
    o.facing = 17 * SQUAD_UNITS_PER_DEGREE;
    EXPECT_EXIT(scout_step(sarge_, a), fatal_exit, "stupid snum spoke_pos <17>");
}

TEST_F(SargeTest, DodgePointsAndTheChargeTowardTheStrongestContact) {
    const int32_t a = member(0, 0);
    orders({}, {});
    s().orders.orders[0].when = 0;
    GrunitData& u = data(a);
    u.t.task = TASK_LIMITED_GOTO;
    // The member stands at the origin, 50 m from its saved point. That is close enough for a new
    // point, which lies at 150 m, or 100 m past the saved one, and the step reports 1.
    u.t.saved_point[0] = 0, u.t.saved_point[2] = 50 * METRE;
    EXPECT_EQ(dodge_step(sarge_, a), 1) << "within 100 m of the saved point";
    EXPECT_NEAR(u.t.task_point[2], 150 * METRE, METRE);
    u.t.saved_point[2] = 500 * METRE;
    EXPECT_EQ(dodge_step(sarge_, a), 0);
    // Too far from the saved point, the step reports 0 but still picks a speed around three
    // quarters of the maximum. With max_speed 200 that is 150 - 25 = 125 up to 125 + 50 = 175.
    EXPECT_GE(u.t.task_speed, u.max_speed * 3 / 4 - u.max_speed / 8);
    EXPECT_LE(u.t.task_speed, u.max_speed * 3 / 4 - u.max_speed / 8 + u.max_speed / 4);

    // A charge without a contact changes nothing; with one it heads for it.
    SquadOrder& o = s().orders.orders[0];
    o = order(ORDER_CHARGE_E, ORDER_STOP, "charge");
    // Cleared so that the flag can show whether the order reached the member. Without a contact
    // there is nothing to charge at, and the flag stays 0.
    u.t.new_command = 0;
    shout_current_order(sarge_);
    EXPECT_EQ(u.t.new_command, 0);
    // The weaker contact is nearer, 400 m behind, and the stronger is 800 m ahead. Choosing the
    // one ahead proves that threat decides and not distance, and it fixes the heading at 0, which
    // is +z.
    const int32_t weak = make(class_a_mobile, 0, 0, -400 * METRE), strong = make(class_a_mobile, 0, 0, 800 * METRE);
    list_append(reinterpret_cast<ListItem>(new SargeContact{weak, 10, 0, 0, game_time, 0}), s().contacts);
    list_append(reinterpret_cast<ListItem>(new SargeContact{strong, 40, 0, 0, game_time, 0}), s().contacts);
    shout_current_order(sarge_);
    EXPECT_EQ(s().charge_target, strong);
    EXPECT_EQ(u.t.bank[0], TASK_CHARGE_E);
    EXPECT_EQ(s().charge_heading, 0) << "from the member toward the target at +z";
    EXPECT_EQ(s().charge_pos[2], 800 * METRE);
    const int32_t member_z = base_data(a)->z;
    EXPECT_GT(u.t.task_point[2], member_z) << "the charge's places lie toward the target";
    // A copy, because charge_step overwrites the task point it starts from. The new point must lie
    // about 100 m farther on, with 40 m allowed either way.
    const int32_t before[3] = {u.t.task_point[0], 0, u.t.task_point[2]};
    charge_step(sarge_, a);
    EXPECT_NEAR(grunit_approx(before, u.t.task_point), 100 * METRE, 40 * METRE);
    EXPECT_GT(u.t.task_point[2], before[2]) << "each step goes on toward the target";
    // The step also sets the unit's corner speed to the squad's common speed.
    EXPECT_EQ(u.course.corner_speed, sarge_speed(s()));
}

// The charge heads for its target whichever way it lies: its places and
// each step lie on the target's side of the member.
TEST_F(SargeTest, TheChargeHeadsForATargetOnAnySide) {
    const int32_t a = member(0, 0);
    orders({}, {});
    GrunitData& u = data(a);
    struct Case {
        int32_t x, z;  // the target, metres from the member
    } cases[] = {{800, 0}, {-800, 0}, {0, -800}, {600, 600}, {-600, 200}};
    for (const Case& c : cases) {
        // Deleting the contacts does not touch the nodes, so the walk stays valid, and the list
        // itself is freed afterwards. A new list must follow at once because the squad keeps a
        // pointer to it.
        for (ListNode* n = s().contacts->next; n != s().contacts; n = n->next) delete reinterpret_cast<SargeContact*>(n->item);
        list_free(s().contacts);
        s().contacts = list_new();
        const int32_t target = make(class_a_mobile, c.x * METRE, 0, c.z * METRE);
        list_append(reinterpret_cast<ListItem>(new SargeContact{target, 40, 0, 0, game_time, 0}), s().contacts);
        s().orders.orders[0] = order(ORDER_CHARGE_E, ORDER_STOP, "charge");
        s().orders.current = 0;
        shout_current_order(sarge_);
        ASSERT_EQ(s().charge_target, target);
        // The product of the point and the target's direction, both from the member at the origin,
        // so a positive value lies on the target's side. For a target at -600, 200 a point at -60,
        // 20 gives 36000 + 4000. The 64-bit factors keep large coordinates from overflowing.
        const auto toward = [&](const int32_t* p) { return int64_t{p[0]} * c.x + int64_t{p[2]} * c.z; };
        EXPECT_GT(toward(u.t.task_point), 0) << c.x << "," << c.z << " place";
        const int32_t before[3] = {u.t.task_point[0], 0, u.t.task_point[2]};
        charge_step(sarge_, a);
        EXPECT_GT(toward(u.t.task_point), toward(before)) << c.x << "," << c.z << " step";
    }
}

// A squad charging a target 1200 m off closes on it, every member: driven
// by their own updates from a standstill (units that never moved, as a
// defending squad's), each runs its charge points one after the other
// toward the target and none stops short of its first point.
TEST_F(SargeTest, AChargingSquadClosesOnItsTarget) {
    struct Case {
        int32_t x, z;  // the target, metres from the squad
    } cases[] = {{400, 1200}, {-1200, 0}, {0, -1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        // Three members placed apart, one for each truck place of charge_formation. A fourth truck
        // would have no place in it.
        const int32_t ids[3] = {member(-20 * METRE, 0), member(20 * METRE, 0), member(0, -40 * METRE)};
        orders({}, {});
        s().orders.orders[0] = order(ORDER_CHARGE_E, ORDER_STOP, "charge");
        s().orders.orders[0].when = 2500;  // NOISE 25 m
        s().orders.current = 0;
        sarge_speed(s()) = 200;
        const int32_t target = make(class_a_mobile, c.x * METRE, 0, c.z * METRE);
        list_append(reinterpret_cast<ListItem>(new SargeContact{target, 40, 0, 0, game_time, 0}), s().contacts);
        shout_current_order(sarge_);
        ASSERT_EQ(s().charge_target, target);
        const auto distance = [&c](int32_t id) {
            const BaseData& b = *base_data(id);
            const int32_t at[3] = {b.x, 0, b.z}, goal[3] = {c.x * METRE, 0, c.z * METRE};
            return grunit_approx(at, goal);
        };
        int32_t before[3];
        std::transform(std::begin(ids), std::end(ids), before, distance);
        frame_delta = 5;
        // Sixty seconds as 1200 frames of 5 hundredths. Only the members are updated and the
        // leader is not, so each following charge point has to be asked for from a member's own
        // update.
        for (int frame = 0; frame < 60 * 100 / 5; ++frame, game_time += 50)
            for (int32_t id : ids) update(id);
        // 60 s at up to 20 m/s: ask every member for 600 m of it.
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(distance(ids[i]), before[i] - 600 * METRE)
                << "member " << i << ": " << before[i] / METRE << " m before, " << distance(ids[i]) / METRE << " m after";
        // Every member must still be charging at the end. Each is taken off the squad's list
        // before it is killed, so the next case starts with an empty squad.
        for (int32_t id : ids) {
            EXPECT_EQ(data(id).t.task, TASK_CHARGE_E);
            list_remove(id, s().members);
            kill_object(id);
        }
        s().member_count = 0;
        kill_object(target);
        flush_world_lists();
        // The contact still names the target just killed, so the list is replaced before the next
        // case adds its own target.
        for (ListNode* n = s().contacts->next; n != s().contacts; n = n->next) delete reinterpret_cast<SargeContact*>(n->item);
        list_free(s().contacts);
        s().contacts = list_new();
    }
}

TEST_F(SargeTest, GroundDataEntriesBindMembersByExactNameAndCapTheSpeed) {
    // The smallest valid orders file, with one job. Its type is what the units are expected to
    // hold in their command bank once the squad has been read.
    write("data/alpha.sao", "SARGE_ORDERS_VERSION 1\nACTION DEFEND\n");
    const int32_t a = unit(), b = unit(), other = unit();
    std::strcpy(data(a).sarge_name, "alpha");
    std::strcpy(data(b).sarge_name, "alpha");
    // Differs only in case and must stay unbound: members given through ground data are matched by
    // exact name, unlike those given through world keys, where any case will do.
    std::strcpy(data(other).sarge_name, "ALPHA");
    data(a).max_speed = 300;
    data(b).max_speed = 9000;
    // Two entries after the section name, each with a number, the squad's name and the name of its
    // orders file. No unit carries the name "nobody", so the second squad comes out empty.
    write("data/ground.dat", "\"GRUNITS\" \"SARGEDATA\" 9 \"alpha\" \"alpha\" \"SARGEDATA\" 1 \"nobody\" \"alpha\"\n");
    FileHandle* in = sfopen(data_path, "ground.dat", "r");
    // The return value is the id of the last squad read, here "nobody". It is not 0 even though
    // that squad has already been marked as dying.
    const int32_t last = file_read_sarge(in);
    sfclose(in);
    ASSERT_NE(last, 0);
    const int32_t alpha = find_sarge_by_name("alpha");
    ASSERT_NE(alpha, 0);
    const SargeData& sq = *sarge_data(alpha);
    EXPECT_EQ(sq.member_count, 2);
    EXPECT_EQ(data(a).sarge, alpha);
    EXPECT_NE(data(other).sarge, alpha);
    // The squad moves at the pace of its slower member: 300 and not 9000.
    EXPECT_EQ(const_cast<SargeData&>(sq).amobile.mobile.words[GRUNIT_SPEED_WORD], 300);
    EXPECT_EQ(data(a).t.bank[0], ORDER_DEFEND) << "the first job is shouted";
    EXPECT_NE(base_data(last)->flags & OBJ_DYING, 0u) << "a squad without members is killed";
}

TEST_F(SargeTest, TheLastMemberLeavingKillsTheSquadUnlessKeptAlive) {
    const int32_t a = member(), b = member();
    // The slot is for one survivor, so the first removal, which leaves one of two members, also
    // shows that each loss posts the number remaining.
    orders({event(CONTINGENCY_SURVIVORS, 1)}, {ORDER_STOP});
    remove_squad_member(sarge_, a);
    EXPECT_EQ(s().member_count, 1);
    EXPECT_EQ(s().pending.type, CONTINGENCY_SURVIVORS);
    EXPECT_EQ(s().pending.value, 1);
    // Removing a again must change nothing. Counting it twice would bring the count to 0 and kill
    // the squad while b is still in it.
    remove_squad_member(sarge_, a);
    EXPECT_EQ(s().member_count, 1) << "not a member any more";
    s().keep_alive = 1;
    remove_squad_member(sarge_, b);
    EXPECT_EQ(base_data(sarge_)->flags & OBJ_DYING, 0u);
    s().keep_alive = 0;
    // Lowering keep_alive does not by itself end an empty squad, so a new member is added and
    // removed: the kill belongs to the removal of the last one. The dying flag can still be read
    // because the record remains after the kill.
    const int32_t c = member();
    remove_squad_member(sarge_, c);
    EXPECT_NE(base_data(sarge_)->flags & OBJ_DYING, 0u);
}

TEST_F(SargeTest, DebugSteppingVisitsSquadsAndTheSelectedSquadsUnits) {
    const int32_t a = member();
    const int32_t second = new_object(class_sarge);
    attach_object(second);
    EXPECT_EQ(next_sarge(0), sarge_);
    EXPECT_EQ(next_sarge(sarge_), second);
    EXPECT_EQ(next_sarge(second), sarge_) << "wraps round";
    *sarge_selected_squad = sarge_;
    EXPECT_EQ(next_squad_member(0), a);
    // The only member is its own successor, as the step wraps round like the one over the squads.
    EXPECT_EQ(next_squad_member(a), a);
    EXPECT_EQ(squad_leader_view(), 0) << "the view is switched off";
    *sarge_view_switch = 1;
    EXPECT_EQ(squad_leader_view(), sarge_);
    *sarge_view_switch = 0;
    *sarge_selected_squad = 0;
    // Without a selected squad there is nothing to step through, even though the squad still has
    // its member.
    EXPECT_EQ(next_squad_member(0), 0);
}

TEST_F(SargeTest, TheSquadLogShowsTheSelectedSquadAndLeavesOthersOut) {
    const int32_t a = member();
    const int32_t other_squad = new_object(class_sarge);
    const int32_t stranger = unit();
    data(stranger).sarge = other_squad;
    const int32_t scenery = make(class_a_mobile);
    *sarge_selected_squad = sarge_;
    // The duration decides whether a line appears: 0 leaves it out and 2000 is the usual time. A
    // unit is judged by the squad it belongs to, an object with no squad is let through, and kind
    // 2 is shown for 3000 whichever squad it is about.
    struct Case {
        const char* what;
        int32_t about, colour, duration;
    } cases[] = {
        {"the selected squad", sarge_, 0, 2000},
        {"one of its units", a, 0, 2000},
        {"another squad", other_squad, 0, 0},
        {"another squad's unit", stranger, 0, 0},
        {"anything else", scenery, 0, 2000},
        {"a line of kind 2", other_squad, 2, 3000},
    };
    ASSERT_NE(squad_debug_log, nullptr);
    for (const Case& c : cases) EXPECT_EQ(squad_debug_log->duration(c.about, "x", c.colour), c.duration) << c.what;
    *sarge_selected_squad = 0;
    delete_object(other_squad);
}

TEST_F(SargeTest, SnapshotsRoundTripAndOutOfRangeValuesAreFatal) {
    const int32_t a = member();
    orders({event(CONTINGENCY_UNIT_CLOSE, 800 * METRE, "close_one")}, {ORDER_LIMITED_GOTO});
    // Thirty-one characters and the terminator take 32 bytes. The completion message further down
    // contains spaces, so the snapshot must keep a whole phrase and not just its first word.
    std::strcpy(s().squad_name, "a_squad_name_of_31_characters__");
    s().orders.orders[0].where_symbol = getsym("gate");
    std::strcpy(s().orders.orders[0].completion_message, "alpha is through the gap");
    s().orders.contingency_action = 2;
    s().danger_timer = 345;
    // Every number is different, so a field saved or loaded in the wrong place would show. The
    // same values also make the contact's line easy to find in the saved text below.
    list_append(reinterpret_cast<ListItem>(new SargeContact{a, 30, 10, 5, 77, 88}), s().contacts);
    const int32_t copy = state_round_trip(sarge_, class_sarge);
    const SargeData& v = *sarge_data(copy);
    EXPECT_STREQ(v.squad_name, "a_squad_name_of_31_characters__");
    EXPECT_EQ(v.member_count, 1);
    // Members are saved by id, so the copy lists the very same unit as the original.
    EXPECT_EQ(static_cast<int32_t>(list_first(v.members)), a);
    ASSERT_EQ(list_count(v.contacts), 1);
    EXPECT_EQ(reinterpret_cast<SargeContact*>(list_first(v.contacts))->distance, 88);
    EXPECT_EQ(v.orders.job_count, 2);
    EXPECT_EQ(v.orders.contingency_action, 2);
    EXPECT_EQ(v.danger_timer, 345);
    EXPECT_EQ(v.orders.orders[0].where_symbol, getsym("gate"));
    EXPECT_STREQ(v.orders.orders[0].completion_message, "alpha is through the gap");
    EXPECT_STREQ(v.orders.contingencies[0].name, "close_one");
    EXPECT_EQ(v.orders.contingencies[0].value, 800 * METRE);

    FileHandle* out = sfopen(data_path, "good.txt", "w");
    ASSERT_NE(send2(sarge_, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    sfclose(out);
    std::string text;
    FileHandle* in = sfopen(data_path, "good.txt", "r");
    for (int ch = sfgetc(in); ch >= 0; ch = sfgetc(in)) text += static_cast<char>(ch);
    sfclose(in);
    // The ten integers from the charge heading follow the charge position.
    const size_t contact = text.find("\n" + std::to_string(a) + " 30 10 5 77 88");
    ASSERT_NE(contact, std::string::npos);
    auto line_at = [&](int n) {
        size_t at = contact + 1;
        for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
        return at;
    };
    // One field is out of range at a time. An action of 1 is refused although record 1 exists,
    // because with two jobs records 0 and 1 are jobs: a valid action is 0 for none, or 2 and
    // above.
    struct Case {
        int line;  // after the contact line
        const char* value;
        const char* message;
    } cases[] = {
        {11, "25", "job count <25>"},
        {12, "26", "current <26>"},
        {14, "-1", "next <-1>"},
        {15, "30", "contingency_action <30>"},
        {15, "1", "contingency_action <1>"},
    };
    for (const Case& c : cases) {
        std::string bad = text;
        const size_t at = line_at(c.line);
        // Only the text up to the newline is exchanged, so the lines after it keep their positions
        // whatever the length of the new value.
        bad.replace(at, bad.find('\n', at) - at, c.value);
        std::string body = bad.substr(bad.find(' ') + 1);
        const int32_t other = new_object(class_sarge);
        // The load runs in a child process and ends there. The object in this process stays as it
        // was created and still has to be deleted.
        EXPECT_EXIT(load_text(other, body), fatal_exit, std::string("sarge_load_state: .*") + c.message) << c.line;
        delete_object(other);
    }
}

TEST_F(SargeTest, MessagesKeepLongNamesWithinTheirField) {
    member();
    orders({event(CONTINGENCY_MESSAGE, 0, "a_message_name_of_31_characters")}, {ORDER_DEFEND});
    // Longer than the 31-character name in the slot. The call still answers 1, since that reports
    // the message as handled and not as matched, and pending shows that no slot took it.
    const std::string long_text(63, 'x');
    EXPECT_EQ(send3(sarge_, getsym("external_event"), CONTINGENCY_MESSAGE,
                    reinterpret_cast<intptr_t>(long_text.c_str())), 1);
    EXPECT_EQ(s().pending.type, 0);
    EXPECT_EQ(send3(sarge_, getsym("external_event"), CONTINGENCY_MESSAGE,
                    reinterpret_cast<intptr_t>("a_message_name_of_31_characters")), 1);
    EXPECT_EQ(s().pending.type, CONTINGENCY_MESSAGE);
    EXPECT_EQ(send4(sarge_, getsym("vk_hit"), 0, 100, 0), 1);
}

TEST_F(SargeTest, APopupWithAMissingSymbolKillsTheMen) {
    // Derived under the name "Man" so that the unit counts as one of the men a squad in transit
    // carries, without setting up the real class.
    ClassRecord* man = derive_class(class_grunit, "Man");
    const int32_t a = member();
    set_object_class(a, man);
    orders({event(CONTINGENCY_UNDER_FIRE)}, {ORDER_DEFEND});
    s().in_transit = 1;
    // The symbol is created by this call but is given no object, so there is no place for the men
    // to appear.
    s().pop_symbol = getsym("no_such_place");
    tick();
    EXPECT_EQ(s().orders.current, 0) << "nothing while in transit";
    // In transit the leader's update gives out no job, but an accepted event still ends the
    // transit. With no place to pop up at, the men are killed and the flag is cleared all the
    // same.
    post_squad_event(sarge_, CONTINGENCY_UNDER_FIRE);
    tick();
    EXPECT_EQ(s().in_transit, 0);
    EXPECT_NE(base_data(a)->flags & OBJ_DYING, 0u);
    retired().push_back(man);
}

TEST_F(SargeTest, WorldKeysBindMenInTransitWhoPopUpAtTheirPoint) {
    write("data/alpha.sao", "SARGE_ORDERS_VERSION 1\nACTION DEFEND\nCONTINGENCY UNDER_FIRE\nACTION DEFEND\n");
    // Men need their default weapon and guidance systems.
    gr_weapon_table.assign(1, GrWeaponSystem{});
    std::strcpy(gr_weapon_table[0].name, "mangun");
    // A copy under a new name, so the entry already in the table keeps its own. Both tables must
    // be filled before init_Man_class runs.
    GuidanceSystem guide = guidance_table[0];
    std::strcpy(guide.name, "manguide");
    guidance_table.push_back(guide);
    ASSERT_EQ(init_Man_class(), 1);
    ClassRecord* man = class_man;
    const int32_t a = unit(0, 0, man), b = unit(0, 0, man);
    std::strcpy(data(a).sarge_name, "Alpha");
    std::strcpy(data(b).sarge_name, "alpha");
    const int32_t id = new_object(class_sarge);
    RecordBody body{};
    // The squad as world file keys: its number and name, its orders file, and the point where the
    // men appear. With :Poppos present the squad starts in transit.
    const std::string text = ":SargeData 7 alpha :MyOrders alpha :Poppos 100 0 200";
    body.size = static_cast<int32_t>(text.size());
    std::memcpy(body.text, text.data(), text.size());
    send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
    attach_object(id);
    SargeData& sq = *sarge_data(id);
    EXPECT_EQ(sq.member_count, 2) << "names match in any case";
    EXPECT_EQ(sq.in_transit, 1);
    // While in transit the men are held at y -102400, away from the ground, and their own record
    // carries the flag as well as the squad's.
    EXPECT_EQ(base_data(a)->y, -102400);
    EXPECT_EQ(man_data(a)->in_transit, 1);
    EXPECT_EQ(data(a).t.new_command, 1);
    // Attaching has already given the men a command. Clearing the flag shows that the next update
    // adds none while they are in transit.
    data(a).t.new_command = 0;
    send1(id, getsym("update"));
    EXPECT_EQ(data(a).t.new_command, 0) << "no job while in transit";
    // The accepted event brings the men out at the x and z of :Poppos, 100 and 200, clears both
    // transit flags and gives out the action, all within one update.
    post_squad_event(id, CONTINGENCY_UNDER_FIRE);
    send1(id, getsym("update"));
    EXPECT_EQ(sq.in_transit, 0);
    EXPECT_EQ(base_data(b)->x, 100);
    EXPECT_EQ(base_data(b)->z, 200);
    EXPECT_EQ(man_data(b)->in_transit, 0);
    EXPECT_EQ(data(b).t.bank[0], ORDER_DEFEND) << "the accepted action is shouted";
    retired().push_back(man);
    gr_weapon_table.clear();
}

TEST_F(SargeTest, ACompletedJobTellsItsCompletionObject) {
    // Static so that the listener's method, a lambda without captures, can write to it. It keeps
    // the event type and the text, joined by a space.
    static std::string heard;
    ClassRecord* listener = create_class(sizeof(ClassRecord), "sarge_test_listener", sizeof(AMobileData), class_a_mobile);
    declare_method(listener, "external_event", 3, [](int32_t, intptr_t type, intptr_t text, intptr_t, intptr_t) -> intptr_t {
        heard = std::to_string(type) + " " + reinterpret_cast<const char*>(text);
        return 1;
    });
    const int32_t l = make(listener);
    Symbol* name = getsym("sarge_test_mission");
    // The completion symbol is resolved through its value, so both the object tag and the id are
    // needed for the message to reach the listener.
    name->value.tag = TAG_OBJECT;
    name->value.payload = l;
    member();
    orders({}, {});
    std::strcpy(s().orders.orders[0].completion_message, "alpha_landed");
    s().orders.orders[0].completion_symbol = name;
    all_on(ORDER_STOP);
    tick();
    EXPECT_EQ(heard, "4 alpha_landed");
    EXPECT_EQ(s().orders.current, 1);
    // Job 1 is the last of two, so the job after it wraps round to 0. Only one advance happens in
    // the tick, as job 1 waits for a different completion task.
    EXPECT_EQ(s().orders.next, 0);
    retired().push_back(listener);
}

}  // namespace
}  // namespace sarge_test
