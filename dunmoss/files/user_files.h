// The per-user directory and the safe way to write the files kept there.
//
// Files the programs write (configuration, settings, grabs, logs) never go
// into the data tree: they live in $VORTAK_USER_DIR when it is set, else in
// $XDG_DATA_HOME/vortak, else in ~/.local/share/vortak, made on first use.
//
// A user file is replaced whole: the new contents go to a temporary file in
// the same directory, which is flushed, synced and renamed over the old one.
// A write that fails anywhere leaves the old file exactly as it was.
#pragma once

#include <string>

#include "dunmoss/files/fileio.h"

// The user directory, normalised, ending in '/', created when missing; empty
// when no directory can be named or made.
std::string user_directory();

// The working directory path: an absolute path object on the user directory
// (none when it cannot be made). A new object each call, freed with
// fileio_free_path (or at fileio_tidyup).
FilePath* fileio_working_path();

// One replacement of a user file in progress.
struct UserFileWrite {
    FileHandle* file;        // the temporary file; write through it
    std::string temp_name;   // on disk
    std::string final_name;  // on disk
};

// Opens a temporary file beside `name` in the path's directory (the first
// directory of a path with roots) for writing with `mode` ("w" or "wb").
// Returns its handle, or none (nothing created) when it cannot.
FileHandle* user_file_begin(UserFileWrite* write, const FilePath* path, const char* name,
                            const char* mode);
// Flushes, syncs and closes the temporary file and renames it over the old
// file. 1 when the new file is in place; 0 when any step failed, the
// temporary file then removed and the old file untouched.
int user_file_commit(UserFileWrite* write);
// Drops the temporary file without touching the old one.
void user_file_abandon(UserFileWrite* write);
