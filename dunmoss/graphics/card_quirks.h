// Graphics card quirks: the -FD command-line option names a 3D chip whose
// reported capabilities are known to be wrong, and installs hooks that the
// Direct3D renderer calls to correct them while it enumerates devices and
// texture formats. The software renderer calls no hook.
#pragma once

#include <cstdint>

// Blend, filter and texture-blend capability bits the hooks adjust.
inline constexpr uint32_t CARD_BLEND_ZERO = 0x1;
inline constexpr uint32_t CARD_BLEND_ONE = 0x2;
inline constexpr uint32_t CARD_BLEND_SRC_ALPHA = 0x10;
inline constexpr uint32_t CARD_BLEND_INV_SRC_ALPHA = 0x20;
inline constexpr uint32_t CARD_BLEND_BOTH_SRC_ALPHA = 0x800;
inline constexpr uint32_t CARD_FILTER_MIP_MODES = 0x34;  // mip nearest, linear mip nearest/linear
inline constexpr uint32_t CARD_TEXTURE_BLEND_DECAL = 0x1;
inline constexpr uint32_t CARD_PIXEL_ALPHA_PIXELS = 0x1;

// Triangle capabilities of a device description.
struct CardTriangleCaps {
    uint32_t src_blend_caps;
    uint32_t dest_blend_caps;
    uint32_t texture_filter_caps;
    uint32_t texture_blend_caps;
};

struct CardDeviceDescription {
    uint32_t flags;  // 0 when the description is empty
    CardTriangleCaps triangle_caps;
};

// What the Direct3D renderer knows of one device.
struct CardDeviceInfo {
    uint32_t leading_flag;  // set by the renderer; the hooks only test it
    CardDeviceDescription hardware;
};

// The pixel format of one enumerated texture format.
struct CardPixelFormat {
    uint32_t flags;
    uint32_t rgb_alpha_bit_mask;
};

using CardDeviceHook = void (*)(CardDeviceInfo* info);
using CardTextureFormatHook = void (*)(CardPixelFormat* format);

// Empty until an option selects them.
extern CardDeviceHook card_device_hook;
extern CardTextureFormatHook card_texture_format_hook;

inline constexpr int CARD_CHIP_COUNT = 7;
// In match order: "3DFX", "3DLABS", "ATI", "MATROX", "PVR", "RENDITION", "S3RIVA128".
extern const char* const card_chip_names[CARD_CHIP_COUNT];

// The text after "-FD"; 1 when a hook was installed. A later option replaces
// the device hook; a texture-format hook once installed stays.
int set_graphics_card_option(const char* text);
