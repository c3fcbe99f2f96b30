// Small helpers for tests that make their fixtures on disk.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dunmoss/files/fileio.h"

namespace test_files {

namespace fs = std::filesystem;

inline void write_file(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte a handle still has to give.
inline std::string read_all(FileHandle* file) {
    std::string out;
    for (int c = sfgetc(file); c >= 0; c = sfgetc(file)) out += static_cast<char>(c);
    return out;
}

}  // namespace test_files
