// Image files: surfaces loaded from PCX and TGA pictures, and the screen
// grab written as a 24-bit PCX.
#pragma once

#include "dunmoss/graphics/surface.h"

struct FilePath;
struct FileHandle;

// What a surface made from a file loads from; owned by the surface and freed
// by free_SUR_surface or free_file_surface.
inline constexpr int SURFACE_FILE_NAME_SIZE = 16;  // 15 characters and the terminator
struct SurfaceLoadData {
    FilePath* directory;  // a detached copy of the caller's path (see fileio_detach_path)
    char file_name[SURFACE_FILE_NAME_SIZE];
    FileHandle* file;  // SUR only: open from creation to the first load
    int32_t x;         // SUR: leading mip levels skipped; image: x in the image
    int32_t y;         // SUR: file version; image: y in the image
};

// Surfaces whose pixels come from a PCX or TGA image; the loader is the
// image-file module's.
int load_surface_callback(sSurface* surface, void* data);
sSurface* create_file_surface(uint16_t flags, int width, int height, int mip_levels,
                              int32_t texel_size, FilePath* directory, const char* file_name,
                              int x, int y);
void free_file_surface(sSurface* surface);

// The work buffers of the image readers, made at start-up and freed at
// shut-down.
void init_image_buffers();
void free_image_buffers();

// The widest image row the work buffers take, in pixels; wider images are
// refused.
inline constexpr int IMAGE_MAX_WIDTH = 4098;

// Each loads the rectangle of the image at (x, y), at most width by height
// pixels, into the surface level that load_surface_callback holds locked; a
// call without that lock loads nothing. 0 when the file cannot be opened or
// is refused (cut short, or too wide for the work buffers), else 1, also
// when the rectangle lies outside the image and nothing is loaded. A header
// that is not a PCX (manufacturer 10, version 2 or 5) or not an uncompressed
// 32-bit TARGA is fatal.
int read_pcx_image(const FilePath* directory, const char* file_name, sSurface* surface, int x, int y,
                   int width, int height);
int read_tga_image(const FilePath* directory, const char* file_name, sSurface* surface, int x, int y,
                   int width, int height);

// The size of the picture in a PCX or TGA file (by extension, as the
// loader chooses), read from its header without loading it: 1 when the
// header is one the readers load (a PCX of 8-bit lines in 1 or 3 planes, an
// uncompressed 32-bit TARGA, no wider than IMAGE_MAX_WIDTH) and the file is
// long enough for the picture it names; else 0, with a warning.
int image_file_extent(const FilePath* directory, const char* file_name, int* width, int* height);

// Writes the current render target as a run-length coded 24-bit PCX file.
// Nothing is written when the file cannot be created or the target is wider
// than IMAGE_MAX_WIDTH.
void save_screen_pcx(const FilePath* directory, const char* file_name);
