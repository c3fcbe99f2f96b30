// The virtual cockpit: its vertex tables, the horizon displays, the
// gunner's hit (tint, helmet, glass), the helmet's turn, the punch, the
// rotor's flicker, the flood light, the compass card, the radar marks and
// the snapshot.
#include "vortak_fixture.h"

#include <set>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "support/graphics.h"
#include "support/recording_driver.h"
#include "support/shape_files.h"
#include "sim/controls/controls.h"
#include "sim/heli/cockpit_local.h"
#include "sim/heli/overlays.h"
#include "sim/heli/warning_lights.h"
#include "tools/shapetool/cockpit_shapes.h"

namespace {

using namespace vortak_test;
using test_shapes::fatal_exit;

// ---- "cockvert.dat"

std::string good_tables() { return shapekit::write_cockvert(shapekit::cockpit_models().tables); }
// The vertex count of the plain cockpit model's first level. The reader is given it as the limit
// for the indices in the tables, so a table made for a larger model is refused.
int32_t model_points() { return static_cast<int32_t>(shapekit::cockpit_models().plain.levels[0].points.size()); }

// The generator's tables are written as text, read back and compared with the originals for the
// glass, the second horizon and the lights. Each damaged text must then end the program with a
// message naming the file and the kind of damage.
TEST(CockpitVerticesTest, TheGeneratorsTablesReadBackAndBadOnesAreFatalNamingTheFile) {
    const CockpitVertexTables t = read_cockpit_vertices(good_tables(), model_points());
    const shapekit::CockpitVertexTables& made = shapekit::cockpit_models().tables;
    EXPECT_TRUE(std::equal(t.glass.begin(), t.glass.end(), made.glass.begin()));
    EXPECT_TRUE(std::equal(t.horizon[1].begin(), t.horizon[1].end(), made.horizon1.begin()));
    EXPECT_TRUE(std::equal(t.lights.begin(), t.lights.end(), made.lights.begin()));
    struct Case {
        const char* what;
        std::string text;
        // The model size told to the reader. Only the "beyond the model" case changes it: the text
        // stays good and the limit drops by ten, so an index that was valid falls outside.
        int32_t points;
        const char* message;
    };
    const std::string good = good_tables();
    // Damages one spot of the good text. If the wanted text is not there, find gives npos and
    // replace throws out_of_range, so a change in the generator's labels or counts shows as a
    // failure here instead of leaving the text undamaged.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // The two "something else" cases put a character directly before a table's first index, so the
    // count line still reads well and the failure comes from the number itself.
    const Case cases[] = {
        {"a wrong label", replaced("compass", "compas"), model_points(), "wrong label"},
        {"a wrong count", replaced("lights 28", "lights 27"), model_points(), "wrong count"},
        {"an index beyond the model", good, model_points() - 10, "beyond the model"},
        {"a word for a number", replaced("horizon1 9\n", "horizon1 9\nx"), model_points(), "something else"},
        {"a negative number", replaced("glass 12\n", "glass 12\n-"), model_points(), "something else"},
        {"cut short", good.substr(0, good.size() / 2), model_points(), "early"},
        {"empty", "", model_points(), "wrong label"},
        {"a sixth table", good + "extra 1\n0\n", model_points(), "more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call runs in a child process, so a fatal exit ends only that child and the loop goes
        // on. The pattern wants the file name first and the case's message somewhere after it.
        EXPECT_EXIT(read_cockpit_vertices(c.text, c.points), fatal_exit,
                    std::string("cockvert\\.dat.*") + c.message);
    }
}

// ---- the horizon displays: a 1000 x 800 display in the x-y plane

class HorizonTest : public ::testing::Test {
protected:
    // Lays out three rows of three points, y upward: row 0 is the top edge at 800, row 1 the
    // middle at 400, row 2 the bottom at 0. Index 5 is row 1, column 2, so it starts at (1000,
    // 400). The trig tables are filled first because placing the line needs them.
    void SetUp() override {
        setup_trig_tables();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                ViewPoint& p = points_[static_cast<size_t>(row * 3 + col)];
                p.local = {col * 500, 800 - row * 400, 0};
                pointers_[static_cast<size_t>(row * 3 + col)] = &p;
            }
    }
    int32_t place(int32_t pitch, int32_t roll) {
        // With 1050 as the line's travel against a half height of 400, a steep pitch carries the
        // line right off the display, which the all-sky and all-ground test relies on.
        return place_horizon_display(display_, pointers_.data(), pitch, roll, 1050);
    }
    // Which side of the line through the middle row a point lies on: above
    // (sky) positive.
    int64_t above(const Vector& p) const {
        const Vector &a = points_[3].local, &b = points_[5].local;
        // The cross product of the line from point 3 to point 5 with the point. Level, the line
        // runs from (0, 400) to (1000, 400), and the top middle point (500, 800) gives 1000 * 400
        // = 400000, positive. Upside down the two ends change places, so the sign still follows
        // the sky and not the screen's top.
        return int64_t{b.x - a.x} * (p.y - a.y) - int64_t{b.y - a.y} * (p.x - a.x);
    }
    // One unit of slack on each edge takes up the integer rounding of where the line meets it.
    static bool on_edge(const Vector& p) { return p.x <= 1 || p.x >= 999 || p.y <= 1 || p.y >= 799; }

    HorizonDisplay display_{};
    std::array<ViewPoint, 9> points_{};
    std::array<ViewPoint*, 9> pointers_{};
};

// Four sides give 4 * 3 = 12 ordered pairs of different sides. Twelve distinct numbers, each from
// 0 to 11, mean that no number is shared and none is left out. Equal sides, or a side outside 0 to
// 3, give -1.
TEST_F(HorizonTest, EveryOrderedSidePairHasItsOwnArrangement) {
    std::set<int32_t> numbers;
    for (int32_t first = 0; first < 4; ++first)
        for (int32_t second = 0; second < 4; ++second) {
            const int32_t n = horizon_arrangement(first, second);
            if (first == second) {
                EXPECT_EQ(n, -1);
                continue;
            }
            EXPECT_GE(n, 0);
            EXPECT_LT(n, 12);
            numbers.insert(n);
        }
    EXPECT_EQ(numbers.size(), 12u);
    EXPECT_EQ(horizon_arrangement(-1, 2), -1);
    EXPECT_EQ(horizon_arrangement(0, 4), -1);
}

TEST_F(HorizonTest, SkyAndGroundMeetOnTheLineForEverySidePair) {
    struct Case {
        const char* what;
        // Angles count 65536 to the full turn, so 16384 is a quarter and 32768 a half. The sides
        // are 0 left, 1 top, 2 right and 3 bottom; first is where point 3 ends up and second where
        // point 5 does.
        int32_t pitch, roll, first, second;
    };
    // Roll 90 degrees turns the line to stand upright; the lift of a pitch
    // moves it toward a corner.
    const Case cases[] = {
        {"level", 0, 0, 0, 2},
        {"upside down", 0, 32768, 2, 0},
        {"banked right, upright", 0, 16384, 1, 3},
        {"banked left, upright", 0, -16384, 3, 1},
        {"banked, nose down: left to top", -5000, -6000, 0, 1},
        {"banked, nose up: bottom to right", 5000, -6000, 3, 2},
        {"banked the other way, nose down: top to right", -5000, 6000, 1, 2},
        {"banked the other way, nose up: left to bottom", 5000, 6000, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(place(c.pitch, c.roll), horizon_arrangement(c.first, c.second));
        EXPECT_TRUE(on_edge(points_[3].local) && on_edge(points_[5].local));
        // Zero is allowed here and for the ground, as a point may lie on the line itself.
        for (size_t i : {0, 1, 2}) EXPECT_GE(above(points_[i].local), 0) << "sky point " << i;
        for (size_t i : {6, 7, 8}) EXPECT_LE(above(points_[i].local), 0) << "ground point " << i;
    }
    // Nose up the line sinks: more sky.
    place(0, 0);
    const int32_t level = points_[4].local.y;
    place(4000, 0);
    // y grows upward, so a smaller y is a lower line: a positive pitch, nose up, leaves more sky
    // above it.
    EXPECT_LT(points_[4].local.y, level);
}

TEST_F(HorizonTest, ALineThatMissesLeavesTheDisplayAllSkyOrAllGround) {
    // 0x3FFC is 16380, four units short of a quarter turn, so nearly the whole 1050 applies. From
    // the middle at 400 the line would stand near y = -650, well below the bottom edge, and -1
    // reports that it crosses no side.
    EXPECT_EQ(place(0x3FFC, 0), -1);  // the line 1050 below the middle
    for (size_t i : {3, 4, 5}) EXPECT_EQ(points_[i].local.y, 0) << "the ground folds onto the bottom edge";
    EXPECT_EQ(points_[0].local.y, 800);
    EXPECT_EQ(place(-0x3FFC, 0), -1);
    for (size_t i : {3, 4, 5}) EXPECT_EQ(points_[i].local.y, 800) << "the sky folds onto the top edge";
}

// ---- the cockpit of a helicopter

class CockpitTest : public VortakFixture {
protected:
    // The cockpit class is set up before the helicopter is made, and the cockpit is then taken
    // from the helicopter's own record. A failed ASSERT here keeps the test body from running with
    // no cockpit.
    void SetUp() override {
        VortakFixture::SetUp();
        reset_controls_state();
        ASSERT_EQ(init_cockpit_class(), 1);
        heli_ = make_vortak("Vortak1", ":Type VORTAK 2", 0, 0);
        attach_object(heli_);
        set_viewer_object(heli_);
        cockpit_ = vortak_data(heli_)->cockpit;
        ASSERT_NE(cockpit_data(cockpit_), nullptr);
        cockpit_view.state = cockpit_view.virtual_flag = 1;  // the virtual cockpit
        // The same step in two units, 10 ms and 1 cs. The frame counts and times expected in the
        // tests below follow from it.
        frame_ms = 10;
        frame_delta = 1;
    }
    // These are globals that outlive the test, so the view state and the render flags set by the
    // glass test are put back to 0 for whichever test runs next.
    void TearDown() override {
        cockpit_view.state = cockpit_view.virtual_flag = 0;
        graphics_state.config.render_flags = 0;
        graphics_state.supported_render_flags = 0;
        VortakFixture::TearDown();
    }
    // Sends one update to the cockpit object alone. The tests set the helicopter's values by hand
    // and look at what the cockpit makes of them.
    void frame() { send1(cockpit_, getsym("special_update")); }
    // Writes the damage level directly, so nothing happens until the next frame, when the
    // cockpit's update compares it with the hit state it holds.
    void gunner_level(int32_t level) { vortak_data(heli_)->components[COMP_GUNNER].level = level; }
    CockpitData& cockpit() { return *cockpit_data(cockpit_); }

    int32_t heli_ = 0, cockpit_ = 0;
};

// The textured model over the memory driver: "Hole2.SUR" with its light
// panel, shared by every helicopter's cockpit.
class CockpitTextureTest : public VortakFixture {
protected:
    void SetUp() override {
        screen_ = test_graphics::setup_memory_screen(64, 64);
        // The old lookup mode is kept in the same step that sets the new one, so TearDown can
        // restore it.
        saved_mode_ = std::exchange(fileio_lookup_mode, 4);  // "Hole2.SUR" in any case
        VortakFixture::SetUp();
        for (const shapekit::DemoFile& f : shapekit::cockpit_shape_files()) write("shapes/" + f.name, f.bytes);
        ASSERT_EQ(init_cockpit_class(), 1);
        clear_warning_lights();
    }
    void TearDown() override {
        // The lights let go of the texture before the fixture's tear-down, so no later light
        // change can write into a surface that has gone.
        set_warning_light_texture(nullptr);
        clear_warning_lights();
        VortakFixture::TearDown();
        fileio_lookup_mode = saved_mode_;
        destroy_surface(screen_);
        install_null_driver();
    }
    // A light's cell matches the lit swatch, texel for texel of its colour.
    static bool lit(const sSurface* texture, int32_t light) {
        const WarningLightRow& row = warning_light_table[static_cast<size_t>(light)];
        // One texel of the cell is compared, and only its red, so this tells lit from unlit only
        // as long as the two swatches differ in red.
        const auto red = [&](int x, int y) { return imagekit::memory_pixel(texture, 0, x, y).colour.red; };
        return red(row.cell_column, row.cell_row) == red(shapekit::LIT_SWATCH_X, shapekit::LIT_SWATCH_Y);
    }
    sSurface* screen_ = nullptr;
    int32_t saved_mode_ = 4;
};

// Every helicopter's cockpit shares the texture: the lights keep writing
// their cells into it while any cockpit is left, leave it alone once the
// last has gone (its shapes may go with it), and a cockpit made again
// shows the lights as they stand.
TEST_F(CockpitTextureTest, TheLightsHoldTheTextureOnlyWhileACockpitIs) {
    const int32_t first = make_vortak("Vortak1"), second = make_vortak("Vortak2", ":Type VORTAK 2", 40960, 0);
    sSurface* const texture = cockpit_shared.texture;
    ASSERT_NE(texture, nullptr);
    toggle_warning_light(5, 1);
    EXPECT_TRUE(lit(texture, 5));
    delete_object(vortak_data(second)->cockpit);
    toggle_warning_light(6, 1);
    EXPECT_TRUE(lit(texture, 6)) << "the other helicopter's cockpit still shows the lights";

    delete_object(vortak_data(first)->cockpit);
    toggle_warning_light(7, 1);
    toggle_warning_light(5, 0);
    EXPECT_FALSE(lit(texture, 7)) << "no cockpit left: nothing written into its texture";
    // Light 5 was switched off with no cockpit left, so its cell keeps the old lit picture: the
    // texture is now out of step with the lights on purpose.
    EXPECT_TRUE(lit(texture, 5));

    // Making a cockpit has to bring the cells up to date: 7 came on and 5 went off while nothing
    // was being written. The master caution is expected lit too, although the test does not toggle
    // it by name.
    const int32_t again = new_cockpit(first);
    ASSERT_NE(cockpit_data(again), nullptr);
    ASSERT_EQ(cockpit_shared.texture, texture);
    for (const int32_t light : {MASTER_CAUTION, 6, 7}) EXPECT_TRUE(lit(texture, light)) << light;
    EXPECT_FALSE(lit(texture, 5));
}

// Level 3 counts as a hit and starts the flash at 255. The flash and the sinking helmet then run
// together frame by frame, and the fall back to level 1 ends the hit and sets the helmet upright
// at once.
TEST_F(CockpitTest, AGunnerHitFlashesOnceFadingIn510MsWhileTheHelmetSinks) {
    frame();
    ASSERT_NE(cockpit().helmet, nullptr);
    const int32_t upright = cockpit().helmet->position.y;
    gunner_level(3);
    frame();
    EXPECT_EQ(cockpit_shared.gunner_hit, 1);
    uint32_t colour = 0;
    EXPECT_EQ(cockpit_flash_tint(&colour), 255);
    // The alpha is the flash level scaled by 255 and shifted: 255 * 255 = 65025, and 65025 >> 8 =
    // 254, so the whole colour is 0xFEFFC480.
    EXPECT_EQ(colour, (uint32_t{255 * 255 >> 8} << 24) | 0xFFC480u);
    int32_t last = cockpit().helmet->position.y, frames = 0;
    // The limit of 100 frames ends the loop if the tint never fades. At the right rate it takes
    // 255 / 5 = 51.
    while (cockpit_flash_tint(nullptr) > 0 && frames < 100) {
        frame();
        ++frames;
        EXPECT_LE(cockpit().helmet->position.y, last);
        last = cockpit().helmet->position.y;
    }
    EXPECT_EQ(frames, 51) << "255 levels at 5 a 10 ms frame";
    // 340 units over 51 frames is no whole number a frame, hence the tolerance of 2.
    EXPECT_NEAR(upright - last, 340, 2);
    gunner_level(4);  // a further hit while hit: nothing more
    frame();
    EXPECT_EQ(cockpit_flash_tint(nullptr), 0);
    gunner_level(1);  // repaired
    frame();
    EXPECT_EQ(cockpit_shared.gunner_hit, 0);
    EXPECT_EQ(cockpit().helmet->position.y, upright);
}

TEST_F(CockpitTest, TheGlassCracksWithTheGunnersHitAndIsRestored) {
    graphics_state.config.render_flags = 0xC0;
    graphics_state.supported_render_flags = 0xC0;
    cockpit_shape_reselect = 1;  // the model the display now asks for
    frame();
    frame();
    ASSERT_NE(cockpit_shared.glass_polygons[0], nullptr) << "the glazed model's panes found";
    std::array<std::array<TexturePair, 4>, 3> saved{};
    for (size_t q = 0; q < 3; ++q) {
        // Each pane gets its own first corner, with u at 0, 7 and 14, so a restore that mixed up
        // the panes would show.
        cockpit_shared.glass_polygons[q]->uv[0] = {static_cast<int32_t>(q) * 7, 3};
        saved[q] = cockpit_shared.glass_polygons[q]->uv;
    }
    // The saved copy is overwritten by hand as well, because the repair must bring back these
    // marked values.
    cockpit_shared.glass_saved = saved;
    const auto uv_equal = [](const std::array<TexturePair, 4>& a, const std::array<TexturePair, 4>& b) {
        for (size_t i = 0; i < 4; ++i)
            if (a[i].u != b[i].u || a[i].v != b[i].v) return false;
        return true;
    };
    gunner_level(3);
    frame();
    for (size_t q = 0; q < 3; ++q)
        EXPECT_TRUE(uv_equal(cockpit_shared.glass_polygons[q]->uv, broken_glass_coordinates(q))) << q;
    gunner_level(0);
    frame();
    for (size_t q = 0; q < 3; ++q) EXPECT_TRUE(uv_equal(cockpit_shared.glass_polygons[q]->uv, saved[q])) << q;
}

TEST_F(CockpitTest, TheHelmetTurnsAtMost409In5CsAndStopsOnItsTarget) {
    frame();
    const Symbol* aim = getsym("gun_aim_at");
    const BaseData& at = *base_data(cockpit_);
    const int32_t right[3] = {at.x + 100000, at.y, at.z};  // a quarter turn to the right
    // Five centiseconds allow a turn of 409. The target stands a quarter turn, 16384, to the side,
    // so the limit and not the target decides where the helmet stops.
    frame_delta = 5;
    send3(cockpit_, aim, 1, reinterpret_cast<intptr_t>(right));
    EXPECT_EQ(std::abs(cockpit().helmet_yaw), 409);
    const int32_t ahead[3] = {at.x, at.y, at.z + 100000};
    // The way back is exactly one step of 409. The further sends show that the helmet stays on its
    // target and does not swing past it.
    for (int i = 0; i < 3; ++i) send3(cockpit_, aim, 1, reinterpret_cast<intptr_t>(ahead));
    EXPECT_EQ(cockpit().helmet_yaw, 0);
    send3(cockpit_, aim, 0, 0);  // no target: back to the front
    EXPECT_EQ(cockpit().helmet_yaw, 0);
}

TEST_F(CockpitTest, APunchRunsItsPathOnceAndIsNotRestarted) {
    set_cockpit_gesture(cockpit_);
    // 0 means that no punch is running, so a punch starts at 1, and the first 10 ms frame takes it
    // to 11.
    EXPECT_EQ(cockpit().hand_time, 1);
    frame();
    EXPECT_EQ(cockpit().hand_time, 11);
    ASSERT_NE(cockpit().hand, nullptr);
    send1(cockpit_, getsym("cpg_punch"));
    EXPECT_EQ(cockpit().hand_time, 11) << "a running punch goes on";
    // 150 frames are 1500 ms, longer than the path. Ending at 0 shows that the punch neither loops
    // nor sticks on its last position.
    for (int i = 0; i < 150; ++i) frame();
    EXPECT_EQ(cockpit().hand_time, 0) << "back to 0 at the path's end";
}

TEST_F(CockpitTest, TheRotorFlickersTheSunlightOnlyWhileItTurns) {
    set_sun_colour(0xFFFFFFFF);
    set_sun_direction(16384, 0);  // overhead
    vortak_data(heli_)->rotor_level = 0;
    for (int i = 0; i < 50; ++i) {
        frame();
        EXPECT_EQ(cockpit_shared.brightness, 255);
    }
    // A 40 ms period sampled every 10 ms gives four frames a cycle, and 50 frames run through more
    // than twelve cycles. Both brightness values, full and shaded, must turn up.
    vortak_data(heli_)->rotor_level = 6000;  // a 40 ms period
    std::set<int32_t> seen;
    for (int i = 0; i < 50; ++i) {
        frame();
        seen.insert(cockpit_shared.brightness);
    }
    EXPECT_EQ(seen.size(), 2u);
    // The set is ordered, so its first element is the darker value.
    EXPECT_LT(*seen.begin(), 255);
}

TEST(CockpitFloodTest, NoneBelow200FullFrom250) {
    // The amount rises evenly between the two limits and is rounded down: 225 gives 25 * 255 / 50
    // = 127.5, so 127.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {199, 0}, {200, 0}, {225, 127}, {250, 255}, {255, 255}};
    for (const auto& [intensity, amount] : cases) EXPECT_EQ(flood_light_amount(intensity), amount) << intensity;
}

TEST_F(CockpitTest, TheCompassCardTurnsAboutItsCentre) {
    setup_trig_tables();
    GPolygon card{};
    cockpit_shared.compass_polygon = &card;
    cockpit_shared.compass_centre = {1000, 2000};
    // Corner offsets from the centre, in texture units. Unturned, corner 0 is (1000 - 100, 2000 -
    // 100) = (900, 1900). The quarter turn takes (-100, -100) to (-100, 100), so it lands on (900,
    // 2100), and the opposite corner goes to (1100, 1900).
    cockpit_shared.compass_offsets = {{{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}};
    turn_compass_card(0);
    EXPECT_EQ(card.uv[0].u, 900);
    EXPECT_EQ(card.uv[0].v, 1900);
    turn_compass_card(16384);  // a quarter turn
    EXPECT_EQ(card.uv[0].u, 900);
    EXPECT_EQ(card.uv[0].v, 2100);
    EXPECT_EQ(card.uv[2].u, 1100);
    EXPECT_EQ(card.uv[2].v, 1900);
    // The card is a local of this test, so the shared pointer must be cleared before it goes out
    // of scope.
    cockpit_shared.compass_polygon = nullptr;
}

TEST_F(CockpitTest, RadarMarksOnlyWithAnAlert) {
    recording_driver::install();
    set_view_centre(320, 240);
    set_view_zoom(1.0f);
    frame();
    send1(heli_, getsym("update_viewpos"));  // the eye in the cockpit
    PradarRecord& r = vortak_data(heli_)->radar_display;
    if (r.contacts == nullptr) r.contacts = list_new();
    auto* contact = new PradarContact{};
    contact->layout = 4;
    // The contact sits on the centre of its layout, so its mark falls inside the display.
    contact->x = pradar_layouts[4].centre_x, contact->y = pradar_layouts[4].centre_y;
    list_append(reinterpret_cast<ListItem>(contact), r.contacts);
    // Drops what the set-up above may have drawn, so that only the radar's own calls are counted.
    recording_driver::calls().clear();
    r.alert = 0;
    draw_cockpit_radar();
    EXPECT_TRUE(recording_driver::calls().empty());
    r.alert = 1;
    draw_cockpit_radar();
    EXPECT_EQ(recording_driver::of(recording_driver::Call::POLYGON).size(), 2u) << "the mark and the launch light";
    install_null_driver();
    free_pradar(&r);
}

TEST_F(CockpitTest, TheSnapshotKeepsTheEyeOffsetAndTheOwner) {
    // Set by hand, so the 120 read back comes from the file. The other two offsets are left alone
    // and must come back as the standard ones.
    cockpit().eye_offset[0] = 120;
    FileHandle* out = sfopen(data_path, "cockpit.txt", "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(send2(cockpit_, getsym("save_state"), reinterpret_cast<intptr_t>(out)), cockpit_);
    sfclose(out);
    const int32_t copy = new_object(class_cockpit);
    FileHandle* in = sfopen(data_path, "cockpit.txt", "r");
    char name[32];
    // The record's first token is taken off by the caller; load_state starts reading behind it.
    EXPECT_EQ(sfread_token(in, name, sizeof name), 1);
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    sfclose(in);
    const CockpitData& c = *cockpit_data(copy);
    EXPECT_EQ(c.eye_offset[0], 120);
    EXPECT_EQ(c.eye_offset[1], COCKPIT_EYE_OFFSET[1]);
    EXPECT_EQ(c.eye_offset[2], COCKPIT_EYE_OFFSET[2]);
    EXPECT_EQ(c.owner, heli_);
}

}  // namespace

