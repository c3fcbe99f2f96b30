// The game's command-line options after -a.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/shell/game_options.h"
#include "shell_fixture.h"

namespace {

using shell_test::fatal_exit;

// Each test hands parse_game_option an option string without its leading dash and then reads the
// globals it leaves behind. Switch cases set those globals to known values before every call, and
// an accepted option returns 1. Unknown options end the process, so they run as exit tests that
// match the message.
struct OptionCase {
    const char* option;
    int32_t direct_mode, end_skip;
};

TEST(GameOptions, SwitchesSetByTheirOptions) {
    // The text after the letter must match exactly: aRGDSKIP and aRgdskipx are still accepted as R
    // options but leave end skip at 0.
    const OptionCase cases[] = {
        {"aD", 0, 0},       {"ad", 0, 0},       {"AD", 0, 0},        {"aRgdskip", 1, 1},
        {"argdskip", 1, 1}, {"aRGDSKIP", 1, 0}, {"aRgdskipx", 1, 0}, {"aR", 1, 0},
    };
    for (const OptionCase& c : cases) {
        // Direct mode starts at 1 so that aD has something to clear.
        gui_direct_mode = 1;
        campaign_end_skip = 0;
        EXPECT_EQ(parse_game_option(c.option), 1) << c.option;
        EXPECT_EQ(gui_direct_mode, c.direct_mode) << c.option;
        EXPECT_EQ(campaign_end_skip, c.end_skip) << c.option;
    }
}

TEST(GameOptions, RendererLettersAreKeptWithinTheirBuffer) {
    parse_game_option("aoss");
    EXPECT_STREQ(renderer_option, "ss");
    parse_game_option("aOssxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    // One place of the buffer is kept for the terminating zero.
    EXPECT_EQ(std::strlen(renderer_option), sizeof renderer_option - 1);
}

TEST(GameOptions, UnknownOptionsAreFatalNamingThemselves) {
    // A lone "a" names nothing, so the dash is followed directly by the newline.
    const struct {
        const char* option;
        const char* shown;
    } cases[] = {{"aQ", "-Q"}, {"aq", "-q"}, {"Z", "-Z"}, {"a", "-\n"}, {"xyz", "-xyz"}};
    for (const auto& c : cases) {
        EXPECT_EXIT(parse_game_option(c.option), fatal_exit,
                    std::string("Unrecognised command line option ") + c.shown)
            << c.option;
    }
}

}  // namespace
