// Fonts over a driver that keeps surfaces as sColour pixels in memory: the
// render target receives put_pixel and blits, so drawn text can be read back
// pixel by pixel. Fixture fonts are written with the font builder's writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "support/files.h"
#include "support/graphics.h"
#include "tools/fontbuild/ufn_writer.h"

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ pixels

using imagekit::memory_driver;

// All four channels must be zero. A black glyph pixel drawn with alpha 200 therefore does not
// count as blank, while the sColour{} that clear_screen writes does.
bool blank(sColour c) { return c.blue == 0 && c.green == 0 && c.red == 0 && c.alpha == 0; }

// Prints red, green, blue, alpha, although sColour is initialised blue first: {0, 0, 255, 200}
// becomes "255,0,0,200". The expected strings in the tests use this printed order.
std::string text_of(sColour c) {
    if (blank(c)) return "-";
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
           std::to_string(c.alpha);
}

// ------------------------------------------------------------ fixtures

const std::string& fixture_dir() {
    // The static runs the lambda on the first call only, so fonts written at different times land
    // in one directory. mkdtemp fills in the X's in place, which is why the pattern is a writable
    // array. The slash added at the end lets callers append a file name directly.
    static const std::string dir = [] {
        char pattern[] = "/tmp/vortak-font-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp") + "/";
    }();
    return dir;
}

void write_font(const std::string& name, const ufn::Font& font) {
    test_files::write_file(fixture_dir() + name + ".ufn", ufn::encode(font));
}

void write_bytes(const std::string& name, const std::string& bytes) {
    test_files::write_file(fixture_dir() + name + ".ufn", bytes);
}

// A w x h glyph of the 1-bit format with every pixel set.
ufn::Glyph solid(uint16_t code, int width, int height, int top) {
    // The builder takes one byte per pixel here, so width * height ones fill the bitmap. A height
    // of 0 gives an empty bitmap, which is how the tests make a space that has an advance but no
    // pixels.
    return ufn::glyph_1bit(code, width, height, top, std::vector<uint8_t>(static_cast<size_t>(width) * height, 1));
}

// Recorded during global set-up because the tests change the current font. By the time a test
// runs, current_font no longer tells what setup_fonts chose.
bool san8_current_after_setup = false;

// Runs once around the whole test program. The allocator and file layer come up first, and san8
// must be on disk before setup_fonts, which loads it from the given directory.
class FontEnvironment : public testing::Environment {
public:
    void SetUp() override {
        block_alloc_setup();
        fileio_setup();
        ufn::Font san8;
        san8.glyphs = {solid('a', 4, 6, 1)};
        write_font("san8", san8);
        FilePath* path = fileio_new_path(fixture_dir().c_str(), nullptr);
        ASSERT_EQ(setup_fonts(path), 1);
        san8_current_after_setup = current_font != nullptr && current_font == find_font("san8")->font;
        EXPECT_EQ(setup_fonts(nullptr), 1);  // once only
        // Later loads pass a null path and still find files in this directory, so the font code
        // must not depend on this FilePath staying alive.
        fileio_free_path(path);
    }
    void TearDown() override {
        // The error_code overload reports a failed removal through its argument instead of
        // throwing, so leftover files cannot fail the run.
        std::error_code ignored;
        fs::remove_all(fixture_dir(), ignored);
    }
};

// The initialiser registers the environment before main runs the tests. GoogleTest takes ownership
// of the object, so nothing here deletes it, and nothing reads the pointer either.
[[maybe_unused]] const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new FontEnvironment);

// The members are blue, green, red, alpha. Alpha 200 is neither empty nor opaque, so a drawer that
// dropped the caller's alpha or replaced it with 0 or 255 would show up in the pixels read back.
constexpr sColour RED = {0, 0, 255, 200};
constexpr sColour BLUE = {255, 0, 0, 200};

// Gives a test a fresh 640 x 480 memory screen and a known font list. Fonts, the current font and
// the line-break mode are global state, so they are reset here rather than trusted to be as the
// previous test left them.
class Fonts : public testing::Test {
protected:
    void SetUp() override {
        screen = test_graphics::setup_memory_screen(640, 480);
        ASSERT_NE(screen, nullptr);
        // Every test starts from the font set up at start: san8 alone.
        for (const std::string& name : loaded_names())
            if (name != "san8") free_font(name.c_str());
        select_font("san8");
        // The mode is global and the text tests switch it, so it is put back to 1, where a
        // carriage return also moves down a line.
        set_font_cr_newline(1);
    }
    void TearDown() override {
        for (const std::string& name : loaded_names())
            if (name != "san8") free_font(name.c_str());
        // The driver has to let go of the screen before the surface is destroyed, or it would keep
        // a dangling pointer. The null driver goes in last, so the destruction still happens under
        // the memory driver.
        graphics_state.driver_kept->render_target = nullptr;
        destroy_surface(screen);
        install_null_driver();
    }
    // Walks the circular list from the node after the head until it comes back to the head, which
    // holds no font. New fonts go in at the front, so the result is newest first. The names are
    // copied, which lets callers free fonts while looping over the result.
    static std::vector<std::string> loaded_names() {
        std::vector<std::string> names;
        for (ListNode* n = font_list->next; n != font_list; n = n->next)
            names.push_back(reinterpret_cast<sFontEntry*>(n->item)->name);
        return names;
    }
    // A null path selects the directory given to setup_fonts. The result is null when loading
    // fails. The font belongs to its list entry, so it is released with free_font and the pointer
    // is dead after that.
    sFont* load(const std::string& name) {
        sFontEntry* entry = load_font(nullptr, name.c_str());
        return entry != nullptr ? entry->font : nullptr;
    }
    std::string pixel(int x, int y) const { return text_of(imagekit::memory_pixel(screen, 0, x, y).colour); }
    // The w x h block of the screen at (x, y), row by row.
    std::vector<std::string> block(int x, int y, int w, int h) const {
        // Pixel (i, j) of the block ends up at index j * w + i. In a 3 x 2 block, element 3 is the
        // first pixel of the second row.
        std::vector<std::string> out;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) out.push_back(pixel(x + i, y + j));
        return out;
    }
    std::vector<sColour> snapshot() const { return imagekit::memory_level(screen, 0).pixels; }
    void clear_screen() const { imagekit::fill_memory_level(screen, 0, sColour{}); }
    sSurface* screen = nullptr;
};

bool same_pixels(const std::vector<sColour>& a, const std::vector<sColour>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (text_of(a[i]) != text_of(b[i])) return false;
    return a.size() == b.size();
}

// ------------------------------------------------------------ loading

TEST_F(Fonts, EachGlyphFormatLoadsAndDrawsTheSameDirectAndCached) {
    // One 3 x 2 glyph per format, top offset 1, drawn at (10, 20) in RED:
    // its pixels land on rows 21 and 22, row 20 stays untouched.
    const sColour saved_40 = system_palette.entries[40];
    // The initialiser is blue, green, red, so this entry is red 10, green 20, blue 30. Its alpha
    // of 0 must not reach the screen. The palette is global, so the old entry is put back at the
    // end of the test.
    system_palette.entries[40] = {30, 20, 10, 0};
    const std::string p40 = "10,20,30,200";  // palette colour, caller's alpha
    struct Case {
        const char* name;
        uint16_t format;
        ufn::Glyph glyph;
        std::vector<std::string> expected;
    };
    // The 1-bit font takes its colour from the caller; the other formats bring their own colour
    // and take only the alpha from the caller. A 16-bit pixel has five bits per channel, scaled by
    // 8: 0x7C00 is red 31, and 31 * 8 = 248. A zero pixel draws nothing in all four.
    const Case cases[] = {
        {"f1bit", ufn::FORMAT_1BIT, ufn::glyph_1bit('A', 3, 2, 1, {1, 0, 1, 0, 1, 0}),
         {"255,0,0,200", "-", "255,0,0,200", "-", "255,0,0,200", "-"}},
        {"f8bit", ufn::FORMAT_8BIT, ufn::glyph_8bit('A', 3, 2, 1, {40, 0, 40, 0, 0, 40}),
         {p40, "-", p40, "-", "-", p40}},
        // Bit 15 is no colour: 0x8000 is an opaque black pixel, 0 is none.
        {"f16bit", ufn::FORMAT_16BIT, ufn::glyph_16bit('A', 3, 2, 1, {0x7C00, 0, 0x8000, 0x03E0, 0x001F, 0x7FFF}),
         {"248,0,0,200", "-", "0,0,0,200", "0,248,0,200", "0,0,248,200", "248,248,248,200"}},
        {"f24bit", ufn::FORMAT_24BIT,
         ufn::glyph_24bit('A', 3, 2, 1, {{1, 2, 3}, {0, 0, 0}, {255, 0, 0}, {0, 0, 9}, {0, 0, 0}, {7, 7, 7}}),
         {"1,2,3,200", "-", "255,0,0,200", "0,0,9,200", "-", "7,7,7,200"}},
    };
    for (const Case& c : cases) {
        ufn::Font font;
        font.flags = c.format;
        font.char_spacing = 2;
        font.glyphs = {c.glyph};
        write_font(c.name, font);
        sFont* loaded = load(c.name);
        ASSERT_NE(loaded, nullptr) << c.name;
        select_font(c.name);
        clear_screen();

        // The return value is the advance: width 3 plus char_spacing 2 gives 5. The second A of
        // "AA" therefore starts at 105.
        EXPECT_EQ(draw_glyph(10, 20, 'A', &RED), 5) << c.name;
        EXPECT_EQ(block(10, 21, 3, 2), c.expected) << c.name;
        EXPECT_EQ(block(10, 20, 3, 1), std::vector<std::string>(3, "-")) << c.name;
        draw_text("AA", 100, 50, &RED);
        const std::vector<sColour> direct = snapshot();
        EXPECT_EQ(block(105, 51, 3, 2), c.expected) << c.name;  // second glyph one advance on

        clear_screen();
        // The same drawing is repeated through the cache and compared with the direct snapshot of
        // the whole screen, so a stray pixel anywhere fails too.
        ASSERT_EQ(cache_font(loaded, SURFACE_KEYED, 4, 1), FONT_CACHE_OK) << c.name;
        EXPECT_EQ(draw_glyph(10, 20, 'A', &RED), 5) << c.name;
        draw_text("AA", 100, 50, &RED);
        // One glyph from draw_glyph and two from draw_text. Without this count the comparison
        // would also pass if the cached font quietly fell back to direct drawing.
        EXPECT_EQ(loaded->cache->drawn, 3u) << c.name;
        EXPECT_TRUE(same_pixels(snapshot(), direct)) << c.name;
        free_font(c.name);
    }
    system_palette.entries[40] = saved_40;
}

// The line height is the largest top offset plus height: 5 + 4 = 9 for the first C, against 1 + 7
// = 8 for A. font_height adds the line spacing of 3, giving 12. Lookup uses the first C record,
// but the maximum size counts both, so the width of 6 comes from the second.
TEST_F(Fonts, RecordsBuildTheCodeTableAndLineHeight) {
    ufn::Font font;
    font.line_spacing = 3;
    font.glyphs = {solid('C', 2, 4, 5), solid('A', 3, 7, 1), solid('C', 6, 1, 0)};
    write_font("table", font);
    const sFont* f = load("table");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lowest, 'A');
    EXPECT_EQ(f->highest, 'C');
    EXPECT_EQ(f->line_height, 9);  // C's 4 rows below 5
    EXPECT_EQ(font_height("table"), 12);
    EXPECT_EQ(font_glyph(f, 'B'), nullptr);
    ASSERT_NE(font_glyph(f, 'C'), nullptr);
    EXPECT_EQ(font_glyph(f, 'C')->width, 2);  // the earlier of two records
    int w = 0, h = 0;
    font_max_glyph_size(f, &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 7);
}

TEST_F(Fonts, MalformedFontsAreRefused) {
    auto font_of = [](uint16_t flags, std::vector<ufn::Glyph> glyphs) {
        ufn::Font f;
        f.flags = flags;
        f.glyphs = std::move(glyphs);
        return ufn::encode(f);
    };
    const std::string good = font_of(ufn::FORMAT_1BIT, {solid('A', 3, 2, 0), solid('B', 9, 2, 0)});
    // Nine 1-bit pixels need two bytes per row. The data is cut to one byte as well, so it agrees
    // with bytes_per_row and the row width is the only thing wrong.
    ufn::Glyph narrow_rows = solid('A', 9, 1, 0);
    narrow_rows.bytes_per_row = 1;
    narrow_rows.data = {0xFF};
    ufn::Glyph long_data = solid('A', 3, 2, 0);
    long_data.data.push_back(0);
    // Two bytes of data match one row of two bytes, so only the width of 3 disagrees.
    ufn::Glyph short_8bit = ufn::glyph_8bit('A', 3, 1, 0, {1, 2});
    short_8bit.bytes_per_row = 2;
    // Two 16-bit pixels take four bytes; removing one leaves three, which is not a whole number of
    // pixels.
    ufn::Glyph odd_16bit = ufn::glyph_16bit('A', 2, 1, 0, {1, 2});
    odd_16bit.data.pop_back();
    ufn::Glyph long_24bit = ufn::glyph_24bit('A', 1, 1, 0, {{1, 1, 1}});
    long_24bit.data.push_back(1);
    std::string one_glyph_short = font_of(ufn::FORMAT_1BIT, {solid('A', 3, 2, 0)});
    one_glyph_short[10] = 2;  // claims a second glyph, then ends inside its record
    // The explicit length of 3 is needed because the second byte is zero and would otherwise end
    // the string. These bytes start a record for 'B' and stop before it is complete.
    one_glyph_short += std::string("\x42\x00\x01", 3);

    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"wrong magic", "1NFV" + good.substr(4)},
        {"header cut short", good.substr(0, 9)},
        {"no glyphs", font_of(ufn::FORMAT_1BIT, {})},
        {"no format", font_of(0, {solid('A', 1, 1, 0)})},
        {"two formats", font_of(ufn::FORMAT_1BIT | ufn::FORMAT_8BIT, {solid('A', 1, 1, 0)})},
        {"format 32", font_of(32, {solid('A', 1, 1, 0)})},
        {"1-bit rows narrower than the width", font_of(ufn::FORMAT_1BIT, {narrow_rows})},
        {"1-bit data longer than its rows", font_of(ufn::FORMAT_1BIT, {long_data})},
        {"8-bit rows narrower than the width", font_of(ufn::FORMAT_8BIT, {short_8bit})},
        {"16-bit data of an odd length", font_of(ufn::FORMAT_16BIT, {odd_16bit})},
        {"24-bit data longer than its pixels", font_of(ufn::FORMAT_24BIT, {long_24bit})},
        {"bitmap cut short", good.substr(0, good.size() - 1)},
        {"glyph record cut short", one_glyph_short},
    };
    write_bytes("control", good);
    ASSERT_NE(load("control"), nullptr);  // the unmodified font is fine
    // Taken after the control font is loaded, so the loop checks that a refused load leaves the
    // current font exactly as it was.
    sFont* const before = current_font;
    for (const auto& [what, bytes] : cases) {
        // The cases share one name. That works only while refused fonts stay out of the list,
        // since load_font returns the existing entry for a name already loaded.
        write_bytes("bad", bytes);
        EXPECT_EQ(load_font(nullptr, "bad"), nullptr) << what;
        EXPECT_EQ(font_loaded("bad"), 0) << what;
        EXPECT_EQ(current_font, before) << what;
    }
    EXPECT_EQ(load_font(nullptr, "missing"), nullptr);
}

TEST_F(Fonts, TheShippedFontsLoad) {
    // Built by tools/fontbuild into data/fonts; between them every format.
    const fs::path dir = fs::path(VORTAK_SOURCE_DIR) / "data" / "fonts";
    // These fonts are read with read_font from an explicit directory, so they never enter the font
    // list. The test closes the file and destroys the font itself.
    FilePath* path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
    ASSERT_NE(path, nullptr) << dir;
    const std::pair<const char*, int> cases[] = {
        {"san8", FONT_FORMAT_1BIT},  {"hudfont", FONT_FORMAT_1BIT}, {"vkf6y", FONT_FORMAT_8BIT},
        {"vkf6r", FONT_FORMAT_16BIT}, {"vkf6g", FONT_FORMAT_24BIT}, {"vkfred16", FONT_FORMAT_24BIT},
    };
    for (const auto& [name, format] : cases) {
        FileHandle* file = sfopen(path, (std::string(name) + ".ufn").c_str(), "rb");
        ASSERT_NE(file, nullptr) << name;
        sFont* font = read_font(file);
        sfclose(file);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->flags & FONT_FORMAT_MASK, format) << name;
        ASSERT_NE(font_glyph(font, 'W'), nullptr) << name;
        EXPECT_GT(font_glyph(font, 'W')->width, 0) << name;
        destroy_font(font);
    }
    fileio_free_path(path);
}

// ------------------------------------------------------------ font list

TEST_F(Fonts, FontListSelectsAndFreesByName) {
    EXPECT_TRUE(san8_current_after_setup);
    for (const char* name : {"one", "two", "three"}) {
        ufn::Font f;
        // The glyph height is the length of the name, so font_height tells which font answered: 3
        // for "one", 5 for "three".
        f.glyphs = {solid('a', 1, static_cast<int>(std::string(name).size()), 0)};
        write_font(name, f);
        ASSERT_NE(load(name), nullptr) << name;
    }
    EXPECT_EQ(loaded_names(), (std::vector<std::string>{"three", "two", "one", "san8"}));
    EXPECT_EQ(load_font(nullptr, "two"), find_font("two"));  // not loaded twice
    EXPECT_EQ(font_loaded("Two"), 0);                        // names match exactly
    EXPECT_EQ(select_font("Two"), 0);

    // An empty or null name asks for the current font, hence 3 from "one". An unknown name gives 0
    // instead of falling back to the current font.
    ASSERT_EQ(select_font("one"), 1);
    EXPECT_EQ(font_height(""), 3);
    EXPECT_EQ(font_height(nullptr), 3);
    EXPECT_EQ(font_height("three"), 5);
    EXPECT_EQ(font_height("four"), 0);
    EXPECT_EQ(free_font("one"), 1);
    EXPECT_EQ(current_font, find_font("three")->font);  // the newest remaining
    EXPECT_EQ(free_font("one"), 0);

    select_font("two");
    free_font("three");
    EXPECT_EQ(current_font, find_font("two")->font);  // not current: stays

    // The font is handed over to the list: the test does not delete it, and free_font("made")
    // removes it below. It has no glyphs, which is enough because only its height is asked for.
    sFont* made = new sFont{};
    made->flags = FONT_FORMAT_1BIT;
    made->line_height = 4;
    sFontEntry* added = add_font(made, "made");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(loaded_names().front(), "made");
    EXPECT_EQ(font_height("made"), 4);

    for (const char* name : {"made", "two", "san8"}) free_font(name);
    EXPECT_EQ(current_font, nullptr);
    EXPECT_EQ(font_height(""), 0);
    int16_t w = -1, h = -1;
    EXPECT_EQ(text_extent("a", &w, &h), 0);
    EXPECT_EQ(w, -1);  // nothing stored without a current font
    EXPECT_EQ(draw_glyph(0, 0, 'a', &RED), 0);
    // Put san8 back for the tests after this one.
    ASSERT_NE(load("san8"), nullptr);
    // No select_font call is needed: a font loaded while there is no current font becomes the
    // current one.
    EXPECT_EQ(current_font, find_font("san8")->font);
}

// The directory given at set-up is the font's own: the file layer's tidy-up
// and a fresh set-up (which free every path the layer lists) leave it.
TEST_F(Fonts, TheDefaultDirectoryOutlivesTheFileLayer) {
    // load passes a null path, so the load at the end succeeds only if the font code still holds a
    // valid directory after the file layer has been torn down and set up again.
    fileio_tidyup();
    ASSERT_EQ(fileio_setup(), 1);
    ufn::Font f;
    f.glyphs = {solid('a', 2, 2, 0)};
    write_font("later", f);
    EXPECT_NE(load("later"), nullptr);
}

// ------------------------------------------------------------ text

class Text : public Fonts {
protected:
    void SetUp() override {
        Fonts::SetUp();
        // Advances: space 3 + 1, A 5 + 1, B 7 + 1; line 9 + 2.
        ufn::Font f;
        // A reaches lowest, 2 + 7 = 9 rows, against 1 + 7 = 8 for B. That makes the line height 9,
        // and line_spacing brings the step between lines to 11.
        f.char_spacing = 1;
        f.line_spacing = 2;
        f.glyphs = {solid(' ', 3, 0, 0), solid('A', 5, 7, 2), solid('B', 7, 7, 1)};
        write_font("text", f);
        // The space is the first glyph, so this leaves A and B unchanged. Any difference between
        // the two fonts then comes from the missing space alone.
        f.glyphs.erase(f.glyphs.begin());
        write_font("nospace", f);
        ASSERT_NE(load("text"), nullptr);
        ASSERT_NE(load("nospace"), nullptr);
    }
};

TEST_F(Text, Extents) {
    struct Case {
        const char* font;
        int mode;
        std::string text;
        int width, height;
    };
    // The width is that of the widest line: "AB\rA" measures 6 + 8 = 14 and then 6, so 14 over two
    // lines of 11. Without the return, "AB\nA" in mode 0 goes on to 20. The long strings must stop
    // at INT16_MAX: 5000 B's come to 40000, 4001 lines to 44011, and 8200 form feeds to 131200.
    const Case cases[] = {
        {"text", 1, "", 0, 11},
        {"text", 1, "AB\rA", 14, 22},
        {"text", 1, "A\nB", 14, 11},        // a line feed is ignored
        {"text", 0, "AB\nA", 20, 22},       // down a line without going back
        {"text", 0, "AB\rA", 14, 11},       // back without going down
        {"text", 0, "AB\r\nA", 14, 22},
        {"text", 1, "\fA", 22, 11},         // four space advances
        {"nospace", 1, "\fA", 6, 11},       // no space glyph: nothing
        {"text", 1, "A\x01\xff" "A", 12, 11},  // codes outside the font add nothing
        {"text", 1, std::string(5000, 'B'), INT16_MAX, 11},          // would wrap past 32767
        {"text", 1, std::string(4000, '\r'), 0, INT16_MAX},
        {"text", 1, std::string(8200, '\f'), INT16_MAX, 11},
    };
    for (const Case& c : cases) {
        set_font_cr_newline(c.mode);
        int16_t w = -1, h = -1;
        // The return value is the step of one line, so it stays 11 even for text two lines high;
        // the full height goes to h. Only the first eight characters enter the message, because
        // some cases are thousands long.
        EXPECT_EQ(font_text_extent(find_font(c.font)->font, c.text.c_str(), &w, &h), 11) << c.text.substr(0, 8);
        EXPECT_EQ(w, c.width) << c.font << " mode " << c.mode << " " << c.text.substr(0, 8);
        EXPECT_EQ(h, c.height) << c.font << " mode " << c.mode << " " << c.text.substr(0, 8);
    }
    select_font("text");
    int16_t w = 0, h = 0;
    EXPECT_EQ(text_extent("AB", &w, &h), 11);
    EXPECT_EQ(w, 14);
}

// A glyph drawer is a plain function and cannot carry a capture, so the calls are collected in a
// global. Tests clear it before drawing.
std::vector<std::tuple<int, int, int>> pen_calls;
// Stands in for a real drawer: it notes the pen position and plots nothing. It must return the
// true advance, since draw_text moves the pen by that value, and 0 for a missing glyph so that the
// pen stays put.
int record_pen(sFont* font, int x, int y, int code, const sColour*) {
    pen_calls.emplace_back(x, y, code);
    return font_glyph(font, code) != nullptr ? font_glyph(font, code)->width + font->char_spacing : 0;
}

TEST_F(Text, DrawingMovesThePen) {
    using Calls = std::vector<std::tuple<int, int, int>>;
    struct Case {
        int mode;
        const char* text;
        Calls calls;
    };
    // A carriage return goes back to the starting x of 10, not to 0. In the last case the form
    // feed adds 4 * 4 = 16, so A lands at 26 and B at 26 + 6 = 32, as code 1 adds nothing. The
    // literal is split because B is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {1, "AB\rA", {{10, 20, 'A'}, {16, 20, 'B'}, {10, 31, 'A'}}},
        {1, "A\nB", {{10, 20, 'A'}, {16, 20, 'B'}}},
        {0, "A\nB", {{10, 20, 'A'}, {16, 31, 'B'}}},
        {0, "A\rB", {{10, 20, 'A'}, {10, 20, 'B'}}},
        {0, "A\r\nB", {{10, 20, 'A'}, {10, 31, 'B'}}},
        {1, "\fA\x01" "B", {{26, 20, 'A'}, {32, 20, 1}, {32, 20, 'B'}}},
    };
    sFont* font = find_font("text")->font;
    select_font("text");
    const GlyphDrawer original = set_glyph_drawer(font, record_pen);
    EXPECT_EQ(original, draw_glyph_1bit);
    for (const Case& c : cases) {
        set_font_cr_newline(c.mode);
        pen_calls.clear();
        draw_text(c.text, 10, 20, &RED);
        EXPECT_EQ(pen_calls, c.calls) << "mode " << c.mode << " " << c.text;
    }
    // The original drawer must be back before the pixel checks, because record_pen leaves the
    // screen empty. A then fills columns 10 to 14 and rows 22 to 28.
    set_glyph_drawer(font, original);

    // The real drawer: A's bitmap starts two rows below the pen.
    clear_screen();
    draw_text("A", 10, 20, &RED);
    EXPECT_EQ(pixel(10, 21), "-");
    EXPECT_EQ(pixel(10, 22), "255,0,0,200");
    EXPECT_EQ(pixel(14, 28), "255,0,0,200");
    EXPECT_EQ(pixel(15, 28), "-");
    EXPECT_EQ(draw_glyph(10, 20, 0x7F, &RED), 0);  // outside the font
}

TEST_F(Text, PixelsOutsideTheClipWindowAreDropped) {
    select_font("text");
    // The clip bounds are inclusive: 12 to 13 leaves two of the glyph's five columns, 10 to 14.
    // Clipping does not change the advance, which stays 5 + 1 = 6 even when nothing is plotted.
    graphics_state.clip_left = 12;
    graphics_state.clip_right = 13;
    graphics_state.clip_top = 0;
    graphics_state.clip_bottom = 479;
    EXPECT_EQ(draw_glyph(10, 20, 'A', &RED), 6);
    EXPECT_EQ(memory_driver().plots, 7 * 2);  // columns 12 and 13 of 7 rows
    memory_driver().plots = 0;
    EXPECT_EQ(draw_glyph(20, 20, 'A', &RED), 6);  // wholly right of the window
    EXPECT_EQ(memory_driver().plots, 0);
}

// ------------------------------------------------------------ glyph cache

class Cache : public Fonts {
protected:
    // Writes two fonts with the same glyphs that differ only in the cache-by-alpha flag. The
    // widest glyph is L with 3 and the tallest M with 4, so a cache cell is 3 x 4 although no
    // single glyph has that size.
    void SetUp() override {
        Fonts::SetUp();
        ufn::Font f;
        f.glyphs = {solid(' ', 2, 0, 0), solid('K', 2, 3, 1), solid('L', 3, 2, 0), solid('M', 1, 4, 0)};
        write_font("cache", f);
        f.flags |= ufn::FLAG_CACHE_BY_ALPHA;
        write_font("alpha", f);
        font = load("cache");
        ASSERT_NE(font, nullptr);
        select_font("cache");
    }
    // The table is indexed from the lowest code, here the space, so K is entry 75 - 32 = 43. The
    // entry is null while the code has no slot. The font must have a cache and the code must lie
    // in its range.
    const sGlyphSlot* slot_of(int code) const { return font->cache->slot_table[code - font->lowest]; }
    sFont* font = nullptr;
};

TEST_F(Cache, EvictsTheLeastUsedSlotOnlyForAMoreUsedCode) {
    ASSERT_EQ(cache_font(font, SURFACE_KEYED, 2, 1), FONT_CACHE_OK);
    sGlyphCache* cache = font->cache;
    EXPECT_EQ(cache->cell_width, 3);
    EXPECT_EQ(cache->cell_height, 4);
    EXPECT_EQ(cache->slots[1].x, 3);
    draw_text("KKL", 0, 0, &RED);
    ASSERT_NE(slot_of('K'), nullptr);
    ASSERT_NE(slot_of('L'), nullptr);
    EXPECT_EQ(slot_of('K'), &cache->slots[0]);
    // A slot's count stands one above the number of times its glyph was drawn: K drawn twice has
    // 3, L drawn once has 2.
    EXPECT_EQ(slot_of('K')->use_count, 3);
    EXPECT_EQ(slot_of('L')->use_count, 2);

    // M's use count must pass L's 2 before it may take L's slot.
    const struct {
        int fell_back, taken;
        bool m_cached;
    } steps[] = {{1, 0, false}, {2, 0, false}, {2, 1, true}};
    // The counters in the steps are running totals. M is drawn directly at counts 1 and 2, since
    // neither exceeds L's 2, and takes the slot at 3. Filling a free slot, as K and L did, does
    // not count as taken.
    for (const auto& step : steps) {
        memory_driver().plots = memory_driver().blits = 0;
        draw_text("M", 50, 50, &RED);
        EXPECT_EQ(cache->fell_back, static_cast<uint32_t>(step.fell_back));
        EXPECT_EQ(cache->taken, static_cast<uint32_t>(step.taken));
        EXPECT_EQ(slot_of('M') != nullptr, step.m_cached);
        EXPECT_EQ(memory_driver().plots > 0, !step.m_cached);  // the fallback plots, the cache blits
        EXPECT_EQ(memory_driver().blits, step.m_cached ? 1 : 0);
    }
    EXPECT_EQ(slot_of('M'), &cache->slots[1]);
    EXPECT_EQ(slot_of('L'), nullptr);
    EXPECT_EQ(slot_of('M')->use_count, 4);
    // K twice, L once and the third M. The two M's that fell back were not drawn from the cache
    // and are not counted.
    EXPECT_EQ(cache->drawn, 4u);
    EXPECT_EQ(block(50, 50, 1, 4), std::vector<std::string>(4, "255,0,0,200"));

    // Among equal counts the last slot goes.
    uncache_font(font);
    // A new cache starts with fresh counts: fell_back reads 2 below, not the total of both rounds.
    ASSERT_EQ(cache_font(font, SURFACE_KEYED, 2, 1), FONT_CACHE_OK);
    draw_text("KLMMM", 0, 0, &RED);  // K and L both at 2 when M reaches 3
    EXPECT_EQ(font->cache->fell_back, 2u);
    EXPECT_EQ(slot_of('K'), &font->cache->slots[0]);
    EXPECT_EQ(slot_of('M'), &font->cache->slots[1]);
    EXPECT_EQ(slot_of('L'), nullptr);
}

TEST_F(Cache, ColourChangesRenderTheCellAgain) {
    struct Case {
        const char* font;
        sColour second;
        uint32_t rerendered;
    };
    const Case cases[] = {
        {"cache", RED, 0},
        {"cache", BLUE, 1},
        {"alpha", BLUE, 0},  // compared by alpha alone
        {"alpha", sColour{0, 0, 255, 100}, 1},
    };
    // A cell keeps the colour it was rendered in. The second drawing either reuses it or renders
    // it again, depending on whether the font compares the whole colour or only its alpha. In the
    // "alpha" font, BLUE has the same alpha of 200 as RED, so the glyph still appears red.
    for (const Case& c : cases) {
        sFont* f = load(c.font);
        ASSERT_NE(f, nullptr);
        select_font(c.font);
        ASSERT_EQ(cache_font(f, SURFACE_KEYED, 4, 1), FONT_CACHE_OK);
        draw_text("K", 0, 0, &RED);
        // Wiped between the two drawings so that the pixel read below can only come from the
        // second. It is read at row 1 because K's bitmap starts one row below the pen.
        clear_screen();
        draw_text("K", 0, 0, &c.second);
        EXPECT_EQ(f->cache->rerendered, c.rerendered) << c.font << " " << text_of(c.second);
        const sColour shown = c.rerendered ? c.second : RED;
        EXPECT_EQ(pixel(0, 1), text_of(shown)) << c.font << " " << text_of(c.second);
        EXPECT_EQ(f->cache->drawn, 2u);
        // The "cache" font comes up twice in the list, and cache_font refuses a font that already
        // has a cache.
        uncache_font(f);
    }
}

TEST_F(Cache, SpacesAndGlyphsOutsideTheWindowStayOutOfTheCache) {
    ASSERT_EQ(cache_font(font, SURFACE_KEYED, 4, 1), FONT_CACHE_OK);
    EXPECT_EQ(draw_glyph(0, 0, ' ', &RED), 2);
    EXPECT_EQ(slot_of(' '), nullptr);
    EXPECT_EQ(cache_glyph(font, ' ', &RED), FONT_CACHE_NO_GLYPH);
    EXPECT_EQ(draw_glyph(640, 0, 'K', &RED), 2);  // right of the window
    EXPECT_EQ(draw_glyph(-2, 0, 'K', &RED), 2);   // left of it
    EXPECT_EQ(draw_glyph(0, -4, 'K', &RED), 2);   // rows -3 to -1, above it
    // Drawings that fall wholly outside the window return their advance but are not counted as
    // uses, so off-screen text cannot push visible glyphs out of their slots.
    EXPECT_EQ(font->cache->use_counts['K' - font->lowest], 0);
    EXPECT_EQ(draw_glyph(0, -3, 'K', &RED), 2);  // one row in
    EXPECT_EQ(font->cache->use_counts['K' - font->lowest], 1);
    EXPECT_EQ(font->cache->drawn, 1u);
    EXPECT_EQ(draw_glyph(0, 0, 'Z', &RED), 0);
}

TEST_F(Cache, StatusCodesAndHooks) {
    EXPECT_EQ(cache_glyph(font, 'K', &RED), FONT_CACHE_NONE);
    memory_driver().refuse_stores = true;
    EXPECT_EQ(cache_font(font, SURFACE_KEYED, 4, 1), FONT_CACHE_NO_SURFACE);
    // A failed cache_font leaves the font as it was, without a cache and with its direct drawer,
    // so it can still be drawn and the call can be repeated.
    EXPECT_EQ(font->cache, nullptr);
    EXPECT_EQ(font->draw, draw_glyph_1bit);
    memory_driver().refuse_stores = false;
    EXPECT_EQ(cache_font(font, SURFACE_KEYED, 0, 1), FONT_CACHE_NO_SURFACE);
    EXPECT_EQ(cache_font(font, SURFACE_KEYED, 30000, 1), FONT_CACHE_NO_SURFACE);  // wider than a surface

    // Counted before the cache is made, to show that a cache adds one surface and that
    // uncache_font takes it away again.
    const int surfaces = list_count(surface_list);
    ASSERT_EQ(cache_font(font, SURFACE_KEYED, 1, 1), FONT_CACHE_OK);
    EXPECT_EQ(list_count(surface_list), surfaces + 1);
    EXPECT_EQ(cache_font(font, SURFACE_KEYED, 1, 1), FONT_CACHE_EXISTS);
    EXPECT_EQ(font->draw, draw_cached_glyph);
    EXPECT_EQ(cache_glyph(font, 'Z', &RED), FONT_CACHE_NO_GLYPH);
    // Brings K to 3 in the only slot, so a request for the unused L has nothing it may evict.
    draw_text("KK", 0, 0, &RED);
    EXPECT_EQ(cache_glyph(font, 'L', &RED), FONT_CACHE_NO_SLOT);  // L is used less than K
    EXPECT_EQ(cache_glyph(font, 'K', &BLUE), FONT_CACHE_OK);      // K's cell in a new colour

    // A cached font's drawer stays; the fallback is what changes.
    EXPECT_EQ(set_glyph_drawer(font, record_pen), draw_glyph_1bit);
    EXPECT_EQ(font->draw, draw_cached_glyph);
    // A null drawer changes nothing and just returns the present fallback. The L drawn next still
    // reaches record_pen, because it is used less than K and gets no slot.
    EXPECT_EQ(set_glyph_drawer(font, nullptr), record_pen);
    pen_calls.clear();
    draw_text("L", 7, 8, &RED);
    EXPECT_EQ(pen_calls, (std::vector<std::tuple<int, int, int>>{{7, 8, 'L'}}));

    uncache_font(font);
    EXPECT_EQ(font->cache, nullptr);
    // Uncaching makes the present fallback the font's drawer, not the one it had when the cache
    // was made.
    EXPECT_EQ(font->draw, record_pen);
    EXPECT_EQ(list_count(surface_list), surfaces);
    uncache_font(font);  // nothing to do
}

TEST_F(Cache, ReloadRendersTheCellsAgain) {
    ASSERT_EQ(cache_font(font, SURFACE_KEYED, 2, 1), FONT_CACHE_OK);
    draw_text("LK", 0, 0, &RED);
    sSurface* surface = font->cache->surface;
    // A copy, because the store is about to be destroyed. Cells hold the bitmap without its top
    // offset: K starts one row below the pen, yet its first pixel is in row 0, at x = 3 where the
    // second cell begins.
    const std::vector<sColour> cells = imagekit::memory_level(surface, 0).pixels;
    EXPECT_EQ(text_of(cells[3]), "255,0,0,200");  // K's first pixel, in the second cell

    // The driver loses the store and makes it again, then calls the loader.
    graphics_ops.destroy_surface_store(surface);
    ASSERT_EQ(graphics_ops.create_surface_store(surface), 1);
    // Called by hand in the driver's place. The loader receives only the surface and its
    // load_data, so the glyph and colour of a filled slot must be recoverable from there to give
    // the same pixels again.
    ASSERT_EQ(surface->load(surface, surface->load_data), 1);
    EXPECT_TRUE(same_pixels(imagekit::memory_level(surface, 0).pixels, cells));
}

}  // namespace
