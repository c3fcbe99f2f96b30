// What the readers of the guidance and ground-weapon tables share.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"

// Quoted words of the tables hold at most 31 characters; a longer one is a
// data error like any other.
inline constexpr int TABLE_WORD_MAX = 32;
// Counts beyond this are refused as an allocation would be.
inline constexpr int TABLE_COUNT_MAX = 4096;

// Closes the file however the reading ends.
struct TableFile {
    FileHandle* file;
    explicit TableFile(FileHandle* f) : file(f) {}
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;
    ~TableFile() {
        if (file != nullptr) sfclose(file);
    }
};

// A double-quoted word into `out` (n bytes, terminated). On failure `out`
// holds the token that stood there instead (cut to n - 1), for the message.
inline bool read_quoted(FileHandle* file, char* out, int n) {
    long start = 0;
    out[0] = '\0';
    const bool placed = sfgetpos(file, &start) != 0;
    if (sfread_string(file, out, n)) return true;
    out[0] = '\0';
    if (placed && sfsetpos(file, start)) sfread_token(file, out, n);
    return false;
}

// The index of the first record named `name` (its 32-byte name compared
// case-sensitively), -1 when none.
template <typename Record>
int32_t index_by_name(const std::vector<Record>& table, const char* name) {
    for (size_t i = 0; name != nullptr && i < table.size(); ++i)
        if (std::strncmp(table[i].name, name, sizeof table[i].name) == 0) return static_cast<int32_t>(i);
    return -1;
}

// value x unit when it fits 32 bits.
inline bool scale_fits(int64_t value, int64_t unit, int32_t* out) {
    const int64_t scaled = value * unit;
    if (scaled < INT32_MIN || scaled > INT32_MAX) return false;
    *out = static_cast<int32_t>(scaled);
    return true;
}
