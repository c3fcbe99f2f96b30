// The instrument dials: every needle's angle from what the helicopter reads,
// the altimeter drum (its digit below 0 ft and from 10,000 ft), the heading
// digits, and the dial objects in front of the viewer with the horizon
// ball's roll and pitch shift.
#include "sim/heli/dials.h"

#include <gtest/gtest.h>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/world.h"
#include "sim/heli/cockpit2d.h"
#include "sim/heli/easy_heli.h"
#include "tools/shapetool/dial_shapes.h"
#include "vortak_fixture.h"
#include "support/recording_driver.h"
#include "sim/heli/cockpit_draw.h"

namespace {

using namespace vortak_test;

// The lowest height in world units that reads `feet` feet.
constexpr int32_t height_of_feet(int32_t feet) { return (feet * 102400 + 327) / 328; }

TEST(DialAngles, EachKindFromItsReading) {
    struct Case {
        const char* what;
        int32_t kind;
        DialReadings r;
        int32_t angle;
    };
    // All readings at zero, for the cases whose zero is itself the point: radar altimeter at 0 ft
    // and level flight, neither of which gives angle 0.
    DialReadings r{};
    // Starts from zeroed readings and lets the setter change what the case names, so an angle
    // cannot lean on a reading left over from another row.
    const auto with = [](auto set) {
        DialReadings d{};
        set(d);
        return d;
    };
    // Angles count 65520 to a turn here, 182 to a degree. The altimeter needle turns once per 1000
    // ft: 2500 ft leaves 500, half a turn, 32760, and -1500 leaves -500, so the sign stays. The
    // hour hand moves 91 a minute, so 18:00 is 1080 * 91 = 98280, more than a turn and not
    // wrapped. The radar scale is uneven: the first 100 ft take 16380, the next 1500 take 33120.
    // Vertical speed rests at -16380 and stops at 32700 to either side, so 9000 reads like 6000.
    const Case cases[] = {
        {"airspeed 50", DIAL_AIRSPEED, with([](DialReadings& d) { d.speed = 50; }), 9350},
        {"airspeed 249", DIAL_AIRSPEED, with([](DialReadings& d) { d.speed = 249; }), 60371},
        {"airspeed 300", DIAL_AIRSPEED, with([](DialReadings& d) { d.speed = 300; }), 60600},
        {"altimeter 2500 ft", DIAL_ALTIMETER, with([](DialReadings& d) { d.altitude_feet = 2500; }), 32760},
        {"altimeter -1500 ft", DIAL_ALTIMETER, with([](DialReadings& d) { d.altitude_feet = -1500; }), -32760},
        {"altimeter 12,000 ft", DIAL_ALTIMETER, with([](DialReadings& d) { d.altitude_feet = 12000; }), 0},
        {"hours at 1:30", DIAL_CLOCK_HOURS, with([](DialReadings& d) { d.minutes = 90; }), 8190},
        {"minutes at 1:30", DIAL_CLOCK_MINUTES, with([](DialReadings& d) { d.minutes = 90; }), 32760},
        {"hours at 18:00", DIAL_CLOCK_HOURS, with([](DialReadings& d) { d.minutes = 1080; }), 98280},
        {"radar altimeter 0 ft", DIAL_RADAR_ALTIMETER, r, 32760},
        {"radar altimeter 100 ft", DIAL_RADAR_ALTIMETER, with([](DialReadings& d) { d.radar_feet = 100; }), 49140},
        {"radar altimeter 1600 ft", DIAL_RADAR_ALTIMETER, with([](DialReadings& d) { d.radar_feet = 1600; }),
         82260},
        {"level flight", DIAL_VERTICAL_SPEED, r, -16380},
        {"climbing 6000", DIAL_VERTICAL_SPEED, with([](DialReadings& d) { d.climb = 6000; }), 16320},
        {"climbing 9000", DIAL_VERTICAL_SPEED, with([](DialReadings& d) { d.climb = 9000; }), 16320},
        {"sinking 6000", DIAL_VERTICAL_SPEED, with([](DialReadings& d) { d.climb = -6000; }), -49080},
        {"climbing 250", DIAL_VERTICAL_SPEED, with([](DialReadings& d) { d.climb = 250; }), 4900 - 16380},
        {"compass", DIAL_COMPASS, with([](DialReadings& d) { d.compass = -1274; }), -1274},
        {"waypoint", DIAL_WAYPOINT, with([](DialReadings& d) {
             d.compass = -1274;
             d.bearing = 16384;
             // The waypoint needle adds the compass value to the bearing, 16384 - 1274 = 15110,
             // and does so only with this flag set; the next case leaves it false.
             d.has_route_point = true;
         }),
         16384 - 1274},
        {"waypoint without a point keeps its angle", DIAL_WAYPOINT, with([](DialReadings& d) { d.bearing = 9; }),
         777},
        {"horizon", DIAL_HORIZON, with([](DialReadings& d) { d.compass = 5; }), 0},
    };
    // 777 stands for the angle the needle had before. The waypoint case without a route point must
    // hand it back; every other case must ignore it.
    for (const Case& c : cases) EXPECT_EQ(dial_angle(c.kind, c.r, 777), c.angle) << c.what;
}

TEST(DialAngles, AnotherKindIsFatal) {
    // The call runs in a child process, so the fatal exit does not end the test run. The expected
    // message is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(dial_angle(8, DialReadings{}), fatal_exit, "update_dial\\(\\) : bad dial type");
    EXPECT_EXIT(dial_angle(-1, DialReadings{}), fatal_exit, "update_dial\\(\\) : bad dial type");
}

// The drum shows the thousands' last digit and 0 below 0 ft: the picture
// holds the digits 0-9 only.
TEST(AltimeterDrum, ShowsTheLastDigitOfTheThousands) {
    // The division by 1000 below truncates towards zero, so 999 and -1 both pass 0, while -1500
    // passes -1 and -12000 passes -12. These last two catch a plain remainder, which would give -1
    // and -2 instead of 0.
    const std::pair<int32_t, int32_t> cases[] = {{2500, 2}, {0, 0}, {999, 0}, {9999, 9}, {10000, 0},
                                                 {12000, 2}, {-1, 0}, {-1500, 0}, {-12000, 0}};
    for (const auto& [feet, digit] : cases) EXPECT_EQ(altimeter_drum_digit(feet / 1000), digit) << feet;
}

TEST(HeadingDigits, HundredsTensUnits) {
    // The compass value runs against the heading, 182 to a degree: -7 * 182 reads 007, and a
    // positive 90 * 182 comes round to 360 - 90 = 270.
    const std::pair<int32_t, std::array<int32_t, 3>> cases[] = {
        {-7 * 182, {0, 0, 7}}, {0, {0, 0, 0}}, {-359 * 182, {3, 5, 9}}, {90 * 182, {2, 7, 0}}, {-123 * 182, {1, 2, 3}}};
    for (const auto& [compass, digits] : cases) EXPECT_EQ(heading_digits(compass), digits) << compass;
}

// Gives each test a player that is also the viewer object, with the dials already made when SetUp
// ends. The dial class, the dial ids and the viewer are globals, so TearDown has to reset them by
// hand before the base fixture takes down the rest.
class DialObjectTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        for (const shapekit::DemoFile& f : shapekit::dial_shape_files()) write("shapes/" + f.name, f.bytes);
        // A failed assertion here leaves SetUp at once and the test body is not run, so no test
        // works with a missing dial class.
        ASSERT_EQ(init_dial_class(), 1);
        load_needle_shape();
        player_ = make_vortak();
        // Three different coordinates and an unturned view: a dial's expected place is then simply
        // this position plus its offset, and a mixed-up axis shows.
        view_state.viewer_position = {1000, 2000, 3000};
        view_state.viewer_matrix = identity_matrix;
        set_viewer_object(player_);
        player_flight_readout = {};
    }
    void TearDown() override {
        // The record is handed to the retired list before the pointer is cleared, as the pointer
        // is gone after the next line.
        retired().push_back(class_dial);
        class_dial = nullptr;
        dial_ids = {};
        horizon_dial = 0;
        set_viewer_object(0);
        VortakFixture::TearDown();
    }
    int32_t player_ = 0;
};

TEST_F(DialObjectTest, ReadingThePlayerMakesTheDialsOfTheTable) {
    for (int i = 0; i < DIAL_COUNT; ++i) {
        // dial_ids and dial_table share one index, so entry i of each describes the same dial. The
        // horizon ball is outside both and is checked on its own below.
        const DialData* d = dial_data(dial_ids[static_cast<size_t>(i)]);
        ASSERT_NE(d, nullptr) << i;
        EXPECT_EQ(d->kind, dial_table[static_cast<size_t>(i)].kind);
        EXPECT_EQ(d->base_offset[2], dial_table[static_cast<size_t>(i)].base_offset[2]);
        // Masking first asks that all the view flags are set while allowing others beside them.
        EXPECT_EQ(d->aworld.world.render_flags & DIAL_VIEW_FLAGS, DIAL_VIEW_FLAGS);
    }
    // Comparing with a fresh get_shape works because asking for the same name again yields the
    // same shape.
    EXPECT_EQ(dial_data(dial_ids[6])->aworld.world.shape, get_shape("compass.fsd"));
    EXPECT_EQ(dial_data(dial_ids[7])->aworld.world.shape, get_shape("needle2.fsd"));
    EXPECT_EQ(dial_data(dial_ids[0])->aworld.world.shape, get_shape("needle.fsd"));
    ASSERT_NE(dial_data(horizon_dial), nullptr);
    EXPECT_EQ(dial_data(horizon_dial)->kind, DIAL_HORIZON);
    EXPECT_EQ(dial_data(horizon_dial)->aworld.world.shape, get_shape("artif.fsd"));
}

TEST_F(DialObjectTest, NeedlesStandInFrontOfTheViewerTurnedByTheirAngle) {
    WorldData& w = *world_data(player_);
    // 2500 ft tests both parts of the altimeter at once: the drum shows 2 and the needle stands
    // half a turn round, at 32760.
    w.base.y = height_of_feet(2500);
    // The nose 7.5 degrees east of north.
    const int32_t c7 = cos_angle(7 * 182 + 91), s7 = sin_angle(7 * 182 + 91);
    // 4096 is 1.0 in the matrix. The extra 91 in the angle is half a degree, which keeps the
    // heading in the middle of 7, so small rounding in the sine and cosine cannot tip the digits
    // to 006 or 008.
    w.matrix = Matrix{{c7, 0, -s7, 0, 4096, 0, s7, 0, c7, 0, 0, 0}};
    // The orientation is a pointer, aimed at the record's own matrix so that the values just
    // written are the ones it gives.
    w.orientation = &w.matrix;
    update_dials();
    EXPECT_EQ(altimeter_thousands, 2);
    EXPECT_EQ(heading_digits(compass_value), (std::array<int32_t, 3>{0, 0, 7}));
    const DialData& alt = *dial_data(dial_ids[1]);
    EXPECT_EQ(alt.angle, 32760);
    EXPECT_EQ(alt.aworld.world.base.x, 1000 + 2070);
    EXPECT_EQ(alt.aworld.world.base.y, 2000 - 560);
    EXPECT_EQ(alt.aworld.world.base.z, 3000 + 10000);
    // With an unturned view the needle's matrix is nothing but a roll by its angle, so it can be
    // compared exactly.
    Matrix turned = identity_matrix;
    matrix_rotate_z(&turned, 32760);
    EXPECT_EQ(alt.aworld.world.matrix, turned);
    // Turned with the viewer: a quarter turn to the right puts the needle's
    // offset z along x.
    matrix_set_angles(&view_state.viewer_matrix, Angles{0, 16384, 0});
    update_dials();
    const DialData& speed = *dial_data(dial_ids[0]);
    Vector expected{};
    // Sends the offset through the same fixed-point product, so the comparison can be exact
    // instead of allowing for rounding.
    vector_times_matrix(Vector{-3645, 785, 8000}, expected, &view_state.viewer_matrix);
    EXPECT_EQ(speed.aworld.world.base.x, 1000 + expected.x);
    EXPECT_EQ(speed.aworld.world.base.z, 3000 + expected.z);
}

// The ball rolls against the helicopter and sinks as the nose comes up; its
// pitch shift rolls with it about the ball's centre.
TEST_F(DialObjectTest, TheHorizonBallRollsAndShiftsWithPitch) {
    WorldData& w = *world_data(player_);
    struct Case {
        int32_t pitch, roll;
        int32_t angle, shift;
        Vector at;
    };
    // 16380 / 2 is 45 degrees of nose up and lowers the ball by 1815. A roll of 4096 turns it by
    // -4096 and, with no pitch, leaves it in place.
    const Case cases[] = {
        {0, 0, 0, 0, {1000, 2000, 3000 + 17000}},
        {16380 / 2, 0, 0, -1815, {1000, 2000 - 1815, 3000 + 17000}},
        {0, 4096, -4096, 0, {1000, 2000, 3000 + 17000}},
    };
    for (const Case& c : cases) {
        matrix_set_angles(&w.matrix, Angles{c.pitch, 0, c.roll});
        w.orientation = &w.matrix;
        update_dials();
        const DialData& h = *dial_data(horizon_dial);
        // Pitch and roll pass through a fixed-point matrix, so a few units of error are allowed; 8
        // is under a twentieth of a degree. The distance z is exact because the shift stays in the
        // plane facing the viewer.
        EXPECT_NEAR(h.angle, c.angle, 8) << c.pitch << " " << c.roll;
        EXPECT_NEAR(h.extra_offset[1], c.shift, 2);
        EXPECT_NEAR(h.aworld.world.base.x, c.at.x, 2);
        EXPECT_NEAR(h.aworld.world.base.y, c.at.y, 2);
        EXPECT_EQ(h.aworld.world.base.z, c.at.z);
    }
    // Rolled a quarter turn with the nose up: the shift runs across.
    matrix_set_angles(&w.matrix, Angles{16380 / 2, 0, 16384});
    update_dials();
    const DialData& h = *dial_data(horizon_dial);
    // Takes the size alone, so either side passes; what matters is that the 1815 has moved from y
    // to x.
    EXPECT_NEAR(std::abs(h.aworld.world.base.x - 1000), 1815, 4);
    EXPECT_NEAR(h.aworld.world.base.y, 2000, 4);
}

TEST_F(DialObjectTest, DrawingTheNeedlesLeavesTheViewWindowAsItWas) {
    graphics_state.config.width = 640;
    graphics_state.config.height = 480;
    // Window, centre and zoom are deliberately uneven values, so that settings left behind by the
    // drawing would differ from them.
    set_clip_window(185, 344, 137, 256);
    set_view_centre(263, 195);
    set_view_zoom(0.5f);
    draw_cockpit_dials();
    EXPECT_EQ(graphics_state.clip_left, 185);
    EXPECT_EQ(graphics_state.clip_bottom, 256);
    EXPECT_EQ(view_projection.centre_x, 263);
    EXPECT_FLOAT_EQ(view_projection.zoom, 0.5f);
}

}  // namespace
namespace {

// Every needle, the card and the ball show through the panel's projection
// (bars too thin for the dials' distances vanish).
TEST_F(DialObjectTest, EveryDialShowsThroughThePanelsProjection) {
    // Places the dials for the current viewer before any is drawn.
    update_dials();
    recording_driver::install();
    set_clip_window(0, 639, 0, 479);
    set_view_centre(320, 240);
    set_view_zoom(2.0f);
    std::vector<int32_t> all(dial_ids.begin(), dial_ids.end());
    all.push_back(horizon_dial);
    for (const int32_t id : all) {
        send1(id, getsym("draw"));
        const DialData* d = dial_data(id);
        // Cleared for each dial, so the polygon count below belongs to this one alone and an
        // invisible dial cannot pass on its neighbour's polygons.
        recording_driver::calls().clear();
        EXPECT_EQ(cull_draw_cockpit_instance(d->aworld.world.instance), 1) << d->kind;
        EXPECT_GE(recording_driver::count(recording_driver::Call::POLYGON), d->kind == DIAL_COMPASS ? 7 : 1) << d->kind;
    }
    // The driver and the font are globals too, and TearDown above does not reset them, so the test
    // does it here.
    install_null_driver();
    current_font = nullptr;
}

}  // namespace
