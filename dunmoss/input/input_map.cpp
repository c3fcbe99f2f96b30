// Input map files and the bindings made from them.
//
// File format (token rules of the engine's text files): records of
//   BUTTON <symbol> NORMAL <key name> <shift mask> <shift state>
//   ANALOG <symbol> JOYAXIS <axis name>   |   ANALOG <symbol> JOYPOV <POV name>
//   CALIBR <symbol> JOYAXIS <axis name> <int> <int> <int> <int>
// Keywords, types and shift words hold at most 10 characters, key, axis and
// POV names at most 16; all are compared without regard to case.
#include "dunmoss/input/input_map.h"

#include <strings.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/input/channels.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

namespace {

// Reads map files into records that tie an input symbol to a key, axis or POV, and binds those
// records to callbacks or integers on request. Loading only adds unbound records; map_button,
// map_analog and map_pov later look the input up and store the slot or registration they get in
// the record. Unmapping gives that number back but keeps the record, while unloading a map erases
// its records as well. Everything hangs on the one Maps object, which setup_map must open before a
// load and tidyup_map empties.
constexpr int MAP_WORD_MAX = 10;
// Word buffers are declared one longer than these limits, to leave room for the terminator.
constexpr int MAP_NAME_MAX = 16;
// Fewer than the channel banks hold, so a map file cannot name an axis of a third joystick.
constexpr int32_t MAP_AXES = 12;  // JoyAxis0-11: two joysticks' six axes
constexpr int32_t MAP_POVS = 4;   // JoyPOV0-3

// New records go in at the front, so a walk from the beginning meets the newest first. The lists
// also keep each record at a fixed address while others come and go, which find_mapped_button
// needs because it hands out pointers to records.
struct Maps {
    bool set_up = false;
    std::list<ButtonMap> buttons;
    std::list<ChannelMap> analogs;
    std::list<ChannelMap> povs;
};

Maps maps;

// ---- key names ---------------------------------------------------------------

struct KeyName {
    std::string name;
    int32_t code;
};

// The names that follow no pattern; digits, letters, function keys, keypad
// digits and joystick buttons are added by key_names().
const KeyName irregular_names[] = {
    {"CapsTgl", 0x100}, {"NumTgl", 0x101}, {"ScrollTgl", 0x102}, {"Win", 0x103},
    {"Apps", 0x104}, {"Return", 0x105}, {"PadEnter", 0x106}, {"LeftApps", 0x107},
    {"LApps", 0x107},
    {"CtrlBrk", 0x03}, {"BackSpace", 0x08}, {"BSpace", 0x08}, {"Tab", 0x09},
    {"KeyPad5", 0x0C}, {"Enter", 0x0D}, {"Shift", 0x10}, {"Ctrl", 0x11}, {"Control", 0x11},
    {"Alt", 0x12}, {"Pause", 0x13}, {"CapsLock", 0x14}, {"Escape", 0x1B}, {"Esc", 0x1B},
    {"Space", 0x20},
    {"PageUp", 0x21}, {"PageU", 0x21}, {"PgUp", 0x21}, {"PageDown", 0x22}, {"PageD", 0x22},
    {"PgDn", 0x22}, {"End", 0x23}, {"Home", 0x24}, {"LeftArrow", 0x25}, {"LArrow", 0x25},
    {"Left", 0x25}, {"UpArrow", 0x26}, {"UArrow", 0x26}, {"Up", 0x26}, {"RightArrow", 0x27},
    {"RArrow", 0x27}, {"Right", 0x27}, {"DownArrow", 0x28}, {"DArrow", 0x28}, {"Down", 0x28},
    {"Select", 0x29}, {"Print", 0x2A}, {"Execute", 0x2B}, {"PrtSc", 0x2C}, {"Insert", 0x2D},
    {"Delete", 0x2E}, {"Help", 0x2F},
    {"LeftWin", 0x5B}, {"LWin", 0x5B}, {"RightWin", 0x5C}, {"RWin", 0x5C}, {"RightApps", 0x5D},
    {"RApps", 0x5D}, {"PadTimes", 0x6A}, {"PadPlus", 0x6B}, {"PadMinus", 0x6D}, {"PadDot", 0x6E},
    {"PadDivide", 0x6F}, {"NumLock", 0x90}, {"ScrollLock", 0x91},
    {"LeftShift", 0xA0}, {"LShift", 0xA0}, {"RightShift", 0xA1}, {"RShift", 0xA1},
    {"LeftCtrl", 0xA2}, {"LCtrl", 0xA2}, {"RightCtrl", 0xA3}, {"RCtrl", 0xA3},
    {"LeftAlt", 0xA4}, {"LAlt", 0xA4}, {"RightAlt", 0xA5}, {"RAlt", 0xA5},
    {"SemiColon", 0xBA}, {"SColon", 0xBA}, {"Equals", 0xBB}, {"Comma", 0xBC}, {"Minus", 0xBD},
    {"Dot", 0xBE}, {"Slash", 0xBF}, {"FSlash", 0xBF}, {"Quote", 0xC0}, {"SQuote", 0xC0},
    {"LeftSquare", 0xDB}, {"LSquare", 0xDB}, {"BackSlash", 0xDC}, {"BSlash", 0xDC},
    {"RightSquare", 0xDD}, {"RSquare", 0xDD}, {"Hash", 0xDE}, {"BackQuote", 0xDF},
    {"BQuote", 0xDF},
    {"Attn", 0xF6}, {"Crsel", 0xF7}, {"Exsel", 0xF8}, {"Ereof", 0xF9}, {"Play", 0xFA},
    {"Zoom", 0xFB}, {"Noname", 0xFC}, {"Pa1", 0xFD}, {"OemClr", 0xFE},
    {"LeftMouse", 0x01}, {"LMouse", 0x01}, {"RightMouse", 0x02}, {"RMouse", 0x02},
    {"MiddleMouse", 0x04}, {"MMouse", 0x04},
};

// Several names may share one code. Joy0Btn11 and Joy1Btn3 both come out as KEY_JOY_BUTTON0 + 11,
// so the 48 joystick names cover 36 codes.
std::vector<KeyName> build_key_names() {
    std::vector<KeyName> names(std::begin(irregular_names), std::end(irregular_names));
    for (int i = 0; i < 10; ++i) names.push_back({std::string(1, static_cast<char>('0' + i)), 0x30 + i});
    for (int i = 0; i < 26; ++i) names.push_back({std::string(1, static_cast<char>('A' + i)), 0x41 + i});
    // F1 gets 0x70 and F24 gets 0x87.
    for (int i = 1; i <= 24; ++i) names.push_back({"F" + std::to_string(i), 0x70 + i - 1});
    for (int i = 0; i < 10; ++i) names.push_back({"Pad" + std::to_string(i), 0x60 + i});
    // Buttons 8-11 of a joystick share the codes of the next one's 0-3.
    for (int joy = 0; joy < 4; ++joy)
        for (int button = 0; button < 12; ++button)
            names.push_back({"Joy" + std::to_string(joy) + "Btn" + std::to_string(button),
                             KEY_JOY_BUTTON0 + 8 * joy + button});
    return names;
}

// The table is built at the first lookup and then kept, so the reference stays good for later
// calls.
const std::vector<KeyName>& key_names() {
    static const std::vector<KeyName> names = build_key_names();
    return names;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "JoyAxis<n>" / "JoyPOV<n>" without regard to case: n, or -1.
int32_t numbered_name(const char* name, const char* stem, int32_t count) {
    // Whole names are compared, not a prefix and a number: "JoyAxis1" cannot be taken for
    // "JoyAxis11", and "JoyAxis01" matches nothing.
    for (int32_t n = 0; n < count; ++n)
        if (strcasecmp(name, (stem + std::to_string(n)).c_str()) == 0) return n;
    return -1;
}

bool same_word(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// One to three letters: A Alt, C Ctrl, S Shift in either case, upper-case U
// none; -1 for anything else.
int32_t parse_shift_word(const char* word) {
    // Repeated letters are harmless but count towards the length: "AAS" gives ALT_BIT | SHIFT_BIT,
    // and "US" gives just SHIFT_BIT. A lower-case "u" is refused.
    const size_t length = std::char_traits<char>::length(word);
    if (length < 1 || length > 3) return -1;
    int32_t bits = 0;
    for (const char* p = word; *p; ++p) {
        switch (*p) {
        case 'A': case 'a': bits |= ALT_BIT; break;
        case 'C': case 'c': bits |= CTRL_BIT; break;
        case 'S': case 's': bits |= SHIFT_BIT; break;
        case 'U': break;
        default: return -1;
        }
    }
    return bits;
}

// ---- loading -----------------------------------------------------------------

struct MapFileGuard {
    // Closes the file on every return from load_map. The pointer is not tested, so a guard is made
    // only once the open has succeeded.
    FileHandle* file;
    ~MapFileGuard() { sfclose(file); }
};

// The next keyword; false at the end of the file. Anything else that stands
// where a keyword should (a word too long for one, a zero byte) is fatal
// rather than a quiet end of the map.
bool read_keyword(FileHandle* file, char (&keyword)[MAP_WORD_MAX + 1], const char* map) {
    if (sfread_word(file, keyword, sizeof keyword)) return true;
    // sfread_word fails both at the end and on a bad word. Characters left in the buffer show that
    // a word was begun, and a byte that can still be read shows that the file goes on; only when
    // neither holds is it a true end.
    if (keyword[0] != 0 || sfgetc(file) >= 0) stop("Unrecognised keyword in map file %s", map);
    return false;
}

// Takes over after load_map has read the keyword, symbol and type, and reads the key name, mask
// and state in that order. The checks rely on stop not returning: key, mask and state are used
// below without another test.
void read_button(FileHandle* file, const char* type, Symbol* input, Symbol* map_name, const char* map) {
    if (!same_word(type, "NORMAL")) stop("Unrecognised button type in map file %s", map);
    char key_name[MAP_NAME_MAX + 1];
    if (!sfread_word(file, key_name, sizeof key_name)) stop("Unable to read button ID in map file %s", map);
    const int32_t key = map_key_code(key_name);
    if (key < 0) stop("Unrecognised button ID in map file %s", map);
    char word[MAP_WORD_MAX + 1];
    if (!sfread_word(file, word, sizeof word)) stop("Unable to read shift mask in map file %s", map);
    const int32_t mask = parse_shift_word(word);
    if (mask < 0) stop("Unable to parse shift mask in map file %ss", map);
    if (!sfread_word(file, word, sizeof word)) stop("Unable to read shift state in map file %s", map);
    const int32_t state = parse_shift_word(word);
    if (state < 0) stop("Unable to parse shift state in map file %ss", map);
    try {
        // The -1 is the slot and marks the record as unbound until map_button fills it.
        maps.buttons.push_front({input, map_name, key, -1, mask, state});
    } catch (const std::bad_alloc&) {
        stop("Unable to allocate memory for button map in map file %s", map);
    }
}

// The type word decides which list the record joins, and with it whether map_analog or map_pov can
// find it. A JOYPOV record is therefore invisible to map_analog although its keyword is ANALOG.
void read_analog(FileHandle* file, const char* type, Symbol* input, Symbol* map_name, const char* map) {
    char name[MAP_NAME_MAX + 1];
    if (same_word(type, "JOYAXIS")) {
        if (!sfread_word(file, name, sizeof name)) stop("Unable to read analog ID in map file %s", map);
        const int32_t channel = numbered_name(name, "JoyAxis", MAP_AXES);
        if (channel < 0) stop("Unrecognised analog ID in map file %s", map);
        try {
            maps.analogs.push_front({input, map_name, channel, -1});
        } catch (const std::bad_alloc&) {
            stop("Unable to allocate memory for analog map in map file %s", map);
        }
    } else if (same_word(type, "JOYPOV")) {
        if (!sfread_word(file, name, sizeof name)) stop("Unable to read POV ID in map file %s", map);
        const int32_t channel = numbered_name(name, "JoyPOV", MAP_POVS);
        if (channel < 0) stop("Unrecognised POV ID in map file %s", map);
        try {
            maps.povs.push_front({input, map_name, channel, -1});
        } catch (const std::bad_alloc&) {
            stop("Unable to allocate memory for POV map in map file %s", map);
        }
    } else {
        stop("Unrecognised analog type in map file %s", map);
    }
}

// Checked and read through; nothing uses the values.
void read_calibration(FileHandle* file, const char* type, const char* map) {
    if (!same_word(type, "JOYAXIS")) stop("Unrecognised calibration type in map file %s", map);
    char name[MAP_NAME_MAX + 1];
    if (!sfread_word(file, name, sizeof name)) stop("Unable to calibration device ID in map file %s", map);
    if (numbered_name(name, "JoyAxis", MAP_AXES) < 0)
        stop("Unrecognised calibration device ID in map file %s", map);
    // The four integers must be consumed even though they are dropped; otherwise the next
    // read_keyword would take the first of them for a keyword and stop the program.
    for (int i = 0; i < 4; ++i)
        if (!sfread_int(file, nullptr)) stop("Unable to read calibration information in map file %s", map);
}

// ---- binding -----------------------------------------------------------------

const char* text_or_empty(const char* text) { return text ? text : ""; }

// One input may be bound through several keys, so the walk goes on after the first match. The
// records stay in the list and can be bound again by map_button.
void unbind_button_input(Symbol* input) {
    for (ButtonMap& b : maps.buttons) {
        if (b.input != input || b.slot < 0) continue;
        vbutton_remove(b.slot);
        // Without this reset the record would still count as bound: map_button would refuse it,
        // and a later unload or tidy-up would remove a slot that may by then belong to someone
        // else.
        b.slot = -1;
    }
}

// Returns the newest record for the input, or null. Channels are bound through this one record
// alone, unlike buttons, where every record of the input is bound; an older record is reached only
// once the newer ones are unloaded.
ChannelMap* front_record(std::list<ChannelMap>& records, Symbol* input) {
    for (ChannelMap& r : records)
        if (r.input == input) return &r;
    return nullptr;
}

// Lets map_channel and unmap_channel serve both analogs and POVs. The list is held by reference,
// so a temporary ChannelKind still changes the real records in maps.
struct ChannelKind {
    std::list<ChannelMap>& records;
    int32_t (*register_on)(int32_t channel, int32_t* address);
    void (*unregister)(int32_t registration);
    const char* not_initialised;  // warnings, each with the input's name
    // Has no place for a name, so it is printed through "%s" rather than used as a format itself.
    const char* illegal;
    const char* missing;
    const char* already;
    const char* unmap_not_set_up;
    const char* unmapped_unbound;
};

ChannelKind analog_kind() {
    return {maps.analogs, analog_register, analog_unregister,
            "Map analog \"%s\" called when maps not initialised", "Illegal arguments passed to map_analog",
            "Analog map symbol \"%s\" does not exist.", "Analog \"%s\" already mapped.",
            "Unmap analog \"%s\" called when maps not setup", "Analog \"%s\" unmapped without previous map."};
}

ChannelKind pov_kind() {
    return {maps.povs, pov_register, pov_unregister,
            "Map POV \"%s\" called when maps not initialised", "Illegal arguments passed to map_pov",
            "POV map symbol \"%s\" does not exist.", "POV \"%s\" already mapped.",
            "Unmap POV \"%s\" called when maps not setup", "POV \"%s\" unmapped without previous map."};
}

// The warnings are chosen at run time from the tables above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

int32_t map_channel(const ChannelKind& kind, const char* input, int32_t* address) {
    if (!maps.set_up) {
        // The null check on input comes only after this, hence text_or_empty.
        debug_trace("WARNING", kind.not_initialised, text_or_empty(input));
        return -1;
    }
    if (input == nullptr || address == nullptr) {
        debug_trace("WARNING", "%s", kind.illegal);
        return -1;
    }
    ChannelMap* record = front_record(kind.records, getsym(input));
    if (record == nullptr) {
        debug_trace("WARNING", kind.missing, input);
        return -1;
    }
    // Zero is a real registration, the first one on channel 0, so bound means zero or more and
    // unbound means -1.
    if (record->registration >= 0) {
        debug_trace("WARNING", kind.already, input);
        return -1;
    }
    // The address is written at once with the channel's current value and again on later updates,
    // so it must stay valid until the input is unmapped. A second registration on axis 0 may get
    // 96 + 0 = 96; once the bank's extra records are used up the result is -1, the record stays
    // unbound and the call can be repeated later.
    record->registration = kind.register_on(record->channel, address);
    return record->registration;
}

void unmap_channel(const ChannelKind& kind, const char* input) {
    if (!maps.set_up) {
        debug_trace("WARNING", kind.unmap_not_set_up, text_or_empty(input));
        return;
    }
    // A null or unknown input is passed over silently; only a known input that is not bound earns
    // a warning.
    if (input == nullptr) return;
    ChannelMap* record = front_record(kind.records, getsym(input));
    if (record == nullptr) return;
    if (record->registration < 0) {
        debug_trace("WARNING", kind.unmapped_unbound, input);
        return;
    }
    kind.unregister(record->registration);
    // Registration numbers are reused, so a stale one kept here could later unregister another
    // caller's address.
    record->registration = -1;
}

#pragma GCC diagnostic pop

// Each bound record gives up its own registration: the input's newest record
// may come from another map and be unbound, and this one's would then be
// lost for good.
void unload_channels(std::list<ChannelMap>& records, Symbol* map_name, void (*unregister)(int32_t)) {
    for (auto it = records.begin(); it != records.end();) {
        if (it->map_name != map_name) {
            ++it;
            continue;
        }
        if (it->registration >= 0) unregister(it->registration);
        // erase returns the record after the removed one, so the iterator is advanced by hand only
        // for records that are kept.
        it = records.erase(it);
    }
}

void release_channels(std::list<ChannelMap>& records, void (*unregister)(int32_t)) {
    // The registration number is stored nowhere but in the record, so it has to be given back
    // before the list is cleared.
    for (ChannelMap& r : records)
        if (r.registration >= 0) unregister(r.registration);
    records.clear();
}

}  // namespace

// Names from the table win; the "BTN_" form is tried only after them. "BTN_1B" gives 1 * 16 + 11 =
// 27, the same code as "Escape". Two digits reach no further than 255, so higher codes can be had
// only by name.
int32_t map_key_code(const char* name) {
    if (name == nullptr) return -1;
    for (const KeyName& k : key_names())
        if (strcasecmp(name, k.name.c_str()) == 0) return k.code;
    // "BTN_" in upper case and two hexadecimal digits; the rest is ignored.
    // Each test stops at the terminator of a shorter name.
    if (name[0] == 'B' && name[1] == 'T' && name[2] == 'N' && name[3] == '_') {
        const int high = hex_digit(name[4]);
        const int low = high < 0 ? -1 : hex_digit(name[5]);
        if (low >= 0) return high * 16 + low;
    }
    return -1;
}

int setup_map() {
    if (maps.set_up) {
        debug_trace("WARNING", "Map setup called when already setup");
        return 1;
    }
    maps.buttons.clear();
    maps.analogs.clear();
    maps.povs.clear();
    maps.set_up = true;
    return 1;
}

// Runs ahead of the tidy-up of the virtual buttons and channels, since it hands slots and
// registrations back to them.
void tidyup_map() {
    if (!maps.set_up) {
        debug_trace("WARNING", "Tidyup map called when not setup.");
        return;
    }
    // The slots need no reset to -1 here, as the records themselves go in the next step.
    for (const ButtonMap& b : maps.buttons)
        if (b.slot >= 0) vbutton_remove(b.slot);
    maps.buttons.clear();
    release_channels(maps.analogs, analog_unregister);
    release_channels(maps.povs, pov_unregister);
    maps.set_up = false;
}

// Gives 0 only for a null name or a file that does not open; malformed contents end the program. A
// call before setup_map warns and returns 1 without reading anything, so 1 alone does not prove
// that records were added.
int load_map(const FilePath* path, const char* file_name) {
    if (!maps.set_up) {
        debug_trace("WARNING", "Map load called when not setup.");
        return 1;
    }
    if (file_name == nullptr) return 0;
    FileHandle* file = sfopen(path, file_name, "r");
    if (file == nullptr) return 0;
    const MapFileGuard guard{file};
    // A map is known by its file name alone, without the path. Loading the same name twice adds a
    // second set of records, and one unload removes both.
    Symbol* const map_name = getsym(file_name);
    char keyword[MAP_WORD_MAX + 1];
    while (read_keyword(file, keyword, file_name)) {
        // All three kinds of record begin with keyword, symbol and type, so these are read here
        // and the reader chosen by the keyword takes the rest. An unknown keyword is therefore
        // noticed only after the symbol and type have been read.
        Symbol* input = nullptr;
        if (!sfread_symbol(file, &input)) stop("Unable to read symbol in map file %s", file_name);
        char type[MAP_WORD_MAX + 1];
        if (!sfread_word(file, type, sizeof type)) stop("Unable to read type in map file %s", file_name);
        if (same_word(keyword, "BUTTON")) {
            read_button(file, type, input, map_name, file_name);
        } else if (same_word(keyword, "ANALOG")) {
            read_analog(file, type, input, map_name, file_name);
        } else if (same_word(keyword, "CALIBR")) {
            read_calibration(file, type, file_name);
        } else {
            stop("Unrecognised keyword in map file %s", file_name);
        }
    }
    return 1;
}

void unload_map(Symbol* map_name) {
    if (map_name == nullptr) return;
    for (auto it = maps.buttons.begin(); it != maps.buttons.end();) {
        if (it->map_name != map_name) {
            ++it;
            continue;
        }
        // Works by input, not by record: bindings that the same input has through other maps are
        // released too, and those records stay behind unbound.
        if (it->slot >= 0) unbind_button_input(it->input);
        it = maps.buttons.erase(it);
    }
    unload_channels(maps.analogs, map_name, analog_unregister);
    unload_channels(maps.povs, map_name, pov_unregister);
}

void unload_map_by_name(const char* map_name) {
    if (map_name != nullptr) unload_map(getsym(map_name));
}

// Binds every unbound record of the input, each to its own slot with the same callback and data,
// so an input listed under two keys answers to both. An input without records is ignored without a
// warning.
void map_button(int32_t kind, const char* input, VButtonCallback callback, intptr_t data) {
    if (input == nullptr) return;
    Symbol* const symbol = getsym(input);
    for (ButtonMap& b : maps.buttons) {
        if (b.input != symbol) continue;
        if (b.slot >= 0) {
            debug_trace("WARNING", "Button \"%s\" already mapped.", input);
            // Carries on rather than returning, so records loaded since the last call still get
            // bound.
            continue;
        }
        b.slot = vbutton_add(kind, b.key, b.shift_mask, b.shift_state, callback, data);
    }
}

void unmap_button(const char* input) {
    if (input != nullptr) unbind_button_input(getsym(input));
}

// Steps through the bound records of an input. The caller starts with *iterator null and repeats
// the call until it returns -1; each hit stores its record there, and the next search begins just
// after it.
int32_t find_mapped_button(const char* input, const ButtonMap** iterator) {
    if (input == nullptr || iterator == nullptr) return -1;
    Symbol* const symbol = getsym(input);
    auto it = maps.buttons.begin();
    if (*iterator != nullptr) {
        while (it != maps.buttons.end() && &*it != *iterator) ++it;
        if (it == maps.buttons.end()) return -1;  // its record is gone
        ++it;
    }
    // Unbound records are passed over, so a returned slot is zero or more. When nothing is left,
    // *iterator keeps its last value and must be set to null before a new search.
    for (; it != maps.buttons.end(); ++it) {
        if (it->input == symbol && it->slot >= 0) {
            *iterator = &*it;
            return it->slot;
        }
    }
    return -1;
}

int32_t map_analog(const char* input, int32_t* address) { return map_channel(analog_kind(), input, address); }
void unmap_analog(const char* input) { unmap_channel(analog_kind(), input); }
int32_t map_pov(const char* input, int32_t* address) { return map_channel(pov_kind(), input, address); }
void unmap_pov(const char* input) { unmap_channel(pov_kind(), input); }

// These three return the live lists, not copies, so loading or unloading a map while walking one
// can invalidate the caller's place in it.
const std::list<ButtonMap>& map_button_records() { return maps.buttons; }
const std::list<ChannelMap>& map_analog_records() { return maps.analogs; }
const std::list<ChannelMap>& map_pov_records() { return maps.povs; }
