// Shared by the readers of the squad orders and formation files: words,
// numbers that must fit 32 bits, and names that must fit their fields.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/files/fileio.h"

namespace squad_files {

inline constexpr int WORD_SIZE = 256;
using Word = std::array<char, WORD_SIZE>;

// The next word or quoted text; false at the end of the file or at "END".
bool next_word(FileHandle* file, Word& word);
// Keywords match in any case.
bool is(const Word& word, const char* keyword);
// A number after a keyword; a missing one is fatal naming file and keyword.
int64_t read_unsigned(FileHandle* file, const char* file_name, const char* keyword);
int64_t read_signed(FileHandle* file, const char* file_name, const char* keyword);
// The value when it fits 32 bits; otherwise fatal naming file and keyword.
int32_t fit(int64_t value, const char* file_name, const char* keyword);
// value x scale truncated toward zero, when it fits 32 bits.
int32_t scaled(double value, double scale, const char* file_name, const char* keyword);
// A name kept whole in a field of `size` bytes; a longer one is fatal.
void read_name(FileHandle* file, char* name, int size, const char* file_name, const char* keyword);

}  // namespace squad_files
