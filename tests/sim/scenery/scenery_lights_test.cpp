// Runway lights from their file, the city light over the viewer, targets
// under their source, observers on the ground, clearings, and the saved
// states of targets and observers.
#include <gtest/gtest.h>

#include "lights_fixture.h"
#include "sim/common/user_config.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/weapons/vk_light.h"

namespace {

using namespace lights_test;

// Puts runway lights, cities, targets, observers and clearings into the world one at a time, sends
// them their messages directly and looks at the lights, positions and view elements that result.
// The render switches and view settings are globals, so a test that turns one on turns it off
// again.
class SceneryLightsTest : public LightsFixture {
protected:
    // The heading must be set before the body is read: reading it loads the light file and places
    // the lights from the object's position and orientation at that moment.
    int32_t runway(int32_t heading, const char* file = "lights.dat") {
        const int32_t id = make(class_runway_lights, 1000 * M, 0, 2000 * M);
        WorldData* w = world_data(id);
        matrix_from_angles(&w->matrix, Angles{0, heading, 0});
        w->orientation = &w->matrix;
        read_body(id, (std::string(":LightDataFile ") + file).c_str());
        return id;
    }
    // The movement range is in metres; the illumination range goes unscaled into the light's
    // range_shift.
    int32_t city(int32_t x, int32_t z, const char* body = ":MovementRange 500 :IlluminationRange 12") {
        const int32_t id = make(class_citylite, x, 0, z);
        read_body(id, body);
        return id;
    }
};

TEST_F(SceneryLightsTest, RunwayPatternTurnsWithItsObject) {
    // Each entry gives x and z in metres in the runway's own frame, then a quoted shape name. The
    // line starting with # is skipped, which is why two lights are expected.
    write("runway/lights.dat", "# two lights\n0 100 \"house.fsd\"\n-10 0 \"ruin.fsd\"\n");
    // No turn, a quarter turn, a half turn and an eighth; the eighth mixes both axes, so an error
    // in sign or axis cannot cancel out.
    for (const int32_t heading : {0, 0x4000, 0x8000, 0x2000}) {
        SCOPED_TRACE(heading);
        const int32_t id = runway(heading);
        const std::vector<runway_el>& lights = *runway_lights_data(id)->lights;
        ASSERT_EQ(lights.size(), 2u);
        const int32_t locals[2][2] = {{0, 100 * M}, {-10 * M, 0}};
        for (int i = 0; i < 2; ++i) {
            Vector turned{};
            // The expected place is worked out with the object's own matrix, so the test does not
            // depend on which way a positive heading turns. The 30 units of slack, about 3 cm,
            // cover rounding in the matrix.
            vector_times_matrix(Vector{locals[i][0], 0, locals[i][1]}, turned, world_data(id)->orientation);
            EXPECT_NEAR(lights[i].x, 1000 * M + turned.x, 30);
            EXPECT_NEAR(lights[i].z, 2000 * M + turned.z, 30);
            // Only the pattern turns; the single lights keep their own axes.
            EXPECT_EQ(lights[i].matrix, identity_matrix);
        }
        EXPECT_EQ(lights[0].shape, get_shape("house.fsd"));
        EXPECT_EQ(lights[1].shape, get_shape("ruin.fsd"));
        EXPECT_EQ(world_data(id)->render_flags & RUNWAY_RENDER_FLAGS, RUNWAY_RENDER_FLAGS);
        delete_object(id);
    }
}

TEST_F(SceneryLightsTest, HeightChangeLiftsEveryLight) {
    write("runway/lights.dat", "0 100 \"house.fsd\"\n0 200 \"house.fsd\"\n0 300 \"house.fsd\"\n");
    const int32_t id = runway(0);
    EXPECT_EQ(send2(id, getsym("height_change"), 5000), id);
    // The lights stand 200 units above the height given in the message: 5000 + 200.
    for (const runway_el& el : *runway_lights_data(id)->lights) EXPECT_EQ(el.y, 5200);
}

TEST_F(SceneryLightsTest, LightsShowOnlyWithTheirSwitchAndGoWithTheObject) {
    write("runway/lights.dat", "0 10 \"house.fsd\"\n0 20 \"house.fsd\"\n");
    const int32_t id = runway(0);
    // The viewer is 100 m short of the runway's origin, so the lights at 10 and 20 m along it are
    // 110 and 120 m away.
    view_state.viewer_position = Vector{1000 * M, 0, 1900 * M};
    render_switches.runway_lights = 1;
    send1(id, getsym("update"));
    for (const runway_el& el : *runway_lights_data(id)->lights) {
        ASSERT_NE(el.instance, nullptr);
        EXPECT_EQ(el.instance->flags, world_data(id)->render_flags);
    }
    // The switch is read at the next update, which is also what takes the instances out of the
    // view.
    render_switches.runway_lights = 0;
    send1(id, getsym("update"));
    for (const runway_el& el : *runway_lights_data(id)->lights) EXPECT_EQ(el.instance, nullptr);
    // The lights are shown again so that the object is deleted while its lights are still in the
    // view. The deletion must leave no additional height updates waiting.
    render_switches.runway_lights = 1;
    send1(id, getsym("update"));
    const size_t before = pending_height_updates();
    delete_object(id);
    EXPECT_LE(pending_height_updates(), before);
    render_switches.runway_lights = 0;
}

TEST_F(SceneryLightsTest, BadRunwayFilesStop) {
    struct Case {
        const char* text;
        const char* body;
        const char* message;
    };
    // With its extension this name has 44 characters. The entry after it checks that reading goes
    // on at the right place.
    const std::string long_name(40, 'a');
    write("runway/noname.dat", "0 100 house.fsd\n");
    // 3000000 m is 3072000000 world units, too much for an int32.
    write("runway/huge.dat", "0 3000000 \"house.fsd\"\n");
    const Case cases[] = {
        {nullptr, ":Other 1", "No \\(:LightDataFile \\?\\?\\] in fd_read for Runway_Lights <Nothing>"},
        {nullptr, ":LightDataFile missing.dat", "Unable to load runway file <missing.dat>"},
        {nullptr, ":LightDataFile noname.dat", "Error reading runway file <noname.dat>"},
        {nullptr, ":LightDataFile huge.dat", "Runway file <huge.dat>: entry \\(0, 3000000\\) m out of range"},
    };
    for (const Case& c : cases) {
        const int32_t id = make(class_runway_lights);
        // The read happens in a child process that must exit with the message, so the test itself
        // goes on to the next case.
        EXPECT_EXIT(read_body(id, c.body), fatal_exit, c.message) << c.body;
    }
    // A long shape name is used whole.
    write("shapes/" + long_name + ".fsd", shapekit::write_fsd(pyramid(512)));
    write("runway/long.dat", "0 100 \"" + long_name + ".fsd\"\n5 5 \"house.fsd\"\n");
    const int32_t id = runway(0, "long.dat");
    ASSERT_EQ(runway_lights_data(id)->lights->size(), 2u);
    EXPECT_EQ((*runway_lights_data(id)->lights)[0].shape, get_shape((long_name + ".fsd").c_str()));
    EXPECT_EQ((*runway_lights_data(id)->lights)[1].shape, get_shape("house.fsd"));
}

TEST_F(SceneryLightsTest, CityLightFollowsTheViewerWithinItsRange) {
    render_switches.city_lights = 1;
    city(0, 0);
    struct Case {
        const char* name;
        Vector viewer;
        Vector light;
    };
    // Inside the range the light stays over the viewer, with its height held between 10 and 150 m:
    // 2 becomes 10, 400 becomes 150 and 60 stays. Outside, it stops on the circle in the viewer's
    // direction: for a viewer at 2000 m and a range of 500 m it stands at x = 500 m, 100 m up
    // whatever the viewer's height.
    const Case cases[] = {
        {"inside, 2 m up: 10 m up", {100 * M, 2 * M, 50 * M}, {100 * M, 10 * M, 50 * M}},
        {"inside, 400 m up: 150 m up", {-100 * M, 400 * M, 0}, {-100 * M, 150 * M, 0}},
        {"inside, 60 m up: where it is", {0, 60 * M, 100 * M}, {0, 60 * M, 100 * M}},
        {"outside: on the circle 100 m up", {2000 * M, 5 * M, 0}, {500 * M, 100 * M, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_state.viewer_position = c.viewer;
        update_city_light();
        ASSERT_NE(city_light_handle(), 0);
        // The cases share one city, and the light made in the first must be moved in the later
        // ones rather than joined by another.
        EXPECT_EQ(light_count(), 1) << "one light, moved";
        const LightRecord& light = *light_at(0);
        // x and z have a few units of slack, while the height is compared exactly.
        EXPECT_NEAR(light.position.x, c.light.x, 8);
        EXPECT_EQ(light.position.y, c.light.y);
        EXPECT_NEAR(light.position.z, c.light.z, 8);
        EXPECT_EQ(light.range_shift, 12);
        EXPECT_EQ(city_light_zone.active, 1);
        EXPECT_EQ(city_light_zone.half_size, 1000 * M);
    }
    // The nearer of two cities; then the switch off takes the light away.
    city(5000 * M, 0, ":MovementRange 100 :IlluminationRange 9");
    // The viewer is 10 m from the second city and 4990 m from the first. The cities differ in
    // illumination range, so a range_shift of 9 tells which one was chosen.
    view_state.viewer_position = Vector{4990 * M, 3 * M, 0};
    update_city_light();
    EXPECT_EQ(light_at(0)->range_shift, 9);
    EXPECT_EQ(light_count(), 1);
    // Turning the switch off does nothing by itself; the next update removes the light and clears
    // its handle.
    render_switches.city_lights = 0;
    update_city_light();
    EXPECT_EQ(light_count(), 0);
    EXPECT_EQ(city_light_handle(), 0);
}

TEST_F(SceneryLightsTest, NoCityNoLight) {
    render_switches.city_lights = 1;
    const int32_t id = city(0, 0);
    update_city_light();
    ASSERT_EQ(light_count(), 1);
    // Deleting the city takes it off the list of cities at once, but the light and its zone go
    // only with the next update.
    delete_object(id);
    EXPECT_TRUE(city_lights().empty());
    update_city_light();
    EXPECT_EQ(light_count(), 0);
    EXPECT_EQ(city_light_zone.active, 0);
    render_switches.city_lights = 0;
}

TEST_F(SceneryLightsTest, BadCityKeysStop) {
    struct Case {
        const char* body;
        const char* message;
    };
    // Both keys are required, neither may be negative, and a movement range must still fit an
    // int32 in world units, which 3000000 m does not.
    const Case cases[] = {
        {":IlluminationRange 3", "No \\(:MovementRange\\(M\\) \\?\\?\\] in citylite_fd_read <Nothing>"},
        {":MovementRange 3", "No \\(:IlluminationRange \\?\\?\\] in citylite_fd_read <Nothing>"},
        {":MovementRange -1 :IlluminationRange 3", "citylite_fd_read: MovementRange <-1> out of range"},
        {":MovementRange 3000000 :IlluminationRange 3", "citylite_fd_read: MovementRange <3000000> out of range"},
        {":MovementRange 3 :IlluminationRange -2", "citylite_fd_read: IlluminationRange <-2> out of range"},
    };
    // The city is made inside the child process as well, so the failed cases leave no cities
    // behind in the test.
    for (const Case& c : cases) EXPECT_EXIT(city(0, 0, c.body), fatal_exit, c.message) << c.body;
}

TEST_F(SceneryLightsTest, TargetLandsWhereItsSourceLooks) {
    const int32_t source = make(stander_, 0, 1000 * M, 0);
    const int32_t target = make(class_target, 77, 0, 99);
    TargetData& t = *target_data(target);
    // The pitch that looks down, whichever sign the matrix gives it.
    auto down = [&](int32_t quarter) {
        Matrix m{};
        matrix_from_angles(&m, Angles{quarter, 0, 0});
        Vector f{};
        // Turns the forward axis by the trial pitch: if y comes out negative the pitch looks down
        // and is used as it is, otherwise its sign is flipped.
        vector_times_matrix(Vector{0, 0, 4096}, f, &m);
        return f.y < 0 ? quarter : -quarter;
    };
    struct Case {
        const char* name;
        int32_t pitch;
        int32_t ahead;  // metres along z from the source, by magnitude
    };
    // From 1000 m up, 45 degrees down lands 1000 m ahead; level never
    // lands in ten steps (the source's own place).
    for (const Case c : {Case{"level: never lands", 0, 0}, Case{"45 degrees down", down(0x2000), 1000},
                         Case{"straight down", down(0x4000), 0}, Case{"up", -down(0x2000), 0}}) {
        SCOPED_TRACE(c.name);
        // The source's matrix is rewritten for each case, and the target must follow it on the
        // next update. At 45 degrees the ground is as far ahead as the source is high: 1000 m. A
        // view that finds no ground puts the target below the source, at 0.
        matrix_from_angles(&world_data(source)->matrix, Angles{c.pitch, 0, 0});
        t.source = source;
        EXPECT_EQ(send1(target, getsym("update")), 1);
        EXPECT_EQ(t.aworld.world.base.y, TARGET_HEIGHT);
        // Which way along z the source looks depends on the matrix, so only the distance is
        // checked.
        EXPECT_NEAR(std::abs(t.aworld.world.base.z), c.ahead * M, 2 * M);
        EXPECT_NEAR(t.aworld.world.base.x, 0, 2 * M);
        EXPECT_EQ(t.source, source);
    }
    delete_object(source);
    // A marker value: with its source gone the target must stay where it is, and only its own
    // angles still turn it.
    t.aworld.world.base.x = 5;
    t.heading = 0x4000;
    send1(target, getsym("update"));
    EXPECT_EQ(t.source, 0) << "a vanished source is forgotten";
    EXPECT_EQ(t.aworld.world.base.x, 5);
    Matrix turned{};
    matrix_from_angles(&turned, Angles{0, 0x4000, 0});
    EXPECT_EQ(t.aworld.world.matrix, turned);
    // Small, different values, one of them negative, so that swapped fields or a lost sign would
    // show in the copy.
    t.pitch = 3;
    t.roll = -7;
    const int32_t copy = state_copy(target);
    EXPECT_EQ(target_data(copy)->heading, 0x4000);
    EXPECT_EQ(target_data(copy)->pitch, 3);
    EXPECT_EQ(target_data(copy)->roll, -7);
}

TEST_F(SceneryLightsTest, ColtTellsTheMissionAndSearchesOnlyWhenLasing) {
    // The class has to exist before a mission can be made, and the mission before the colt,
    // because the colt enters itself in the mission's list while its body is read.
    init_Mission_class();
    const int32_t mission = new_mission();
    const int32_t colt = make(class_colt, 10 * M, 55 * M, 0);
    read_body(colt, "");
    EXPECT_EQ(mission_data(mission)->colts[0], colt);
    send1(colt, getsym("update"));
    EXPECT_EQ(world_data(colt)->base.y, 0) << "on the ground (0 without terrain)";
    // An update takes 5 off the timer here: 12, 7, 2, and then 0 rather than -3.
    colt_data(colt)->lase_timer = 12;
    send1(colt, getsym("update"));
    EXPECT_EQ(colt_data(colt)->lase_timer, 7) << "nothing seen: the timer runs down";
    send1(colt, getsym("update"));
    send1(colt, getsym("update"));
    EXPECT_EQ(colt_data(colt)->lase_timer, 0);
    // The recorded calls are emptied after the timer has run out, so a call found below could only
    // come from this last update.
    reset_placeholders();
    send1(colt, getsym("update"));
    EXPECT_TRUE(placeholder_calls().empty()) << "no search while the timer is 0";
    const int32_t copy = state_copy(colt);
    EXPECT_EQ(world_data(copy)->base.x, 10 * M);
    // The updates may have made a light manager; it is deleted only if there is one.
    if (dynamic_light_manager() != 0) delete_object(dynamic_light_manager());
    delete_object(mission);
}

TEST_F(SceneryLightsTest, ClearingLiesAsTheGroundAndLightsByTheView) {
    const int32_t id = make(class_clearing, 0, 5 * M, 10 * M);
    world_data(id)->shape = get_shape("house.fsd");
    attach_object(id);
    send1(id, getsym("update"));
    EXPECT_EQ(world_data(id)->base.y, 5 * M) << "no terrain: left alone";
    view_state.viewer_position = Vector{0, 0, 0};
    // The clearing's flags must arrive in the low byte of the view element's flags; the higher
    // bits are not compared.
    world_data(id)->render_flags = 0x12;
    send1(id, getsym("draw"));
    ViewElement* e = world_data(id)->instance;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->owner, id);
    EXPECT_EQ(e->flags & 0xFFu, 0x12u);
    EXPECT_EQ(e->vertex_light, light_vertex);
    // The choice of vertex lighting is made anew on each draw, and the same view element is kept:
    // e is not fetched again.
    ir_view = 1;
    send1(id, getsym("draw"));
    EXPECT_EQ(e->vertex_light, ir_poly_colour);
    ir_view = 0;
    // Its own points, so that the ground's colours stay with it; over no
    // ground cell a vertex keeps its colour.
    ASSERT_NE(e->instance->point_table, nullptr);
    // The red component is the third of the four values, so a red of 3 after the draw means the
    // colour was left as it was.
    e->instance->point_table[0]->colour = sColour{1, 2, 3, 4};
    // With cloud shadows pending the draw has reason to colour the points again; having no ground
    // beneath is what spares them.
    tod.pending_cloud_shadows = 1;
    send1(id, getsym("draw"));
    EXPECT_EQ(e->instance->point_table[0]->colour.red, 3);
    tod.pending_cloud_shadows = 0;
}

}  // namespace
