/*
 * Writes small control map texts to a temporary directory, loads them and checks the path from
 * text to bound input. Loading turns lines into button, analog and POV records that start unbound;
 * map_button, map_analog and map_pov then tie a named input to a callback or a variable. Simulated
 * key, axis and POV changes show whether the binding works, and unloading or tidying up must free
 * it again. The records, bindings and the list of fired callbacks are global, so the fixture sets
 * them up and tears them down around each test.
 */
#include "dunmoss/input/input_map.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/input/channels.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "platform/input_double.h"

namespace {

namespace fs = std::filesystem;
using test_files::set_up_file_path;
using test_files::write_file;

constexpr int32_t SPACE = 0x20, SHIFT = 16, CTRL = 17;

std::vector<intptr_t> fired;  // user data of every call

// Drops the state argument, so the tests see which bindings fired and in what order, but not
// whether a press or a release caused it.
intptr_t record(intptr_t data, int32_t) {
    fired.push_back(data);
    return 0;
}

class InputMapTest : public ::testing::Test {
protected:
    // Symbols and the block allocator are set up before the first path and map are made. An ASSERT
    // that fails here makes the framework skip the test body, though TearDown still runs.
    void SetUp() override {
        ASSERT_FALSE(top.empty());
        block_alloc_setup();
        setup_symbols();
        path = set_up_file_path(top, "iom");
        ASSERT_NE(path, nullptr);
        input_double_reset();
        ASSERT_EQ(init_device_io(), 1);
        ASSERT_EQ(setup_device_io(), 1);
        fired.clear();
    }
    void TearDown() override {
        tidyup_device_io();
        fileio_tidyup();
    }
    // The file name doubles as the map's name, which unload_map_by_name takes later. Loading the
    // same name again rewrites the file on disk first.
    int load(const std::string& name, const std::string& text) {
        write_file(top / "iom" / name, text);
        return load_map(path, name.c_str());
    }
    // Must stay declared before top: members are initialised in declaration order, and top reads
    // the path from temp. The directory also has to outlive the test body, which writes into it.
    const test_files::TempDir temp{"input_map_test"};
    const fs::path top = temp.path();
    FilePath* path = nullptr;
};

TEST_F(InputMapTest, ButtonRecordsAsRead) {
    struct Case {
        const char* line;
        int32_t key, mask, state;
    };
    // In the mask and state columns S counts 1, C counts 2, A counts 4 and U counts 0, in either
    // case and in mixed order, so "ACS" gives 7. Joystick buttons come out as 266 + 8 * joystick +
    // button: Joy3Btn11 is 266 + 24 + 11 = 301 = 0x12D. With a stride of 8, Joy0Btn8 and Joy1Btn0
    // both give 274 = 0x112. BTN_ takes two hex digits and ignores what follows them, and a single
    // letter maps to its upper case code.
    const Case cases[] = {
        {"BUTTON Fire NORMAL Space S S", SPACE, 1, 1},
        {"button Fire normal space sc s", SPACE, 3, 1},
        {"BUTTON Fire NORMAL Space ACS U", SPACE, 7, 0},
        {"BUTTON Fire NORMAL Space UUU U", SPACE, 0, 0},
        {"BUTTON Fire NORMAL BTN_5b U U", 0x5B, 0, 0},
        {"BUTTON Fire NORMAL BTN_5Bxyz U U", 0x5B, 0, 0},
        {"BUTTON Fire NORMAL joy0btn0 U U", 266, 0, 0},
        {"BUTTON Fire NORMAL Joy0Btn8 U U", 0x112, 0, 0},
        {"BUTTON Fire NORMAL Joy1Btn0 U U", 0x112, 0, 0},
        {"BUTTON Fire NORMAL Joy3Btn11 U U", 0x12D, 0, 0},
        {"BUTTON Fire NORMAL Execute U U", 0x2B, 0, 0},
        {"BUTTON Fire NORMAL LApps U U", 0x107, 0, 0},
        {"BUTTON Fire NORMAL PadEnter U U", 0x106, 0, 0},
        {"BUTTON Fire NORMAL F24 U U", 0x87, 0, 0},
        {"BUTTON Fire NORMAL Pad9 U U", 0x69, 0, 0},
        {"BUTTON Fire NORMAL 7 U U", '7', 0, 0},
        {"BUTTON Fire NORMAL z U U", 'Z', 0, 0},
        {"BUTTON Fire NORMAL RCtrl U U", 0xA3, 0, 0},
        {"BUTTON Fire NORMAL MMouse U U", 0x04, 0, 0},
        {"BUTTON Fire NORMAL OemClr U U", 0xFE, 0, 0},
        {"BUTTON Fire NORMAL ScrollTgl U U", 0x102, 0, 0},
        // The shift condition is not checked against the mask here.
        {"BUTTON Fire NORMAL Space S C", SPACE, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Ends the line with CR LF, while the other tests here use a bare LF or no line end, so
        // the loader has to cope with each form.
        ASSERT_EQ(load("case.iom", std::string(c.line) + "\r\n"), 1);
        ASSERT_EQ(map_button_records().size(), 1u);
        const ButtonMap& b = map_button_records().front();
        EXPECT_EQ(b.key, c.key);
        EXPECT_EQ(b.shift_mask, c.mask);
        EXPECT_EQ(b.shift_state, c.state);
        // Loading does not bind: the slot stays -1 until map_button is called for this input.
        EXPECT_EQ(b.slot, -1);
        // The file says "Fire" and the lookup says "fire"; both must yield the same symbol, so
        // input names ignore case.
        EXPECT_EQ(b.input, getsym("fire"));
        EXPECT_EQ(b.map_name, getsym("case.iom"));
        // Empties the record list for the next case, which reuses the name and expects exactly one
        // record.
        unload_map_by_name("case.iom");
        EXPECT_TRUE(map_button_records().empty());
    }
}

TEST_F(InputMapTest, WholeFileWithCommentsAndChannels) {
    // Seven lines, but five records: the comment line leaves none, and the CALIBR line is parsed
    // and accepted without adding an analog record. That leaves two buttons, two axes and one POV.
    const char* text =
        "# flight controls\n"
        "BUTTON Fire NORMAL Space U U   # trigger\n"
        "ANALOG Roll JOYAXIS JoyAxis0\n"
        "CALIBR Roll JOYAXIS joyaxis0 0 -5 65535 12\n"
        "ANALOG Pitch JOYAXIS JoyAxis7\n"
        "ANALOG Glance JOYPOV JoyPOV3\n"
        "BUTTON Fire NORMAL Joy0Btn0 U U\n";
    ASSERT_EQ(load("flight.iom", text), 1);
    // Newest first.
    ASSERT_EQ(map_button_records().size(), 2u);
    // Joy0Btn0 is on the last line and still comes first, because new records go to the front of
    // the list.
    EXPECT_EQ(map_button_records().front().key, 266);
    EXPECT_EQ(map_button_records().back().key, SPACE);
    ASSERT_EQ(map_analog_records().size(), 2u);
    EXPECT_EQ(map_analog_records().front().input, getsym("Pitch"));
    EXPECT_EQ(map_analog_records().front().channel, 7);
    EXPECT_EQ(map_analog_records().back().channel, 0);
    ASSERT_EQ(map_pov_records().size(), 1u);
    EXPECT_EQ(map_pov_records().front().channel, 3);
}

TEST_F(InputMapTest, MissingFileAndLoadWithoutSetup) {
    // A file that does not exist is reported by a return of 0, unlike a malformed file, which ends
    // the program.
    EXPECT_EQ(load_map(path, "absent.iom"), 0);
    tidyup_map();
    // After tidyup_map the file is still accepted with a return of 1, but its records are dropped.
    EXPECT_EQ(load("early.iom", "BUTTON Fire NORMAL Space U U\n"), 1);
    EXPECT_TRUE(map_button_records().empty());
    // Puts the map module back in its set-up state, which the tidy-up in TearDown follows.
    setup_map();
}

TEST_F(InputMapTest, MalformedFilesAreFatalNamingTheFile) {
    struct Case {
        // A std::string rather than a char pointer, because one case carries a zero byte in the
        // middle that would otherwise cut the text short.
        std::string text;
        // Used as a regular expression, hence the escaped dots.
        const char* message;
    };
    const std::string long_name(5000, 'K');
    // Several cases sit right at a limit. A 16 letter button ID is read and then not recognised,
    // while 17 letters cannot be read at all. JoyAxis12, JoyPOV4 and Joy4Btn0 are refused as out
    // of range. The BTN_ prefix must be upper case and needs two hex digits, so btn_41 and BTN_4
    // fail, although the Joy0Btn0 form accepts any case.
    const Case cases[] = {
        {"BUTTON Fire NORMAL Space u S", "Unable to parse shift mask in map file bad\\.ioms"},
        {"BUTTON Fire NORMAL Space SCAS U", "Unable to parse shift mask in map file bad\\.ioms"},
        {"BUTTON Fire NORMAL Space S x", "Unable to parse shift state in map file bad\\.ioms"},
        {"BUTTON Fire NORMAL Space", "Unable to read shift mask in map file bad\\.iom"},
        {"BUTTON Fire NORMAL Space S", "Unable to read shift state in map file bad\\.iom"},
        {"BUTTON Fire NORMAL btn_41 S S", "Unrecognised button ID in map file bad\\.iom"},
        {"BUTTON Fire NORMAL BTN_4 S S", "Unrecognised button ID in map file bad\\.iom"},
        {"BUTTON Fire NORMAL Joy4Btn0 U U", "Unrecognised button ID in map file bad\\.iom"},
        {"BUTTON Fire NORMAL ABCDEFGHIJKLMNOP U U", "Unrecognised button ID in map file bad\\.iom"},
        {"BUTTON Fire NORMAL ABCDEFGHIJKLMNOPQ U U", "Unable to read button ID in map file bad\\.iom"},
        {"BUTTON Fire NORMAL " + long_name + " U U", "Unable to read button ID in map file bad\\.iom"},
        {"BUTTON Fire PRESSED Space U U", "Unrecognised button type in map file bad\\.iom"},
        {"BUTTON Fire", "Unable to read type in map file bad\\.iom"},
        {"BUTTON 9Fire NORMAL Space U U", "Unable to read symbol in map file bad\\.iom"},
        {"BUTTON " + std::string(300, 'S') + " NORMAL Space U U", "Unable to read symbol in map file bad\\.iom"},
        {"ANALOG Roll JOYAXIS JoyAxis12", "Unrecognised analog ID in map file bad\\.iom"},
        {"ANALOG Roll JOYAXIS", "Unable to read analog ID in map file bad\\.iom"},
        {"ANALOG Hat JOYPOV JoyPOV4", "Unrecognised POV ID in map file bad\\.iom"},
        {"ANALOG Hat JOYPOV", "Unable to read POV ID in map file bad\\.iom"},
        {"ANALOG Roll JOYBALL JoyAxis0", "Unrecognised analog type in map file bad\\.iom"},
        {"CALIBR Roll JOYAXIS JoyAxis0 1 2 3", "Unable to read calibration information in map file bad\\.iom"},
        {"CALIBR Roll JOYAXIS JoyAxis0 1 2 3\nBUTTON Fire NORMAL Space U U",
         "Unable to read calibration information in map file bad\\.iom"},
        {"CALIBR Roll JOYAXIS JoyAxis99 1 2 3 4", "Unrecognised calibration device ID in map file bad\\.iom"},
        {"CALIBR Roll JOYAXIS", "Unable to calibration device ID in map file bad\\.iom"},
        {"CALIBR Roll JOYPOV JoyPOV0 1 2 3 4", "Unrecognised calibration type in map file bad\\.iom"},
        {"KEYS Fire NORMAL Space U U", "Unrecognised keyword in map file bad\\.iom"},
        // Words that cannot be keywords do not end the map quietly.
        {"BUTTON Fire NORMAL Space U U\nBUTTONBUTTON Fire NORMAL Space U U",
         "Unrecognised keyword in map file bad\\.iom"},
        {std::string("BUTTON Fire NORMAL Space U U\n") + '\0' + "BUTTON Jump NORMAL J U U\n",
         "Unrecognised keyword in map file bad\\.iom"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters because one case holds a name of 5000.
        SCOPED_TRACE(c.text.substr(0, 60));
        // The load runs in a child process that must exit with the fatal code and print the
        // message. The test process keeps its own state, so the cases do not affect each other.
        EXPECT_EXIT(load("bad.iom", c.text), ::testing::ExitedWithCode(FATAL_EXIT_CODE),
                    std::string("Fatal Error: ") + c.message);
    }
}

TEST_F(InputMapTest, ShiftConditionFromTheFileReachesTheButton) {
    ASSERT_EQ(load("keys.iom",
                   "BUTTON Jump NORMAL Space S S\n"
                   "BUTTON Duck NORMAL Space SC S\n"
                   "BUTTON Any NORMAL Space U U\n"),
              1);
    map_button(VBUTTON_PRESS, "Jump", record, 1);
    map_button(VBUTTON_PRESS, "Duck", record, 2);
    map_button(VBUTTON_PRESS, "Any", record, 3);
    struct Case {
        std::vector<int32_t> modifiers;
        std::vector<intptr_t> expected;
    };
    // With Shift alone, Jump (mask 1, state 1) and Duck (mask 3, state 1) both match. Adding Ctrl
    // makes Duck compare 3 with 1 and fail, while Jump's mask leaves Ctrl out and it still fires.
    // Any has mask 0 and fires in each case.
    const Case cases[] = {
        {{}, {3}},
        {{SHIFT}, {1, 2, 3}},
        {{SHIFT, CTRL}, {1, 3}},
        {{CTRL}, {3}},
    };
    for (const Case& c : cases) {
        fired.clear();
        // The modifiers go down before Space, so the press edge comes when the condition is
        // already decided.
        for (int32_t m : c.modifiers) vbutton_set_state(m, 1);
        vbutton_set_state(SPACE, 1);
        vbutton_set_state(SPACE, 0);
        for (int32_t m : c.modifiers) vbutton_set_state(m, 0);
        // Sorted because this test checks which bindings fire, not their order.
        std::sort(fired.begin(), fired.end());
        EXPECT_EQ(fired, c.expected) << c.modifiers.size();
    }
}

TEST_F(InputMapTest, OneInputOnTwoKeysBindsAndUnbindsTogether) {
    ASSERT_EQ(load("keys.iom",
                   "BUTTON Fire NORMAL Space U U\n"
                   "BUTTON Fire NORMAL F S S\n"
                   "BUTTON Other NORMAL G U U\n"
                   "BUTTON Bad NORMAL H S C\n"),
              1);
    map_button(VBUTTON_PRESS, "FIRE", record, 9);
    map_button(VBUTTON_PRESS, "Bad", record, 9);
    // A null cursor starts the search, and each call continues from the record the last one left
    // there. The F line was loaded after the Space line, so it is found first; a third call
    // returns -1.
    const ButtonMap* it = nullptr;
    const int32_t newest = find_mapped_button("Fire", &it);
    const int32_t oldest = find_mapped_button("Fire", &it);
    EXPECT_GE(newest, VBUTTON_FIRST_SHIFTED);  // F with Shift
    // An unconditional binding gets the key's own slot, numbered like the key, while F with Shift
    // needs a slot from the shared range.
    EXPECT_EQ(oldest, SPACE);
    EXPECT_EQ(find_mapped_button("Fire", &it), -1);
    it = nullptr;
    EXPECT_EQ(find_mapped_button("Bad", &it), -1);  // state outside its mask: left unbound

    vbutton_set_state(SPACE, 1);
    vbutton_set_state(SHIFT, 1);
    vbutton_set_state('F', 1);
    // One call from Space and one from F with Shift held; G is loaded but was not bound.
    EXPECT_EQ(fired.size(), 2u);
    unmap_button("Fire");
    // The keys must come up before they go down again, since a repeated down is not a new press.
    // Only then does the unchanged count of 2 prove that both bindings are gone.
    for (int32_t key : {SPACE, SHIFT, int32_t{'F'}}) vbutton_set_state(key, 0);
    for (int32_t key : {SPACE, SHIFT, int32_t{'F'}}) vbutton_set_state(key, 1);
    EXPECT_EQ(fired.size(), 2u);
    it = nullptr;
    EXPECT_EQ(find_mapped_button("Fire", &it), -1);
}

TEST_F(InputMapTest, AnalogBindsTheRecordLoadedLast) {
    ASSERT_EQ(load("a.iom", "ANALOG Roll JOYAXIS JoyAxis0\nANALOG Roll JOYAXIS JoyAxis1\n"), 1);
    int32_t roll = 0;
    // Returns the channel, here 1 from the second line. Setting axis 0 therefore leaves roll
    // alone.
    EXPECT_EQ(map_analog("Roll", &roll), 1);
    analog_set(0, 100);
    analog_set(1, 200);
    EXPECT_EQ(roll, 200);
    EXPECT_EQ(map_analog("Roll", &roll), -1);  // already mapped
    EXPECT_EQ(map_analog("Nothing", &roll), -1);
    EXPECT_EQ(map_analog("Roll", nullptr), -1);
    unmap_analog("Roll");
    analog_set(1, 300);
    // Unmapping stops further writes but does not reset the variable, so it keeps 200 instead of
    // taking 300.
    EXPECT_EQ(roll, 200);
}

TEST_F(InputMapTest, UnloadingAMapUnbindsOnlyItsInputs) {
    ASSERT_EQ(load("gui.iom", "BUTTON Escape NORMAL Esc U U\nANALOG Stick JOYAXIS JoyAxis2\n"), 1);
    ASSERT_EQ(load("flight.iom", "BUTTON Fire NORMAL Space U U\nANALOG Hat JOYPOV JoyPOV0\n"), 1);
    map_button(VBUTTON_PRESS, "Escape", record, 1);
    map_button(VBUTTON_PRESS, "Fire", record, 2);
    int32_t stick = 0, hat = 0;
    map_analog("Stick", &stick);
    map_pov("Hat", &hat);

    // The map was loaded as "gui.iom", so map names ignore case as input names do.
    unload_map_by_name("GUI.IOM");
    vbutton_set_state(0x1B, 1);
    vbutton_set_state(SPACE, 1);
    analog_set(2, 55);
    pov_set(0, 1000);
    EXPECT_EQ(fired, std::vector<intptr_t>{2});
    EXPECT_EQ(stick, 0);
    EXPECT_EQ(hat, 1000);
    EXPECT_EQ(map_button_records().size(), 1u);
    EXPECT_EQ(map_analog_records().size(), 0u);
    // Getting 2 back means the channel's own registration was free; had it still been held, the
    // result would be a number past the channels.
    EXPECT_EQ(analog_register(2, &stick), 2);  // its channel is free again
}

// A map loaded later names the same axis input and is never bound; unloading
// the first map must still free the registration it holds.
TEST_F(InputMapTest, UnloadReleasesTheBoundRecordEvenWhenNotNewest) {
    ASSERT_EQ(load("one.iom", "ANALOG Roll JOYAXIS JoyAxis4\n"), 1);
    int32_t roll = 0;
    ASSERT_EQ(map_analog("Roll", &roll), 4);
    // The newer record for Roll now comes before the bound one, so an unload that looked up just
    // the newest record by name would miss the registration on axis 4.
    ASSERT_EQ(load("two.iom", "ANALOG Roll JOYAXIS JoyAxis5\n"), 1);
    unload_map_by_name("one.iom");
    analog_set(4, 42);
    EXPECT_EQ(roll, 0);
    int32_t other = 0;
    EXPECT_EQ(analog_register(4, &other), 4);
}

TEST_F(InputMapTest, TidyUpReleasesEveryBinding) {
    ASSERT_EQ(load("m.iom", "BUTTON Fire NORMAL Space U U\nANALOG Hat JOYPOV JoyPOV1\n"), 1);
    map_button(VBUTTON_PRESS, "Fire", record, 1);
    int32_t hat = 0;
    map_pov("Hat", &hat);
    tidyup_map();
    EXPECT_TRUE(map_button_records().empty());
    int32_t other = 0;
    // Results equal to the channel and the key show that the primary registration and the plain
    // slot were released, not merely that the records were emptied.
    EXPECT_EQ(pov_register(1, &other), 1);
    EXPECT_EQ(vbutton_add(VBUTTON_PRESS, SPACE, 0, 0, record, 0), SPACE);
    setup_map();
}

// The map the game ships loads and binds its controls.
TEST_F(InputMapTest, ShippedDefaultMap) {
    const fs::path shipped = fs::path(VORTAK_SOURCE_DIR) / "data/iom/default.iom";
    ASSERT_TRUE(fs::exists(shipped));
    // Loads a copy in the temporary directory, so the shipped file itself is only read.
    ASSERT_EQ(load("default.iom", test_files::read_file(shipped)), 1);
    map_button(VBUTTON_PRESS, "Escape", record, 27);
    vbutton_set_state(0x1B, 1);
    EXPECT_EQ(fired, std::vector<intptr_t>{27});
    struct Case {
        const char* input;
        int32_t channel;
    };
    for (const Case& c : {Case{"ControlZ", 0}, Case{"ControlX", 1}, Case{"ControlT", 2}, Case{"ControlY", 3}}) {
        // Starts at 99 so that the 0 checked below proves mapping writes the channel's current
        // value at once.
        int32_t value = 99;
        EXPECT_EQ(map_analog(c.input, &value), c.channel) << c.input;
        EXPECT_EQ(value, 0);
    }
    int32_t hat = 0;
    EXPECT_EQ(map_pov("POV", &hat), 0);
    // A POV at rest reads -1, not 0, because 0 is a value a POV can report as a position.
    EXPECT_EQ(hat, -1);
}

}  // namespace
