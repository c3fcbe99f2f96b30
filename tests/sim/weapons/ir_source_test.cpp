// Heat sources: the whiteout of a fresh source (255, 127 at 250 ms, 0 from
// 500 ms), the background held at 0 to 1100 ms and recovering (143 at
// 2000 ms, 255 once it expires), sources too near the edge or too far,
// a launch flash only as the player's helicopter sees it, the switch, and
// the animation cell held past the atlas.
#include <gtest/gtest.h>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/environment/view_detail.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

constexpr int32_t AHEAD = 100 * M;  // 100 m along the view

class IrSourceTest : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        setup_trig_tables();
        ASSERT_EQ(init_Irwhiteout_class(), 1);
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        graphics_state.near_distance = 256;
        set_view_centre(320, 240);
        view_projection.zoom1024 = 1024;  // 256 px per unit of x / z
        heat_effects_switch = 1;
    }
    void TearDown() override {
        heat_effects_switch = 1;
        set_viewer_object(0);
        make_player_helicopter(0);
        set_view_zoom(1.0f);
        retired().push_back(class_irwhiteout);
        WeaponsFixture::TearDown();
    }
    // Updates for `ms` of frames of 10 ms.
    void run(int32_t ms) {
        for (int32_t t = 0; t < ms; t += frame_ms) send1(irwhiteout_object(), getsym("update"));
    }
    // A source ahead whose screen x lies `px` right of the centre.
    static void ahead(int32_t px, int32_t depth = AHEAD) {
        const int32_t at[3] = {static_cast<int32_t>(int64_t{px} * depth / 256), 0, depth};
        add_ir_source(at, nullptr, 1.0f);
    }
};

TEST_F(IrSourceTest, WhiteoutOfAFreshSourceInView) {
    ahead(0);
    run(10);
    EXPECT_EQ(ir_whiteout_level(), 255) << "created this frame";
    run(250);
    EXPECT_EQ(ir_whiteout_level(), 127) << "250 ms old";
    run(250);
    EXPECT_EQ(ir_whiteout_level(), 0) << "500 ms old";
}

TEST_F(IrSourceTest, BackgroundDarkensAndRecovers) {
    ahead(0);
    run(1110);
    EXPECT_EQ(ir_minimum_heat_level(), 0) << "1100 ms old";
    run(900);
    EXPECT_EQ(ir_minimum_heat_level(), 143) << "2000 ms old";
    run(710);
    EXPECT_EQ(ir_sources()->size(), 0u);
    run(10);
    EXPECT_EQ(ir_minimum_heat_level(), 255) << "expired";
}

TEST_F(IrSourceTest, NearTheEdgeOrFarAwayNothingShows) {
    struct Case {
        const char* label;
        int32_t px;
        int32_t depth;
        bool seen;
    } const cases[] = {
        {"100 px from the edge", 220, AHEAD, true},
        {"60 px from the edge", 260, AHEAD, false},
        {"999 m", 0, 999 * M, true},
        {"1000 m", 0, 1000 * M, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ahead(c.px, c.depth);
        run(10);
        EXPECT_EQ(ir_whiteout_level(), c.seen ? 255 : 0);
        EXPECT_EQ(ir_minimum_heat_level(), c.seen ? 0 : 255);
        kill_object(irwhiteout_object());
        flush_world_lists();
    }
}

TEST_F(IrSourceTest, ALaunchFlashWhitesOutOnlyForThePlayersViews) {
    const int32_t player = new_object(mover_);
    const int32_t other = new_object(mover_);
    make_player_helicopter(player);
    add_ir_source(nullptr, nullptr, 1.0f);
    EXPECT_EQ(ir_sources()->front().positionless, 1);
    EXPECT_EQ(ir_sources()->front().position[1], -1);
    set_viewer_object(other);
    run(10);
    EXPECT_EQ(ir_whiteout_level(), 0);
    set_viewer_object(player);
    run(10);
    EXPECT_GT(ir_whiteout_level(), 0);
    EXPECT_EQ(ir_minimum_heat_level(), 255) << "a flash without a place leaves the background";
}

TEST_F(IrSourceTest, SwitchedOffNothingIsRecorded) {
    heat_effects_switch = 0;
    ahead(0);
    EXPECT_EQ(irwhiteout_object(), 0);
    EXPECT_EQ(ir_minimum_heat_level(), 255);
}

TEST_F(IrSourceTest, AnimationCellsHoldTheLastPastTheAtlas) {
    EXPECT_EQ(ir_source_cell(IR_SOURCE_LIFE - 1600), 15);
    EXPECT_EQ(ir_source_cell(IR_SOURCE_LIFE - 1000), 15 + (1000 - 1600) * 16 / 1600);
    EXPECT_EQ(ir_source_cell(IR_SOURCE_LIFE - 1700), 15) << "would be 16";
    EXPECT_EQ(ir_source_cell(0), 15) << "would be 26";
}

}  // namespace
}  // namespace weapons_test
