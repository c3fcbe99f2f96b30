// The profile-file line editor.
#include "sim/common/ini_file.h"

#include <gtest/gtest.h>

#include "sim/shell/shell_fixture.h"

namespace {

TEST(ProfileStrings, SetKeepsEverythingElse) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* result;
    };
    const Case cases[] = {
        {"", "A", "k", "[A]\nk=v\n"},
        {"[A]\nk=old\n", "A", "k", "[A]\nk=v\n"},
        {"[a]\n K =old\nz=1\n", "A", "k", "[a]\nk=v\nz=1\n"},
        {"[A]\nx=1\n\n[B]\ny=2\n", "A", "k", "[A]\nx=1\nk=v\n\n[B]\ny=2\n"},
        {"[A]\nx=1\n\n[B]\ny=2\n", "B", "k", "[A]\nx=1\n\n[B]\ny=2\nk=v\n"},
        {"[A]\nx=1", "A", "k", "[A]\nx=1\nk=v\n"},
        {"[A]\nx=1", "C", "k", "[A]\nx=1\n[C]\nk=v\n"},
        {"[A]\r\nk=1\r\nz=2\r\n", "A", "k", "[A]\r\nk=v\nz=2\r\n"},
        {"[B]\nk=1\n[A]\n", "A", "k", "[B]\nk=1\n[A]\nk=v\n"},
        {"; note = 1\n[ A ]\n", "A", "k", "; note = 1\n[ A ]\nk=v\n"},
        {"[A\nk=1\n", "A", "k", "[A\nk=1\n[A]\nk=v\n"},  // not a header
        {"[A]\n=1\nk\n", "A", "k", "[A]\n=1\nk\nk=v\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set_profile_string(c.text, c.section, c.key, "v"), c.result) << c.text;
}

class ProfileFileTest : public shell_test::UserDirFixture {};

TEST_F(ProfileFileTest, AnOverlongFileIsLeftAlone) {
    const std::string big(PROFILE_FILE_MAX + 1, 'x');
    test_files::write_file(data_file("big.ini"), big);
    EXPECT_EQ(write_profile_strings(data_, "big.ini", {{"A", "k", "v"}}), 0);
    EXPECT_EQ(test_files::read_file(data_file("big.ini")), big);
    EXPECT_EQ(write_profile_strings(data_, "new.ini", {{"A", "k", "v"}, {"A", "k", "w"}}), 1);
    EXPECT_EQ(test_files::read_file(data_file("new.ini")), "[A]\nk=w\n");
}

// A file of a megabyte of lines without '=' under the section being set:
// every line is searched for a key only up to its own end, so setting keys
// takes moments, not a search of the rest of the file for each line.
TEST_F(ProfileFileTest, LongFilesOfLinesWithoutKeysAreQuickToUpdate) {
    std::string text = "[A]\n";
    while (text.size() < 1000000) text += "x\n";
    text += "[B]\ny=1\n";
    test_files::write_file(data_file("Vortak.Ini"), text);
    EXPECT_EQ(write_profile_strings(data_, "Vortak.Ini", {{"A", "k", "v"}, {"A", "w", "2"}, {"A", "k", "u"}}), 1);
    std::string expected = text;
    expected.insert(expected.find("[B]"), "k=u\nw=2\n");
    EXPECT_EQ(test_files::read_file(data_file("Vortak.Ini")), expected);
}

// The written file never exceeds what the reader takes: an update that
// would make it longer leaves the old file as it was.
TEST_F(ProfileFileTest, NoFileLongerThanTheReaderTakesIsWritten) {
    const std::string entry = "k=v\n";
    struct Case {
        size_t room;  // bytes left under the bound before the update
        int written;
    };
    for (const Case c : {Case{entry.size() + 1, 1}, Case{entry.size(), 1}, Case{entry.size() - 1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.room);
        std::string text = "[A]\n";
        text += std::string(PROFILE_FILE_MAX - c.room - text.size() - 1, 'x') + "\n";
        ASSERT_EQ(text.size(), PROFILE_FILE_MAX - c.room);
        test_files::write_file(data_file("full.ini"), text);
        EXPECT_EQ(write_profile_strings(data_, "full.ini", {{"A", "k", "v"}}), c.written);
        const std::string now = test_files::read_file(data_file("full.ini"));
        EXPECT_EQ(now, c.written ? text + entry : text);
        EXPECT_LE(now.size(), PROFILE_FILE_MAX);
        // A file written up to the bound is read and updated again.
        if (c.written) {
            EXPECT_EQ(write_profile_strings(data_, "full.ini", {{"A", "k", "w"}}), 1);
        }
    }
}

}  // namespace
