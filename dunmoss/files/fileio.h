// The file layer: roots, paths and file handles (plain files or archive
// members), and the FASTFILE archives that members are read from.
//
// Names are written the Windows way ("wavs\fx\BOOM.WAV"): a backslash and a
// slash both separate components, and every component is matched on disk
// without regard to case (an exact-case entry wins when several match).
// Absolute texts are "/...", and also "X:..." and "\\..." so that such names
// are never joined to a root.
//
// The token reader and writer, and the line reader and writer, that work on
// these handles are in tokens.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Longest full path the layer forms, terminator included.
inline constexpr int FILEIO_MAX_PATH = 260;
// Buffer sizes for fileio_split_path's parts, terminator included.
inline constexpr int FILEIO_MAX_DRIVE = 3;
inline constexpr int FILEIO_MAX_DIR = 256;
inline constexpr int FILEIO_MAX_FNAME = 256;
inline constexpr int FILEIO_MAX_EXT = 256;

// An absolute directory, normalised, always ending in a separator.
struct FileRoot {
    std::string dir;
};

// A directory object. With a root list, `dir` is empty or a relative
// directory ending in a separator, searched under each root in list order.
// Without one (`has_roots` 0), `dir` is an absolute directory ending in a
// separator. The list holds references to shared roots.
struct FilePath {
    std::string dir;
    int has_roots;
    std::vector<FileRoot*> roots;
};

// One directory entry of a FASTFILE archive, as read from its 24 bytes.
struct FastMember {
    std::array<char, 12> name;  // upper case, not terminated when 12 long
    uint32_t offset;            // of the first byte, from the archive's start
    uint32_t size;              // in bytes
};

// An archive whose directory has been read; kept until fileio_tidyup.
struct FastArchive {
    std::string path;  // the archive file as found on disk
    uint64_t file_size;
    std::vector<FastMember> entries;  // in directory order
};

// An open file: a plain file, or a member of a cached archive read through
// its own stream on the archive file.
struct FileHandle {
    std::string name;          // normalised full path of a plain file; empty for a member
    FILE* stream;              // on the plain file, or on the archive for a member
    const FastMember* member;  // null for a plain file
    long line_start;           // stream position where the current output line began; -1 unknown
    int binary;                // 1: writers end lines with CR LF; 0: with LF
};

// The two standard roots and paths, made by fileio_setup.
extern FileRoot* fileio_program_root;  // the directory of the program file
extern FileRoot* fileio_current_root;  // the current directory at set-up
extern FilePath* fileio_program_path;  // empty sub-directory under the program root
extern FilePath* fileio_current_path;  // empty sub-directory under the current root

// Bit 0 set: archive members are looked for before plain files. Bit 1
// belongs to the shape loader. Starts at 4.
extern int32_t fileio_lookup_mode;

// Sets fileio_lookup_mode from the first character (minus '0') of the file
// "wfm" in the current directory, when that file exists.
void read_wfm_mode();
int fileio_setup();
void fileio_tidyup();

// Roots and paths. Every function returns none (null) on failure.
FileRoot* fileio_new_root(const char* dir, FileRoot* parent);
void fileio_free_root(FileRoot* root);
FilePath* fileio_new_path(const char* dir, FileRoot* root);
int fileio_add_root(FilePath* path, FileRoot* root);
FilePath* fileio_copy_path(const FilePath* path);
void fileio_free_path(FilePath* path);
// A copy for a holder that outlives the path it was given (a surface that
// reloads its file after a mode change): the directory and its roots taken
// by value, in a path that none of the layer's lists hold. Freeing or
// replacing the original path or its roots, and the tidy-up, leave it
// whole; only fileio_free_detached_path frees it. Do not add roots to it.
FilePath* fileio_detach_path(const FilePath* path);
void fileio_free_detached_path(FilePath* path);

int fileio_is_absolute(const char* text);
// Splits into drive ("X:" or empty), directory (with its final separator),
// file name and extension (with its dot); any out buffer may be null and
// each has the FILEIO_MAX_ size of its part.
void fileio_split_path(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts into a buffer of FILEIO_MAX_PATH characters.
void fileio_make_path(char* path, const char* drive, const char* dir, const char* fname,
                      const char* ext);
// The normalised absolute form of `text` ('/' separators, "." and ".."
// resolved, relative texts taken from the current directory) into a buffer of
// `size` characters; null when it does not fit or cannot be formed.
char* fileio_full_path(char* buffer, const char* text, size_t size);
// The last three characters of `name`, upper-cased, into a buffer of at least
// four characters; empty for a name shorter than three.
void fileio_get_ext(const char* name, char* ext);

// Handles. Modes in use: "r", "rb", "w", "wb", "a", "ab" (also with "+" or
// "t"); a mode without "t" opens binary. A name that is absolute or whose ".."
// components would climb out of the path's roots is refused (none). Only
// regular files open: anything else named like a data file is missing.
// Reads follow links wherever they lead; a write is refused when a link
// would carry it outside the roots (the candidate's root, a rootless path's
// directory, or any root of the layer).
FileHandle* sfopen(const FilePath* path, const char* name, const char* mode);
int sfclose(FileHandle* file);
int sfdelete(FileHandle* file);
// Positions of a member count from its first byte.
int sfsetpos(FileHandle* file, long position);
int sfgetpos(FileHandle* file, long* position);
// origin 0 start, 1 current, 2 end (a member's own start and end).
int sfseek(FileHandle* file, int origin, long offset);
int sfeof(FileHandle* file);
int sferror(FileHandle* file);
// Next byte 0..255, or -1 at end; a member's reads end at its last byte.
int sfgetc(FileHandle* file);
// Pushes one character back (as the platform's ungetc); returns it, or -1.
int sfungetc(int c, FileHandle* file);
int sfread_byte(FileHandle* file, uint8_t* byte);
int sfwrite_byte(FileHandle* file, uint8_t byte);
int sfread_u16(FileHandle* file, uint16_t* value);  // little-endian
int sfread_u32(FileHandle* file, uint32_t* value);  // little-endian
// 1 when afterwards neither end-of-file nor error is set. A member's block
// reads stop at its end (a read cut short there returns 0).
int sfread_block(FileHandle* file, void* buffer, size_t item_size, size_t count);
int sfwrite_block(FileHandle* file, const void* buffer, size_t item_size, size_t count);
// Records the current stream position as the start of the output line (after
// a line end is written); -1 when the platform cannot tell it.
void sfmark_line_start(FileHandle* file);

// FASTFILE archives ("FASTFILE.DAT" in any data directory). Read only.
// The cached archive for an archive file, reading its directory the first
// time; none when it is missing or not a valid archive.
FastArchive* sffopen_header(const char* archive_path);
// The member `name` of the archives of the path's directories, roots in
// order; none when no archive holds it. Members always open read-only.
FileHandle* sffopen(const FilePath* path, const char* name, const char* mode);

// Shared by the plain-file and archive openers.
// The on-disk file for a normalised absolute name, each component matched
// without regard to case; with `for_create` the last component may be new.
// Empty when it does not exist.
std::string fileio_find_on_disk(const std::string& full_name, int for_create);
// 0 when `name`, taken relative to `base` (a relative text), is absolute or
// climbs above `base`'s starting directory with "..".
int fileio_name_inside(const std::string& base, const char* name);
// The binary flag of a mode: the first of "BbTt" decides, binary by default.
int fileio_mode_binary(const char* mode);
// A stream on `disk` (platform mode "rb", "wb", "ab", with or without '+')
// when it is a regular file; none for a FIFO, device or directory, which
// would block a read or mean nothing as data. Without `follow_last_link` a
// link as the last component is not followed (the open fails).
FILE* fileio_open_regular(const std::string& disk, const char* fmode, int follow_last_link);
// Enters a handle in the list of open files.
void fileio_track_open(FileHandle* file);
// Drops every cached archive (at tidy-up).
void sffree_archives();
