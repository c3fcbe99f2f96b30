// Surfaces, palettes and surface locks. Every image the engine handles is an
// sSurface whose pixel store belongs to the renderer driver; all pixel work
// goes through the graphics operation table.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/pixfmt.h"
#include "dunmoss/runtime/lists.h"

struct FilePath;
struct FileHandle;

inline constexpr int PALETTE_SIZE = 256;
inline constexpr int PALETTE_INVERSE_SIZE = 32768;  // one byte per 15-bit colour

// A surface's palette. Entries are shared with the system palette until the
// first change gives the record a copy of its own.
struct sPalette {
    uint16_t count;         // always PALETTE_SIZE
    sColour* entries;       // system_palette.entries or owned (PALETTE_SIZE of them)
    uint8_t* inverse_table;  // system palette only; PALETTE_INVERSE_SIZE bytes
                             // from block_alloc, freed at graphics tidy-up
    sSurface* owner;        // none for the system palette
    void* driver_handle;    // the driver's side of the palette
};

extern sPalette system_palette;

// Surface flags.
inline constexpr uint16_t SURFACE_KEYED = 0x0001;    // pixel value 0 is transparent
inline constexpr uint16_t SURFACE_ALPHA = 0x0002;    // per-pixel alpha
inline constexpr uint16_t SURFACE_TEXTURE = 0x0004;  // mip levels, transparency bit
inline constexpr uint16_t SURFACE_RESIDENT = 0x0400;  // in device texture memory
inline constexpr uint16_t SURFACE_CHANGED = 0x0800;   // pixels changed since upload
inline constexpr uint16_t SURFACE_MERGE_FLAGS = 0x2000;  // SUR loading only
inline constexpr uint16_t SURFACE_TRANSPARENCY_MASK = SURFACE_KEYED | SURFACE_ALPHA;

inline constexpr int SURFACE_MAX_SIZE = 0xFFFF;  // width and height are 16-bit

// Fills a surface's pixels, at creation and whenever a driver set-up
// re-creates the store; 1 / 0.
using SurfaceLoader = int (*)(sSurface* surface, void* data);

struct sSurface {
    uint16_t flags;  // SURFACE_*
    uint16_t width, height;
    SurfaceLoader load;
    void* load_data;  // owned by the surface's creator
    sPalette* palette;
    // Textures only.
    uint16_t log2_width;  // floor
    uint16_t mip_levels;  // extra levels; level k is (width >> k) x (height >> k)
    int32_t texel_size;
    uint32_t last_frame_used;  // the frame counter when last selected as texture
    sPixelFormat format;       // filled by create_surface_store
    List* locks;               // of sSurfaceLock*, the locks currently held
    void* store;               // the driver's pixel store; none until created
};

// Lock flags.
inline constexpr uint32_t LOCK_READ = 0x01;
inline constexpr uint32_t LOCK_WRITE = 0x02;
inline constexpr uint32_t LOCK_PLANAR_HINT = 0x04;
inline constexpr uint32_t LOCK_WHOLE_LEVEL = 0x08;  // rectangle ignored, filled by the driver
inline constexpr uint32_t LOCK_NOT_HELD = 0x10;     // set by the driver while not locked
inline constexpr uint32_t LOCK_BY_ENGINE = 0x20;    // held through lock_surface

struct sSurfaceLock {
    uint32_t flags;  // LOCK_*
    int32_t mip_level;
    int32_t x, y, width, height;
    // Filled by the driver.
    uint8_t* pixels;  // first pixel of the rectangle
    int32_t pitch;    // bytes per row
    RowAccessors rows;
    sSurface* surface;
};

// Flag bytes of palette entries.
inline constexpr uint8_t PALETTE_FLAG_CANDIDATE = 0x01;  // searched by the flagged-entry search
inline constexpr uint8_t PALETTE_FLAG_LISTED = 0x03;     // given to colours a palette file lists

// Index of the palette entry nearest to the colour (palette.cpp).
int nearest_colour(const sPalette* palette, sColour colour);

// Surface list: every surface made by create_surface, newest first.
extern List* surface_list;
void init_surface_list();

// Flags with both SURFACE_KEYED and SURFACE_ALPHA are refused (no converter
// pair exists for them), as is a size of 0 or above SURFACE_MAX_SIZE.
sSurface* create_surface(uint16_t flags, int width, int height, int mip_levels, int32_t texel_size,
                         SurfaceLoader load, void* load_data);
void destroy_surface(sSurface* surface);
void free_all_surfaces();
// On failure the surface stays listed without a store: locks refuse it and
// the blits skip it until a driver set-up creates its store again.
int rebuild_surface_store(sSurface* surface);
void set_palette_entries(sSurface* surface, int first, int count, const sColour* colours);

// A none source or destination means the current render target.
void blit_surface(sSurface* source, int x, int y, int width, int height, sSurface* destination,
                  int dx, int dy, int flags);
void blit_whole_surface(sSurface* source, sSurface* destination, int x, int y, int flags);
void stretch_blit_surface(sSurface* source, int x, int y, int width, int height,
                          sSurface* destination, int dx, int dy, int dwidth, int dheight);

// The checks every lock of a surface must pass, whoever takes it: the lock
// record is not already held, the level exists, the rectangle lies inside it
// (unless LOCK_WHOLE_LEVEL), read and write are not both asked, and no lock
// taken through lock_surface holds an overlapping part of the level (two
// read locks may overlap). Returns the warning text, or none when valid.
const char* check_surface_lock(const sSurface* surface, const sSurfaceLock* lock);
int lock_surface(sSurface* surface, sSurfaceLock* lock);
int unlock_surface(sSurfaceLock* lock);

