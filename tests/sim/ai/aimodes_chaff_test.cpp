// A wingman evading a missile drops chaff to its chaff side when warned,
// and the side flips at random one time in three.
#include <gtest/gtest.h>

#include "sim/ai/aimodes.h"
#include "sim/common/geometry.h"
#include "sim/heli/vortak_fixture.h"

namespace {

using namespace vortak_test;

class WingmanChaffTest : public VortakFixture {
protected:
    // A table index whose value flips the side (or not).
    static int32_t index_where(bool flips) {
        for (int32_t i = 0; i < RANDOM_TABLE_SIZE; ++i)
            if ((random_table[i] % 3 == 0) == flips) return i;
        return 0;
    }
    void evade(int32_t heli) { wingman_mode_table()[AVOID_MISSILE].perform(heli); }
};

TEST_F(WingmanChaffTest, DropsChaffToItsSideWhenWarned) {
    const int32_t heli = make_vortak("Vortak2", ":Type VORTAK 2", 1000 * 1024, 1000 * 1024);
    const int32_t missile = make(mover_, 1000 * 1024, 100 * 1024, 1500 * 1024);
    mobile_data(missile)->words[MOBILE_VELOCITY_WORD + 2] = -500;
    VortakData& v = data(heli);
    EXPECT_EQ(v.wingman.chaff_side, 0) << "left from creation";
    EXPECT_EQ(wingman_record(heli), &v.wingman);
    EXPECT_EQ(wingman_record(missile), nullptr);
    ai_widget_data(heli)->params.incoming_missile = missile;
    const int32_t x = base_data(heli)->x;

    evade(heli);
    EXPECT_EQ(v.chaff_left, 15) << "no warning, no chaff";

    struct Step {
        bool flips;
        int32_t side_before, side_after;
        bool left;
    };
    const Step steps[] = {{false, 0, 0, true}, {true, 0, 1, true}, {false, 1, 1, false}, {true, 1, 0, false}};
    int32_t slot = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(slot);
        ASSERT_EQ(v.wingman.chaff_side, s.side_before);
        v.incoming_warned = 1;
        random_table_index = index_where(s.flips);
        evade(heli);
        EXPECT_EQ(v.incoming_warned, 0);
        EXPECT_EQ(v.chaff_left, 14 - slot);
        EXPECT_EQ(v.chaff[slot].state, 1);
        EXPECT_EQ(v.chaff[slot].x < x, s.left);
        EXPECT_EQ(v.wingman.chaff_side, s.side_after);
        ++slot;
    }

    // The missile gone: no chaff, whatever the warning.
    v.incoming_warned = 1;
    ai_widget_data(heli)->params.incoming_missile = 0;
    evade(heli);
    EXPECT_EQ(v.chaff_left, 15 - slot);
    EXPECT_EQ(v.incoming_warned, 1);
}

}  // namespace
