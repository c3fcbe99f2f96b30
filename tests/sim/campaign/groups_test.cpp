// Unit groups: lists read and written, reports, units loaded into the world
// and removed when killed earlier, the scripts' queries, and the campaign
// logs and time texts the groups use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dunmoss/runtime/clock.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/campaign/campaign_log.h"
#include "sim/campaign/groups.h"
#include "sim/common/game_setup.h"
#include "sim/objects/objects_fixture.h"

namespace {

using namespace objects_test;

class GroupsTest : public ObjectsFixture {
protected:
    // The user directory is set before the logs are initialised, because user_file reads them from
    // that temporary folder. Groups are global, so any left from before are freed first.
    void SetUp() override {
        ObjectsFixture::SetUp();
        std::filesystem::create_directories(temp_.path() / "user");
        setenv("VORTAK_USER_DIR", (temp_.path() / "user").c_str(), 1);
        init_campaign_logs();
        free_groups();
        mission_path = data_path;
        game_type = 8;
    }
    void TearDown() override {
        free_groups();
        kill_all_objects();
        mission_path = nullptr;
        unsetenv("VORTAK_USER_DIR");
        ObjectsFixture::TearDown();
    }
    // Opens in binary so that the \r\n line ends can be compared as written. A file that does not
    // exist reads as an empty string.
    std::string user_file(const char* name) {
        std::ifstream in(temp_.path() / "user" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The added newline ties the match to the end of a log line, but not to its start, so text
    // before the message does not matter.
    bool logged(const char* log, const std::string& line) { return user_file(log).find(line + "\n") != std::string::npos; }
    static Symbol* sym(const char* name) { return getsym(name); }
};

TEST_F(GroupsTest, ListsAreReadAndWrittenBackTheSame) {
    // A line holds the group's name, its kill time, a flag, a time, the state and then the units,
    // each with an optional kill time. The blank line and the one starting with \x1a give no
    // group, and the quotes around a name are dropped.
    write("data/enemies.lst",
          "alpha 0 1 01:02:03:04 2 t1 t2 500 t3\r\n"
          "\r\n"
          "\x1a junk line\r\n"
          "\"bravo\" 7000 0 0:0:1:0 0 \"t4\" 0\r\n");
    // A report is found by group name and state, so alpha in state 2 reads alpha_2.rep. Its first
    // line gives label and number, the second the position and an optional flag.
    write("data/alpha_2.rep", "Armour 12\n100 -200 1\n");
    read_groups_file("enemies.lst", data_path, GROUP_ENEMY);
    ASSERT_EQ(group_list().size(), 2u);
    const GroupRecord& alpha = *group_list()[0];
    EXPECT_EQ(group_of(sym("alpha")), &alpha);
    // Days, hours, minutes and seconds in centiseconds: 01:02:03:04 is 8640000 + 720000 + 18000 +
    // 400 = 9378400.
    EXPECT_EQ(alpha.time, 8640000 + 2 * 360000 + 3 * 6000 + 400);
    EXPECT_EQ(alpha.state, 2);
    EXPECT_EQ(alpha.unit_count, 3);
    EXPECT_EQ(unit_killed_tm(sym("t1")), 0);
    EXPECT_EQ(unit_killed_tm(sym("t2")), 500) << "a digit after the name's blank is its kill time";
    EXPECT_EQ(alpha.label, "Armour");
    EXPECT_EQ(alpha.report_number, 12);
    EXPECT_EQ(alpha.position[0], 100);
    EXPECT_EQ(alpha.position[2], -200);
    EXPECT_EQ(alpha.report_flag, 1);
    EXPECT_EQ(alpha.loaded_state, 2);
    const GroupRecord& bravo = *group_list()[1];
    EXPECT_EQ(bravo.kill_time, 7000);
    EXPECT_EQ(bravo.units, std::vector<Symbol*>{sym("t4")});
    EXPECT_EQ(unit_killed_tm(sym("t4")), 0) << "a kill time of 0 reads alive";
    // A missing report is only logged; the group itself stays in the list.
    EXPECT_TRUE(logged("missing.log", "Unable to read group file bravo_0.rep"));

    write_groups_file("enemies.lst", GROUP_ENEMY);
    const std::string written = user_file("enemies.lst");
    // Writing puts a line into one fixed form: each unit gets its kill time even when it is 0,
    // time fields are padded to two digits, and a blank stands before the \r\n.
    EXPECT_EQ(written,
              "alpha 0 1 01:02:03:04 2 t1 0 t2 500 t3 0 \r\n"
              "bravo 7000 0 00:00:01:00 0 t4 0 \r\n");
    // Freeing the groups also forgets the kill times of their units, so the second read has to get
    // them all from the file.
    free_groups();
    EXPECT_EQ(group_of(sym("alpha")), nullptr);
    EXPECT_EQ(unit_killed_tm(sym("t2")), 0);
    // The written file is copied into the data folder because the list is read from data_path.
    // Writing it once more must give the same text, so nothing is lost or changed by a round trip.
    std::filesystem::copy_file(temp_.path() / "user" / "enemies.lst", temp_.path() / "data" / "again.lst");
    read_groups_file("again.lst", data_path, GROUP_ENEMY);
    write_groups_file("enemies.lst", GROUP_ENEMY);
    EXPECT_EQ(user_file("enemies.lst"), written);
}

TEST_F(GroupsTest, LinesThatCannotBeTakenAreLoggedAndSkipped) {
    // About 1500 characters: 19 for the group's fields and 1490 for the units unit0 to unit199
    // with their blanks.
    std::string long_line = "gamma 0 0 0:0:0:0 0";
    for (int i = 0; i < 200; ++i) long_line += " unit" + std::to_string(i);
    // Faults are handled at two levels. A repeated group name or a number out of range costs the
    // whole line, such as delta's 25000 days, which is 216000000000 cs and beyond 32 bits. A unit
    // that is already a group's name, as alpha is in zeta's line, costs only that unit.
    write("data/friends.lst",
          "alpha 0 0 0:0:0:0 0 u1\n"
          "alpha 0 0 0:0:0:0 0 u2\n"
          "delta 0 0 25000:0:0:0 0 u3\n"
          "epsilon 99999999999 0 0:0:0:0 0\n"
          "zeta 0 0 0:0:0:0 0 alpha u4\n" +
              long_line + "\n");
    read_groups_file("friends.lst", data_path, GROUP_FRIEND);
    EXPECT_TRUE(logged("campaign.log", "Line 2 group alpha:  Symbol already in use."));
    EXPECT_TRUE(logged("campaign.log", "Line 3 group delta:  Numbers out of range."));
    EXPECT_TRUE(logged("campaign.log", "Line 4 group epsilon:  Numbers out of range."));
    EXPECT_TRUE(logged("campaign.log", "Unable to add unit alpha"));
    EXPECT_EQ(group_of(sym("delta")), nullptr);
    ASSERT_NE(group_of(sym("zeta")), nullptr);
    EXPECT_EQ(group_of(sym("zeta"))->units, std::vector<Symbol*>{sym("u4")});
    ASSERT_NE(group_of(sym("gamma")), nullptr);
    EXPECT_EQ(group_of(sym("gamma"))->unit_count, 200) << "a line longer than 1024 characters is read whole";
    EXPECT_DEATH(read_groups_file("none.lst", data_path, 0), "Unable to read groups file none.lst");
}

// loaded_state follows state only when a report is read through to its position. After a failure
// the old position and loaded_state stay, though the label may already have changed.
TEST_F(GroupsTest, AReportIsReadUntilItGivesAPosition) {
    write("data/list.lst", "alpha 0 0 0:0:0:0 1 u1\n");
    write("data/alpha_1.rep", "Infantry 3\n# no position yet\n");
    read_groups_file("list.lst", data_path, GROUP_ENEMY);
    GroupRecord* alpha = group_of(sym("alpha"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->label, "Infantry");
    EXPECT_EQ(alpha->position[0], 0);
    EXPECT_EQ(alpha->loaded_state, 2) << "a comment line leaves the report unread";
    // The label is cut to 16 characters, and the flag missing from the second line reads as 0.
    write("data/alpha_1.rep", "A_label_longer_than_sixteen 3\n40 50\n");
    load_group_state(alpha);
    EXPECT_EQ(alpha->label, "A_label_longer_t");
    EXPECT_EQ(alpha->position[0], 40);
    EXPECT_EQ(alpha->position[2], 50);
    EXPECT_EQ(alpha->report_flag, 0);
    EXPECT_TRUE(logged("campaign.log", "Group A_label_longer_t (state  1) at   40,  50"));
    // Metres that do not fit in world units leave the report unread.
    alpha->state = 3;
    write("data/alpha_3.rep", "Far 1\n3000000 0\n");
    load_group_state(alpha);
    EXPECT_EQ(alpha->position[0], 40);
    EXPECT_EQ(alpha->loaded_state, 1);
}

TEST_F(GroupsTest, TheScriptsQueriesAndChanges) {
    write("data/list.lst", "alpha 0 1 0:0:0:0 1 a1 a2 a3 a4\nempty 0 0 0:0:0:0 0\n");
    read_groups_file("list.lst", data_path, GROUP_ENEMY);
    Symbol* alpha = sym("alpha");
    struct Step {
        const char* kill;  // the unit killed before the query, or none
        int32_t time;
        int32_t damage, killed_tm;
    };
    // The steps build on each other. Damage is the share of dead units in percent, so one of four
    // is 25. Killing a2 again changes nothing. When a4 completes the group at 700, the group's
    // kill time becomes 900, the latest of 300, 900, 400 and 700, and not the time of the last
    // call.
    const Step steps[] = {
        {nullptr, 0, 0, 0}, {"a1", 300, 25, 0}, {"a2", 900, 50, 0}, {"a2", 5000, 50, 0},
        {"a3", 400, 75, 0}, {"a4", 700, 100, 900},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.kill != nullptr ? s.kill : "none");
        if (s.kill != nullptr) kill_unit(sym(s.kill), s.time);
        EXPECT_EQ(group_damage(alpha), s.damage);
        EXPECT_EQ(group_of(alpha)->kill_time, s.killed_tm) << "the latest unit kill time once all are dead";
    }
    EXPECT_EQ(unit_killed_tm(sym("a2")), 900) << "a unit keeps its first kill time";
    EXPECT_EQ(group_altstate(alpha), 0);
    EXPECT_EQ(group_setaltstate(4, alpha), 0);
    EXPECT_EQ(group_of(alpha)->state, 1) << "a dead group keeps its state";
    // A group without units, like an unknown name, counts as fully damaged. Its kill time is still
    // 0, however, so it is not dead and accepts state 3 below, which alpha refused.
    EXPECT_EQ(group_damage(sym("empty")), 100);
    EXPECT_EQ(group_damage(sym("nothing")), 100);
    EXPECT_EQ(group_killed_tm(sym("nothing")), 0);
    EXPECT_EQ(group_visible(alpha), 1);
    group_setvisible(alpha, 0);
    EXPECT_EQ(group_visible(alpha), 0);
    EXPECT_EQ(group_setaltstate(3, sym("empty")), 3);
    EXPECT_EQ(group_altstate(sym("empty")), 3);
    // The argument order differs between these calls: group_kill and group_setaltstate take the
    // value first, group_setvisible takes the group first.
    group_kill(1234, sym("empty"));
    EXPECT_EQ(group_killed_tm(sym("empty")), 1234);
}

TEST_F(GroupsTest, UnitsAreLoadedAndThoseKilledEarlierRemoved) {
    write("data/list.lst", "alpha 0 0 0:0:0:0 0 s1 s2 250\nbravo 0 0 0:0:0:0 0 s3\ngone 100 0 0:0:0:0 0 s4\n");
    write("data/alpha_0.rep", "Post 1\n10 20\n");
    write("data/alpha_0.dat",
          "KVRPC 5\nStander s1 10 0 20 0 0 0 nil ( )\nStander s2 12 0 20 0 0 0 nil ( )\n"
          "Stander nil 14 0 20 0 0 0 nil ( )\nPaths 0 1\n");
    write("data/gone_0.dat", "KVRPC 5\nStander s4 0 0 0 0 0 0 nil ( )\nPaths 0 1\n");
    read_groups_file("list.lst", data_path, GROUP_ENEMY);
    // s1, s2 and s3 count: s2 has a kill time, but its group is alive. Only s4 is left out,
    // because its whole group was killed at 100.
    EXPECT_EQ(count_group_units(), 3) << "the dead group's units are not counted";
    load_group_units();
    ASSERT_EQ(sym("s1")->value.tag, TAG_OBJECT);
    const int32_t s1 = static_cast<int32_t>(sym("s1")->value.payload);
    EXPECT_FALSE(dying(s1));
    // The kill may already have removed the object by now, so a missing record, a missing instance
    // and a dying object are all accepted.
    const int32_t s2 = static_cast<int32_t>(sym("s2")->value.payload);
    EXPECT_TRUE(object_record(s2) == nullptr || object_record(s2)->instance == nullptr || dying(s2))
        << "a unit killed earlier in the campaign is killed again";
    EXPECT_NE(sym("s4")->value.tag, TAG_OBJECT) << "a dead group's units are not loaded";
    EXPECT_TRUE(logged("campaign.log", "Loaded units from group file alpha_0.dat"));
    EXPECT_TRUE(logged("campaign.log", "    Unit " + std::to_string(s1) + ": Stander s1"));
    // An object named nil is logged but does not stop the load, and neither does bravo's missing
    // unit file.
    EXPECT_NE(user_file("campaign.log").find("has an un-named Stander "), std::string::npos);
    EXPECT_TRUE(logged("missing.log", "Cannot find .dat file for group bravo in state  0 (bravo_0.dat)"));
}

// The victim is in no group: the kill time is kept under the object's symbolic name, so it is
// recorded for any named unit.
TEST_F(GroupsTest, TheCommonKillRecordsTheGameTime) {
    const int32_t id = make(stander_);
    base_data(id)->symbolic_name = sym("victim");
    game_time = 4321;
    send1(id, getsym("kill"));
    EXPECT_EQ(unit_killed_tm(sym("victim")), 4321);
}

TEST(CampaignTime, TextsAndCentiseconds) {
    struct Case {
        const char* text;
        uint32_t time;
        const char* back;
    };
    // Fields are read from the left, starting with days, and missing ones are 0, so "3:4" is 3
    // days and 4 hours. Hours above 23 carry over on the way back: 25 hours become 01:01:00:00.
    // 400 days exceed a signed 32-bit value, hence the unsigned time.
    const Case cases[] = {
        {"0:0:0:0", 0, "00:00:00:00"},
        {"1:2:3:4", 8640000 + 720000 + 18000 + 400, "01:02:03:04"},
        {"3:4", 3 * 8640000 + 4 * 360000, "03:04:00:00"},
        {"400:23:59:59", 400u * 8640000 + 23 * 360000 + 59 * 6000 + 5900, "400:23:59:59"},
        {"0:25:0:0", 25 * 360000, "01:01:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timestr_to_ctime(c.text), c.time);
        EXPECT_STREQ(ctime_to_timestr(c.time), c.back);
    }
    EXPECT_EQ(timestr_to_ctime_wide("25000:0:0:0"), int64_t{25000} * 8640000);
}

// The first call and the nine in the loop use up the ten buffers, so the eleventh call writes over
// the first text. A caller must copy a text it needs for longer than the next nine calls.
TEST(CampaignTime, TheTextsTakeTurnsInTenBuffers) {
    const char* first = ctime_to_timestr(100);
    for (int i = 1; i < 10; ++i) ctime_to_timestr(200);
    EXPECT_STREQ(first, "00:00:00:01");
    ctime_to_timestr(300);
    EXPECT_STREQ(first, "00:00:00:03");
}

}  // namespace
