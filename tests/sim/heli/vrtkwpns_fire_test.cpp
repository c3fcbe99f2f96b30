// The weapon system's frame: rounds against the cycle timer, stations,
// the gun turret, the sights, the HUD lines, the rocket solution, missile
// bursts, unlimited stores, payload weights, the lock tone and the
// wingmen's firing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "sim/campaign/campaign_placeholder.h"
#include "sim/heli/hud.h"
#include "vrtkwpns_fixture.h"

namespace {

using namespace vrtkwpns_test;

class VrtkwpnsFireTest : public VrtkwpnsFixture {
protected:
    void SetUp() override {
        VrtkwpnsFixture::SetUp();
        frame_delta = 2;
        placeholder_crew_abilities[0] = placeholder_crew_abilities[1] = placeholder_crew_abilities[2] = 100;
    }
    void TearDown() override {
        game_type = 0;
        set_viewer_object(0);
        VrtkwpnsFixture::TearDown();
    }
    void step(int32_t heli, int frames = 1) {
        for (int i = 0; i < frames; ++i) send1(data(heli).weapon_system, getsym("special_update"));
    }
    // Holds the trigger for `frames` frames, as the helicopter does.
    void hold(int32_t heli, int frames) {
        for (int i = 0; i < frames; ++i) {
            ask(heli, "fire_weapon");
            step(heli);
        }
    }
    std::string slot(int n) { return hud_state.slots[static_cast<size_t>(n)].data(); }
};

// No round while the cycle timer is exactly 0; the first comes a frame
// later; held for two seconds the gun fires 50 rounds a second, each taking
// its weight off the payload.
TEST_F(VrtkwpnsFireTest, GunRoundsFollowTheCycleTimer) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    w.burst_index[WPN_GUN] = 4;  // continuous
    w.cycle_timer = 0;
    const int32_t payload = data(heli).payload_weight;
    hold(heli, 1);
    EXPECT_EQ(w.loaded[WPN_GUN], 1200);
    EXPECT_EQ(w.gun_firing, 1);
    hold(heli, 2);  // the gun's cool-down
    EXPECT_EQ(w.loaded[WPN_GUN], 1200);
    hold(heli, 1);
    EXPECT_EQ(w.loaded[WPN_GUN], 1197);
    EXPECT_EQ(data(heli).gun_flash, 1);
    hold(heli, 96);  // two seconds in all
    const int32_t fired = 1200 - w.loaded[WPN_GUN];
    EXPECT_GE(fired, 97);
    EXPECT_LE(fired, 101);
    EXPECT_EQ(w.stations[VRTK_GUN_STATION].count, w.loaded[WPN_GUN]);
    EXPECT_EQ(data(heli).payload_weight, payload - fired * VRTK_ROUND_WEIGHT);
    // Let go, the rounds stop.
    step(heli, 10);
    EXPECT_EQ(1200 - w.loaded[WPN_GUN], fired);
}

TEST_F(VrtkwpnsFireTest, ABurstFiresItsCountAndEnds) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    w.cycle_timer = -1;
    ask(heli, "fire_weapon");  // 10 rounds
    step(heli, 50);
    EXPECT_EQ(w.loaded[WPN_GUN], 1190);
    EXPECT_EQ(w.firing, 0);
    // The last rounds: the gunner calls the gun empty and it stops at 0.
    w.loaded[WPN_GUN] = w.stations[VRTK_GUN_STATION].count = 3;
    ask(heli, "fire_weapon");
    flush_voice_messages();
    step(heli, 50);
    EXPECT_EQ(w.loaded[WPN_GUN], 0);
    EXPECT_TRUE(voiced(60, 1, 0));
    // A dying helicopter fires nothing and ends the burst.
    w.loaded[WPN_GUN] = 100;
    data(heli).state_of_life = VORTAK_DYING;
    ask(heli, "fire_weapon");
    step(heli);
    EXPECT_EQ(w.firing, 0);
    EXPECT_EQ(w.loaded[WPN_GUN], 100);
}

// The station of a kind with the most stores; a tie goes either way.
TEST_F(VrtkwpnsFireTest, StationWithTheMostStores) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    w.stations[2].count = 5;
    EXPECT_EQ(vrtk_pick_station(w, WPN_ROCKETS), 3);
    w.stations[1].count = 2;
    EXPECT_EQ(vrtk_pick_station(w, WPN_MISSILE), 4);
    EXPECT_EQ(vrtk_pick_station(w, WPN_GUN), VRTK_GUN_STATION);
    std::set<int> picked;
    for (int i = 0; i < 64; ++i) picked.insert(vrtk_pick_station(w, WPN_AIR));
    EXPECT_EQ(picked, (std::set<int>{0, 5}));
    ask(heli, "initarm", 3, 0);
    EXPECT_EQ(vrtk_pick_station(weapons(heli), WPN_ROCKETS), -1);
}

// The gun turns toward its aim point at 182 a cs, stops at its limits and
// says so; a damaged gun points ahead at once. While rockets are selected
// an aim point is ignored.
TEST_F(VrtkwpnsFireTest, TurretSlewsAndStopsAtItsLimits) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    VrtkStation& gun = w.stations[VRTK_GUN_STATION];
    int32_t right[3] = {1000 * 1024, 0, 1000 * 1024};  // 45 degrees right
    ask(heli, "gun_aim_at", 1, reinterpret_cast<intptr_t>(right));
    ASSERT_EQ(w.gun_aim, 1);
    EXPECT_LE(std::abs(w.gun_aim_point[0] - right[0]), 1024);
    EXPECT_GE(w.gun_aim_point[1], right[1]);
    step(heli);
    EXPECT_EQ(gun.value[1], -2 * 182);
    step(heli, 40);
    EXPECT_NEAR(gun.value[1], -8192, 300);
    EXPECT_EQ(w.gun_limits, 0);
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_GUN), 1);
    int32_t behind[3] = {-100 * 1024, 0, -1000 * 1024};
    ask(heli, "gun_aim_at", 1, reinterpret_cast<intptr_t>(behind));
    step(heli, 80);
    EXPECT_EQ(w.gun_limits, 1);
    EXPECT_EQ(gun.value[1], 18200);
    step(heli);
    EXPECT_EQ(slot(4), "LIMITS");
    EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_GUN), 0);
    int32_t below[3] = {0, -2000 * 1024, 100 * 1024};
    ask(heli, "gun_aim_at", 1, reinterpret_cast<intptr_t>(below));
    step(heli, 60);
    EXPECT_EQ(gun.value[0], -10920);
    data(heli).components[COMP_GUN].level = 1;
    step(heli);
    EXPECT_EQ(gun.value[0], 0);
    EXPECT_EQ(gun.value[1], 0);
    w.current = WPN_ROCKETS;
    w.gun_aim = 0;
    ask(heli, "gun_aim_at", 1, reinterpret_cast<intptr_t>(right));
    EXPECT_EQ(w.gun_aim, 0);
}

// With the engines running and no target the gunner's sight scans its
// table: it slews to the entry (heading clamped), dwells, then moves on.
// With the engines off it rests ahead.
TEST_F(VrtkwpnsFireTest, SightScansWhileTheEnginesRun) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    for (auto& entry : vrtk_scan_tables[0]) entry[0] = 1000, entry[1] = 20000, entry[2] = 10;
    for (auto& entry : vrtk_scan_tables[1]) entry[0] = -5000, entry[1] = -300, entry[2] = 10;
    data(heli).engine_state = ENGINES_RUNNING;
    step(heli);
    EXPECT_EQ(w.sight[0].pitch, 218);
    EXPECT_EQ(w.sight[0].heading, 218);
    step(heli, 60);
    EXPECT_EQ(w.sight[0].pitch, 1000);
    EXPECT_EQ(w.sight[0].heading, 10920);
    EXPECT_EQ(w.sight[1].pitch, -3040);
    EXPECT_EQ(w.sight[1].heading, -300);
    EXPECT_LE(w.sight[0].dwell, 10);  // dwelling restarts past the entry's 10
    data(heli).engine_state = ENGINES_OFF;
    step(heli, 60);
    EXPECT_EQ(w.sight[0].pitch, 0);
    EXPECT_EQ(w.sight[0].heading, 0);
    // A target turns the sight toward it; one that is gone is dropped.
    const int32_t target = target_at(0, 200 * 1024, 1000 * 1024);
    w.target = target;
    step(heli, 30);
    EXPECT_GT(w.sight[0].pitch, 0);
    delete_object(target);
    step(heli);
    EXPECT_EQ(w.target, 0);
    EXPECT_EQ(w.sight[0].pitch, 0);
}

// HUD lines 3 and 4 by weapon and state.
TEST_F(VrtkwpnsFireTest, HudLinesPerWeapon) {
    struct Case {
        const char* name;
        int32_t armed, weapon, burst_index, loal, damaged, countdown;
        const char *line3, *line4;
    } const cases[] = {
        {"safe", 0, WPN_GUN, 0, 0, 0, 0, "WPNS SAFE", "RNDS 1200"},
        {"gun burst", 1, WPN_GUN, 1, 0, 0, 0, "Burst 20", "RNDS 1200"},
        {"gun continuous", 1, WPN_GUN, 4, 0, 0, 0, "Burst ALL", "RNDS 1200"},
        {"rockets", 1, WPN_ROCKETS, 3, 0, 0, 0, "Burst 24", "ROCKETS 38"},
        {"rockets in flight", 1, WPN_ROCKETS, 3, 0, 0, 350, "Burst 24", "TOF= 3"},
        {"missile LOAL", 1, WPN_MISSILE, 0, 1, 0, 0, "LOAL MODE", "PLT MSL 8"},
        {"missile LOBL, failed", 1, WPN_MISSILE, 0, 0, 1, 0, "LOBL MODE", "MSL FAIL"},
        {"air-to-air", 1, WPN_AIR, 0, 0, 0, 0, "Burst 1", "PLT AA 2"},
        {"air-to-air failed", 1, WPN_AIR, 0, 0, 1, 0, "Burst 1", "AA FAIL"},
    };
    const int32_t heli = armed(2);
    const int32_t wingman = armed(2, "Vortak2");
    VrtkwpnsData& w = weapons(heli);
    for (const Case& c : cases) {
        weapons_armed = c.armed;
        w.current = c.weapon;
        w.burst_index[c.weapon] = c.burst_index;
        w.burst[c.weapon] = vrtk_burst_table[c.weapon][c.burst_index];
        w.loal = c.loal;
        w.damaged[c.weapon] = c.damaged;
        w.flight_countdown = c.countdown;
        step(heli);
        EXPECT_EQ(slot(3), c.line3) << c.name;
        EXPECT_EQ(slot(4), c.line4) << c.name;
        hud_text(3, "");
        step(wingman);  // a wingman's weapon system writes no HUD line
        EXPECT_EQ(slot(3), "") << c.name;
    }
    // A burst larger than the stores left shows ALL.
    w.current = WPN_ROCKETS;
    w.burst[WPN_ROCKETS] = 24;
    w.loaded[WPN_ROCKETS] = 10;
    step(heli);
    EXPECT_EQ(slot(3), "Burst ALL");
}

// The missiles' minimum range shows on line 6 while the target is nearer
// than 500 m.
TEST_F(VrtkwpnsFireTest, MinimumRangeMessage) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    w.current = WPN_MISSILE;
    w.target = target_at(0, 0, 400 * 1024);
    step(heli);
    EXPECT_EQ(slot(6), "MIN_RANGE");
    w.target = target_at(0, 0, 600 * 1024);
    step(heli);
    EXPECT_EQ(slot(6), "");
    w.current = WPN_GUN;
    w.target = target_at(0, 0, 100 * 1024);
    step(heli);
    EXPECT_EQ(slot(6), "");
}

// The rocket solution: the corrected pitch strictly inside (0, 9100) or
// (-27300, 0), and the target within 1 degree of the nose (realistic) or 2.
TEST_F(VrtkwpnsFireTest, RocketSolutionWindow) {
    struct Case {
        const char* name;
        int32_t realism;
        double degrees;  // target off the nose
        int32_t elevation, valid;
    } const cases[] = {
        {"ahead, lobbed", GS_REALISTIC, 0.0, 500, 1},
        {"ahead, pitch 0", GS_REALISTIC, 0.0, 0, 0},
        {"just under 9100", GS_REALISTIC, 0.0, 9099, 1},
        {"at 9100", GS_REALISTIC, 0.0, 9100, 0},
        {"just above -27300", GS_REALISTIC, 0.0, -27299, 1},
        {"at -27300", GS_REALISTIC, 0.0, -27300, 0},
        {"half a degree off", GS_REALISTIC, 0.5, 500, 1},
        {"1.5 degrees off, realistic", GS_REALISTIC, 1.5, 500, 0},
        {"1.5 degrees off, easy", GS_EASY, 1.5, 500, 1},
        {"2.5 degrees off, easy", GS_EASY, 2.5, 500, 0},
    };
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    for (const Case& c : cases) {
        game_settings[GS_WEAPON_ACCURACY] = c.realism;
        fake_rocket_elevation = c.elevation;
        const int32_t z = 1000 * 1024;
        w.current = WPN_ROCKETS;
        w.target = target_at(static_cast<int32_t>(z * std::tan(c.degrees * M_PI / 180.0)), 0, z);
        w.solution_valid = 0;
        step(heli);
        EXPECT_EQ(w.solution_valid, c.valid) << c.name;
        EXPECT_EQ(ask(heli, "is_wpn_in_constraints", WPN_ROCKETS), c.valid) << c.name;
    }
    // A valid solution pitches the launch and aims at the target.
    fake_rocket_elevation = 500;
    game_settings[GS_WEAPON_ACCURACY] = GS_REALISTIC;
    w.target = target_at(0, 0, 1000 * 1024);
    w.burst_index[WPN_ROCKETS] = 5;
    w.cycle_timer = -1;
    step(heli);
    reset_placeholders();
    ask(heli, "fire_weapon");
    step(heli);
    EXPECT_TRUE(logged("launch_rocket " + std::to_string(heli) + " " + std::to_string(get_weapon_index("Vortak_Rocket")) +
                       " 0 0 " + std::to_string(1000 * 1024)));
    EXPECT_EQ(w.loaded[WPN_ROCKETS], 37);
    EXPECT_EQ(w.cool_down, 30 - 2);
    EXPECT_EQ(w.flight_countdown, fake_rocket_flight);
}

// A missile at the gunner's target: nearer than 500 m the burst ends with
// the missile kept; farther, it is launched, listed and the store taken.
// Without a target it flies unlocked.
TEST_F(VrtkwpnsFireTest, MissileBurstsAndTheMinimumRange) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    w.current = WPN_MISSILE;
    fake_hellfire = missile();
    gunner_target = target_at(0, 0, 400 * 1024);
    const int32_t payload = data(heli).payload_weight;
    reset_placeholders();
    ask(heli, "fire_weapon");
    step(heli);
    EXPECT_EQ(w.firing, 0);
    EXPECT_EQ(w.loaded[WPN_MISSILE], 8);
    EXPECT_FALSE(logged("launch_hellfire " + std::to_string(heli) + " " + std::to_string(heli) + " " +
                        std::to_string(gunner_target) + " 0"));
    gunner_target = target_at(0, 0, 600 * 1024);
    ask(heli, "fire_weapon");
    step(heli);
    EXPECT_TRUE(logged("launch_hellfire " + std::to_string(heli) + " " + std::to_string(heli) + " " +
                       std::to_string(gunner_target) + " 0"));
    EXPECT_EQ(w.loaded[WPN_MISSILE], 7);
    EXPECT_EQ(w.stations[1].count + w.stations[4].count, 7);
    EXPECT_EQ(data(heli).payload_weight, payload - VRTK_MISSILE_WEIGHT);
    EXPECT_EQ(list_count(w.missiles), 1);
    EXPECT_EQ(list_count(data(heli).missile_list), 1);
    EXPECT_EQ(w.cool_down, 98);
    gunner_target = 0;
    step(heli, 60);
    lock_calls.clear();
    ask(heli, "fire_weapon");
    step(heli);
    EXPECT_EQ(w.loaded[WPN_MISSILE], 6);
    EXPECT_EQ(lock_calls, std::vector<std::string>{std::to_string(fake_hellfire) + " 1 0"});
}

// Unlimited stores: nothing taken from the stations; a missile total that
// falls below 1 returns to its capacity for every load.
TEST_F(VrtkwpnsFireTest, UnlimitedStoresPerLoad) {
    struct Case {
        int32_t load, weapon, refilled;
    } const cases[] = {
        {0, WPN_MISSILE, 16}, {2, WPN_MISSILE, 8}, {5, WPN_MISSILE, 16},
        {0, WPN_AIR, 2},      {1, WPN_ROCKETS, 76}, {2, WPN_GUN, 1200},
    };
    game_settings[GS_UNLIMITED_AMMO] = GS_UNLIMITED;
    for (const Case& c : cases) {
        const int32_t heli = armed(c.load);
        VrtkwpnsData& w = weapons(heli);
        w.current = c.weapon;
        w.burst_index[WPN_ROCKETS] = 5;
        w.cycle_timer = -1;
        if (c.weapon == WPN_MISSILE || c.weapon == WPN_AIR) w.loaded[c.weapon] = 1;
        int32_t stations[VRTK_STATIONS];
        for (int s = 0; s < VRTK_STATIONS; ++s) stations[s] = w.stations[s].count;
        const int32_t payload = data(heli).payload_weight;
        ask(heli, "fire_weapon");
        step(heli);
        EXPECT_EQ(w.loaded[c.weapon], c.refilled) << c.load << " " << c.weapon;
        for (int s = 0; s < VRTK_STATIONS; ++s) EXPECT_EQ(w.stations[s].count, stations[s]) << s;
        EXPECT_EQ(data(heli).payload_weight, payload);
    }
    game_settings[GS_UNLIMITED_AMMO] = GS_ON;
    const int32_t heli = armed(2);
    weapons(heli).cycle_timer = -1;
    ask(heli, "fire_weapon");
    EXPECT_EXIT(step(heli), fatal_exit, "Error in vrtkwpns:vrtk_fire\\(WT_GUN\\)");
}

// Each shot's weight leaves the payload and its station shows one fewer.
TEST_F(VrtkwpnsFireTest, PayloadWeightPerShot) {
    struct Case {
        int32_t load, weapon, weight;
    } const cases[] = {
        {2, WPN_GUN, VRTK_ROUND_WEIGHT},
        {2, WPN_ROCKETS, VRTK_ROCKET_WEIGHT},
        {2, WPN_MISSILE, VRTK_MISSILE_WEIGHT},
        {2, WPN_AIR, VRTK_AIR_WEIGHT},
    };
    for (const Case& c : cases) {
        const int32_t heli = armed(c.load);
        VrtkwpnsData& w = weapons(heli);
        w.current = c.weapon;
        w.burst_index[WPN_ROCKETS] = 5;
        w.cycle_timer = -1;
        int32_t stores = 0;
        for (const VrtkStation& s : w.stations) stores += s.kind == c.weapon ? s.count : 0;
        const int32_t payload = data(heli).payload_weight;
        ask(heli, "fire_weapon");
        step(heli);
        int32_t left = 0;
        for (const VrtkStation& s : w.stations) left += s.kind == c.weapon ? s.count : 0;
        EXPECT_EQ(left, stores - 1) << c.weapon;
        EXPECT_EQ(data(heli).payload_weight, payload - c.weight) << c.weapon;
    }
}

// The lock tone plays while the air-to-air missile is locked on the
// helicopter's target and the player looks from it; it stops otherwise.
TEST_F(VrtkwpnsFireTest, LockToneStartsAndStops) {
    const int32_t heli = armed(2);
    VrtkwpnsData& w = weapons(heli);
    set_viewer_object(heli);
    w.current = WPN_AIR;
    data(heli).target = target_at(0, 0, 2000 * 1024);
    frame_delta = 100;
    for (int i = 0; i < 4; ++i) ask(heli, "update_target", data(heli).target);
    step(heli);
    EXPECT_EQ(lock_tone_playing, 0);  // 400: not yet
    ask(heli, "update_target", data(heli).target);
    step(heli);
    EXPECT_EQ(lock_tone_playing, 1);
    ask(heli, "w_cycle");  // to the gun
    step(heli);
    EXPECT_EQ(lock_tone_playing, 0);
    w.current = WPN_AIR;
    step(heli);
    EXPECT_EQ(lock_tone_playing, 1);
    data(heli).target = 0;
    step(heli);
    EXPECT_EQ(lock_tone_playing, 0);
}

// The wingmen's firing: nothing while the cool-down runs, then each
// weapon's own cool-down.
TEST_F(VrtkwpnsFireTest, AutoFireCoolDowns) {
    const int32_t heli = armed(2, "Vortak2");
    VrtkwpnsData& w = weapons(heli);
    w.cool_down = 1;
    EXPECT_EQ(ask(heli, "auto_fire_weapon", WPN_GUN), 0);
    w.cool_down = 0;
    w.cycle_timer = -1;
    EXPECT_EQ(ask(heli, "auto_fire_weapon", WPN_GUN), 1);
    EXPECT_EQ(w.cool_down, 5);
    EXPECT_EQ(w.loaded[WPN_GUN], 1199);
    w.cool_down = 0;
    w.cycle_timer = 0;
    EXPECT_EQ(ask(heli, "auto_fire_weapon", WPN_ROCKETS), 1);
    EXPECT_EQ(w.cool_down, 300);
    EXPECT_EQ(w.loaded[WPN_ROCKETS], 37);
    EXPECT_GE(w.cycle_timer, 200 - 2);
    EXPECT_LE(w.cycle_timer, 202 - 2);
    w.cool_down = 0;
    fake_hellfire = missile();
    EXPECT_EQ(ask(heli, "auto_fire_weapon", WPN_MISSILE), 1);
    EXPECT_GE(w.cool_down, 800);
    EXPECT_LE(w.cool_down, 1001);
    EXPECT_EQ(w.designation_time, 800);
    EXPECT_EQ(w.loaded[WPN_MISSILE], 7);
    // The air-to-air missile waits for a cool-down below 0.
    w.cool_down = 0;
    EXPECT_EQ(ask(heli, "auto_fire_weapon", WPN_AIR), 1);
    EXPECT_EQ(w.loaded[WPN_AIR], 2);
    w.cool_down = -1;
    EXPECT_EQ(ask(heli, "auto_fire_weapon", WPN_AIR), 1);
    EXPECT_EQ(w.cool_down, 500);
    EXPECT_EQ(w.loaded[WPN_AIR], 1);
    // The last rocket gone, the wingman says so.
    w.cool_down = 0;
    w.cycle_timer = 0;
    w.loaded[WPN_ROCKETS] = 1;
    flush_voice_messages();
    ask(heli, "auto_fire_weapon", WPN_ROCKETS);
    EXPECT_TRUE(voiced(103, 0, 1));
}

// Rockets aimed by a wingman: exactly at the target outside campaign
// games; spread by the gunner's ability in them.
TEST_F(VrtkwpnsFireTest, AutoFireSpreadInAndOutOfCampaigns) {
    fake_rocket_elevation = 500;
    placeholder_crew_abilities[0] = placeholder_crew_abilities[1] = placeholder_crew_abilities[2] = 50;
    for (int32_t type : {0, 13}) {
        game_type = type;
        const int32_t heli = armed(1, "Vortak2");
        VrtkwpnsData& w = weapons(heli);
        w.current = WPN_ROCKETS;
        const int32_t z = 1000 * 1024;
        w.target = target_at(0, 0, z);
        step(heli);
        ASSERT_EQ(w.solution_valid, 1);
        reset_placeholders();
        int exact = 0;
        for (int i = 0; i < 20; ++i) {
            w.cool_down = 0;
            w.cycle_timer = 0;
            ask(heli, "auto_fire_weapon", WPN_ROCKETS);
        }
        for (const std::string& call : placeholder_calls())
            if (call == "launch_rocket " + std::to_string(heli) + " " +
                            std::to_string(get_weapon_index("Vortak_Rocket")) + " 0 0 " + std::to_string(z))
                ++exact;
        if (type == 0)
            EXPECT_EQ(exact, 20);
        else
            EXPECT_LT(exact, 10);
        EXPECT_EQ(logged("get_crew_abilities " + std::to_string(heli)), type == 13);
    }
}

}  // namespace
