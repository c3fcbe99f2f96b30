/*
 * Feeds whole command lines to parse_command_line and compares what they leave behind in
 * app_hooks, the netplay and ground globals and the recorded hook calls. All of that is global
 * state, so SetUp puts it back before each line of the table. Lines that end the program are tried
 * in a child process, without the option and argument hooks, so that words the hooks would have
 * taken become errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/fatal.h"

namespace {

std::vector<std::string> hook_calls;

// Both hooks record what they were given and refuse a text ending in "stop".
int record_option(const char* option) {
    hook_calls.push_back(std::string("option ") + option);
    return !std::string(option).ends_with("stop");
}

int record_argument(const char* word) {
    hook_calls.push_back(std::string("argument ") + word);
    return !std::string(word).ends_with("stop");
}

// Only its address matters: it makes the two netplay fields non-null, and the table expects -N to
// turn netplay on with them and to do nothing without them.
const int dummy_network_field = 0;

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Initialised on the first call only, so it holds app_hooks as it was before a test here
        // changed it; later calls copy that state back.
        static const ApplicationHooks defaults = app_hooks;
        app_hooks = defaults;
        netplay_active = 0;
        ground_mode = 0;
        ground_texture_flag = 0;
        texture_detail = 0;
        hook_calls.clear();
    }
    static void install_hooks() {
        app_hooks.option_hook = record_option;
        app_hooks.argument_hook = record_argument;
    }
};

// The defaults are what a line that changes nothing leaves, so a row names just its differences.
// Designated initialisers have to follow the order of the fields.
struct Case {
    const char* line;
    int32_t screen_type = 5, width = 640, height = 480, depth = 16, screen_flags = 0x0E;
    int32_t no_flash_window = 0, netplay = 0, ground_mode = 0, ground_texture = 0;
    int32_t texture_detail = 0;
    std::vector<std::string> calls = {};
    int result = 1;
    bool network_fields = false;
};

// Screen flags start at 0x0E, and a row shows the bits an option sets or clears: -FC adds 0x100
// for 0x10E, -W takes 0x02 away for 0x0C, and -vdm swaps 0x08 for 0x10, giving 0x16. Order counts:
// -VRR puts size and depth back to 640x480x16, so -R8 before it is lost while -R8 after it holds.
// A third number in -RX leaves the depth at 16. After a hook refuses a word the rest goes unread,
// so -B behind stop changes nothing.
const Case cases[] = {
    {.line = ""},
    {.line = " \t\r\n "},
    {.line = "-B", .depth = 8},
    {.line = "/b", .depth = 8},
    {.line = "-C -M12 -m -DC -DD -Df -DL -DO -DP -ds"},
    {.line = "-FC", .screen_flags = 0x10E},
    {.line = "-FI", .screen_flags = 0x0A},
    {.line = "-FM", .screen_flags = 0x40E},
    {.line = "-FP", .screen_flags = 0x200E},
    {.line = "-FR", .screen_flags = 0x20E},
    {.line = "-fs", .screen_flags = 0x4E},
    {.line = "-FV", .screen_flags = 0x8E},
    {.line = "-FF", .no_flash_window = 1},
    {.line = "-FZ -F -FDvoodoo -FT16"},
    {.line = "-GM3", .ground_mode = 3},
    {.line = "-gm7", .ground_mode = 7},
    {.line = "-GMx -GM", .ground_mode = 0},  // no digit: left alone
    {.line = "-GT", .ground_texture = 1},
    {.line = "-GX -G"},
    {.line = "-N"},
    {.line = "-N", .netplay = 1, .network_fields = true},
    {.line = "-R1", .width = 1024, .height = 768},
    {.line = "-R3", .width = 320, .height = 200},
    {.line = "-R4", .width = 400, .height = 300},
    {.line = "-R5", .width = 512, .height = 384},
    {.line = "-R8 -r6", .width = 640, .height = 480},
    {.line = "-R8", .width = 800, .height = 600},
    {.line = "-rn", .width = 512, .height = 480},
    {.line = "-Rn", .width = 512, .height = 480},
    {.line = "-RN", .width = 512, .height = 480},
    {.line = "-RX1280x1024", .width = 1280, .height = 1024},
    {.line = "-rx320,240", .width = 320, .height = 240},
    {.line = "-RX9999999x0000001", .width = 9999999, .height = 1},
    {.line = "-RX800x600x32", .width = 800, .height = 600},
    {.line = "-T2", .texture_detail = 2},
    {.line = "-t", .texture_detail = 0},
    {.line = "-VA", .screen_type = 3},
    {.line = "-VD", .screen_flags = 0x06},
    {.line = "-VDH -FM", .screen_flags = 0x40E},
    {.line = "-vdm", .screen_flags = 0x16},
    {.line = "-VDM -VDH", .screen_flags = 0x0E},
    {.line = "-VF", .screen_type = 4},
    {.line = "-R8 -B -VRR", .screen_type = 2},
    {.line = "-VRR -R8", .screen_type = 2, .width = 800, .height = 600},
    {.line = "-VS", .screen_type = 1},
    {.line = "-vw", .screen_type = SCREEN_TYPE_SOFTWARE},
    {.line = "-W", .screen_flags = 0x0C},
    {.line = "/W", .screen_flags = 0x0C},
    {.line = "-w", .screen_flags = 0x0C},
    {.line = "-~", .screen_flags = 0x100E},
    {.line = "\t-B\r\n-W\v\f-~ ", .depth = 8, .screen_flags = 0x100C},
    {.line = "-aosr", .calls = {"option aosr"}},
    {.line = "/aosr", .calls = {"option aosr"}},
    {.line = "-", .calls = {"option "}},
    {.line = "foo", .calls = {"argument foo"}},
    {.line = "foo  -Q/x bar", .calls = {"argument foo", "option Q/x", "argument bar"}},
    {.line = "stop -B", .calls = {"argument stop"}, .result = 0},
    {.line = "-R8 -astop -B foo",
     .width = 800,
     .height = 600,
     .calls = {"option astop"},
     .result = 0},
};

TEST_F(CommandLineTest, OptionTable) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("command line \"") + c.line + "\"");
        // The fixture runs SetUp once for the whole test, so each row calls it again to shed the
        // settings of the row before.
        SetUp();
        install_hooks();
        if (c.network_fields) {
            app_hooks.netplay_app_guid = &dummy_network_field;
            app_hooks.netplay_option = &dummy_network_field;
        }
        std::string text = c.line;
        EXPECT_EQ(parse_command_line(text.data()), c.result);
        EXPECT_EQ(text, c.line);  // every word ended in place is restored

        const ScreenConfig& s = app_hooks.screen_config;
        EXPECT_EQ(s.screen_type, c.screen_type);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.depth, c.depth);
        EXPECT_EQ(s.screen_flags, c.screen_flags);
        EXPECT_EQ(app_hooks.no_flash_window, c.no_flash_window);
        EXPECT_EQ(netplay_active, c.netplay);
        EXPECT_EQ(ground_mode, c.ground_mode);
        EXPECT_EQ(ground_texture_flag, c.ground_texture);
        EXPECT_EQ(texture_detail, c.texture_detail);
        EXPECT_EQ(hook_calls, c.calls);
    }
}

TEST_F(CommandLineTest, LargeTextureDetailIsHeldInRange) {
    // Twenty nines exceed 32 and 64 bits alike; the value has to stop at INT32_MAX and not wrap.
    std::string text = "-T99999999999999999999";
    EXPECT_EQ(parse_command_line(text.data()), 1);
    EXPECT_EQ(texture_detail, INT32_MAX);
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        if (std::string("\\.^$|()[]{}*+?").find(ch) != std::string::npos) out += '\\';
        out += ch;
    }
    return out;
}

using CommandLineDeathTest = CommandLineTest;

TEST_F(CommandLineDeathTest, FatalOptions) {
    struct Fatal {
        const char* line;
        const char* message;
    };
    // The message quotes the offending word alone, as -B -Q shows. The size rows mark the limits:
    // seven digits pass in the other table while eight fail here, and a zero, a missing height or
    // a doubled separator fails too.
    const Fatal fatals[] = {
        {"-DX", "Unknown debug option -DX"},
        {"-D", "Unknown debug option -D"},
        {"-B -Q", "Unknown option on command line -Q"},
        {"-aosr", "Unknown option on command line -aosr"},
        {"foo", "Unknown option on command line foo"},
        {"-R7", "Unknown resolution option: -R7"},
        {"-R", "Unknown resolution option: -R"},
        {"-RX800x", "Resolution option not understood: -RX800x"},
        {"-RX640", "Resolution option not understood: -RX640"},
        {"-RX0x480", "Resolution option not understood: -RX0x480"},
        {"-RX640xx480", "Resolution option not understood: -RX640xx480"},
        {"-RX12345678x480", "Resolution option not understood: -RX12345678x480"},
        {"-RX640x99999999999999999999", "Resolution option not understood: -RX640x99999999999999999999"},
        {"-VQ", "Unrecognised video mode option -VQ"},
        {"-VRX", "Unrecognised video mode option -VRX"},
        {"-V", "Unrecognised video mode option -V"},
    };
    for (const Fatal& f : fatals) {
        SCOPED_TRACE(f.line);
        std::string text = f.line;
        // The closing newline pins the end of the message: without it the row for -D would also
        // accept a message about -DX.
        EXPECT_EXIT(parse_command_line(text.data()), ::testing::ExitedWithCode(FATAL_EXIT_CODE),
                    "Fatal Error: " + escaped(f.message) + "\n");
    }
}

}  // namespace
