// The -FD option's chip table and the corrections its hooks make.
#include <gtest/gtest.h>

#include "dunmoss/graphics/card_quirks.h"
#include "dunmoss/graphics/graphics.h"

namespace {

constexpr uint32_t ALL = 0xFFFFFFFFu;

// Starts with all capability bits set, so a bit that a hook clears stands out. The description
// flags default to nonzero because the hooks leave an empty description alone.
CardDeviceInfo device(uint32_t leading_flag, uint32_t description_flags = 1) {
    CardDeviceInfo info{};
    info.leading_flag = leading_flag;
    info.hardware.flags = description_flags;
    info.hardware.triangle_caps = {ALL, ALL, ALL, ALL};
    return info;
}

// The hooks and the minimum texture width are globals that outlive a test, so each test starts
// from no hooks and a width of 1.
class CardQuirks : public testing::Test {
protected:
    void SetUp() override {
        card_device_hook = nullptr;
        card_texture_format_hook = nullptr;
        graphics_state.min_texture_width = 1;
    }
};

TEST_F(CardQuirks, OptionTextSelectsAChip) {
    struct Case {
        const char* text;
        int result;
        bool texture_hook;
    };
    // Case is ignored and text after a known name is accepted: "3dfx2" selects 3DFX and
    // "S3RIVA12899" selects S3RIVA128, while "S3RIVA" is too short to match. Only the ATI rows
    // install a texture format hook.
    const Case cases[] = {
        {"3DFX", 1, false},      {"3dfx2", 1, false},  {"3DLABS", 0, false},
        {"ati", 1, true},        {"ATIRAGE", 1, true}, {"matrox", 1, false},
        {"PVR", 0, false},       {"Rendition", 1, false}, {"S3RIVA12899", 1, false},
        {"S3RIVA", 0, false},    {"NVIDIA", 0, false}, {"", 0, false},
    };
    for (const Case& c : cases) {
        // Called by hand to drop the hooks of the previous row; otherwise a rejected name would
        // seem to have installed one.
        SetUp();
        EXPECT_EQ(set_graphics_card_option(c.text), c.result) << c.text;
        EXPECT_EQ(card_device_hook != nullptr, c.result == 1) << c.text;
        EXPECT_EQ(card_texture_format_hook != nullptr, c.texture_hook) << c.text;
    }
    EXPECT_EQ(set_graphics_card_option(nullptr), 0);
}

TEST_F(CardQuirks, DeviceHooksCorrectTheCapabilities) {
    struct Case {
        const char* chip;
        uint32_t leading_flag;
        uint32_t description_flags;
        CardTriangleCaps expected;  // src blend, dest blend, filter, texture blend
    };
    // The 3DFX correction needs a nonzero leading flag, the others a zero one. Most corrections
    // clear single bits, as 0x34 takes out 0x20, 0x10 and 0x04, but S3RIVA128 overwrites both
    // blend fields with fixed values, 0x12 and 0x21.
    const Case cases[] = {
        {"3DFX", 1, 1, {ALL & ~0x800u, ALL, ALL, ALL}},
        {"3DFX", 0, 1, {ALL, ALL, ALL, ALL}},
        {"3DFX", 1, 0, {ALL, ALL, ALL, ALL}},  // empty description: untouched
        {"ATI", 0, 1, {ALL, ALL, ALL & ~0x34u, ALL & ~1u}},
        {"ATI", 1, 1, {ALL, ALL, ALL, ALL}},
        {"RENDITION", 0, 1, {ALL, ALL, ALL, ALL & ~1u}},
        {"RENDITION", 0, 0, {ALL, ALL, ALL, ALL}},
        {"S3RIVA128", 0, 1, {0x12, 0x21, ALL, ALL}},
        {"S3RIVA128", 1, 1, {ALL, ALL, ALL, ALL}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(set_graphics_card_option(c.chip), 1) << c.chip;
        CardDeviceInfo info = device(c.leading_flag, c.description_flags);
        card_device_hook(&info);
        const CardTriangleCaps& t = info.hardware.triangle_caps;
        EXPECT_EQ(t.src_blend_caps, c.expected.src_blend_caps) << c.chip << " " << c.leading_flag;
        EXPECT_EQ(t.dest_blend_caps, c.expected.dest_blend_caps) << c.chip << " " << c.leading_flag;
        EXPECT_EQ(t.texture_filter_caps, c.expected.texture_filter_caps) << c.chip << " " << c.leading_flag;
        EXPECT_EQ(t.texture_blend_caps, c.expected.texture_blend_caps) << c.chip << " " << c.leading_flag;
    }
}

TEST_F(CardQuirks, MatroxRaisesTheMinimumTextureWidth) {
    ASSERT_EQ(set_graphics_card_option("matrox"), 1);
    EXPECT_EQ(graphics_state.min_texture_width, 1);  // only when the renderer calls the hook
    CardDeviceInfo info = device(0);
    card_device_hook(&info);
    EXPECT_EQ(graphics_state.min_texture_width, 8);
}

TEST_F(CardQuirks, AtiMarksFormatsWithAlphaMasks) {
    ASSERT_EQ(set_graphics_card_option("ATI"), 1);
    // The first member holds the flags and the second the alpha mask; a nonzero mask makes the
    // hook add bit 0, so 0x40 becomes 0x41.
    CardPixelFormat with_alpha = {0x40, 0x8000};
    CardPixelFormat without = {0x40, 0};
    card_texture_format_hook(&with_alpha);
    card_texture_format_hook(&without);
    EXPECT_EQ(with_alpha.flags, 0x41u);
    EXPECT_EQ(without.flags, 0x40u);
}

TEST_F(CardQuirks, LaterOptionReplacesTheDeviceHookOnly) {
    ASSERT_EQ(set_graphics_card_option("ATI"), 1);
    // Kept for comparison: S3RIVA128 has no format hook of its own, so the one from ATI must
    // survive the second option.
    const CardTextureFormatHook ati_formats = card_texture_format_hook;
    ASSERT_EQ(set_graphics_card_option("S3RIVA128"), 1);
    EXPECT_EQ(card_texture_format_hook, ati_formats);
    // A zero leading flag meets the condition of both the ATI and the S3RIVA128 correction, so the
    // result tells which of the two hooks ran.
    CardDeviceInfo info = device(0);
    card_device_hook(&info);
    EXPECT_EQ(info.hardware.triangle_caps.src_blend_caps, 0x12u);
    EXPECT_EQ(info.hardware.triangle_caps.texture_filter_caps, ALL);  // not ATI's correction

    const CardDeviceHook s3 = card_device_hook;
    EXPECT_EQ(set_graphics_card_option("PVR"), 0);  // installs nothing, keeps what is there
    EXPECT_EQ(card_device_hook, s3);
}

}  // namespace
