// The front end's text files: the GUI string list "gui_strs.dat" (one text a
// line, shown by index) and the language file "yesouija.dat".
#pragma once

#include <cstddef>
#include <cstdint>

struct FileHandle;

inline constexpr int GUI_STRING_COUNT = 291;
inline constexpr int GUI_STRING_MAX = 511;  // characters of one text; the rest of a longer line is dropped

// Index 0..290; an entry is empty (never null) once read, null before.
extern char* gui_strings[GUI_STRING_COUNT];

// Reads the first 291 lines (any of LF, CR, CR LF, LF CR ends a line); a
// short file leaves the remaining entries empty. Replaces what was read
// before.
void read_gui_strings(FileHandle* file);
void read_gui_strings_from(const uint8_t* data, size_t size);
void free_gui_strings();

enum : int32_t { LANGUAGE_ENGLISH = 0, LANGUAGE_FRENCH = 1, LANGUAGE_GERMAN = 2, LANGUAGE_UNKNOWN = -1 };
extern int32_t game_language;

// The language named by the first quoted string (at most 31 characters,
// exact case) of the text; LANGUAGE_UNKNOWN for anything else.
int32_t parse_language(const uint8_t* data, size_t size);
// Reads "yesouija.dat" from the directory into game_language; a missing file
// or an unknown word is fatal.
void read_language_file(const struct FilePath* path);
