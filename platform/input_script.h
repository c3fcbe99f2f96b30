// Scripted input for whole-program checks: a text file named by the
// environment variable VORTAK_INPUT_SCRIPT (set only by tests) lists timed
// mouse and key events that the platform feeds into its event queue as if
// the user made them. The program itself never sees the script.
//
// One event a line, '#' starts a comment:
//   wait <ms>          the next event comes that many milliseconds later
//   move <x> <y>       pointer to a window position (pixels)
//   down <x> <y>       left button pressed there;  up <x> <y>: released
//   click <x> <y>      move, press and release
//   key <name>         a key pressed and released: Escape, Return, Space,
//                      Tab, Backspace, Up, Down, Left, Right (the arrows),
//                      F1..F12, PadTimes (the keypad's *), or a single
//                      letter or digit
//   press <name>       a key pressed and held;  release <name>: let go
//   text <c>           one typed character (printable ASCII)
//   close              the window's close request
//   grab <file>        the picture last shown, written as a 24-bit BMP
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ScriptAction { move, down, up, key_down, key_up, text, close, grab };

struct ScriptEvent {
    uint32_t at_ms;  // after the script started
    ScriptAction action;
    int32_t x, y;
    int32_t key;  // the scan code for key events (the platform's), the character for text
    std::string file;  // for grab
};

inline constexpr size_t SCRIPT_MAX_FILE_NAME = 255;
// Codes of the arrow keys (outside the characters).
inline constexpr int32_t SCRIPT_KEY_UP = 0x101, SCRIPT_KEY_DOWN = 0x102, SCRIPT_KEY_LEFT = 0x103,
                         SCRIPT_KEY_RIGHT = 0x104;
// The modifier keys ("Ctrl", "Shift", "Alt": their left keys), held with
// press and let go with release.
inline constexpr int32_t SCRIPT_KEY_CTRL = 0x105, SCRIPT_KEY_SHIFT = 0x106, SCRIPT_KEY_ALT = 0x107;
// The keypad's multiply key ("PadTimes", the flight map's zoom-in key).
inline constexpr int32_t SCRIPT_KEY_PAD_TIMES = 0x108;
// The function keys "F1" .. "F12": SCRIPT_KEY_F1 + n - 1.
inline constexpr int32_t SCRIPT_KEY_F1 = 0x111, SCRIPT_FUNCTION_KEYS = 12;

inline constexpr uint32_t SCRIPT_MAX_WAIT_MS = 600000;  // ten minutes a step at most
inline constexpr int32_t SCRIPT_MAX_COORDINATE = 16384;
inline constexpr size_t SCRIPT_MAX_EVENTS = 100000;

// Parses a script; false with a message naming the line for anything it
// does not understand. Key names become key codes of the scripted keyboard
// (see script_key_code).
bool parse_input_script(const std::string& text, std::vector<ScriptEvent>* events, std::string* error);
// The code of a key name: 27 Escape, 13 Return, 32 Space, 9 Tab, 8
// Backspace, the arrows' codes above, upper-case letters and digits as
// themselves; -1 when unknown.
int32_t script_key_code(const std::string& name);

// Loads the script named by VORTAK_INPUT_SCRIPT; no variable, no events. A
// script that cannot be read or parsed ends the program with its message.
std::vector<ScriptEvent> load_input_script_from_environment();
