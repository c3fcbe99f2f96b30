// Profile files of "Key=Value" lines under "[Section]" headers: setting keys
// keeps every other section, key and line of the file as it was. The file
// lives in the user directory and is replaced whole.
#pragma once

#include <string>
#include <vector>

struct FilePath;

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Longest profile file kept; a longer one is not rewritten, and none longer
// is written.
inline constexpr size_t PROFILE_FILE_MAX = 1 << 20;

// The text with `key` of `section` set to `value`: the key's line replaced
// in place, else added after the section's last entry, else the section
// added at the end. Names compare without regard to case or surrounding
// blanks.
std::string set_profile_string(const std::string& text, const std::string& section,
                               const std::string& key, const std::string& value);

// Sets the entries, in order, in the file `name` of the path's directory and
// replaces the file whole. 1 when the new file is in place; 0 (the old file
// untouched) when it cannot be read, is longer than PROFILE_FILE_MAX or
// would become so, or the write fails.
int write_profile_strings(const FilePath* path, const char* name,
                          const std::vector<ProfileEntry>& entries);
