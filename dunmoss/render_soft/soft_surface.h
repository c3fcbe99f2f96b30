// The software renderer's surfaces and render state: pixel stores in one of
// the two 16-bit display layouts, their converters, surface locks and the
// screen lock, the scene type, the render target, and the texture, render
// flag and translucency state that the rasteriser and the 2D operations read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dunmoss/graphics/surface.h"

struct PlatSurface;

enum class SwrLayout { rgb555, rgb565 };

inline constexpr int SWR_MAX_LEVELS = 16;  // a store holds levels 0..15
// The most pixel memory one store takes, all levels together: 128 Mi
// pixels, a 16384 x 8192 picture. A larger surface is refused as if memory
// had run out, before anything is allocated.
inline constexpr uint64_t SWR_MAX_STORE_BYTES = uint64_t{1} << 28;

// The driver's pixel store of one surface (sSurface::store).
struct SwrStore {
    PlatSurface* display_surface;  // the screen's draw surface; none for every other store
    bool owned_by_driver;          // the screen's store, not freed with the surface
    int level_count;
    uint16_t* levels[SWR_MAX_LEVELS];  // level k: (width >> k) x (height >> k), rows packed
    size_t level_bytes[SWR_MAX_LEVELS];
};

// What the rasteriser reads of the selected texture; computed by set_texture.
struct SwrTexture {
    int level;
    int width, height;  // of the level
    float width_f, height_f;
    uint32_t mask_u, mask_v;   // width - 1, height - 1
    int log2_width;            // of the level
    int32_t negative_texels;   // -(height << log2_width)
    bool keyed;                // skip texels without the transparency bit
    bool smoothing;            // filter mode allows smoothing
    bool tint;                 // render flag 0x400
    const uint16_t* texels;    // level's first texel
};

enum class SwrTranslucency { off, average, additive };

struct SwrRenderState {
    SwrLayout layout;
    int32_t scene_type;  // as set_render_state last saw it
    bool screen_locked;
    sSurfaceLock screen_lock;   // the render target, whole level 0, write only
    sSurfaceLock texture_lock;  // used by set_texture only, never listed
    SwrTexture texture;
    SwrTranslucency translucency;
};
extern SwrRenderState swr_state;

// Render flags the driver reads.
inline constexpr int32_t SWR_RENDER_PERSPECTIVE = 0x10;
inline constexpr int32_t SWR_RENDER_TEXTURE = 0x20;
inline constexpr int32_t SWR_RENDER_KEYED = 0x40;
inline constexpr int32_t SWR_RENDER_TRANSLUCENT = 0x80;
inline constexpr int32_t SWR_RENDER_TINT = 0x400;
inline constexpr int32_t SWR_RENDER_ADDITIVE = 0x8000;

// Buffers whose size follows the largest render target: one row of span
// pixels, the pending x positions of a polygon outline and the reciprocals
// of edge heights. Grown, never shrunk, so no mode or target overruns them.
struct SwrSpanBuffers {
    int width, height;                // what they hold
    std::vector<uint16_t> span_copy;  // width pixels
    std::vector<int32_t> polygon_stack;  // height + 1 entries, 16.16 x positions
    std::vector<int32_t> reciprocal;  // height entries: 65536 / (i + 1), rounded
};
extern SwrSpanBuffers swr_buffers;
void swr_fit_buffers(int width, int height);

// The display layout: set once per driver set-up, before any store is made.
void swr_set_layout(SwrLayout layout);
// Gives a surface the display layout's pixel format and converters.
void swr_give_pixel_format(sSurface* surface);

// Converters of the two layouts; the surface gives the kind (texture,
// colour-keyed, plain).
uint32_t swr_pack_555(const sSurface* surface, sColour colour);
void swr_unpack_555(const sSurface* surface, uint32_t pixel, sColour* colour);
uint32_t swr_pack_565(const sSurface* surface, sColour colour);
void swr_unpack_565(const sSurface* surface, uint32_t pixel, sColour* colour);

// Operations of the graphics operation table.
int swr_set_render_state(int state, int value);
int swr_create_surface_store(sSurface* surface);
void swr_destroy_surface_store(sSurface* surface);
// Every lock is checked as the engine's lock_surface checks it, whoever asks.
int swr_lock_surface_store(sSurface* surface, sSurfaceLock* lock);
void swr_unlock_surface_store(sSurfaceLock* lock);
int swr_set_texture(sSurface* surface, int level);
sSurface* swr_set_render_target(sSurface* surface);
int swr_change_render_flags(int32_t bits, int on);
int32_t swr_set_render_flags(int32_t flags);
void swr_set_texture_modes(int filter, int mipmap);
void swr_set_translucency();

// Makes sure the render target is locked through the screen lock; 1 when it is.
int swr_lock_screen();
void swr_release_screen_lock();
void swr_clear_texture();
