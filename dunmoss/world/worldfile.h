// World files: the engine's text format for sets of objects, and the record
// body reader that classes' fd_read handlers take their keys from.
//
//   KVRPC <version 1..5>
//   [versions 1 to 4: Objects <record count>]
//   <class> <symbolic name or nil> <the class's own record text>
//   ...
//   Paths 0 1            (ends the records; nothing after it is read)
//
// The record text of World and its descendants: x y z in metres (version 5
// with decimals, older versions whole numbers), pitch heading roll in whole
// degrees, a shape name (at most 15 characters) or nil, and a body between
// parentheses of at most 1023 characters, nested parentheses included.
//
// Everything in a world file is outside input: an over-long word, a number
// out of range or a truncated record is fatal with the record's error text,
// never an overrun.
#pragma once

#include <cstdio>

#include <cstdint>

#include "dunmoss/runtime/lists.h"

struct FileHandle;
struct FilePath;

inline constexpr int WORLDFILE_VERSION = 5;           // the version written
inline constexpr int RECORD_BODY_MAX = 1023;          // characters of a body
inline constexpr int WORLDFILE_CLASS_NAME_MAX = 31;   // characters of a class name
inline constexpr int WORLDFILE_SHAPE_NAME_MAX = 15;   // characters of a shape name
inline constexpr int SYMBOLIC_NAME_MAX = 31;          // characters of a name in a body
// A GUI body is stored with a blank before each inner parenthesis and one
// for the closing one, so it can hold up to twice the characters read.
inline constexpr int RECORD_BODY_CAPACITY = 2 * RECORD_BODY_MAX + 1;

// One parenthesised record body in memory; `text` is always terminated.
struct RecordBody {
    int32_t size;      // characters of text
    int32_t position;  // index of the next character to read
    char text[RECORD_BODY_CAPACITY + 1];
};

// The version of the file being read or written (set from the header, or to
// 5 by the writer).
extern int worldfile_version;

// Reads every record of the file; the ids that file_read returns are
// appended to `list` when one is given. 1; every fault is fatal.
int load_worldfile(const FilePath* path, const char* name, List* list);
// Writes a version-5 world file of the list's objects (the world list when
// none) through a temporary file renamed over `name`, so a failed save never
// leaves half a file. Path none: fileio_current_path. 1; a failure is fatal.
int save_worldfile(const FilePath* path, const char* name, const List* list);

// Body tokens: blanks and tabs separate them; '(' and ')' stand alone; a
// double quote starts a text running to the next one (or to a tab, a
// parenthesis or the end); any other character starts a word running to a
// blank, tab, parenthesis or the end. Line ends are ordinary characters.

// Rewinds and reads tokens until one equals `key` (case counts): 1 with the
// position just after it when text remains; else 0 with the position at 0.
int reader_find_key(RecordBody* body, const char* key);
// The next token into a buffer of `size` characters (a longer token is cut;
// all of it is consumed); 1 when text remains after it.
int reader_read_token(RecordBody* body, char* buffer, int size);
// The next token as an integer: T/t... gives 1, F/f... 0, else its leading
// sign and digits (0 when none). 0 and nothing stored when no text remains
// after the token.
int reader_read_int(RecordBody* body, int32_t* value);
// The next token as a symbolic name and its object's id, reserving an id
// for a name no object has yet (a later record of the file fills it). 1 with
// the id; 0 with id 0 for nil. A name longer than SYMBOLIC_NAME_MAX or one
// that names something other than an object is fatal.
int load_symbolic_id(RecordBody* body, int32_t* id);
// Appends text to a body being written; 0 (nothing appended) when it would
// pass RECORD_BODY_MAX.
int record_body_append(RecordBody* body, const char* text);

// Skips blanks and line ends; then a text between double quotes into a
// buffer of n + 1 characters. Its length, or -1 when no quote opens or a line
// end, a zero byte, the end of the file or an (n + 1)th character comes
// before the closing quote.
int read_quoted(char* buffer, int n, FileHandle* file);
// The same over a C stream (state files): the length, or -1 when no complete
// quoted text of at most n characters stands on the line; write_quoted_line
// writes "text" and a line feed.
int read_quoted(char* buffer, int n, std::FILE* stream);
void write_quoted_line(const char* text, std::FILE* stream);
// "text" and a line end.
int write_quoted_line(const char* text, FileHandle* file);
