// Artillery shells (their hang over the target, the radio call, outside the
// grid, a hit), bombs (spread, steering, fall distance, release test) and
// the saved state of Weapon, Ashell and Bomb.
#include <gtest/gtest.h>

#include "weapons_fixture.h"

namespace weapons_test {
namespace {

// Creates shells with new_ashell and bombs with release_bombs, then steps them by hand: a test
// sets game_time or frame_delta and sends one update message, so each outcome belongs to an exact
// moment. Shells are driven by the clock and compare game_time with their impact time, while bombs
// add up frame_delta. Times are in hundredths of a second. The last test writes each kind of
// object out and reads it into a copy.
class ShellsBombsTest : public WeaponsFixture {};

TEST_F(ShellsBombsTest, ShellDueInThePastHangsFiveSecondsThenBursts) {
    const int32_t target[3] = {0, 0, 200 * M};
    const int32_t id = new_ashell(target, 500, 42, 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(base_data(id)->y, 5000 * M);
    EXPECT_EQ(weapon(id).weapon_index, ROW_ARTY);
    EXPECT_EQ(weapon(id).last, 42);
    EXPECT_EQ(weapon(id).amobile.common.side, 0);
    game_time = 1000;
    send1(id, world_messages.update);
    // The first update past the impact time brings the shell down from 5000 * M in one step. The
    // hang is counted from the impact time and not from this update: 500 + 500 = 1000 is still
    // hanging, 1001 bursts.
    EXPECT_EQ(base_data(id)->y, 5 * M) << "no ground here: 5 m over 0";
    send1(id, world_messages.update);
    EXPECT_FALSE(gone(id));
    game_time = 1001;
    send1(id, world_messages.update);
    EXPECT_TRUE(gone(id));
    EXPECT_EQ(base_data(id)->y, 0);
    EXPECT_EQ(explosions().size(), 2u) << "a ground burst and a blast";
}

TEST_F(ShellsBombsTest, ShellWaitsForItsTimeAndCallsThirtySecondsBefore) {
    const int32_t target[3] = {0, 0, 200 * M};
    const int32_t id = new_ashell(target, 10000, 0, 1);
    // Thirty seconds are 3000, so the limit is 10000 - 3000 = 7000. The comparison is strict: at
    // 7000 the call is still pending, at 7001 it has been made.
    game_time = 7000;
    send1(id, world_messages.update);
    EXPECT_EQ(ashell_data(id)->voice, 1) << "not yet 30 s before";
    game_time = 7001;
    send1(id, world_messages.update);
    EXPECT_EQ(ashell_data(id)->voice, 0) << "called once";
    EXPECT_EQ(base_data(id)->y, 5000 * M) << "still up until its time";
}

TEST_F(ShellsBombsTest, ShellHitsWhatIsUnderItInsideTheGridOnly) {
    for (const int32_t x : {0, -40000 * M}) {
        // The hit recorded in the first pass would otherwise make the second look like a hit
        // outside the grid.
        hits.clear();
        const int32_t victim = target(1, x, 2 * M, 200 * M);
        const int32_t at[3] = {x, 0, 200 * M};
        const int32_t id = new_ashell(at, 0, 0, 0);
        // Impact time 0 plus the hang of 500 is already over at 501, so a single update both
        // lowers the shell and bursts it.
        game_time = 501;
        send1(id, world_messages.update);
        EXPECT_TRUE(gone(id));
        EXPECT_EQ(hits.empty(), x != 0) << "outside the grid the shell meets nothing: " << x;
        if (!hits.empty()) {
            EXPECT_EQ(hits[0].id, victim);
        }
    }
}

TEST_F(ShellsBombsTest, NoArtilleryRowNoShell) {
    // Replaces the weapon table with a single bullet row, leaving no artillery row to find. The
    // caller then gets 0 in place of an object id.
    write("data/weaponry.dat", "1\nA BULLET_WT 1 1 1 TRUE TRUE 0 NO_BLAST SUN_LIT\n");
    read_weaponry();
    const int32_t target[3] = {0, 0, 0};
    EXPECT_EQ(new_ashell(target, 0, 0, 0), 0);
}

TEST_F(ShellsBombsTest, BombSpreadIsOneSided) {
    const int32_t from[3] = {0, 1000 * M, 0};
    const int32_t to[3] = {50 * M, 0, 3000 * M};
    // Spread is added to the aim point as a value from 0 up to, but not including, the spread:
    // 1000 gives 0 to 999 on x and z, never less than the target. A spread of 0 acts like 1, and
    // both hit the aim point exactly.
    for (const int32_t spread : {0, 1, 1000}) {
        // Bombs of the previous pass would be counted again by the class search below.
        kill_all_objects();
        ASSERT_EQ(release_bombs(0, from, to, spread, 8, ROW_BOMB), 8);
        const std::vector<int32_t> bombs = explosions(class_bomb);
        ASSERT_EQ(bombs.size(), 8u);
        for (const int32_t id : bombs) {
            const BombData& b = *bomb_data(id);
            EXPECT_EQ(b.flight_time, 200) << "no bomber: the default";
            EXPECT_GE(b.aim[0], to[0]);
            EXPECT_LT(b.aim[0], to[0] + std::max(spread, 1)) << spread;
            EXPECT_GE(b.aim[2], to[2]);
            EXPECT_LT(b.aim[2], to[2] + std::max(spread, 1)) << spread;
        }
    }
    EXPECT_EQ(release_bombs(0, from, to, 1, 0, ROW_BOMB), 0);
    EXPECT_EQ(release_bombs(0, nullptr, to, 1, 1, ROW_BOMB), 0);
}

TEST_F(ShellsBombsTest, BombSteersOntoItsAimPoint) {
    const int32_t bomber = target(1, 0, 1000 * M, 0);
    mobile_data(bomber)->words[MOBILE_VELOCITY_WORD + 2] = 100;
    const int32_t from[3] = {0, 1000 * M, 0};
    const int32_t to[3] = {100, 0, 2000 * M};
    // A spread of 1 adds nothing to the aim point, which makes the velocities below exact.
    ASSERT_EQ(release_bombs(bomber, from, to, 1, 1, ROW_BOMB), 1);
    const int32_t id = explosions(class_bomb).at(0);
    EXPECT_EQ(bomb_data(id)->flight_time, 2000 * M / 100);
    EXPECT_EQ(weapon(id).amobile.common.side, 1);
    frame_delta = 10;
    send1(id, world_messages.update);
    // The flight time is the distance ahead over the bomber's speed, 20 * M. Steering divides the
    // remaining way by it, so z gets 2000 * M / (20 * M) = 100, the bomber's own speed. Falling
    // adds -1 for each unit of frame_delta, hence -10 after a step of 10.
    const int32_t g = 2000 * M / 100;
    EXPECT_EQ(velocity(id)[0], 100 / g);
    EXPECT_EQ(velocity(id)[2], (2000 * M - 0) / g);
    EXPECT_EQ(velocity(id)[1], -10);
    EXPECT_EQ(bomb_data(id)->elapsed, 10);
}

TEST_F(ShellsBombsTest, FallDistanceAndReleaseTiming) {
    struct Fall {
        int32_t height, speed, distance;
    };
    // Distance grows in steps of 8 times the speed, here 800. Heights below 192, negative ones
    // included, give no step, 192 gives one and 384 two; the count stops at 254, so the largest
    // height cannot overflow the product.
    for (const Fall f : {Fall{63, 100, 0}, Fall{64, 100, 0}, Fall{191, 100, 0}, Fall{192, 100, 800},
                         Fall{384, 100, 1600}, Fall{INT32_MAX, 100, 254 * 8 * 100}, Fall{-5, 100, 0}})
        EXPECT_EQ(bomb_fall_distance(f.height, f.speed), f.distance) << f.height;

    const int32_t bomber = target(1, 0, 2000, 0);
    mobile_data(bomber)->words[MOBILE_VELOCITY_WORD + 2] = 100;
    const int32_t low[3] = {0, 1900, 400};
    // The tolerance of 1000 is wide on purpose: with a height of only 2000 - 1900 = 100, the
    // missing fall time is the one reason left to refuse.
    EXPECT_EQ(check_bomb_release(bomber, low, 1000), 0) << "under 192 units: no fall time";
    base_data(bomber)->y = 192;
    const int32_t below[3] = {0, 0, 400};  // f = 800: due 400 ahead
    EXPECT_EQ(check_bomb_release(bomber, below, 10), 4);
    // 420 is 20 away from the due distance of 400, more than the tolerance of 10. The accepted
    // case returned 400 / 100 = 4.
    const int32_t early[3] = {0, 0, 420};
    EXPECT_EQ(check_bomb_release(bomber, early, 10), 0);
    mobile_data(bomber)->words[MOBILE_VELOCITY_WORD + 2] = 0;
    EXPECT_EQ(check_bomb_release(bomber, below, 1000), 0) << "standing still";
    EXPECT_EQ(check_bomb_release(999999, below, 1000), 0) << "no bomber";
}

TEST_F(ShellsBombsTest, StatesRoundTrip) {
    const int32_t firer = target(1, 0, 0, 0);
    const int32_t shot = launch(firer, Vector{1, 2, 3}, identity_matrix, ROW_ROCKET);
    // Values that a new object would hardly hold by chance, so a field left out of the saved state
    // shows up in the copy.
    weapon(shot).reserved[1] = 77;
    weapon(shot).last = -5;
    const int32_t copy = state_round_trip(shot, class_weapon);
    EXPECT_EQ(weapon(copy).weapon_index, ROW_ROCKET);
    EXPECT_EQ(weapon(copy).lifetime, weapon(shot).lifetime);
    EXPECT_EQ(weapon(copy).firer, firer);
    EXPECT_EQ(weapon(copy).reserved[1], 77);
    EXPECT_EQ(weapon(copy).last, -5);
    EXPECT_EQ(base_data(copy)->z, base_data(shot)->z);

    const int32_t target_at[3] = {7, 0, 9};
    const int32_t shell = new_ashell(target_at, 4321, 12, 1);
    const int32_t shell_copy = state_round_trip(shell, class_ashell);
    EXPECT_EQ(ashell_data(shell_copy)->impact_time, 4321);
    EXPECT_EQ(ashell_data(shell_copy)->weapon.last, 12);
    EXPECT_EQ(ashell_data(shell_copy)->reach, 20480);

    const int32_t from[3] = {0, 1000 * M, 0};
    ASSERT_EQ(release_bombs(0, from, target_at, 1, 1, ROW_BOMB), 1);
    const int32_t bomb = explosions(class_bomb).at(0);
    bomb_data(bomb)->elapsed = 55;
    const int32_t bomb_copy = state_round_trip(bomb, class_bomb);
    EXPECT_EQ(bomb_data(bomb_copy)->aim[0], 7);
    EXPECT_EQ(bomb_data(bomb_copy)->aim[2], 9);
    EXPECT_EQ(bomb_data(bomb_copy)->elapsed, 55);
    EXPECT_EQ(bomb_data(bomb_copy)->flight_time, 200);
    EXPECT_EQ(load_text(bomb_copy, "junk"), 0) << "a broken state is refused";
    // The copies join the fixture's list of objects to clean up.
    for (const int32_t id : {copy, shell_copy, bomb_copy}) loose_.push_back(id);
}

}  // namespace
}  // namespace weapons_test
