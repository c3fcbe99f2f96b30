// The scripted-input file: events at their times, and refusals naming the
// line.
#include <gtest/gtest.h>

#include "platform/input_script.h"

namespace {

// Writes each event as "time:name(arguments) " so that a whole script compares as one string. The
// name table is indexed by the enum's value, so it must follow the order of ScriptAction.
std::string describe(const std::vector<ScriptEvent>& events) {
    std::string out;
    for (const ScriptEvent& e : events) {
        static const char* const names[] = {"move", "down", "up", "key_down", "key_up", "text", "close", "grab"};
        out += std::to_string(e.at_ms) + ":" + names[static_cast<int>(e.action)];
        // These range tests rest on the enum's order too: move, down and up come first, and
        // key_down, key_up and text stand together.
        if (e.action <= ScriptAction::up) out += "(" + std::to_string(e.x) + "," + std::to_string(e.y) + ")";
        if (e.action >= ScriptAction::key_down && e.action <= ScriptAction::text) out += "(" + std::to_string(e.key) + ")";
        if (e.action == ScriptAction::grab) out += "(" + e.file + ")";
        out += " ";
    }
    return out;
}

TEST(InputScript, EventsAtTheirTimes) {
    // Waits add up: 10 and 15 put the key at 25 ms. A key is reported in upper case, "a" as 65,
    // while text keeps its own character, "y" as 121. Other events take no time, so a click's
    // three parts share one stamp.
    const struct {
        const char* script;
        const char* events;
    } cases[] = {
        {"", ""},
        {"# only a comment\n\n", ""},
        {"move 10 20", "0:move(10,20) "},
        {"wait 100\nclick 5 6\n", "100:move(5,6) 100:down(5,6) 100:up(5,6) "},
        {"down 1 2\nwait 50\nup 3 4", "0:down(1,2) 50:up(3,4) "},
        {"wait 10\nwait 15\nkey Escape", "25:key_down(27) 25:key_up(27) "},
        {"key a\nkey 7\nkey Return", "0:key_down(65) 0:key_up(65) 0:key_down(55) 0:key_up(55) 0:key_down(13) 0:key_up(13) "},
        {"text y\nclose # the window", "0:text(121) 0:close "},
        {"  move   0 16384  \r", "0:move(0,16384) "},
        {"wait 5\ngrab /tmp/x.bmp", "5:grab(/tmp/x.bmp) "},
        {"press Down\nwait 7500\nrelease Down", "0:key_down(258) 7500:key_up(258) "},
        {"key Up\nkey Left\nkey Right", "0:key_down(257) 0:key_up(257) 0:key_down(259) 0:key_up(259) 0:key_down(260) 0:key_up(260) "},
        {"press Ctrl\nkey E\nrelease Ctrl", "0:key_down(261) 0:key_down(69) 0:key_up(69) 0:key_up(261) "},
        {"key F1\nkey F12", "0:key_down(273) 0:key_up(273) 0:key_down(284) 0:key_up(284) "},
        {"key PadTimes", "0:key_down(264) 0:key_up(264) "},
    };
    for (const auto& c : cases) {
        std::vector<ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(parse_input_script(c.script, &events, &error)) << c.script << ": " << error;
        EXPECT_EQ(describe(events), c.events) << c.script;
    }
}

TEST(InputScript, RefusalsNameTheLine) {
    // Several rows sit one step past a limit: 16384 is accepted as a coordinate in the test above
    // and 16385 is refused here. The number of twenty digits must be refused too, not wrapped into
    // range.
    const struct {
        const char* script;
        int line;
    } cases[] = {
        {"jump 1 2", 1},
        {"move 1", 1},
        {"# fine\nmove 1 x", 2},
        {"move -1 5", 1},
        {"move 5 16385", 1},
        {"wait 600001", 1},
        {"wait 99999999999999999999", 1},
        {"key F13", 1},
        {"key F0", 1},
        {"key F1x", 1},
        {"key F012", 1},
        {"text ab", 1},
        {"text \x01", 1},
        {"click 1 2 3", 1},
        {"close now", 1},
        {"grab", 1},
        {"press", 1},
        {"release Pad8", 1},
    };
    for (const auto& c : cases) {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(parse_input_script(c.script, &events, &error)) << c.script;
        EXPECT_NE(error.find("line " + std::to_string(c.line) + " "), std::string::npos) << error;
    }
}

TEST(InputScript, EventCountIsBounded) {
    std::string script;
    // A click makes three events, so this goes past the limit by at least four, whatever the
    // division by 3 drops.
    for (size_t i = 0; i < SCRIPT_MAX_EVENTS / 3 + 2; ++i) script += "click 1 1\n";
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(parse_input_script(script, &events, &error));
}

}  // namespace
