// The scripted-input file: parsing only; each backend feeds the events.
#include "platform/input_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Turns the text of an input script into a flat list of timed events.
// load_input_script_from_environment reads the file and ends the program on failure;
// parse_input_script goes through it line by line, and parse_line appends events stamped with a
// running clock that only wait lines advance. Small helpers check numbers, points and key names,
// and a word they refuse fails its line and with it the whole script.
bool read_number(std::istringstream& in, int64_t low, int64_t high, int64_t* out) {
    std::string word;
    // Twelve characters at most keep the value well inside long long, so strtoll cannot overflow.
    if (!(in >> word) || word.size() > 12) return false;
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    // The whole word must be a number: "12x" stops at the x and is refused.
    if (end == word.c_str() || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

// Both numbers are read before either is stored, so a bad y leaves x unchanged too.
bool read_point(std::istringstream& in, int32_t* x, int32_t* y) {
    int64_t a = 0, b = 0;
    if (!read_number(in, 0, SCRIPT_MAX_COORDINATE, &a) || !read_number(in, 0, SCRIPT_MAX_COORDINATE, &b)) return false;
    *x = static_cast<int32_t>(a);
    *y = static_cast<int32_t>(b);
    return true;
}

// One line into events; false when it is not understood.
bool parse_line(const std::string& line, uint32_t* clock, std::vector<ScriptEvent>* events) {
    std::istringstream in(line);
    std::string verb;
    // Blank lines and comments succeed without adding an event.
    if (!(in >> verb) || verb[0] == '#') return true;
    ScriptEvent e{*clock, ScriptAction::move, 0, 0, 0, {}};
    if (verb == "wait") {
        int64_t ms = 0;
        if (!read_number(in, 0, SCRIPT_MAX_WAIT_MS, &ms)) return false;
        *clock += static_cast<uint32_t>(ms);
    } else if (verb == "move" || verb == "down" || verb == "up" || verb == "click") {
        if (!read_point(in, &e.x, &e.y)) return false;
        // "click 10 20" passes all three tests and gives move, down and up with the same time;
        // each of the other verbs passes only its own.
        if (verb != "down" && verb != "up") events->push_back(e);
        if (verb != "move" && verb != "up") {
            e.action = ScriptAction::down;
            events->push_back(e);
        }
        if (verb == "up" || verb == "click") {
            e.action = ScriptAction::up;
            events->push_back(e);
        }
    } else if (verb == "key" || verb == "press" || verb == "release") {
        std::string name;
        if (!(in >> name) || (e.key = script_key_code(name)) < 0) return false;
        e.action = ScriptAction::key_down;
        // key adds both events, press only the first and release only the second.
        if (verb != "release") events->push_back(e);
        e.action = ScriptAction::key_up;
        if (verb != "press") events->push_back(e);
    } else if (verb == "text") {
        std::string c;
        // Reading a word skips white space, so a space has to be sent as a key, while "text #"
        // does type a #.
        if (!(in >> c) || c.size() != 1 || !std::isprint(static_cast<unsigned char>(c[0]))) return false;
        e.action = ScriptAction::text;
        e.key = static_cast<unsigned char>(c[0]);
        events->push_back(e);
    } else if (verb == "close") {
        e.action = ScriptAction::close;
        events->push_back(e);
    } else if (verb == "grab") {
        if (!(in >> e.file) || e.file.size() > SCRIPT_MAX_FILE_NAME) return false;
        e.action = ScriptAction::grab;
        events->push_back(e);
    } else {
        return false;
    }
    // Only a comment may follow the operands. The line's events are already in the list, and a
    // false result leaves them there.
    std::string rest;
    return !(in >> rest) || rest[0] == '#';
}

}  // namespace

int32_t script_key_code(const std::string& name) {
    static const struct {
        const char* name;
        int32_t code;
    } named[] = {{"Escape", 27}, {"Return", 13}, {"Space", 32}, {"Tab", 9}, {"Backspace", 8},
               {"Up", SCRIPT_KEY_UP},  {"Down", SCRIPT_KEY_DOWN}, {"Left", SCRIPT_KEY_LEFT}, {"Right", SCRIPT_KEY_RIGHT},
               {"Ctrl", SCRIPT_KEY_CTRL}, {"Shift", SCRIPT_KEY_SHIFT}, {"Alt", SCRIPT_KEY_ALT},
               {"PadTimes", SCRIPT_KEY_PAD_TIMES}};
    for (const auto& n : named) {
        if (name == n.name) return n.code;
    }
    // F with one or two digits: F12 gives SCRIPT_KEY_F1 + 11, while F0 and F13 are refused. A lone
    // F falls through to the letters.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1])) &&
        (name.size() == 2 || std::isdigit(static_cast<unsigned char>(name[2])))) {
        const int n = std::stoi(name.substr(1));
        if (n >= 1 && n <= SCRIPT_FUNCTION_KEYS) return SCRIPT_KEY_F1 + n - 1;
        return -1;
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return std::toupper(static_cast<unsigned char>(name[0]));
    }
    return -1;
}

bool parse_input_script(const std::string& text, std::vector<ScriptEvent>* events, std::string* error) {
    std::istringstream in(text);
    std::string line;
    uint32_t clock = 0;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The limit is tested after the line, since one click adds three events; exceeding it
        // gives the same message as a line that cannot be parsed.
        if (!parse_line(line, &clock, events) || events->size() > SCRIPT_MAX_EVENTS) {
            *error = "input script line " + std::to_string(number) + " not understood: " + line.substr(0, 80);
            return false;
        }
    }
    return true;
}

std::vector<ScriptEvent> load_input_script_from_environment() {
    std::vector<ScriptEvent> events;
    const char* name = std::getenv("VORTAK_INPUT_SCRIPT");
    if (name == nullptr || *name == '\0') return events;
    std::ifstream file(name, std::ios::binary);
    std::stringstream text;
    // An empty file puts text, not file, into a failed state, so it counts as a script without
    // events.
    text << file.rdbuf();
    std::string error;
    if (!file || !parse_input_script(text.str(), &events, &error)) {
        std::fprintf(stderr, "platform: %s\n", file ? error.c_str() : "input script cannot be read");
        std::exit(2);
    }
    return events;
}
