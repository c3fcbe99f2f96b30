// Plain formatted input for the shape and texture index text files: white
// space separated words (no comments, no quoting), each read into a bounded
// buffer, and whole words taken as decimal or hexadecimal numbers.
#pragma once

#include <cstdint>

struct FileHandle;

inline constexpr int SHAPE_WORD_SIZE = 260;  // longest word kept, terminator included

enum class WordResult {
    ok,
    end,       // the file ended before a word began
    too_long,  // the word does not fit the buffer (the rest of it is skipped)
};

// The next word into `buffer` of `size` characters (at least 1).
WordResult read_shape_word(FileHandle* file, char* buffer, int size);
// The next word as a number within the 32-bit signed range: decimal with an
// optional sign, or hexadecimal digits without prefix or sign. False at the
// end of the file or for a word that is not wholly such a number.
bool read_shape_int(FileHandle* file, int32_t* value);
bool read_shape_hex(FileHandle* file, uint32_t* value);
// The same for a word already read.
bool parse_shape_int(const char* word, int32_t* value);
bool parse_shape_hex(const char* word, uint32_t* value);
