// The sensor turret: zoom steps and their pacing, the turret's limits and
// placement, the display switch and thermal flag, the view, the flicker and
// failure of a damaged sensor, the helicopter's damage reaching the turret,
// the head keys turning it, and its saved state.
#include <cmath>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "sim/heli/vortak_placeholder.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

// Its helpers reach the turret through the helicopter that owns it, so a helicopter has to be made
// before either is used.
class SensorTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        // A fixed start for the clock, against which the zoom's waiting time is measured.
        game_time = 1000;
        // The 2D panel also makes a damaged sensor flicker, so it stays hidden unless a test asks
        // for it.
        cockpit_panel_shown = 0;
    }
    void TearDown() override {
        // The player's helicopter is looked up by this name. Left set, it would give the next test
        // the id of an object that is gone.
        getsym("Vortak1")->value = make_int_value(0);
        VortakFixture::TearDown();
    }
    SensorData& sensor(int32_t heli) { return *sensor_data(data(heli).sensor); }
    // Turns the sensor view on or off; switching it on also starts again at zoom 1.
    void cycle(int32_t heli) { send1(data(heli).sensor, getsym("cycle_sensors_symbol")); }
};

TEST_F(SensorTest, TheHelicopterMakesItsSensorAtZoomOneWithTheViewOff) {
    const int32_t heli = make_vortak();
    ASSERT_NE(sensor_data(data(heli).sensor), nullptr);
    EXPECT_EQ(sensor(heli).owner, heli);
    EXPECT_EQ(sensor(heli).view, 0);
    EXPECT_EQ(sensor(heli).zoom, 1);
    EXPECT_EQ(world_data(data(heli).sensor)->shape, nullptr);
    EXPECT_EQ(world_data(data(heli).sensor)->base.flags & OBJ_WANTS_UPDATES, 0u) << "its helicopter drives it";
    // The message is accepted and answered with the sensor's own id, even for an arbitrary target
    // number.
    EXPECT_EQ(send3(data(heli).sensor, getsym("sensor_follow_target"), 77, 1), data(heli).sensor);
}

TEST_F(SensorTest, ZoomDoublesToThirtyTwoHalvesToOneAndWaitsTwentyFiveCentiseconds) {
    const int32_t heli = make_vortak();
    const int32_t s = data(heli).sensor;
    struct Step {
        int32_t advance, direction, zoom;
    };
    // The clock runs 1000, 1025 and so on to 1125, then 1149 and 1150. The call at 1125 finds the
    // zoom already at 32 but still restarts the wait: 1149 is 49 after the last real change and is
    // ignored all the same. The ignored call does not restart it, since 1150 goes through.
    const Step steps[] = {
        {0, 1, 2},   {25, 1, 4},  {25, 1, 8}, {25, 1, 16}, {25, 1, 32}, {25, 1, 32},  // a seventh leaves 32
        {24, 0, 32},                                                                 // within 25 cs: ignored
        {1, 0, 16},  {25, 0, 8},  {25, 0, 4}, {25, 0, 2},  {25, 0, 1},  {25, 0, 1},
    };
    for (const Step& step : steps) {
        game_time += step.advance;
        // The answer is 1 even when the step is ignored or the limit is reached, so the caller
        // cannot tell from it whether the zoom changed.
        EXPECT_EQ(zoom_sensor(s, step.direction), 1);
        EXPECT_EQ(sensor_data(s)->zoom, step.zoom) << "at " << game_time;
    }
    EXPECT_EQ(zoom_sensor(0, 1), 1) << "no sensor";
}

TEST_F(SensorTest, ZoomKeyStepsOnlyWhileTheViewShowsAndSwitchingResetsIt) {
    const int32_t heli = make_vortak();
    Symbol* zoom = getsym("zoom");
    // The 0 says the key was not taken. It does not start the wait either: the next press, at the
    // same game time, works.
    EXPECT_EQ(send2(heli, zoom, 1), 0) << "the sensor view is off";
    EXPECT_EQ(sensor(heli).zoom, 1);
    cycle(heli);
    EXPECT_EQ(send2(heli, zoom, 1), 1);
    game_time += 25;
    send2(heli, zoom, 1);
    EXPECT_EQ(get_sensor_zoom(), 4);
    // Two switches bring the view back to where it was, so the zoom is what shows that it was off
    // in between.
    cycle(heli);
    cycle(heli);
    EXPECT_EQ(get_sensor_zoom(), 1) << "off and on again";
}

TEST_F(SensorTest, TheViewAndZoomAskedAreThePlayersOrElseTheGivenSensors) {
    // Not the player's name, so at first no player helicopter exists and the sensor passed in is
    // used.
    const int32_t heli = make_vortak("Vortak2");
    const int32_t s = data(heli).sensor;
    cycle(heli);
    game_time += 25;
    zoom_sensor(s, 1);
    EXPECT_EQ(get_sensor_view(s), 1) << "no player helicopter";
    EXPECT_EQ(get_sensor_zoom(s), 2);
    // With neither a player nor a sensor given, the answers are view off and zoom 1.
    EXPECT_EQ(get_sensor_view(), 0);
    EXPECT_EQ(get_sensor_zoom(), 1);
    const int32_t player = make_vortak("Vortak1");
    // The other sensor is still on at zoom 2, so 0 and 1 can only be the player's.
    EXPECT_EQ(get_sensor_view(s), 0) << "the player's sensor answers";
    EXPECT_EQ(get_sensor_zoom(s), 1);
    cycle(player);
    EXPECT_EQ(get_sensor_view(), 1);
    // Once a player exists there is no falling back to the given sensor, even when the player has
    // none.
    data(player).sensor = 0;
    EXPECT_EQ(get_sensor_view(s), 0) << "a player without a sensor";
    EXPECT_EQ(get_sensor_zoom(s), 1);
}

TEST_F(SensorTest, SwitchingSetsTheThermalFlagAndLevels) {
    const int32_t heli = make_vortak();
    // Zeroed first, so 112 and 144 can only have been set by the switch.
    thermal_display_levels[0] = thermal_display_levels[1] = 0;
    cycle(heli);
    EXPECT_EQ(sensor(heli).view, 1);
    EXPECT_EQ(ir_view, 1);
    EXPECT_EQ(thermal_display_levels[0], 112);
    EXPECT_EQ(thermal_display_levels[1], 144);
    cycle(heli);
    EXPECT_EQ(sensor(heli).view, 0);
    EXPECT_EQ(ir_view, 0);
}

TEST_F(SensorTest, TheTurretIsClampedToItsLimits) {
    const int32_t heli = make_vortak();
    struct Case {
        int32_t elevation, azimuth, clamped_elevation, clamped_azimuth;
    };
    // Elevation runs from -10920 to 5460 and azimuth to 21840 either way; in 65536ths of a turn
    // that is about 60 degrees down, 30 up and 120 to each side. The last row sits on the limits
    // and must pass unchanged.
    const Case cases[] = {
        {0, 30000, 0, 21840},     {-12000, -30000, -10920, -21840},
        {6000, 100, 5460, 100},   {-10920, 21840, -10920, 21840},
    };
    for (const Case& c : cases) {
        data(heli).sensor_elevation = c.elevation;
        data(heli).sensor_azimuth = c.azimuth;
        // The wanted angles are kept in the helicopter; this message takes them over into the
        // sensor, clamped.
        send1(data(heli).sensor, getsym("special_update"));
        EXPECT_EQ(sensor(heli).elevation, c.clamped_elevation) << c.elevation;
        EXPECT_EQ(sensor(heli).azimuth, c.clamped_azimuth) << c.azimuth;
        EXPECT_EQ(sensor(heli).roll, 0);
    }
}

// The eye sits at the nose mount turned with the helicopter; the turret
// pitches about its own X first, then turns about Y.
TEST_F(SensorTest, PlacementFollowsTheMountAndTurnsPitchThenHeading) {
    const int32_t heli = make_vortak("Vortak1", ":Type VORTAK 2", 10000, 20000);
    base_data(heli)->y = 5000;
    matrix_from_angles(&world_data(heli)->matrix, Angles{0, 16384, 0});  // nose turned 90 degrees
    data(heli).sensor_elevation = -8192;  // 45 degrees down
    data(heli).sensor_azimuth = 0;
    const int32_t s = data(heli).sensor;
    send1(s, getsym("special_update"));
    // The mount lies 750 up and 3500 forward of the helicopter's origin. A quarter turn swings the
    // forward part into x and leaves the height alone, so the eye's y is simply 5000 + 750.
    Vector mount{0, 750, 3500}, turned{};
    vector_times_matrix(mount, turned, &world_data(heli)->matrix);
    EXPECT_NE(turned.x, 0) << "the mount turns with the nose";
    EXPECT_EQ(sensor(heli).eye[0], 10000 + turned.x);
    EXPECT_EQ(sensor(heli).eye[1], 5000 + 750);
    EXPECT_EQ(sensor(heli).eye[2], 20000 + turned.z);
    // The sensor object moves along with its eye.
    EXPECT_EQ(base_data(s)->x, sensor(heli).eye[0]);
    EXPECT_EQ(base_data(s)->z, sensor(heli).eye[2]);

    // Pitched 45 degrees, then turned 90: the two orders give different
    // looks, and the turret's is the one turned last about Y.
    data(heli).sensor_azimuth = 16384;
    // With the helicopter level and unturned, the sensor's matrix holds the turret's own rotation
    // and nothing else.
    world_data(heli)->matrix = identity_matrix;
    send1(s, getsym("special_update"));
    Matrix pitch_first = identity_matrix, heading_first = identity_matrix;
    matrix_rotate_x(&pitch_first, -8192);
    matrix_rotate_y(&pitch_first, 16384);
    matrix_rotate_y(&heading_first, 16384);
    matrix_rotate_x(&heading_first, -8192);
    const Matrix& m = world_data(s)->matrix;
    // The first nine entries are the rotation.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], pitch_first.m[i]) << i;
    bool differ = false;
    // Guards the comparison above: if both orders gave nearly the same matrix, matching one of
    // them would prove nothing. 8 is small against a scale of 4096.
    for (int i = 0; i < 9; ++i) differ = differ || std::abs(pitch_first.m[i] - heading_first.m[i]) > 8;
    EXPECT_TRUE(differ);
}

TEST_F(SensorTest, TheViewMovesTheViewerWithTwiceTheZoomOnlyWhileShown) {
    const int32_t heli = make_vortak();
    const int32_t s = data(heli).sensor;
    // A known zoom other than the expected 8, so the change below has to come from the sensor.
    set_view_zoom(2.0f);
    ir_view = 0;
    // Answers 0 and leaves the flag alone while the view is off; shown, it answers with the
    // sensor's id.
    EXPECT_EQ(send1(s, getsym("update_viewpos")), 0);
    EXPECT_EQ(ir_view, 0);
    cycle(heli);
    game_time += 25;
    zoom_sensor(s, 1);
    game_time += 25;
    zoom_sensor(s, 1);
    ir_view = 0;  // as the flight frame clears it before the view is placed
    // Has to come before update_viewpos, because it works out the eye to which the viewer is then
    // moved.
    send1(s, getsym("special_update"));
    EXPECT_EQ(send1(s, getsym("update_viewpos")), s);
    // Two steps bring the sensor to zoom 4, and twice that is 8.
    EXPECT_NEAR(get_view_zoom(), 8.0f, 0.01f);  // as the projection keeps it
    EXPECT_EQ(ir_view, 1);
    EXPECT_EQ(view_state.viewer_position, (Vector{sensor(heli).eye[0], sensor(heli).eye[1], sensor(heli).eye[2]}));
}

TEST_F(SensorTest, TheHelicoptersSensorDamageReachesTheTurret) {
    const int32_t heli = make_vortak();
    add_kp_to_component(heli, COMP_SENSOR_SIGHT, 20);
    const VortakComponentRecord& r = data(heli).components[COMP_SENSOR_SIGHT];
    // The turret keeps its own copy of the component's damage in slot 0, brought up to date as the
    // points are added.
    EXPECT_EQ(sensor(heli).damage[0].points, r.points);
    EXPECT_EQ(sensor(heli).damage[0].level, r.level);
    const int32_t s = data(heli).sensor;
    const VortakComponentRecord other{5, 6, 7};
    EXPECT_EQ(send3(s, getsym("update_sensor_damage"), reinterpret_cast<intptr_t>(&other), 1), s);
    EXPECT_EQ(sensor(heli).damage[1].level, 7);
    // Slots 0 and 1 exist. A slot beyond them, or a null record, is refused with 0.
    EXPECT_EQ(send3(s, getsym("update_sensor_damage"), reinterpret_cast<intptr_t>(&other), 2), 0) << "no slot 2";
    EXPECT_EQ(send3(s, getsym("update_sensor_damage"), 0, 0), 0);
}

TEST_F(SensorTest, ADamagedSensorShowsItsPictureInAFifthOfTheWindowsAtPointsTwenty) {
    const int32_t heli = make_vortak();
    const int32_t s = data(heli).sensor;
    // 20 points at level 2: damaged, but below level 4, from which the failure timer runs instead.
    sensor(heli).damage[0] = {20, 0, 2};
    frame_ms = 20;
    // Neither the view nor the panel shows: no flicker.
    for (int i = 0; i < 20; ++i) send1(s, getsym("recalc_damage"));
    EXPECT_EQ(sensor(heli).flicker_time, 0);
    cycle(heli);
    // A fixed seed makes the count below the same in each run.
    random_seed = 12345;
    int windows = 0, shown = 0;
    for (int frame = 0; frame < 6000; ++frame) {
        send1(s, getsym("recalc_damage"));
        // The counter returns to 0 on the frame that makes a decision. Six frames of 20 ms make a
        // window of 120 ms, so 6000 frames hold 1000 of them.
        if (sensor(heli).flicker_time == 0) {  // a decision this frame (every sixth at 20 ms)
            ++windows;
            shown += sensor_picture_flag;
        } else {
            // Between decisions the flag is back at 1, whatever the last decision was.
            EXPECT_EQ(sensor_picture_flag, 1);
        }
    }
    EXPECT_EQ(windows, 1000);
    // One in five of 1000 windows is 200. The spread of such a count is about 13, so 50 leaves
    // nearly four times that.
    EXPECT_NEAR(shown, 200, 50);
    // The 2D panel flickers it too.
    cycle(heli);
    cockpit_panel_shown = 1;
    for (int i = 0; i < 6; ++i) send1(s, getsym("recalc_damage"));
    EXPECT_EQ(sensor(heli).flicker_time, 0);
}

TEST_F(SensorTest, ADestroyedSensorRunsTheFailureTimerAndBlanksOnceCollapsed) {
    const int32_t heli = make_vortak();
    const int32_t s = data(heli).sensor;
    cycle(heli);
    frame_ms = 40;
    EXPECT_EQ(sensor_failure_timer, -1);
    // Far more damage than the component can take, to bring it to its highest level in one go.
    add_kp_to_component(heli, COMP_SENSOR_SIGHT, 1000000);
    ASSERT_GE(sensor(heli).damage[0].level, 4);
    send1(s, getsym("recalc_damage"));
    EXPECT_EQ(sensor_failure_timer, 0) << "starts from -1 at 0";
    send1(s, getsym("recalc_damage"));
    // After the start each call adds the frame's 40 ms.
    EXPECT_EQ(sensor_failure_timer, 40);
    EXPECT_EQ(sensor_picture_flag, 1) << "still collapsing";
    // Set by hand because nothing is drawn in this test, so the collapse never finishes by itself.
    sensor_display_dead = 1;
    send1(s, getsym("recalc_damage"));
    EXPECT_EQ(sensor_picture_flag, 0);
    // With the view off the flag goes back to 1, although the display is still dead.
    cycle(heli);
    send1(s, getsym("recalc_damage"));
    EXPECT_EQ(sensor_picture_flag, 1) << "the view is not showing";
    // Repair has to reset three things: the timer, the dead display and the turret's own copy of
    // the damage.
    clear_component_damage(heli);
    EXPECT_EQ(sensor_failure_timer, -1);
    EXPECT_EQ(sensor_display_dead, 0);
    EXPECT_EQ(sensor(heli).damage[0].level, 0);
}

TEST_F(SensorTest, HeadKeysTurnTheTurretWhileTheSensorViewShows) {
    const int32_t heli = make_vortak();
    data(heli).pilot = 1;
    Symbol* move = getsym("move_head_symbol");
    // The same key serves both: direction 2 turns the pilot's seat with the view off and the
    // turret with it on.
    send2(heli, move, 2);
    EXPECT_EQ(data(heli).sensor_azimuth, 0);
    EXPECT_NE(data(heli).pilot_seat.view_heading, 0) << "the seat turns outside the sensor view";
    data(heli).pilot_seat.view_heading = 0;
    cycle(heli);
    // Enough steps to run into both stops, 2 raising the azimuth and 1 lowering the elevation. The
    // frame count moves on so that each pair of keys falls in a new frame.
    for (int i = 0; i < 200; ++i) {
        ++clock_frames;
        send2(heli, move, 2);
        send2(heli, move, 1);
    }
    EXPECT_EQ(data(heli).sensor_azimuth, 21840);
    EXPECT_EQ(data(heli).sensor_elevation, -10920);
    // Zeroed before the switch and still 0, so the keys no longer reach the seat.
    EXPECT_EQ(data(heli).pilot_seat.view_heading, 0);
    // Direction 4 centres both angles in one step.
    send2(heli, move, 4);
    EXPECT_EQ(data(heli).sensor_azimuth, 0);
    EXPECT_EQ(data(heli).sensor_elevation, 0);
}

TEST_F(SensorTest, SavedStateKeepsOwnerAndView) {
    const int32_t heli = make_vortak();
    const int32_t s = data(heli).sensor;
    cycle(heli);
    FileHandle* out = sfopen(data_path, "sensor.txt", "w");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(send2(s, getsym("save_state"), reinterpret_cast<intptr_t>(out)), s);
    sfclose(out);
    // Wiped so that the values checked at the end must come from the file.
    sensor(heli).owner = 0;
    sensor(heli).view = 0;
    FileHandle* in = sfopen(data_path, "sensor.txt", "r");
    ASSERT_NE(in, nullptr);
    char name[32];
    // The saved text begins with a name, which has to be read off first: load_state carries on
    // from the token after it.
    EXPECT_EQ(sfread_token(in, name, sizeof name), 1);
    EXPECT_EQ(send2(s, getsym("load_state"), reinterpret_cast<intptr_t>(in)), s);
    sfclose(in);
    EXPECT_EQ(sensor(heli).owner, heli);
    EXPECT_EQ(sensor(heli).view, 1);
}

}  // namespace
