// The engine command line: framework options change the screen configuration
// and a few engine settings; everything else goes to the application's hooks.
#include <cctype>
#include <climits>
#include <cstdlib>

#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/card_quirks.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/runtime/fatal.h"

namespace {

constexpr int RX_FIELD_DIGITS = 7;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the C library reads it, held within int range.
int decimal_value(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

ScreenConfig& config() { return app_hooks.screen_config; }

void set_size(int32_t width, int32_t height) {
    config().width = width;
    config().height = height;
}

// "-D<letter>": debug letters that are accepted and do nothing.
void debug_option(const char* text) {
    switch (upper(text[0])) {
        case 'C': case 'D': case 'F': case 'L': case 'O': case 'P': case 'S':
            return;
        default:
            stop("Unknown debug option -D%s", text);
    }
}

void flag_option(const char* text) {
    int32_t& flags = config().screen_flags;
    switch (upper(text[0])) {
        case 'C': flags |= 0x100; break;
        case 'D': set_graphics_card_option(text + 1); break;
        case 'F': app_hooks.no_flash_window = 1; break;
        case 'I': flags &= ~0x4; break;
        case 'M': flags |= 0x400; break;
        case 'P': flags |= 0x2000; break;
        case 'R': flags |= 0x200; break;
        case 'S': flags |= 0x40; break;
        case 'T': set_ramp_size(decimal_value(text + 1)); break;
        case 'V': flags |= 0x80; break;
        default: break;
    }
}

void ground_option(const char* text) {
    switch (upper(text[0])) {
        case 'M':
            // Only a digit: the game indexes its ground set-up with this value.
            if (is_digit(text[1])) ground_mode = text[1] - '0';
            break;
        case 'T': ground_texture_flag = 1; break;
        default: break;
    }
}

// "-RX<w>x<h>": two fields of at most seven digits; any non-digit ends a
// field. A longer field is refused rather than cut or overrun.
void custom_size_option(const char* word, const char* text) {
    int32_t fields[2] = {0, 0};
    int digits = 0;
    int field = 0;
    for (const char* p = text; *p != '\0' && field < 2; ++p) {
        if (!is_digit(*p)) {
            ++field;
            digits = 0;
            continue;
        }
        if (++digits > RX_FIELD_DIGITS) stop("Resolution option not understood: %s", word);
        fields[field] = fields[field] * 10 + (*p - '0');
    }
    if (fields[0] == 0 || fields[1] == 0) stop("Resolution option not understood: %s", word);
    set_size(fields[0], fields[1]);
}

// The size letter is taken as written, except N and X in either case.
void resolution_option(const char* word, const char* text) {
    switch (text[0]) {
        case '1': set_size(1024, 768); break;
        case '3': set_size(320, 200); break;
        case '4': set_size(400, 300); break;
        case '5': set_size(512, 384); break;
        case '6': set_size(640, 480); break;
        case '8': set_size(800, 600); break;
        case 'N': case 'n': set_size(512, 480); break;
        case 'X': case 'x': custom_size_option(word, text + 1); break;
        default: stop("Unknown resolution option: %s", word);
    }
}

void video_option(const char* text) {
    ScreenConfig& c = config();
    switch (upper(text[0])) {
        case 'A': c.screen_type = 3; return;
        case 'D':
            c.screen_type = SCREEN_TYPE_DIRECT3D;
            switch (upper(text[1])) {
                case 'H': c.screen_flags = (c.screen_flags | 0x8) & ~0x10; break;
                case 'M': c.screen_flags = (c.screen_flags | 0x10) & ~0x8; break;
                default: c.screen_flags &= ~0x18; break;
            }
            return;
        case 'F': c.screen_type = 4; return;
        case 'R':
            if (upper(text[1]) != 'R') break;
            c.screen_type = 2;
            c.width = 640;
            c.height = 480;
            c.depth = 16;
            return;
        case 'S': c.screen_type = 1; return;
        case 'W': c.screen_type = SCREEN_TYPE_SOFTWARE; return;
        default: break;
    }
    stop("Unrecognised video mode option -V%s", text);
}

// A word starting with '-' or '/'. Framework options give 1; the others
// give what the application's option hook says.
int option(const char* word) {
    const char letter = upper(word[1]);
    const char* text = letter != '\0' ? word + 2 : word + 1;  // after the letter
    ScreenConfig& c = config();
    switch (letter) {
        case 'B': c.depth = 8; break;
        case 'C': break;
        case 'D': debug_option(text); break;
        case 'F': flag_option(text); break;
        case 'G': ground_option(text); break;
        case 'M': break;
        case 'N':
            if (app_hooks.netplay_app_guid != nullptr && app_hooks.netplay_option != nullptr)
                netplay_active = 1;
            break;
        case 'R': resolution_option(word, text); break;
        case 'T': texture_detail = decimal_value(text); break;
        case 'V': video_option(text); break;
        case 'W': c.screen_flags &= ~0x2; break;
        case '~': c.screen_flags |= 0x1000; break;
        default:
            if (app_hooks.option_hook == nullptr) stop("Unknown option on command line %s", word);
            return app_hooks.option_hook(word + 1);
    }
    return 1;
}

int plain_word(const char* word) {
    if (app_hooks.argument_hook == nullptr) stop("Unknown option on command line %s", word);
    return app_hooks.argument_hook(word);
}

// Ends a word in place for as long as it is handled.
class WordEnd {
public:
    explicit WordEnd(char* end) : end_(end), saved_(*end) { *end_ = '\0'; }
    ~WordEnd() { *end_ = saved_; }
    WordEnd(const WordEnd&) = delete;
    WordEnd& operator=(const WordEnd&) = delete;

private:
    char* end_;
    char saved_;
};

}  // namespace

int parse_command_line(char* text) {
    int result = 1;
    if (text == nullptr) return result;
    char* p = text;
    while (result != 0) {
        while (is_blank(*p)) ++p;
        if (*p == '\0') break;
        char* word = p;
        while (*p != '\0' && !is_blank(*p)) ++p;
        const WordEnd end(p);
        result = (word[0] == '-' || word[0] == '/') ? option(word) : plain_word(word);
    }
    return result;
}
