// The split cockpit's strip through the recording 2D driver: the layouts it
// draws in, the two horizons by pitch and a dead sensor, the needles' turn,
// the radar dots.
#include "sim/heli/scockpit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "dunmoss/image/sur.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/view_window.h"
#include "sim/heli/cockpit2d.h"
#include "sim/heli/dials.h"
#include "sim/heli/overlays.h"
#include "sim/heli/sensor.h"
#include "support/recording_driver.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/sur_write.h"
#include "vortak_fixture.h"

namespace {

using recording_driver::Call;
using namespace vortak_test;

// Fixed point with 4096 as one: X stays where it is while Y and Z change places, one with its sign
// turned, which is a quarter turn about X. The last three entries are zero.
constexpr Matrix NOSE_UP = {{4096, 0, 0, 0, 0, -4096, 0, 4096, 0, 0, 0, 0}};

// Takes the packed colour apart from the lowest byte up, in the order of sColour's members:
// 0x11223344 gives 0x44, 0x33, 0x22, 0x11.
sColour unpacked(uint32_t c) {
    return sColour{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                   static_cast<uint8_t>(c >> 24)};
}

bool same(sColour a, sColour b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// The recorded polygons and lines of one colour, in quarter pixels.
std::vector<Call> of_colour(Call::Kind kind, uint32_t colour) {
    std::vector<Call> out;
    // A call is judged by its first vertex alone, and one without vertices is passed over before
    // that vertex is read.
    for (const Call& c : recording_driver::of(kind))
        if (!c.vertices.empty() && same(c.vertices[0].colour, unpacked(colour))) out.push_back(c);
    return out;
}

// The smallest y, which is the top edge on screen since y grows downwards. The call needs at least
// one vertex, as those from of_colour have.
int32_t lowest_y(const Call& c) {
    int32_t y = c.vertices[0].y;
    for (const DriverVertex& v : c.vertices) y = std::min(y, v.y);
    return y;
}

// The largest y, so the bottom edge on screen.
int32_t highest_y(const Call& c) {
    int32_t y = c.vertices[0].y;
    for (const DriverVertex& v : c.vertices) y = std::max(y, v.y);
    return y;
}

class ScockpitTest : public VortakFixture {
protected:
    // Leaves a player helicopter as the viewer, the 640 x 480 layout chosen and a working sensor:
    // -1 in the failure timer means no failure is running.
    void SetUp() override {
        VortakFixture::SetUp();
        recording_driver::install();
        player_ = make_vortak("Vortak1", ":Type VORTAK 2", 0, 0);
        attach_object(player_);
        set_viewer_object(player_);
        cockpit_layout_index = 1;
        sensor_display_dead = 0;
        sensor_failure_timer = -1;
        dial_ids[0] = player_;  // as though the helicopter's dials were made
    }
    // The layout, the dial id, the sensor state and the driver are globals, so they are put back
    // before the base class takes the helicopter down.
    void TearDown() override {
        dial_ids[0] = 0;
        cockpit_layout_index = -1;
        sensor_display_dead = 0;
        sensor_failure_timer = -1;
        install_null_driver();
        current_font = nullptr;
        VortakFixture::TearDown();
    }
    // One strip on the screen of its layout.
    void frame(const Matrix& m) {
        constexpr int SCREENS[SCOCKPIT_LAYOUTS][2] = {{512, 384}, {640, 480}, {800, 600}};
        // Keeps the screen lookup inside the array when a test sets the layout to -1. The index
        // that draw_scockpit reads stays unclamped.
        const int layout = std::clamp(cockpit_layout_index, 0, SCOCKPIT_LAYOUTS - 1);
        // Installing the driver again starts an empty recording, which is why tests calling this
        // in a loop can expect exactly one sky polygon each time.
        recording_driver::install(SCREENS[layout][0], SCREENS[layout][1]);
        *world_data(player_)->orientation = m;
        set_view_window();  // the failing sensor's sizes
        draw_scockpit();
    }

    int32_t player_ = 0;
};

TEST_F(ScockpitTest, OnlyTheThreeSplitLayoutsDrawAndThePanelsAreFatal) {
    cockpit_layout_index = -1;  // a screen 1024 wide
    frame(identity_matrix);
    EXPECT_TRUE(recording_driver::calls().empty());
    draw_scockpit_needles();
    EXPECT_TRUE(recording_driver::calls().empty());
    // These two go to draw_scockpit directly, as frame has no screen for them. EXPECT_EXIT runs
    // the call in a child process, so the fatal exit does not end the test run; the brackets are
    // escaped because the message is a regular expression.
    for (int32_t layout : {3, 4}) {
        cockpit_layout_index = layout;
        EXPECT_EXIT(draw_scockpit(), fatal_exit, "draw_scockpit\\(\\) : Shouldn't be here, cockpit_mode = " +
                                                     std::to_string(layout));
    }
    for (int32_t layout : {0, 1, 2}) {
        cockpit_layout_index = layout;
        frame(identity_matrix);
        EXPECT_FALSE(of_colour(Call::POLYGON, ATTITUDE_SKY).empty()) << layout;
    }
    // The layout is still 2, which drew in the loop above, so the empty recording is due to the
    // missing dial id alone.
    dial_ids[0] = 0;  // no helicopter read yet
    frame(identity_matrix);
    EXPECT_TRUE(recording_driver::calls().empty());
}

// Every picture the strips name comes from the cockpit directory; a missing
// one stops the game, naming it.
TEST_F(ScockpitTest, TheStripPicturesLoadAndAMissingOneIsNamed) {
    namespace fs = std::filesystem;
    const fs::path dir = temp_.path() / "cockpit";
    fs::create_directories(dir);
    // One small picture serves for every name, since the test is about files being found and not
    // about what they show.
    const imagekit::Bytes bytes =
        imagekit::write_sur(imagekit::sur_spec(3, {imagekit::Picture(8, 8, {0, 0, 255, 255})}, SUR_RAW));
    // Gathered from the layout tables themselves, so a picture added there gets its file here
    // without a change. A name that occurs twice is simply written twice.
    std::vector<std::string> names{SCOCKPIT_NEEDLE_FILE};
    for (const ScockpitLayout& l : scockpit_layouts) {
        for (const ScockpitPicture& p : l.pictures) names.emplace_back(p.name);
        names.emplace_back(l.bezel);
        names.emplace_back(l.compass);
    }
    for (const std::string& name : names)
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    cockpit_path = fileio_new_path("cockpit", root_);
    imagekit::install_memory_driver();
    // The full set has to load first. This shows that the exits below come from the one file taken
    // away.
    init_scockpit();
    free_scockpit_pictures();
    struct Case {
        const char* missing;
        const char* message;
    };
    // The patterns may match anywhere in the output, so the shorter ones leave out the function's
    // name.
    const Case cases[] = {{"cock8d.sur", "init_scockpit\\(\\) : Unable to load \"cock8d.sur\""},
                          {"choriz5.sur", "Unable to load \"choriz5.sur\", so very sorry"},
                          {"needle.sur", "Unable to load \"needle.sur\", so very sorry"}};
    for (const Case& c : cases) {
        // Renamed away and back again within one pass, so exactly one file is missing each time.
        fs::rename(dir / c.missing, dir / "kept");
        EXPECT_EXIT(init_scockpit(), fatal_exit, c.message);
        fs::rename(dir / "kept", dir / c.missing);
    }
    // cockpit_path is a global made for this test's directory, so it is cleared before that
    // directory goes.
    install_null_driver();
    cockpit_path = nullptr;
}

// Level flight splits both displays at their centres; a quarter turn nose
// up leaves only sky in them.
TEST_F(ScockpitTest, TheHorizonsFollowThePitch) {
    struct Case {
        const char* what;
        Matrix matrix;
        bool ground_shown;
    };
    const Case cases[] = {{"level", identity_matrix, true}, {"90 degrees nose up", NOSE_UP, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int layout = 0; layout < SCOCKPIT_LAYOUTS; ++layout) {
            SCOPED_TRACE(layout);
            cockpit_layout_index = layout;
            frame(c.matrix);
            const ScockpitLayout& l = scockpit_layouts[layout];
            const ScockpitWindow& a = l.attitude;
            // Recorded coordinates are quarter pixels, hence the factor 4: a window at y 100 and
            // 60 high would have its centre at 4 * 130 = 520.
            const int32_t centre = 4 * (a.y + a.h / 2);
            const auto sky = of_colour(Call::POLYGON, ATTITUDE_SKY);
            const auto ground = of_colour(Call::POLYGON, ATTITUDE_GROUND);
            ASSERT_EQ(sky.size(), 1u);
            EXPECT_EQ(lowest_y(sky[0]), 4 * a.y);
            EXPECT_EQ(!ground.empty(), c.ground_shown);
            if (c.ground_shown) {
                EXPECT_EQ(highest_y(sky[0]), centre);
                EXPECT_EQ(lowest_y(ground[0]), centre);
                // The bottom edge is the window's last row, y + h - 1, not the row after it.
                EXPECT_EQ(highest_y(ground[0]), 4 * (a.y + a.h - 1));
            } else {
                EXPECT_EQ(highest_y(sky[0]), 4 * (a.y + a.h - 1));
            }
            // The horizon line twice, one pixel apart, only while in the window.
            int at_centre = 0;
            // Counts level lines at the centre row or one pixel (4 units) above it that span at
            // least the window's width less one. The length test keeps shorter marks in the same
            // colour out of the count.
            for (const Call& line : of_colour(Call::LINE, ATTITUDE_LINES))
                at_centre += line.vertices[0].y == line.vertices[1].y &&
                             (line.vertices[0].y == centre || line.vertices[0].y == centre - 4) &&
                             std::abs(line.vertices[1].x - line.vertices[0].x) >= 4 * (a.w - 1);
            EXPECT_EQ(at_centre, c.ground_shown ? 2 : 0);
            const ScockpitWindow& n = l.pnvs;
            const auto night_sky = of_colour(Call::POLYGON, PNVS_SKY);
            ASSERT_EQ(night_sky.size(), 1u);
            // The night-vision window follows the same rule as the attitude one: its sky ends at
            // the centre in level flight and at the last row with the nose up.
            EXPECT_EQ(highest_y(night_sky[0]), c.ground_shown ? 4 * (n.y + n.h / 2) : 4 * (n.y + n.h - 1));
            EXPECT_EQ(of_colour(Call::POLYGON, PNVS_GROUND).size(), c.ground_shown ? 1u : 0u);
        }
    }
}

// The failing sensor closes the night-vision horizon from the top and
// bottom, then the sides; from 200 ms its display is dead and the horizon
// gone, while the attitude indicator stays.
TEST_F(ScockpitTest, AFailingSensorClosesOnlyTheNightVisionHorizon) {
    struct Case {
        int32_t failing_ms, dead;
        // Pixels closed off from each side (hx) and from the top and bottom (hy).
        int32_t hx, hy;  // layout 1: 80 x 60
    };
    // The figures fit two steps of 100 ms. Rows close first, towards 29 (half of 60 less one): 29
    // * 50 / 100 is 14 at 50 ms. Columns follow, towards 39: 39 * 50 / 100 is 19 at 150 ms and 39
    // * 99 / 100 is 38 at 199 ms.
    const Case cases[] = {{-1, 0, 0, 0}, {50, 0, 0, 14}, {150, 0, 19, 29}, {199, 0, 38, 29}, {250, 1, -1, -1}};
    const ScockpitWindow& n = scockpit_layouts[1].pnvs;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failing_ms << " ms");
        sensor_failure_timer = c.failing_ms;
        // Cleared in each pass because the frame itself is expected to set it once the time is up.
        sensor_display_dead = 0;
        frame(identity_matrix);
        EXPECT_EQ(sensor_display_dead, c.dead);
        EXPECT_EQ(of_colour(Call::POLYGON, ATTITUDE_SKY).size(), 1u);
        EXPECT_EQ(of_colour(Call::POLYGON, ATTITUDE_GROUND).size(), 1u);
        const auto night = of_colour(Call::POLYGON, PNVS_SKY);
        if (c.dead) {
            EXPECT_TRUE(night.empty());
            EXPECT_TRUE(of_colour(Call::POLYGON, PNVS_GROUND).empty());
            // The -1 sizes of the dead case are never read, because the pass ends here.
            continue;
        }
        ASSERT_EQ(night.size(), 1u);
        EXPECT_EQ(lowest_y(night[0]), 4 * (n.y + c.hy));
        // At 150 ms the sky must lie between columns 19 and 80 - 1 - 19 = 60 of the window.
        for (const DriverVertex& v : night[0].vertices) {
            EXPECT_GE(v.x, 4 * (n.x + c.hx));
            EXPECT_LE(v.x, 4 * (n.x + n.w - 1 - c.hx));
        }
    }
}

// Angle 0 points a needle up from its pivot, a quarter turn right, half a
// turn down.
TEST(ScockpitNeedles, EachNeedlePointsAtItsAngleFromUp) {
    // A plain TEST without the fixture, so the sine tables and the driver are set up here and the
    // driver is taken down again at the end.
    setup_trig_tables();
    recording_driver::install();
    const ScockpitLayout& l = scockpit_layouts[1];
    // Multiples of 16380 are the quarter turns and 8190 is an eighth, in the same order as the
    // directions below.
    const std::array<int32_t, SCOCKPIT_NEEDLES> angles = {0, 16380, 32760, 49140, 8190, 0};
    draw_scockpit_dial_set(l, nullptr, nullptr, 0, angles);
    const auto quads = recording_driver::of(Call::POLYGON);
    ASSERT_EQ(quads.size(), 1u + SCOCKPIT_NEEDLES);  // the compass card first
    // Unit vectors on the screen, where y grows downwards, so up is (0, -1). The eighth turn
    // points up and right by 0.707 each.
    const double directions[][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {M_SQRT1_2, -M_SQRT1_2}, {0, -1}};
    for (int dial = 0; dial < SCOCKPIT_NEEDLES; ++dial) {
        SCOPED_TRACE(dial);
        const ScockpitNeedle& n = l.needles[dial];
        // The tip: the midpoint of the quad's two corners farthest from the pivot.
        std::vector<std::pair<double, double>> corners;
        // Brought from quarter pixels to pixels and measured from the pivot, so a corner's length
        // is its distance from the pivot. Index 0 is the compass card, hence the 1.
        for (const DriverVertex& v : quads[1 + dial].vertices) corners.emplace_back(v.x / 4.0 - n.x, v.y / 4.0 - n.y);
        // Farthest first, which puts the two corners of the tip at the front whichever corner the
        // quad was drawn from.
        std::sort(corners.begin(), corners.end(), [](auto a, auto b) {
            return std::hypot(a.first, a.second) > std::hypot(b.first, b.second);
        });
        const double tip_x = (corners[0].first + corners[1].first) / 2,
                     tip_y = (corners[0].second + corners[1].second) / 2, far = std::hypot(tip_x, tip_y);
        // The tip is expected about two pixels short of the needle's length, with room for
        // rounding to quarter pixels.
        EXPECT_NEAR(far, n.length - 2, 2.5);
        // Divided by its length, the tip becomes a unit vector; 0.15 lets it stray by about 8
        // degrees.
        EXPECT_NEAR(tip_x / far, directions[dial][0], 0.15);
        EXPECT_NEAR(tip_y / far, directions[dial][1], 0.15);
    }
    install_null_driver();
    current_font = nullptr;
}

// Dots for the contacts of this layout only, while the alert is up; the
// red launch light for a blinking contact of any layout.
TEST_F(ScockpitTest, RadarDotsShowThisLayoutsContactsAndTheLaunchLight) {
    PradarRecord& radar = data(player_).radar_display;
    PradarContact here{}, panel{};
    here.layout = 1, here.x = 500, here.y = 420;
    panel.layout = 3, panel.x = 560, panel.y = 250, panel.launch_blink = 1;
    // The contact itself is linked in, not a copy, so writing to panel later changes what is
    // drawn. Both live on this function's stack, so the loop at the end has to unlink them before
    // it returns.
    list_append(reinterpret_cast<ListItem>(&here), radar.contacts);
    list_append(reinterpret_cast<ListItem>(&panel), radar.contacts);
    struct Case {
        int32_t alert, launch;
        size_t dots, red;
    };
    // With the alert down nothing is drawn, even for a launching contact. With it up, the one dot
    // is the layout 1 contact's, while the red light comes from the layout 3 contact, which gets
    // no dot here.
    for (const Case& c : {Case{0, 1, 0, 0}, Case{1, 0, 1, 0}, Case{1, 1, 1, 3}}) {
        SCOPED_TRACE(testing::Message() << "alert " << c.alert << " launch " << c.launch);
        radar.alert = c.alert;
        panel.launch_blink = c.launch;
        frame(identity_matrix);
        const auto dots = of_colour(Call::POLYGON, SCOCKPIT_RADAR_DOT);
        ASSERT_EQ(dots.size(), c.dots);
        if (!dots.empty()) {
            // The contact's position is in whole screen pixels, so 420 is recorded as 1680.
            EXPECT_EQ(lowest_y(dots[0]), 4 * 420);
            EXPECT_EQ(dots[0].vertices[0].x, 4 * 500);
        }
        // Radius 1: three rows.
        const auto red = of_colour(Call::POLYGON, SCOCKPIT_LAUNCH_LIGHT);
        // Added up over three kinds of call, so the count of rows holds whether a row is drawn as
        // a polygon, a line or points.
        EXPECT_EQ(red.size() + of_colour(Call::LINE, SCOCKPIT_LAUNCH_LIGHT).size() +
                      of_colour(Call::POINTS, SCOCKPIT_LAUNCH_LIGHT).size(),
                  c.red);
    }
    while (radar.contacts->next != radar.contacts) list_remove_node(radar.contacts->next);
}

}  // namespace
