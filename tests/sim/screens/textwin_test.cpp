// The text window: line breaking of files and mission-text paragraphs (the
// over-wide word, the long run and the last segment among them), loading,
// scrolling and its buttons, fonts, and the fatal cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#define WIDGET_TEST_WITH_GAME  // the game supplies its drivers and main window
#include "dunmoss/files/fileio.h"
#include "dunmoss/gui/widget_fixture.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/campaign/dutygui_placeholder.h"
#include "sim/screens/textwin.h"
#include "support/graphics.h"
#include "tools/fontbuild/ufn_writer.h"

namespace {

// EXPECT_EXIT runs its statement in a child process, and this predicate holds only for a normal
// exit with FATAL_EXIT_CODE. A crash, or another exit code, fails the test even if the expected
// message was printed.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// Eight pixels a character: a line fits while below 60 pixels, so up to 7
// characters.
const TextFits seven = [](const std::string& text) { return static_cast<int>(text.size()) * 8 < 60; };

// Drops the line numbers and visible flags so that the results compare directly with plain
// strings.
std::vector<std::string> texts(const std::vector<TextLine>& lines) {
    std::vector<std::string> out;
    for (const TextLine& line : lines) out.push_back(line.text);
    return out;
}

// In each case the count is one less than the number of lines: it counts the breaks, whether from
// a line feed or from the width. "aaa bbb ccc\nd" gives three lines and a count of 2, and empty
// input still gives one empty line with count 0.
TEST(TextBreak, FileLines) {
    // With no blank in it the run offers no place to break, so it must come back in one piece
    // although it measures 2400 pixels against the limit of 60.
    const std::string run(300, 'x');
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
        int32_t count;
    } cases[] = {
        {"aaa\nbbb\nccc\n", {"aaa", "bbb", "ccc", ""}, 3},    // the last, empty line is not counted
        {"one two three", {"one two", "three"}, 1},           // broken at the blank, which goes
        {"aaa bbb ccc", {"aaa bbb", "ccc"}, 1},               // the last segment is measured too
        {"aaa bbb ccc\nd", {"aaa bbb", "ccc", "d"}, 2},       // and the one before a line feed
        {"abcdefghij kl", {"abcdefghij", "kl"}, 1},           // an over-wide first word keeps its letters
        {"ab abcdefghij cd", {"ab", "abcdefghij", "cd"}, 2},  // an over-wide word gets a line of its own
        {"abcdefghij\nkl", {"abcdefghij", "kl"}, 1},
        {run, {run}, 0},                                      // a run longer than any buffer, whole
        {std::string("a\rb\0c d", 7), {"a b c d"}, 0},                        // CR and zero bytes count as blanks
        {"", {""}, 0},
    };
    // The count starts at -1, which no case expects, so a breaker that never sets it fails.
    // Numbers must run on from 0 across line feeds and width breaks alike.
    for (const auto& c : cases) {
        int32_t count = -1;
        const std::vector<TextLine> lines = break_text_file(c.bytes, seven, &count);
        EXPECT_EQ(texts(lines), c.lines) << c.bytes.substr(0, 40);
        EXPECT_EQ(count, c.count) << c.bytes.substr(0, 40);
        for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].number, static_cast<int32_t>(k));
    }
}

// Here the blank stays on the line and is measured with it. "one two " is 8 characters, 64 pixels,
// and does not fit, so "two " moves down, while the file breaker keeps "one two" together at 56.
// "ab cd " is 48 pixels and fits.
TEST(TextBreak, Paragraphs) {
    const std::string run(300, 'y');
    const struct {
        std::vector<std::string> paragraphs;
        std::vector<std::string> lines;
    } cases[] = {
        {{"one two three"}, {"one ", "two ", "three"}},  // the blank stays at the end
        {{"ab cd ef"}, {"ab cd ", "ef"}},
        {{"ab cd efghi"}, {"ab cd ", "efghi"}},          // the last segment is measured
        {{"", "ab"}, {"", "ab"}},                        // an empty paragraph, an empty line
        {{"abcdefghijkl mn"}, {"abcdefghijkl ", "mn"}},  // an over-wide word on its own line, no hang
        {{"ab abcdefghijkl"}, {"ab ", "abcdefghijkl"}},
        {{run, "z"}, {run, "z"}},
    };
    // Unlike the count for files, this one includes the last line, so it equals the size of the
    // list.
    for (const auto& c : cases) {
        int32_t count = -1;
        const std::vector<TextLine> lines = break_paragraphs(c.paragraphs, seven, &count);
        EXPECT_EQ(texts(lines), c.lines) << c.paragraphs.front().substr(0, 40);
        EXPECT_EQ(count, static_cast<int32_t>(c.lines.size()));
    }
}

// Gives each test a small and a large font, four probe widgets to act as scroll buttons and a
// sample window, from which the line height is read. Tests then write a text file, make a window
// with window(), drive it by messages and read the result through textwin_data.
class TextWinTest : public gui_test::WidgetTest {
protected:
    void SetUp() override {
        gui_classes::retire({class_textwin});
        WidgetTest::SetUp();
        test_graphics::setup_memory_screen(640, 480);
        ufn::Font font;
        // Covers printable ASCII, 32 to 126. Each glyph is 4 by 6 with one byte a pixel, hence the
        // 24 bytes; the large font doubles both sides and needs 96.
        for (int code = 32; code < 127; ++code) {
            font.glyphs.push_back(ufn::glyph_1bit(static_cast<uint16_t>(code), 4, 6, 0, std::vector<uint8_t>(24, 1)));
        }
        ASSERT_TRUE(ufn::write_file((dir.path() / "gui" / "small.ufn").string(), font));
        // The font object is used again, so without this the large file would also hold the small
        // glyphs, with every code in it twice.
        font.glyphs.clear();
        for (int code = 32; code < 127; ++code) {
            font.glyphs.push_back(ufn::glyph_1bit(static_cast<uint16_t>(code), 8, 12, 0, std::vector<uint8_t>(96, 1)));
        }
        ASSERT_TRUE(ufn::write_file((dir.path() / "gui" / "large.ufn").string(), font));
        gui_fonts_dir = path;
        // The current root is a global that outlives the fixture, so the old value is kept for
        // TearDown to put back.
        saved_root = fileio_current_root;
        fileio_current_root = path->roots.front();
        // Must come before the load below, whose last definition is a TextWin.
        ASSERT_EQ(init_TextWin_class(), 1);
        load("Font tf (:file small)\nFont big (:file large)\n"
             "Probe b0 (:area 0 0 4 4 :active_area)\nProbe b1 (:area 0 0 4 4 :active_area)\n"
             "Probe b2 (:area 0 0 4 4 :active_area)\nProbe b3 (:area 0 0 4 4 :active_area)\n"
             "TextWin m (:area 0 0 100 100 :font tf)\n",
             "fonts.gui");
        // Taken from a loaded window rather than from the glyph size, so that the heights window()
        // works out are whole multiples of what the class itself uses.
        line_height = textwin_data(named("m"))->line_height;
        // Also a global: emptied so that paragraphs set by one test cannot reach the next.
        mission_text = {};
    }
    void TearDown() override {
        fileio_current_root = saved_root;
        WidgetTest::TearDown();
    }
    // A window over `lines` lines of the small font and `chars` characters,
    // with four buttons.
    int32_t window(int lines, int chars, const std::string& more = "") {
        // The counter starts afresh with each test's fixture, so the first window is "w1" every
        // time. Some tests look it up, or expect it in a message, by that name.
        const std::string name = "w" + std::to_string(++windows);
        // All windows of a test share these four buttons, and one holding a short text leaves them
        // disabled. Enabling them here keeps one case from deciding the next.
        for (const char* b : {"b0", "b1", "b2", "b3"}) send1(named(b), gui_msg.GUI_enable);
        // The height is exactly `lines` line heights, so lines_per_window comes out as `lines`.
        // `more` goes inside the definition and can add keywords such as :textfile.
        load("TextWin " + name + " (:area 10 10 " + std::to_string(chars * text_width("0") + 3) + " " +
                 std::to_string(lines * line_height) + " :font tf :buttons b0 b1 b2 b3 " + more + ")\n",
             (name + ".gui").c_str());
        return named(name.c_str());
    }
    // Measures in the small font, whatever font a window uses; the font writes its answer through
    // the second pointer.
    int32_t text_width(const char* text) {
        GuiRect size{};
        send3(named("tf"), gui_msg.GUI_get_size, reinterpret_cast<intptr_t>(text), reinterpret_cast<intptr_t>(&size));
        return size.width;
    }
    void write_text(const char* name, const std::string& text) {
        test_files::write_file(dir.path() / "gui" / name, text);
    }
    // Reads the flags as they stand, so send the window an update after loading or scrolling
    // before calling this.
    static std::vector<int32_t> visible(const TextWinData* w) {
        std::vector<int32_t> out;
        for (const TextLine& line : *w->lines)
            if (line.visible != 0) out.push_back(line.number);
        return out;
    }
    // Both ends are included; a `last` below `first` gives an empty list.
    static std::vector<int32_t> span(int32_t first, int32_t last) {
        std::vector<int32_t> out;
        for (int32_t n = first; n <= last; ++n) out.push_back(n);
        return out;
    }
    bool enabled(const char* name) { return (region(name)->gui.gui_flags & GUI_ENABLED) != 0; }

    FileRoot* saved_root = nullptr;
    int32_t line_height = 0;
    int windows = 0;
};

// Each line ends in a line feed, so 30 lines load as 31 entries, the last one empty, with a
// line_count of 30.
std::string numbered_lines(int count) {
    std::string text;
    for (int n = 0; n < count; ++n) text += "l" + std::to_string(n) + "\n";
    return text;
}

// Kinds 0 and 1 move one line up and down, 2 and 3 half a window, here 5 lines. Going down stops
// once first_shown + 5 reaches the count: five sends of 3 give 25, and since 25 + 5 is 30 neither
// 3 nor 1 moves further.
TEST_F(TextWinTest, TheWindowsEdgeCases) {
    write_text("three.txt", "one\ntwo\nsix\n");
    write_text("thirty.txt", numbered_lines(30));
    const struct {
        const char* file;
        std::vector<int32_t> buttons;  // text_but kinds sent after loading
        int32_t first_shown;
        int32_t line_count;
        bool buttons_enabled;
    } cases[] = {
        {"three.txt", {}, 0, 3, false},                 // four lines, count 3; buttons disabled
        {"thirty.txt", {}, 0, 30, true},
        {"thirty.txt", {3}, 5, 30, true},               // half a window down: 5..14
        {"thirty.txt", {3, 3, 3, 3, 3, 3}, 25, 30, true},  // stops once first + 5 reaches the count
        {"thirty.txt", {3, 3, 3, 3, 3, 1, 1}, 25, 30, true},
        {"thirty.txt", {1, 1, 0}, 1, 30, true},
        {"thirty.txt", {3, 2, 2}, 0, 30, true},         // half a window up stops at 0
        {"thirty.txt", {0}, 0, 30, true},
    };
    for (const auto& c : cases) {
        const int32_t w = window(10, 20);
        send3(w, getsym("set_text_file"), reinterpret_cast<intptr_t>(c.file), reinterpret_cast<intptr_t>("gui"));
        send1(w, getsym("load_text_file"));
        // Enabling the window again must not switch on the buttons of a text that needs no
        // scrolling, so their state is checked only after this pair.
        send1(w, gui_msg.GUI_disable);
        send1(w, gui_msg.GUI_enable);
        for (const int32_t kind : c.buttons) send2(w, getsym("text_but"), kind);
        send1(w, gui_msg.update);
        const TextWinData* d = textwin_data(w);
        EXPECT_EQ(d->lines_per_window, 10);
        EXPECT_EQ(d->first_shown, c.first_shown) << c.file << " " << c.buttons.size();
        EXPECT_EQ(d->line_count, c.line_count) << c.file;
        EXPECT_EQ(visible(d), span(c.first_shown, std::min(c.first_shown + 9, static_cast<int32_t>(d->lines->size()) - 1)))
            << c.file << " " << c.buttons.size();
        for (const char* b : {"b0", "b1", "b2", "b3"}) EXPECT_EQ(enabled(b), c.buttons_enabled) << c.file << " " << b;
    }
    EXPECT_EQ(textwin_data(named("w1"))->buttons[3], named("b3"));
    const int32_t w = window(10, 20);
    send3(w, getsym("set_text_file"), reinterpret_cast<intptr_t>("three.txt"), reinterpret_cast<intptr_t>("gui"));
    send1(w, getsym("load_text_file"));
    EXPECT_EQ(textwin_data(w)->lines->size(), 4u);
    EXPECT_EQ(textwin_data(w)->lines->back().text, "");
}

// Sends the same words through both loaders. The file loses the blank at a break and the mission
// text keeps it.
TEST_F(TextWinTest, BreaksWhereTheFontSaysAndKeepsLongWordsWhole) {
    const std::string run(300, 'r');
    write_text("brief.txt", "ab cd ef gh\nabcdefghijklmnop q\n" + run + "\n");
    const int32_t w = window(10, 6, ":textfile gui brief.txt");
    send1(w, getsym("load_text_file"));
    EXPECT_EQ(texts(*textwin_data(w)->lines),
              (std::vector<std::string>{"ab cd", "ef gh", "abcdefghijklmnop", "q", run, ""}));
    // The leading 2 is the number of paragraphs to read, so the third must not show up. The load
    // replaces the lines that came from the file.
    mission_text = {2, {"ab cd ef gh", "abcdefghijklmnop q", "unread"}};
    send1(w, getsym("load_mt_text"));
    EXPECT_EQ(texts(*textwin_data(w)->lines),
              (std::vector<std::string>{"ab cd ", "ef gh", "abcdefghijklmnop ", "q"}));
    EXPECT_EQ(textwin_data(w)->line_count, 4);
}

TEST_F(TextWinTest, ChangingTheFontMeasuresAgainWithoutBreakingAgain) {
    write_text("brief.txt", "ab cd ef gh\n");
    const int32_t w = window(10, 6, ":textfile gui brief.txt");
    send1(w, getsym("load_text_file"));
    // Copied as strings, because the window's own list is what the font change might alter.
    const std::vector<std::string> before = texts(*textwin_data(w)->lines);
    const int32_t small_height = textwin_data(w)->line_height;
    send2(w, getsym("change_font"), reinterpret_cast<intptr_t>("big"));
    const TextWinData* d = textwin_data(w);
    EXPECT_EQ(d->region.font, named("big"));
    EXPECT_GT(d->line_height, small_height);
    // The window's height stays at ten small lines, so fewer of the taller lines fit; the division
    // rounds down.
    EXPECT_EQ(d->lines_per_window, 10 * small_height / d->line_height);
    EXPECT_EQ(texts(*d->lines), before);
    EXPECT_EXIT(send2(w, getsym("change_font"), reinterpret_cast<intptr_t>("nofont")), fatal_exit,
                "textwin_change_font font nofont for w1");
}

TEST_F(TextWinTest, DrawsItsVisibleLinesOnly) {
    write_text("thirty.txt", numbered_lines(30));
    const int32_t w = window(10, 20, ":textfile gui thirty.txt");
    send1(manager, gui_msg.activate);
    send1(w, getsym("load_text_file"));
    send2(w, getsym("text_but"), 3);
    send1(w, gui_msg.update);
    // The first line is expected at y 10, the top of the window's area.
    UpdatePart part{w, 0, 0, 100, 100, 10, 10, 0, 0};
    std::vector<std::string> drawn;
    // What reaches the font: the visible lines in order, a line apart.
    ClassRecord* c = create_class(sizeof(ClassRecord), "FontLog", 16, nullptr);
    gui_classes::retire({c});
    // The handlers below capture nothing, so they reach `drawn` through this static. It is set on
    // each run because `drawn` is a local.
    static std::vector<std::string>* out = nullptr;
    out = &drawn;
    declare_method(c, "GUI_draw_text", 2, [](int32_t id, intptr_t r, intptr_t, intptr_t, intptr_t) -> intptr_t {
        const auto* record = reinterpret_cast<const GuiTextRecord*>(r);
        out->push_back(std::string(record->text) + "@" + std::to_string(record->y));
        return id;
    });
    declare_method(c, "GUI_get_size", 3, [](int32_t, intptr_t, intptr_t rect, intptr_t, intptr_t) -> intptr_t {
        if (rect != 0) *reinterpret_cast<GuiRect*>(rect) = {0, 0, 1, 1};
        return 1;
    });
    const int32_t log_font = new_object(c);
    const int32_t line = line_height;
    // Swapped in only after loading and updating, so breaks, line height and visible flags still
    // come from the real font and only the drawing goes to the log.
    textwin_data(w)->region.font = log_font;
    send3(w, gui_msg.GUI_draw_gui, reinterpret_cast<intptr_t>(&part), 4);
    // Stops the test here if the number is wrong, since front() and back() need a list that is not
    // empty.
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(drawn.front(), "l5@10");
    EXPECT_EQ(drawn.back(), "l14@" + std::to_string(10 + 9 * line));
}

// 4 is the first value past the four button kinds. Naming an absent file is no error in itself:
// set_text_file runs outside the exit check, and only the load that opens the file ends the
// program.
TEST_F(TextWinTest, FatalCases) {
    const int32_t w = window(10, 20);
    EXPECT_EXIT(send2(w, getsym("text_but"), 4), fatal_exit, "textwin_text_but: duff text up/down flag 4");
    EXPECT_EXIT(load("TextWin nf (:area 0 0 100 100)\n", "nofont.gui"), fatal_exit,
                "textwin_fd_read: must specify a font");
    send3(w, getsym("set_text_file"), reinterpret_cast<intptr_t>("absent.txt"), reinterpret_cast<intptr_t>("gui"));
    EXPECT_EXIT(send1(w, getsym("load_text_file")), fatal_exit, "textwin_load_text_file: unable to open file absent.txt");
}

TEST_F(TextWinTest, UnloadEmptiesTheWindow) {
    write_text("thirty.txt", numbered_lines(30));
    const int32_t w = window(10, 20, ":textfile gui thirty.txt");
    send1(w, getsym("load_text_file"));
    send2(w, getsym("text_but"), 3);
    EXPECT_EQ(send1(w, getsym("unload_text")), 1);
    const TextWinData* d = textwin_data(w);
    // The list itself must outlive the unload, emptied rather than removed, as it is still read
    // through the pointer.
    EXPECT_TRUE(d->lines->empty());
    EXPECT_EQ(d->line_count, 0);
    EXPECT_EQ(d->first_shown, 0);
    EXPECT_EQ(d->loaded, 0);
}

}  // namespace
