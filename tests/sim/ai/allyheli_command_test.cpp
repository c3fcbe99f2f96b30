// The allied helicopters' commander: the ".ali" reader and its refusals,
// "acps.ali" written and read back, completion per action, the orders per
// action with the start-up hold, waits, squads put down and taken up, the
// cable lift and put-down, a carrier lost with its load, a seventh
// helicopter and the radio's position report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/shape.h"
#include "sim/ai/acps.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/allyheli.h"
#include "sim/ai/squad_orders.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/objects_fixture.h"
#include "sim/weapons/rope.h"
#include "sim/weapons/weapons_placeholder.h"
#include "tools/shapetool/rope_shapes.h"

namespace {

using namespace objects_test;

constexpr int32_t METRE = 1024;

// A helicopter stand-in: an A_mobile with the crew record the commander reads.
struct TestHeli {
    // The inherited part has to come first: the class is derived from class_a_mobile, whose
    // methods take the start of the block as their own data.
    AMobileData amobile;
    AllyheliCrew crew;
};

// One radio call. In the expected values a follow_up of -1 stands for no second message. Equality
// is defaulted so that whole lists of calls can be compared in order.
struct Voice {
    int32_t message, follow_up, slot;
    friend bool operator==(const Voice&, const Voice&) = default;
};
std::vector<Voice> voices;
std::map<int32_t, int32_t> landed;  // have_I_landed answers by id
std::vector<std::string> events;    // squads' external events
std::map<int32_t, std::vector<int32_t>> dangled;
int32_t flight_near = 0;

void record_voice(int32_t message, int32_t follow_up, int32_t slot) { voices.push_back({message, follow_up, slot}); }

// Builds a whole route file with figures that tell the rows apart: helicopter h gets angle 10h,
// distance 20h and a landing place at x = 100h, z = 3000. Helicopter 2 thus has angle 20 and
// distance 40. A tail replaces everything behind the points, which lets a test break the formation
// heading, and a route without points ends after its count.
std::string route(const std::vector<std::string>& points, const char* tail = nullptr) {
    std::string text = "\"Allyheli ACP\"\n\"Approx Start Pos:\" 0 0\n\"Num ACP's:\" " + std::to_string(points.size()) + "\n";
    for (size_t k = 0; k < points.size(); ++k) text += "\"ACP " + std::to_string(k + 1) + ":\" " + points[k] + "\n";
    if (points.empty()) return text;
    if (tail != nullptr) return text + tail;
    text += "\"Formation Info\"\n\"Heli 1\" \"Formation Leader - No Offsets Needed\"\n";
    for (int h = 2; h <= 6; ++h)
        text += "\"Heli " + std::to_string(h) + "\" \"Angle offset from Heli 1:\" " + std::to_string(h * 10) +
                " \"Distance from Heli 1:\" " + std::to_string(h * 20) + "\n";
    text += "\"LANDING POSITIONS FOR FINAL ACP\"\n";
    for (int h = 1; h <= 6; ++h) text += "\"Heli " + std::to_string(h) + "\" " + std::to_string(h * 100) + " 3000\n";
    return text + "\"END OF LANDING POSITION INFO\"\n";
}
// "Pos (x,z):" etc. of one point: x z metres, 30 m, speed 100, the action.
std::string point(int32_t x, int32_t z, const char* action, int32_t speed = 100) {
    return "\"Pos (x,z):\" " + std::to_string(x) + " " + std::to_string(z) + " \"Height:\" 30 \"Speed:\" " +
           std::to_string(speed) + " \"Action:\" \"" + action + "\"";
}

class AllyheliCommandTest : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        reset_placeholders();
        voices.clear(), landed.clear(), events.clear(), dangled.clear();
        flight_near = 0;
        allyheli_voice = record_voice;
        // The network and instant action flags are global, so both are put to 0 here and the tests
        // run as a plain single game.
        network_game_flag = 0;
        instant_action_flag = 0;
        // Ten centiseconds a frame: the 30 s start-up hold is 300 frames and the 120 s wait is
        // 1200.
        frame_delta = 10;
        game_time = 1000;
        init_acp_list();
        heli_ = create_class(sizeof(ClassRecord), "Allyheli", sizeof(TestHeli), class_a_mobile);
        declare_method(heli_, "have_I_landed", 2, [](int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
            return landed[id];
        });
        declare_method(heli_, "dangle_from_pt", 2, [](int32_t id, intptr_t p, intptr_t, intptr_t, intptr_t) -> intptr_t {
            const auto* at = reinterpret_cast<const int32_t*>(p);
            dangled[id] = {at[0], at[1], at[2]};
            BaseData* b = base_data(id);
            b->x = at[0], b->y = at[1], b->z = at[2];
            return 1;
        });
        // The commander finds the crew record through this named field, so the offset must be that
        // of crew within TestHeli.
        declare_field(heli_, ALLYHELI_CREW_FIELD, static_cast<int32_t>(offsetof(TestHeli, crew)));
        squad_ = create_class(sizeof(ClassRecord), "sarge_stand_in", sizeof(AMobileData), class_a_mobile);
        declare_method(squad_, "is_sarge", 1, [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t { return 1; });
        declare_method(squad_, "external_event", 3, [](int32_t id, intptr_t type, intptr_t text, intptr_t, intptr_t) -> intptr_t {
            events.push_back(std::to_string(id) + " " + std::to_string(type) + " " + reinterpret_cast<const char*>(text));
            return 1;
        });
        flight_ = create_class(sizeof(ClassRecord), "Command", sizeof(AWorldData), class_a_world);
        declare_method(flight_, "any_vortaks_within_range", 3,
                       [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t { return flight_near; });
        getsym("Commander")->value = make_object_value(make(flight_));
        // The cable lift's ropes, as shapetool writes their shape.
        std::filesystem::create_directories(temp_.path() / "shapes");
        write("shapes/rope.fsd", shapekit::write_fsd(shapekit::rope_shape()));
        shapes_ = fileio_new_path("shapes", root_);
        // The former shape folder is kept because the setting is global. TearDown puts it back
        // before it frees the path made here.
        saved_shape_dir_ = set_shape_dir(shapes_);
        ASSERT_EQ(init_Rope_class(), 1);
        ASSERT_EQ(init_Allyheli_Command_class(), 1);
        commander_ = new_allyheli_commander();
        ASSERT_NE(commander_, 0);
    }
    void TearDown() override {
        allyheli_voice = record_voice;
        // Objects go first, while their classes and shapes still exist. The two symbols are then
        // cleared so that the next test cannot follow them to an id that has died.
        kill_all_objects();
        getsym("Allyheli_Commander")->value = make_int_value(0);
        getsym("Commander")->value = make_int_value(0);
        free_allyheli_acps();
        free_acp_list();
        for (ClassRecord* c : {heli_, squad_, flight_, class_allyheli_command, class_rope}) retired().push_back(c);
        release_shapes();
        set_shape_dir(saved_shape_dir_);
        fileio_free_path(shapes_);
        ObjectsFixture::TearDown();
    }
    void read(const std::string& text) {
        write("data/test.ali", text);
        // Besides filling ally_route, this leaves the state copy in the data folder, which a later
        // test opens and compares.
        init_ally_acps("test.ali", data_path, data_path);
    }
    // A member at (x, y, z) metres, level, facing +z.
    int32_t member(int32_t x = 0, int32_t z = 0, int32_t y = 30) {
        const int32_t id = make(heli_, x * METRE, y * METRE, z * METRE);
        WorldData* w = world_data(id);
        // The matrix must be level and the orientation must point to it before the commander uses
        // the helicopter's heading. The arguments are x, z and then height, with 30 m as the usual
        // height.
        w->matrix = identity_matrix;
        w->orientation = &w->matrix;
        send2(commander_, getsym("init_allyheli"), id);
        return id;
    }
    static AllyheliCrew& crew(int32_t id) { return *allyheli_crew(id); }
    AllyCommandData& c() { return *ally_command_data(commander_); }
    intptr_t info(int32_t id) { return send2(commander_, getsym("update_allyheli_info"), id); }
    AiOrders orders(int32_t id) {
        // The orders start out zeroed, so a field the commander does not fill reads as 0.
        AiOrders o{};
        send3(commander_, getsym("give_me_some_orders"), id, reinterpret_cast<intptr_t>(&o));
        return o;
    }
    // Makes the start-up hold count as already served. Without it the first 300 frames of orders
    // would just keep a helicopter where it is.
    void past_hold() { c().startup_timer = ALLYHELI_STARTUP_HOLD; }
    // Takes units, unlike member(), which takes metres. The height is left as it was.
    static void place(int32_t id, int32_t x, int32_t z) {
        base_data(id)->x = x;
        base_data(id)->z = z;
    }

    ClassRecord* heli_ = nullptr;
    ClassRecord* squad_ = nullptr;
    ClassRecord* flight_ = nullptr;
    int32_t commander_ = 0;
    FilePath* shapes_ = nullptr;
    FilePath* saved_shape_dir_ = nullptr;
};

TEST_F(AllyheliCommandTest, TheRouteFileIsReadWithItsFormationAndLandingSet) {
    read(route({point(0, 1000, "TRANSIT"), point(0, 3000, "WAIT_FOR_VORTAK", 50), point(500, 3000, "LAND")}));
    const AllyRoute& r = ally_route;
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.points[0].z, 1000 * METRE);
    EXPECT_EQ(r.points[0].height, 30 * METRE);
    // Speeds are stored at five times the file's number: 100 becomes 500 and 50 becomes 250.
    EXPECT_EQ(r.points[0].speed, 500);
    // The first leg starts at the file's start position 0 0, so it is 1000 m long: 1024000 / 500 =
    // 2048.
    EXPECT_EQ(r.points[0].arrive_time, (1000 << 10) / 500);
    EXPECT_EQ(r.points[1].action, ACP_WAIT_FOR_VORTAK);
    // The next leg counts on from the departure: 2000 m at 250 take 2048000 / 250 = 8192. A wait
    // for the flight then puts 12000, or 120 s, between arrival and departure, which is the same
    // limit that the wait itself keeps.
    EXPECT_EQ(r.points[1].arrive_time, r.points[0].depart_time + (2000 << 10) / 250);
    EXPECT_EQ(r.points[1].depart_time, r.points[1].arrive_time + 12000);
    EXPECT_EQ(r.points[2].action, ACP_LAND);
    EXPECT_EQ(r.formation[1][0], 20);
    EXPECT_EQ(r.formation[5][1], 120);
    EXPECT_EQ(r.max_distance, 120);
    EXPECT_EQ(r.file_loaded, 1);
    EXPECT_EQ(r.file_landing[5][0], 600 * METRE);
    // The furthest landing place (helicopter 1's) is 400 m from the last point: 11/10 of it.
    EXPECT_EQ(r.file_radius, 400 * METRE * 11 / 10);
}

TEST_F(AllyheliCommandTest, ARouteWithoutPointsIsValidButAHelicopterOnItStops) {
    read(route({}));
    EXPECT_TRUE(ally_route.points.empty());
    const int32_t id = member();
    // The reader accepts the empty route; the stop comes when the commander looks for the current
    // point. It ends a child process and not the test.
    EXPECT_EXIT(info(id), fatal_exit, "Error in check_current_allyheli_acp");
}

TEST_F(AllyheliCommandTest, RouteFilesWithBadValuesAreFatal) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {route({point(0, 100, "TRANSIT", 0)}), "Cannot have speed 0 in acp data <test.ali> for acp <1>"},
        {route({point(0, 100, "ATTACK")}), "Wrong action string <ATTACK> in <test.ali>"},
        {route({point(0, 100, "HOVER")}), "Wrong action string <HOVER> in <test.ali>"},
        {route({point(0, 100, "TRANSIT")}, "\"Formation\""), "Found <Formation> not <Formation Info>"},
        {"\"Allyheli ACP\" \"Approx Start Pos:\" 0 0 \"Num ACP's:\" -1", "out of range"},
    };
    for (const Case& k : cases) EXPECT_EXIT(read(k.text), fatal_exit, k.message) << k.text;
    EXPECT_EXIT(init_ally_acps("none.ali", data_path, data_path), fatal_exit,
                "init_ally_acps: unable to open file <none.ali>");
}

TEST_F(AllyheliCommandTest, TheStateCopyIsWrittenAndReadBack) {
    read(route({point(0, 1000, "DEPLOY_MEN"), point(200, 2000, "PUTDOWN_VORTAK")}));
    std::string text;
    FileHandle* in = sfopen(data_path, ALLYHELI_STATE_COPY, "r");
    ASSERT_NE(in, nullptr);
    for (int ch = sfgetc(in); ch >= 0; ch = sfgetc(in)) text += static_cast<char>(ch);
    // The nested searches find the third newline, so the first three lines are compared, each with
    // its trailing blank and carriage return. The 1024000 in the last of them is 1000 m.
    sfclose(in);
    EXPECT_EQ(text.substr(0, text.find("\n", text.find("\n", text.find("\n") + 1) + 1) + 1),
              "0 0 0 \r\n2 \r\n0 0 1024000 \r\n") << "start, count, first position";
    const AllyRoute before = ally_route;
    // Marks the route as flown, so that the zeros checked below can only come from the reading: a
    // copy read back starts the route afresh.
    ally_route.done.fill(1);
    ally_route.finished = 1;
    read_allyheli_acps(ALLYHELI_STATE_COPY, data_path);
    const AllyRoute& r = ally_route;
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[1].x, before.points[1].x);
    EXPECT_EQ(r.points[1].action, ACP_PUTDOWN_VORTAK);
    EXPECT_EQ(r.points[1].depart_time, before.points[1].depart_time);
    EXPECT_EQ(r.file_landing, before.file_landing);
    EXPECT_EQ(r.formation, before.formation);
    EXPECT_EQ(r.file_radius, before.file_radius);
    EXPECT_EQ(r.max_distance, before.max_distance);
    EXPECT_EQ(r.finished, 0);
    EXPECT_EQ(r.done[0], 0);
    // Written again, the copy is the same text.
    write_allyheli_acps("again.ali", data_path);
    std::string again;
    in = sfopen(data_path, "again.ali", "r");
    for (int ch = sfgetc(in); ch >= 0; ch = sfgetc(in)) again += static_cast<char>(ch);
    sfclose(in);
    // Equal text after a write, a read and another write means that nothing the file holds is
    // rounded or dropped on the way.
    EXPECT_EQ(again, text);
    write("data/bad.ali", "0 0 0\n1\n0 0 0\n1 1 9 0 0\n");
    EXPECT_EXIT(read_allyheli_acps("bad.ali", data_path), fatal_exit, "action <9> out of range");
    EXPECT_EXIT(read_allyheli_acps("none.ali", data_path), fatal_exit,
                "read_allyheli_acps: unable to open source allyheli ACP file <none.ali>");
}

TEST_F(AllyheliCommandTest, CompletionPerAction) {
    struct Case {
        const char* action;
        int32_t leader_z;    // metres along the route (the point at 1000)
        int32_t landed;
        int32_t transport;   // a squad still aboard
        int32_t timer;
        bool leader_done;
    } cases[] = {
        {"TRANSIT", 850, 0, 0, 0, true},      // within 200 m
        {"TRANSIT", 700, 0, 0, 0, false},
        {"DEPLOY_MEN", 1000, 1, 1, 0, false},  // men still aboard
        {"DEPLOY_MEN", 1000, 1, 0, 0, true},
        {"WAIT_FOR_VORTAK", 1000, 0, 0, 11999, false},
        {"WAIT_FOR_VORTAK", 1000, 0, 0, 12000, true},
        {"PICKUP_VORTAK", 1000, 0, 0, 0, true},  // no downed helicopter to lift
    };
    for (const Case& k : cases) {
        read(route({point(0, 1000, k.action), point(0, 5000, "TRANSIT")}));
        const int32_t id = member(0, k.leader_z);
        landed[id] = k.landed;
        // The squad is a real object, since the crew slot holds an id that the commander can look
        // up.
        if (k.transport) crew(id).transport[0] = make(squad_);
        // -1 stands before the first point, so the advance lands on point 0 and sets that action
        // up as it would in play. The timer is written afterwards, so that the advance cannot
        // overwrite the value under test.
        c().current = -1;
        advance_ally_route(c());
        c().action_timer = k.timer;
        info(id);
        // The second point is there for this check: a completed action shows as a step from 0 to
        // 1.
        EXPECT_EQ(c().current == 1, k.leader_done) << k.action << " at " << k.leader_z;
        // The members must be cleared between rows, because the route waits for every member and
        // the old helicopter would hold up the next row.
        send2(commander_, getsym("kill_allyheli"), id);
        c().current = -1;
    }
}

TEST_F(AllyheliCommandTest, TheLeaderMovingAwayWithin500MetresCompletesATransit) {
    read(route({point(0, 1000, "TRANSIT"), point(0, 5000, "TRANSIT")}));
    const int32_t id = member(0, 1300);
    // At 300 m the leader is outside the 200 m that completes a transit, and there is no earlier
    // distance to compare with. This call notes the distance. At 400 m it has grown and is still
    // under 500 m, so the point counts as passed; without that rule a leader that overshot would
    // have to turn back.
    info(id);
    EXPECT_EQ(c().current, 0);
    place(id, 0, 1400 * METRE);
    info(id);
    EXPECT_EQ(c().current, 1) << "300 m out and moving away";
}

TEST_F(AllyheliCommandTest, AFormationMemberCompletesNearItsLeaderAndTheRouteWaitsForAll) {
    read(route({point(0, 1000, "TRANSIT"), point(0, 5000, "TRANSIT")}));
    const int32_t leader = member(0, 900), wing = member(200, 0);
    // The leader, 100 m from the point, is done with this call. The route stays where it is
    // because the other member is still about 920 m away from the leader.
    info(leader);
    EXPECT_EQ(c().current, 0) << "slot 2's distance is 20 m: within 40 m of the leader to complete";
    // The second helicopter is judged by its distance from the leader and not from the point. Its
    // slot's distance is 2 x 20 = 40 m, and 30 m lies inside that.
    place(wing, 30 * METRE, 900 * METRE);
    info(wing);
    EXPECT_EQ(c().current, 1);
}

TEST_F(AllyheliCommandTest, OrdersHoldForThirtySecondsThenFlyTheRoute) {
    read(route({point(0, 1000, "TRANSIT"), point(0, 5000, "TRANSIT")}));
    const int32_t leader = member(10, 20), wing = member(50, 0);
    AiOrders o = orders(leader);
    // During the hold the destination is the helicopter's own position and the height 0, so it
    // stays on the ground where it stands.
    EXPECT_EQ(o.dest[0], 10 * METRE);
    EXPECT_EQ(o.dest[2], 20 * METRE);
    EXPECT_EQ(o.height, 0);
    // With the calls before and after it, this makes 300 for the leader, or 3000 cs. The second
    // helicopter asks in between without moving the timer on; if its calls counted too, the hold
    // would be over in half the time.
    for (int i = 0; i < 298; ++i) orders(leader), orders(wing);
    EXPECT_EQ(orders(leader).height, 0) << "3000 cs held at 10 cs a frame";
    o = orders(leader);
    EXPECT_EQ(o.dest[2], 1000 * METRE);
    EXPECT_EQ(o.height, 30 * METRE);
    EXPECT_EQ(o.speed, 500);
    EXPECT_EQ(o.formation, 0);
    EXPECT_EQ(o.engagement[0], ENGAGE_IGNORE);
    EXPECT_EQ(o.engagement[4], ENGAGE_BYPASS);
    o = orders(wing);
    EXPECT_EQ(o.formation, 1);
    // The formation row of helicopter 2: angle 20, distance 40.
    EXPECT_EQ(o.slot[0], 20);
    EXPECT_EQ(o.slot[1], 40);
}

TEST_F(AllyheliCommandTest, ASeventhHelicopterIsNoMemberAndHolds) {
    read(route({point(0, 1000, "TRANSIT")}));
    for (int i = 0; i < 6; ++i) member(i * 10, 0);
    // Made by hand and not by member(), because the answer to the join is what is being checked.
    // The commander has six slots and the loop above has filled them.
    const int32_t seventh = make(heli_, 900 * METRE, 0, 77 * METRE);
    EXPECT_EQ(send2(commander_, getsym("init_allyheli"), seventh), 0);
    EXPECT_EQ(find_allyheli_member(seventh), -1);
    past_hold();
    const AiOrders o = orders(seventh);
    // With the hold already over, the order to stay in place comes from not being a member.
    EXPECT_EQ(o.dest[0], 900 * METRE);
    EXPECT_EQ(o.dest[2], 77 * METRE);
    EXPECT_EQ(o.height, 0);
    EXPECT_EQ(info(seventh), 0) << "no route step";
}

TEST_F(AllyheliCommandTest, SquadsLeaveAtDeployMenAndAreCalledAtWaitForMen) {
    // The pickup stands two points behind the deployment, which is what brings the voice call
    // checked further down.
    read(route({point(0, 0, "DEPLOY_MEN"), point(0, 500, "TRANSIT"), point(0, 1000, "PICKUP_VORTAK")}));
    const int32_t id = member(0, 0);
    // The event text is built from the helicopter's symbolic name, giving Ally1_landed. One
    // without a name reports as unnamed, which the second half expects.
    base_data(id)->symbolic_name = getsym("Ally1");
    const int32_t alpha = make(squad_), bravo = make(squad_);
    crew(id).transport[0] = alpha, crew(id).transport[1] = bravo;
    past_hold();
    AiOrders o = orders(id);
    EXPECT_EQ(o.kind, AI_ORDER_LAND);
    // The point's own height is 30 m, but a landing order overrides it with 0.
    EXPECT_EQ(o.height, 0);
    EXPECT_TRUE(events.empty()) << "not landed yet";
    landed[id] = 1;
    orders(id);
    EXPECT_EQ(events, (std::vector<std::string>{std::to_string(alpha) + " 4 Ally1_landed",
                                                std::to_string(bravo) + " 4 Ally1_landed"}));
    // The slots are emptied as the squads are told. That keeps the next call from sending the
    // event again, and it lets the point complete, since men still aboard would block it.
    EXPECT_EQ(crew(id).transport[0], 0);
    EXPECT_EQ(voices, (std::vector<Voice>{{30, -1, 1}})) << "pickup two points on";
    orders(id);
    EXPECT_EQ(events.size(), 2u) << "told once";

    // The first helicopter is still a member on this new route, so both must report before it can
    // move on.
    read(route({point(0, 0, "WAIT_FOR_MEN"), point(0, 500, "TRANSIT")}));
    events.clear(), voices.clear();
    const int32_t other = member(0, 0);
    // A squad to be fetched sits in recover, not in transport. It is called once the helicopter
    // has landed, and the second orders() call shows that it is not called again.
    crew(other).recover[0] = alpha;
    landed[other] = 1;
    c().current = -1;
    orders(other);
    orders(other);
    EXPECT_EQ(events, (std::vector<std::string>{std::to_string(alpha) + " 4 unnamed_rescue"}));
    info(other);
    EXPECT_NE(c().current, 1) << "the squad has not boarded";
    kill_object(alpha);
    // The kill takes full effect when the lists are flushed. After that the squad no longer exists
    // and must not be waited for, or the helicopter would stand there for good.
    flush_world_lists();
    info(id);
    info(other);
    EXPECT_EQ(voices, (std::vector<Voice>{{34, -1, 0}}));
}

TEST_F(AllyheliCommandTest, AWaitForTheFlightEndsAfter120SecondsOrWhenTheFlightComesNear) {
    // The order of the two runs matters: flight_near is still 0 when the second run starts its
    // wait, so that wait begins normally and ends at the first frame after the flight comes near.
    for (const bool near : {false, true}) {
        read(route({point(0, 1000, "WAIT_FOR_VORTAK"), point(0, 5000, "TRANSIT")}));
        voices.clear();
        const int32_t id = member(0, 950);
        c().current = -1;
        past_hold();
        // Asking for orders within reach of the point is what starts the wait and sends the first
        // call, message 31.
        orders(id);
        EXPECT_EQ(c().waiting, 1);
        EXPECT_EQ(voices, (std::vector<Voice>{{31, -1, 1}}));
        flight_near = near ? 1 : 0;
        int frames = 0;
        for (; c().current == 0 && frames < 2000; ++frames) {
            // The commander's own update moves the wait's timer on by 10 cs, and info() then
            // judges it. 1200 frames make the 12000 cs of the limit.
            send1(commander_, getsym("update"));
            info(id);
        }
        EXPECT_EQ(frames, near ? 1 : 1200) << (near ? "a flight helicopter within 500 m" : "120 s");
        EXPECT_EQ(voices.back(), (Voice{32, -1, 0}));
        send2(commander_, getsym("kill_allyheli"), id);
    }
}

TEST_F(AllyheliCommandTest, TheCableLiftsTheDownedHelicopterAndPutsItDown) {
    read(route({point(0, 1000, "PICKUP_VORTAK"), point(0, 3000, "PUTDOWN_VORTAK"), point(0, 6000, "LAND")}));
    const int32_t carrier = member(0, 0, 60);
    const int32_t downed = member(0, 1000, 0);
    // The roles are given before the orders are asked for: the carrier's destination is worked out
    // from the downed helicopter's position.
    send2(commander_, getsym("give_carrier_id"), carrier);
    send2(commander_, getsym("give_downed_id"), downed);
    past_hold();
    AiOrders o = orders(carrier);
    // 3072 units are 3 m.
    EXPECT_EQ(o.dest[2], 1000 * METRE - 3072) << "over the hook behind the downed helicopter";
    EXPECT_EQ(o.height, 20 * METRE);
    EXPECT_EQ(o.speed, 50);
    EXPECT_EQ(c().paid_out, 0) << "not over the point yet";
    place(carrier, 0, 1000 * METRE - 3072);
    // Timed: 50 frames of 10 cs pay the cable out; the 60 m drop then shrinks
    // 1 m a second until 10 m.
    struct Step {
        int frames;
        int32_t paid_out;
        int32_t attached;
    } steps[] = {{49, 490, 0}, {1, 500, 0}, {500, 500, 0}, {1, 500, 1}};
    // The cable gains 10 a frame, so 49 frames give 490 and the next one the full 500. From 60 m
    // to 10 m the drop loses 50 m at 1 m a second, which is 5000 cs or 500 frames, and the hook
    // catches in the frame after that.
    for (const Step& s : steps) {
        for (int i = 0; i < s.frames; ++i) orders(carrier);
        EXPECT_EQ(c().paid_out, s.paid_out);
        EXPECT_EQ(c().attached, s.attached);
    }
    EXPECT_LE(c().drop, ALLYHELI_ATTACH_DROP);
    // 364 is 2 degrees at 182 to the degree and 727 is one short of 4 degrees. The swing is
    // checked as a range, not as a fixed value.
    EXPECT_GE(c().sway_amplitude[0], 364);
    EXPECT_LE(c().sway_amplitude[0], 727);
    ASSERT_NE(c().rope[0], 0);
    ASSERT_NE(rope_state(c().rope[0]), nullptr);
    EXPECT_EQ(rope_state(c().rope[0])->tautness, 100);
    EXPECT_EQ(send1(commander_, getsym("get_carrier_id")), carrier);
    EXPECT_EQ(is_cable_helicopter(downed), 1);
    info(carrier);
    EXPECT_EQ(c().current, 1) << "lifted";
    ASSERT_EQ(dangled.count(downed), 1u);
    EXPECT_LT(dangled[downed][1], base_data(carrier)->y) << "hanging below";
    // Put down: over the downed helicopter's landing place, lowered then released.
    const auto& at = ally_route.active_landing[1];
    place(carrier, at[0], at[1]);
    base_data(downed)->y = -1;  // on the ground under the carrier
    int frames = 0;
    for (; c().attached && frames < 1000; ++frames) orders(carrier);
    EXPECT_EQ(c().attached, 0);
    EXPECT_EQ(c().rope[0], 0) << "ropes killed";
    // The lift is recorded once, at the release. The carrier's role ends with it, so a later
    // pickup could be given to another helicopter.
    EXPECT_EQ(std::count(placeholder_calls().begin(), placeholder_calls().end(), "record_heli_pickups"), 1);
    EXPECT_EQ(send1(commander_, getsym("get_carrier_id")), 0);
}

TEST_F(AllyheliCommandTest, ALostCarrierKillsItsLoadAndFreesTheSlots) {
    read(route({point(0, 1000, "PICKUP_VORTAK")}));
    const int32_t carrier = member(0, 0), downed = member(0, 0), third = member(0, 0);
    send2(commander_, getsym("give_carrier_id"), carrier);
    EXPECT_EQ(send2(commander_, getsym("give_carrier_id"), third), 0) << "one carrier";
    EXPECT_EQ(send2(commander_, getsym("give_downed_id"), downed), 1);
    // Sets the hanging state directly instead of flying the whole lift.
    c().attached = 1;
    EXPECT_EQ(send2(commander_, getsym("kill_allyheli"), carrier), 1);
    EXPECT_NE(base_data(downed)->flags & OBJ_DYING, 0u) << "the hanging helicopter goes with it";
    EXPECT_EQ(c().carrier, 0);
    EXPECT_EQ(c().attached, 0);
    // The members behind the lost one close up: the carrier held slot 0, and the downed helicopter
    // moves from slot 1 into it. A second report of the same loss finds no member and answers 0.
    EXPECT_EQ(c().members[0], downed);
    EXPECT_EQ(send2(commander_, getsym("kill_allyheli"), carrier), 0) << "no longer a member";
}

TEST_F(AllyheliCommandTest, ADownedHelicopterTakesTheLastUsedSlot) {
    const int32_t downed = make(heli_);
    // The role is given before the join, so the commander already knows which member belongs at
    // the end.
    send2(commander_, getsym("give_downed_id"), downed);
    send2(commander_, getsym("init_allyheli"), downed);
    const int32_t a = member(), b = member();
    // After the three joins the order goes from downed, to a and downed, to a, b and downed. This
    // keeps slot 0, the leader's, for a helicopter that can fly the route.
    EXPECT_EQ(c().members[2], downed) << "swapped back at each join";
    EXPECT_EQ(c().members[0], a);
    EXPECT_EQ(find_allyheli_member(b), 1);
}

TEST_F(AllyheliCommandTest, TheRadioReportsTheLeadersBearingAndDistance) {
    const int32_t player = make(class_a_mobile, 0, 0, 0);
    WorldData* w = world_data(player);
    w->matrix = identity_matrix;
    w->orientation = &w->matrix;
    // The report is made from the view of the object behind this symbol, which sits at the origin
    // facing +z. That makes the leader's x and z the bearing directly.
    getsym("Vortak1")->value = make_object_value(player);
    const int32_t leader = member();
    struct Case {
        int32_t x, z;  // metres
        Voice expected;
    } cases[] = {
        {0, 100, {35, -1, 0}},      // ahead, near
        {300, 0, {40, 41, 0}},      // a quarter turn one way at 300 m
        {0, -1000, {38, 42, 0}},    // behind
        {-3000, 0, {37, 44, 0}},    // the other way, far
    };
    for (const Case& k : cases) {
        place(leader, k.x * METRE, k.z * METRE);
        voices.clear();
        radio_allyheli_position();
        EXPECT_EQ(voices, (std::vector<Voice>{{73, -1, 0}, k.expected})) << k.x << " " << k.z;
    }
    // TearDown clears the two commander symbols but not this one, so it must not be left pointing
    // at a dead object.
    getsym("Vortak1")->value = make_int_value(0);
}

}  // namespace

namespace {

using objects_test::ObjectsFixture;

// One type of the type file; the file with its header round some types.
std::string type_body(int index, const std::string& name = "TRANSPORT_WITH_A_LONG_NAME",
                      const std::string& tail = "\"No\"", const std::string& side = "GOOD SIDE", int centre = 1500) {
    // The parts that the tests vary are the index, the name, the rotor 1 tail answer, the side and
    // the centre height. The rest is fixed, with a second rotor whose offsets 1 2 3 show whether
    // the two rotors' values are kept apart.
    return " \"Allyheli Type " + std::to_string(index) + "\" \"Name Of Allyheli Type(Max 8 chars):\" \"" + name +
           "\" \"Catagory Of Allyheli:\" \"HELICOPTER\" \"Strength(kp):\" 250"
           " \"Shape:\" \"a_shape_name_longer_than_thirty_two_characters.fsd\""
           " \"Height Of Centre(mm):\" " + std::to_string(centre) +
           " \"Landed Backward Pitch Angle(degs):\" 3 \"Dead Shape:\" \"d.fsd\" \"Shadow:\" \"s.fsd\""
           " \"Rotor 1 Shape Name('NONE' if not got):\" \"r.fsd\" \"Rotor 1 x,y,z Offsets(mm):\" 0 2400 -600"
           " \"Is Rotor 1 Tail?(Yes/No):\" " + tail +
           " \"Rotor 2 Shape Name('NONE' if not got):\" \"NONE\" \"Rotor 2 x,y,z Offsets(mm):\" 1 2 3"
           " \"Is Rotor 2 Tail?(Yes/No):\" \"Yes\" \"Auto Flier Type:\" \"GUNSHIP\""
           " \"'GOOD SIDE','BAD SIDE' or 'NEUTRAL'?:\" \"" + side + "\"";
}
std::string type_file(const std::vector<std::string>& bodies) {
    // The count is taken from the bodies, so a bad file built here fails on the row itself and not
    // on a wrong number of types.
    std::string text = "\"Allyheli Type Data File v1\" \"Number Of Allyheli Types:\" " + std::to_string(bodies.size());
    for (const std::string& b : bodies) text += b;
    return text;
}

class AllyheliTypesTest : public ObjectsFixture {
protected:
    void TearDown() override {
        // The list is global and the reader refuses to start on a filled one, so it must be
        // emptied for the next test.
        free_allyheli_types();
        ObjectsFixture::TearDown();
    }
};

TEST_F(AllyheliTypesTest, TypesAreReadWithNamesOfAnyLength) {
    write("data/allyheli.dat", type_file({type_body(1)}));
    read_allyheli_data();
    const AllyheliType* t = find_allyheli_type("TRANSPORT_WITH_A_LONG_NAME");
    ASSERT_NE(t, nullptr);
    // The name has 26 characters although its label speaks of 8, and the shape name is longer than
    // 32. Both must come through uncut.
    EXPECT_EQ(t->shape, "a_shape_name_longer_than_thirty_two_characters.fsd");
    EXPECT_EQ(t->strength, 250);
    EXPECT_EQ(t->side, 2);
    // Angles are stored at 182 to the degree, so 3 degrees become 546.
    EXPECT_EQ(t->landed_pitch, 3 * 182);
    EXPECT_EQ(t->rotor_offset[1][2], 3);
    EXPECT_EQ(t->rotor_is_tail[0], 0);
    EXPECT_EQ(t->rotor_is_tail[1], 1);
    // A second read without freeing the list stops the program, unlike the aircraft table, which
    // can simply be read again.
    EXPECT_EXIT(read_allyheli_data(), fatal_exit, "allyheli_details not a NULL list at start of read_allyheli_data");
}

TEST_F(AllyheliTypesTest, TheShippedFileReads) {
    std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/allyheli.dat");
    write("data/allyheli.dat", std::string(std::istreambuf_iterator<char>(in), {}));
    read_allyheli_data();
    ASSERT_EQ(allyheli_types().size(), 1u);
    EXPECT_EQ(allyheli_types()[0].side, 2);
}

TEST_F(AllyheliTypesTest, BadTypeFilesAreFatal) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {type_file({type_body(1, "A", "\"Maybe\"")}), "Is Tail should be Yes or No, not <Maybe>,in allyheli.dat"},
        {type_file({type_body(1, "A", "\"No\"", "OUR SIDE")}), "Incorrect side <OUR SIDE> for <A> in allyheli.dat"},
        {type_file({type_body(1, "A", "\"No\"", "GOOD SIDE", -1)}), "Invalid Height Of Centre for A"},
        {type_file({type_body(1, "A"), type_body(2, "A")}), "Used <A> more than once for Allyheli Type in allyheli.dat"},
        {type_file({type_body(2, "A")}), "Found <Allyheli Type 2> not <Allyheli Type 1>"},
    };
    for (const Case& c : cases) {
        write("data/allyheli.dat", c.text);
        // The list in the test's own process stays empty because each read happens in a child.
        // Read in place, the first type kept would make the next case fail on the filled list
        // instead of its own fault.
        EXPECT_EXIT(read_allyheli_data(), fatal_exit, c.message) << c.text;
    }
    EXPECT_EXIT(read_allyheli_types(data_path, "none.dat"), fatal_exit, "Unable to open allyheli.dat data file");
}

}  // namespace
