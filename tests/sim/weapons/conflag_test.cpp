// Fires: the emission interval by size, what each emission makes, the
// hand-over of a burning fire to a short smoke-only one, its light, and the
// saved state.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/sim/weapons/bsmoke_columns.h"
#include "light_fixture.h"
#include "sim/common/placeholder_log.h"
#include "sim/weapons/explode.h"

namespace {

using namespace light_test;

// Runs fires by update messages, each worth 5 cs of their life. source_ is the object they burn
// at, placed at x 100, y 10 and z 300 m, and the tests compare positions with these numbers.
class ConflagTest : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        ASSERT_EQ(init_Explode_class(), 1);
        ASSERT_EQ(init_BSmoke_class(), 1);
        reset_placeholders();
        source_ = make(stander_, 100 * M, 10 * M, 300 * M);
    }
    void TearDown() override {
        retired().push_back(class_explode);
        retired().push_back(class_bsmoke);
        class_bsmoke = nullptr;
        LightFixture::TearDown();
    }
    // The flames made so far (explosions of size 4, not yet gone).
    static int flames() {
        int n = 0;
        for (int32_t id = 1; id < object_table_size(); ++id)
            if (const ExplodeData* e = explode_data(id))
                if (object_record(id)->object_class == class_explode && e->size == CONFLAG_FIRE_SIZE) ++n;
        return n;
    }
    // The live Conflags.
    static std::vector<int32_t> conflags() {
        // Dying fires are left out, because one that has handed over stays in the table until the
        // lists are flushed and would be counted beside its successor.
        std::vector<int32_t> out;
        for (int32_t id = 1; id < object_table_size(); ++id)
            if (conflag_data(id) != nullptr && (base_data(id)->flags & OBJ_DYING) == 0) out.push_back(id);
        return out;
    }
    int32_t source_ = 0;
};

TEST_F(ConflagTest, IntervalBySize) {
    struct Case {
        int32_t size, interval;
    };
    // The interval is 100 / size in whole numbers but at least 5: size 3 gives 33 and size 20
    // gives 5, while 21 would give 4 and 50 would give 2, so both are raised to 5. Sizes of zero
    // and below count as 1.
    for (const Case c : {Case{0, 100}, Case{-3, 100}, Case{1, 100}, Case{3, 33}, Case{20, 5}, Case{21, 5}, Case{50, 5}}) {
        const int32_t id = new_conflag(source_, 0, 1000, c.size, 1);
        ASSERT_NE(id, 0);
        EXPECT_EQ(conflag_data(id)->interval, c.interval) << c.size;
        // A countdown of 0 lets the first update emit without waiting out an interval.
        EXPECT_EQ(conflag_data(id)->countdown, 0);
        EXPECT_EQ(conflag_data(id)->life, 1000);
    }
    EXPECT_EQ(new_conflag(0, 0, 1000, 5, 1), 0) << "no source, no fire";
}

TEST_F(ConflagTest, EmitsFireAndSmokeAtItsIntervalWithinTheSpread) {
    const int32_t id = new_conflag(source_, 8 * M, 100000, 0, 1);  // every 100 cs
    for (int k = 0; k < 60; ++k) send1(id, getsym("update"));      // 300 cs
    EXPECT_EQ(flames(), 3);
    const auto columns = bsmoke_test::live_columns();
    EXPECT_EQ(columns.size(), 3u);
    // The spread moves a column in x and z only; its height is exactly the source's. With attached
    // at 0 the column does not follow the source.
    for (const BSmokeData* s : columns) {
        EXPECT_LE(std::abs(bsmoke_test::position(s, 0) - 100 * M), 8 * M);
        EXPECT_LE(std::abs(bsmoke_test::position(s, 2) - 300 * M), 8 * M);
        EXPECT_EQ(bsmoke_test::position(s, 1), 10 * M);
        EXPECT_EQ(s->size, 64);
        EXPECT_EQ(s->duration, 512);
        EXPECT_EQ(s->attached, 0);
    }
    reset_placeholders();
    const int32_t smoke = new_conflag(source_, 0, 100000, 50, 0);
    // Flames of the first fire may still be counted, so only the difference shows that the
    // smoke-only one adds none.
    const int before = flames();
    // An emission sets the countdown to 5, the next frame takes it to 0 and the one after emits
    // again, so four frames make two columns.
    for (int k = 0; k < 4; ++k) send1(smoke, getsym("update"));
    EXPECT_EQ(flames(), before) << "smoke only";
    EXPECT_EQ(bsmoke_test::live_columns().size() - columns.size(), 2u) << "every 5 cs at 5 cs frames: each other frame";
}

TEST_F(ConflagTest, ABurningFireHandsOverToShortSmoke) {
    const int32_t fire = new_conflag(source_, 4 * M, 1000, 50, 1);
    int frames = 0;
    // The limit of 1000 frames ends the loop should the fire never die; at 5 cs a frame its 1000
    // cs take 200.
    while (conflag_data(fire) != nullptr && (base_data(fire)->flags & OBJ_DYING) == 0 && frames < 1000) {
        send1(fire, getsym("update"));
        ++frames;
    }
    EXPECT_EQ(frames, 200) << "about 1000 cs";
    std::vector<int32_t> live = conflags();
    ASSERT_EQ(live.size(), 1u);
    // The successor keeps the place, the spread and the interval, but not the fire flag or the
    // life: its 80 cs last 80 / 5 = 16 frames.
    const ConflagData& smoke = *conflag_data(live[0]);
    EXPECT_EQ(smoke.life, 80);
    EXPECT_EQ(smoke.fire, 0);
    EXPECT_EQ(smoke.interval, 5);
    EXPECT_EQ(smoke.aworld.world.radius, 4 * M);
    EXPECT_EQ(smoke.aworld.world.base.x, 100 * M);
    flush_world_lists();
    int smoke_frames = 0;
    while (!conflags().empty() && smoke_frames < 100) {
        send1(live[0], getsym("update"));
        ++smoke_frames;
    }
    EXPECT_EQ(smoke_frames, 16);
    EXPECT_TRUE(conflags().empty()) << "smoke hands over to nothing";
}

TEST_F(ConflagTest, EachFireAsksForOneSustainedLight) {
    // No update is sent, so the light must be requested when the fire is made.
    new_conflag(source_, 0, 1000, 10, 1);
    ASSERT_EQ(lists().requests.size(), 1u);
    const VkLightRecord& r = lists().requests[0];
    EXPECT_EQ(r.y, 10 * M + CONFLAG_LIGHT_HEIGHT);
    EXPECT_EQ(r.size, CONFLAG_LIGHT_SHIFT);
    EXPECT_EQ(r.life, 2000);
    EXPECT_EQ(r.fade, CONFLAG_LIGHT_FADE);
}

TEST_F(ConflagTest, StateRoundTrip) {
    const int32_t id = new_conflag(source_, 0, 1234, 4, 1);
    // These updates move the countdown and the life away from their starting values, so a load
    // that merely left fresh values in place would not pass.
    for (int k = 0; k < 3; ++k) send1(id, getsym("update"));
    FileHandle* out = sfopen(data_path, "fire.txt", "w");
    ASSERT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
    sfclose(out);
    // Made straight from the class and not by new_conflag(), so the values compared below have to
    // come from the file.
    const int32_t copy = new_object(class_conflag);
    FileHandle* in = sfopen(data_path, "fire.txt", "r");
    char name[32];
    // The token at the head of the saved text is read here, because load_state takes over the
    // handle from the place after it.
    sfread_token(in, name, sizeof name);
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    sfclose(in);
    const ConflagData& a = *conflag_data(id);
    const ConflagData& b = *conflag_data(copy);
    EXPECT_EQ(b.interval, a.interval);
    EXPECT_EQ(b.countdown, a.countdown);
    EXPECT_EQ(b.life, a.life);
    EXPECT_EQ(b.fire, 1);
    EXPECT_EQ(send1(id, getsym("video_silent")), 1);
    delete_object(copy);
}

}  // namespace
