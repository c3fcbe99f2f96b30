// The map picture: its data file and the refusals, composition through a
// recording tile loader, scrolling, centring, zooming with its markers and
// scale picture, the map window, switching maps and the picture before its
// first composition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#define WIDGET_TEST_WITH_GAME  // the game supplies its drivers and main window
#include "dunmoss/files/fileio.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/widget_fixture.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/game_setup.h"
#include "sim/missions/mplangui_placeholder.h"
#include "sim/screens/scrollbmp.h"
#include "tools/plannermake/planner_data.h"

namespace {

// A fatal case runs in a child process that has to end with this code, so the test's own process
// goes on to the next case.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// Loads and frees share one log, so their order can be checked too. The vector is never deleted,
// which keeps it valid for a free that comes late, at program exit.
std::vector<std::string>& loads() {
    static auto* names = new std::vector<std::string>;
    return *names;
}

// Whatever the name, the result is a new 256 by 256 surface, so the tests need no tile pictures
// and only the requested names matter.
sSurface* record_load(FilePath*, const char* name) {
    loads().push_back(name);
    return create_surface(0, 256, 256, 0, 0, nullptr, nullptr);
}
void record_free(sSurface* surface) {
    loads().push_back("free");
    destroy_surface(surface);
}

// The global load and free hooks point at the recorders during each test. Both data files are
// written before a widget is loaded, because a Scrollbmp reads its :MapData file while its
// definition is being loaded.
class ScrollbmpTest : public gui_test::WidgetTest {
protected:
    void SetUp() override {
        gui_classes::retire({class_scrollbmp, class_mplangui});
        WidgetTest::SetUp();
        ASSERT_EQ(init_Scrollbmp_class(), 1);
        ASSERT_EQ(init_MplanGUI_class(), 1);
        std::filesystem::create_directories(dir.path() / "data");
        data_path = fileio_new_path("data", path->roots.front());
        write_map("mapcol.dat", planner_data::map_data_text(planner_data::AREAS[0]));
        write_map("maprus.dat", planner_data::map_data_text(planner_data::AREAS[1]));
        map_picture_load = record_load;
        map_picture_free = record_free;
        loads().clear();
        mission_type = 9;
    }
    void TearDown() override {
        map_picture_load = saved_load;
        map_picture_free = saved_free;
        fileio_free_path(data_path);
        data_path = nullptr;
        WidgetTest::TearDown();
    }
    void write_map(const char* name, const std::string& text) {
        test_files::write_file(dir.path() / "data" / name, text);
    }
    // The planner's map on its screen with five markers (level 5 first),
    // the scale picture and the easy-map picture.
    int32_t load_map(const std::string& keys = ":Easymap 460 37 128 128 m5 m4 m3 m2 m1") {
        load("MplanGUI screen (:area 0 0 640 480)\n"
             "sRegion m1 (:parent screen :area 460 37 128 128 :active_area)\n"
             "sRegion m2 (:parent screen :area 460 37 64 64 :active_area :disabled)\n"
             "sRegion m3 (:parent screen :area 460 37 32 32 :active_area :disabled)\n"
             "sRegion m4 (:parent screen :area 460 37 16 16 :active_area :disabled)\n"
             "sRegion m5 (:parent screen :area 460 37 8 8 :active_area :disabled)\n"
             "Bitmap scalebmp (:area 0 0 128 20 :file scalec1.sur)\n"
             "Bitmap easymapbmp (:area 0 0 128 128 :file c128.sur)\n"
             "sRegion mapregion (:parent screen :area 35 37 400 400 :graphic Scrollbmp map (:area 0 0 400 400 "
             ":Screen screen :MapData mapcol.dat " + keys + "))\n");
        // Drops whatever the definitions themselves loaded, so a test sees just its own tile
        // loads.
        loads().clear();
        return named("map");
    }
    ScrollbmpData* map() { return scrollbmp_data(named("map")); }
    // Writes the view directly, without composing or moving markers. The size has to belong to the
    // level: 400 at level 1, then 256, 128, 64 and 32 for levels 2 to 5.
    void set_view(int32_t zoom, int32_t x, int32_t y, int32_t size) {
        ScrollbmpData* s = map();
        s->zoom = zoom;
        s->view_x = x;
        s->view_y = y;
        s->view_width = s->view_height = size;
        s->centre_x = x + size / 2;
        s->centre_y = y + size / 2;
    }
    // The screen counts its icon drawings, and the tests use that count as the sign that the map
    // was redrawn.
    int32_t icons() { return mplangui_data(named("screen"))->draw_icons_calls; }
    std::string file_of(const char* name) { return *graphic_data(named(name))->file; }
    bool enabled(const char* name) { return (region(name)->gui.gui_flags & GUI_ENABLED) != 0; }
    void centre(int32_t x, int32_t y) {
        const int32_t point[2] = {x, y};
        send2(named("map"), getsym("centre"), reinterpret_cast<intptr_t>(point));
    }

    // Initialised when the fixture is constructed, before SetUp changes the hooks, so these keep
    // the real functions for TearDown.
    MapPictureLoad saved_load = map_picture_load;
    MapPictureFree saved_free = map_picture_free;
};

TEST_F(ScrollbmpTest, ReadsTheMapDataFile) {
    load_map();
    const ScrollbmpData* s = map();
    ASSERT_NE(s->map, nullptr);
    EXPECT_EQ(s->map->tiles, (std::vector<std::string>{"mc00", "mc01", "mc10", "mc11"}));
    EXPECT_EQ(s->map->max_zoom, 5);
    EXPECT_EQ(s->map->window.x, 35);
    EXPECT_EQ(s->map->window.width, 400);
    EXPECT_EQ(s->zoom, 1);
    // At level 1 the view size is the 400 of the window, although the map is 512 pixels wide; the
    // centre is still half of 512.
    EXPECT_EQ(s->view_width, 400);
    EXPECT_EQ(s->centre_x, 256);
    EXPECT_EQ(s->centre_y, 256);
    EXPECT_EQ(s->composed, nullptr);
    EXPECT_EQ(file_of("map"), "mc_ov.sur");
    EXPECT_EQ(s->markers[0], named("m5"));
    EXPECT_EQ(s->markers[4], named("m1"));
}

TEST_F(ScrollbmpTest, MapDataOutsideTheModelIsRefused) {
    const std::string four = "\"a\" \"b\" \"c\" \"d\"\n";
    std::string many;
    for (int k = 0; k < 110; ++k) many += "\"t\" ";
    // The file order is columns, rows, tile width, tile height, tile names, maximum zoom, window
    // and overview name. 11 by 10 makes 110 tiles, over the limit of 100, with enough names to
    // rule out another complaint. At maximum zoom 5 the view is a sixteenth of the map, so a
    // single 8-pixel tile would give half a pixel, while the 16 of the edge case further down
    // gives exactly one. With only two names, the number 5 stands where the third is expected.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"11 10 8 8 " + many + "5 0 0 10 10 \"o\"", "more than 100 tiles"},
        {"2 2 256 256 " + four + "0 0 0 10 10 \"o\"", "a maximum zoom outside 1..5"},
        {"2 2 256 256 " + four + "6 0 0 10 10 \"o\"", "a maximum zoom outside 1..5"},
        {"0 2 256 256 5 0 0 10 10 \"o\"", "a grid size below 1"},
        {"2 2 0 256 " + four + "5 0 0 10 10 \"o\"", "a tile size below 1"},
        {"2 2 256 -4 " + four + "5 0 0 10 10 \"o\"", "a tile size below 1"},
        {"1 1 8 8 \"a\" 5 0 0 10 10 \"o\"", "a deepest view under one pixel"},
        {"2 2 256 256 \"a\" \"b\" 5 0 0 10 10 \"o\"", "a tile name missing or too long"},
        {"2 2 256 256 " + four + "5 0 0 10", "no map window"},
        {"2 2 256 256 " + four + "5 0 0 10 10", "the overview name missing or too long"},
        {"2 2", "no tile width"},
    };
    for (const auto& c : cases) {
        write_map("bad.dat", c.text);
        MapData out;
        EXPECT_EXIT(read_map_data(data_path, "bad.dat", &out), fatal_exit,
                    std::string("Scrolling bitmap data file <bad.dat>: ") + c.message)
            << c.text.substr(0, 40);
    }
    MapData out;
    EXPECT_EXIT(read_map_data(data_path, "absent.dat", &out), fatal_exit,
                "Unable to open scrolling bitmap data file <absent.dat>");
    // Deepest view of exactly one pixel, and a name longer than the old field, kept whole.
    const std::string long_name(40, 'n');
    write_map("edge.dat", "1 1 16 16 \"" + long_name + "\" 5 0 0 10 10 \"o\"");
    // Runs in the test process itself, so a refusal here would end the whole program instead of
    // failing one check.
    read_map_data(data_path, "edge.dat", &out);
    EXPECT_EQ(out.tiles.front(), long_name);
}

TEST_F(ScrollbmpTest, TheKeysItNeedsAreFatalWhenMissing) {
    EXPECT_EXIT(load("Scrollbmp a (:area 0 0 10 10 :MapData mapcol.dat)"), fatal_exit,
                "scrolling_bitmap_fd_read: need to know parent screen");
    EXPECT_EXIT(load("Scrollbmp a (:area 0 0 10 10 :Screen x)"), fatal_exit,
                "Every scrolling bitmap must have a mapdata file");
}

TEST_F(ScrollbmpTest, CompositionLoadsTheTilesUnderTheView) {
    load_map();
    // Tile names end in row and column, and a tile covers 256 pixels. A view from x 300 to 428 and
    // y 20 to 148 lies in row 0, column 1: mc01. From 200 to 328 both ways it crosses both borders
    // and needs all four. Every name is followed by its free, so one tile is held at a time. Level
    // 1 uses the overview picture alone.
    const struct {
        int32_t zoom, x, y, size;
        std::vector<std::string> loaded;
    } cases[] = {
        {1, 0, 0, 400, {"mc_ov.sur", "free"}},
        {3, 10, 10, 128, {"mc00.sur", "free"}},
        {3, 128, 128, 128, {"mc00.sur", "free"}},  // touching the tile's far edges: inside
        {3, 300, 20, 128, {"mc01.sur", "free"}},
        {3, 200, 200, 128, {"mc00.sur", "free", "mc01.sur", "free", "mc10.sur", "free", "mc11.sur", "free"}},
        {2, 200, 20, 256, {"mc00.sur", "free", "mc01.sur", "free", "mc10.sur", "free", "mc11.sur", "free"}},
        {3, 450, 20, 128, {"mc01.sur", "free"}},   // the part beyond the grid stays blank
        {3, -64, 20, 128, {"mc00.sur", "free"}},
    };
    for (const auto& c : cases) {
        set_view(c.zoom, c.x, c.y, c.size);
        loads().clear();
        compose_map_view(named("map"));
        EXPECT_EQ(loads(), c.loaded) << c.zoom << " " << c.x << "," << c.y;
        ASSERT_NE(map()->composed, nullptr);
        // The composed picture has the window's width whatever the view size, so smaller views are
        // enlarged.
        EXPECT_EQ(map()->composed->width, 400);
    }
}

TEST_F(ScrollbmpTest, ScrollingStopsAtTheEdgesWithTheCentreInTheView) {
    load_map();
    set_view(2, 0, 100, 256);
    // A step is a quarter of the view, 64 here: 100 goes to 36, then to 0, and stays there. The
    // stopped scroll still redraws, hence three icon drawings.
    for (int k = 0; k < 3; ++k) send2(named("map"), getsym("scroll"), 0);
    EXPECT_EQ(map()->view_y, 0);
    EXPECT_EQ(map()->centre_y, 128);
    EXPECT_EQ(icons(), 3);
    // Directions are 0 up, 1 down, 2 left and 3 right. The view covers 256 of the 512 map pixels,
    // so its corner stops at 256.
    const struct {
        int32_t direction, x, y;
    } cases[] = {{3, 64, 0},    {3, 128, 0},   {3, 192, 0},   {3, 256, 0},   {3, 256, 0},
                 {1, 256, 64},  {1, 256, 128}, {1, 256, 192}, {1, 256, 256}, {2, 192, 256},
                 {2, 128, 256}, {2, 64, 256},  {2, 0, 256},   {0, 0, 192}};
    for (const auto& c : cases) {
        send2(named("map"), getsym("scroll"), c.direction);
        EXPECT_EQ(map()->view_x, c.x) << c.direction;
        EXPECT_EQ(map()->view_y, c.y) << c.direction;
        EXPECT_EQ(map()->centre_x, map()->view_x + 128);
        EXPECT_EQ(map()->centre_y, map()->view_y + 128);
    }
    // The level's marker follows the view: level 2 is the fourth.
    EXPECT_EQ(region("m2")->area.x, 460 + 128 * 0 / 512);
    // The easy map shows 512 map pixels in 128, so a view at y 192 puts the marker at 37 + 48 =
    // 85.
    EXPECT_EQ(region("m2")->area.y, 37 + 128 * 192 / 512);
}

TEST_F(ScrollbmpTest, AtLevelOneScrollDoesNothingAndCentreShowsTheWholeMap) {
    load_map();
    // An offset that centring would not produce at level 1, so the test can tell an untouched view
    // after the scroll from one put back to 0, 0 by the centring.
    set_view(1, 30, 40, 400);
    send2(named("map"), getsym("scroll"), 1);
    EXPECT_EQ(map()->view_y, 40);
    EXPECT_EQ(icons(), 0);
    EXPECT_TRUE(loads().empty());
    centre(500, 100);
    EXPECT_EQ(map()->view_x, 0);
    EXPECT_EQ(map()->view_y, 0);
    EXPECT_EQ(map()->centre_x, 256);
    EXPECT_EQ(map()->centre_y, 256);
}

TEST_F(ScrollbmpTest, CentringConvertsFromTheEasyMapAndKeepsTheViewOnTheMap) {
    load_map();
    // One easy-map pixel is four map pixels. Offset 64 is map position 256, and less half the
    // view, 64, that gives 192. Offset 0 would give -64 and is held at 0; offset 127 is 508, would
    // give 444 and is held at 383, one pixel short of the far edge.
    const struct {
        int32_t ox, oy;   // on the easy map
        int32_t vx, vy;   // the view after
    } cases[] = {{460 + 64, 37 + 64, 256 - 64, 256 - 64},   // the middle
                 {460, 37, 0, 0},                            // off the top-left edge
                 {460 + 127, 37 + 127, 512 - 128 - 1, 512 - 128 - 1}};
    for (const auto& c : cases) {
        set_view(3, 0, 0, 128);
        centre(c.ox, c.oy);
        EXPECT_EQ(map()->view_x, c.vx) << c.ox;
        EXPECT_EQ(map()->view_y, c.vy) << c.oy;
    }
}

TEST_F(ScrollbmpTest, WithoutAnEasyMapCentreWorksOnMapPositionsAndNoMarkerMoves) {
    load_map("");
    set_view(3, 0, 0, 128);
    const GuiRect before = region("m3")->area;
    // With no easy map the point is already a map position: 300 less half the view of 128 gives
    // 236.
    centre(300, 200);
    EXPECT_EQ(map()->centre_x, 300);
    EXPECT_EQ(map()->view_x, 300 - 64);
    EXPECT_EQ(map()->view_y, 200 - 64);
    send2(named("map"), getsym("zoom"), 2);
    EXPECT_EQ(map()->zoom, 4);
    EXPECT_TRUE(gui_same_rect(region("m3")->area, before));
}

TEST_F(ScrollbmpTest, ZoomStepsMarkersAndScalePictures) {
    load_map();
    // Kind 2 zooms in and 3 zooms out. From level 2 the view halves with each level, from 256 down
    // to 32.
    const struct {
        int32_t kind;
        int32_t zoom, view;
        const char* marker_on;
        const char* scale;
    } steps[] = {
        {3, 1, 400, "m1", "scalec1.sur"},  // out at level 1: nothing
        {2, 2, 256, "m2", "scalec2.sur"}, {2, 3, 128, "m3", "scalec3.sur"}, {2, 4, 64, "m4", "scalec4.sur"},
        {2, 5, 32, "m5", "scalec5.sur"},
        {2, 5, 32, "m5", "scalec5.sur"},  // in at the maximum: nothing
        {3, 4, 64, "m4", "scalec4.sur"}, {3, 3, 128, "m3", "scalec3.sur"}, {3, 2, 256, "m2", "scalec2.sur"},
        {3, 1, 400, "m1", "scalec1.sur"},
    };
    int32_t last_icons = icons();
    for (const auto& s : steps) {
        // Taken before the message, while zoom still holds the old level; icons may be drawn again
        // only when the level changes.
        const bool changes = map()->zoom != s.zoom;
        send2(named("map"), getsym("zoom"), s.kind);
        EXPECT_EQ(map()->zoom, s.zoom);
        EXPECT_EQ(map()->view_width, s.view) << s.zoom;
        EXPECT_EQ(map()->view_height, s.view) << s.zoom;
        for (const char* m : {"m1", "m2", "m3", "m4", "m5"}) {
            EXPECT_EQ(enabled(m), std::string(m) == s.marker_on) << "level " << s.zoom << " " << m;
        }
        EXPECT_EQ(file_of("scalebmp"), s.scale);
        EXPECT_EQ(icons() > last_icons, changes) << s.zoom;
        last_icons = icons();
    }
    // The set of scale pictures follows the mission type at the moment of the zoom, without
    // reloading the map.
    mission_type = 11;
    send2(named("map"), getsym("zoom"), 2);
    EXPECT_EQ(file_of("scalebmp"), "scaler2.sur");
}

TEST_F(ScrollbmpTest, ZoomAtTheMouseCentresOnThePointUnderIt) {
    load_map();
    const int32_t mouse = new_object(class_mouse);
    send2(manager, gui_msg.dbattach, mouse);
    send1(mouse, getsym("GUI_update_event"));  // the first cleans the mouse
    // The point is 100, 300 inside the 400-pixel window; times 512 / 400 that is map 128, 384. The
    // view's top would be 384 - 128 = 256 but is held at 255, so the centre ends at 383 instead of
    // 384.
    GuiEvent move{512, 35 + 100, 37 + 300, 0};
    send2(mouse, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&move));
    send1(mouse, getsym("GUI_update_event"));
    send2(named("map"), getsym("zoom"), 0);
    // From level 1: the point under the mouse is map (128, 384); the view of
    // 256 around it, kept a pixel inside the far edge.
    EXPECT_EQ(map()->zoom, 2);
    EXPECT_EQ(map()->view_x, 0);
    EXPECT_EQ(map()->view_y, 512 - 256 - 1);
    EXPECT_EQ(map()->centre_y, 512 - 128 - 1);
}

TEST_F(ScrollbmpTest, TheMapWindowAtLevelsOneAndThree) {
    load_map();
    ASSERT_NE(map(), nullptr);
    GuiRect rect{};
    sSurface record{};
    set_view(1, 0, 0, 400);
    compose_map_view(named("map"));
    EXPECT_EQ(send3(named("map"), getsym("zoom_area"), reinterpret_cast<intptr_t>(&rect),
                    reinterpret_cast<intptr_t>(&record)),
              named("map"));
    EXPECT_TRUE(gui_same_rect(rect, GuiRect{35, 37, 400, 400}));
    EXPECT_EQ(record.width, 400);
    // The 512 map is scaled to the 400 window: the view of 128 becomes 100 wide, and x is 35 + 100
    // = 135. Vertically the view is measured from the bottom: 64 becomes 50, and 37 + 400 - 50 -
    // 100 = 287.
    set_view(3, 128, 64, 128);
    send3(named("map"), getsym("zoom_area"), reinterpret_cast<intptr_t>(&rect), reinterpret_cast<intptr_t>(&record));
    EXPECT_TRUE(gui_same_rect(rect, GuiRect{135, 287, 100, 100})) << rect.x << " " << rect.y;
}

TEST_F(ScrollbmpTest, SwitchingMapsByGameType) {
    load_map();
    const struct {
        int32_t type;
        const char* first_tile;
        const char* easy;
    } cases[] = {{11, "mr00", "r128.sur"}, {9, "mc00", "c128.sur"}, {24, "mc00", "c128.sur"}, {15, "mr00", "r128.sur"},
                 {30, "mc00", "c128.sur"}};
    for (const auto& c : cases) {
        // Zoomed in before each switch, so that the return to level 1 is visible.
        set_view(3, 100, 100, 128);
        mission_type = c.type;
        send1(named("map"), getsym("switch_map"));
        EXPECT_EQ(map()->map->tiles.front(), c.first_tile) << c.type;
        EXPECT_EQ(file_of("easymapbmp"), c.easy) << c.type;
        EXPECT_EQ(map()->zoom, 1);
        EXPECT_EQ(map()->view_width, 400);
        EXPECT_EQ(map()->centre_x, 256);
    }
    mission_type = 10;
    EXPECT_EXIT(send1(named("map"), getsym("switch_map")), fatal_exit,
                "ScrBitmap: switch_the_bitmap :Middle East not supported!");
}

TEST_F(ScrollbmpTest, NothingIsDrawnBeforeTheFirstComposition) {
    load_map();
    sSurface* target = create_surface(0, 640, 480, 0, 0, nullptr, nullptr);
    UpdatePart part{named("mapregion"), 0, 0, 400, 400, 35, 37, 0, 0};
    // Before the first composition the message still returns 1 but draws no icons; with a null
    // surface it returns 0.
    EXPECT_EQ(send3(named("map"), gui_msg.GUI_set_surface, reinterpret_cast<intptr_t>(target),
                    reinterpret_cast<intptr_t>(&part)),
              1);
    EXPECT_EQ(icons(), 0);
    EXPECT_EQ(send3(named("map"), gui_msg.GUI_set_surface, 0, reinterpret_cast<intptr_t>(&part)), 0);
    send3(named("map"), getsym("map_draw2d"), 0, 0);
    // Counted after map_draw2d, so that the one added drawing belongs to GUI_set_surface.
    const int32_t before = icons();
    EXPECT_EQ(send3(named("map"), gui_msg.GUI_set_surface, reinterpret_cast<intptr_t>(target),
                    reinterpret_cast<intptr_t>(&part)),
              1);
    EXPECT_EQ(icons(), before + 1);
    destroy_surface(target);
}

TEST_F(ScrollbmpTest, AMapTallerOrWiderThanSquareNeverReadsOutsideItsGrid) {
    // Replaces the file from SetUp before load_map reads it. Two tiles side by side make a map of
    // 512 by 256, so a view of 256 already takes the full height and scrolling down has nowhere to
    // go.
    write_map("mapcol.dat", "2 1 256 256 \"w0\" \"w1\" 5 35 37 400 400 \"wide_ov\"");
    load_map();
    set_view(2, 0, 0, 256);
    for (const int32_t direction : {1, 1, 3, 3}) send2(named("map"), getsym("scroll"), direction);
    centre(460 + 100, 37 + 120);
    for (const std::string& name : loads()) EXPECT_TRUE(name == "w0.sur" || name == "w1.sur" || name == "free") << name;
    // An empty log would pass the loop above without a single name being checked.
    EXPECT_FALSE(loads().empty());
}

}  // namespace
