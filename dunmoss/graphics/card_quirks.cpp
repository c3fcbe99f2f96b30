// Graphics card quirks: the chip table of the -FD option and the hooks that
// correct what those chips report.
#include "dunmoss/graphics/card_quirks.h"

#include <cstring>
#include <strings.h>

#include "dunmoss/graphics/graphics.h"

CardDeviceHook card_device_hook = nullptr;
CardTextureFormatHook card_texture_format_hook = nullptr;

const char* const card_chip_names[CARD_CHIP_COUNT] = {
    "3DFX", "3DLABS", "ATI", "MATROX", "PVR", "RENDITION", "S3RIVA128",
};

namespace {

// The hooks correct only a filled hardware description; the leading flag
// tells the renderer's two kinds of enumeration apart.
bool described(const CardDeviceInfo* info) { return info != nullptr && info->hardware.flags != 0; }

void fix_3dfx(CardDeviceInfo* info) {
    if (described(info) && info->leading_flag != 0)
        info->hardware.triangle_caps.src_blend_caps &= ~CARD_BLEND_BOTH_SRC_ALPHA;
}

void fix_ati(CardDeviceInfo* info) {
    if (!described(info) || info->leading_flag != 0) return;
    info->hardware.triangle_caps.texture_filter_caps &= ~CARD_FILTER_MIP_MODES;
    info->hardware.triangle_caps.texture_blend_caps &= ~CARD_TEXTURE_BLEND_DECAL;
}

void fix_ati_texture_format(CardPixelFormat* format) {
    if (format != nullptr && format->rgb_alpha_bit_mask != 0) format->flags |= CARD_PIXEL_ALPHA_PIXELS;
}

// The chip cannot use textures narrower than 8 pixels.
void fix_matrox(CardDeviceInfo*) { graphics_state.min_texture_width = 8; }

void fix_rendition(CardDeviceInfo* info) {
    if (described(info) && info->leading_flag == 0)
        info->hardware.triangle_caps.texture_blend_caps &= ~CARD_TEXTURE_BLEND_DECAL;
}

void fix_s3riva128(CardDeviceInfo* info) {
    if (!described(info) || info->leading_flag != 0) return;
    info->hardware.triangle_caps.src_blend_caps = CARD_BLEND_ONE | CARD_BLEND_SRC_ALPHA;
    info->hardware.triangle_caps.dest_blend_caps = CARD_BLEND_ZERO | CARD_BLEND_INV_SRC_ALPHA;
}

struct ChipHooks {
    CardDeviceHook device;
    CardTextureFormatHook texture_format;
};

// By index of card_chip_names.
constexpr ChipHooks chip_hooks[CARD_CHIP_COUNT] = {
    {fix_3dfx, nullptr},      {nullptr, nullptr},       {fix_ati, fix_ati_texture_format},
    {fix_matrox, nullptr},    {nullptr, nullptr},       {fix_rendition, nullptr},
    {fix_s3riva128, nullptr},
};

}  // namespace

int set_graphics_card_option(const char* text) {
    if (text == nullptr) return 0;
    for (int chip = 0; chip < CARD_CHIP_COUNT; ++chip) {
        const char* name = card_chip_names[chip];
        // A number may follow the name; it selects nothing.
        if (strncasecmp(text, name, std::strlen(name)) != 0) continue;
        const ChipHooks& hooks = chip_hooks[chip];
        if (hooks.device == nullptr) return 0;
        card_device_hook = hooks.device;
        if (hooks.texture_format != nullptr) card_texture_format_hook = hooks.texture_format;
        return 1;
    }
    return 0;
}
