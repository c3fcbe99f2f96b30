// The GUI string list and the language file. Both are read byte by byte
// with fixed buffers, so no line or word can run past its entry.
#include "sim/common/gui_text.h"

#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/fatal.h"

char* gui_strings[GUI_STRING_COUNT] = {};
int32_t game_language = LANGUAGE_ENGLISH;

namespace {

constexpr int LANGUAGE_WORD_MAX = 31;

// A source of bytes with one byte of push-back; -1 at the end.
template <class Next>
struct ByteSource {
    Next next;
    int held = -2;
    int get() {
        if (held != -2) {
            const int c = held;
            held = -2;
            return c;
        }
        return next();
    }
    void unget(int c) { held = c; }
};
template <class Next>
ByteSource(Next) -> ByteSource<Next>;

char* copy_text(const char* text, size_t length) {
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// One line into `line` (at most GUI_STRING_MAX characters kept); false at
// the end of the data when nothing was read.
template <class Source>
bool read_line(Source& in, char (&line)[GUI_STRING_MAX + 1], size_t* length) {
    *length = 0;
    int c = in.get();
    if (c < 0) return false;
    for (; c >= 0 && c != '\n' && c != '\r'; c = in.get()) {
        if (*length < GUI_STRING_MAX) line[(*length)++] = static_cast<char>(c);
    }
    if (c >= 0) {
        // The pair CR LF or LF CR is one line end.
        const int pair = c == '\n' ? '\r' : '\n';
        const int after = in.get();
        if (after != pair && after >= 0) in.unget(after);
    }
    line[*length] = '\0';
    return true;
}

template <class Source>
void read_lines(Source& in) {
    free_gui_strings();
    char line[GUI_STRING_MAX + 1];
    for (auto& entry : gui_strings) {
        size_t length = 0;
        if (!read_line(in, line, &length)) length = 0;
        entry = copy_text(line, length);
    }
}

}  // namespace

void read_gui_strings(FileHandle* file) {
    ByteSource source{[file] { return sfgetc(file); }};
    read_lines(source);
}

void read_gui_strings_from(const uint8_t* data, size_t size) {
    size_t at = 0;
    ByteSource source{[&] { return at < size ? static_cast<int>(data[at++]) : -1; }};
    read_lines(source);
}

void free_gui_strings() {
    for (auto& entry : gui_strings) {
        delete[] entry;
        entry = nullptr;
    }
}

int32_t parse_language(const uint8_t* data, size_t size) {
    const auto* open = static_cast<const uint8_t*>(std::memchr(data, '"', size));
    if (open == nullptr) return LANGUAGE_UNKNOWN;
    const size_t start = static_cast<size_t>(open - data) + 1;
    const auto* close = static_cast<const uint8_t*>(std::memchr(data + start, '"', size - start));
    if (close == nullptr) return LANGUAGE_UNKNOWN;
    const size_t length = static_cast<size_t>(close - data) - start;
    if (length > LANGUAGE_WORD_MAX) return LANGUAGE_UNKNOWN;
    const std::string word(reinterpret_cast<const char*>(data + start), length);
    if (word == "ENGLISH") return LANGUAGE_ENGLISH;
    if (word == "FRENCH") return LANGUAGE_FRENCH;
    if (word == "GERMAN") return LANGUAGE_GERMAN;
    return LANGUAGE_UNKNOWN;
}

void read_language_file(const FilePath* path) {
    FileHandle* file = sfopen(path, "yesouija.dat", "rb");
    if (file == nullptr) stop("Failed to open yesouija.dat file for read");
    // The word stands near the start; a file is read up to 4 KiB.
    uint8_t text[4096];
    size_t size = 0;
    for (int c = sfgetc(file); c >= 0 && size < sizeof text; c = sfgetc(file)) text[size++] = static_cast<uint8_t>(c);
    sfclose(file);
    const int32_t language = parse_language(text, size);
    if (language == LANGUAGE_UNKNOWN) stop("EXPECTING ENGLISH, GERMAN OR FRENCH in yesouija.dat");
    game_language = language;
}
