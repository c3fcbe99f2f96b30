// Small helpers for tests that make their fixtures on disk.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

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

// Every byte of a file opened through a path; "<none>" when it does not open.
inline std::string open_and_read(const FilePath* path, const char* name) {
    FileHandle* file = sfopen(path, name, "rb");
    if (file == nullptr) return "<none>";
    std::string text = read_all(file);
    sfclose(file);
    return text;
}

// A new empty directory /tmp/<stem>_XXXXXX, removed with all it holds when
// the object goes. Its path is empty when none could be made.
class TempDir {
public:
    explicit TempDir(const std::string& stem) {
        std::string pattern = "/tmp/" + stem + "_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return dir_; }
    // With the trailing '/' that the file layer expects of a directory.
    std::string dir_name() const { return dir_.string() + "/"; }

private:
    fs::path dir_;
};

// The file layer set up afresh, in lookup mode 4, with one root at `dir`
// (made when missing); none when the layer refuses.
inline FileRoot* set_up_file_root(const fs::path& dir) {
    fs::create_directories(dir);
    fileio_lookup_mode = 4;
    if (fileio_setup() != 1) return nullptr;
    return fileio_new_root(dir.c_str(), nullptr);
}

// As set_up_file_root at `top`, with a path through that root to its
// sub-directory `sub` (made when missing); none when either is refused.
inline FilePath* set_up_file_path(const fs::path& top, const char* sub) {
    fs::create_directories(top / sub);
    FileRoot* root = set_up_file_root(top);
    return root != nullptr ? fileio_new_path(sub, root) : nullptr;
}

}  // namespace test_files
