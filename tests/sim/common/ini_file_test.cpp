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

}  // namespace
