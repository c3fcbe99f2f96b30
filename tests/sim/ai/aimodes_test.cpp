// The AI widget: its installation and messages, and the mode choice of
// do_ai over a table whose scores the test sets.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "aimodes_fixture.h"
#include "dunmoss/runtime/clock.h"

namespace {

using namespace aimodes_test;

// Drives do_ai with a mode table whose routines return scripted scores and log their calls, so the
// choice of a mode can be tested apart from what the modes do. Setup clears the scores and the
// log, creates a host and installs the table with the setup_ai message. A test then sets scores,
// the widget's mode and bonus, and the host's answers, runs do_ai, and compares the mode, the
// bonus and the log. Scores and log are globals because the table holds plain function pointers,
// which carry no state.
int32_t scripted[AI_MODES];
std::vector<std::string> calls;

// One instance per mode: the index is baked into the function, since the routine is not told which
// mode it scores.
template <int N>
int32_t score(int32_t, const AiParams*, const AiOrders*) {
    return scripted[N];
}
template <int N>
intptr_t enter(int32_t) {
    calls.push_back("enter " + std::to_string(N));
    return 0;
}
template <int N>
intptr_t leave(int32_t) {
    calls.push_back("exit " + std::to_string(N));
    return 0;
}
template <int N>
intptr_t perform(int32_t) {
    // The answer 100 + N lets a test see which mode's routine do_ai passed back.
    calls.push_back("perform " + std::to_string(N));
    return 100 + N;
}

// Expands to one entry per mode in index order, each with bonus weight 0 and a duration of 100
// centiseconds.
template <int... N>
std::array<AiModeEntry, AI_MODES> make_table(std::integer_sequence<int, N...>) {
    return {AiModeEntry{score<N>, enter<N>, perform<N>, leave<N>, 0, 100}...};
}

class DoAiTest : public AiModesFixture {
protected:
    void SetUp() override {
        AiModesFixture::SetUp();
        table_ = make_table(std::make_integer_sequence<int, AI_MODES>{});
        // TAKE_OFF has no routines, as in the wingmen's table.
        table_[TAKE_OFF] = AiModeEntry{nullptr, nullptr, nullptr, nullptr, 0, 100};
        for (int32_t& s : scripted) s = 0;
        calls.clear();
        heli_ = make(host_class_);
        // The widget keeps this address, not a copy, so table_ must outlive the calls, and later
        // changes to its weights take effect at once.
        send2(heli_, getsym("setup_ai"), reinterpret_cast<intptr_t>(table_.data()));
    }
    std::array<AiModeEntry, AI_MODES> table_{};
    int32_t heli_ = 0;
};

TEST_F(DoAiTest, InstallsTheFieldAndMessages) {
    AiWidgetData& a = ai(heli_);
    EXPECT_EQ(a.current_mode, STAND_BY);
    EXPECT_EQ(ai_mode_table(a), table_.data());
    EXPECT_EQ(send2(heli_, getsym("setup_ai"), 0), heli_);
    EXPECT_EQ(ai_mode_table(a), table_.data()) << "a null table leaves the old one";
    EXPECT_EQ(send1(heli_, getsym("get_ai_data")), reinterpret_cast<intptr_t>(&a));
    for (const char* name : {"save_aiwidget", "load_aiwidget"}) EXPECT_EQ(send2(heli_, getsym(name), 0), heli_);
    EXPECT_EQ(send1(heli_, getsym("are_you_in_fly_to_mode")), 0);
    a.current_mode = FLY_TO;
    EXPECT_EQ(send1(heli_, getsym("are_you_in_fly_to_mode")), 1);
    // The death tests run in a child process, so the fatal exit leaves this one going. SetUp has
    // already added the widget to this class, which makes a second setup a duplicate.
    EXPECT_EXIT(setup_aiwidget(host_class_, 0), fatal_exit, "Unique name AIWIDGET is already assigned in AiHost");
    EXPECT_EXIT(setup_aiwidget(nullptr, 0), fatal_exit, "unable to setup widget");
}

// Each case starts from a given mode and bonus and runs do_ai once. The current mode's score is
// raised by its bonus before the comparison, and a tie keeps it: 100 with a 50 percent bonus
// counts as 150, so a rival needs 151. A new mode starts with its weight scaled by (100 - skill) /
// 100.
TEST_F(DoAiTest, ChoosesModes) {
    struct Case {
        const char* what;
        int32_t current, bonus, skill, engines, elapsed;
        std::vector<std::pair<int32_t, int32_t>> scores;  // mode, score; the rest 0
        int32_t weight_fly_to;                            // FLY_TO's bonus weight
        int32_t expected, changed, expected_bonus;
    };
    // A bonus is a percentage times 1024, so this is 50 percent, or 51200. Skill 40 leaves 51200 *
    // 60 / 100 = 30720 of it.
    const int32_t HALF = 50 * 1024;
    // Decay takes weight * elapsed / duration off the bonus: 51200 * 100 / 1000 = 5120 leaves 45
    // percent, so 100 counts as 145. In the 32-bit case 1000000 * 5000000 would overflow; computed
    // wide, the current mode counts as about 49.8 million and beats 40 million.
    const Case cases[] = {
        {"all zero: STAND_BY stays", STAND_BY, 0, 0, 1, 2, {}, 0, STAND_BY, 0, 0},
        {"all negative: STAND_BY is best", FLY_TO, 0, 0, 1, 2, {{FLY_TO, -5}, {LAND, -1}}, 0, STAND_BY, 1, 0},
        {"150 keeps FLY_TO at a half bonus", FLY_TO, HALF, 0, 1, 0, {{FLY_TO, 100}, {FREE_FIGHT, 150}}, HALF, FLY_TO,
         0, HALF},
        {"151 switches", FLY_TO, HALF, 0, 1, 0, {{FLY_TO, 100}, {FREE_FIGHT, 151}}, HALF, FREE_FIGHT, 1, 0},
        {"the new mode's bonus by skill", FREE_FIGHT, 0, 40, 1, 0, {{FLY_TO, 100}, {FREE_FIGHT, 50}}, HALF, FLY_TO, 1,
         HALF * 60 / 100},
        {"skill 100 starts with no bonus", FREE_FIGHT, 0, 100, 1, 0, {{FLY_TO, 101}, {FREE_FIGHT, 100}}, HALF, FLY_TO,
         1, 0},
        {"the lowest index among equals", LAND, 0, 0, 1, 0, {{FOLLOW_FORMATION, 300}, {FLY_TO, 300}}, 0, FLY_TO, 1, 0},
        {"engines off: STAND_BY", FLY_TO, 0, 0, 0, 2, {{FLY_TO, 500}}, 0, STAND_BY, 1, 0},
        {"engines off, already standing by", STAND_BY, 0, 0, 0, 2, {{FLY_TO, 500}}, 0, STAND_BY, 0, 0},
        {"engines on leave STAND_BY through TAKE_OFF", STAND_BY, 0, 0, 1, 2, {{FLY_TO, 500}}, HALF, TAKE_OFF, 1, 0},
        {"TAKE_OFF kept while nothing scores", TAKE_OFF, 0, 0, 1, 2, {}, 0, TAKE_OFF, 0, 0},
        {"TAKE_OFF left for the best", TAKE_OFF, 0, 0, 1, 2, {{FLY_TO, 1}}, HALF, FLY_TO, 1, HALF},
        // FLY_TO's duration is 10 s: 100 cs take a tenth of the weight off.
        {"decayed bonus: 145 keeps", FLY_TO, HALF, 0, 1, 100, {{FLY_TO, 100}, {FREE_FIGHT, 145}}, HALF, FLY_TO, 0,
         HALF - HALF / 10},
        {"decayed bonus: 146 switches", FLY_TO, HALF, 0, 1, 100, {{FLY_TO, 100}, {FREE_FIGHT, 146}}, HALF, FREE_FIGHT,
         1, 0},
        {"decay stops at 0", FLY_TO, 100, 0, 1, 100, {{FLY_TO, 100}}, HALF, FLY_TO, 0, 0},
        {"score x bonus beyond 32 bits keeps", FLY_TO, 5000000, 0, 1, 0,
         {{FLY_TO, 1000000}, {FREE_FIGHT, 40000000}}, 0, FLY_TO, 0, 5000000},
        {"a mode outside the table starts over", 12, 9999, 0, 1, 0, {}, 0, STAND_BY, 0, 0},
        {"a negative mode starts over", -3, 0, 0, 1, 0, {{WAIT, 10}}, 0, TAKE_OFF, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Scores outlive a case, so the ones it does not name must go back to 0.
        for (int32_t& s : scripted) s = 0;
        for (const auto& [mode, value] : c.scores) scripted[mode] = value;
        table_[FLY_TO].bonus_weight = c.weight_fly_to;
        table_[FLY_TO].bonus_duration = 1000;
        table_[FREE_FIGHT].bonus_weight = 0;
        AiWidgetData& a = ai(heli_);
        // Written straight into the widget, so a case can begin in a mode do_ai would not have
        // chosen, even one outside the table.
        a.current_mode = c.current;
        a.bonus = c.bonus;
        host.params.skill = c.skill;
        host.engines = c.engines;
        frame_delta = c.elapsed;
        calls.clear();
        const intptr_t answer = send1(heli_, getsym("do_ai"));
        EXPECT_EQ(a.current_mode, c.expected);
        EXPECT_EQ(a.mode_changed, c.changed);
        EXPECT_EQ(a.bonus, c.expected_bonus);
        // The stored scores are the raw ones, without the bonus, and they are filled in even when
        // the engines are off.
        for (int m = 0; m < AI_MODES; ++m) EXPECT_EQ(a.scores[m], scripted[m]) << "mode " << m;
        // The log is not checked here, because TAKE_OFF has no perform routine to write an entry.
        if (c.expected == TAKE_OFF) {
            EXPECT_EQ(answer, 0) << "TAKE_OFF performs nothing";
        } else {
            EXPECT_EQ(answer, 100 + c.expected);
            EXPECT_EQ(calls.back(), "perform " + std::to_string(c.expected));
        }
    }
}

TEST_F(DoAiTest, RunsExitEnterAndPerformInOrder) {
    AiWidgetData& a = ai(heli_);
    a.current_mode = FLY_TO;
    scripted[FREE_FIGHT] = 10;
    // With full skill the new mode gets no starting bonus.
    host.params.skill = 100;
    EXPECT_EQ(do_ai(heli_), 100 + FREE_FIGHT);
    EXPECT_EQ(calls, (std::vector<std::string>{"exit 2", "enter 9", "perform 9"}));
    calls.clear();
    EXPECT_EQ(do_ai(heli_), 100 + FREE_FIGHT);
    EXPECT_EQ(calls, (std::vector<std::string>{"perform 9"})) << "no change: no exit or enter";
}

// Covers the ways do_ai gives up with 0: records refused, no table installed, an object without
// the widget, and id 0.
TEST_F(DoAiTest, NothingRunsWithoutTableOrRecords) {
    scripted[LAND] = 500;
    host.run = 0;
    EXPECT_EQ(do_ai(heli_), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ai(heli_).current_mode, STAND_BY);

    host.run = 1;
    // Never sent setup_ai, so it has no table. LAND still scores 500 in the script, and the 0
    // checked below shows that no scoring took place.
    const int32_t bare = make(host_class_);
    EXPECT_EQ(do_ai(bare), 0) << "no table: no AI";
    EXPECT_EQ(ai(bare).scores[LAND], 0);
    EXPECT_EQ(do_ai(make(mover_)), 0) << "no widget";
    EXPECT_EQ(do_ai(0), 0);
}

}  // namespace
