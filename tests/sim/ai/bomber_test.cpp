// The air strike's bomber: alternating profiles, the start point, the two
// runs of each profile ending in the mission's report, being shot down and
// the saved state.
#include "aircraft_fixture.h"

#include <cmath>
#include <set>

#include "sim/ai/ai_placeholder.h"
#include "sim/missions/mission_placeholder.h"

namespace {

using namespace aircraft_test;

// Each case makes bombers for one fixed target through new_bomber or new_air_strike, then drives
// them with messages such as update, vk_hit, save_state and load_state. The outcome is read from
// the bomber's own data, the bomb_runs_completed counter and the placeholder log. The base is
// passed through the symbol bomber_base, which must be set before the bomber is made and is put
// back to zero afterwards. Only the full flight steps the clock, by hand after each update.
class BomberTest : public AircraftFixture {
protected:
    void SetUp() override {
        AircraftFixture::SetUp();
        bomb_runs_completed = 0;
        // The flight loop adds this to mission_clock each frame, so its limit of 20000 frames
        // covers 100000 clock units.
        frame_delta = 5;
    }
    static BomberData& bomber(int32_t id) { return *bomber_data(id); }
    // With position 0, rfind can match only at the start, so an entry holding the text further on
    // is not counted.
    int count_calls(const std::string& prefix) {
        const auto& log = placeholder_calls();
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    // x and z are equal, so the bases used below at the origin and at 2 km, 2 km both give a
    // diagonal approach.
    const int32_t target_[3] = {12 * KM, 0, 12 * KM};
};

TEST_F(BomberTest, StrikesAlternateTheProfilesStartingLevel) {
    const int32_t expected[] = {0, 1, 0, 1};
    // Four strikes show the profile going back to 0 after 1, which two could not.
    for (const int32_t profile : expected) {
        const int32_t id = new_air_strike(target_, 0);
        ASSERT_NE(id, 0);
        EXPECT_EQ(bomber(id).profile, profile);
        EXPECT_EQ(last_ai_aircraft(), id);
        EXPECT_EQ(last_bomber(), id);
    }
    EXPECT_STREQ(bomb_profiles[0].name, "Std");
    EXPECT_STREQ(bomb_profiles[1].name, "Wsl");
    // Only 0 and 1 name a profile; a number on either side of that range gives id 0.
    EXPECT_EQ(new_bomber(2, target_, 0), 0);
    EXPECT_EQ(new_bomber(-1, target_, 0), 0);
}

TEST_F(BomberTest, TheStartLiesOnTheLineFromTheBaseAtTheTimesDistance) {
    struct Case {
        const char* what;
        bool base;
        int32_t base_x, base_z;
        int32_t time;
        int32_t profile;
        double distance;  // from the target, before the random offsets
    };
    // In the second row 3000 time units give 6000000, or 2000 a unit. At that rate the third row's
    // 10 would give 20000, so the minimum of 1800000 applies.
    const Case cases[] = {
        {"no base, default distance", false, 0, 0, 0, 0, 10240000},
        {"base to the south-west, 30 s out", true, 2 * KM, 2 * KM, 3000, 0, 6000000},
        {"a short time is raised to the arrival distance", true, 2 * KM, 2 * KM, 10, 1, 1800000},
    };
    for (const Case& c : cases) {
        int32_t base = 0;
        if (c.base) {
            base = make(class_a_mobile, c.base_x, 0, c.base_z);
            getsym("bomber_base")->value = make_object_value(base);
        }
        const int32_t id = new_bomber(c.profile, target_, c.time);
        ASSERT_NE(id, 0) << c.what;
        const BaseData* at = base_data(id);
        // Without a base the line runs from the origin. For the first row each axis goes back
        // 10240000 x 0.7071, about 7240773, from the target.
        const double dx = target_[0] - c.base_x, dz = target_[2] - c.base_z;
        const double len = std::hypot(dx, dz);
        const double ex = target_[0] - dx / len * c.distance, ez = target_[2] - dz / len * c.distance;
        // The tolerance is the largest random offset on one axis, 102400, plus 2 for rounding.
        EXPECT_NEAR(at->x, ex, 102400 + 2) << c.what;
        EXPECT_NEAR(at->z, ez, 102400 + 2) << c.what;
        EXPECT_GE(at->x, ex - 2) << c.what;  // offsets only add
        EXPECT_EQ(at->y, bomb_profiles[static_cast<size_t>(c.profile)].cruise_height) << c.what;
        // The exit matches the start with its random offset included, not the point computed
        // above.
        EXPECT_EQ(bomber(id).exit[0], at->x);
        EXPECT_EQ(bomber(id).mission_state, BOMBER_TRAVEL);
        EXPECT_EQ(bomber(id).runs_left, 2);
        EXPECT_EQ(common_record(id)->side, 2);
        EXPECT_EQ(common_record(id)->type, 8);
        // The symbol is cleared along with the base, so the next row cannot start from a deleted
        // object.
        if (base != 0) {
            getsym("bomber_base")->value = make_int_value(0);
            delete_object(base);
        }
    }
}

TEST_F(BomberTest, ATargetOnTheBaseItselfTakesHeadingZero) {
    // Base and target coincide, so the line between them has no length and gives no direction.
    const int32_t base = make(class_a_mobile, target_[0], 0, target_[2]);
    getsym("bomber_base")->value = make_object_value(base);
    const int32_t id = new_bomber(0, target_, 0);
    EXPECT_EQ(bomber(id).heading, 0);
    EXPECT_LT(base_data(id)->z, target_[2]);  // comes in along +z
    getsym("bomber_base")->value = make_int_value(0);
}

TEST_F(BomberTest, EachProfileMakesTwoRunsDropsAndReportsOnce) {
    for (const int32_t profile : {0, 1}) {
        bomb_runs_completed = 0;
        const int32_t id = new_bomber(profile, target_, 0);
        std::set<int32_t> states;
        // runs_seen keeps the lowest runs_left seen, from the 2 a new bomber has; ending at 0
        // shows both runs were used up.
        int runs_seen = 2, frames = 0;
        while (!gone(id) && frames < 20000) {
            send1(id, getsym("update"));
            mission_clock += frame_delta;
            ++clock_frames;
            ++frames;
            // The update may have removed the bomber, and its data can be read only while it
            // exists.
            if (!gone(id)) {
                states.insert(bomber(id).attack_state);
                runs_seen = std::min(runs_seen, bomber(id).runs_left);
            }
        }
        EXPECT_TRUE(gone(id)) << profile;
        EXPECT_EQ(bomb_runs_completed, 1) << profile;
        EXPECT_EQ(runs_seen, 0) << profile;
        // Bombs are counted before kill_all_objects clears them for the next profile.
        EXPECT_GT(count_class(class_bomb), 0) << profile;
        if (profile == 1) {
            for (const int32_t s : {1, 2, 4, 5}) EXPECT_TRUE(states.count(s)) << "Wsl state " << s;
        }
        kill_all_objects();
    }
}

TEST_F(BomberTest, AShotDownBomberIsRecordedOnceAndNeverReports) {
    const int32_t id = new_bomber(0, target_, 0);
    const int32_t attacker = target(1, 0, 0, 0);
    // Two hits of 60 bring it down: the first is answered 0, the second 1. A third, on a bomber
    // already gone, is answered 0 and adds no second kill record.
    EXPECT_EQ(send4(id, getsym("vk_hit"), attacker, 60, 0), 0);
    EXPECT_EQ(send4(id, getsym("vk_hit"), attacker, 60, 0), 1);
    EXPECT_TRUE(gone(id));
    EXPECT_EQ(send4(id, getsym("vk_hit"), attacker, 60, 0), 0);  // already going
    EXPECT_EQ(count_calls("record_kill " + std::to_string(id)), 1);
    // Clearing the world first means a report made on removal would also show in the counter.
    kill_all_objects();
    EXPECT_EQ(bomb_runs_completed, 0);
    EXPECT_EQ(last_ai_aircraft(), 0);
}

TEST_F(BomberTest, TheSavedStateComesBackAndABadOneIsRefused) {
    const int32_t id = new_bomber(1, target_, 0);
    BomberData& b = bomber(id);
    b.attack_state = 4, b.state_time = 33, b.runs_left = 1, b.bombs = 96, b.mission_state = BOMBER_ATTACK;
    b.pitch = 100, b.heading = -2000, b.bank = 300;
    FileHandle* out = sfopen(data_path, "bomber.sav", "w");
    ASSERT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
    sfclose(out);
    // The copy starts with profile 0 and two runs left, so the 1 and 1 read back below must come
    // from the file.
    const int32_t copy = new_bomber(0, target_, 0);
    FileHandle* in = sfopen(data_path, "bomber.sav", "r");
    char class_name[32];
    // The class name comes first in the saved text and is read here, before load_state takes the
    // rest.
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
    ASSERT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    sfclose(in);
    const BomberData& c = bomber(copy);
    EXPECT_EQ(c.profile, 1);
    EXPECT_EQ(c.attack_state, 4);
    EXPECT_EQ(c.state_time, 33);
    EXPECT_EQ(c.runs_left, 1);
    EXPECT_EQ(c.bombs, 96);
    EXPECT_EQ(c.heading, -2000);
    EXPECT_EQ(c.exit[2], b.exit[2]);
    EXPECT_EQ(c.target[0], target_[0]);

    b.mission_state = 7;  // no such state: refused on loading, fatal in flight
    out = sfopen(data_path, "bad.sav", "w");
    send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    in = sfopen(data_path, "bad.sav", "r");
    sfread_token(in, class_name, sizeof class_name);
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0);
    sfclose(in);
    // EXPECT_EXIT runs the update in a child process, so the fatal exit does not end the test run.
    // The original bomber still holds state 7.
    EXPECT_EXIT(send1(id, getsym("update")), fatal_exit, "BOMBER [0-9]+ bad mission 7");
}

}  // namespace
