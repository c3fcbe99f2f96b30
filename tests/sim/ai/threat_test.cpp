// The Threat's queries: objects of a side within a range, detection by a
// sensor, the helicopters' threat lists and assignments, the radar list,
// the best target, squad activity, and its making by the mission.
#include <utility>
#include <vector>

#include "dunmoss/world/world_local.h"
#include "sim/ai/los.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/sarge.h"
#include "sim/environment/time_of_day.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/terrain/terrain.h"
#include "sim/ai/threat_fixture.h"

namespace threat_test {
namespace {

// Answers 0 for any two points, which can_detect takes as terrain in the way.
int blocked_line(const TerrainPoint&, const TerrainPoint&) { return 0; }

// Saves the globals these tests change and puts them back afterwards: the line of sight function,
// the daylight flag and one random table entry. Daylight is switched on so that day sensors work
// unless a test turns it off.
class ThreatTest : public ThreatFixture {
protected:
    void SetUp() override {
        ThreatFixture::SetUp();
        saved_line_ = line_of_sight_slot;
        saved_daylight_ = tod.daylight;
        tod.daylight = 1;
        saved_entry_ = random_table[5];
    }
    void TearDown() override {
        random_table[5] = saved_entry_;
        line_of_sight_slot = saved_line_;
        tod.daylight = saved_daylight_;
        ThreatFixture::TearDown();
    }
    // Both detection rolls below come from this table entry.
    void next_roll(int32_t value) {
        // A roll moves the index on, so next_roll is called again before each check that depends
        // on a chosen value. Entry 5 is the one SetUp saves.
        random_table_index = 5;
        random_table[5] = value;
    }
    int (*saved_line_)(const TerrainPoint&, const TerrainPoint&) = nullptr;
    int32_t saved_daylight_ = 0;
    int32_t saved_entry_ = 0;
};

TEST_F(ThreatTest, TargetsInRangeByDistanceAndSide) {
    const Vector at{0, 0, 0};
    const int32_t near = unit(mover_, 1, 128 * 50, 0, 0);  // coarse distance 50
    const int32_t other_side = unit(stander_, 2, 128 * 10, 0, 0);
    intptr_t answer = -1;
    EXPECT_TRUE(targets(at, 0, BLOCK_ALL, &answer).empty()) << "range 0 finds nothing";
    EXPECT_EQ(answer, 0);
    // The range is cut to coarse units before comparing: 50 * 128 gives 50, and a target at 50 is
    // not below it. One unit more, 51 * 128, lets it in.
    EXPECT_EQ(targets(at, 50 * 128, BLOCK_SIDE1), std::vector<int32_t>{}) << "exactly range / 128 is out";
    EXPECT_EQ(targets(at, 51 * 128, BLOCK_SIDE1, &answer), std::vector<int32_t>{near});
    EXPECT_EQ(answer, 1);
    // The answer keeps filing order and is not sorted by distance: the unit at 50 comes before the
    // one at 10.
    EXPECT_EQ(targets(at, 51 * 128, BLOCK_ALL), (std::vector<int32_t>{near, other_side}));
    EXPECT_EQ(targets(at, 51 * 128, BLOCK_SIDE2), std::vector<int32_t>{other_side});
    EXPECT_EXIT(targets(at, 1000, 4), fatal_exit, "Bad side in get_targets_in_range");
}

TEST_F(ThreatTest, TargetsInRangeSkipAnObjectThatIsNeitherMobileNorWorld) {
    // A plain object filed first used to end the query with nothing returned.
    ClassRecord* plain = create_class(sizeof(ClassRecord), "Plain", sizeof(WorldData), class_world);
    // The null method replaces the is_world inherited from class_world, so the object no longer
    // counts as a world object.
    declare_method(plain, "is_world", 1, nullptr);
    retired().push_back(plain);
    // Filed by hand because unit() would write the side through common_record.
    const int32_t odd = make(plain, 100, 0, 0);
    loose_.push_back(odd);
    add_obj_to_block(odd, get_block_index(100, 0), 1);
    // Filed after the plain object in the same block, so the query has to pass over that one to
    // reach it.
    const int32_t real = unit(mover_, 1, 200, 0, 0);
    intptr_t answer = -1;
    EXPECT_EQ(targets({0, 0, 0}, 100000, BLOCK_SIDE1, &answer), std::vector<int32_t>{real});
    EXPECT_EQ(answer, 1);
}

TEST_F(ThreatTest, DestroyedEnemyHelicoptersAndADyingPlayerAreNeverTargets) {
    ClassRecord* eniheli = derive_class(mover_, "Eniheli");
    declare_method(eniheli, "is_eniheli", 1, answer_yes);
    retired().push_back(eniheli);
    const int32_t alive = unit(eniheli, 1, 100, 0, 0);
    const int32_t wreck = unit(eniheli, 1, 200, 0, 0);
    // Strength separates the two helicopters: 10 is a target, 0 is a wreck and is skipped.
    object_strength(*world_data(alive)) = 10;
    object_strength(*world_data(wreck)) = 0;
    // The player's helicopter: a bare record of the Vortak class is enough
    // for its state of life.
    ClassRecord* const saved_vortak = class_vortak;
    // The class is swapped for one with room for VortakData, so that vortak_data can reach the
    // player's state_of_life. The real pointer is put back at the end.
    class_vortak = create_class(sizeof(ClassRecord), "Vortak", sizeof(VortakData), mover_);
    const int32_t player = unit(class_vortak, 1, 300, 0, 0);
    make_player_helicopter(player);
    EXPECT_EQ(targets({0, 0, 0}, 100000, BLOCK_SIDE1), (std::vector<int32_t>{alive, player}));
    for (int32_t state : {1, 2}) {
        vortak_data(player)->state_of_life = state;
        EXPECT_EQ(targets({0, 0, 0}, 100000, BLOCK_SIDE1), std::vector<int32_t>{alive}) << state;
    }
    // The player's helicopter is cleared before class_vortak changes back, so the player's id is
    // never looked at under the other class.
    make_player_helicopter(0);
    retired().push_back(class_vortak);
    class_vortak = saved_vortak;
}

TEST_F(ThreatTest, DetectionChanceByDistanceAndEasyFlag) {
    const int32_t observer = unit(stander_, 1, 0, 0, 0);
    const int32_t target = unit(mover_, 2, 1024000, 0, 0);  // 1000 m
    // Easy: certain within 1000 m, whatever the roll.
    next_roll(255);
    EXPECT_EQ(can_detect(observer, target, 2048000, 1, 0, 0), 1);
    // Not easy: 256 - (1024000 - 102400) / (2048000 >> 8) = 141.
    next_roll(140);
    // 921600 / 8000 is 115 with the fraction dropped, and 256 - 115 = 141. A roll detects when it
    // is below the chance, so 140 is the last that succeeds.
    EXPECT_EQ(can_detect(observer, target, 2048000, 0, 0, 0), 1);
    next_roll(141);
    EXPECT_EQ(can_detect(observer, target, 2048000, 0, 0, 0), 0);
    EXPECT_EQ(random_table_index, 6) << "one roll per test";
    // Beyond the range, or with the terrain in between: no roll at all.
    next_roll(0);
    // The range is one unit short of the distance. The roll of 0 and the easy flag would both
    // favour detection, so the range alone refuses.
    EXPECT_EQ(can_detect(observer, target, 1023999, 1, 0, 0), 0);
    line_of_sight_slot = blocked_line;
    EXPECT_EQ(can_detect(observer, target, 2048000, 1, 0, 0), 0);
    // The index still stands where next_roll put it, so both refusals came before any random
    // number was used.
    EXPECT_EQ(random_table_index, 5);
}

TEST_F(ThreatTest, AGroundObserverNeedsAnAircraftAboveItsHorizon) {
    const int32_t observer = unit(stander_, 1, 0, 0, 0);
    const int32_t aircraft = unit(mover_, 2, 512000, 51200, 0);  // 500 m off, 50 m up
    // Elevation 100 m as stored: a climb of 100/1000 of the distance, 400 coarse units.
    next_roll(0);
    // In coarse units of 128 the aircraft is 4000 away and 400 up. The climb needed is 4000 * 100
    // / 1000 = 400, so it sits exactly on the horizon and passes; 128 lower makes 399 and fails.
    EXPECT_EQ(can_detect(observer, aircraft, 2048000, 1, 102400, 1), 1);
    base_data(aircraft)->y = 51200 - 128;
    next_roll(0);
    EXPECT_EQ(can_detect(observer, aircraft, 2048000, 1, 102400, 1), 0);
    next_roll(0);
    EXPECT_EQ(can_detect(observer, aircraft, 2048000, 1, 102400, 0), 1) << "no air check, no horizon";
}

TEST_F(ThreatTest, ScanningBySensorKindDaylightAndTypes) {
    const int32_t observer = unit(stander_, 1, 0, 0, 0);
    const int32_t target = unit(mover_, 2, 1280, 0, 0);
    GuidanceSystem radar{};
    radar.range = 1024000;
    radar.technology = 1;
    // The other two sensors start as copies of the radar, so they share its range and differ only
    // in technology and, for the passive one, in working at night. The third argument of
    // can_scan_threat is the index into this table.
    GuidanceSystem optical = radar;
    optical.technology = 3;
    GuidanceSystem passive = radar;
    passive.technology = 5;
    passive.night = 1;
    guidance_table = {radar, optical, passive};

    next_roll(0);
    // 1280 / 128 = 10 coarse units, and 10 * 128 gives 1280 again.
    EXPECT_EQ(send("can_scan_threat", observer, target, 0, 0), 1280) << "the coarse distance in world units";
    EXPECT_EQ(send("can_scan_threat", observer, target, 1, 0), 0) << "optical needs the easy flag";
    EXPECT_EQ(send("can_scan_threat", observer, target, 1, 1), 1280);
    EXPECT_EQ(send("can_scan_threat", observer, target, 3, 1), 0) << "no such sensor";
    EXPECT_EQ(send("can_scan_threat", observer, 0, 0, 1), 0) << "no target";
    base_data(target)->x = 0;
    next_roll(0);
    // A return of 0 means not seen, so a target at the observer's own position is reported as 1
    // instead.
    EXPECT_EQ(send("can_scan_threat", observer, target, 0, 0), 1) << "no distance answers 1";

    tod.daylight = 0;
    next_roll(0);
    EXPECT_EQ(send("can_scan_threat", observer, target, 0, 1), 0) << "a day sensor at night";
    EXPECT_EQ(send("can_scan_threat", observer, target, 2, 1), 1) << "a night sensor";

    // A ground observer and an aircraft on the ground: below the horizon.
    tod.daylight = 1;
    // The target stands at height 0 while this elevation asks for a climb of a tenth of the
    // distance, so the horizon test fails as long as the observer counts as a ground unit.
    guidance_table[0].elevation = 102400;
    base_data(target)->x = 512000;
    common_record(target)->type = OBTYPE_C130;
    next_roll(0);
    EXPECT_EQ(send("can_scan_threat", observer, target, 0, 1), 0);
    // Changing only the observer's type lifts the horizon test, and the same target is then seen
    // at its full distance.
    common_record(observer)->type = OBTYPE_CESSNA;
    next_roll(0);
    EXPECT_EQ(send("can_scan_threat", observer, target, 0, 1), 512000) << "an aircraft looking at one";
}

TEST_F(ThreatTest, InformKeepsEachHelicoptersThreatList) {
    const int32_t near_heli = unit(mover_, 2, 0, 0, 0);
    const int32_t far_heli = unit(mover_, 2, 20000 * METRE, 0, 0);
    ASSERT_NE(send("setup_heli_list", near_heli), 0);
    ASSERT_NE(send("setup_heli_list", far_heli), 0);
    const int32_t tank = unit(stander_, 1, 1000 * METRE, 0, 0);
    auto flagged = [&] { return (base_data(tank)->flags & ON_THREAT_LISTS) != 0; };

    // The tank is 1000 m from the first helicopter and 19000 m from the second, so just slot 0
    // lists it.
    send("inform", tank, 1);
    EXPECT_EQ(items(threat().threat_list[0]), std::vector<int32_t>{tank});
    EXPECT_TRUE(items(threat().threat_list[1]).empty());
    EXPECT_TRUE(flagged());
    // Flagged already: a helicopter coming within range later does not get it.
    base_data(far_heli)->x = 2000 * METRE;
    // ON_THREAT_LISTS is one flag on the object, shared by all slots. Once it is set, inform does
    // not add the object to further lists, even though the second helicopter is now 1000 m away.
    send("inform", tank, 1);
    EXPECT_TRUE(items(threat().threat_list[1]).empty());
    // Out of range of both: off the lists, flag cleared.
    base_data(tank)->x = 12000 * METRE;
    base_data(far_heli)->x = 30000 * METRE;
    // The tank is now 12000 m from one helicopter and 18000 m from the other. Leaving every range
    // is what clears the flag and lets a later inform list it again.
    send("inform", tank, 1);
    EXPECT_TRUE(items(threat().threat_list[0]).empty());
    EXPECT_FALSE(flagged());

    // outform clears the flag, the assignment and the radar entry.
    base_data(tank)->x = 1000 * METRE;
    send("inform", tank, 1);
    // The assignment and the radar entry are made first so that outform has all three kinds of
    // record to undo.
    send("vortak_assigned_threat", near_heli, tank);
    send("radar_inform", tank, 1);
    send("outform", tank);
    EXPECT_FALSE(flagged());
    EXPECT_TRUE(items(threat().threat_list[0]).empty());
    EXPECT_TRUE(items(threat().radar_list).empty());
    EXPECT_EQ(send("get_target_id", near_heli), 0);
    send("inform", tank, 1);
    EXPECT_EQ(items(threat().threat_list[0]), std::vector<int32_t>{tank}) << "added again after outform";
}

TEST_F(ThreatTest, AtMostSixHelicoptersRegister) {
    std::vector<int32_t> helis;
    for (int i = 0; i < 7; ++i) helis.push_back(unit(mover_, 2, i * 1000, 0, 0));
    // Success answers with the Threat's own id. With six slots taken, the seventh helicopter gets
    // 0 and the slots stay as they were.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(send("setup_heli_list", helis[i]), threater_) << i;
    EXPECT_EQ(send("setup_heli_list", helis[6]), 0);
    EXPECT_EQ(threat().heli_count, 6);
    EXPECT_EQ(threat().heli[5], helis[5]);
}

TEST_F(ThreatTest, WeaponSelectionAndAssignedThreats) {
    const int32_t heli = unit(mover_, 2, 0, 0, 0);
    const int32_t stranger = unit(mover_, 2, 0, 0, 0);
    const int32_t tank = unit(stander_, 1, 0, 0, 81920 * 3 + 100);  // 30 units of 8 m away
    send("setup_heli_list", heli);
    EXPECT_EQ(threat().weapon_technology[0], 1) << "before any weapon";
    // Pairs of weapon and expected technology code. Numbers outside 0 to 3 get code 1, the same as
    // before any selection, while selected_weapon still keeps the number as given.
    const int32_t technology[][2] = {{0, 0}, {1, 0}, {2, 3}, {3, 2}, {9, 1}, {-1, 1}};
    for (const auto& [weapon, code] : technology) {
        send("set_weapon_selected", heli, weapon);
        EXPECT_EQ(threat().selected_weapon[0], weapon);
        EXPECT_EQ(threat().weapon_technology[0], code) << weapon;
    }
    game_time = 4321;
    EXPECT_EQ(send("vortak_assigned_threat", heli, tank), tank);
    EXPECT_EQ(send("get_target_id", heli), tank);
    EXPECT_EQ(threat().assigned_time[0], 4321);
    EXPECT_EQ(threat().assigned_flag[0], 1);
    // A shift by 13 divides by 8192, which is 8 m: 245860 >> 13 = 30.
    EXPECT_EQ(threat().assigned_distance[0], (81920 * 3 + 100) >> 13) << "helicopter to threat, in 8 m";
    EXPECT_EQ(send("vortak_assigned_threat", stranger, tank), 0) << "no slot: ignored";
    EXPECT_EQ(send("get_target_id", stranger), 0);
    send("set_weapon_selected", heli, 2);
    EXPECT_EQ(send("get_target_id", heli), 0) << "a new weapon clears the assignment";
    EXPECT_EQ(threat().assigned_distance[0], 0);
    send("vortak_assigned_threat", heli, tank);
    // Assigning threat 0 withdraws the assignment, clearing the slot's flag and distance.
    EXPECT_EQ(send("vortak_assigned_threat", heli, 0), 0);
    EXPECT_EQ(threat().assigned_flag[0], 0);
    EXPECT_EQ(threat().assigned_distance[0], 0);
}

TEST_F(ThreatTest, RadarEmittersAndTheManList) {
    send("radar_inform", 501, 1);
    send("radar_inform", 502, 1);
    send("radar_inform", 501, 1);
    // New emitters go to the front. Repeating 501 neither adds a second entry nor moves the first
    // one forward.
    EXPECT_EQ(items(threat().radar_list), (std::vector<int32_t>{502, 501})) << "front, once";
    send("radar_inform", 501, 0);
    send("radar_inform", 777, 0);
    EXPECT_EQ(items(threat().radar_list), std::vector<int32_t>{502});
    send("setup_man_list", 40);
    send("setup_man_list", 41);
    EXPECT_EQ(threat().man_count, 2);
    // The cast relies on the list node standing at the start of each ThreatManEntry. Sequence
    // numbers count from 0, so the second entry has 1.
    const auto* second = reinterpret_cast<const ThreatManEntry*>(list_last(threat().man_list));
    EXPECT_EQ(second->sequence, 1);
    EXPECT_EQ(second->value, 41);
}

// The verdict goes out through the result pointer, 0 for a target with x below 2000 and 1
// otherwise; the return value is 1 in both cases.
intptr_t refuse_lock(int32_t, intptr_t target, intptr_t result, intptr_t, intptr_t) {
    *reinterpret_cast<int32_t*>(result) = base_data(static_cast<int32_t>(target))->x < 2000 ? 0 : 1;
    return 1;
}

TEST_F(ThreatTest, BestTargetIsTheNearestThatPassesTheTechnologysTest) {
    ClassRecord* radar_unit = derive_class(stander_, "RadarUnit");
    declare_method(radar_unit, "can_get_radar_lock", 3, refuse_lock);
    retired().push_back(radar_unit);
    const int32_t asker = unit(radar_unit, 1, 0, 0, 0);
    const int32_t nearest = unit(mover_, 2, 1000, 0, 0);
    const int32_t next = unit(mover_, 2, 3000, 0, 0);
    unit(mover_, 1, 500, 0, 0);  // its own side is never a target
    EXPECT_EQ(send("get_best_target", asker, 0, 100000, 4), nearest);
    // The best distance starts at the range and only a smaller one replaces it, so a target
    // exactly 1000 away is not taken at range 1000.
    EXPECT_EQ(send("get_best_target", asker, 0, 1000, 4), 0) << "the search starts at the range";
    EXPECT_EQ(send("get_best_target", asker, 0, 100000, 1), next) << "the radar refuses the nearest";
    EXPECT_EQ(send("get_best_target", asker, 0, 100000, 0), 0) << "a visual search sees nothing off the ground";
    // The visual search needs ground under the target, so a flat terrain window at height 0 is
    // laid, with samples 100 m apart.
    if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
    terrain.spacing = 102400;
    terrain.origin_x = terrain.origin_z = 0;
    for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = 0;
    // SetUp saves the daylight flag but not light_level, so this test keeps the old value and
    // restores it itself.
    const int32_t light = tod.light_level;
    tod.light_level = 256;
    EXPECT_EQ(send("get_best_target", asker, 0, 100000, 0), nearest) << "on the ground in daylight";
    EXPECT_EQ(send("get_best_target", asker, 0, 10000, 0), nearest);
    tod.light_level = 16;
    // 10000 * 16 / 256 = 625, which is short of the nearest target at 1000. At level 256 the whole
    // 10000 counted.
    EXPECT_EQ(send("get_best_target", asker, 0, 10000, 0), 0) << "at night one sees 16/256 of the range";
    tod.light_level = light;
    reset_terrain_window();
    EXPECT_EQ(send("get_best_target", unit(stander_, 0, 0, 0, 0), 0, 100000, 4), 0) << "side 0 asks nothing";
    EXPECT_EXIT(send("get_best_target", asker, 0, 100000, 2), fatal_exit, "get_best_target bad tech targ<[0-9]+> tech<2>");
}

TEST_F(ThreatTest, SquadActivityTime) {
    game_time = 1000;
    threat_add_active_squad(7);
    game_time = 1500;
    threat_add_active_squad(8);
    // The repeated add leaves a single entry, which is why one removal of squad 8 is enough to end
    // the period below.
    threat_add_active_squad(8);
    threat_remove_active_squad(9);  // not listed: nothing changes
    EXPECT_EQ(threat().results.active_since, 1000);
    threat_remove_active_squad(7);
    // Squad 8 is still active, so the period stays open and nothing is added to the total yet.
    EXPECT_EQ(threat().results.active_total, 0);
    game_time = 2500;
    threat_remove_active_squad(8);
    // The period closes when the last squad leaves: 2500 - 1000 = 1500, counted from squad 7's
    // start and not from squad 8's at 1500.
    EXPECT_EQ(threat().results.active_total, 1500) << "exactly the time since the first was added";
    EXPECT_EQ(threat().results.active_since, 0);
    // The squad functions find the Threat through this symbol, so with 0 in it the call ends in a
    // fatal error.
    getsym("Threater")->value = make_int_value(0);
    EXPECT_EXIT(threat_add_active_squad(7), fatal_exit, "unsafe data at sim/ai/threat.cpp:[0-9]+");
}

TEST_F(ThreatTest, TheMissionMakesAndAttachesTheThreat) {
    ASSERT_EQ(init_Mission_class(), 1);
    retired().push_back(class_mission);
    const int32_t mission = new_mission();
    // new_mission puts its own Threat in the symbol. The fixture's one is still held in threater_
    // for TearDown to delete.
    const int32_t made = live_object("Threater");
    ASSERT_NE(threat_data(made), nullptr);
    EXPECT_NE(made, threater_);
    EXPECT_NE(base_data(made)->flags & OBJ_ATTACHED, 0u);
    EXPECT_NE(get_objs_on_block(0, BLOCK_ALL), nullptr) << "the grid of the area set before";
    kill_all_objects();
    delete_object(mission);
}

// The squad asked for its overlay, as the overlay step sends it.
std::vector<std::pair<intptr_t, intptr_t>> squad_overlays;
intptr_t record_overlay(int32_t, intptr_t x, intptr_t y, intptr_t, intptr_t) {
    squad_overlays.emplace_back(x, y);
    return 1;
}

TEST_F(ThreatTest, TheOverlayStepAsksTheSelectedSquadForItsOverlayWhileTheSwitchIsOn) {
    ClassRecord* squads = derive_class(class_a_mobile, "OverlaySquad");
    declare_method(squads, "detail_debug_overlay", 3, record_overlay);
    // The second squad is deleted at once, which leaves an id that no longer names an object for
    // the last case.
    const int32_t squad = make(squads), gone = make(squads);
    delete_object(gone);
    int32_t on = 0, selected = 0;
    int32_t* const saved_switch = threat_debug_switch;
    int32_t* const saved_squad = sarge_selected_squad;
    // Both globals are pointers to the values the overlay step reads, so they are aimed at locals
    // here and put back before those go out of scope.
    threat_debug_switch = &on;
    sarge_selected_squad = &selected;
    struct Case {
        const char* what;
        int32_t on, selected;
        size_t asked;
    };
    const Case cases[] = {{"switch off", 0, squad, 0},
                          {"no squad selected", 1, 0, 0},
                          {"the selected squad, once", 1, squad, 1},
                          {"a selected squad since deleted", 1, gone, 0}};
    for (const Case& c : cases) {
        squad_overlays.clear();
        on = c.on, selected = c.selected;
        draw_threat_debug_overlay();
        // An ASSERT rather than an EXPECT, because the first element is read next and must exist.
        ASSERT_EQ(squad_overlays.size(), c.asked) << c.what;
        if (c.asked != 0) {
            EXPECT_EQ(squad_overlays[0], (std::pair<intptr_t, intptr_t>{20, 60})) << c.what;
        }
    }
    threat_debug_switch = saved_switch;
    sarge_selected_squad = saved_squad;
    retired().push_back(squads);
}

}  // namespace
}  // namespace threat_test
