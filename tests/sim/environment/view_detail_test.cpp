/*
 * Checks how the height of the viewpoint above the ground, together with the detail, fog and IR
 * settings, selects a record of ring sizes and far clip distance. The fixture writes a generated
 * text file and reads it into view_detail_table, then puts a viewer object over flat ground. A
 * test moves that object or changes a setting, runs a frame and looks at view_detail,
 * graphics_state and terrain, which are globals the tests share. SetUp therefore puts them back to
 * known values before each test, and the file must be read before the first frame.
 */
#include "sim/environment/view_detail.h"

#include <string>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/world.h"
#include "sim/shell/shell_fixture.h"
#include "sim/common/user_config.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/terrain.h"
#include "support/gui_classes.h"
#include "tools/skymake/view_detail_text.h"

namespace {

using shell_test::fatal_exit;
// World units in a metre: a ceiling of 200 m is held as 204800.
constexpr int32_t M = 1024;

// The demo file read from a data directory; a viewer object over a flat
// ground at 0 m filling the terrain window.
class ViewDetail : public shell_test::UserDirFixture {
protected:
    // The file is written and read anew for each test, so one that alters it does not affect the
    // next. The objects and the world are set up before the viewer is made. The ring sizes of 12
    // and the two clip distances are known starting points, which let a test tell an applied
    // record from an untouched value.
    void SetUp() override {
        UserDirFixture::SetUp();
        write(skytext::view_detail_text());
        read_view_detail_file("t_lev_s.dat", data_);
        view_detail = ViewDetailState{};
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.origin_x = terrain.origin_z = 0;
        for (int l = 0; l < 4; ++l) terrain.ring_sizes[l] = 12;
        setup_objects();
        setup_world();
        viewer_ = new_object(class_base);
        set_viewer_object(viewer_);
        place(0);
        getsym("Vortak1")->value = make_int_value(0);  // no player's helicopter
        terrain_detail = 2;
        user_settings[CFG_FOG] = 1;
        ir_view = 0;
        graphics_state.near_distance = 256;
        graphics_state.far_distance = 1 << 20;
    }
    void TearDown() override {
        gui_classes::retire();
        set_viewer_object(0);
        reset_terrain_window();
        UserDirFixture::TearDown();
    }
    void write(const std::string& text) { test_files::write_file(data_file("t_lev_s.dat"), text); }
    // The terrain origin is 0, so 100 spacings along x and z lie inside the window. With the
    // ground at 0 m, the height given is also the height above ground.
    void place(int32_t metres) {
        BaseData* b = base_data(viewer_);
        b->x = b->z = 100 * terrain.spacing;
        b->y = metres * M;
    }
    // One frame: whether the selection applied a record (the ground mesh's
    // forced rebuild is the mark).
    bool frame(int32_t reset = 0) {
        // The mark is cleared first, so a true result can only come from this call.
        ground_mesh.redo_all = false;
        update_view_detail(reset);
        return ground_mesh.redo_all;
    }
    static const skytext::DetailBand& demo(int detail, int band) {
        static const auto blocks = skytext::demo_detail_blocks();
        return blocks[static_cast<size_t>(detail)][static_cast<size_t>(band)];
    }
    int32_t viewer_ = 0;
};

TEST_F(ViewDetail, LevelsBeforeTheFirstSelectionAreTwelve) {
    int32_t a = 0, c = 0;
    get_terrain_levels(&a, nullptr, &c, nullptr);  // absent destinations are skipped
    EXPECT_EQ(a, 12);
    EXPECT_EQ(c, 12);
    int sizes[4] = {};
    get_terrain_levels(sizes);
    for (int s : sizes) EXPECT_EQ(s, 12);
}

TEST_F(ViewDetail, FileFillsBandsAndFogInWorldUnits) {
    // The indexes are section 0, detail 2, band 1. The fog of weather w is kept in section w + 1,
    // which is why section 0 has none.
    const ViewDetailBand& b = view_detail_table[0].levels[2][1];
    EXPECT_EQ(b.ceiling, 200u * M);
    EXPECT_EQ(b.rings[0], 16);
    EXPECT_EQ(b.rings[3], 14);
    EXPECT_EQ(b.far_clip, 6000 * M);
    EXPECT_EQ(view_detail_table[0].fog.far_distance, 0);  // no fog triple in section 0
    for (int w = 0; w < 8; ++w) {
        const skytext::DetailFog& f = skytext::DEMO_FOG[static_cast<size_t>(w)];
        EXPECT_EQ(weather_fog(w).far_distance, f.max_distance * M) << w;
        EXPECT_EQ(weather_fog(w).near_distance, f.min_distance * M) << w;
        EXPECT_EQ(weather_fog(w).density, f.density) << w;
    }
    // A weather number past the eight in the file falls back to weather 0.
    EXPECT_EQ(weather_fog(9).far_distance, weather_fog(0).far_distance);
}

TEST_F(ViewDetail, ClimbingCrossesEachBandOnceAndACeilingStaysLow) {
    struct Step {
        int32_t metres;
        int band;
        bool applied;
    };
    // Ceilings are inclusive: 200 m is 204800 units, equal to the ceiling of band 1, and stays
    // there, while 201 m is 205824 and moves to band 2. The step at 10 m applies nothing because
    // the reset frame has already selected band 0.
    const Step steps[] = {{10, 0, false}, {50, 0, false}, {51, 1, true}, {150, 1, false},
                          {200, 1, false}, {201, 2, true}, {500, 2, false}};
    place(10);
    EXPECT_TRUE(frame(1));  // the first frame of a flight always applies
    for (const Step& s : steps) {
        place(s.metres);
        EXPECT_EQ(frame(), s.applied) << s.metres;
        EXPECT_EQ(view_detail.band, s.band) << s.metres;
        const skytext::DetailBand& d = demo(2, s.band);
        EXPECT_EQ(graphics_state.far_distance, d.far_clip * M) << s.metres;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(view_detail.rings[k], d.rings[static_cast<size_t>(k)]) << s.metres;
            EXPECT_EQ(terrain.ring_sizes[k], d.rings[static_cast<size_t>(k)]) << s.metres;
        }
    }
}

TEST_F(ViewDetail, ChangesThatApplyTheRecordAgain) {
    struct Case {
        const char* what;
        void (*change)();
        int detail;  // block expected afterwards
    };
    const Case cases[] = {
        {"detail 2 to 0", [] { terrain_detail = 0; }, 0},
        {"IR view on", [] { ir_view = 1; }, 2},
        {"fog option off", [] { user_settings[CFG_FOG] = 0; }, 2},
    };
    // 100 m lies between the ceilings of 50 and 200 m, so the band stays 1 and only the changed
    // setting can cause the new selection.
    place(100);
    for (const Case& c : cases) {
        terrain_detail = 2;
        ir_view = 0;
        user_settings[CFG_FOG] = 1;
        frame(1);
        // A frame without changes must do nothing, otherwise the true result after the change
        // would prove nothing.
        ASSERT_FALSE(frame()) << c.what;
        c.change();
        EXPECT_TRUE(frame()) << c.what;
        EXPECT_EQ(view_detail.band, 1) << c.what;
        EXPECT_EQ(graphics_state.far_distance, demo(c.detail, 1).far_clip * M) << c.what;
        EXPECT_EQ(view_detail.rings[0], demo(c.detail, 1).rings[0]) << c.what;
        EXPECT_FALSE(frame()) << c.what;
    }
}

TEST_F(ViewDetail, IrViewOffAgainAppliesTheSameRecord) {
    place(100);
    frame(1);
    ir_view = 1;
    EXPECT_TRUE(frame());
    ir_view = 0;
    EXPECT_TRUE(frame());
    EXPECT_EQ(graphics_state.far_distance, demo(2, 1).far_clip * M);
}

// A height of -5 m is under the 50 m ceiling of band 0, yet must not select it.
TEST_F(ViewDetail, BelowTheGroundIsTheHighestBand) {
    place(-5);
    frame(1);
    EXPECT_EQ(view_detail.band, 3);
}

TEST_F(ViewDetail, ResetStartsFromMediumAndAppliesAnew) {
    place(100);
    frame(1);
    terrain_detail = 1;
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    // Nothing has changed since the last frame, so only the reset can make this one apply.
    EXPECT_TRUE(frame(1));  // band forgotten
    EXPECT_EQ(view_detail.detail, 1);
}

TEST_F(ViewDetail, NoGroundChangesNothingAndTheNextFrameAppliesAgain) {
    place(100);
    frame(1);
    const int32_t clip = graphics_state.far_distance;
    base_data(viewer_)->x = -10 * terrain.spacing;  // outside the window
    terrain_detail = 0;
    EXPECT_FALSE(frame());
    // Band -1 means that none is selected. It differs from any real band, so the first frame back
    // over ground applies a record. Detail goes to 1, neither the earlier 2 nor the requested 0,
    // and the clip distance keeps its last value.
    EXPECT_EQ(view_detail.band, -1);
    EXPECT_EQ(view_detail.detail, 1);
    EXPECT_EQ(graphics_state.far_distance, clip);
    place(100);
    EXPECT_TRUE(frame());
    EXPECT_EQ(graphics_state.far_distance, demo(0, 1).far_clip * M);
}

TEST_F(ViewDetail, PlayerHelicopterComesBeforeTheViewpoint) {
    const int32_t heli = new_object(class_base);
    base_data(heli)->x = base_data(heli)->z = 100 * terrain.spacing;
    // At 600 m the helicopter gives band 2, while the viewer at 10 m would give band 0, so the
    // band shows which object was used.
    base_data(heli)->y = 600 * M;
    place(10);
    getsym("Vortak1")->value = make_object_value(heli);
    frame(1);
    EXPECT_EQ(view_detail.band, 2);
    getsym("Vortak1")->value = make_int_value(0);
}

TEST_F(ViewDetail, NoViewerIsFatal) {
    set_viewer_object(0);
    // The exit happens in a child process, so the test program itself carries on.
    EXPECT_EXIT(update_view_detail(1), fatal_exit, "cannot access view id <viewer>");
}

TEST_F(ViewDetail, RefusedRingsStillBecomeTheCurrentSizes) {
    auto blocks = skytext::demo_detail_blocks();
    // Detail 2, band 0 is the record selected at 10 m. The terrain keeps the 12 from SetUp while
    // view_detail takes the 60, so the two can differ after a refusal.
    blocks[2][0].rings = {12, 12, 12, 60};  // far outside the terrain window
    write(skytext::view_detail_text(blocks));
    read_view_detail_file("t_lev_s.dat", data_);
    place(10);
    frame(1);
    EXPECT_EQ(view_detail.rings[3], 60);
    EXPECT_EQ(terrain.ring_sizes[3], 12);
}

TEST_F(ViewDetail, MalformedFilesAreFatal) {
    struct Case {
        const char* from;
        const char* to;
        // Matched as a regular expression against the error output, where parentheses would form a
        // group. The fog density case therefore stops before its keyword.
        const char* message;
    };
    const std::string good = skytext::view_detail_text();
    // The range cases sit just past a limit: 4194304 m times 1024 is 2^32, and 2097152 m times
    // 1024 is 2^31. A fog distance of 2097151 m would still fit in 32 signed bits, but is over the
    // fog limit of 100000 m.
    const Case cases[] = {
        {"\"Low_Detail\"", "\"Medium_Detail\"", "Found <Medium_Detail> not <Low_Detail> when reading file <t_lev_s.dat>"},
        {"\"NonFogCapable\"", "\"nonfogcapable\"", "Found <nonfogcapable> not <NonFogCapable>"},
        {"\"MaxFogDistance:\" 6000\n\"MinFogDistance:\" 3000", "\"MinFogDistance:\" 3000\n\"MaxFogDistance:\" 6000",
         "Found <MinFogDistance:> not <MaxFogDistance:>"},
        {"\"Ht_ceiling:\" 50", "\"Ht_ceiling:\" fifty", "Bad number after <Ht_ceiling:> in file <t_lev_s.dat>"},
        {"\"Ht_ceiling:\" 50", "\"Ht_ceiling:\" 4194304", "Value out of range after <Ht_ceiling:>"},
        {"\"Far_Clip:\" 3000", "\"Far_Clip:\" 2097152", "Value out of range after <Far_Clip:>"},
        {"\"A:\" 12", "\"A:\" 65536", "Value out of range after <A:>"},
        {"\"A:\" 12", "\"A:\" -1", "Value out of range after <A:>"},
        {"\"Fog Density (0 max, 255 min):\" 200", "\"Fog Density (0 max, 255 min):\" 256", "Value out of range"},
        {"\"MaxFogDistance:\" 6000", "\"MaxFogDistance:\" 100001",
         "Value out of range after <MaxFogDistance:> in file <t_lev_s.dat>"},
        {"\"MinFogDistance:\" 3000", "\"MinFogDistance:\" 100001", "Value out of range after <MinFogDistance:>"},
        {"\"MaxFogDistance:\" 6000", "\"MaxFogDistance:\" 2097151", "Value out of range after <MaxFogDistance:>"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        // Only the first match is replaced, so each case has a single fault in an otherwise good
        // file.
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        write(text);
        EXPECT_EXIT(read_view_detail_file("t_lev_s.dat", data_), fatal_exit, c.message) << c.to;
    }
    write(good.substr(0, good.size() / 2));
    EXPECT_EXIT(read_view_detail_file("t_lev_s.dat", data_), fatal_exit, "when reading file <t_lev_s.dat>");
    EXPECT_EXIT(read_view_detail_file("t_lev_h.dat", data_), fatal_exit, "cannot open file <t_lev_h.dat>");
}

TEST_F(ViewDetail, LargestValuesInRangeAreKept) {
    std::string text = skytext::view_detail_text();
    // The lengths 16 here and 22 below are those of the searched strings and must change with
    // them. 4194303 m is 4294966272 units, which fits only an unsigned 32-bit ceiling.
    text.replace(text.find("\"Ht_ceiling:\" 50"), 16, "\"Ht_ceiling:\" 4194303");
    write(text);
    read_view_detail_file("t_lev_s.dat", data_);
    EXPECT_EQ(view_detail_table[0].levels[0][0].ceiling, 4194303u * M);
    text.replace(text.find("\"MaxFogDistance:\" 6000"), 22, "\"MaxFogDistance:\" 100000");
    write(text);
    read_view_detail_file("t_lev_s.dat", data_);
    EXPECT_EQ(view_detail_table[1].fog.far_distance, 100000 * M);
}

}  // namespace
