// Building FASTFILE archives (the engine only reads them): from members in
// memory, or from the files of a directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FastpackMember {
    std::string name;  // up to 12 characters; stored upper-cased, '/' as '\'
    std::vector<uint8_t> data;
};

// The whole archive: header, directory (entries in the given order, first
// entry index 0) and each member's data followed by one 0x1A byte. Names
// longer than 12 characters are cut; callers check them first.
std::vector<uint8_t> fastpack_build(const std::vector<FastpackMember>& members);

// Packs the regular files of `dir` (and of its sub-directories when
// `recurse`, named "SUB\NAME.EXT") into `archive`, sorted by name. Files
// whose name is longer than 12 characters, whose upper-cased name repeats an
// earlier one, and any FASTFILE.DAT are skipped with a line in `report`.
// Returns the number of members packed, or -1 when the directory cannot be
// read or the archive cannot be written (the reason in `report`).
int fastpack_directory(const char* dir, const char* archive, int recurse, std::string* report);
