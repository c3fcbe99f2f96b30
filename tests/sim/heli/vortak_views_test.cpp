// The helicopter's controls, views and queries: the part draw order for the
// camera, the cockpit camera, the head and glances, the autopilot switch,
// stored coordinates and the small queries.
#include <cstdlib>
#include <set>

#include "dunmoss/scene/view.h"
#include "sim/heli/chasecam.h"
#include "sim/heli/ground_marker.h"
#include "sim/heli/vortak_views.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

// Address of the list last handed to drawbits_set_order. The tests compare it with the rows of
// vortak_draw_orders by pointer, so a list with equal contents at another address would not match.
const int32_t* chosen_order = nullptr;
// Stands in for the real drawbits_set_order. It keeps the second argument, the list, as a bare
// pointer and draws nothing.
intptr_t record_order(int32_t, intptr_t list, intptr_t, intptr_t, intptr_t) {
    chosen_order = reinterpret_cast<const int32_t*>(list);
    return 0;
}

// Every test starts from the same values of the view, panel, network and light globals, which
// outlive a single test and would otherwise leak into the next one.
class VortakViewsTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        ASSERT_EQ(init_chasecam_class(), 1);
        // This replaces a method of class_vortak, so it has to come after the fixture's SetUp. The
        // count 2 includes the receiving object, as in send2.
        declare_method(class_vortak, "drawbits_set_order", 2, record_order);
        chosen_order = nullptr;
        heli_view_links = {};
        cockpit_panel_shown = 0;
        tutorial_running = 0;
        network_game_flag = 0;
        navigation_lights = 0;
        ihadss_switch = 1;
    }
    void TearDown() override {
        // The class record goes to retired() before the global is cleared, since the global would
        // otherwise be the last pointer to it here.
        retired().push_back(class_chasecam);
        class_chasecam = nullptr;
        // Tests store addresses of their own local variables in these links, so the links must not
        // survive the test.
        heli_view_links = {};
        cockpit_panel_shown = 0;
        set_viewer_object(0);
        VortakFixture::TearDown();
    }
    // The player's helicopter, level at (0, y, 0), engines running.
    int32_t flying_player(int32_t y = 10 * 1024) {
        const int32_t id = make_vortak();
        // Heights are 1024 units to the metre. The default of 10 m matters to the autopilot test,
        // where engaging the route mode at this height is refused.
        base_data(id)->y = y;
        set_engines_running(id);
        data(id).state_of_life = VORTAK_ALIVE;
        return id;
    }
    void set_speed(int32_t id, int32_t knots) {
        // The velocity word holds five units per knot: 120 knots are stored as 600 and get_speed
        // answers 120 again.
        data(id).amobile.mobile.words[MOBILE_VELOCITY_WORD] = knots * 5;
    }
};

TEST_F(VortakViewsTest, DrawOrderFollowsTheCameraAroundTheHelicopter) {
    const int32_t id = make_vortak();
    // A position away from the origin makes the test fail if the camera is judged by its world
    // coordinates and not relative to the helicopter.
    base_data(id)->x = 5000, base_data(id)->y = 7000, base_data(id)->z = -3000;
    set_viewer_object(get_chasecam());
    struct Case {
        Vector camera;  // relative to the helicopter, in its (level) frame
        int order;
    };
    // The expected orders follow a sum: 4 if x is above 0, 2 if z is above 50, 1 if y is above 0.
    // So {-1, 1, 51} gives 0 + 2 + 1 = 3, and {0, -5, 50} gives 0 because z must exceed 50. The
    // cases sit on both sides of each boundary.
    const Case cases[] = {
        {{100, 100, 100}, 7}, {{0, 0, -1000}, 0}, {{0, -5, 60}, 2},   {{0, -5, 50}, 0},
        {{-100, 1, 0}, 1},    {{100, -1, -1}, 4}, {{1, 1, 51}, 7},    {{-1, 1, 51}, 3},
    };
    for (const Case& c : cases) {
        view_state.viewer_position = {5000 + c.camera.x, 7000 + c.camera.y, -3000 + c.camera.z};
        // Cleared for each case, so that a message which sets no order fails and does not pass on
        // the previous case's pointer.
        chosen_order = nullptr;
        send2(id, getsym("pose_for_camera"), 1);
        EXPECT_EQ(chosen_order, vortak_draw_orders[c.order]) << c.camera.x << " " << c.camera.y << " " << c.camera.z;
    }
    // The rigid side view of the player's helicopter: 8 on its right, 9 on its left.
    chasecam_data(get_chasecam())->mode = CHASE_SIDE;
    // The camera's height and z equal the helicopter's here, so the sign of x alone separates the
    // two side orders.
    for (const auto& [x, order] : {std::pair{300, 8}, std::pair{-300, 9}}) {
        view_state.viewer_position = {5000 + x, 7000, -3000};
        send2(id, getsym("pose_for_camera"), 1);
        EXPECT_EQ(chosen_order, vortak_draw_orders[order]) << x;
    }
    // From inside nothing is drawn.
    set_viewer_object(id);
    send2(id, getsym("pose_for_camera"), 1);
    ASSERT_NE(chosen_order, nullptr);
    // A negative entry ends a list, so a list that starts with -1 draws no part.
    EXPECT_EQ(chosen_order[0], -1);
    // Each list names every part once (the side views 21 of them) and ends.
    for (int order = 0; order < VORTAK_DRAW_ORDERS; ++order) {
        std::vector<bool> seen(VORTAK_PARTS, false);
        int n = 0;
        for (; vortak_draw_orders[order][n] >= 0; ++n) {
            // The range is asserted before the entry is used as an index into seen; a part number
            // that is too large ends the test here.
            ASSERT_LT(vortak_draw_orders[order][n], VORTAK_PARTS);
            EXPECT_FALSE(seen[vortak_draw_orders[order][n]]) << order;
            seen[vortak_draw_orders[order][n]] = true;
        }
        // Orders 0 to 7 are the ones picked by camera position and hold 32 parts; 8 and 9 are the
        // side views.
        EXPECT_EQ(n, order < 8 ? 32 : 21) << order;
    }
}

TEST_F(VortakViewsTest, AWreckInTheWaterIsHidden) {
    const int32_t player = make_vortak();
    const int32_t wingman = make_vortak("Vortak2");
    struct Case {
        int32_t id, life, terrain_class, autopilot;
        bool hidden;
    };
    // A helicopter is hidden when it is dead and its terrain class is 1 or 2; for the player's own
    // the autopilot must also be on. The third case follows two hidden ones with the same wingman,
    // so the message must clear the flag as well as set it.
    const Case cases[] = {
        {wingman, VORTAK_DEAD, 2, 0, true},  {wingman, VORTAK_DEAD, 1, 0, true},  {wingman, VORTAK_DEAD, 0, 0, false},
        {wingman, VORTAK_ALIVE, 2, 0, false}, {player, VORTAK_DEAD, 2, 0, false}, {player, VORTAK_DEAD, 2, 1, true},
    };
    for (const Case& c : cases) {
        data(c.id).state_of_life = c.life;
        data(c.id).terrain_class = c.terrain_class;
        autopilot_state = c.autopilot;
        send2(c.id, getsym("pose_for_camera"), 1);
        EXPECT_EQ((world_data(c.id)->render_flags & 4) != 0, c.hidden) << c.id << " " << c.life << " " << c.terrain_class;
    }
    autopilot_state = 0;
}

TEST_F(VortakViewsTest, CockpitCameraEyeTiltAndSensorView) {
    const int32_t id = make_vortak();
    base_data(id)->x = 1000, base_data(id)->y = 20000, base_data(id)->z = 3000;
    // The eye: 3 m up and 4.75 m forward of the centre... behind it, plus the keys' offset.
    EXPECT_EQ(send1(id, getsym("update_viewpos")), 1);
    // With no offset function linked, the eye is the position plus (0, 3000, -4750), which gives z
    // = -1750.
    EXPECT_EQ(view_state.viewer_position, (Vector{1000, 23000, 3000 - 4750}));
    EXPECT_EQ(cockpit_view_flag, 1);
    // The offset is added to the eye on every axis: x 1000 + 100, y 23000 - 200, z -1750 + 300 =
    // -1450.
    heli_view_links.eye_offset = [](Vector& out) { out = {100, -200, 300}; };
    send1(id, getsym("update_viewpos"));
    EXPECT_EQ(view_state.viewer_position, (Vector{1100, 22800, 3000 - 4450}));

    // The view tilts by a quarter of the nose's pitch, at most 6 degrees.
    struct Case {
        int32_t pitch, tilt;
    };
    // A full turn is 65536 units, so 6 degrees are 1092. A pitch of 2000 gives 2000 / 4 = 500;
    // 8000 would give 2000 and is held at 1092. Negative pitches tilt by the same amount the other
    // way.
    for (const Case c : {Case{2000, 500}, Case{-2000, 500}, Case{8000, 1092}, Case{-12000, 1092}}) {
        matrix_from_angles(&world_data(id)->matrix, Angles{c.pitch, 0, 0});
        send1(id, getsym("update_viewpos"));
        Angles heli{}, view{};
        const Matrix& m = world_data(id)->matrix;
        // Elements 6 to 8 of a matrix are its forward direction, from which the pitch is read for
        // both the helicopter and the view.
        angles_from_direction({m.m[6], m.m[7], m.m[8]}, heli);
        const Matrix& v = view_state.viewer_matrix;
        angles_from_direction({v.m[6], v.m[7], v.m[8]}, view);
        EXPECT_NEAR(std::abs(view.pitch - heli.pitch), c.tilt, 32) << c.pitch;  // angles read back from the matrices
        // The difference above is absolute and would also accept a tilt that levels the view; this
        // line fixes its direction.
        EXPECT_GT(std::abs(view.pitch), std::abs(heli.pitch)) << "the tilt adds to the pitch " << c.pitch;
    }
    // With its display on the sensor turret is the view, from its nose mount.
    world_data(id)->matrix = identity_matrix;
    send1(data(id).sensor, getsym("cycle_sensors_symbol"));
    send1(data(id).sensor, getsym("special_update"));
    EXPECT_EQ(send1(id, getsym("update_viewpos")), 1);
    EXPECT_EQ(cockpit_view_flag, 0);
    EXPECT_EQ(view_state.viewer_position, (Vector{1000, 20750, 6500}));
}

TEST_F(VortakViewsTest, HeadRampsFromItsStartRateAndStopsAtTheLimits) {
    const int32_t id = make_vortak();
    VortakSeat& seat = data(id).pilot_seat;
    // This flag picks the seat whose view the keys move: 1 the pilot's, 0 the gunner's.
    data(id).pilot = 1;
    frame_delta = 2;
    Symbol* move = getsym("move_head_symbol");
    // Held: 1820 then +1310 per 2 cs frame.
    std::vector<int32_t> pitches;
    for (int i = 0; i < 3; ++i) {
        // A key counts as held when its messages come on consecutive clock frames, so the clock
        // must advance by exactly one before each message for the rate to build up.
        ++clock_frames;
        send2(id, move, 0);
        pitches.push_back(seat.view_pitch);
    }
    // Each step is rate * 2 / 100, cut to a whole number: 1820 gives 36, 3130 gives 62 and 4440
    // gives 88, which add up to 36, 98 and 186.
    EXPECT_EQ(pitches, (std::vector<int32_t>{36, 36 + 62, 36 + 62 + 88}));
    clock_frames += 2;  // released for a frame: the rate starts again
    send2(id, move, 1);
    EXPECT_EQ(seat.view_pitch, 186 - 36);
    struct Case {
        intptr_t direction;
        int32_t pitch, heading;
    };
    // Directions 0 and 1 move the pitch up and down, 2 and 3 the heading to plus and minus. The
    // pitch limits are not symmetric. After 200 held frames the view must rest exactly on its
    // limit, with the other axis untouched.
    const Case held[] = {{0, 2900, 0}, {1, -3400, 0}, {2, 0, 10920}, {3, 0, -10920}};
    for (const Case& c : held) {
        seat.view_pitch = seat.view_heading = 0;
        for (int i = 0; i < 200; ++i) {
            ++clock_frames;
            send2(id, move, c.direction);
        }
        EXPECT_EQ(seat.view_pitch, c.pitch) << c.direction;
        EXPECT_EQ(seat.view_heading, c.heading) << c.direction;
    }
    // Direction 5 looks down in a single message, without any ramp. It also clears the heading,
    // which the last held case left at -10920.
    send2(id, move, 5);
    EXPECT_EQ(seat.view_pitch, -3400);
    EXPECT_EQ(seat.view_heading, 0);
    seat.view_heading = 500;
    send2(id, move, 4);
    EXPECT_EQ(seat.view_pitch, 0);
    EXPECT_EQ(seat.view_heading, 0);
    // With the 2D panel only centring and looking down act.
    cockpit_panel_shown = 1;
    send2(id, move, 0);
    EXPECT_EQ(seat.view_pitch, 0);
    send2(id, move, 5);
    EXPECT_EQ(seat.view_pitch, -3400);
    cockpit_panel_shown = 0;
    // In the front seat the gunner's view moves.
    data(id).pilot = 0;
    // Centring the gunner's view first gives the check below a heading of 0 to start from.
    send2(id, move, 4);
    ++clock_frames;
    send2(id, move, 2);
    EXPECT_GT(data(id).gunner_seat.view_heading, 0);
    EXPECT_EQ(seat.view_heading, 0);
}

TEST_F(VortakViewsTest, GlancesTurnThePilotsSeat) {
    const int32_t id = make_vortak();
    VortakSeat& seat = data(id).pilot_seat;
    struct Case {
        int32_t direction, on, panel;
        int32_t heading;
    };
    // Direction 2 glances to plus 10920 and 3 to minus; switching a glance off returns the heading
    // to 0. The pitch starts at 700 so that its reset to 0 can be seen, and with the 2D panel
    // shown both angles stay as they were.
    const Case cases[] = {{2, 1, 0, 10920}, {3, 1, 0, -10920}, {3, 0, 0, 0}, {2, 1, 1, 0}};
    for (const Case& c : cases) {
        seat.view_pitch = 700;
        seat.view_heading = 0;
        cockpit_panel_shown = c.panel;
        set_glance_view(c.direction, c.on);
        EXPECT_EQ(seat.view_heading, c.heading) << c.direction << c.on << c.panel;
        EXPECT_EQ(seat.view_pitch, c.panel ? 700 : 0) << c.direction << c.on << c.panel;
    }
}

TEST_F(VortakViewsTest, HeightSpeedAndRoutePointRange) {
    const int32_t id = make_vortak();
    base_data(id)->y = 100 * 1024;
    // The answer is in feet: 100 m are 328.08 feet, cut to 328.
    EXPECT_EQ(send1(id, getsym("get_height")), 328);
    set_speed(id, 120);
    EXPECT_EQ(send1(id, getsym("get_speed")), 120);
    EXPECT_EQ(send1(id, getsym("get_direction")), 0);
    struct Case {
        int32_t x, z, range;
        intptr_t in;
    };
    // A range of 10 reaches about 10000 units. The point (7000, 7000) is refused although its
    // straight-line distance is 9899, so the measure used runs longer than the true distance on
    // diagonals. 1 << 21 times 1024 is 2^31, beyond int32_t, and such ranges answer 0 even at
    // distance 0, as does a range of 0.
    const Case cases[] = {
        {0, 9000, 10, 1},  {0, 11000, 10, 0}, {7000, 7000, 10, 0},  {7000, 6000, 10, 1},
        {0, 9000, 10 | (1 << 21), 0}, {0, 0, 1 << 21, 0}, {-2000000, 0, 2000, 1}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The point's height is far from the helicopter's and must not count.
        const int32_t point[3] = {c.x, 55555, c.z};
        EXPECT_EQ(send3(id, getsym("acp_in_range"), reinterpret_cast<intptr_t>(point), c.range), c.in)
            << c.x << " " << c.z << " " << c.range;
    }
    EXPECT_EQ(send3(id, getsym("acp_in_range"), 0, 100), 0);
}

TEST_F(VortakViewsTest, AutopilotRefusalsAndCalls) {
    struct Case {
        const char* label;
        int32_t instant, network, tutorial, engines_running, knots, before, mode;
        int32_t after, call;  // call -1: none
    };
    // Mode 0 is off, 1 the route and 2 hover. A refusal leaves the state at 0 and may be voiced (8
    // for the route, 11 for hover) or silent, as in instant action and network play. Switching off
    // is voiced by the mode that was on, 7 or 10, but is silent with the engines stopped or when
    // nothing was on.
    const Case cases[] = {
        {"route in instant action", 1, 0, 0, 1, 0, 0, 1, 0, -1},
        {"route in network play", 0, 1, 0, 1, 0, 0, 1, 0, -1},
        {"route at 10 m", 0, 0, 0, 1, 0, 0, 1, 0, 8},
        {"hover at 300 kt", 0, 0, 0, 1, 300, 0, 2, 0, 11},
        {"hover at 300 kt, tutorial", 0, 0, 1, 1, 300, 0, 2, 2, 9},  // the tutorial may always engage
        {"hover at 100 kt", 0, 0, 0, 1, 100, 0, 2, 0, 11},
        {"off with the engines stopped", 0, 0, 0, 0, 0, 1, 0, 0, -1},
        {"route off", 0, 0, 0, 1, 0, 1, 0, 0, 7},
        {"hover off", 0, 0, 0, 1, 0, 2, 0, 0, 10},
        {"already off", 0, 0, 0, 1, 0, 0, 0, 0, -1},
    };
    // Declared outside the loop because the link keeps its address, which is used again after the
    // loop.
    int32_t instant = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t id = flying_player();
        instant = c.instant;
        heli_view_links.instant_action = &instant;
        network_game_flag = c.network;
        tutorial_running = c.tutorial;
        if (!c.engines_running) kill_engines(id);
        set_speed(id, c.knots);
        autopilot_state = c.before;
        // The queue is emptied just before the switch, so its length afterwards counts only the
        // messages of this call.
        flush_voice_messages();
        toggle_auto_pilot_state(c.mode);
        EXPECT_EQ(autopilot_state, c.after);
        EXPECT_EQ(voice_queue_length(), c.call < 0 ? 0 : 1);
        if (c.call >= 0) {
            EXPECT_TRUE(voiced(c.call, 0, 0));
        }
        // Each case gets a fresh helicopter, so stopped engines and speed do not carry over.
        delete_object(id);
    }
    network_game_flag = tutorial_running = 0;
    // The message answers whether the autopilot was on.
    const int32_t id = flying_player();
    autopilot_state = 2;
    EXPECT_EQ(send2(id, getsym("auto_pilot"), 0), 1);
    // The call before has already switched hover off, so this one answers 0, and the autopilot is
    // still off afterwards.
    EXPECT_EQ(send2(id, getsym("auto_pilot"), 1), 0);
    EXPECT_EQ(autopilot_state, 0);
    // The exit check runs the call in a child process, so the state of this one is unchanged by
    // it.
    EXPECT_EXIT(toggle_auto_pilot_state(3), fatal_exit, "error in toggle_auto_pilot_state");
    // A dying helicopter's keys do nothing.
    autopilot_state = 1;
    data(id).state_of_life = VORTAK_DYING;
    toggle_auto_pilot_state(0);
    EXPECT_EQ(autopilot_state, 1);
    autopilot_state = 0;
}

TEST_F(VortakViewsTest, StoredPointsAndTheArtilleryCall) {
    const int32_t id = flying_player();
    const int32_t target = make_vortak("Vortak2", ":Type VORTAK 2", 40000, 50000);
    VortakData& v = data(id);
    call_artillery_on_target(id, 0);  // nothing stored: no call
    EXPECT_FALSE(logged("call_strike 1 0 0 0"));
    v.target = target;
    EXPECT_EQ(send1(id, getsym("store_coord_symbol")), 1);
    EXPECT_TRUE(voiced(2, 0, 0));
    const BaseData& t = *base_data(target);
    EXPECT_EQ(v.stored_points[0].x, 40000);
    // The stored object is the helicopter that made the entry, not the target whose position was
    // taken.
    EXPECT_EQ(v.stored_points[0].object, id);
    EXPECT_EQ(v.stored_count, 0);  // every store writes slot 0
    EXPECT_EQ(ground_marker.enabled, 1);
    EXPECT_EQ(ground_marker.point[0], 40000);
    EXPECT_EQ(ground_marker.point[2], 50000);
    call_artillery_on_target(id, 0);
    EXPECT_TRUE(logged("call_strike 1 40000 " + std::to_string(t.y) + " 50000"));
    // Without a target the camera's ray finds the ground (none here: the
    // end of its reach) and the marker goes there.
    v.target = 0;
    // The log is emptied first, so the check that follows covers this store alone: it answers 0
    // and logs no call, yet still writes slot 0 and moves the marker.
    placeholder_calls().clear();
    EXPECT_EQ(send1(id, getsym("store_coord_symbol")), 0);
    EXPECT_TRUE(placeholder_calls().empty());
    EXPECT_NE(v.stored_points[0].x, 40000);
    EXPECT_EQ(ground_marker.point[0], v.stored_points[0].x);
    EXPECT_EQ(ground_marker.point[2], v.stored_points[0].z);
    EXPECT_EQ(v.stored_points[0].object, 0);
    v.state_of_life = VORTAK_DEAD;
    // Switched off by hand, so that a dead helicopter's store would be noticed if it enabled the
    // marker again.
    ground_marker.enabled = 0;
    EXPECT_EQ(send1(id, getsym("store_coord_symbol")), 0);
    EXPECT_EQ(ground_marker.enabled, 0);
}

TEST_F(VortakViewsTest, SwitchesAndSmallAnswers) {
    const int32_t id = make_vortak();
    const int32_t second = make_vortak("Vortak2");
    const int32_t third = make_vortak("Vortak3");
    // The first two helicopters are each other's wingmen; the third has none and gets 0.
    EXPECT_EQ(send1(id, getsym("get_current_wingman")), second);
    EXPECT_EQ(send1(second, getsym("get_current_wingman")), id);
    EXPECT_EQ(send1(third, getsym("get_current_wingman")), 0);
    // SetUp left the lights off, so the first toggle answers 1: the new state, not the old one.
    EXPECT_EQ(toggle_winglights(), 1);
    EXPECT_EQ(toggle_winglights(), 0);
    EXPECT_EQ(send2(id, getsym("draw_ihadss"), 0), 0);
    EXPECT_EQ(send2(id, getsym("draw_ihadss"), 7), 1);
    int32_t light = 0;
    heli_view_links.cockpit_light = &light;
    struct Case {
        intptr_t a;
        intptr_t answer;
        int32_t light;
    };
    // Any positive argument turns the light on and is stored as 1; 0 and negative ones turn it
    // off.
    for (const Case c : {Case{1, 1, 1}, Case{5, 1, 1}, Case{0, 0, 0}, Case{-1, 0, 0}}) {
        EXPECT_EQ(send2(id, getsym("cockpit_light"), c.a), c.answer) << c.a;
        EXPECT_EQ(light, c.light) << c.a;
    }
    // Static, because a lambda that captures nothing can still reach it. The start value -5
    // differs from the view that is sent.
    static int32_t selected = -5;
    heli_view_links.set_cockpit_view = [](int32_t view) { selected = view; };
    send2(id, getsym("select_cockpit"), 3);
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(send2(id, getsym("encode_hfire"), 9), 1);
    EXPECT_EQ(send1(id, getsym("tog_flight_mode")), 1);
}

// Missiles for the missile view: guided or not, and whether they take the view.
std::set<int32_t> guided, refusing;
intptr_t missile_is_guided(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return guided.count(id); }
intptr_t missile_is_rocket(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
// A missile that refuses answers 0 and leaves the viewer alone; otherwise it takes the view itself
// and answers its own id.
intptr_t missile_become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (refusing.count(id) != 0) return 0;
    set_viewer_object(id);
    return id;
}

TEST_F(VortakViewsTest, MissileViewRidesTheNextGuidedMissile) {
    ClassRecord* missile_class = create_class(sizeof(ClassRecord), "TestMissile", sizeof(BaseData), class_base);
    retired().push_back(missile_class);
    declare_method(missile_class, "is_guided", 1, missile_is_guided);
    declare_method(missile_class, "is_rocket", 1, missile_is_rocket);
    declare_method(missile_class, "become_viewer", 1, missile_become_viewer);
    const int32_t id = make_vortak();
    const int32_t a = new_object(missile_class), b = new_object(missile_class), c = new_object(missile_class);
    // The methods read these sets at each call, so assigning to them in mid-test changes how the
    // existing missiles answer.
    guided = {a, c};
    refusing = {};
    Symbol* add = getsym("add_to_missile_list");
    Symbol* view = getsym("do_missile_view");
    set_viewer_object(id);
    send2(id, add, b);
    send2(id, add, a);  // the helicopter views: the list starts again
    EXPECT_EQ(list_count(data(id).missile_list), 1);
    // The list now holds only a. With a missile as the viewer, adding appends, and the list
    // becomes a, b, c.
    set_viewer_object(a);  // riding a rocket: the list grows
    send2(id, add, b);
    send2(id, add, c);
    EXPECT_EQ(list_count(data(id).missile_list), 3);
    // The search starts after the current viewer, a. It drops b as unguided and stops at c.
    EXPECT_EQ(send1(id, view), c) << "after a, b is no longer guided: c";
    EXPECT_EQ(viewer_object(), c);
    EXPECT_EQ(list_count(data(id).missile_list), 2) << "b left the list";
    EXPECT_EQ(send1(id, view), a) << "round to the first";
    refusing = {c};
    // The next missile after a is c, which refuses, so the view goes to the helicopter and not on
    // to another missile.
    send1(id, view);
    EXPECT_EQ(viewer_object(), id) << "a refusing missile gives the view back to the helicopter";
    guided = {};
    // With nothing guided the search removes each missile it passes, answers 0 and leaves the list
    // empty.
    EXPECT_EQ(send1(id, view), 0);
    EXPECT_EQ(list_count(data(id).missile_list), 0);
}

TEST_F(VortakViewsTest, BecomingTheViewerAliveOrDead) {
    const int32_t id = make_vortak();
    // Both flags are set beforehand, so that the message has something to clear.
    chasecam_active = camera_external_view = 1;
    send1(id, getsym("become_viewer"));
    EXPECT_EQ(viewer_object(), id);
    EXPECT_EQ(chasecam_active + camera_external_view, 0);
    data(id).state_of_life = VORTAK_DYING;
    // A dying helicopter passes the view to the chase camera in follow mode, which sets
    // chasecam_active again.
    send1(id, getsym("become_viewer"));
    const int32_t camera = get_chasecam();
    EXPECT_EQ(viewer_object(), camera);
    EXPECT_EQ(get_chasecam_mode(), CHASE_FOLLOW);
    EXPECT_EQ(chasecam_active, 1);
}

}  // namespace
