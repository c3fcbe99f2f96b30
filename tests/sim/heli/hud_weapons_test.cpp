// The HUD's weapon elements drawn from the weapon system: the gun box from
// the gun's angles, the rocket cue, the missile reticles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/common/geometry.h"
#include "sim/controls/controls.h"
#include "sim/heli/hud.h"
#include "support/recording_driver.h"
#include "vrtkwpns_fixture.h"

namespace {

using recording_driver::Call;
using namespace vrtkwpns_test;

constexpr int32_t CX = 320, CY = 240;
constexpr int32_t METRE = 1024;
constexpr int32_t AT = 5000 * METRE;

class HudWeaponsTest : public VrtkwpnsFixture {
protected:
    void SetUp() override {
        VrtkwpnsFixture::SetUp();
        reset_controls_state();
        recording_driver::install();
        set_view_centre(CX, CY);
        init_hud();
        player_ = make_vortak("Vortak1", ":Type VORTAK 2", AT, AT);
        attach_object(player_);
        set_viewer_object(player_);
        data(player_).gunner = 0;
        autopilot_state = 0;
        tutorial_running = 0;
        const BaseData* b = base_data(player_);
        view_state.viewer_position = Vector{b->x, b->y, b->z};
        view_state.viewer_matrix = identity_matrix;
        view_projection.zoom1024 = 1;
        *world_data(player_)->orientation = identity_matrix;
    }
    void TearDown() override {
        install_null_driver();
        current_font = nullptr;
        set_viewer_object(0);
        VrtkwpnsFixture::TearDown();
    }
    VrtkwpnsData& w() { return weapons(player_); }
    std::vector<Call> frame() {
        recording_driver::calls().clear();
        draw_hud();
        return recording_driver::calls();
    }
    static bool has_line(const std::vector<Call>& calls, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (const Call& c : calls)
            if (c.kind == Call::LINE && c.vertices[0].x == x0 * 4 && c.vertices[0].y == y0 * 4 &&
                c.vertices[1].x == x1 * 4 && c.vertices[1].y == y1 * 4)
                return true;
        return false;
    }
    static bool line_in(const Call& c, uint32_t colour) {
        if (c.kind != Call::LINE || c.vertices.empty()) return false;
        const sColour& k = c.vertices[0].colour;
        return (uint32_t{k.alpha} << 24 | uint32_t{k.red} << 16 | uint32_t{k.green} << 8 | k.blue) == colour;
    }
    // Lines drawn in an element's colour.
    static int lines_in(const std::vector<Call>& calls, uint32_t colour) {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return line_in(c, colour); }));
    }
    // A point `metres` straight ahead of the helicopter.
    void ahead(int32_t metres, int32_t* out) {
        const BaseData* b = base_data(player_);
        out[0] = b->x, out[1] = b->y, out[2] = b->z + metres * METRE;
    }
    int32_t player_ = 0;
};

// Slot 1 is shared: the weapon system writes the sight's failure each
// frame, the HUD its autopilot word. A failed sight shows whenever the
// autopilot is off, the autopilot's word while it flies, and nothing is
// left behind when either ends.
TEST_F(HudWeaponsTest, SlotOneShowsTheFailedSightUnlessTheAutopilotFlies) {
    auto line = [&](int32_t autopilot, int32_t sight_level) {
        autopilot_state = autopilot;
        data(player_).components[COMP_SENSOR_SIGHT].level = sight_level;
        send1(data(player_).weapon_system, getsym("special_update"));
        std::string shown;
        for (const Call& c : frame())
            if (c.kind == Call::TEXT && c.x == CX - 123 && c.y == CY + 90) shown = c.text;
        return shown;
    };
    struct Case {
        int32_t autopilot, sight_level;
        const char* shown;
    };
    for (const Case& c : {Case{0, 4, "PNVSFAIL"}, Case{1, 4, "AUTOPILOT"}, Case{2, 4, "AUTOPILOT"},
                          Case{0, 4, "PNVSFAIL"}, Case{0, 3, ""}, Case{2, 0, "AUTOPILOT"}, Case{0, 0, ""}})
        EXPECT_EQ(line(c.autopilot, c.sight_level), c.shown) << c.autopilot << " " << c.sight_level;
    autopilot_state = 0;
}

TEST_F(HudWeaponsTest, GunBoxFollowsTheGunAngles) {
    VrtkStation& gun = w().stations[VRTK_GUN_STATION];
    gun.value[0] = 3640;    // up 20 degrees
    gun.value[1] = -14560;  // right 80 degrees: beyond the box's 60
    const auto calls = frame();
    const int32_t x = CX - ((-10920 * 77 / 14560) * 480 / 639);
    const int32_t y = CY + (132 - 3640 * 20 / 6370) * 360 / 479;
    EXPECT_TRUE(has_line(calls, x - 14, y - 6, x + 14, y - 6));
    EXPECT_TRUE(has_line(calls, x + 14, y + 6, x - 14, y + 6));
}

// The rocket cue on the predicted impact: dashed while unlocked, an "I"
// on a locked target; nothing beyond 8000 m or with another weapon.
TEST_F(HudWeaponsTest, RocketCue) {
    constexpr uint32_t CUE = 0xFF102030u;
    hud_colour_table[HUDC_ROCKET_CUE] = CUE;
    w().current = WPN_ROCKETS;
    ahead(900, w().impact);
    auto calls = frame();
    EXPECT_EQ(lines_in(calls, CUE), 4 + 4 + 4);
    EXPECT_TRUE(has_line(calls, CX - 11, CY - 18, CX - 8, CY - 18));
    EXPECT_TRUE(has_line(calls, CX, CY - 17, CX, CY - 11));
    int32_t at[3];
    ahead(1200, at);
    w().target = target_at(at[0], at[1], at[2]);
    w().lock = 1;
    calls = frame();
    EXPECT_EQ(lines_in(calls, CUE), 3);
    EXPECT_TRUE(has_line(calls, CX, CY - 18, CX, CY + 18));
    w().lock = 0;
    ahead(9000, w().impact);
    EXPECT_EQ(lines_in(frame(), CUE), 0);
    ahead(900, w().impact);
    w().current = WPN_GUN;
    EXPECT_EQ(lines_in(frame(), CUE), 0);
}

// Missile reticles: the air-to-air square around the nose point and its
// dashed sight square, solid once locked on the gunner's target; the
// laser-guided missile without a gunner a small square with gaps; the
// lock-after-launch sight is the larger.
TEST_F(HudWeaponsTest, MissileReticles) {
    constexpr uint32_t RETICLE = 0xFF405060u;
    hud_colour_table[HUDC_MISSILE_RETICLE] = RETICLE;
    w().current = WPN_AIR;
    auto calls = frame();
    EXPECT_TRUE(has_line(calls, CX - 6, CY - 6, CX + 6, CY - 6));
    EXPECT_TRUE(has_line(calls, CX - 23, CY - 23, CX - 20, CY - 23));  // the first dash
    EXPECT_EQ(lines_in(calls, RETICLE), 4 + 24);
    data(player_).gunner = new_object(gunner_class_);
    int32_t at[3];
    ahead(2000, at);
    data(player_).target = target_at(at[0], at[1], at[2]);
    w().lock = 1;
    calls = frame();
    EXPECT_TRUE(has_line(calls, CX - 23, CY - 23, CX + 23, CY - 23));
    EXPECT_EQ(lines_in(calls, RETICLE), 4 + 4);
    w().current = WPN_MISSILE;
    w().lock = 0;
    w().loal = 1;
    calls = frame();
    EXPECT_TRUE(has_line(calls, CX - 35, CY - 35, CX - 30, CY - 35));
    EXPECT_EQ(lines_in(calls, RETICLE), 24);
    data(player_).gunner = 0;
    calls = frame();
    EXPECT_TRUE(has_line(calls, CX - 5, CY - 5, CX - 1, CY - 5));
    EXPECT_EQ(lines_in(calls, RETICLE), 8);
}

// The bearing caret: centred without a gunner, under the gun's azimuth with
// one, toward his target when he has one; chevrons round that target.
TEST_F(HudWeaponsTest, TargetCaretAndChevrons) {
    constexpr uint32_t CARET = 0xFF708090u, CHEVRONS = 0xFF8090A0u;
    hud_colour_table[HUDC_TARGET_CARET] = CARET;
    hud_colour_table[HUDC_CHEVRONS] = CHEVRONS;
    const auto caret_x = [&] {
        for (const Call& c : frame()) {
            if (c.kind != Call::POLYGON || c.vertices.empty() || c.vertices[0].colour.red != 0x70) continue;
            const auto tip = std::min_element(c.vertices.begin(), c.vertices.end(),
                                              [](const DriverVertex& a, const DriverVertex& b) { return a.y < b.y; });
            return tip->x / 4;
        }
        return -1;
    };
    w().stations[VRTK_GUN_STATION].value[1] = -3640;  // 20 degrees right
    EXPECT_EQ(caret_x(), CX);
    data(player_).gunner = new_object(gunner_class_);
    EXPECT_EQ(caret_x(), CX + 3640 * 180 / 16380);
    w().stations[VRTK_GUN_STATION].value[1] = -20000;
    EXPECT_EQ(caret_x(), CX + 108);
    int32_t at[3];
    ahead(1000, at);
    at[0] -= 1000 * METRE;  // 45 degrees left
    gunner_target = target_at(at[0], at[1], at[2]);
    EXPECT_EQ(caret_x(), CX - 8192 * 180 / 16380);
    EXPECT_EQ(lines_in(frame(), CHEVRONS), 0);
    ahead(1500, at);
    data(player_).target = target_at(at[0], at[1], at[2]);
    const auto calls = frame();
    EXPECT_EQ(lines_in(calls, CHEVRONS), 8);
    EXPECT_TRUE(has_line(calls, CX - 6, CY - 9, CX, CY - 15));
    EXPECT_TRUE(has_line(calls, CX + 9, CY + 6, CX + 15, CY));
}

// The target's symbols are drawn where the view draws the target: the
// chevrons and the missile sight (the lock box when locked) centre on the
// projected point, for a target off the view's centre.
TEST_F(HudWeaponsTest, TargetSymbolsCentreOnTheProjectedTarget) {
    constexpr uint32_t RETICLE = 0xFF405060u, CHEVRONS = 0xFF8090A0u;
    hud_colour_table[HUDC_MISSILE_RETICLE] = RETICLE;
    hud_colour_table[HUDC_CHEVRONS] = CHEVRONS;
    graphics_state.near_distance = 256;
    graphics_state.far_distance = 20000 * METRE;
    set_view_range(20000 * METRE);
    set_view_zoom(1.0f);
    set_view_centre(CX, CY);
    data(player_).gunner = new_object(gunner_class_);
    // The middle of the lines drawn in a colour (screen pixels).
    const auto centre = [](const std::vector<Call>& calls, uint32_t colour, int32_t& x, int32_t& y) {
        int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
        for (const Call& c : calls) {
            if (!line_in(c, colour)) continue;
            for (const DriverVertex& v : c.vertices) {
                x0 = std::min(x0, v.x / 4), x1 = std::max(x1, v.x / 4);
                y0 = std::min(y0, v.y / 4), y1 = std::max(y1, v.y / 4);
            }
        }
        x = (x0 + x1) / 2, y = (y0 + y1) / 2;
        return x0 <= x1;
    };
    struct Case {
        const char* what;
        int32_t weapon, loal, lock;
        int32_t right, up, ahead;  // metres from the helicopter
    };
    const Case cases[] = {
        {"the laser missile's lock box", WPN_MISSILE, 0, 1, 80, -40, 1000},
        {"the lock-after-launch sight", WPN_MISSILE, 1, 0, -120, -60, 1500},
        {"the air-to-air lock box", WPN_AIR, 0, 1, 150, 30, 900},
    };
    for (const Case& c : cases) {
        w().current = c.weapon;
        w().loal = c.loal;
        w().lock = c.lock;
        const BaseData* b = base_data(player_);
        const int32_t at[3] = {b->x + c.right * METRE, b->y + c.up * METRE, b->z + c.ahead * METRE};
        data(player_).target = gunner_target = target_at(at[0], at[1], at[2]);
        int32_t px = 0, py = 0;
        ASSERT_EQ(project_point(Vector{at[0], at[1], at[2]}, &px, &py), 1) << c.what;
        ASSERT_GT(std::abs(px - CX), 10) << "off the centre: " << c.what;
        const auto calls = frame();
        int32_t x = 0, y = 0;
        ASSERT_TRUE(centre(calls, CHEVRONS, x, y)) << c.what;
        EXPECT_NEAR(x, px, 1) << "chevrons: " << c.what;
        EXPECT_NEAR(y, py, 1) << "chevrons: " << c.what;
        ASSERT_TRUE(centre(calls, RETICLE, x, y)) << c.what;
        EXPECT_NEAR(x, px, 1) << c.what;
        EXPECT_NEAR(y, py, 1) << c.what;
    }
}

}  // namespace
