// The player's route autopilot: the order it gives from the commander's
// answer (a formation slot, or the route point), what it asks without a
// commander, and the flight state handed back when it lets go.
#include "sim/heli/route_autopilot.h"

#include "sim/ai/acps.h"
#include "sim/ai/command.h"
#include "sim/heli/vortak_views.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

// World units to the metre. Heights and positions below are written as metres times this, so 1970
// * M is 2017280, and a tolerance of 40 is about 4 cm.
constexpr int32_t M = 1024;

// What new_auto_fly was sent last.
struct SentOrder {
    // Counts a call even when it carried no order, so a test can tell a fresh order from values
    // left by an earlier one.
    int sends = 0;
    // SetUp assigns SentOrder{}, which zeroes these too, although they have no initialiser of
    // their own.
    int32_t dest[3], face[3], velocity[3];
    int32_t aim, climb, speed, weave;
};
SentOrder sent;

// Stands in for the helicopter's own new_auto_fly, so the tests see the order without any flying.
// The arrays are copied out element by element because the tests read them after the call has
// returned, when the sender's arrays may be gone.
intptr_t record_new_auto_fly(int32_t, intptr_t address, intptr_t, intptr_t, intptr_t) {
    ++sent.sends;
    if (address == 0) return 0;
    const FlierOrder& o = *reinterpret_cast<const FlierOrder*>(address);
    for (int i = 0; i < 3; ++i) {
        // A pointer left null in the order is recorded as -1, which keeps it apart from a real
        // coordinate of 0.
        sent.dest[i] = o.dest != nullptr ? o.dest[i] : -1;
        sent.face[i] = o.face != nullptr ? o.face[i] : -1;
        sent.velocity[i] = o.target_velocity != nullptr ? o.target_velocity[i] : -1;
    }
    sent.aim = o.aim, sent.climb = o.climb, sent.speed = o.speed_limit, sent.weave = o.weave;
    return 1;
}

// The commander's answer the test sets; its asker is recorded.
AutopilotInfo answer{};
int32_t asked_by = 0;
AutopilotInfo asked_with{};
intptr_t answer_autopilot_info(int32_t, intptr_t helicopter, intptr_t record, intptr_t, intptr_t) {
    asked_by = static_cast<int32_t>(helicopter);
    // Copied before the next line overwrites the same record: the question and the answer travel
    // in one AutopilotInfo, so the order of these two lines matters.
    asked_with = *reinterpret_cast<AutopilotInfo*>(record);
    *reinterpret_cast<AutopilotInfo*>(record) = answer;
    return 1;
}

// The destination (900, 900) and height 40 differ from the reference's (1000, 2000) and 30, so a
// test can tell which of them an order was built from. The bearing is in degrees, the distance in
// metres and the heading in 65536ths of a turn.
AutopilotInfo formation_info(int32_t bearing, int32_t distance, int32_t heading) {
    AutopilotInfo info{};
    info.destination[0] = 900 * M, info.destination[2] = 900 * M;
    info.height = 40 * M;
    info.speed = 500;
    info.formation = 1;
    info.reference[0] = 1000 * M, info.reference[1] = 30 * M, info.reference[2] = 2000 * M;
    info.velocity[0] = 11, info.velocity[1] = -2, info.velocity[2] = 4000;
    info.heading = heading;
    info.slot_bearing = bearing, info.slot_distance = distance;
    return info;
}

class RouteAutopilotTest : public VortakFixture {
protected:
    // The base SetUp comes first because class_vortak is used straight after it. Declaring
    // new_auto_fly on that class sends the autopilot's orders to the recorder.
    void SetUp() override {
        VortakFixture::SetUp();
        declare_method(class_vortak, "new_auto_fly", 2, record_new_auto_fly);
        commander_class_ = create_class(sizeof(ClassRecord), "AutopilotCommander", sizeof(BaseData), class_base);
        declare_method(commander_class_, "give_me_auto_pilot_info", 3, answer_autopilot_info);
        sent = SentOrder{};
        answer = AutopilotInfo{};
        asked_by = 0;
        // The route is a global list. Emptied here, its first point is the one a test appends.
        free_acp_list();
    }
    // Undoes the globals a test may have set. The class is retired and its pointer cleared
    // together, so a later test cannot reach a commander class left over from this one.
    void TearDown() override {
        placeholder_world.commander = 0;
        if (class_command != nullptr) {
            retired().push_back(class_command);
            class_command = nullptr;
        }
        tutorial_landing = 0;
        free_acp_list();
        retired().push_back(commander_class_);
        VortakFixture::TearDown();
    }
    // A helicopter the autopilot will keep flying: 30 m up, engines running and alive. The life
    // state matters because a frame with a dead helicopter switches the autopilot off, as the last
    // test shows.
    int32_t flying_player(int32_t x, int32_t z) {
        const int32_t id = make_vortak("Vortak1", ":Type VORTAK 2", x, z);
        base_data(id)->y = 30 * M;
        set_engines_running(id);
        data(id).state_of_life = VORTAK_ALIVE;
        return id;
    }
    // The flight's commander, answering the autopilot's question as the test sets.
    void with_commander() {
        // gtest's ASSERT macros need a function returning void, so the helper stores the new id in
        // the globals instead of returning it.
        ASSERT_EQ(init_Command_class(), 1);
        declare_method(class_command, "give_me_auto_pilot_info", 3, answer_autopilot_info);
        const int32_t id = new_object(class_command);
        // The symbol and the world's commander field are set to the same object, so a lookup by
        // either route finds it.
        getsym("Commander")->value = make_object_value(id);
        placeholder_world.commander = id;
    }

    ClassRecord* commander_class_ = nullptr;
};

// The slot lies at the reference plus the distance turned by bearing and heading together: x =
// 1000 - d * sin, z = 2000 + d * cos. For bearing 150 and 30 m that gives x = 1000 - 15 = 985 and
// z = 2000 - 25.98 = 1974.02.
TEST_F(RouteAutopilotTest, AFormationFlagFliesTheSlotOffTheReferenceLeader) {
    struct Case {
        const char* what;
        int32_t bearing, distance, heading;
        int32_t x, z;             // the helicopter
        int32_t slot_x, slot_z;   // expected, world units (within the table's rounding)
        bool near;                // the aim point runs 1 km on along the heading
    };
    // The last two rows pin the near test. 199 m off on both axes is about 281 m away in a
    // straight line yet still near, while 200 m on one axis is far, so the limit is per axis and
    // excludes 200 itself.
    const Case cases[] = {
        {"dead astern, far", 180, 30, 0, 0, 0, 1000 * M, 1970 * M, false},
        {"ahead, heading a quarter turn", 0, 100, 16384, 0, 0, 900 * M, 2000 * M, false},
        {"the trail's second place, near", 150, 30, 0, 1000 * M, 1974 * M, 985 * M, 1974 * M, true},
        {"at the slot, heading half a turn", 0, 50, 32768, 1000 * M, 1950 * M, 1000 * M, 1950 * M, true},
        {"199 m off in both", 180, 30, 0, 1199 * M, 1771 * M, 1000 * M, 1970 * M, true},
        {"200 m off in x", 180, 30, 0, 1200 * M, 1970 * M, 1000 * M, 1970 * M, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AutopilotInfo info = formation_info(c.bearing, c.distance, c.heading);
        const AutopilotOrder o = route_autopilot_order(info, c.x, c.z);
        // The tolerance also covers the table's whole metres: the third row's exact z is 1974.02
        // m, some 20 units from the 1974 * M written there.
        EXPECT_NEAR(o.point[0], c.slot_x, 40);
        EXPECT_NEAR(o.point[2], c.slot_z, 40);
        EXPECT_EQ(o.point[1], 40 * M);  // the point's height, not the leader's
        EXPECT_EQ(o.velocity[0], 11);
        EXPECT_EQ(o.velocity[1], -2);
        EXPECT_EQ(o.velocity[2], 4000);
        EXPECT_EQ(o.climb, 1);
        // The info's own speed of 500 is not passed on in formation; -1 takes its place.
        EXPECT_EQ(o.speed, -1);
        if (c.near) {
            // 1 km on from the helicopter along the formation heading.
            EXPECT_NEAR(o.aim[0], c.x - static_cast<int64_t>(1024000) * sin_angle(c.heading) / 4096, 4);
            EXPECT_NEAR(o.aim[2], c.z + static_cast<int64_t>(1024000) * cos_angle(c.heading) / 4096, 4);
        } else {
            // While far off, the helicopter looks at the slot it is flying to.
            EXPECT_EQ(o.aim[0], o.point[0]);
            EXPECT_EQ(o.aim[2], o.point[2]);
        }
    }
}

TEST_F(RouteAutopilotTest, WithoutAFormationItFliesToThePointAndLooksPastIt) {
    struct Case {
        const char* what;
        int32_t x, z, landing;
        int32_t aim_z, height, climb;
    };
    // Value-initialised, so formation is 0 and the route point is flown to directly.
    AutopilotInfo info{};
    info.destination[0] = 5000 * M, info.destination[2] = 7000 * M;
    info.height = 40 * M;
    info.speed = 500;
    // Over the point means less than 10240 units (10 m) off on both axes: 10240 in z alone is
    // still outside, 10239 on both is inside. Inside, the aim moves 102400 units (100 m) beyond
    // the point in z, measured from the point and not from the helicopter. The tutorial landing
    // drops height and climb to 0 there and changes nothing further out.
    const Case cases[] = {
        {"far", 0, 0, 0, 7000 * M, 40 * M, 1},
        {"10 m off in z", 5000 * M, 7000 * M - 10240, 0, 7000 * M, 40 * M, 1},
        {"over it", 5000 * M + 10239, 7000 * M - 10239, 0, 7000 * M + 102400, 40 * M, 1},
        {"over it, the tutorial landing", 5000 * M, 7000 * M, 1, 7000 * M + 102400, 0, 0},
        {"far, the tutorial landing", 0, 0, 1, 7000 * M, 40 * M, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tutorial_landing = c.landing;
        const AutopilotOrder o = route_autopilot_order(info, c.x, c.z);
        EXPECT_EQ(o.point[0], 5000 * M);
        EXPECT_EQ(o.point[2], 7000 * M);
        EXPECT_EQ(o.point[1], c.height);
        EXPECT_EQ(o.aim[0], 5000 * M);
        EXPECT_EQ(o.aim[2], c.aim_z);
        EXPECT_EQ(o.climb, c.climb);
        EXPECT_EQ(o.speed, 500);
        // The bitwise or is 0 just when the three components are all 0.
        EXPECT_EQ(o.velocity[0] | o.velocity[1] | o.velocity[2], 0);
    }
}

// Inputs at the ends of their range: INT32_MAX metres times 1024 does not fit in 32 bits, nor does
// the gap between INT32_MIN and INT32_MAX. A wrapped result would show as a flipped sign, so the
// signs are what is checked.
TEST_F(RouteAutopilotTest, ExtremeSlotsStayInRange) {
    AutopilotInfo info = formation_info(INT32_MAX, INT32_MAX, INT32_MIN);
    info.reference[0] = INT32_MAX, info.reference[2] = INT32_MIN;
    const AutopilotOrder o = route_autopilot_order(info, INT32_MIN, INT32_MAX);
    EXPECT_GE(o.point[0], 0);
    EXPECT_LE(o.point[2], 0);
}

TEST_F(RouteAutopilotTest, EachFrameAsksTheCommanderAndSendsTheOrder) {
    const int32_t id = flying_player(1000 * M, 1900 * M);
    Acp point{};
    point.x = 3000 * M, point.y = 50 * M, point.z = 4000 * M, point.speed = 400;
    append_acp(point);
    // No commander: the route's first point, no formation.
    route_autopilot(id, data(id));
    // The direct call sends one order by itself, without a frame being run.
    ASSERT_EQ(sent.sends, 1);
    EXPECT_EQ(sent.dest[0], 3000 * M);
    EXPECT_EQ(sent.dest[1], 50 * M);
    EXPECT_EQ(sent.dest[2], 4000 * M);
    // Far from the point, the face is the destination itself.
    EXPECT_EQ(sent.face[2], 4000 * M);
    EXPECT_EQ(sent.speed, 400);
    EXPECT_EQ(sent.climb, 1);
    EXPECT_EQ(sent.aim, 0);
    EXPECT_EQ(sent.weave, 0);
    // The helicopter's own current point once it has one.
    data(id).current_acp.x = 100 * M, data(id).current_acp.z = 200 * M, data(id).current_acp.speed = 250;
    // The list still holds its point at 3000 * M, so 100 * M in the next order shows the
    // helicopter's own point being preferred to it.
    route_autopilot(id, data(id));
    EXPECT_EQ(sent.dest[0], 100 * M);
    EXPECT_EQ(sent.speed, 250);
    // The commander's answer rules; it is asked with the helicopter's point.
    with_commander();
    answer = formation_info(180, 30, 0);
    // From here the orders come through the helicopter's frame, which runs the route autopilot in
    // state 1.
    autopilot_state = 1;
    frames(id, 1);
    EXPECT_EQ(asked_by, id);
    EXPECT_EQ(asked_with.destination[0], 100 * M);
    // The question goes out already filled with the fallback, the current point without a
    // formation, and the answer then replaces it.
    EXPECT_EQ(asked_with.formation, 0);
    // Two direct calls and one frame.
    EXPECT_EQ(sent.sends, 3);
    EXPECT_NEAR(sent.dest[2], 1970 * M, 40);
    EXPECT_EQ(sent.speed, -1);
    EXPECT_EQ(sent.velocity[2], 4000);
    // The hover autopilot is not the route's.
    autopilot_state = 2;
    // Cleared so that a 0 after the frame proves nobody asked, rather than showing the earlier
    // question again.
    asked_by = 0;
    frames(id, 1);
    EXPECT_EQ(asked_by, 0);
    autopilot_state = 0;
}

TEST_F(RouteAutopilotTest, LettingGoHandsTheFliersStateBack) {
    const int32_t id = flying_player(0, 0);
    autopilot_state = 1;
    FlierData& f = data(id).flier;
    // The flier keeps whole numbers in 1024ths and the easy model floats, so 2048 comes back as
    // 2.0 and -512 as -0.5. Rates are handed over in the order pitch, yaw, roll.
    f.velocity[0] = 2048, f.velocity[1] = -512, f.velocity[2] = 40960;
    f.pitch_rate = 1024, f.yaw_rate = -2048, f.roll_rate = 512;
    // Emptied first, so the message found below can only have come from letting go.
    flush_voice_messages();
    toggle_auto_pilot_state(0);
    EXPECT_EQ(autopilot_state, 0);
    // A reference into the live data, so the later check reads the second handover without
    // fetching it again.
    const EasyHeliData& e = data(id).easy_heli;
    EXPECT_FLOAT_EQ(e.velocity[0], 2.0f);
    EXPECT_FLOAT_EQ(e.velocity[1], -0.5f);
    EXPECT_FLOAT_EQ(e.velocity[2], 40.0f);
    EXPECT_FLOAT_EQ(e.rates[0], 1.0f);
    EXPECT_FLOAT_EQ(e.rates[1], -2.0f);
    EXPECT_FLOAT_EQ(e.rates[2], 0.5f);
    EXPECT_TRUE(voiced(7, 0, 0));
    // Dead under the autopilot: the state goes back the same way, and off.
    autopilot_state = 1;
    // Changed from 40960 so that 1.0 below can only be a new copy, not the 40.0 left by the first
    // handover.
    f.velocity[2] = 1024;
    data(id).state_of_life = VORTAK_DEAD;
    frames(id, 1);
    EXPECT_EQ(autopilot_state, 0);
    EXPECT_FLOAT_EQ(e.velocity[2], 1.0f);
}

}  // namespace
