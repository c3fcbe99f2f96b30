// Flares: falling and burning out (owners told), colour by age, lights for
// the nearest flares within the budget's shares, the decoy test, and the
// emitters' launches and removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "rocket_fixture.h"

namespace weapons_test {
namespace {

// Launches flares and signal emitters, steps the shared flare object one hundredth of a second at
// a time, and reads the resulting records, lights and messages. update_flares() raises the clock
// before it sends the update, so anything stamped in that update carries the new game_time. A
// flare that ends reports to its owner through the flare_info method, which here appends to a list
// that outlives a single test and is therefore cleared in SetUp. Flares are found again by serial,
// since their records disappear when they burn out or land.
std::vector<std::pair<int32_t, int32_t>> told;  // (owner, serial) of flare_info
intptr_t record_flare_info(int32_t id, intptr_t serial, intptr_t, intptr_t, intptr_t) {
    told.emplace_back(id, static_cast<int32_t>(serial));
    return 0;
}

class FlareTest : public RocketFixture {
protected:
    void SetUp() override {
        RocketFixture::SetUp();
        // The method has to be on the target class, because the owners made from it are the
        // objects that flares report to.
        declare_method(target_, "flare_info", 4, record_flare_info);
        told.clear();
        owner_ = target(1, 0, 0, 0);
        // One test overwrites this global setting, so TearDown needs the earlier value.
        saved_budget_ = render_switches.flare_particles;
    }
    void TearDown() override {
        render_switches.flare_particles = saved_budget_;
        RocketFixture::TearDown();
    }
    static void update_flares(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++game_time;
            send1(flare_object(), getsym("update"));
        }
    }
    // Returns nullptr when there is no list or the serial is gone. The pointer goes into the live
    // list, so look it up again after each update instead of keeping it.
    static const FlareRecord* flare(int32_t serial) {
        const auto* list = flare_records();
        if (list == nullptr) return nullptr;
        const auto it = std::find_if(list->begin(), list->end(), [&](const FlareRecord& f) { return f.serial == serial; });
        return it != list->end() ? &*it : nullptr;
    }
    int32_t owner_ = 0;
    int32_t saved_budget_ = 0;
};

TEST_F(FlareTest, DecoyFallsToItsLimitAndBurnsOutOrLands) {
    struct Case {
        const char* label;
        int32_t height;
        int death_frame;  // the update that removes it
    } const cases[] = {
        // 400 cs of life: still there after 400 updates.
        {"high", 1024000, 401},
        // 1 + 2 + ... + 175 = 15400 units below 20 m is under the 5 m margin.
        {"low", 20480, 176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        told.clear();
        const int32_t position[3] = {51200, c.height, 51200};
        const int32_t still[3] = {0, 0, 0};
        const int32_t serial = new_flare(owner_, position, still, FLARE_DECOY, 0);
        ASSERT_NE(serial, 0);
        for (int frame = 1; frame < c.death_frame; ++frame) {
            update_flares();
            ASSERT_NE(flare(serial), nullptr) << frame;
            EXPECT_EQ(flare(serial)->velocity[1], std::max(-frame, FLARE_FALL_LIMIT));
        }
        EXPECT_TRUE(told.empty());
        update_flares();
        EXPECT_EQ(flare(serial), nullptr);
        EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{owner_, serial}}));
    }
    // An illumination flare keeps its speed (no gravity) but not beyond the limit.
    const int32_t high[3] = {51200, 1024000, 51200};
    // The faster flare is held to -300 from the first update, so five updates take it down 1500
    // units and not 2500.
    const int32_t slow[3] = {0, -100, 0}, fast[3] = {0, -500, 0};
    const int32_t a = new_flare(owner_, high, slow, FLARE_ILLUMINATION, 0);
    const int32_t b = new_flare(owner_, high, fast, FLARE_ILLUMINATION, 0);
    update_flares(5);
    EXPECT_EQ(flare(a)->velocity[1], -100);
    EXPECT_EQ(flare(b)->velocity[1], -300);
    EXPECT_EQ(flare(b)->position[1], 1024000 - 5 * 300);
    EXPECT_EQ(new_flare(owner_, high, slow, 2, 0), 0) << "no type 2";
}

TEST_F(FlareTest, ColourByAge) {
    struct Case {
        int32_t type, age, sensor;
        // While igniting, a decoy dims from full brightness by a tenth per hundredth of a second:
        // at age 9 the red is 255 / 10 = 25, or 0x19, and at age 10 it is full again. That dimming
        // leaves the top byte at 0xFF. The final fade scales all four bytes: at age 351 there are
        // 49 of 50 steps left, so 255 becomes 249, or 0xF9, and 60 becomes 58, or 0x3A.
        uint32_t colour;
    } const cases[] = {
        {FLARE_DECOY, 0, 0, 0xFFFF3C00u},   {FLARE_DECOY, 9, 0, 0xFF190600u},  // a tenth while igniting
        {FLARE_DECOY, 10, 0, 0xFFFF3C00u},  {FLARE_DECOY, 350, 0, 0xFFFF3C00u},
        {FLARE_DECOY, 351, 0, 0xF9F93A00u}, {FLARE_DECOY, 400, 0, 0x00000000u},  // fades to black
        {FLARE_DECOY, 0, 1, 0xFF00FF00u},   {FLARE_DECOY, 5, 1, 0xFF007F00u},    // green in the sensor view
        {FLARE_ILLUMINATION, 25, 0, 0xFF7F7F7Fu}, {FLARE_ILLUMINATION, 2000, 0, 0xFFFFFFFFu},
        {FLARE_ILLUMINATION, 2500, 0, 0x7F7F7F7Fu},
    };
    for (const Case& c : cases) {
        FlareRecord f{};
        f.type = c.type;
        // A record stores the life that is left, not its age, so the age in the table has to be
        // converted.
        f.remaining = FLARE_TYPES[c.type].life - c.age;
        EXPECT_EQ(flare_base_colour(f, c.sensor), c.colour) << c.type << " at " << c.age;
    }
}

TEST_F(FlareTest, LightsGoToTheNearestWithinEachTypesShare) {
    struct Spot {
        int32_t type, metres;
    };
    // The distances are all different, so a lit flare can be recognised later by its distance
    // alone. They are also out of order, so taking flares in launch order would give the wrong
    // set.
    const Spot spots[] = {{1, 300}, {0, 250}, {1, 100}, {0, 150}, {1, 200}, {0, 6000}};
    struct Case {
        int32_t budget;
        std::set<int32_t> lit;  // metres out of the flares given lights
    } const cases[] = {
        {3, {100, 200, 150}},  // two of type 1, one of type 0
        {1, {100}},            // type 1 first
        {0, {}},
        {10, {100, 200, 300, 150, 250}},  // none beyond 5000 m
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        render_switches.flare_particles = c.budget;
        std::vector<int32_t> serials;
        for (const Spot& s : spots) {
            const int32_t at[3] = {0, 512000, s.metres * M};
            const int32_t still[3] = {};
            serials.push_back(new_flare(owner_, at, still, s.type, 0));
        }
        update_flares();
        std::set<int32_t> lit;
        // The flares have no sideways speed, so a light's z divided by M gives back the metres in
        // the table.
        for (int i = 0; i < light_count(); ++i) lit.insert(light_at(i)->position.z / M);
        EXPECT_EQ(lit, c.lit);
        EXPECT_EQ(static_cast<int>(flare_lights()->size()), light_count());
        // A copy, not a reference, because the next update works on the list itself and a
        // reference would compare it with itself.
        const std::vector<int> handles = *flare_lights();
        update_flares();
        EXPECT_EQ(*flare_lights(), handles) << "the handles are kept";
        // Burnt out: the lights go with them.
        update_flares(3000);
        // No light may be left over, as the next budget's count starts from here.
        EXPECT_EQ(light_count(), 0);
    }
}

TEST_F(FlareTest, DecoyOnlyInTheFirstSecondMostOfTheTime) {
    const int32_t at[3] = {51200, 1024000, 51200};
    const int32_t still[3] = {};
    const int32_t serial = new_flare(owner_, at, still, FLARE_DECOY, 0);
    int32_t out[3] = {};
    int taken = 0;
    // Even a fresh flare is refused now and then at random, so the test checks a range: more than
    // 900 of 1000 calls, but not all of them. Asking does not use the flare up.
    for (int i = 0; i < 1000; ++i) taken += get_flare_decoy_pos(serial, out);
    EXPECT_GT(taken, 900);
    EXPECT_LT(taken, 1000);
    EXPECT_EQ((Vector{out[0], out[1], out[2]}), (Vector{51200, 1024000, 51200}));
    update_flares(99);
    taken = 0;
    // At more than nine successes in ten, twenty tries are ample to get one, so chance does not
    // fail this check.
    for (int i = 0; i < 20; ++i) taken += get_flare_decoy_pos(serial, out);
    EXPECT_GT(taken, 0) << "at 99 cs";
    update_flares();
    taken = 0;
    for (int i = 0; i < 50; ++i) taken += get_flare_decoy_pos(serial, out);
    EXPECT_EQ(taken, 0) << "at 100 cs";
    EXPECT_EQ(get_flare_decoy_pos(serial, nullptr), 0);
    EXPECT_EQ(get_flare_decoy_pos(serial + 1, out), 0);
}

TEST_F(FlareTest, EmitterFiresWhenTheViewerIsNearThenEveryInterval) {
    const int32_t far_away[3] = {5000 * M, 0, 0};
    ASSERT_EQ(new_signal_flare(owner_, far_away, 1000, 0, 0), 0) << "no flare yet: the counter";
    view_state.viewer_position = Vector{};
    update_flares(50);
    EXPECT_TRUE(flare_records()->empty()) << "4000 m and more: waits";
    // The emitter is at 5000 m, so moving the viewer to 4500 m leaves 500 m between them and the
    // next update launches.
    view_state.viewer_position = Vector{4500 * M, 0, 0};
    update_flares();
    ASSERT_EQ(flare_records()->size(), 1u);
    // This reference points into the live list, so it is read before the next update can change
    // that list.
    const FlareRecord& f = flare_records()->front();
    EXPECT_EQ(f.type, FLARE_ILLUMINATION);
    EXPECT_EQ(f.position[0], 5000 * M);
    EXPECT_EQ(f.position[1], EMITTER_HEIGHT - 100);  // 300 m over the ground, one frame down
    EXPECT_EQ(flare_emitters()->front().last_launch, game_time);
    // After 1000 updates the time since the launch equals the interval, which is not yet enough.
    // It must be exceeded, so the second flare comes with update 1001.
    update_flares(1000);
    EXPECT_EQ(flare_records()->size(), 1u);
    update_flares();
    EXPECT_EQ(flare_records()->size(), 2u) << "1001 cs after the first";
}

TEST_F(FlareTest, EmitterOfAGoneOwnerIsDroppedAndEndsThePass) {
    const int32_t other = target(1, 0, 0, 0);
    const int32_t at[3] = {0, 0, 0};
    // The order matters: the emitter whose owner is deleted comes first, so dropping it ends the
    // pass before the second emitter gets its turn.
    new_signal_flare(owner_, at, 10, 0, 0);
    new_signal_flare(other, at, 10, 0, 0);
    delete_object(owner_);
    update_flares();
    EXPECT_EQ(flare_emitters()->size(), 1u);
    EXPECT_TRUE(flare_records()->empty()) << "the other emitter waits a frame";
    update_flares();
    EXPECT_EQ(flare_records()->size(), 1u);
    EXPECT_EQ(flare_records()->front().owner, other);
}

}  // namespace
}  // namespace weapons_test
