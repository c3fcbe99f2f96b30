// The view passes' order, the message ticker, the frame-rate read-out and
// the IR vignette, through the recording 2D driver.
#include "sim/heli/overlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dunmoss/image/sur.h"
#include "dunmoss/scene/projection.h"
#include "platform/double.h"
#include "sim/common/game_setup.h"
#include "sim/controls/controls.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/dials.h"
#include "sim/heli/hud.h"
#include "sim/heli/ticker.h"
#include "sim/heli/vortak_placeholder.h"
#include "support/recording_driver.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/sur_write.h"
#include "vortak_fixture.h"

namespace {

using recording_driver::Call;
using namespace vortak_test;
using Lines = std::vector<std::string>;

// The recording driver stands in for the 2D driver and the placeholders log the cockpit pieces'
// calls, so a test sets the view globals, runs a pass and reads back what was called or drawn.
// SetUp builds one helicopter, attaches it and makes it the viewer. The ticker is emptied before
// and after a test because it is global state that outlives the fixture object. FrameRateTest adds
// a glyph picture and a settable clock to this fixture; the vignette test does without it.
class OverlaysTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        reset_controls_state();
        recording_driver::install();
        set_view_centre(320, 240);
        init_hud();
        clear_message_ticker();
        player_ = make_vortak("Vortak1", ":Type VORTAK 2", 0, 0);
        attach_object(player_);
        set_viewer_object(player_);
        // Each ticker_frame takes this 100 off an entry's time, so an entry added with 300 stands
        // at 200 after one frame.
        frame_delta = 100;
    }
    void TearDown() override {
        clear_message_ticker();
        // This also runs after tests that never called init_frame_counter, and a second time after
        // FrameRateTest's own TearDown, so it has to accept having nothing to free.
        free_frame_counter();
        cockpit_panel_shown = 0;
        panel_drawn = 0;
        ir_view = 0;
        tutorial_running = 0;
        network_game_flag = 0;
        install_null_driver();
        current_font = nullptr;
        VortakFixture::TearDown();
    }
    // The stand-ins called, without the HUD's and the weather's own.
    static Lines stages() {
        // rfind from position 0 can match only at the start of a line, so the two tests below
        // compare prefixes and ignore whatever follows the name.
        Lines out;
        for (const std::string& line : placeholder_calls())
            if (line.rfind("weapon_system", 0) != 0 && line.rfind("get_sensor_zoom", 0) != 0) out.push_back(line);
        return out;
    }
    // The ticker's texts (the HUD draws above them).
    static std::vector<Call> texts() {
        // The cut at row 400 works because the ticker's rows in these tests lie between 450 and
        // 465.
        std::vector<Call> out;
        for (const Call& c : recording_driver::of(Call::TEXT))
            if (c.y >= 400) out.push_back(c);
        return out;
    }
    // Clears the recording first, so that texts() sees this frame alone. The network flag is
    // raised just for the draw and dropped again, so it can't reach the next frame.
    void ticker_frame(int shown_in_network = 0) {
        recording_driver::calls().clear();
        network_game_flag = shown_in_network;
        draw_screen_overlays();
        network_game_flag = 0;
    }

    int32_t player_ = 0;
};

TEST_F(OverlaysTest, PassesCallTheCockpitPiecesInOrder) {
    // The view_state column picks the cockpit: 1 sets the virtual flag, 2 the split flag, 0
    // neither. The four lists are the calls expected from the background, overlay, screen and
    // split cockpit dial passes, in that order.
    struct Case {
        const char* what;
        int32_t panel, view_state, ir, tutorial, dead, network;
        Lines background, overlays, screen, late;
    };
    const Case cases[] = {
        {"2D panel, IR, tutorial, dead", 1, 0, 1, 1, 1, 0,
         {},
         {"tutor_draw_highlights"},
         {},
         {}},
        {"virtual cockpit: the HUD", 0, 1, 0, 0, 0, 0,
         {},
         {},
         {},
         {}},
        {"split cockpit in network play", 0, 2, 0, 0, 0, 1,
         {},
         {},
         {"draw_network_overlays"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cockpit_panel_shown = c.panel;
        panel_drawn = c.panel;
        cockpit_view.virtual_flag = c.view_state == 1;
        cockpit_view.split_flag = c.view_state == 2;
        ir_view = c.ir;
        tutorial_running = c.tutorial;
        data(player_).state_of_life = c.dead ? VORTAK_DEAD : VORTAK_ALIVE;
        network_game_flag = c.network;
        // The log is emptied before each pass, so a piece called from the wrong pass shows up in
        // that pass's list instead of being hidden in a common one.
        reset_placeholders();
        draw_view_background();
        EXPECT_EQ(stages(), c.background);
        reset_placeholders();
        draw_view_overlays();
        EXPECT_EQ(stages(), c.overlays);
        reset_placeholders();
        draw_screen_overlays();
        Lines screen = stages();
        // The tutorial's message call is taken out before the compare, so the expected lists name
        // only the other pieces. std::erase does nothing when the line is absent, as it may be in
        // the cases without a tutorial.
        std::erase(screen, "tutor_draw_message 480 360");
        EXPECT_EQ(screen, c.screen);
        reset_placeholders();
        draw_scockpit_dials();
        EXPECT_EQ(stages(), c.late);
    }
    network_game_flag = 0;
}

// The split cockpit key handled during a frame whose layout is still the
// panel's or the virtual cockpit's: the strip waits for the next frame (the
// strip itself stops on those layouts); in its own layout it draws.
TEST_F(OverlaysTest, TheStripWaitsForTheFramesLayoutAfterASwitch) {
    cockpit_view.split_flag = 1;
    dial_ids[0] = player_;  // as though the helicopter's dials were made
    // Layouts 3 and 4 are the ones left over from another cockpit, and 1 is the split cockpit's
    // own. The split flag is already set for all three, so only the layout index decides whether
    // polygons appear.
    for (int32_t layout : {3, 4, 1}) {
        SCOPED_TRACE(layout);
        cockpit_layout_index = layout;
        recording_driver::calls().clear();
        draw_screen_overlays();
        if (layout != 1) draw_scockpit_dials();  // (the fixture has no dials)
        EXPECT_EQ(recording_driver::count(Call::POLYGON) > 0, layout == 1);
    }
    // These globals are not among those OverlaysTest::TearDown resets, so the test puts them back
    // itself.
    dial_ids[0] = 0;
    cockpit_layout_index = -1;
    cockpit_view.split_flag = 0;
}

// Time runs down for the hidden entries too, not just for the one on show. With 100 a frame, 500
// reaches 0 on the fifth frame and the entries are still there and drawn; the sixth frame removes
// them.
TEST_F(OverlaysTest, TickerShowsTheNewestAndCountsAllDownTogether) {
    for (const char* text : {"first", "second", "third"}) EXPECT_EQ(add_ticker_message(text, 500), 1);
    for (int frame = 1; frame <= 5; ++frame) {
        ticker_frame();
        ASSERT_EQ(ticker_count(), 3) << frame;
        const auto drawn = texts();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].text, "third");
        EXPECT_EQ(drawn[0].y, 480 - 20);
        // Centred on a 640 pixel screen: "third" has 5 letters, so half of what the text leaves
        // free lies to its left.
        EXPECT_EQ(drawn[0].x, (640 - 5 * recording_driver::TEXT_ADVANCE) / 2);
        EXPECT_EQ(drawn[0].colour.red, 0xFF);
        EXPECT_EQ(drawn[0].colour.green, 0);
    }
    ticker_frame();
    EXPECT_EQ(ticker_count(), 0) << "all three go in the same frame";
    EXPECT_TRUE(texts().empty());
}

// The search for a blank starts at character 60. The 75 letter text with its blank at 20 therefore
// stays on one line, while the one with a blank at 64 breaks there, and the blank goes with the
// second line. Two lines are 15 rows apart, at 450 and 465.
TEST_F(OverlaysTest, LongTickerTextsSplitAtTheFirstBlankFrom60) {
    const std::string no_blank_late = std::string(20, 'a') + " " + std::string(54, 'b');  // 75, blank at 20
    const std::string blank_late = std::string(64, 'c') + " tail of it";
    const std::string very_long(600, 'x');  // longer than any fixed entry
    struct Case {
        std::string text;
        Lines lines;
        std::vector<int32_t> ys;
    };
    const Case cases[] = {
        {no_blank_late, {no_blank_late}, {450}},
        {blank_late, {std::string(64, 'c'), " tail of it"}, {450, 465}},
        {very_long, {very_long}, {450}},
    };
    for (const Case& c : cases) {
        clear_message_ticker();
        add_ticker_message(c.text.c_str(), 500);
        ticker_frame();
        Lines lines;
        std::vector<int32_t> ys;
        for (const Call& t : texts()) {
            lines.push_back(t.text);
            ys.push_back(t.y);
        }
        EXPECT_EQ(lines, c.lines) << c.text.size();
        EXPECT_EQ(ys, c.ys) << c.text.size();
    }
}

// Entry 0 is the newest. With ten queued, a further message is refused rather than pushing out the
// oldest, so "message 10" stays in front.
TEST_F(OverlaysTest, TickerHoldsTenAndDrawsNothingInNetworkPlay) {
    for (int i = 1; i <= 11; ++i) add_ticker_message(("message " + std::to_string(i)).c_str(), 300);
    EXPECT_EQ(ticker_count(), TICKER_MAX_ENTRIES);
    EXPECT_EQ(*ticker_text(0), "message 10") << "the 11th is dropped";
    ticker_frame(1);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(ticker_time(0), 200) << "entries still run down";
}

TEST_F(OverlaysTest, MissionResultTextsOnlyForOneTo16) {
    show_mission_result_text(3);
    ASSERT_EQ(ticker_count(), 1);
    // The shown text is the numbered result with text 0 appended, which is why 0 is not a result
    // of its own.
    EXPECT_EQ(*ticker_text(0), std::string(mission_result_text(3)) + mission_result_text(0));
    EXPECT_EQ(ticker_time(0), RESULT_TEXT_TIME);
    for (int32_t n : {17, 0, -1, -100000}) show_mission_result_text(n);
    EXPECT_EQ(ticker_count(), 1);
    tutorial_running = 1;
    show_mission_result_text(3);
    EXPECT_EQ(ticker_count(), 1) << "a tutorial shows only the first";
    show_mission_result_text(1);
    EXPECT_EQ(ticker_count(), 2);
}

// Remembering notes the front entry and restoring brings it to the front again, but only if it is
// still queued. In the second half "short" has 50 left and one frame takes 100, so it is gone and
// "long" keeps its place.
TEST_F(OverlaysTest, PauseShowsTheSameEntryAgainWhileQueued) {
    add_ticker_message("before the pause", 1000);
    ticker_remember_message();
    add_ticker_message("during the pause", 1000);
    ticker_restore_message();
    EXPECT_EQ(*ticker_text(0), "before the pause");
    // Gone by the time the game resumes: the newest stays in front.
    add_ticker_message("short", 50);
    ticker_remember_message();
    add_ticker_message("long", 1000);
    ticker_frame();
    ticker_restore_message();
    EXPECT_EQ(*ticker_text(0), "long");
}

// Loading and drawing need different drivers. The glyph picture is loaded with the memory driver
// installed, then the recording driver takes over to catch the quads.
class FrameRateTest : public OverlaysTest {
protected:
    void SetUp() override {
        OverlaysTest::SetUp();
        namespace fs = std::filesystem;
        fs::create_directories(temp_.path() / "cockpit");
        imagekit::Picture glyphs(256, 256, {255, 255, 255, 255});
        const imagekit::Bytes bytes = imagekit::write_sur(imagekit::sur_spec(3, {glyphs}, SUR_RAW));
        std::ofstream(temp_.path() / "cockpit" / "digits3d.sur", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        cockpit_path = fileio_new_path("cockpit", root_);
        imagekit::install_memory_driver();
        init_frame_counter();
        recording_driver::install();
        ASSERT_NE(frame_counter_glyphs(), nullptr);
    }
    void TearDown() override {
        imagekit::install_memory_driver();  // the store goes back to its driver
        free_frame_counter();
        OverlaysTest::TearDown();
    }
    // The textured quads of one call at this tick count.
    std::vector<Call> call_at(uint32_t ticks) {
        // The tick count is set before the draw because draw_frame_rate reads the clock itself;
        // each call counts as one frame of the window.
        double_set_ticks(ticks);
        recording_driver::calls().clear();
        draw_frame_rate(10, 10);
        return recording_driver::of(Call::POLYGON);
    }
};

TEST_F(FrameRateTest, NothingForTwentyFramesThenTheRateOverTheWindow) {
    EXPECT_TRUE(call_at(1000).empty()) << "the first call only starts the clock";
    for (uint32_t frame = 1; frame <= 19; ++frame) EXPECT_TRUE(call_at(1000 + frame).empty()) << frame;
    // Twenty frames in 30 ms: 666.67 frames a second (a whole-millisecond
    // average would divide by zero below 20 ms), six glyphs.
    const auto quads = call_at(1030);
    EXPECT_FLOAT_EQ(last_frame_rate(), 20000.0f / 30.0f);
    ASSERT_EQ(quads.size(), 6u);
    // "6" is glyph 6: column 2, row 1; the quad starts at (10, 10).
    EXPECT_EQ(quads[0].vertices[0].u, 2 * 16384);
    // The glyphs sit in a grid of four columns with cells of 16384 texture units: glyph 6 is at
    // column 2, row 1, and glyph 11 at column 3, row 2. Screen positions are in quarter pixels, so
    // x 10 reads as 40, and glyphs are 64 pixels apart.
    EXPECT_EQ(quads[0].vertices[0].v, 16384);
    EXPECT_EQ(quads[0].vertices[0].x, 40);
    EXPECT_EQ(quads[1].vertices[0].x, 40 + 64 * 4);
    EXPECT_EQ(quads[3].vertices[0].u, 3 * 16384) << "the point is glyph 11";
    EXPECT_EQ(quads[3].vertices[0].v, 2 * 16384);
}

TEST_F(FrameRateTest, AWindowOfNoTimeKeepsTheLastRate) {
    uint32_t t = 5000;
    call_at(t);
    for (int frame = 0; frame < 20; ++frame) call_at(t += 10);  // 200 ms: 100 a second
    EXPECT_FLOAT_EQ(last_frame_rate(), 100.0f);
    // Twenty more frames complete a window of 0 ms, which has no rate to divide out, so 100 must
    // stand.
    for (int frame = 0; frame < 20; ++frame) call_at(t);  // the clock stood still
    EXPECT_FLOAT_EQ(last_frame_rate(), 100.0f);
    // A glyph not wholly inside the clip window is left out.
    graphics_state.clip_right = 10 + 64 + 10;
    // The window ends at 84. The first glyph covers 10 to 74 and fits, while the second would run
    // from 74 to 138.
    EXPECT_EQ(call_at(t).size(), 1u);  // "100.00": only the "1" fits
}

TEST(IrVignette, TwelveGradientPolygonsOverA640By480Window) {
    recording_driver::install();
    draw_ir_vignette_polygons();
    const auto polygons = recording_driver::of(Call::POLYGON);
    ASSERT_EQ(polygons.size(), 12u);
    // Polygon 1, an edge one: its corners with their alphas, in any
    // rotation (the clip starts from the last corner).
    const std::vector<std::tuple<int32_t, int32_t, int>> expected = {
        {159, 0, 180}, {319, 0, 180}, {319, 113, 0}, {159, 159, 0}};
    std::vector<std::tuple<int32_t, int32_t, int>> got;
    for (const DriverVertex& v : polygons[1].vertices) got.emplace_back(v.x / 4, v.y / 4, v.colour.alpha);
    ASSERT_EQ(got.size(), 4u);
    const auto start = std::find(got.begin(), got.end(), expected[0]);
    ASSERT_NE(start, got.end());
    // Rotating keeps the corners' cyclic order, so the compare still notices a changed winding.
    // The alphas fade from 180 on the top edge to 0 at the inner corners.
    std::rotate(got.begin(), start, got.end());
    EXPECT_EQ(got, expected);
    for (const DriverVertex& v : polygons[0].vertices) EXPECT_EQ(v.colour.red, 0);
    install_null_driver();
    current_font = nullptr;
}

}  // namespace
