// SUR surface files: pictures and textures with their mip chains, in up to
// four alternative pixel formats of which the loader picks one for the
// display and driver. The engine only reads them; the layout constants are
// here for the tools that write them.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/surface.h"

struct FilePath;

// File layout (little-endian throughout).
inline constexpr char SUR_IDENTIFIER[] = "SSURFACE";  // the first 8 bytes, no terminator
inline constexpr int SUR_IDENTIFIER_SIZE = 8;
inline constexpr int SUR_HEADER_SIZE = 256;
inline constexpr int SUR_TAG_SIZE = 6;         // kind (16-bit), SurfFormat offset (32-bit)
inline constexpr int SUR_MAX_TAGS = 4;
inline constexpr int SUR_FORMAT_SIZE = 22;     // the SurfFormat record
inline constexpr int SUR_NAME_SIZE = 16;       // a linked image's name field, not always terminated
inline constexpr int SUR_OLD_FORMAT_OFFSET = 256;  // version 1: format kind, then the record
inline constexpr int SUR_OLD_DATA_OFFSET = 288;
inline constexpr int SUR_PALETTE_BYTES = 3 * 256;  // red plane, green plane, blue plane
inline constexpr int SUR_MAX_VERSION = 3;
inline constexpr int SUR_KIND_COUNT = 4;

inline constexpr int SUR_PIXEL_INDEXED = 0;  // one byte, an index into the file's palette
inline constexpr int SUR_PIXEL_BGRA = 2;     // blue, green, red, alpha bytes

inline constexpr int SUR_RAW = 0;       // planes stored as they are
inline constexpr int SUR_RLE_LEVEL = 1;  // each plane of a level one run-length stream
inline constexpr int SUR_RLE_ROW = 2;    // each plane of each row one run-length stream

// Run-length code: a byte up to this is a literal; above it, its low six
// bits count the byte that follows.
inline constexpr uint8_t SUR_RLE_LITERAL_MAX = 192;

// Called again and again while a file loads, so a loading display can move.
using SurLoadHook = void (*)();

// Opens a SUR file as a surface, applying the texture detail (dropping the
// largest levels) and the driver's minimum texture width to textures. With
// SURFACE_MERGE_FLAGS the file's flags other than the transparency bits are
// added to the caller's; otherwise the file's flags replace the caller's
// transparency bits. None, with a warning, for any refused file; names of
// SURFACE_FILE_NAME_SIZE characters or more are refused too, since reloads
// open the file again by the name the surface keeps.
sSurface* create_SUR_surface(FilePath* directory, const char* file_name, uint16_t flags);
// Frees the surface's load descriptor (closing its file) and destroys it.
void free_SUR_surface(sSurface* surface);
int is_SUR_surface(const sSurface* surface);
// Re-reads one SUR surface at the current texture detail; 1 / 0.
int reload_SUR_surface(sSurface* surface);
// Makes `detail` the texture detail and re-reads every SUR texture whose
// levels it can change; stops with 0 at the first failure.
int reload_SUR_surfaces(int detail);
// -1 decides from the display and driver; 0 to 3 force that choice.
void set_SUR_format_choice(int choice);
void set_SUR_load_hook(SurLoadHook hook);
// Start-up of the SUR loader; 1 (it needs nothing prepared).
int setup_SUR();
// The picture size a SUR file's header names, by the rules the loader reads
// it with (every version): 1 when read, 0 when the header is cut short or
// not one the loader takes, -1 when the file cannot be opened.
int SUR_file_extent(const FilePath* directory, const char* file_name, int* width, int* height);
