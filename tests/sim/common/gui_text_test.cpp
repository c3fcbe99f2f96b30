// The GUI string list and the language file.
#include <gtest/gtest.h>

#include <string>

#include "sim/shell/shell_fixture.h"
#include "sim/common/gui_text.h"

namespace {

using shell_test::fatal_exit;

// The length is passed with the bytes, so a zero inside the text is part of the input and does not
// end it.
void read_text(const std::string& text) {
    read_gui_strings_from(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct LinesCase {
    const char* label;
    std::string text;
    std::vector<std::string> first;  // the first entries; the rest are empty
};

// The cases run one after another without freeing in between, so each read must also clear what
// the one before it left.
TEST(GuiStrings, LinesAndTheirEnds) {
    const LinesCase cases[] = {
        {"LF", "one\ntwo\n", {"one", "two"}},
        {"CR", "one\rtwo\r", {"one", "two"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF CR", "one\n\rtwo\n\r", {"one", "two"}},
        {"empty lines keep their places", "one\n\nthree\r\n\r\nfive", {"one", "", "three", "", "five"}},
        {"CR CR is two ends", "one\r\rthree", {"one", "", "three"}},
        {"no end on the last line", "one", {"one"}},
        {"empty file", "", {}},
        {"bytes kept as they are", std::string("\xe9t\xe9\0x", 5), {std::string("\xe9t\xe9\0x", 5)}},
    };
    for (const LinesCase& c : cases) {
        read_text(c.text);
        // The walk covers the entire list, not just the expected lines: an entry past the end of
        // the text must be an empty string, not null. After the "empty file" case that means no
        // entry still holds "one" from the case before.
        for (int i = 0; i < GUI_STRING_COUNT; ++i) {
            ASSERT_NE(gui_strings[i], nullptr) << c.label;
            const std::string want = i < static_cast<int>(c.first.size()) ? c.first[static_cast<size_t>(i)] : "";
            // Entries are C strings: an embedded zero ends the text.
            EXPECT_STREQ(gui_strings[i], want.c_str()) << c.label << " entry " << i;
        }
    }
    free_gui_strings();
    EXPECT_EQ(gui_strings[0], nullptr);
}

// Entry 290 still holds its own line although nine more follow it, so surplus lines neither shift
// nor overwrite what was read.
TEST(GuiStrings, OnlyTheFirst291LinesAreRead) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
    read_text(text);
    EXPECT_STREQ(gui_strings[0], "line 0");
    EXPECT_STREQ(gui_strings[290], "line 290");
    free_gui_strings();
}

// A line longer than 511 characters is cut there; its rest does not spill
// into the next entries.
TEST(GuiStrings, LongLinesAreCutAndTheirRestDropped) {
    const std::string long_line(2000, 'x');
    // 511 characters is the longest line kept whole. The line of 2000 loses its last 1489, and
    // "after" landing in entry 3 proves that they did not become entries of their own.
    read_text("first\n" + std::string(511, 'y') + "\n" + long_line + "\nafter\n");
    EXPECT_STREQ(gui_strings[0], "first");
    EXPECT_EQ(std::string(gui_strings[1]), std::string(511, 'y'));
    EXPECT_EQ(std::string(gui_strings[2]), std::string(511, 'x'));
    EXPECT_STREQ(gui_strings[3], "after");
    free_gui_strings();
}

struct LanguageCase {
    std::string text;
    int32_t language;
};

// The word must match in case and length and needs both quotes. The case with a zero inside gives
// its size, 10, because a plain literal would stop at the zero.
TEST(Language, FirstQuotedWordChoosesTheLanguage) {
    const LanguageCase cases[] = {
        {"\"ENGLISH\"", LANGUAGE_ENGLISH},
        {"# language\n\"FRENCH\"\n", LANGUAGE_FRENCH},
        {"  \"GERMAN\" \"ENGLISH\"", LANGUAGE_GERMAN},
        {"\"english\"", LANGUAGE_UNKNOWN},
        {"\"ENGLISH \"", LANGUAGE_UNKNOWN},
        {"ENGLISH", LANGUAGE_UNKNOWN},
        {"\"ENGLISH", LANGUAGE_UNKNOWN},
        {"\"\"", LANGUAGE_UNKNOWN},
        {"", LANGUAGE_UNKNOWN},
        {"\"" + std::string(31, 'A') + "\"", LANGUAGE_UNKNOWN},
        {"\"" + std::string(40, 'A') + "\"", LANGUAGE_UNKNOWN},
        {std::string("\"ENG\0LISH\"", 10), LANGUAGE_UNKNOWN},
    };
    for (const LanguageCase& c : cases) {
        EXPECT_EQ(parse_language(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.language)
            << c.text;
    }
}

class LanguageFile : public shell_test::UserDirFixture {};

// EXPECT_EXIT runs its statement in a child process, so the fatal exits leave this test running
// and its globals as they were.
TEST_F(LanguageFile, ReadsTheWordOrStops) {
    test_files::write_file(data_file("yesouija.dat"), "\"GERMAN\"\n");
    // Starts from another language, so that GERMAN can only come from the file.
    game_language = LANGUAGE_ENGLISH;
    read_language_file(data_);
    EXPECT_EQ(game_language, LANGUAGE_GERMAN);

    test_files::write_file(data_file("yesouija.dat"), "\"english\"\n");
    EXPECT_EXIT(read_language_file(data_), fatal_exit, "EXPECTING ENGLISH, GERMAN OR FRENCH in yesouija.dat");
    std::filesystem::remove(data_file("yesouija.dat"));
    EXPECT_EXIT(read_language_file(data_), fatal_exit, "Failed to open yesouija.dat file for read");
}

TEST_F(LanguageFile, GuiStringsFromTheFileLayer) {
    test_files::write_file(data_file("gui_strs.dat"), "Single mission\r\nCampaign\r\n");
    FileHandle* file = sfopen(data_, "gui_strs.dat", "rb");
    ASSERT_NE(file, nullptr);
    read_gui_strings(file);
    // The caller opened the handle and closes it; the strings are checked afterwards, so they must
    // not depend on the open file.
    sfclose(file);
    EXPECT_STREQ(gui_strings[0], "Single mission");
    EXPECT_STREQ(gui_strings[1], "Campaign");
    EXPECT_STREQ(gui_strings[2], "");
    free_gui_strings();
}

}  // namespace
