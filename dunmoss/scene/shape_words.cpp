/*
 * Splits a text file into white space separated words and turns them into 32-bit numbers. The two
 * file readers chain read_shape_word with the matching parser, so a word that fails to parse has
 * still been consumed and the next read starts after it.
 */
#include "dunmoss/scene/shape_words.h"

#include <cctype>
#include <cstdint>

#include "dunmoss/files/fileio.h"

WordResult read_shape_word(FileHandle* file, char* buffer, int size) {
    buffer[0] = '\0';
    int c = sfgetc(file);
    while (c >= 0 && std::isspace(c)) c = sfgetc(file);
    if (c < 0) return WordResult::end;
    int length = 0;
    bool fits = true;
    // The white space that ends the word is consumed too, and an overlong word is read to its end,
    // so the next call starts on a new word.
    for (; c >= 0 && !std::isspace(c); c = sfgetc(file)) {
        if (length + 1 < size) {
            buffer[length++] = static_cast<char>(c);
        } else {
            fits = false;
        }
    }
    buffer[length] = '\0';
    return fits ? WordResult::ok : WordResult::too_long;
}

bool parse_shape_int(const char* word, int32_t* value) {
    const char* p = word;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p == '\0') return false;
    int64_t v = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        // One past INT32_MAX is let through so that -2147483648 can parse; stopping here also
        // keeps v from overflowing on long digit strings.
        if (v > int64_t{INT32_MAX} + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool parse_shape_hex(const char* word, uint32_t* value) {
    if (*word == '\0') return false;
    uint64_t v = 0;
    for (const char* p = word; *p != '\0'; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
        const int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                       : std::tolower(*p) - 'a' + 10;
        v = v * 16 + static_cast<uint64_t>(digit);
        if (v > UINT32_MAX) return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

bool read_shape_int(FileHandle* file, int32_t* value) {
    // Room for 23 characters; a longer word is refused even if it is only leading zeros.
    char word[24];
    return read_shape_word(file, word, sizeof word) == WordResult::ok && parse_shape_int(word, value);
}

bool read_shape_hex(FileHandle* file, uint32_t* value) {
    char word[24];
    return read_shape_word(file, word, sizeof word) == WordResult::ok && parse_shape_hex(word, value);
}
