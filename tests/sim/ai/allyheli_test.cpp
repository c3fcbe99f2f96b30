// The allied helicopter: its world-file record and the records that stop
// loading, the modes' scores and steering (half speed on the cable, the
// landing descent), blasts while hanging, hits and the voices by slot, the
// kill taking the carried men, resting when downed, and the snapshot.
#include <algorithm>

#include "allyheli_fixture.h"
#include "dunmoss/files/tokens.h"
#include "sim/ai/sarge.h"
#include "sim/ai/squad_orders.h"
#include "sim/common/placeholder_log.h"

namespace {

using namespace allyheli_test;

// One call of the voice hook, kept so that a test can check the message and the speaker
// afterwards.
struct Voice {
    int32_t message, follow_up, slot;
};
std::vector<Voice> voices;
void record_voice(int32_t message, int32_t follow_up, int32_t slot) { voices.push_back({message, follow_up, slot}); }

// Copies of the orders sent to the flier. The dest and face pointers inside them may be stale once
// the call is over, so tests read the coordinates from flown_points, which has one entry for each
// order.
std::vector<FlierOrder> flown;
std::vector<std::array<int32_t, 6>> flown_points;  // dest, face
// Stands in for the flier: it logs the order and answers 1 without moving anything. The points are
// copied out at once, dest into 0 to 2 and face into 3 to 5. A null pointer leaves its three
// numbers at 0.
intptr_t record_fly(int32_t, intptr_t order, intptr_t, intptr_t, intptr_t) {
    const auto* o = reinterpret_cast<const FlierOrder*>(order);
    flown.push_back(*o);
    std::array<int32_t, 6> p{};
    for (int i = 0; i < 3; ++i) {
        if (o->dest != nullptr) p[static_cast<size_t>(i)] = o->dest[i];
        if (o->face != nullptr) p[static_cast<size_t>(i + 3)] = o->face[i];
    }
    flown_points.push_back(p);
    return 1;
}

std::vector<int32_t> blasted, squads_killed;

// Cuts the helicopter off from the voices, the flier, the blast handling and the squads' deaths.
// Each of these is replaced by a recorder, so the tests check what the helicopter asks for and not
// what comes of it.
class AllyheliTest : public AllyheliFixture {
protected:
    void SetUp() override {
        AllyheliFixture::SetUp();
        // The logs are globals and outlive the fixture, so a test must begin by emptying them.
        voices.clear(), flown.clear(), flown_points.clear(), blasted.clear(), squads_killed.clear();
        allyheli_voice = record_voice;
        reset_placeholders();
        declare_method(class_allyheli, "new_auto_fly", 2, record_fly);
        declare_method(class_allyheli, "special_accept_blast", 2,
                       [](int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
                           blasted.push_back(id);
                           return 1;
                       });
        write("data/formatn.saf", "SARGE_FORMATIONS_VERSION 1\nFORMATION_NUM 0\n");
        free_squad_formations();
        ASSERT_EQ(init_Sarge_class(), 1);
        // A class of its own under class_sarge: kill_members can be replaced here without touching
        // the real squad class, while the objects still carry SargeData.
        squad_ = create_class(sizeof(ClassRecord), "squad_stand_in", sizeof(SargeData), class_sarge);
        declare_method(squad_, "kill_members", 1, [](int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
            squads_killed.push_back(id);
            return 1;
        });
    }
    // The objects go before the classes they belong to are retired, and the base teardown comes
    // last.
    void TearDown() override {
        kill_all_objects();
        free_squad_formations();
        for (ClassRecord* c : {squad_, class_sarge}) retired().push_back(c);
        AllyheliFixture::TearDown();
    }
    // Makes a squad that helicopter records can refer to by name. A name too long for squad_name
    // is cut to fit.
    int32_t squad(const char* name) {
        const int32_t id = new_object(squad_);
        std::snprintf(sarge_data(id)->squad_name, SQUAD_NAME_SIZE, "%s", name);
        attach_object(id);
        return id;
    }
    // The mode's score with these orders.
    int32_t score(int32_t id, AiMode mode, int32_t kind, int32_t leader) {
        // Both values are written into the helicopter and stay there after the call. The mode must
        // have a priority function: ModeScores lists six that have none.
        a(id).ai.orders.kind = kind;
        a(id).ai.params.leader = leader;
        return allyheli_modes[mode].priority(id, &a(id).ai.params, &a(id).ai.orders);
    }
    // Counts the logged calls whose text begins with start, as rfind from position 0 can match
    // only there. The log keeps growing during a test, so callers that want the effect of one step
    // subtract the count taken before it.
    int32_t calls(const std::string& start) {
        const auto& c = placeholder_calls();
        return static_cast<int32_t>(std::count_if(c.begin(), c.end(), [&](const std::string& s) { return s.rfind(start, 0) == 0; }));
    }

    ClassRecord* squad_ = nullptr;
};

// The expected sides are 2 for GOOD SIDE, 1 for BAD SIDE and 0 for NEUTRAL, and only side 2 joins
// the mission. The helicopters stay in the world from one case to the next, so the order of the
// cases matters.
TEST_F(AllyheliTest, TheRecordAppliesTheTypeAndJoinsTheCommander) {
    struct Case {
        const char* keys;
        int32_t side, downed, slot, joins_mission;
    };
    // Read in this order: the downed helicopter keeps the last used slot.
    const Case cases[] = {
        {":AllyheliType LIFTER :Downed", 2, 1, 0, 1},
        {":AllyheliType LIFTER :Carrier", 2, 0, 0, 1},
        {":AllyheliType ENEMY9", 1, 0, 1, 0},
        {":AllyheliType LONGNAME9", 0, 0, 2, 0},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        const int32_t before = calls("add_mission_heli");
        const int32_t id = ally(c.keys, 0, 0, 40);
        ids.push_back(id);
        EXPECT_EQ(a(id).amobile.common.side, c.side) << c.keys;
        EXPECT_EQ(a(id).crew.downed, c.downed) << c.keys;
        // Slots are checked right after each read. The downed helicopter takes slot 0 while alone,
        // then each newcomer takes its place and pushes it one further: the carrier gets 0, ENEMY9
        // gets 1, LONGNAME9 gets 2, and the downed one ends at 3.
        EXPECT_EQ(find_allyheli_member(id), c.slot) << c.keys;
        EXPECT_EQ(calls("add_mission_heli") - before, c.joins_mission) << c.keys;
        EXPECT_EQ(base_data(id)->y, 40 * M) << c.keys << ": above the flat ground";
        EXPECT_EQ(a(id).has_rotor[0], 1) << c.keys;
        EXPECT_EQ(a(id).has_rotor[1], 1) << c.keys;
        EXPECT_EQ(object_strength(a(id).amobile.mobile.world), 300) << c.keys;
        EXPECT_STREQ(a(id).data_widget.dead_shape, "wreck.fsd") << c.keys;
    }
    EXPECT_EQ(boss().downed, ids[0]);
    EXPECT_EQ(boss().carrier, ids[1]);
    EXPECT_EQ(find_allyheli_member(ids[0]), 3) << "the downed helicopter moved to the last slot";
    EXPECT_STREQ(a(ids[3]).type_name, "LONGNAME9");
}

// Each failing case runs in the child process of EXPECT_EXIT, so its helicopters never reach the
// parent. That is why a case can make its own downed or carrier helicopter without clashing with
// the one before. The two squads are made in the parent first and are there for all cases.
TEST_F(AllyheliTest, RecordsThatStopLoading) {
    squad("delta");
    squad("echo");
    struct Case {
        std::vector<std::string> records;
        const char* message;
    };
    // The messages are regular expressions, hence the escaped brackets and question marks. "nil"
    // leaves a place empty, and the squad pairs put the repeated name in a different place each
    // time, so a check of equal positions alone would fail.
    const Case cases[] = {
        {{":Downed"}, "No \\(:AllyheliType \\?\\?\\] in fd_read for Allyheli <Ally1>"},
        {{":AllyheliType NOSUCH"}, "No Allyheli type <NOSUCH> in allyheli.dat for <Ally1>"},
        {{":AllyheliType LIFTER :Downed", ":AllyheliType LIFTER :Downed"},
         "allyheli_fd_read: can only have one downed heli per mission"},
        {{":AllyheliType LIFTER :Carrier", ":AllyheliType LIFTER :Carrier"},
         "allyheli_fd_read: can only have one carrier heli per mission"},
        {{":AllyheliType LIFTER :TransportSarges delta nil", ":AllyheliType LIFTER :TransportSarges echo delta"},
         "More than one allyheli transporting delta"},
        {{":AllyheliType LIFTER :RecoverSarges nil echo", ":AllyheliType LIFTER :RecoverSarges echo nil"},
         "More than one allyheli recovering echo"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                for (const std::string& r : c.records) ally(r);
            },
            fatal_exit, c.message)
            << c.records.back();
    // One squad carried by one helicopter and recovered by another is allowed.
    const int32_t one = ally(":AllyheliType LIFTER :TransportSarges delta nil");
    // Carrying and recovering are checked apart: delta is in the first list of one helicopter and
    // the second list of the other, and loading goes on.
    const int32_t two = ally(":AllyheliType LIFTER :RecoverSarges delta echo");
    EXPECT_EQ(a(one).crew.transport[0], find_sarge_by_name("delta"));
    EXPECT_EQ(a(one).crew.transport[1], 0);
    EXPECT_EQ(a(two).crew.recover[1], find_sarge_by_name("echo"));
}

// The highest score marks the mode that fits the orders. On a route the leader scores 1000 for
// FLY_TO and the others 1000 for FOLLOW_FORMATION. With a landing order LAND has 1000 whether
// leading or not. STAND_BY stays at 100, below all the rest.
TEST_F(AllyheliTest, ModeScores) {
    const int32_t id = ally(":AllyheliType LIFTER");
    struct Case {
        int32_t kind, leader;
        int32_t stand_by, fly_to, formation, land;
    };
    const Case cases[] = {
        {AI_ORDER_ROUTE, 1, 100, 1000, 500, 500},
        {AI_ORDER_ROUTE, 0, 100, 500, 1000, 500},
        {AI_ORDER_LAND, 1, 100, 500, 500, 1000},
        {AI_ORDER_LAND, 0, 100, 500, 500, 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(score(id, STAND_BY, c.kind, c.leader), c.stand_by) << c.kind << c.leader;
        EXPECT_EQ(score(id, FLY_TO, c.kind, c.leader), c.fly_to) << c.kind << c.leader;
        EXPECT_EQ(score(id, FOLLOW_FORMATION, c.kind, c.leader), c.formation) << c.kind << c.leader;
        EXPECT_EQ(score(id, LAND, c.kind, c.leader), c.land) << c.kind << c.leader;
    }
    // These modes have no score function, so code that walks the table must test for null before
    // calling.
    for (const AiMode none : {TAKE_OFF, NORMAL_BYPASS, SUPPRESS_BYPASS, AVOID_MISSILE, WAIT, FREE_FIGHT})
        EXPECT_EQ(allyheli_modes[none].priority, nullptr) << none;
}

TEST_F(AllyheliTest, ACarrierFliesAtHalfSpeedWhileTheCableIsAttached) {
    const int32_t carrier = ally(":AllyheliType LIFTER :Carrier");
    const int32_t other = ally(":AllyheliType LIFTER");
    struct Case {
        int32_t id, attached, speed;
    };
    // Halving needs both conditions: the helicopter is the commander's carrier and the cable is
    // attached. So 300 becomes 150 in the second case only, and the third shows another helicopter
    // keeping its speed while the cable is in use.
    for (const Case& c : {Case{carrier, 0, 300}, Case{carrier, 1, 150}, Case{other, 1, 300}}) {
        boss().attached = c.attached;
        AiOrders& o = a(c.id).ai.orders;
        // dest[1] is left alone because the height comes from the order's own field: 30 m over
        // ground at 0 gives the 30 * M expected below, for the point to fly to and the point to
        // face.
        o.dest[0] = 1000 * M, o.dest[2] = 2000 * M, o.height = 30 * M, o.speed = 300;
        flown.clear(), flown_points.clear();
        allyheli_modes[FLY_TO].perform(c.id);
        ASSERT_EQ(flown.size(), 1u);
        EXPECT_EQ(flown[0].speed_limit, c.speed) << c.id << " " << c.attached;
        EXPECT_EQ(flown_points[0], (std::array<int32_t, 6>{1000 * M, 30 * M, 2000 * M, 1000 * M, 30 * M, 2000 * M}));
    }
}

// The landing point stays at the origin and the helicopter is moved around it. Every case writes
// position and orders afresh, so none depends on the one before.
TEST_F(AllyheliTest, TheLandingDescent) {
    const int32_t id = ally(":AllyheliType LIFTER");
    struct Case {
        const char* what;
        int32_t dx, dz;   // from the landing point, world units
        int32_t above;    // over the ground
        int32_t height, face_z, climb;
    };
    // Distances are judged on each axis alone, sign ignored, and the limits are exclusive: 102400
    // is still far, while 102399 in both x and z counts as near although the diagonal is about 145
    // m. Within 5 m the target is half the height, but no more than 7168 units (7 m) lower: from
    // 10 m it is 5 m, from 30 m it is 23 m and not 15 m. At or below the ground it is 0.
    const Case cases[] = {
        {"far off: to the point at the order's height", 200 * M, 0, 30 * M, 0, 0, 1},
        {"100 m off in x: still far", 102400, 0, 30 * M, 0, 0, 1},
        {"within 100 m: facing beyond the point", 102399, 102399, 30 * M, 0, 102400, 1},
        {"within 5 m: half the height", 5119, -5119, 10 * M, 5 * M, 102400, 0},
        {"high over it: at most 7 m less", 0, 0, 30 * M, 30 * M - 7168, 102400, 0},
        {"on the ground: not below it", 0, 0, 0, 0, 102400, 0},
        {"below the ground: 0", 0, 0, -M, 0, 102400, 0},
    };
    for (const Case& c : cases) {
        AiOrders& o = a(id).ai.orders;
        // Clearing the orders puts the landing point at the origin and the order's height at 0,
        // which is why the far cases expect height 0.
        o = AiOrders{};
        o.kind = AI_ORDER_LAND;
        o.speed = 100;
        BaseData* at = base_data(id);
        at->x = c.dx, at->z = c.dz, at->y = c.above;
        // With the ground at 0, the height over the ground and the y coordinate are the same
        // number.
        a(id).crew.ground_height = 0;
        flown.clear(), flown_points.clear();
        allyheli_modes[LAND].perform(id);
        ASSERT_EQ(flown.size(), 1u) << c.what;
        EXPECT_EQ(flown_points[0][1], c.height) << c.what;
        EXPECT_EQ(flown_points[0][5], c.face_z) << c.what;
        EXPECT_EQ(flown[0].climb, c.climb) << c.what;
        EXPECT_EQ(flown[0].speed_limit, 100) << c.what;
    }
}

// A rope in place shields both ends of it, the downed helicopter and the carrier, and nobody else.
// The test needs only a nonzero rope[0] for that, so no real rope is made.
TEST_F(AllyheliTest, NoBlastReachesAHelicopterOnTheRope) {
    const int32_t downed = ally(":AllyheliType LIFTER :Downed");
    const int32_t carrier = ally(":AllyheliType LIFTER :Carrier");
    const int32_t other = ally(":AllyheliType LIFTER");
    struct Case {
        int32_t rope;
        std::vector<int32_t> felt;
    };
    for (const Case& c : {Case{0, {downed, carrier, other}}, Case{77, {other}}}) {
        boss().rope[0] = c.rope;
        blasted.clear();
        // A helicopter that feels the blast passes it on to special_accept_blast, whose recorder
        // notes the id. The order of sending is therefore the order expected in the log.
        for (const int32_t id : {downed, carrier, other}) send2(id, getsym("accept_blast"), 0);
        EXPECT_EQ(blasted, c.felt) << c.rope;
    }
    // Cleared again so that nothing run in the teardown takes 77 for a real rope.
    boss().rope[0] = 0;
}

// The type's strength is 300. A hit answers 1 only when it brings the helicopter down, and that
// same hit records the kill.
TEST_F(AllyheliTest, HitsSpeakBySlotAndTheLastOneBringsItDown) {
    std::vector<int32_t> ids;
    // One more than the commander's six places, so that the last has no slot to speak from.
    for (int i = 0; i < 7; ++i) ids.push_back(ally(":AllyheliType LIFTER"));
    struct Case {
        size_t helicopter;
        int32_t damage;
        intptr_t answer;
        int32_t low, high, slot;  // the message's range and speaker; slot -1: none
    };
    // Each speaker has a block of five messages starting at 5 * (slot - 1): the first is for going
    // down, the next four for hits. Slot 3 starts at 10, so a hit gives 11 to 14 and the last one
    // 10; slot 6 starts at 25. The slot here counts from 1, the helicopter index from 0.
    // Helicopter 2 takes 299, then 1, which makes 300, so these rows must stay in this order.
    const Case cases[] = {
        {0, 50, 0, 1, 4, 1},
        {2, 299, 0, 11, 14, 3},
        {2, 1, 1, 10, 10, 3},
        {2, 500, 0, 0, 0, -1},  // going down already: nothing more
        {5, 400, 1, 25, 25, 6},
        {6, 400, 1, 0, 0, -1},  // the seventh is no member and says nothing
    };
    for (const Case& c : cases) {
        voices.clear();
        const int32_t id = ids[c.helicopter];
        // The log covers all the cases so far, so the kills of this hit are the difference.
        const int32_t kills = calls("record_kill");
        EXPECT_EQ(send4(id, getsym("vk_hit"), 0, c.damage, 0), c.answer) << c.helicopter << " " << c.damage;
        EXPECT_EQ(calls("record_kill") - kills, c.answer) << c.helicopter;
        // The second half of the condition is for the hit of 500 on helicopter 2: it answers 0,
        // yet dying is still set from the hit before.
        EXPECT_EQ(a(id).crew.dying, c.answer != 0 || a(id).crew.damage >= 300 ? 1 : 0) << c.helicopter;
        if (c.slot < 0) {
            EXPECT_TRUE(voices.empty()) << c.helicopter;
            continue;
        }
        ASSERT_EQ(voices.size(), 1u) << c.helicopter;
        EXPECT_GE(voices[0].message, c.low) << c.helicopter;
        EXPECT_LE(voices[0].message, c.high) << c.helicopter;
        EXPECT_EQ(voices[0].slot, c.slot) << c.helicopter;
    }
    // 299 + 1, without the later 500: damage is no longer added once the helicopter is going down.
    EXPECT_EQ(a(ids[2]).crew.damage, 300);
}

// Only the squads in the transport list die with the helicopter, in list order. Killing a
// helicopter other than the downed one must leave the commander's downed entry as it was.
TEST_F(AllyheliTest, TheKillTakesTheCarriedMenAndFreesTheDownedSlot) {
    const int32_t delta = squad("delta"), echo = squad("echo"), foxtrot = squad("foxtrot");
    const int32_t carrier = ally(":AllyheliType LIFTER :TransportSarges delta echo :RecoverSarges foxtrot nil");
    const int32_t downed = ally(":AllyheliType LIFTER :Downed");
    send1(carrier, getsym("kill"));
    EXPECT_EQ(squads_killed, (std::vector<int32_t>{delta, echo})) << "the squads to recover are not aboard";
    (void)foxtrot;
    EXPECT_EQ(boss().downed, downed);
    send1(downed, getsym("kill"));
    EXPECT_EQ(boss().downed, 0);
    // The downed entry is clear as soon as the kill returns, but the member count is checked only
    // once the world lists have been flushed.
    flush_world_lists();
    EXPECT_EQ(boss().count, 0) << "both left the commander";
}

// With the cable attached an update leaves the height alone. Without it a single update puts the
// helicopter on the ground, from 12 m to 0. In neither case does the rotor sound start.
TEST_F(AllyheliTest, ADownedHelicopterRestsOnTheGroundUntilTheCableHolds) {
    route("\"Pos (x,z):\" 1000 0 \"Height:\" 30 \"Speed:\" 100 \"Action:\" \"TRANSIT\"");
    const int32_t downed = ally(":AllyheliType LIFTER :Downed", 0, 0, 12);
    for (const int32_t attached : {1, 0}) {
        boss().attached = attached;
        // Set again on each pass, so that the second one does not depend on where the first left
        // it.
        base_data(downed)->y = 12 * M;
        send1(downed, getsym("update"));
        EXPECT_EQ(base_data(downed)->y, attached ? 12 * M : 0) << attached;
        EXPECT_EQ(a(downed).body.rotor_sound, nullptr) << attached;
    }
    // Hanging, it is put where the carrier holds it, never below the ground.
    for (const int32_t y : {5 * M, -5 * M}) {
        // The point is x, y, z in world units and is taken as it is, except that a y under the
        // ground becomes 0: 5 m stays 5 m, -5 m gives 0.
        const int32_t point[3] = {100, y, 200};
        send2(downed, getsym("dangle_from_pt"), reinterpret_cast<intptr_t>(point));
        EXPECT_EQ(base_data(downed)->x, 100);
        EXPECT_EQ(base_data(downed)->y, std::max(y, 0));
    }
}

// The state is loaded into a second helicopter read without :Downed, so the values can have come
// only from the file. The ground height is negative to show that the sign survives.
TEST_F(AllyheliTest, TheSnapshotKeepsDamageGroundAndTheDownedFlag) {
    const int32_t id = ally(":AllyheliType LIFTER :Downed");
    a(id).crew.damage = 120;
    a(id).crew.ground_height = -3000;
    write("data/snap.txt", "");
    FileHandle* out = sfopen(data_path, "snap.txt", "w");
    ASSERT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    sfclose(out);
    const int32_t other = ally(":AllyheliType LIFTER");
    FileHandle* in = sfopen(data_path, "snap.txt", "r");
    char class_name[32];
    // The saved state begins with the class name. It has to be taken off the stream first, as
    // load_state goes on from the token after it.
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
    ASSERT_NE(send2(other, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0);
    sfclose(in);
    EXPECT_EQ(a(other).crew.damage, 120);
    EXPECT_EQ(a(other).crew.ground_height, -3000);
    EXPECT_EQ(a(other).crew.downed, 1);
}

}  // namespace

namespace {

using namespace allyheli_test;

// The real flier and AI widget: after the start-up hold the leader takes
// off and flies its route.
class AllyheliFlightTest : public AllyheliFixture {};

TEST_F(AllyheliFlightTest, AfterTheHoldTheLeaderFliesTheRoute) {
    route("\"Pos (x,z):\" 0 2000 \"Height:\" 30 \"Speed:\" 100 \"Action:\" \"TRANSIT\"");
    const int32_t id = ally(":AllyheliType LIFTER", 0, 0, 0);
    // The frame clock is moved on before each update, so the helicopter sees time pass. At the 50
    // frames a second used here, 100 frames are 2 s.
    const auto fly = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            ++clock_frames;
            send1(id, getsym("update"));
        }
    };
    fly(100);
    EXPECT_LT(std::abs(base_data(id)->z), 2 * M) << "held in place during the start-up hold";
    // Puts the timer at the full hold, so the test need not run through the rest of the wait frame
    // by frame.
    boss().startup_timer = ALLYHELI_STARTUP_HOLD;
    fly(1500);  // 30 s
    // The only helicopter is the leader, and for a leader on a route FLY_TO has the highest score.
    // The limits below are loose on purpose: 100 m of the 2000 m and 10 m of the 30 m show the
    // direction without fixing the flight model.
    EXPECT_EQ(ai_widget_data(id)->current_mode, FLY_TO);
    EXPECT_GT(base_data(id)->z, 100 * M) << "on its way to the point 2 km north";
    EXPECT_GT(base_data(id)->y, 10 * M) << "climbing to its 30 m";
    EXPECT_NE(a(id).body.rotor_sound, nullptr) << "engines running";
}

}  // namespace
