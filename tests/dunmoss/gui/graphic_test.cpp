// Graphic users and redraw countdowns, the path cache, sounds
// that end, and fonts: glyph caches and word wrap.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dunmoss/graphics/font.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/sound/sstage_local.h"
#include "gui_fixture.h"
#include "platform/audio_double.h"
#include "platform/wav.h"
#include "support/graphics.h"
#include "tools/fontbuild/ufn_writer.h"

namespace {

using gui_test::GuiTest;
using gui_test::received;

TEST_F(GuiTest, GraphicUsersAndCountdowns) {
    // With page flipping on, a picture has to be drawn once more for the other buffer, which is
    // the 1 the countdowns below start from.
    graphics_state.page_flipping = 1;
    load("Graphic g (:area 0 0 4 4)\nProbe a (:area 0 0 4 4 :graphic g)\nProbe b (:area 0 0 4 4 :graphic g)");
    const int32_t g = named("g"), a = named("a"), b = named("b");
    const auto update = [&](int32_t user) { return send2(g, gui_msg.GUI_graphic_update, user); };
    send1(a, gui_msg.GUI_enter);
    send1(b, gui_msg.GUI_enter);
    EXPECT_EQ(update(a), 1);  // the extra buffer count, counted down
    EXPECT_EQ(update(a), 0);
    EXPECT_EQ(update(99), 0);  // not a user
    // A reset with a user's id leaves the other user's countdown alone, so a stays at 0. The reset
    // with 0 further down names no user and restarts a as well.
    send2(g, gui_msg.GUI_reset_draw, b);
    EXPECT_EQ(update(a), 0);
    EXPECT_EQ(update(b), 1);
    send2(g, gui_msg.GUI_reset_draw, 0);
    EXPECT_EQ(update(a), 1);
    // The reply tells whether the picture has no users left, so the call with 0, which names no
    // user, also answers 1 once both are gone.
    EXPECT_EQ(send2(g, gui_msg.GUI_graphic_free, a), 0);  // b still shows it
    EXPECT_EQ(send2(g, gui_msg.GUI_graphic_free, b), 1);  // the last user let go
    EXPECT_EQ(send2(g, gui_msg.GUI_graphic_free, 0), 1);
}

TEST_F(GuiTest, PathCacheCountsItsUsers) {
    std::filesystem::create_directories(dir.path() / "pics");
    std::filesystem::create_directories(dir.path() / "other");
    FileRoot* root = path->roots[0];
    FilePath* first = graphic_path_get("pics", root, 0);
    FilePath* second = graphic_path_get("pics", root, 0);
    ASSERT_NE(first, nullptr);
    // The same name and root give the same pointer, and the count is now 2. The release, get and
    // two releases below take it through 1, 2 and 1 to 0.
    EXPECT_EQ(first, second);
    EXPECT_NE(graphic_path_get("other", root, 0), first);
    graphic_path_release(first);
    EXPECT_EQ(graphic_path_get("pics", root, 0), first);  // still cached: count 2 again
    graphic_path_release(first);
    graphic_path_release(first);  // freed now
    EXPECT_EQ(graphic_path_get(nullptr, nullptr, 0), nullptr);
}

TEST_F(GuiTest, ASoundPlayedTwiceEndsTwice) {
    audio_double_reset();
    sstage_reset();
    ASSERT_EQ(sstage_init(), 1);
    ASSERT_EQ(sstage_open(), 1);
    const std::vector<int16_t> samples(400, 300);
    const std::vector<uint8_t> wav = wav_make_pcm16(samples.data(), samples.size(), 1, 11025);
    test_files::write_file(dir.path() / "gui" / "click.wav", std::string(wav.begin(), wav.end()));
    gui_sounds_dir = path;
    load("Sound s (:file click.wav)\nProbe r (:area 0 0 1 1 :Sound_end 1 0 ping r)");
    const int32_t s = named("s"), r = named("r");
    EXPECT_EQ(send2(s, gui_msg.GUI_play, r), 1);
    EXPECT_EQ(send2(s, gui_msg.GUI_play, r), 1);
    EXPECT_EQ(list_count(mgr()->db.active), 1);
    sstage_update_replay();
    // The test does not know which channels the two plays took, so it ends channels 0 to 7.
    for (int ch = 0; ch < 8; ++ch) audio_double_finish(ch);
    // The stage has to notice the finished channels first. The manager's update then passes the
    // ends on to r, one per play, and the active list empties.
    sstage_update_replay();
    send1(manager, gui_msg.update);
    EXPECT_EQ(received().size(), 2U);
    EXPECT_EQ(list_count(mgr()->db.active), 0);
    delete_object(s);
    sstage_close();
    sstage_reset();
}

// A recording glyph drawer: where each character was drawn.
struct Drawn {
    int x, y;
    char code;
};
std::vector<Drawn>& drawn() {
    static auto* log = new std::vector<Drawn>;
    return *log;
}
// Replies with the advance, glyph width plus spacing, so that text can be laid out although
// nothing is drawn. A code without a glyph advances by 0.
int record_glyph(sFont* font, int x, int y, int code, const sColour*) {
    drawn().push_back({x, y, static_cast<char>(code)});
    return font_glyph(font, code) != nullptr ? font_glyph(font, code)->width + font->char_spacing : 0;
}

// Adds a screen in memory and a font file, small.ufn, to the GUI fixture. The glyph log outlives a
// single test, so SetUp also clears it.
class FontTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        test_graphics::setup_memory_screen(640, 480);
        ufn::Font font;
        // Codes 32 to 126 are the printable ASCII characters. Each glyph is 4 wide and 6 high, and
        // its 24 bytes are one per pixel.
        for (int code = 32; code < 127; ++code) {
            font.glyphs.push_back(ufn::glyph_1bit(static_cast<uint16_t>(code), 4, 6, 0, std::vector<uint8_t>(24, 1)));
        }
        ASSERT_TRUE(ufn::write_file((dir.path() / "gui" / "small.ufn").string(), font));
        gui_fonts_dir = path;
        drawn().clear();
    }
};

TEST_F(FontTest, CacheSizes) {
    struct Case {
        const char* keys;
        size_t slots;
    };
    // Without a number :cache gives 256 slots, which is also the ceiling, as 1000 shows. A font
    // with no cache counts as 0 slots in the check below.
    const std::vector<Case> cases = {{":cache", 256}, {":cache 0", 0}, {":cache 1000", 256}, {":cache 12", 12}, {"", 0}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(n++);
        load("Font " + name + " (:file small " + c.keys + ")", (name + ".gui").c_str());
        sFontEntry* entry = find_font("small");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->font->cache != nullptr ? entry->font->cache->slots.size() : 0U, c.slots) << c.keys;
        delete_object(named(name.c_str()));  // frees the cache and the font
    }
    EXPECT_EXIT(load("Font bad (:file missing)", "bad.gui"), ::testing::ExitedWithCode(1),
                "Font object 'bad' could not find font file 'missing'");
}

TEST_F(FontTest, WordWrap) {
    load("Font f (:file small :wrap)");
    sFontEntry* entry = find_font("small");
    set_glyph_drawer(entry->font, record_glyph);
    GuiRect area{0, 0, 40, 20};  // ten characters of 4 pixels
    // The text starts at x 100 in an area 40 wide, hence the right edge at 140. The record points
    // to area, so both must live through the call.
    GuiTextRecord record{"abcdef ghijkl mnopqrstuvwxyzAB", &area, 100, 50, {255, 255, 255, 255}};
    EXPECT_EQ(send2(named("f"), gui_msg.GUI_draw_text, reinterpret_cast<intptr_t>(&record)), 1);
    std::map<int, std::string> lines;
    // Grouping by y rebuilds the lines, which lie one glyph height of 6 apart. The blanks of the
    // text do not show up in the log.
    for (const Drawn& d : drawn()) lines[d.y] += d.code;
    const std::map<int, std::string> expected = {
        {50, "abcdef"},     // " ghijkl" would pass the right edge at 140
        {56, "ghijklmno"},  // moved without its blank; the long word then breaks by characters
        {62, "pqrstuvwx"},
        {68, "yzAB"},
    };
    EXPECT_EQ(lines, expected);
    // Entries 0 to 5 are abcdef, so entry 6 is the g.
    EXPECT_EQ(drawn()[6].x, 100);  // "ghijkl" starts the second line at the left
}

}  // namespace
