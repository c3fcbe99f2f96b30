// The token reader and writer. Every character goes through sfgetc, so an
// archive member's reads end at the member's last byte, and every reader
// pushes back at most one character at a time (all a stream guarantees).
#include "dunmoss/files/tokens.h"

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "dunmoss/runtime/symbols.h"

namespace {

constexpr int END = -1;  // sfgetc's end of file
constexpr int QUOTE = '"';
constexpr int BACKSLASH = '\\';

bool is_white(int c) {
    return c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f' || c == ' ';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit, or -1.
int hex_value(int c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_control(int c) { return (c >= 0 && c < ' ') || c == 127; }

bool is_symbol_delimiter(int c) {
    return c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v' || c == ' ' || c == '(' ||
           c == ')';
}

bool cannot_begin_symbol(int c) {
    return c == '#' || is_digit(c) || c == '+' || c == '-' || c == QUOTE;
}

void push_back(FileHandle* file, int c) {
    if (c != END) sfungetc(c, file);
}

// Reads the rest of a '#' comment and its LF. A CR right after that LF is
// part of the line end (LF CR files); anything else is pushed back.
void skip_comment(FileHandle* file) {
    int c;
    do c = sfgetc(file);
    while (c != '\n' && c != END);
    if (c == '\n') {
        const int next = sfgetc(file);
        if (next != '\r') push_back(file, next);
    }
}

// Drops white space; true when at least one character was dropped.
bool skip_white(FileHandle* file) {
    bool dropped = false;
    int c;
    while ((c = sfgetc(file)) != END && is_white(c)) dropped = true;
    push_back(file, c);
    return dropped;
}

// Skips comments and white space in any mix, up to where a token begins.
void skip_to_token(FileHandle* file) {
    for (;;) {
        const int c = sfgetc(file);
        if (c == '#') {
            skip_comment(file);
            continue;
        }
        push_back(file, c);
        if (!skip_white(file)) return;
    }
}

// The formatted-scan numbers ("%d", "%u"): white space, an optional sign, then
// at least one decimal digit. Wraps modulo 2^32 as the platform's scan does.
int scan_decimal(FileHandle* file, uint32_t* value) {
    skip_white(file);
    int c = sfgetc(file);
    const bool negative = c == '-';
    if (c == '-' || c == '+') c = sfgetc(file);
    uint32_t v = 0;
    int digits = 0;
    for (; is_digit(c); c = sfgetc(file), ++digits) v = v * 10u + static_cast<uint32_t>(c - '0');
    push_back(file, c);
    if (digits == 0) return 0;
    *value = negative ? 0u - v : v;
    return 1;
}

int scan_int(FileHandle* file, int* value) {
    uint32_t v = 0;
    if (!scan_decimal(file, &v)) return 0;
    *value = static_cast<int>(v);
    return 1;
}

// Characters kept of one "%f" number; a longer number is refused.
constexpr int FLOAT_TEXT_MAX = 128;

// Appends while there is room; false once the text no longer fits.
bool append(char* text, int& length, int c) {
    if (length >= FLOAT_TEXT_MAX - 1) return false;
    text[length++] = static_cast<char>(c);
    return true;
}

// The formatted-scan float ("%f"): white space, an optional sign, digits with
// at most one decimal point (at least one digit), then an optional exponent.
// As with the platform's scan, an 'e' that no exponent digit follows leaves
// the number malformed.
int scan_float(FileHandle* file, float* value) {
    skip_white(file);
    char text[FLOAT_TEXT_MAX];
    int length = 0;
    bool fits = true;
    int c = sfgetc(file);
    if (c == '-') fits = append(text, length, c);
    if (c == '-' || c == '+') c = sfgetc(file);
    int digits = 0;
    bool point = false;
    for (;; c = sfgetc(file)) {
        if (is_digit(c)) {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        fits = append(text, length, c) && fits;
    }
    if (digits == 0) {
        push_back(file, c);
        return 0;
    }
    if (c == 'e' || c == 'E') {
        fits = append(text, length, 'e') && fits;
        c = sfgetc(file);
        if (c == '-' || c == '+') {
            fits = append(text, length, c) && fits;
            c = sfgetc(file);
        }
        int exponent_digits = 0;
        for (; is_digit(c); c = sfgetc(file), ++exponent_digits) fits = append(text, length, c) && fits;
        if (exponent_digits == 0) {
            push_back(file, c);
            return 0;
        }
    }
    push_back(file, c);
    if (!fits) return 0;

    double parsed = 0.0;
    const auto result = std::from_chars(text, text + length, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small: zero; too large: infinity, as the platform's scan gives.
        const bool tiny = std::string_view(text, length).find("e-") != std::string_view::npos;
        parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (text[0] == '-') parsed = -parsed;
    } else if (result.ec != std::errc()) {
        return 0;
    }
    // IEEE narrowing: beyond the float range this gives an infinity.
    *value = static_cast<float>(parsed);
    return 1;
}

bool has_buffer(const char* buffer, int n) { return buffer != nullptr && n >= 1; }

// Output. Writes all of `length` bytes; false when the platform wrote less.
bool put(FileHandle* file, const char* text, size_t length) {
    if (file == nullptr || file->stream == nullptr) return false;
    if (length == 0) return std::ferror(file->stream) == 0;
    return std::fwrite(text, 1, length, file->stream) == length;
}

bool put_char(FileHandle* file, char c) { return put(file, &c, 1); }

// printf-style output; the number of characters written, or -1.
__attribute__((format(printf, 2, 3))) int put_format(FileHandle* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    int written = -1;
    if (length >= 0) {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        if (put(file, text.data(), static_cast<size_t>(length))) written = length;
    }
    va_end(again);
    return written;
}

// CR LF on a binary handle, LF otherwise; then the next line starts here.
bool put_line_end(FileHandle* file) {
    const bool ok = file->binary ? put(file, "\r\n", 2) : put_char(file, '\n');
    sfmark_line_start(file);
    return ok;
}

// Up to `limit` characters of `text` (fewer when it ends first).
size_t bounded_length(const char* text, int limit) {
    if (text == nullptr || limit <= 0) return 0;
    const void* end = std::memchr(text, 0, static_cast<size_t>(limit));
    return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : static_cast<size_t>(limit);
}

}  // namespace

// ---- token readers ----

int sfread_int(FileHandle* file, int* value) {
    if (file == nullptr) return 0;
    skip_to_token(file);
    int sign = 0;
    uint32_t v = 0;  // unsigned, so that overflow wraps
    int digits = 0;
    for (;;) {
        const int c = sfgetc(file);
        if (c == END) break;
        if (is_digit(c)) {
            if (sign == 0) sign = 1;
            v = v * 10u + static_cast<uint32_t>(c - '0');
            ++digits;
        } else if (sign == 0 && (c == '-' || c == '+')) {
            sign = c == '-' ? -1 : 1;
        } else {
            push_back(file, c);
            break;
        }
    }
    const uint32_t result = sign < 0 ? 0u - v : sign == 0 ? 0u : v;
    if (value) *value = static_cast<int>(result);
    return digits > 0;
}

int sfread_uint(FileHandle* file, unsigned* value) {
    if (file == nullptr) return 0;
    skip_to_token(file);
    uint32_t v = 0;
    if (!scan_decimal(file, &v)) return 0;
    if (value) *value = v;
    return 1;
}

int sfread_hex(FileHandle* file, int* value) {
    if (file == nullptr) return 0;
    skip_to_token(file);
    uint32_t v = 0;
    int digits = 0;
    for (;;) {
        const int c = sfgetc(file);
        const int k = hex_value(c);
        if (k < 0) {
            push_back(file, c);
            break;
        }
        v = v * 16u + static_cast<uint32_t>(k);
        ++digits;
    }
    if (value) *value = static_cast<int>(v);
    return digits > 0;
}

int sfread_float(FileHandle* file, float* value) {
    if (file == nullptr) return 0;
    skip_to_token(file);
    float v = 0.0f;
    if (!scan_float(file, &v)) return 0;
    if (value) *value = v;
    return 1;
}

int sfread_double(FileHandle* file, double* value) {
    if (file == nullptr) return 0;
    skip_to_token(file);
    double x = 0.0;
    double divisor = 0.0;  // 0 before the point, then 10, 100, ...
    int sign = 0;
    int digits = 0;
    for (;;) {
        const int c = sfgetc(file);
        if (c == END) break;
        if (is_digit(c)) {
            const int k = c - '0';
            if (divisor == 0.0) {
                x = 10.0 * x + k;
            } else {
                x += k / divisor;
                divisor *= 10.0;
            }
            if (sign == 0) sign = 1;
            ++digits;
        } else if (sign == 0 && (c == '-' || c == '+')) {
            sign = c == '-' ? -1 : 1;
        } else if (c == '.' && divisor == 0.0) {
            divisor = 10.0;
        } else {
            push_back(file, c);
            break;
        }
    }
    if (value) *value = sign < 0 ? -x : x;
    return digits > 0;
}

int sfread_3int(FileHandle* file, int* a, int* b, int* c) {
    if (file == nullptr) return 0;
    skip_to_token(file);
    int v[3] = {0, 0, 0};
    for (int& each : v) {
        if (!scan_int(file, &each)) return 0;
    }
    if (a) *a = v[0];
    if (b) *b = v[1];
    if (c) *c = v[2];
    return 1;
}

int sfxfer_3int(FileHandle* file, int direction, int* a, int* b, int* c) {
    if (direction == 1) return sfread_3int(file, a, b, c);
    if (a == nullptr || b == nullptr || c == nullptr) return 0;
    return sfwrite_3int(file, *a, *b, *c);
}

int sfread_string(FileHandle* file, char* buffer, int n) {
    if (file == nullptr || !has_buffer(buffer, n)) return 0;
    buffer[0] = 0;
    skip_to_token(file);
    int c = sfgetc(file);
    if (c != QUOTE) {
        push_back(file, c);
        return 0;
    }
    int length = 0;
    for (;;) {
        c = sfgetc(file);
        if (c == END) break;
        if (c == QUOTE) {
            buffer[length] = 0;
            return 1;
        }
        if (c == BACKSLASH) {
            c = sfgetc(file);
            if (c == END) break;
        }
        if (length >= n - 1) break;  // the string goes on past the buffer
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = 0;
    return 0;
}

int sfread_token(FileHandle* file, char* buffer, int n) {
    if (file == nullptr || !has_buffer(buffer, n)) return 0;
    skip_to_token(file);
    buffer[0] = 0;
    if (sfeof(file)) return 0;

    enum class State { before, word, quoted };
    State state = State::before;
    int length = 0;
    int previous = END;  // the previous input character
    int previous_slot = -1;  // where it was stored; -1 when it was not
    for (;;) {
        const int c = sfgetc(file);
        if (c == END) {
            if (state == State::before) return 0;
            break;
        }
        if (is_control(c) && c != '\t' && c != '\n' && c != '\r') {
            push_back(file, c);
            break;
        }
        int slot = -1;
        if (state == State::before) {
            if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
                // dropped
            } else if (c == QUOTE) {
                state = State::quoted;
            } else {
                state = State::word;
                slot = length < n - 1 ? length++ : -1;
            }
        } else if (state == State::word) {
            if (c <= ' ') {
                push_back(file, c);
                break;
            }
            slot = length < n - 1 ? length++ : -1;
        } else {
            if (c < ' ') {
                push_back(file, c);
                break;
            }
            if (previous == BACKSLASH && (c == BACKSLASH || c == QUOTE)) {
                slot = previous_slot;  // replaces the backslash before it
            } else if (c == QUOTE) {
                break;
            } else {
                slot = length < n - 1 ? length++ : -1;
            }
        }
        // Past the buffer the token is still read to its end, unstored.
        if (slot >= 0) buffer[slot] = static_cast<char>(c);
        previous = c;
        previous_slot = slot;
    }
    buffer[length] = 0;
    return length > 0;
}

int sfread_word(FileHandle* file, char* buffer, int n) {
    if (file == nullptr || !has_buffer(buffer, n)) return 0;
    skip_to_token(file);
    int length = 0;
    for (int read = 0; read < n; ++read) {
        const int c = sfgetc(file);
        if (c == END || c == 0 || is_white(c)) {
            buffer[length] = 0;
            return length > 0;
        }
        if (length < n - 1) buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = 0;
    return 0;  // n characters without an end: too long
}

int sfread_symbol(FileHandle* file, Symbol** symbol) {
    if (file == nullptr || symbol == nullptr) return 0;
    skip_to_token(file);
    int c = sfgetc(file);
    if (c == END) return 0;
    // A zero byte ends a symbol before it starts: the read fails and the
    // byte stays, as a character that cannot begin a symbol does.
    if (c == 0 || cannot_begin_symbol(c)) {
        push_back(file, c);
        return 0;
    }
    if (c == '(' || c == ')') {
        *symbol = sym_nil;
        return 0;
    }
    char name[SFREAD_SYMBOL_MAX + 1];
    int length = 0;
    name[length++] = static_cast<char>(c);
    for (;;) {
        c = sfgetc(file);
        if (c == END || c == 0) break;
        if (is_symbol_delimiter(c)) {
            push_back(file, c);
            break;
        }
        if (length >= SFREAD_SYMBOL_MAX) {
            *symbol = sym_nil;
            return 0;
        }
        name[length++] = static_cast<char>(c);
    }
    name[length] = 0;
    *symbol = getsym(name);
    return 1;
}

// ---- line readers ----

int sfread_line(FileHandle* file, char* buffer, int n) {
    if (file == nullptr || file->stream == nullptr || !has_buffer(buffer, n)) return 0;
    int length = 0;
    bool line_end = false;
    buffer[0] = 0;
    for (;;) {
        const int c = sfgetc(file);
        if (c == END) break;
        if (c == '\n' || c == '\r') {
            const int partner = c == '\n' ? '\r' : '\n';
            const int next = sfgetc(file);
            if (next != partner) push_back(file, next);
            line_end = true;
            break;
        }
        if (length >= n - 1) {
            // A full buffer: the rest of the line comes with the next call. A
            // line end right after it was taken above, so a line of exactly
            // n - 1 characters reads as one line, not as that and an empty one.
            push_back(file, c);
            break;
        }
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = 0;
    return length > 0 || line_end;
}

int sfskip_line(FileHandle* file) {
    if (file == nullptr || file->stream == nullptr) return 0;
    int c;
    do c = sfgetc(file);
    while (c != END && c != '\r' && c != '\n');
    if (file->binary) {
        if (c != '\r') {
            push_back(file, c);
            return 0;
        }
        c = sfgetc(file);
    }
    if (c != '\n') {
        push_back(file, c);
        return 0;
    }
    return 1;
}

// ---- writers ----

int sfwrite_int(FileHandle* file, int value) { return put_format(file, "%d ", value) >= 0; }

int sfwrite_uint(FileHandle* file, unsigned value) { return put_format(file, "%u ", value) >= 0; }

int sfwrite_float(FileHandle* file, float value) {
    return put_format(file, "%f ", static_cast<double>(value)) >= 0;
}

int sfwrite_3int(FileHandle* file, int a, int b, int c) {
    return put_format(file, "%d %d %d ", a, b, c) > 5;
}

int sfwrite_padded(FileHandle* file, const char* text, int width) {
    return put_format(file, "%*s ", width - 1, text ? text : "") >= 0;
}

int sfwrite_string(FileHandle* file, const char* text, int n) {
    if (file == nullptr) return 0;
    const size_t length = bounded_length(text, n - 1);
    std::string quoted;
    quoted.reserve(length * 2 + 2);
    quoted += '"';
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '"' || text[i] == '\\') quoted += '\\';
        quoted += text[i];
    }
    quoted += '"';
    return put(file, quoted.data(), quoted.size());
}

int sfwrite_comment(FileHandle* file, const char* text, int n) {
    if (file == nullptr) return 0;
    const bool ok = put_char(file, '#') && put(file, text, bounded_length(text, n - 1));
    return put_line_end(file) && ok;
}

int sfwrite_line(FileHandle* file, const char* text) {
    if (file == nullptr) return 0;
    const bool ok = put(file, text, text ? std::strlen(text) : 0);
    return put_line_end(file) && ok;
}

int sfwrite_newline(FileHandle* file) {
    if (file == nullptr) return 0;
    return put_line_end(file);
}

int sfpad_column(FileHandle* file, int column) {
    if (file == nullptr || file->line_start == -1) return 0;
    long position = 0;
    if (!sfgetpos(file, &position)) return 0;
    const long current = position - file->line_start;
    if (current < 0 || current >= column) return 1;
    const std::string blanks(static_cast<size_t>(column - current), ' ');
    return put(file, blanks.data(), blanks.size());
}
