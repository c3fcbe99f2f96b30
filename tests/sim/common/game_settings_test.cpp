/*
 * Reads testin.gsf from the data directory into the game_settings slots and writes them back as
 * testout.gsf in the user directory, checking the text and slots on both sides. Words are matched
 * by position, and one that its slot does not accept ends the program with a message naming the
 * setting. Those cases run as death tests, in a child process, so what they do to the global slots
 * is lost afterwards.
 */
#include "sim/common/game_settings.h"

#include "sim/shell/shell_fixture.h"
#include "sim/common/game_setup.h"

namespace {

using shell_test::fatal_exit;

class GameSettingsTest : public shell_test::UserDirFixture {
protected:
    void SetUp() override {
        UserDirFixture::SetUp();
        data_path = data_;
        // No setting is expected to be -1, so a slot that was never filled stands out.
        game_settings.fill(-1);
    }
    void write_testin(const std::string& text) { test_files::write_file(data_file("testin.gsf"), text); }
};

const char* const FULL_FILE =
    "# realism\n\"SUPERTOUGH\" \"ANYTHING\" \"UNLIMITED\" \"OFF\" \"ON\"\n"
    "\"whatever\" \"OLD_BRICK\" \"ON\" \"OFF\" \"ON\" \"OFF\" \"OLD_BRICK\" \"ON\" \"x\"\n";

TEST_F(GameSettingsTest, ReadsEachWordIntoItsSlot) {
    write_testin(FULL_FILE);
    EXPECT_EQ(read_game_settings(), 1);
    // The second, sixth and last words may be anything and leave their slots at -1. The seventh
    // word, OLD_BRICK, lands in slot 5, so position in the file and slot number differ there.
    const std::array<int32_t, GS_SLOT_COUNT> expected = {
        GS_SUPERTOUGH, -1, GS_UNLIMITED, GS_OFF, GS_ON, GS_OLD_BRICK, -1,
        GS_ON, GS_OFF, GS_ON, GS_OFF, GS_OLD_BRICK, GS_ON, -1};
    EXPECT_EQ(game_settings, expected);
}

TEST_F(GameSettingsTest, WordsThatAreNoSettingAreFatal) {
    const std::pair<std::string, const char*> cases[] = {
        {"\"REALISTIC\" \"x\" \"REALISTIC\" \"off\"",
         "invalid setting for ground_crashes <off> in testin.gsf"},
        // A file that ends after its third word: the fourth counts as empty.
        {"\"REALISTIC\" \"x\" \"REALISTIC\"", "invalid setting for ground_crashes <> in testin.gsf"},
        {"", "invalid setting for damage_capacity <> in testin.gsf"},
        {"\"ON\"", "invalid setting for damage_capacity <ON> in testin.gsf"},
        {"\"REALISTIC\" \"x\" \"SUPERTOUGH\"", "invalid setting for fuel_capacity <SUPERTOUGH>"},
        {"\"REALISTIC\" \"x\" \"REALISTIC\" \"ON\" \"ON\" \"x\" \"EASY\"",
         "invalid setting for brick <EASY>"},
        // An unquoted word is no word: never the previous one over again.
        {"\"REALISTIC\" \"x\" \"REALISTIC\" \"ON\" ON", "invalid setting for collisions <>"},
        {"\"REALISTIC_AND_A_VERY_LONG_WORD_INDEED\"", "invalid setting for damage_capacity <>"},
    };
    for (const auto& [text, message] : cases) {
        write_testin(text);
        EXPECT_EXIT(read_game_settings(), fatal_exit, message) << text;
    }
}

TEST_F(GameSettingsTest, MissingFileIsFatal) {
    EXPECT_EXIT(read_game_settings(), fatal_exit, "Failed to open game settings file for read");
}

TEST_F(GameSettingsTest, WrittenFileHasThirteenSlotsInSlotOrder) {
    write_testin(FULL_FILE);
    read_game_settings();
    // Reading left these two slots at -1, so they are given values before writing.
    game_settings[GS_UNLIMITED_AMMO] = GS_UNLIMITED;
    game_settings[GS_WEAPON_ACCURACY] = GS_FIREFORGET;
    EXPECT_EQ(write_game_settings(), 1);
    EXPECT_EQ(test_files::read_file(user_file("testout.gsf")),
              "\"SUPERTOUGH\"\n\"UNLIMITED\"\n\"UNLIMITED\"\n\"OFF\"\n\"ON\"\n\"OLD_BRICK\"\n"
              "\"FIREFORGET\"\n\"ON\"\n\"OFF\"\n\"ON\"\n\"OFF\"\n\"OLD_BRICK\"\n\"ON\"");
    // The output belongs in the user directory; the data directory must stay untouched.
    EXPECT_FALSE(std::filesystem::exists(data_file("testout.gsf")));
}

TEST_F(GameSettingsTest, AForcedDamageCapacityIsWrittenAsTheUsersOwn) {
    write_testin(FULL_FILE);
    read_game_settings();
    game_settings[GS_DAMAGE_CAPACITY] = GS_INVULNERABLE;
    // While the slot holds a forced value, the user's own choice waits here, and the writer puts
    // it on the first line instead.
    damage_capacity_aside = GS_SUPERTOUGH;
    EXPECT_EQ(write_game_settings(), 1);
    // This is a global, so it is put back for the tests that follow.
    damage_capacity_aside = -1;
    // Searching backwards from position 0 can match only at the start, so this tests the file's
    // first line.
    EXPECT_EQ(test_files::read_file(user_file("testout.gsf")).rfind("\"SUPERTOUGH\"\n", 0), 0u);
    EXPECT_EQ(game_settings[GS_DAMAGE_CAPACITY], GS_INVULNERABLE) << "the game keeps the forced value";
}

TEST_F(GameSettingsTest, UnwritableUserDirectoryIsFatal) {
    test_files::write_file(temp_.path() / "plain", "x");
    // The user directory is made a plain file, under which nothing can be created, whatever rights
    // the tests run with.
    setenv("VORTAK_USER_DIR", (temp_.path() / "plain").c_str(), 1);
    game_settings.fill(0);
    EXPECT_EXIT(write_game_settings(), fatal_exit, "Failed to open game settings file for write");
}

}  // namespace
