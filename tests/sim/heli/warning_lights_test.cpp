// The warning lights: the master caution, the light-panel texture's cells,
// numbers outside the table, the master caution's blink, the picture names
// of each layout and the lights of a helicopter loaded damaged.
#include "sim/heli/warning_lights.h"

#include <gtest/gtest.h>

#include <string>

#include "dunmoss/graphics/surface.h"
#include "support/graphics.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

constexpr sColour UNLIT{1, 1, 1, 255}, LIT{2, 2, 2, 255}, BLANK{0, 0, 0, 255};

// A 32 x 32 light-panel texture with its unlit swatch at (28, 24) and lit
// one at (28, 28).
class WarningLightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_warning_light_texture(nullptr);
        clear_warning_lights();
        screen_ = test_graphics::setup_memory_screen(64, 64);
        texture_ = create_surface(0, 32, 32, 0, 0, nullptr, nullptr);
        imagekit::fill_memory_level(texture_, 0, BLANK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                pixel(28 + x, 24 + y) = {UNLIT, -1};
                pixel(28 + x, 28 + y) = {LIT, -1};
            }
        set_warning_light_texture(texture_);
    }
    void TearDown() override {
        set_warning_light_texture(nullptr);
        clear_warning_lights();
        destroy_surface(texture_);
        destroy_surface(screen_);
        install_null_driver();
    }
    imagekit::MemoryPixel& pixel(int x, int y) {
        return const_cast<imagekit::MemoryPixel&>(imagekit::memory_pixel(texture_, 0, x, y));
    }
    // The colour of a light's cell (its top-left and bottom-right pixels when
    // they agree).
    sColour cell(int32_t light) {
        const WarningLightRow& r = warning_light_table[static_cast<size_t>(light)];
        const int size = r.small ? 2 : 4;
        const sColour a = pixel(r.cell_column, r.cell_row).colour;
        const sColour b = pixel(r.cell_column + size - 1, r.cell_row + size - 1).colour;
        return a.red == b.red ? a : sColour{9, 9, 9, 9};
    }
    sSurface* screen_ = nullptr;
    sSurface* texture_ = nullptr;
};

TEST_F(WarningLightsTest, ALightSetsTheMasterCautionAndLeavesItOnWhenOff) {
    texture_->flags &= static_cast<uint16_t>(~SURFACE_CHANGED);
    toggle_warning_light(5, 1);
    EXPECT_EQ(warning_light_on(5), 1);
    EXPECT_EQ(warning_light_on(MASTER_CAUTION), 1);
    EXPECT_EQ(cell(5).red, LIT.red);
    EXPECT_EQ(cell(MASTER_CAUTION).red, LIT.red) << "the master caution's cell lit with it";
    EXPECT_NE(texture_->flags & SURFACE_CHANGED, 0);
    toggle_warning_light(5, 0);
    EXPECT_EQ(warning_light_on(5), 0);
    EXPECT_EQ(warning_light_on(MASTER_CAUTION), 1) << "switching off does not recompute it";
    EXPECT_EQ(cell(5).red, UNLIT.red);
    EXPECT_EQ(cell(MASTER_CAUTION).red, LIT.red);
    clear_warning_lights();
    EXPECT_EQ(warning_light_on(MASTER_CAUTION), 0);
    EXPECT_EQ(cell(MASTER_CAUTION).red, UNLIT.red);
    // A large cell (lights 9-22) is 4 x 4.
    toggle_warning_light(14, 1);
    EXPECT_EQ(cell(14).red, LIT.red);
}

// Taken back, the texture is left alone; handed over again, it shows every
// light as it now stands.
TEST_F(WarningLightsTest, WithoutTheTextureOnlyTheStatesChangeAndItShowsThemWhenHandedBack) {
    EXPECT_EQ(cell(22).red, UNLIT.red) << "every cell painted as the texture is handed over";
    toggle_warning_light(3, 1);
    set_warning_light_texture(nullptr);
    toggle_warning_light(22, 1);
    toggle_warning_light(3, 0);
    EXPECT_EQ(warning_light_on(22), 1);
    EXPECT_EQ(warning_light_on(MASTER_CAUTION), 1);
    EXPECT_EQ(cell(22).red, UNLIT.red);
    EXPECT_EQ(cell(3).red, LIT.red);
    texture_->flags &= static_cast<uint16_t>(~SURFACE_CHANGED);
    set_warning_light_texture(texture_);
    EXPECT_EQ(cell(22).red, LIT.red);
    EXPECT_EQ(cell(3).red, UNLIT.red);
    EXPECT_EQ(cell(MASTER_CAUTION).red, LIT.red);
    EXPECT_NE(texture_->flags & SURFACE_CHANGED, 0);
}

TEST_F(WarningLightsTest, ANumberOutsideTheTableIsFatal) {
    for (const int32_t n : {23, -1, 1000})
        EXPECT_EXIT(toggle_warning_light(n, 1), fatal_exit,
                    "toggle_warning_light:invalid light_num <" + std::to_string(n) + ">");
    EXPECT_EQ(warning_light_on(23), 0);
}

// Frames of 5 cs: 25 cs dark, 25 cs lit, over and over; nothing while off.
TEST_F(WarningLightsTest, TheMasterCautionBlinksTwentyFiveAndTwentyFive) {
    EXPECT_EQ(master_caution_blink(5), 0);
    toggle_warning_light(3, 1);
    std::string seen;
    for (int frame = 0; frame < 20; ++frame) seen += master_caution_blink(5) != 0 ? '#' : '.';
    EXPECT_EQ(seen, ".....#####.....#####");
    // Longer frames keep the rhythm: 30 cs frames alternate.
    clear_warning_lights();
    toggle_warning_light(3, 1);
    seen.clear();
    for (int frame = 0; frame < 4; ++frame) seen += master_caution_blink(30) != 0 ? '#' : '.';
    EXPECT_EQ(seen, "#.#.");
}

TEST(WarningLightFiles, NamesByLayout) {
    const struct {
        int32_t light;
        int layout;
        const char* name;
    } cases[] = {{0, 0, "clight01.sur"}, {0, 1, "clight01.sur"}, {9, 0, "clight10.sur"}, {10, 1, "clight10.sur"},
                 {22, 0, "clight10.sur"}, {22, 2, "8light23.sur"}, {0, 3, "l01.sur"},      {22, 3, "l23.sur"}};
    for (const auto& c : cases) EXPECT_STREQ(warning_light_file(c.light, c.layout), c.name) << c.light;
    EXPECT_EQ(warning_light_file(23, 0), nullptr);
    EXPECT_EQ(warning_light_file(0, 4), nullptr);
}

class DamageStatusTest : public VortakFixture {};

// A helicopter loaded with damage shows its components' lights at once.
TEST_F(DamageStatusTest, ShowsTheLightsOfEveryDamagedComponent) {
    const int32_t player = make_vortak();
    clear_warning_lights();
    VortakData& v = data(player);
    // Find a component with a level-1 light and one with level-2 lights.
    int32_t one = -1;
    for (int32_t c = 0; c < VORTAK_COMPONENTS && one < 0; ++c)
        if (component_stats[c][1] > 0) one = c;
    ASSERT_GE(one, 0);
    v.components[one].level = 1;
    draw_damage_status(one == 0 ? 1 : 0);  // another component: nothing
    EXPECT_EQ(warning_light_on(component_stats[one][1]), 0);
    draw_damage_status(-1);
    EXPECT_EQ(warning_light_on(component_stats[one][1]), 1);
    EXPECT_EQ(warning_light_on(MASTER_CAUTION), 1);
    int lit = 0;
    for (int32_t n = 1; n < WARNING_LIGHTS; ++n) lit += warning_light_on(n);
    EXPECT_EQ(lit, 1) << "lights only for the damaged component";
    clear_warning_lights();
    v.components[one].level = 4;
    draw_damage_status(one);
    for (const int col : {1, 3, 4, 6, 7}) {
        const int32_t light = component_stats[one][col];
        if (light >= 0) {
            EXPECT_EQ(warning_light_on(light), 1) << col;
        }
    }
    clear_warning_lights();
}

}  // namespace
