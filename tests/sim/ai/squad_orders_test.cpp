// Squad orders files in both forms, the choice of a squad's default file by
// its make-up, and the formation file with its places; the shipped files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/ai/squad_orders.h"
#include "sim/common/game_setup.h"
#include "sim/objects/common.h"
#include "support/files.h"

namespace squad_orders_test {
namespace {

// Death tests pass only when the child process ends with this exit code, so a crash by signal or
// any other exit code counts as a failure.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

int32_t type(const char* name) { return obtype_by_name(name); }

// A pattern matching the text as it stands, anywhere in the output.
std::string literal(const char* text) {
    std::string pattern;
    for (const char* p = text; *p != '\0'; ++p) {
        // The messages hold characters that are special in a regular expression, so each gets a
        // backslash: "formation.sat" becomes "formation\.sat", while "<2>" goes through unchanged.
        if (std::strchr(".[](){}*+?|^$\\", *p) != nullptr) pattern += '\\';
        pattern += *p;
    }
    return pattern;
}

// Two formations, index 0 "line" and index 1 "Wedge". The first has 3 + 4 = 7 places and so needs
// seven pairs of offsets; -0.5009 is there to show how fractions are cut. The second writes its
// keywords in lower case, which the reader must accept as well.
constexpr const char* FORMATIONS = R"(SARGE_FORMATIONS_VERSION 1
FORMATION_NUM 2
FORMATION line
FORMATION_CATAGORY TANK TANK_END 3
FORMATION_CATAGORY MAN MAN_END 4
OFFSETS
-20 0  0 0  20 0
-1.5 -10  -0.5009 -10  0.5 -10  1.5 -10
formation Wedge
formation_catagory apc apc_end 1
offsets 0 0
)";

// Gives each test its own temporary data directory with the two formations loaded, so that a
// FORMATION keyword in an orders file can be resolved. The tests share process-wide state
// (data_path, mission_path, game_type and the loaded formations), which SetUp replaces and
// TearDown puts back.
class SquadOrdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static initialiser runs setup_symbols once for the whole process, however many tests
        // use the fixture; the comma operator only supplies a value to store.
        static const bool ready = (setup_symbols(), true);
        (void)ready;
        ASSERT_FALSE(temp_.path().empty());
        path_ = test_files::set_up_file_path(temp_.path(), "data");
        ASSERT_NE(path_, nullptr);
        saved_data_ = data_path;
        data_path = path_;
        // load_formations does not read again while formations are loaded, so any left by an
        // earlier test have to be freed before this file can take effect.
        free_squad_formations();
        write("formatn.saf", FORMATIONS);
        load_formations("formatn.saf");
    }
    void TearDown() override {
        free_squad_formations();
        data_path = saved_data_;
        // The mission directory test sets game_type and mission_path; left in place they would
        // redirect later reads of squad files.
        game_type = 0;
        mission_path = nullptr;
        fileio_tidyup();
    }
    void write(const std::string& name, const std::string& text) {
        test_files::write_file(temp_.path() / "data" / name, text);
    }
    // Runs the parser directly on the text, without the choice of file name or the clearing that
    // read_squad_orders does. The squad starts zeroed, so a field the file doesn't set is 0 in the
    // result. The name passed along is the one error messages quote, hence the "test.sao:" in the
    // expected texts.
    SquadOrders read(const std::string& text) {
        write("test.sao", text);
        SquadOrders squad{};
        FileHandle* file = sfopen(path_, "test.sao", "r");
        read_squad_orders_file(&squad, file, "test.sao");
        sfclose(file);
        return squad;
    }
    // Goes straight to the formation parser, which reads its input even when formations are
    // already loaded; the read-once rule belongs to load_formations.
    void read_formation_text(const std::string& text) {
        write("f.saf", text);
        FileHandle* file = sfopen(path_, "f.saf", "r");
        read_squad_formations(file, "f.saf");
        sfclose(file);
    }
    test_files::TempDir temp_{"squad_orders"};
    FilePath* path_ = nullptr;
    FilePath* saved_data_ = nullptr;
};

// This first line selects the current form. A file in the older form starts with its number of
// jobs instead.
const std::string HEAD = "SARGE_ORDERS_VERSION 1\n";

// Each file holds a bare ACTION, so whatever the record contains beyond its type comes from the
// defaults for that type.
TEST_F(SquadOrdersTest, EachActionTypeStartsWithItsDefaults) {
    struct Case {
        const char* action;
        // The noise column is compared with the order's when field, which serves for both times
        // and noise. Both are stored times 100, so SCOUT's 500 is what NOISE 5 would give.
        int32_t type, follow_up, completion, noise;
    };
    const Case cases[] = {
        {"STOP", ORDER_STOP, ORDER_STOP_ALT, ORDER_STOP_ALT, 0},
        {"DEFEND", ORDER_DEFEND, ORDER_STOP, ORDER_STOP, 0},
        {"SCOUT", ORDER_SCOUT, 0, 0, 500},
        {"LIMITED_STOP", ORDER_LIMITED_STOP, 0, 0, 5000},
        {"LIMITED_GOTO", ORDER_LIMITED_GOTO, ORDER_LIMITED_STOP, ORDER_LIMITED_STOP, 2500},
        {"GOTO_HARI_KARI", ORDER_GOTO_HARI_KARI, ORDER_HARI_KARI, 0, 0},
        {"GOTO_FORMATION", ORDER_GOTO_FORMATION, 0, 0, 0},
        {"TREK_FORMATION", ORDER_TREK_FORMATION, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SquadOrders s = read(HEAD + "ACTION " + c.action + "\n");
        ASSERT_EQ(s.job_count, 1) << c.action;
        const SquadOrder& o = s.orders[0];
        EXPECT_EQ(o.type, c.type) << c.action;
        EXPECT_EQ(o.follow_up, c.follow_up) << c.action;
        EXPECT_EQ(o.completion, c.completion) << c.action;
        EXPECT_EQ(o.when, c.noise) << c.action;
    }
    // CHARGE_E is accepted only as the action of a contingency, so the file needs a job and a
    // contingency first. With one job, the action of the first contingency lands in orders[1].
    const SquadOrders charge = read(HEAD + "ACTION STOP\nCONTINGENCY UNIT_CLOSE\nACTION CHARGE_E\n");
    EXPECT_EQ(charge.orders[1].type, ORDER_CHARGE_E);
    EXPECT_EQ(charge.orders[1].when, 2500);
}

TEST_F(SquadOrdersTest, ActionKeywords) {
    // Option keywords and formation names match in either case, unlike action names, where "stop"
    // is refused. Quotes let a value contain spaces.
    const SquadOrders s = read(HEAD +
                               "ACTION STOP WHEN 30\n"
                               "ACTION TREK_FORMATION formation LINE formation_rot 270 personal_rot 90 "
                               "WHERE 1 -2 3000 first_spoke 2 NAME \"alpha one\" COMPSYM Mission1 "
                               "COMPMESS \"alpha is through\" SYMWHERE gate\n"
                               "ACTION SCOUT RADIUS 150 SPOKE_NUM 4 NOISE 7 DIR 3 FORMATION_ROT 360\n");
    ASSERT_EQ(s.job_count, 3);
    // WHEN is stored times 100: 30 becomes 3000.
    EXPECT_EQ(s.orders[0].when, 3000);
    const SquadOrder& t = s.orders[1];
    // LINE finds the formation "line", which is at index 0.
    EXPECT_EQ(t.formation, 0);
    EXPECT_EQ(t.rotation, -16380) << "270 x 182 = 49140, less 65520";
    // 90 x 182 = 16380, which needs no wrapping, unlike the 270 above.
    EXPECT_EQ(t.facing, 16380);
    // Coordinates are stored times 1024, so 1 becomes 1024 and -2 becomes -2048.
    EXPECT_EQ(t.point[0], 1024);
    EXPECT_EQ(t.point[1], -2048);
    EXPECT_EQ(t.point[2], 3000 * 1024);
    EXPECT_EQ(t.first_spoke, 2);
    EXPECT_STREQ(t.name, "alpha one");
    EXPECT_EQ(t.completion_symbol, getsym("Mission1"));
    EXPECT_STREQ(t.completion_message, "alpha is through");
    EXPECT_EQ(t.where_symbol, getsym("gate"));
    // A scout order reuses the general fields: RADIUS goes to rotation, SPOKE_NUM to facing, NOISE
    // to when and DIR to formation. The later of two keywords for one field wins, so FORMATION_ROT
    // 360 replaces the 150 x 182 = 27300 that RADIUS had stored.
    const SquadOrder& scout = s.orders[2];
    EXPECT_EQ(scout.rotation, 0) << "a full turn wraps to 0";
    EXPECT_EQ(scout.facing, 4 * 182);
    EXPECT_EQ(scout.when, 700);
    EXPECT_EQ(scout.formation, 3);
    EXPECT_EQ(s.next, 1);
}

// The longest texts that fit: 31 characters for the names and 63 for the message, each followed by
// its terminator. Comparing as std::string reads up to the terminator, so a missing one would run
// on into the next field and fail. One character more is refused, as the refusal cases show.
TEST_F(SquadOrdersTest, NamesFillTheirFieldsWhole) {
    const std::string name31(31, 'n'), message63(63, 'm');
    const SquadOrders s = read(HEAD + "ACTION STOP NAME " + name31 + " COMPMESS \"" + message63 + "\"\n" +
                               "CONTINGENCY MESSAGE NAME " + name31 + " NEXT " + name31 + "\nACTION SCOUT\n");
    EXPECT_EQ(std::string(s.orders[0].name), name31);
    EXPECT_EQ(std::string(s.orders[0].completion_message), message63);
    EXPECT_EQ(std::string(s.contingencies[0].name), name31);
    EXPECT_EQ(std::string(s.contingencies[0].second_name), name31);
}

// The action of slot i is found at orders[job_count + i], after all the jobs. Here the last job
// comes after a contingency in the file, so LIMITED_GOTO, read when only one job was known, must
// still end up at orders[2]. The NONE contingency keeps no slot, and its SCOUT counts neither as a
// job nor as a stored action.
TEST_F(SquadOrdersTest, ContingenciesTakeSlotsInOrderWithActionsAfterTheJobs) {
    const SquadOrders s = read(HEAD +
                               "ACTION DEFEND\n"
                               "CONTINGENCY NONE VALUE 9\nACTION SCOUT\n"
                               "CONTINGENCY UNIT_CLOSE DIST 800 SYMNAME gate\nACTION LIMITED_GOTO\n"
                               "ACTION STOP\n"  // a job after a contingency: the action stays the contingency's
                               "CONTINGENCY_ACTIONS\n"
                               "CONTINGENCY UNIT_CLOSE DIST 1500 NEXT regroup\nACTION CHARGE_E\n"
                               "CONTINGENCY SURVIVORS VALUE 2\nACTION LIMITED_STOP\n"
                               "CONTINGENCY CONTINUE NAME regroup\nACTION GOTO_FORMATION FORMATION wedge\n"
                               "END\nCONTINGENCY RESCUE\nACTION STOP\n");
    EXPECT_EQ(s.job_count, 2);
    EXPECT_EQ(s.orders[0].type, ORDER_DEFEND);
    EXPECT_EQ(s.orders[1].type, ORDER_STOP);
    struct Slot {
        int32_t type, value, action;
    };
    // DIST is stored times 1024, while VALUE is kept as written, so 800 becomes 819200 but 2 stays
    // 2.
    const Slot slots[] = {{CONTINGENCY_UNIT_CLOSE, 800 * 1024, ORDER_LIMITED_GOTO},
                          {CONTINGENCY_UNIT_CLOSE, 1500 * 1024, ORDER_CHARGE_E},
                          {CONTINGENCY_SURVIVORS, 2, ORDER_LIMITED_STOP},
                          {CONTINGENCY_CONTINUE, 0, ORDER_GOTO_FORMATION}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.contingencies[i].type, slots[i].type) << "slot " << i;
        EXPECT_EQ(s.contingencies[i].value, slots[i].value) << "slot " << i;
        EXPECT_EQ(s.orders[s.job_count + i].type, slots[i].action) << "slot " << i;
    }
    EXPECT_EQ(s.contingencies[0].symbol, getsym("gate"));
    // NEXT fills second_name and NAME fills name, so slot 1 refers to slot 3 through the shared
    // text "regroup".
    EXPECT_STREQ(s.contingencies[1].second_name, "regroup");
    EXPECT_STREQ(s.contingencies[3].name, "regroup");
    EXPECT_EQ(s.orders[s.job_count + 3].formation, 1);
    EXPECT_EQ(s.contingencies[4].type, CONTINGENCY_NONE) << "nothing is read after END";
    EXPECT_EQ(s.contingencies[4].value, 0) << "the NONE's value went with its slot";
    // In the current form this stays 0; the older form stores the index of its combat order here.
    EXPECT_EQ(s.contingency_action, 0);
    EXPECT_EQ(s.next, 1);
}

// The fullest squad that is accepted: 24 jobs in orders[0] to orders[23] and two actions in the
// last two records. Each job has its own WHEN, so the 23 x 100 = 2300 in the last one shows that
// the actions did not overwrite it.
TEST_F(SquadOrdersTest, TwentyFourJobsAndTwoActionsFill26Records) {
    std::string text = HEAD;
    for (int i = 0; i < 24; ++i) text += "ACTION STOP WHEN " + std::to_string(i) + "\n";
    text += "CONTINGENCY UNDER_FIRE\nACTION SCOUT\nCONTINGENCY SURVIVORS VALUE 1\nACTION LIMITED_STOP\n";
    const SquadOrders s = read(text);
    EXPECT_EQ(s.job_count, 24);
    EXPECT_EQ(s.orders[23].when, 2300);
    EXPECT_EQ(s.orders[24].type, ORDER_SCOUT);
    EXPECT_EQ(s.orders[25].type, ORDER_LIMITED_STOP);
}

TEST_F(SquadOrdersTest, CurrentFormRefusals) {
    // Each text breaks one limit alone. The first has one job more than 24; the second has 16
    // contingencies where 15 fit, but only 17 orders; the third keeps within both limits, yet 24 +
    // 3 = 27 exceeds the 26 records.
    std::string jobs25 = HEAD, slots16 = HEAD + "ACTION STOP\n", over26 = HEAD;
    for (int i = 0; i < 25; ++i) jobs25 += "ACTION STOP\n";
    for (int i = 0; i < 16; ++i) slots16 += "CONTINGENCY UNDER_FIRE\nACTION STOP\n";
    for (int i = 0; i < 24; ++i) over26 += "ACTION STOP\n";
    for (int i = 0; i < 3; ++i) over26 += "CONTINGENCY UNDER_FIRE\nACTION STOP\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // The range cases check the value after scaling to 32 bits: 2100000 x 1024 = 2150400000,
    // 11800000 x 182 = 2147600000, 21474837 x 100 = 2147483700 and 2097152 x 1024 = 2147483648 are
    // all above 2147483647. DIR is not scaled, so its limit is met directly. FORMATION_ROT refuses
    // a negative angle, which the older form accepts.
    const Case cases[] = {
        {"SARGE_ORDERS_VERSION 2\nACTION STOP\n", "SAO file You should be using version 1"},
        {HEAD + "ACTION TREK\n", "bad action type TREK"},
        {HEAD + "ACTION GOTO_POINT\n", "bad action type GOTO_POINT"},
        {HEAD + "ACTION STOP_ALT\n", "bad action type STOP_ALT"},
        {HEAD + "ACTION CHARGE_E\n", "CHARGE_E can only be a contingency action for now"},
        {HEAD + "ACTION CHARGE\n", "that aint an order <CHARGE>"},
        {HEAD + "ACTION stop\n", "that aint an order <stop>"},
        {HEAD + "ACTION STOP\nRETREAT\n", "word not understood <RETREAT>"},
        {HEAD + "ACTION STOP\nCONTINGENCY_ACTIONS\nACTION STOP\n",
         "Got an ACTION without a CONTINGENCY in the CONTINGENCY_ACTIONS section of \n  .SAO file <test.sao>"},
        {HEAD + "ACTION STOP\nCONTINGENCY UNIT_CLOSE DIST 5 WHEN 3\n", "need an ACTION after a CONTINGENCY got <WHEN>"},
        {HEAD + "ACTION STOP\nCONTINGENCY ENEMY\n", "that aint a contigency_type <ENEMY>"},
        {HEAD + "ACTION STOP FORMATION nosuch\n", "failed reading formation <nosuch>"},
        {jobs25, "too many jobs <24>"},
        {slots16, "ran out of contingency spaces max is 15"},
        {over26, "test.sao: 24 jobs and 3 contingencies are more than 26 orders"},
        {HEAD + "CONTINGENCY UNDER_FIRE\nACTION STOP\n", "test.sao: no ACTION job"},
        {HEAD + "ACTION STOP NAME " + std::string(32, 'n') + "\n", "test.sao: NAME longer than 31"},
        {HEAD + "ACTION STOP COMPMESS " + std::string(64, 'm') + "\n", "test.sao: COMPMESS longer than 63"},
        {HEAD + "ACTION STOP\nCONTINGENCY CONTINUE NEXT " + std::string(40, 'x') + "\n", "test.sao: NEXT longer"},
        {HEAD + "ACTION STOP WHERE 0 0 2100000\n", "test.sao: WHERE value out of range"},
        {HEAD + "ACTION SCOUT RADIUS 11800000\n", "test.sao: RADIUS value out of range"},
        {HEAD + "ACTION SCOUT SPOKE_NUM 4294967295\n", "test.sao: SPOKE_NUM value out of range"},
        {HEAD + "ACTION STOP FORMATION_ROT -1\n", "test.sao: FORMATION_ROT value out of range"},
        {HEAD + "ACTION STOP WHEN 21474837\n", "test.sao: WHEN value out of range"},
        {HEAD + "ACTION STOP DIR 2147483648\n", "test.sao: DIR value out of range"},
        {HEAD + "ACTION STOP\nCONTINGENCY UNIT_CLOSE DIST 2097152\nACTION STOP\n", "test.sao: DIST value out of range"},
        {HEAD + "ACTION STOP WHEN\n", "test.sao: a number should follow WHEN"},
    };
    // The read runs in a child process, so the fatal exit leaves this process and its loaded state
    // as they were, and the loop can go on to the next case.
    for (const Case& c : cases) EXPECT_EXIT(read(c.text), fatal_exit, literal(c.message)) << c.text;
}

// Builds one job record of the older form. The eight numbers are, in order, the three coordinates,
// rotation, facing, formation, first spoke and when.
std::string old_job(const char* type, const char* follow_up, const char* completion, const std::string& numbers) {
    return std::string("\"Job\" \"") + type + "\" \"" + follow_up + "\" \"" + completion + "\" " + numbers + "\n";
}

// The older form gives the number of jobs, the jobs themselves, then COMBAT_ACTIVITY and one more
// job record. That last record is stored straight after the jobs, so with two jobs it is orders[2]
// and contingency_action is 2. TREK, GOTO_POINT and CHARGE_E are accepted as jobs here, though the
// current form refuses them.
TEST_F(SquadOrdersTest, OlderForm) {
    const std::string text = "2\n" + old_job("TREK", "STOP", "STOP_ALT", "1 2 -3 90 -90 4 5 30") +
                             old_job("GOTO_POINT", "STOP", "STOP", "0 0 0 0 0 0 0 0") + "\"COMBAT_ACTIVITY\"\n" +
                             old_job("CHARGE_E", "STOP", "STOP", "0 0 0 0 0 0 0 25");
    const SquadOrders s = read(text);
    EXPECT_EQ(s.job_count, 2);
    EXPECT_EQ(s.contingency_action, 2) << "the squad starts on its combat activity";
    EXPECT_EQ(s.next, 1);
    const SquadOrder& trek = s.orders[0];
    EXPECT_EQ(trek.type, ORDER_TREK);
    EXPECT_EQ(trek.follow_up, ORDER_STOP);
    EXPECT_EQ(trek.completion, ORDER_STOP_ALT);
    // The scales are those of the current form: -3 x 1024 = -3072 here, and 30 x 100 = 3000 for
    // when.
    EXPECT_EQ(trek.point[2], -3072);
    EXPECT_EQ(trek.rotation, 90 * 182);
    EXPECT_EQ(trek.facing, -90 * 182);
    // The formation is given by number and stored as it stands, not looked up by name.
    EXPECT_EQ(trek.formation, 4);
    EXPECT_EQ(trek.first_spoke, 5);
    EXPECT_EQ(trek.when, 3000);
    EXPECT_EQ(s.orders[2].type, ORDER_CHARGE_E);
    EXPECT_EQ(s.orders[2].when, 2500);
    // This form has no contingencies, so every slot stays NONE.
    for (const SquadEvent& c : s.contingencies) EXPECT_EQ(c.type, CONTINGENCY_NONE);

    // With a count of 0 the combat order takes orders[0], although job_count says there are no
    // jobs.
    const SquadOrders none = read("0 \"COMBAT_ACTIVITY\"\n" + old_job("DEFEND", "STOP", "STOP", "0 0 0 0 0 0 0 0"));
    EXPECT_EQ(none.job_count, 0);
    EXPECT_EQ(none.next, 0) << "no job: next stays 0";
    EXPECT_EQ(none.orders[0].type, ORDER_DEFEND);
}

TEST_F(SquadOrdersTest, OlderFormRefusals) {
    // A valid ending, so that in the cases using it only the job record before it is at fault.
    const std::string combat = "\"COMBAT_ACTIVITY\"\n" + old_job("STOP", "STOP", "STOP", "0 0 0 0 0 0 0 0");
    struct Case {
        std::string text;
        const char* message;
    };
    // A count of 24 is refused here, though the current form takes 24 jobs. The range cases
    // overflow after scaling: 20000000 x 182 = 3640000000 and 90000000 x 100 = 9000000000. With a
    // count of 1, a second "Job" stands where COMBAT_ACTIVITY is required. With five numbers
    // instead of eight, the reader meets COMBAT_ACTIVITY where it needs a number.
    const Case cases[] = {
        {"24\n", "bad ordnum <24>"},
        {"-1\n", "bad ordnum <-1>"},
        {"1 \"Jab\"\n", "cockup loading orders <Jab>"},
        {"1\n" + old_job("MARCH", "STOP", "STOP", "0 0 0 0 0 0 0 0"), "that aint an order <MARCH>"},
        {"1\n" + old_job("STOP", "STOP", "STOP", "0 0 0 0 0 0 0 0") + old_job("STOP", "STOP", "STOP", "0 0 0 0 0 0 0 0"),
         "missing keyword COMBAT_ACTIVITY <Job>"},
        {"1\n" + old_job("STOP", "STOP", "STOP", "0 0 0 20000000 0 0 0 0") + combat, "test.sao: Job value out of range"},
        {"1\n" + old_job("STOP", "STOP", "STOP", "0 0 0 0 0 0 0 90000000") + combat, "test.sao: Job value out of range"},
        {"1\n" + old_job("STOP", "STOP", "STOP", "0 0 0 0 0") + combat, "test.sao: a number should follow Job"},
    };
    for (const Case& c : cases) EXPECT_EXIT(read(c.text), fatal_exit, literal(c.message)) << c.text;
}

// Only the exact name "default" is replaced according to the members; "Default" and other names
// come back unchanged, whatever the squad is made of.
TEST_F(SquadOrdersTest, DefaultFileByMakeUp) {
    const int32_t tank = type("T72"), man = type("MANGUN"), sam = type("SA6"), truck = type("TRUCK");
    struct Case {
        const char* orders_name;
        std::vector<int32_t> members;
        const char* file;
    };
    // Half is not enough, as two tanks of four give "default", while two SAMs of three give
    // "defsam". The pair TANK and TANK_END shows that both ends of the range count as tanks:
    // leaving either out would make it one of two, only half. An empty squad keeps "default".
    const Case cases[] = {
        {"default", {tank, tank, tank, man}, "deftank"},
        {"default", {tank, tank, man, man}, "default"},
        {"default", {sam, sam, truck}, "defsam"},
        {"default", {man, man, man, truck}, "defman"},
        {"default", {man, man, tank, sam, truck}, "default"},
        {"default", {type("TANK"), type("TANK_END")}, "deftank"},
        {"default", {}, "default"},
        {"Default", {tank, tank, tank}, "Default"},
        {"alpha", {tank, tank, tank}, "alpha"},
    };
    for (const Case& c : cases) EXPECT_STREQ(squad_orders_file_name(c.orders_name, c.members), c.file) << c.file;
}

TEST_F(SquadOrdersTest, ReadingASquadsFileFromTheDataOrMissionDirectory) {
    // No default.sao is written, so reading "default" for three tanks succeeds only if the name is
    // first turned into "deftank".
    write("deftank.sao", HEAD + "ACTION SCOUT\n");
    write("alpha.sao", HEAD + "ACTION DEFEND\nACTION STOP\n");
    std::filesystem::create_directories(temp_.path() / "mission");
    test_files::write_file(temp_.path() / "mission" / "alpha.sao", HEAD + "ACTION LIMITED_STOP\n");
    const int32_t tanks[] = {type("T72"), type("T80"), type("M1")};
    SquadOrders s{};
    // Stale values from an earlier use; read_squad_orders has to replace the count and clear the
    // slots, because the file mentions no contingency.
    s.job_count = 7;
    s.contingencies[3].type = CONTINGENCY_RESCUE;
    read_squad_orders(&s, "default", tanks);
    EXPECT_EQ(s.job_count, 1);
    EXPECT_EQ(s.orders[0].type, ORDER_SCOUT);
    EXPECT_EQ(s.contingencies[3].type, CONTINGENCY_NONE) << "the slots are cleared first";
    s = SquadOrders{};
    // With current already at 1 the read leaves next at 0, where a squad whose current is 0 gets 1
    // if it has a job.
    s.current = 1;
    read_squad_orders(&s, "alpha", tanks);
    EXPECT_EQ(s.job_count, 2);
    EXPECT_EQ(s.next, 0);
    // Both directories now hold an alpha.sao, with two jobs in the data directory and one in the
    // mission directory, so job_count tells which was read. The mission's copy is expected with
    // mission_path set and game_type 29.
    mission_path = fileio_new_path(((temp_.path() / "mission").string() + "/").c_str(), nullptr);
    ASSERT_NE(mission_path, nullptr);
    game_type = 29;
    s = SquadOrders{};
    read_squad_orders(&s, "alpha", tanks);
    EXPECT_EQ(s.job_count, 1) << "an editor mission's own file";
    EXPECT_EQ(s.orders[0].type, ORDER_LIMITED_STOP);
    EXPECT_EXIT(read_squad_orders(&s, "nosuch", tanks), fatal_exit, "couldn't find nosuch.sao");
}

// Places are numbered through the categories in file order, so a category's first place is the sum
// of the maxima before it: 0 for tanks and 3 for men. A type that falls in no category gets -1, as
// the truck does.
TEST_F(SquadOrdersTest, FormationPlacesByCategory) {
    ASSERT_EQ(squad_formation_count(), 2);
    const SquadFormation* line = squad_formation(find_squad_formation("LINE"));
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->name, "line");
    ASSERT_EQ(line->category_count, 2);
    EXPECT_EQ(line->categories[0].lowest, type("TANK"));
    EXPECT_EQ(line->categories[0].highest, type("TANK_END"));
    ASSERT_EQ(line->offsets.size(), 7u) << "places 0..2 for tanks, 3..6 for men";
    EXPECT_EQ(squad_formation_first_place(line, type("T72")), 0);
    EXPECT_EQ(squad_formation_first_place(line, type("MANSAM")), 3);
    EXPECT_EQ(squad_formation_first_place(line, type("TRUCK")), -1);
    // -0.5009 x 1024 is about -512.9 and is stored as -512; rounding down or to the nearest would
    // give -513.
    const int32_t xs[] = {-20480, 0, 20480, -1536, -512, 512, 1536};
    // Each pair in the file is x and z. y is always 0, and the men's -10 becomes -10240 in z.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(line->offsets[i].x, xs[i]) << "place " << i << ": metres x 1024, toward zero";
        EXPECT_EQ(line->offsets[i].y, 0);
        EXPECT_EQ(line->offsets[i].z, i < 3 ? 0 : -10240);
    }
    EXPECT_EQ(find_squad_formation("wedge"), 1);
    EXPECT_EQ(find_squad_formation("column"), -1);
    // With two formations the valid indexes are 0 and 1; outside them the lookup returns null.
    EXPECT_EQ(squad_formation(2), nullptr);
    EXPECT_EQ(squad_formation(-1), nullptr);
    // Parsing this text would end the process, so coming back with the count unchanged shows that
    // the file was not read again.
    write("formatn.saf", "garbage");
    load_formations("formatn.saf");
    EXPECT_EQ(squad_formation_count(), 2) << "read once a run";
}

TEST_F(SquadOrdersTest, FormationFileRefusals) {
    const std::string head = "SARGE_FORMATIONS_VERSION 1 FORMATION_NUM 1 FORMATION f\n";
    // Seven categories of one place each, with the matching fourteen numbers, so the only thing
    // wrong is the seventh category.
    std::string seven = head;
    for (int i = 0; i < 7; ++i) seven += "FORMATION_CATAGORY MAN MAN_END 1\n";
    seven += "OFFSETS 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // Places and offsets must agree: a maximum of 2 needs four numbers and three are given, and a
    // maximum of 2147483647 with one pair ends in the same message. An offset of 2097152 x 1024 =
    // 2147483648 is one past the 32-bit limit, and -1e30 is read as a number and refused for its
    // size.
    const Case cases[] = {
        {"FORMATIONS 1", "formation.sat file should start with - SARGE_FORMATIONS_VERSION"},
        {"SARGE_FORMATIONS_VERSION 2", "Version number. you should be using version 1 but inn fact are using <2>"},
        {"SARGE_FORMATIONS_VERSION 1 COUNT 1", "formation.sat file should be FORMATION_NUM was <COUNT>"},
        {"SARGE_FORMATIONS_VERSION 1 FORMATION_NUM 31", " bad g_formations_num really 31 "},
        {"SARGE_FORMATIONS_VERSION 1 FORMATION_NUM -1", " bad g_formations_num really -1 "},
        {"SARGE_FORMATIONS_VERSION 1 FORMATION_NUM 1 SHAPE f", "formation.sat file should be FORMATION was <SHAPE>"},
        {head + "FORMATION_CATAGORY TANKS TANK_END 1", "formation couldnt find object type <TANKS>"},
        {head + "FORMATION_CATAGORY TANK TANKEND 1", "formation couldnt find object type <TANKEND> "},
        {head + "FORMATION_CATAGORY TANK TANK_END 0", "formation bad max <0> "},
        {head + "OFFSETS", "no formation catagories for f"},
        {head + "FORMATION_CATAGORY TANK TANK_END 1 OFFSET 0 0", "formation.sat file should be OFFSETS was <OFFSET>"},
        {head + "FORMATION_CATAGORY TANK TANK_END 2 OFFSETS 0 0 1", "f.saf: formation f is missing OFFSETS"},
        {head + "FORMATION_CATAGORY TANK TANK_END 2147483647 OFFSETS 0 0", "f.saf: formation f is missing OFFSETS"},
        {head + "FORMATION_CATAGORY TANK TANK_END 1 OFFSETS 2097152 0", "f.saf: OFFSETS value out of range"},
        {head + "FORMATION_CATAGORY TANK TANK_END 1 OFFSETS 0 -1e30", "f.saf: OFFSETS value out of range"},
        {seven, "f.saf: formation f has more than 6 catagories"},
        {"SARGE_FORMATIONS_VERSION 1 FORMATION_NUM 1 FORMATION " + std::string(32, 'f'),
         "f.saf: FORMATION longer than 31"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(read_formation_text(c.text), fatal_exit, literal(c.message)) << c.text;
    // Without this, load_formations would return at once because SetUp's formations are still
    // loaded, and the missing file would never be looked for.
    free_squad_formations();
    EXPECT_EXIT(load_formations("nosuch.saf"), fatal_exit, "couldn't find nosuch.saf");
}

// The files shipped in the data directory read as the squads expect.
TEST(SquadOrdersData, ShippedFormationsAndDefaultOrders) {
    setup_symbols();
    // These files come from the source tree, not a temporary directory, so a change to the shipped
    // data can fail this test. With no fixture here, the test itself saves and restores data_path.
    FilePath* path = test_files::set_up_file_path(std::filesystem::path(VORTAK_SOURCE_DIR) / "data", "data");
    ASSERT_NE(path, nullptr);
    FilePath* saved = data_path;
    data_path = path;
    // Formations still loaded from elsewhere would keep the shipped file from being read.
    free_squad_formations();
    load_formations(SQUAD_FORMATION_FILE);
    for (const char* name : {"line", "column", CHARGE_FORMATION_NAME}) {
        const SquadFormation* f = squad_formation(find_squad_formation(name));
        ASSERT_NE(f, nullptr) << name;
        // Squads may mix these types, and a result of -1 would mean that the formation has no
        // place for one of them.
        for (const char* member : {"M113", "TRUCK", "ZSU", "MANGUN"})
            EXPECT_GE(squad_formation_first_place(f, obtype_by_name(member)), 0) << name << " takes " << member;
    }
    for (const char* name : {"default", "deftank", "defsam", "defman"}) {
        SquadOrders s{};
        // The empty member list keeps "default" from being turned into another file name, so each
        // of the four files is read under its own name.
        read_squad_orders(&s, name, {});
        EXPECT_EQ(s.job_count, 1) << name;
        EXPECT_EQ(s.orders[0].type, ORDER_DEFEND) << name;
        EXPECT_EQ(s.contingencies[0].type, CONTINGENCY_UNIT_CLOSE) << name;
        // With a single job, orders[1] is the action of contingency 0.
        EXPECT_EQ(s.orders[1].type, ORDER_LIMITED_STOP) << name;
    }
    // The encounter's squads: each file's jobs, then its contingencies in
    // priority order with their values and actions.
    struct Contingency {
        int32_t type, value, action;
    };
    struct Squad {
        const char* name;
        std::vector<int32_t> jobs;
        std::vector<Contingency> contingencies;
    };
    const Squad squads[] = {
        {"alpha",
         {ORDER_TREK_FORMATION, ORDER_GOTO_FORMATION, ORDER_STOP},
         {{CONTINGENCY_UNIT_CLOSE, 800 * 1024, ORDER_LIMITED_GOTO}, {CONTINGENCY_SURVIVORS, 2, ORDER_LIMITED_STOP}}},
        {"bravo",
         {ORDER_SCOUT},
         {{CONTINGENCY_UNIT_CLOSE, 1500 * 1024, ORDER_CHARGE_E}, {CONTINGENCY_CONTINUE, 0, ORDER_GOTO_FORMATION}}},
    };
    for (const Squad& q : squads) {
        SCOPED_TRACE(q.name);
        SquadOrders s{};
        read_squad_orders(&s, q.name, {});
        // This has to stop the test on a mismatch, since the checks below use job_count to find
        // the contingency actions.
        ASSERT_EQ(s.job_count, static_cast<int32_t>(q.jobs.size()));
        for (size_t j = 0; j < q.jobs.size(); ++j) EXPECT_EQ(s.orders[j].type, q.jobs[j]) << j;
        for (size_t c = 0; c < q.contingencies.size(); ++c) {
            EXPECT_EQ(s.contingencies[c].type, q.contingencies[c].type) << c;
            EXPECT_EQ(s.contingencies[c].value, q.contingencies[c].value) << c;
            EXPECT_EQ(s.orders[static_cast<size_t>(s.job_count) + c].type, q.contingencies[c].action) << c;
        }
    }
    SquadOrders alpha{};
    read_squad_orders(&alpha, "alpha", {});
    // Order 2 is alpha's STOP, and 20 x 100 = 2000.
    EXPECT_EQ(alpha.orders[2].when, 2000) << "a pause of 20 s";
    // Compared through a lookup by name, so the check doesn't depend on where "line" stands in the
    // shipped file.
    EXPECT_EQ(alpha.orders[0].formation, find_squad_formation("line"));
    SquadOrders bravo{};
    read_squad_orders(&bravo, "bravo", {});
    EXPECT_EQ(bravo.orders[0].rotation, 150 * SQUAD_UNITS_PER_DEGREE) << "RADIUS 150";
    EXPECT_EQ(bravo.orders[0].facing, 4 * SQUAD_UNITS_PER_DEGREE) << "SPOKE_NUM 4";
    // The close-unit contingency names the CONTINUE one as its second, so the two texts in the
    // shipped file have to stay the same.
    EXPECT_STREQ(bravo.contingencies[0].second_name, "regroup");
    EXPECT_STREQ(bravo.contingencies[1].name, "regroup");
    // Freed so that a later load_formations reads its own file instead of keeping the shipped
    // formations.
    free_squad_formations();
    data_path = saved;
    fileio_tidyup();
}

}  // namespace
}  // namespace squad_orders_test
