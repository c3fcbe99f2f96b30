// The weapon system's loads, stations and messages: arming, weapon and
// burst selection, lock timing, the AI's questions, wing losses, rearming
// and the snapshot.
#include <gtest/gtest.h>

#include <algorithm>

#include "vrtkwpns_fixture.h"

namespace {

using namespace vrtkwpns_test;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class VrtkwpnsTest : public VrtkwpnsFixture {};

// Short names that keep the table of loads below readable.
constexpr int32_t R = WPN_MISSILE, P = WPN_ROCKETS;

// Every load, and load 2 under each head-to-head setting: the pylons'
// kinds and counts, the wing-tip rails, the totals (equal to the
// capacities) and the gun station.
TEST_F(VrtkwpnsTest, LoadsAndHeadToHeadSettingsArmTheStations) {
    // `kinds` and `counts` describe stations 1 to 4, and `rail` is the count on each of stations 0
    // and 5. Load 2 thus totals 4 + 4 = 8 missiles, 19 + 19 = 38 rockets and 2 * 1 = 2 air-to-air
    // missiles.
    struct Case {
        int32_t load, setting;
        int32_t kinds[4], counts[4];
        int32_t rail;
        int32_t totals[WPN_COUNT];  // gun, rockets, missiles, air-to-air
    } const cases[] = {
        {0, 0, {R, R, R, R}, {4, 4, 4, 4}, 1, {1200, 0, 16, 2}},
        {1, 0, {P, P, P, P}, {19, 19, 19, 19}, 1, {1200, 76, 0, 2}},
        {2, 0, {R, P, P, R}, {4, 19, 19, 4}, 1, {1200, 38, 8, 2}},
        {3, 0, {R, R, R, R}, {0, 0, 0, 0}, 0, {1200, 0, 0, 0}},
        {4, 0, {P, P, P, P}, {19, 19, 19, 19}, 0, {1200, 76, 0, 0}},
        {5, 0, {R, R, R, R}, {4, 4, 4, 4}, 0, {1200, 0, 16, 0}},
        {6, 0, {R, R, R, R}, {0, 0, 0, 0}, 1, {0, 0, 0, 0}},
        {2, 2, {R, P, P, R}, {4, 19, 19, 4}, 0, {1200, 38, 8, 0}},
        {2, 3, {R, R, R, R}, {4, 4, 4, 4}, 1, {1200, 0, 16, 2}},
        {2, 4, {P, P, P, P}, {19, 19, 19, 19}, 1, {1200, 76, 0, 2}},
        {2, 5, {P, P, P, P}, {0, 0, 0, 0}, 2, {1200, 0, 0, 4}},
        {2, 6, {R, R, R, R}, {4, 4, 4, 4}, 0, {1200, 0, 16, 0}},
        {2, 7, {P, P, P, P}, {19, 19, 19, 19}, 0, {1200, 76, 0, 0}},
        {5, 2, {R, P, P, R}, {4, 19, 19, 4}, 0, {1200, 0, 16, 0}},
        {2, 8, {R, P, P, R}, {4, 19, 19, 4}, 1, {1200, 38, 8, 2}},
    };
    // One helicopter goes through all the rows, so each arming must also overwrite whatever the
    // row before left on the stations.
    const int32_t heli = armed(0);
    for (const Case& c : cases) {
        const std::string name = "load " + std::to_string(c.load) + " setting " + std::to_string(c.setting);
        // Rows with setting 0 run outside a network game; the others raise the flag so that the
        // setting can apply.
        network_game_flag = c.setting != 0 ? 1 : 0;
        network_game_kind = 1;
        network_weapon_setting = c.setting;
        ask(heli, "initarm", c.load, 0);
        const VrtkwpnsData& w = weapons(heli);
        // The table's pylon 0 is station 1, because station 0 is a wing-tip rail.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(w.stations[i + 1].kind, c.kinds[i]) << name << " station " << i + 1;
            EXPECT_EQ(w.stations[i + 1].count, c.counts[i]) << name << " station " << i + 1;
        }
        for (int s : {0, 5}) {
            EXPECT_EQ(w.stations[s].kind, WPN_AIR) << name;
            EXPECT_EQ(w.stations[s].count, c.rail) << name;
        }
        // The totals are checked on their own, not summed from the stations: load 6 has rails with
        // one store each but totals of 0, and load 5 under setting 2 keeps 16 missiles and no
        // rockets over mixed pylons.
        for (int k = 0; k < WPN_COUNT; ++k) {
            EXPECT_EQ(w.loaded[k], c.totals[k]) << name << " weapon " << k;
            EXPECT_EQ(w.capacity[k], c.totals[k]) << name << " weapon " << k;
        }
        EXPECT_EQ(w.stations[VRTK_GUN_STATION].count, c.totals[WPN_GUN]) << name;
        // Arming has to leave the gun selected, even for load 6, where the gun is empty.
        EXPECT_EQ(w.current, WPN_GUN) << name;
    }
}

TEST_F(VrtkwpnsTest, ArmingDrawsTheStoresAndRefusesAnUnknownLoad) {
    const int32_t heli = armed(2);
    // armed() has already drawn the stores once, so the log is emptied to count only the second
    // arming.
    widget_calls.clear();
    ask(heli, "initarm", 2, 0);
    // Rails (parts 14, 15), racks (12, 13) and pods (10, 11) all shown.
    std::vector<std::string> drawn = store_drawings();
    // The drawing order is not part of the check. All part numbers have two digits, so sorting the
    // text also sorts by number.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"10 1", "11 1", "12 1", "13 1", "14 1", "15 1"}));
    widget_calls.clear();
    ask(heli, "initarm", 3, 0);
    drawn = store_drawings();
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"10 0", "11 0", "12 0", "13 0", "14 0", "15 0"}));
    // Loads run from 0 to 6, so 7 is the first one refused. EXPECT_EXIT runs the statement in a
    // child process, so the fatal exit does not end the test itself.
    EXPECT_EXIT(ask(heli, "initarm", 7, 0), fatal_exit, "vrtkwpns initarm: bad wpn load <7>");
    // Weapon 4 equals WPN_COUNT, the first number past the four weapons.
    EXPECT_EXIT(ask(heli, "wpn_damaged", 4), fatal_exit, "set_damaged_wpn: duff wpn type <4>");
}

// The next weapon with stores, wrapping round; with nothing loaded the gun.
TEST_F(VrtkwpnsTest, WeaponCycleSkipsEmptyWeapons) {
    // The search starts after `current` and comes back to it last. From rockets with {1200, 0, 8,
    // 0} it stops at 2; from the missile with {0, 0, 8, 0} it passes 3, 0 and 1 and stays at 2.
    struct Case {
        const char* name;
        int32_t loaded[WPN_COUNT];
        int32_t current, expected, voice;
    } const cases[] = {
        {"only the gun", {1200, 0, 0, 0}, 0, 0, 37},
        {"nothing at all, from the missile", {0, 0, 0, 0}, 2, 0, 37},
        {"gun to rockets", {1200, 76, 0, 0}, 0, 1, 38},
        {"rockets to missiles past nothing", {1200, 0, 8, 0}, 1, 2, 39},
        {"air-to-air wraps to the gun", {5, 76, 0, 2}, 3, 0, 37},
        {"only the current missile", {0, 0, 8, 0}, 2, 2, 39},
        {"to air-to-air", {0, 0, 0, 2}, 0, 3, 41},
    };
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    for (const Case& c : cases) {
        // Only the totals are changed while the stations keep load 2, so the choice is shown to
        // depend on `loaded` and not on the station counts.
        std::copy(std::begin(c.loaded), std::end(c.loaded), w.loaded);
        w.current = c.current;
        // Nonzero values are planted so that the zeros checked below prove that changing weapon
        // stops a running burst.
        w.firing = w.shots_left = 7;
        // The queue is emptied so that a call left by the row before cannot satisfy this row's
        // check.
        flush_voice_messages();
        EXPECT_EQ(ask(heli, "w_cycle"), c.expected) << c.name;
        EXPECT_EQ(w.current, c.expected) << c.name;
        EXPECT_EQ(w.firing, 0) << c.name;
        EXPECT_EQ(w.shots_left, 0) << c.name;
        EXPECT_TRUE(voiced(c.voice, 1, 0)) << c.name;
    }
}

// Burst positions step and wrap, skipping the unused ones; each position
// has its call.
TEST_F(VrtkwpnsTest, BurstCyclingWrapsAndSkips) {
    // The weapons share one list of positions. The gun uses 0 to 4, so stepping up from 4 goes to
    // 0 past 5 and 6; rockets also use 5 and 6, so stepping down from 0 lands on 6. A burst of -1
    // stands for ALL.
    struct Case {
        const char* name;
        int32_t weapon, from, step, position, burst, voice;
    } const cases[] = {
        {"gun: ALL wraps to 10", WPN_GUN, 4, 1, 0, 10, 42},
        {"gun: 10 back to ALL", WPN_GUN, 0, -1, 4, -1, 46},
        {"gun: 50 to 100", WPN_GUN, 2, 1, 3, 100, 45},
        {"rockets: ALL to 1", WPN_ROCKETS, 4, 1, 5, 1, 47},
        {"rockets: 2 wraps to 4", WPN_ROCKETS, 6, 1, 0, 4, 49},
        {"rockets: 4 back to 2", WPN_ROCKETS, 0, -1, 6, 2, 48},
        {"missile stays at 1", WPN_MISSILE, 0, 1, 0, 1, 0},
        {"air-to-air stays at 1", WPN_AIR, 0, -1, 0, 1, 0},
    };
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    for (const Case& c : cases) {
        w.current = c.weapon;
        // Only the position is set beforehand; the burst size checked below has to come from
        // cycle_burst itself.
        w.burst_index[c.weapon] = c.from;
        flush_voice_messages();
        cycle_burst(data(heli).weapon_system, c.step);
        EXPECT_EQ(w.burst_index[c.weapon], c.position) << c.name;
        EXPECT_EQ(w.burst[c.weapon], c.burst) << c.name;
        // A voice of 0 marks weapons with a fixed burst of 1, for which the queue must stay empty.
        if (c.voice != 0)
            EXPECT_TRUE(voiced(c.voice, 1, 0)) << c.name;
        else
            EXPECT_EQ(voice_queue_length(), 0) << c.name;
    }
}

TEST_F(VrtkwpnsTest, LockModeToggleAndFireWeaponStartABurst) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    // The toggle takes no helicopter id, yet it has to change this helicopter's weapon system.
    toggle_lobl_mode();
    EXPECT_EQ(w.loal, 1);
    EXPECT_TRUE(voiced(40, 1, 0));
    toggle_lobl_mode();
    EXPECT_EQ(w.loal, 0);
    // Switching back speaks call 39, the same one w_cycle uses on selecting the missile.
    EXPECT_TRUE(voiced(39, 1, 0));
    // Position 2 in the gun's list is 50 rounds, which is the count the burst below starts with.
    w.burst_index[WPN_GUN] = 2;
    // An accepted fire_weapon answers the weapon system's id, a refused one 0.
    EXPECT_EQ(ask(heli, "fire_weapon"), data(heli).weapon_system);
    EXPECT_EQ(w.shots_left, 50);
    EXPECT_EQ(w.firing, 1);
    w.shots_left = 3;  // a running burst keeps its count
    EXPECT_EQ(ask(heli, "fire_weapon"), data(heli).weapon_system);
    EXPECT_EQ(w.shots_left, 3);
    // The burst is ended first, so that the refusal below can come only from the tutorial's ban
    // and not from a burst still running.
    w.firing = 0;
    tutorial_running = 1;
    // The last argument is the action: 0 bars the weapon, 1 allows it and 2 asks for its state. A
    // barred weapon refuses to fire and also answers 0 to can_you_fire_me.
    ask(heli, "tutor_enable", WPN_GUN, 0);
    EXPECT_EQ(ask(heli, "fire_weapon"), 0);
    EXPECT_EQ(ask(heli, "can_you_fire_me", WPN_GUN), 0);
    EXPECT_EQ(ask(heli, "tutor_enable", WPN_GUN, 2), 0);
    EXPECT_EQ(ask(heli, "tutor_enable", WPN_GUN, 1), 1);
    EXPECT_EQ(ask(heli, "tutor_enable", WPN_GUN, 2), 1);
    // Weapon 4 is outside the range, so allowing it answers 0 instead of 1.
    EXPECT_EQ(ask(heli, "tutor_enable", 4, 1), 0);
}

// The helicopter's own messages reach its weapon system.
TEST_F(VrtkwpnsTest, TheHelicopterForwardsItsWeaponMessages) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    // These messages go to the helicopter's own id, not through ask(), so each effect seen in `w`
    // must have been passed on by the helicopter.
    send1(heli, getsym("fire_weapon"));
    EXPECT_EQ(w.firing, 1);
    send1(heli, getsym("w_cycle"));
    EXPECT_EQ(w.current, WPN_ROCKETS);
    EXPECT_EQ(send2(heli, getsym("get_wpn"), 0), WPN_ROCKETS);
    // 7 matches no load's gun total, so the answer must be read from the live count.
    w.loaded[WPN_GUN] = 7;
    EXPECT_EQ(send2(heli, getsym("ammo"), WPN_GUN), 7);
    send1(heli, getsym("rearm"));
    EXPECT_EQ(send2(heli, getsym("ammo"), WPN_GUN), 1200);
    send2(heli, getsym("wpn_damaged"), WPN_AIR);
    EXPECT_EQ(w.damaged[WPN_AIR], 1);
}

// Frames of the same target until the lock, by realism and weapon (one cs
// a frame): missiles lock from 301 (easy) or 601 cs, air-to-air past 200
// or 400; fire-and-forget at once.
TEST_F(VrtkwpnsTest, LockTimingsByRealism) {
    // `unlocked_after` counts the frames that must pass without a lock; the next frame must bring
    // it. Realistic missiles stay unlocked for 600 frames and lock on the 601st, while 0 means the
    // first frame locks.
    struct Case {
        const char* name;
        int32_t realism, weapon, unlocked_after;
    } const cases[] = {
        {"missile easy", GS_EASY, WPN_MISSILE, 300},
        {"missile realistic", GS_REALISTIC, WPN_MISSILE, 600},
        {"missile fire and forget", GS_FIREFORGET, WPN_MISSILE, 0},
        {"air easy", GS_EASY, WPN_AIR, 200},
        {"air realistic", GS_REALISTIC, WPN_AIR, 400},
        {"air fire and forget", GS_FIREFORGET, WPN_AIR, 0},
    };
    // With 1 cs a frame, the number of updates is also the time held on the target.
    frame_delta = 1;
    const int32_t heli = armed(0);
    const int32_t target = target_at(0, 0, 100000);
    VrtkwpnsData& w = weapons(heli);
    for (const Case& c : cases) {
        game_settings[GS_WEAPON_ACCURACY] = c.realism;
        ask(heli, "initarm", 0, 0);
        // Arming selects the gun, so the weapon under test has to be chosen after it.
        w.current = c.weapon;
        w.target = 0;
        for (int i = 0; i < c.unlocked_after; ++i) ask(heli, "update_target", target);
        EXPECT_EQ(w.lock, 0) << c.name;
        ask(heli, "update_target", target);
        EXPECT_EQ(w.lock, 1) << c.name;
        // Without a target the time runs back down and the lock goes.
        ask(heli, "update_target", 0);
        // A single frame without a target is enough to lose a lock that was only just gained.
        EXPECT_EQ(w.lock, 0) << c.name;
    }
}

// The missiles in flight hear of the lock and its loss; one that no longer
// exists leaves the list.
TEST_F(VrtkwpnsTest, LockIsPassedToMissilesAndDeadOnesArePruned) {
    // At 100 cs a frame, six frames make 600 cs, which is not yet past the realistic limit; the
    // seventh makes 700 and locks.
    frame_delta = 100;
    const int32_t heli = armed(0);
    const int32_t target = target_at(0, 0, 100000);
    VrtkwpnsData& w = weapons(heli);
    w.current = WPN_MISSILE;
    const int32_t live = missile(), dead = missile();
    list_append(live, w.missiles);
    list_append(dead, w.missiles);
    // The missile is deleted while its id is still in the list, which leaves the stale entry that
    // update_target has to drop.
    delete_object(dead);
    for (int i = 0; i < 6; ++i) ask(heli, "update_target", target);
    EXPECT_EQ(w.lock, 0);
    // Mode 1 with target 0 tells a missile there is no lock. After the lock the message becomes
    // mode 0 with the target's id.
    EXPECT_EQ(lock_calls.back(), std::to_string(live) + " 1 0");
    EXPECT_EQ(list_count(w.missiles), 1);
    ask(heli, "update_target", target);
    EXPECT_EQ(w.lock, 1);
    EXPECT_EQ(lock_calls.back(), std::to_string(live) + " 0 " + std::to_string(target));
    // The designated-target switch passes the helicopter's target on.
    data(heli).target = target;
    w.modes[3] = 0;
    ask(heli, "change_hfire_mode", target);
    EXPECT_EQ(lock_calls.back(), std::to_string(live) + " 1 0");
}

// can_you_fire_me: the weapon's component below level 2 and a store left.
TEST_F(VrtkwpnsTest, CanFireByDamageAndStores) {
    // `points` is the damage put on `component` before asking. An answer of 2 means the weapon can
    // fire, 0 that it cannot.
    struct Case {
        const char* name;
        int32_t weapon, component, points, loaded, expected;
    } const cases[] = {
        {"gun whole", WPN_GUN, COMP_GUN, 0, 1200, 2},
        {"gun empty", WPN_GUN, COMP_GUN, 0, 0, 0},
        {"rockets", WPN_ROCKETS, COMP_ROCKETS, 0, 38, 2},
        {"missiles", WPN_MISSILE, COMP_HELLFIRE, 0, 8, 2},
        {"air-to-air damaged", WPN_AIR, COMP_STINGER, 1000, 2, 0},
        {"weapon 4", 4, COMP_GUN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each row gets a new helicopter, because damage from one row would otherwise carry over
        // to the next.
        const int32_t heli = armed(2);
        if (c.points != 0) add_kp_to_component(heli, c.component, c.points);
        // `loaded` has only WPN_COUNT entries, so the row for weapon 4 must not write to it.
        if (c.weapon < WPN_COUNT) weapons(heli).loaded[c.weapon] = c.loaded;
        EXPECT_EQ(ask(heli, "can_you_fire_me", c.weapon), c.expected) << c.name;
        // Damage does not change the count: the damaged air-to-air weapon still reports its 2
        // stores although it cannot fire.
        EXPECT_EQ(ask(heli, "ammo", c.weapon), c.weapon < WPN_COUNT ? c.loaded : 0) << c.name;
    }
}

TEST_F(VrtkwpnsTest, ConstraintsPerWeapon) {
    const int32_t heli = armed(0);
    VrtkwpnsData& w = weapons(heli);
    // The targets below are placed at y = 0, so the helicopter is brought level with them and only
    // range and bearing matter.
    base_data(heli)->y = 0;
    w.gun_aim = 1;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_GUN), 1);
    // The limit flag overrides a good aim: `gun_aim` is still 1 here and the gun is refused all
    // the same.
    w.gun_limits = 1;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_GUN), 0);
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_ROCKETS), 0);
    // Nothing else changes between the two rocket checks, so this flag alone decides them.
    w.solution_valid = 1;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_ROCKETS), 1);
    // The missile: the gunner's target held past the designation time,
    // within 3000 m and 20 degrees of the nose.
    const int32_t ahead = target_at(0, 0, 2000 * 1024);
    // Straight ahead, so only the range can refuse it.
    const int32_t far = target_at(0, 0, 3500 * 1024);
    // About 2062 m away and so within range, but roughly 76 degrees off the nose, so only the
    // angle can refuse it.
    const int32_t aside = target_at(2000 * 1024, 0, 500 * 1024);
    gunner_target = ahead;
    // The time must be greater than the limit, not equal to it: 600 fails and 601 passes.
    w.designation_time = 600;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_MISSILE), 0);
    w.designation_time = 601;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_MISSILE), 1);
    game_settings[GS_WEAPON_ACCURACY] = GS_EASY;
    // The easy setting halves the limit to 300 cs, so 301 is already enough.
    w.designation_time = 301;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_MISSILE), 1);
    // The designation time stays at 301, so these refusals come from the target's position alone.
    for (int32_t t : {far, aside}) {
        gunner_target = t;
        EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_MISSILE), 0) << t;
    }
    gunner_target = 0;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_MISSILE), 0);
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_AIR), 0);
    // The air-to-air missile: the gunner's target in the cone, held or not.
    w.designation_time = 0;
    gunner_target = ahead;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_AIR), 1);
    gunner_target = aside;
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_AIR), 0);
    // A weapon number out of range answers 0 here, while wpn_damaged treats one as fatal.
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", 7), 0);
}

// The target type's first and second choices, each when it can fire; else
// the gun. Suitability scores the same choices by the stores left.
TEST_F(VrtkwpnsTest, WeaponForTargetAndSuitability) {
    // Three type numbers whose table rows are filled in for this test: `weapons[0]` is the first
    // choice, `weapons[1]` the second, and -1 means none.
    constexpr int32_t TANK = 60, TRUCK = 61, NONE = 62;
    obj_list_table[TANK].weapons[0] = WPN_MISSILE, obj_list_table[TANK].weapons[1] = WPN_ROCKETS;
    obj_list_table[TRUCK].weapons[0] = WPN_ROCKETS, obj_list_table[TRUCK].weapons[1] = WPN_GUN;
    obj_list_table[NONE].weapons[0] = -1, obj_list_table[NONE].weapons[1] = -1;
    // The first choice weighs 5 and the second 3, and each division drops its remainder. For the
    // truck with 76 rockets, 265/76 = 3 and 120/76 = 1 give 3 + 5 - 1 = 7; the gun adds 3303/1200
    // = 2, plus 3, making 5. The sum is 12.
    struct Case {
        const char* name;
        int32_t load, type, weapon, suitability;
    } const cases[] = {
        // missiles n 16 of 16 (L -2): 19*5/16 + 5 = 10; rockets none.
        {"tank, racks", 0, TANK, WPN_MISSILE, 10},
        // rockets second: 53*3/76 + 3 - 72/76 = 2 + 3.
        {"tank, pods", 1, TANK, WPN_ROCKETS, 5},
        {"tank, nothing", 3, TANK, WPN_GUN, 0},
        // rockets 53*5/76 + 5 - 120/76 = 3 + 4; gun 1101*3/1200 + 3 = 5.
        {"truck, pods", 4, TRUCK, WPN_ROCKETS, 12},
        {"no choices", 1, NONE, WPN_GUN, 0},
    };
    for (const Case& c : cases) {
        const int32_t heli = armed(c.load);
        const int32_t target = target_at(0, 0, 1000, c.type);
        // This message takes the target object's id, while get_wpn_suitability takes only the type
        // number.
        EXPECT_EQ(ask(heli, "get_wpn_for_target", target), c.weapon) << c.name;
        EXPECT_EQ(ask(heli, "get_wpn_suitability", c.type), c.suitability) << c.name;
    }
    // A nearly empty pod set scores nothing; the gun still counts.
    const int32_t heli = armed(1);
    weapons(heli).loaded[WPN_ROCKETS] = 1;
    // The 5 is the gun's share alone, the same as in the "truck, pods" row without its 7 for the
    // rockets.
    EXPECT_EQ(ask(heli, "get_wpn_suitability", TRUCK), 5);
}

// A wing torn off empties its three stations and takes their stores off the
// totals; rearming refills every station and total and redraws them.
TEST_F(VrtkwpnsTest, WingLossAndRearm) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    // Argument 1 empties stations 0 to 2 and argument 0 stations 3 to 5. With load 2 each side
    // carries 1 air-to-air missile, 4 missiles and 19 rockets, which is just what leaves the
    // totals each time.
    ask(heli, "empty_wing_weapons", 1);
    for (int s : {0, 1, 2}) EXPECT_EQ(w.stations[s].count, 0) << s;
    EXPECT_EQ(w.stations[3].count, 19);
    EXPECT_EQ(w.loaded[WPN_AIR], 1);
    EXPECT_EQ(w.loaded[WPN_MISSILE], 4);
    EXPECT_EQ(w.loaded[WPN_ROCKETS], 19);
    ask(heli, "empty_wing_weapons", 0);
    for (int s : {3, 4, 5}) EXPECT_EQ(w.stations[s].count, 0) << s;
    EXPECT_EQ(w.loaded[WPN_AIR], 0);
    EXPECT_EQ(w.loaded[WPN_MISSILE], 0);
    EXPECT_EQ(w.loaded[WPN_ROCKETS], 0);
    // The gun's rounds are held both as a total and on its station, so both are lowered to show
    // that rearming restores each of them.
    w.loaded[WPN_GUN] = w.stations[VRTK_GUN_STATION].count = 3;
    widget_calls.clear();
    ask(heli, "rearm");
    EXPECT_EQ(w.loaded[WPN_GUN], 1200);
    EXPECT_EQ(w.stations[VRTK_GUN_STATION].count, 1200);
    EXPECT_EQ(w.loaded[WPN_MISSILE], 8);
    EXPECT_EQ(w.stations[1].count, 4);
    EXPECT_EQ(w.stations[5].count, 1);
    // Two rails, two racks and two pods are each redrawn once.
    EXPECT_EQ(store_drawings().size(), 6u);
}

// The rack redrawn for n missiles left: (n mod 8) / 2 on rack 10 or 11 by
// odd or even, the outer racks 12 and 13 for the full load-0 set; the
// air-to-air rail 14 + (n mod 2) drawn empty.
TEST_F(VrtkwpnsTest, ReducedStoresRedrawOneRack) {
    // With load 0 and 12 left, (12 mod 8) / 2 = 2 and 12 is even, so outer rack 13 still shows a
    // shape. With 9 left, (9 mod 8) / 2 = 0 and 9 is odd, so rack 12 is drawn empty. From 7 down
    // the inner racks 10 and 11 take over.
    struct Case {
        int32_t load, weapon, left;
        const char* drawn;
    } const cases[] = {
        {2, WPN_MISSILE, 7, "10 1"}, {2, WPN_MISSILE, 2, "11 1"}, {2, WPN_MISSILE, 0, "11 0"},
        {0, WPN_MISSILE, 12, "13 1"}, {0, WPN_MISSILE, 9, "12 0"}, {0, WPN_MISSILE, 5, "10 1"},
        {0, WPN_AIR, 1, "15 0"},      {0, WPN_AIR, 0, "14 0"},
    };
    for (const Case& c : cases) {
        const int32_t heli = armed(c.load);
        // The total is set to what remains after the launch, since reduce_weapons picks the rack
        // from that number.
        weapons(heli).loaded[c.weapon] = c.left;
        widget_calls.clear();
        ask(heli, "reduce_weapons", c.weapon);
        // Comparing with a list of one also proves that no other part was redrawn.
        EXPECT_EQ(store_drawings(), std::vector<std::string>{c.drawn}) << c.load << " " << c.left;
    }
}

// ---- the snapshot

class VrtkwpnsStateTest : public VrtkwpnsFixture {
protected:
    // The file handle travels as a plain message argument, which is why it is cast to an integer;
    // load() does the same.
    void save(int32_t heli) {
        FileHandle* out = sfopen(data_path, "state.txt", "w");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(ask(heli, "save_state", reinterpret_cast<intptr_t>(out)), data(heli).weapon_system);
        sfclose(out);
    }
    intptr_t load(int32_t heli) {
        FileHandle* in = sfopen(data_path, "state.txt", "r");
        char class_name[32];
        // The class name comes first in the file and is read here, because load_state expects the
        // stream to stand just behind it.
        sfread_token(in, class_name, sizeof class_name);
        const intptr_t answer = ask(heli, "load_state", reinterpret_cast<intptr_t>(in));
        sfclose(in);
        return answer;
    }
    // The saved text less its last `lines` lines.
    void cut_lines(int lines) {
        std::string text = test_files::read_file(temp_.path() / "data" / "state.txt");
        // The search starts before the final newline, so it finds the end of the line above and
        // keeps it: "a\nb\n" becomes "a\n". With a single line left nothing is found, and npos + 1
        // is 0, which erases it all.
        for (int i = 0; i < lines; ++i) text.erase(text.rfind('\n', text.size() - 2) + 1);
        write("data/state.txt", text);
    }
};

TEST_F(VrtkwpnsStateTest, StationsCapacitiesAndBurstsSurviveASnapshot) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    w.current = WPN_ROCKETS;
    w.burst[WPN_ROCKETS] = 12;
    w.burst_index[WPN_ROCKETS] = 2;
    // 30 rockets, and 11 on station 2 below, differ from the 38 and 19 of a fresh load, so the
    // check cannot pass on values from arming alone.
    w.loaded[WPN_ROCKETS] = 30;
    w.stations[2].count = 11;
    w.loal = 1;
    w.designation_time = 77;
    save(heli);
    // Load 5 puts missiles on all four pylons, so station 2's kind and the missile capacity of 16
    // must both be replaced by the snapshot.
    const int32_t copy = armed(5, "Vortak2");
    ASSERT_EQ(load(copy), data(copy).weapon_system);
    const VrtkwpnsData& c = weapons(copy);
    EXPECT_EQ(c.current, WPN_ROCKETS);
    EXPECT_EQ(c.burst[WPN_ROCKETS], 12);
    EXPECT_EQ(c.burst_index[WPN_ROCKETS], 2);
    EXPECT_EQ(c.loaded[WPN_ROCKETS], 30);
    EXPECT_EQ(c.stations[2].count, 11);
    EXPECT_EQ(c.stations[2].kind, WPN_ROCKETS);
    EXPECT_EQ(c.capacity[WPN_MISSILE], 8);
    EXPECT_EQ(c.loal, 1);
    EXPECT_EQ(c.designation_time, 77);
    // Rearming after the load refills the racks to their saved capacity.
    ask(copy, "rearm");
    // The refill goes to the capacity of 38, not to the 30 that were loaded when the snapshot was
    // saved.
    EXPECT_EQ(weapons(copy).loaded[WPN_ROCKETS], 38);
    EXPECT_EQ(weapons(copy).stations[1].count, 4);
}

// A snapshot that ends after the original values is rebuilt from its load,
// then given its saved totals; one cut inside the stations is refused.
TEST_F(VrtkwpnsStateTest, OlderAndCutSnapshots) {
    const int32_t heli = armed(2);
    weapons(heli).loaded[WPN_MISSILE] = 5;
    save(heli);
    // The later part of the snapshot has nine lines for each station and two for each weapon;
    // cutting exactly that many leaves the original values whole.
    cut_lines(VRTK_STATIONS * 9 + 2 * WPN_COUNT);
    // Load 4 has rockets on every pylon, so missiles on station 1 can only come from rebuilding
    // the saved load 2.
    const int32_t copy = armed(4, "Vortak2");
    ASSERT_EQ(load(copy), data(copy).weapon_system);
    const VrtkwpnsData& c = weapons(copy);
    EXPECT_EQ(c.load, 2);
    // The saved total of 5 must be applied after the rebuild, which by itself would set 8. The
    // capacity keeps the 8 of the full load.
    EXPECT_EQ(c.loaded[WPN_MISSILE], 5);
    EXPECT_EQ(c.capacity[WPN_MISSILE], 8);
    EXPECT_EQ(c.stations[1].kind, WPN_MISSILE);
    EXPECT_EQ(c.stations[2].count, 19);
    ask(copy, "rearm");
    EXPECT_EQ(weapons(copy).loaded[WPN_MISSILE], 8);

    save(heli);
    // Five lines are too few to remove the later part, so it starts but does not finish, and the
    // load is refused instead of rebuilt.
    cut_lines(5);
    EXPECT_EQ(load(copy), 0);
    save(heli);
    // Three lines more than the later part cuts into the original values themselves, which is
    // refused as well.
    cut_lines(VRTK_STATIONS * 9 + 2 * WPN_COUNT + 3);
    EXPECT_EQ(load(copy), 0);
}

TEST_F(VrtkwpnsStateTest, OutOfRangeValuesAreRefused) {
    const int32_t heli = armed(2);
    const int32_t copy = armed(2, "Vortak2");
    // The unary plus turns each lambda into a plain function pointer; without it each would have
    // its own type and the list could not be looped over.
    for (auto spoil : {+[](VrtkwpnsData& w) { w.current = 9; }, +[](VrtkwpnsData& w) { w.burst_index[0] = 5; },
                       +[](VrtkwpnsData& w) { w.stations[3].kind = -1; }, +[](VrtkwpnsData& w) { w.load = 8; },
                       +[](VrtkwpnsData& w) { w.stations[0].part = 40; }}) {
        // Arming starts each round again from load 2 before the next value is spoiled.
        ask(heli, "initarm", 2, 0);
        spoil(weapons(heli));
        // Saving must still succeed with the bad value in place; the range check belongs to
        // load_state, which answers 0.
        save(heli);
        EXPECT_EQ(load(copy), 0);
    }
}

}  // namespace
