// The co-pilot/gunner: ranking, the ten-record list, hand-outs, pruning by
// weapon, lost sightings, the next-target key, weapon ranges, which way to
// run, the launch elevation, its saved state, and the crew's heads.
#include "gunner_fixture.h"

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "sim/weapons/weapon.h"

namespace {

using namespace gunner_test;

// Drives a gunner through its messages and checks the records it keeps and the targets it gives.
// Most tests place units, call scan to fill the ranked list and then ask with choose, which passes
// the target the helicopter would like to keep. Importance and threat are picked so that the
// expected order follows from one rule at a time. Units placed after a scan stay unknown to the
// gunner until the next one, and several tests rely on that.
class GunnerTest : public GunnerFixture {};

TEST_F(GunnerTest, RanksByThreatRequestEngagementAndImportance) {
    const int32_t heli = helicopter();
    placeholder_unit_range = 1000 * M;  // every unit's weapons reach 1 km
    struct Case {
        const char* what;
        int32_t z, importance, short_threat, long_threat;
        bool engaging;
        // The level is the coarse class read out of the record's flags: 4 for a threat of at least
        // 20, 2 for engaging, 1 for important, 0 for the rest.
        int32_t threat, level;
    };
    // Up to 500 m the short value counts, and from there it runs evenly to the long value at 1 km:
    // at 750 m, 60 - (60 - 20) * 250 / 500 = 40. Past the unit's reach the threat is 0.
    const Case cases[] = {
        {"threat within 500 m", 300 * M, 5, 50, 10, false, 50, 4},
        {"threat at 750 m, between the values", 750 * M, 5, 60, 20, false, 40, 4},
        {"beyond its range: no threat", 1100 * M, 5, 60, 20, false, 0, 0},
        {"engaging", 1100 * M, 5, 0, 0, true, 0, 2},
        {"important", 1100 * M, 30, 0, 0, false, 0, 1},
        {"weak threat (under 20)", 300 * M, 5, 19, 0, false, 19, 0},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        ids.push_back(unit(0, c.z, 50, c.importance, c.short_threat, c.long_threat));
        // The placeholder holds one id, so a single case can be the engaging one.
        if (c.engaging) placeholder_engaging_unit = ids.back();
    }
    scan(heli);
    const GunnerData& g = gunner(heli);
    ASSERT_EQ(g.target_count, 6);
    for (size_t i = 0; i < ids.size(); ++i) {
        // The list is ordered by rank and not by creation, so each unit's record has to be looked
        // up by its object.
        int at = -1;
        for (int r = 0; r < g.target_count; ++r)
            if (g.targets[r].object == ids[i]) at = r;
        ASSERT_GE(at, 0) << cases[i].what;
        EXPECT_EQ(g.targets[at].threat, cases[i].threat) << cases[i].what;
        EXPECT_EQ(target_level(g.targets[at].flags), cases[i].level) << cases[i].what;
    }
    // Threats first (by their positional priority: suitability 3 and the
    // bearing score 15 dead ahead), then engagement, then importance.
    for (int r = 1; r < g.target_count; ++r) EXPECT_GE(g.targets[r - 1].flags, g.targets[r].flags);
    // Suitability sits in bits 8 to 11 and the bearing score in bits 12 to 15, giving 0xF300.
    // Records are ordered by the whole flags value, so the higher bits decide first.
    EXPECT_EQ(g.targets[0].flags & 0xFF00, (3 << 8) | (15 << 12));
    // The weak threat of 19 is part of the sum although it does not raise its unit's level.
    EXPECT_EQ(send1(heli, getsym("get_total_threat_level")), 50 + 40 + 19);
    int32_t level = -1;
    EXPECT_EQ(choose(heli, 0, &level), g.targets[0].object);
    EXPECT_EQ(level, 4);
}

TEST_F(GunnerTest, AnEleventhTargetPushesOutTheLowest) {
    const int32_t heli = helicopter();
    std::vector<int32_t> ids;
    for (int i = 0; i < 11; ++i) ids.push_back(unit(0, (100 + i) * M, 50, 30 + i));  // importance 30..40
    scan(heli);
    // The last ten ids in reverse order: importance 40 down to 31, without ids[0].
    const std::vector<int32_t> want(ids.rbegin(), ids.rbegin() + 10);
    EXPECT_EQ(ranked(heli), want) << "highest importance first, the 30 left out";
    // One ranked below all ten is not taken; one above all goes first.
    const int32_t low = unit(0, 200 * M, 50, 1);
    const int32_t high = unit(0, 200 * M, 50, 90);
    scan(heli);
    const std::vector<int32_t> now = ranked(heli);
    ASSERT_EQ(now.size(), 10u);
    EXPECT_EQ(now.front(), high);
    EXPECT_EQ(std::count(now.begin(), now.end(), low), 0);
    // After the first scan ids[1], with importance 31, was the lowest of the ten, so it makes room
    // for the 90.
    EXPECT_EQ(std::count(now.begin(), now.end(), ids[1]), 0) << "the lowest of the ten fell off";
}

TEST_F(GunnerTest, AHandedOutTargetIsSkippedUnlessMoreDangerous) {
    const int32_t giver = helicopter("Vortak2");
    const int32_t taker = helicopter("Vortak3", 0, 50 * M);
    const int32_t first = unit(0, 400 * M, 50, 40);
    const int32_t second = unit(0, 600 * M, 50, 30);
    scan(giver);
    ASSERT_EQ(ranked(giver), (std::vector<int32_t>{first, second}));
    // The taker asks; the giver's own target is never given.
    EXPECT_EQ(send2(giver, getsym("give_me_a_target"), taker), 1);
    // The hand-out puts a record straight into the taker's list; the taker has not scanned yet.
    EXPECT_EQ(ranked(taker), std::vector<int32_t>{first});
    EXPECT_EQ(send2(taker, getsym("have_you_got_assigned_target"), 0), 1);
    EXPECT_NE(gunner(taker).targets[0].flags & TARGET_REQUESTED, 0);
    EXPECT_EQ(send2(giver, getsym("give_me_a_target"), taker), 1) << "asked again: already given";
    // The repeated request is answered with 1 again but adds no second entry.
    EXPECT_EQ(list_count(gunner(giver).handed_out), 1);
    // Both at level 1: the giver takes the one it kept.
    int32_t level = -1;
    // The first target ranks higher by importance, 40 to 30, but it is handed out and the one kept
    // is at the same level.
    EXPECT_EQ(choose(giver, 0, &level), second);
    EXPECT_EQ(level, 1);
    // The given one becomes a threat: more dangerous than everything else.
    placeholder_unit_range = 1000 * M;
    common_record(first)->short_threat = 60;
    // The new threat value reaches the giver's record through a scan; changing the unit alone
    // would not alter the choice.
    scan(giver);
    EXPECT_EQ(choose(giver, 0, &level), first);
    EXPECT_EQ(level, 4);
    // Once the taker has dropped its request the hand-out is forgotten.
    common_record(first)->short_threat = 0;
    send1(taker, getsym("clear_attack_request_flags"));
    EXPECT_EQ(send2(taker, getsym("have_you_got_assigned_target"), 0), 0);
    // The giver notices in its own update that the request is gone, so one has to run before the
    // list is checked.
    scan(giver);
    EXPECT_EQ(list_count(gunner(giver).handed_out), 0);
    // Its threat is 0 again, so it wins by plain importance, which shows that it is no longer held
    // back.
    EXPECT_EQ(choose(giver, 0), first);
}

TEST_F(GunnerTest, PlayersListIsPrunedByTheWeapon) {
    // Aircraft, infantry and a tank ahead of each helicopter.
    struct Case {
        const char* helicopter;
        int32_t kind;
        std::vector<int32_t> kept_types;
    };
    // Types 10, 94 and 50 are the aircraft, the infantry and the tank placed below. Kind 2 keeps
    // the tank, kind 3 the aircraft and kind 1 all three.
    const Case cases[] = {
        {"Vortak1", 2, {50}},
        {"Vortak1", 3, {10}},
        {"Vortak1", 1, {10, 94, 50}},
        {"Vortak2", 2, {10, 94, 50}},  // a wingman's records stay; only new candidates are filtered
    };
    for (const Case& c : cases) {
        // Back to the kind that accepts all three, so the first scan fills the list before the
        // weapon changes.
        weapon_kind = 1;
        const int32_t heli = helicopter(c.helicopter);
        const int32_t aircraft = unit(-10 * M, 500 * M, 10, 50);
        const int32_t infantry = unit(0, 500 * M, 94, 40);
        const int32_t tank = unit(10 * M, 500 * M, 50, 30);
        scan(heli);
        ASSERT_EQ(ranked(heli), (std::vector<int32_t>{aircraft, infantry, tank})) << c.helicopter;
        weapon_kind = c.kind;
        scan(heli);
        std::vector<int32_t> types;
        for (int32_t id : ranked(heli)) types.push_back(get_obtype(id));
        // Compares types and not ids, since each round creates new units.
        EXPECT_EQ(types, c.kept_types) << c.helicopter << " kind " << c.kind;
        fresh_world();
    }
}

TEST_F(GunnerTest, ThePlayersGunnerSeesOnlyAheadAndAWingmansAllAround) {
    for (const char* name : {"Vortak1", "Vortak2"}) {
        const int32_t heli = helicopter(name);
        const int32_t ahead = unit(0, 500 * M, 50, 30);
        const int32_t behind = unit(0, -500 * M, 50, 40);
        scan(heli);
        // The unit behind has the higher importance, so the wingman lists it first; its absence
        // from the player's list therefore comes from the direction and not from its rank.
        const std::vector<int32_t> want =
            std::string(name) == "Vortak1" ? std::vector<int32_t>{ahead} : std::vector<int32_t>{behind, ahead};
        EXPECT_EQ(ranked(heli), want) << name;
        EXPECT_EQ(offered_range, GUNNER_SCAN_RANGE);
        fresh_world();
    }
    weapon_kind = 0;
    scan(helicopter());
    EXPECT_EQ(offered_range, GUNNER_GUN_RANGE) << "with the gun it looks 2 km out";
}

TEST_F(GunnerTest, ElevenLostSightingsDropTheTarget) {
    const int32_t heli = helicopter();
    const int32_t tank = unit(0, 500 * M, 50, 30);
    scan(heli);
    ASSERT_EQ(choose(heli, 0), tank);
    GunnerData& g = gunner(heli);
    // Each lost sighting takes 10 off: 100 is down to 0 after ten, and the eleventh finds nothing
    // left to take and drops the target.
    g.sight_confidence = 100;  // full confidence after a run of sightings
    seen.clear();
    frame_delta = 10;  // one sight test a frame
    for (int i = 1; i <= 10; ++i) {
        // A plain step and not a scan, so the list is not refilled while sightings are being lost.
        step(heli);
        EXPECT_EQ(g.target, tank) << "after " << i << " lost";
    }
    EXPECT_EQ(g.sight_confidence, 0);
    step(heli);
    EXPECT_EQ(g.target, 0);
    EXPECT_EQ(g.target_count, 0) << "its record is gone";
    EXPECT_EQ(g.scan_time, 0) << "the next frame scans";
    // Seen again, confidence climbs back by steps of 10 to at most 100.
    seen.insert(tank);
    scan(heli);
    ASSERT_EQ(choose(heli, 0), tank);
    // Two steps more than the ten that 100 needs at most, which shows the upper bound holding.
    for (int i = 0; i < 12; ++i) step(heli);
    EXPECT_EQ(g.sight_confidence, 100);
}

TEST_F(GunnerTest, NextTargetStepsRoundTheList) {
    const int32_t heli = helicopter("Vortak1");
    EXPECT_EQ(send2(heli, getsym("get_gunners_next_target"), 0), 0) << "empty list";
    EXPECT_TRUE(voiced(80, 0, 0));
    const int32_t a = unit(0, 500 * M, 50, 40);  // level 1
    const int32_t b = unit(0, 600 * M, 50, 10);  // level 0
    const int32_t c = unit(0, 700 * M, 50, 5);   // level 0
    scan(heli);
    // Created after the scan, so it exists in the world but has no record in the list.
    const int32_t stranger = unit(0, 800 * M, 50, 5);  // never ranked
    const Symbol* next = getsym("get_gunners_next_target");
    // The message goes to the gunner itself, with the current target as argument, so each step
    // starts from a known record.
    const int32_t g = data(heli).gunner;
    EXPECT_EQ(send2(g, next, stranger), a) << "an unlisted object: the highest record";
    EXPECT_EQ(send2(g, next, a), b);
    EXPECT_EQ(send2(g, next, b), c);
    EXPECT_EQ(send2(g, next, c), a) << "wraps round";
    const GunnerData& d = gunner(heli);
    // Four picks have been made, yet one mark remains: a new pick takes the mark off the previous
    // one.
    EXPECT_EQ(d.targets[0].picked + d.targets[1].picked + d.targets[2].picked, 1);
    // A picked target stays chosen over a better one; the follow lock too.
    send2(g, next, a);  // b picked
    // b is at level 0 and a at level 1, so the mark alone keeps it.
    EXPECT_EQ(choose(heli, b), b);
    EXPECT_EQ(choose(heli, c), a) << "neither picked nor locked: the better one";
    EXPECT_EQ(send1(heli, getsym("gunner_follow_target")), 1);
    EXPECT_EQ(choose(heli, c), c) << "follow lock keeps the worse target";
    // Asking with 0 names no target to hold on to, so the lock ends as well.
    EXPECT_EQ(choose(heli, 0), a) << "no wish: the best, lock cleared";
    EXPECT_EQ(gunner(heli).follow_lock, 0);
}

// Each frame the helicopter asks its gunner for the target to keep, with
// the one it has: the target the next-target key picked stays through the
// frames that follow.
TEST_F(GunnerTest, TheHelicopterKeepsThePickedTargetFrameToFrame) {
    const int32_t heli = helicopter("Vortak1");
    const int32_t a = unit(0, 500 * M, 50, 40);
    const int32_t b = unit(0, 600 * M, 50, 10);
    scan(heli);
    EXPECT_EQ(send2(heli, getsym("get_gunners_next_target"), 0), a);
    // Passing 0 to the helicopter lets it step on from the target it has, so the second press
    // moves from a to b.
    EXPECT_EQ(send2(heli, getsym("get_gunners_next_target"), 0), b);
    frames(heli, 3);
    // Without the picked mark, a would win back the choice in the first frame, as it is at the
    // higher level.
    EXPECT_EQ(data(heli).target, b);
    EXPECT_EQ(gunner(heli).target, b);
}

TEST_F(GunnerTest, WeaponRangesPerKind) {
    const int32_t heli = helicopter();
    struct Case {
        int32_t kind, minimum, maximum;
    };
    // World units at 1024 to a metre: kind 2 reaches from 400 m to 2500 m and the gun, kind 0,
    // from 10 m to 1000 m. Kinds 4 and 5 have no range, yet the call still returns 1.
    const Case cases[] = {{0, 10240, 1024000},   {1, 51200, 1024000}, {2, 409600, 2560000},
                          {3, 102400, 2048000}, {5, -1, -1},         {4, -1, -1},
                          {-1, 51200, 1024000}};  // none given: the current kind (1)
    for (const Case& c : cases) {
        int32_t minimum = -1, maximum = -1;
        EXPECT_EQ(send4(heli, getsym("get_wpn_ranges"), c.kind, reinterpret_cast<intptr_t>(&minimum),
                        reinterpret_cast<intptr_t>(&maximum)),
                  1)
            << c.kind;
        EXPECT_EQ(minimum, c.minimum) << c.kind;
        EXPECT_EQ(maximum, c.maximum) << c.kind;
    }
    // Both output addresses are 0 here, and the call has to answer 0 without writing through them.
    EXPECT_EQ(send4(heli, getsym("get_wpn_ranges"), 1, 0, 0), 0) << "without the outputs";
}

// The line runs from b to a, and each unit's threat is counted ahead of or behind the helicopter
// along it. The answer is 1 when more lies ahead and -1 when more lies behind.
TEST_F(GunnerTest, WhichWayToRunTakesTheSideWithLessThreat) {
    const int32_t heli = helicopter();
    placeholder_unit_range = 1000 * M;
    unit(0, 300 * M, 50, 5, 50);    // north of the helicopter: threat 50
    unit(0, -300 * M, 50, 5, 20);   // south: 20
    unit(300 * M, 0, 50, 5, 30);    // east: 30
    scan(heli);
    ASSERT_EQ(gunner(heli).target_count, 3);
    struct Case {
        const char* what;
        int32_t a[3], b[3];
        intptr_t want;
    };
    // A unit square to the line counts on neither side: running north, the eastern 30 is left out
    // and 50 stands against 20.
    const Case cases[] = {
        {"running north: 50 ahead, 20 behind", {0, 0, 1000 * M}, {0, 0, 0}, 1},
        {"running south: 20 ahead, 50 behind", {0, 0, -1000 * M}, {0, 0, 0}, -1},
        {"running east: 30 ahead, none behind", {1000 * M, 0, 0}, {0, 0, 0}, 1},
        {"running west: none ahead, 30 behind", {-1000 * M, 0, 0}, {0, 0, 0}, -1},
    };
    const int32_t s[3] = {0, 0, 0};
    for (const Case& c : cases)
        EXPECT_EQ(send4(data(heli).gunner, getsym("which_way_to_run"), reinterpret_cast<intptr_t>(c.a),
                        reinterpret_cast<intptr_t>(c.b), reinterpret_cast<intptr_t>(s)),
                  c.want)
            << c.what;
}

TEST_F(GunnerTest, LaunchElevationUsesWideArithmetic) {
    // best_elevation works from row 1 here, and the other fields of that row stay zero.
    weapon_data.assign(2, WeaponRow{});
    weapon_data[1].speed = 30000;  // v squared overflows 32 bits
    const int32_t reach = static_cast<int32_t>(int64_t{30000} * 30000 / 128);  // 7,031,250
    const int32_t from[3] = {0, 0, 0};
    struct Case {
        int32_t distance, want, tolerance;
    };
    // Distances in coarse steps of 128 world units: the gun's round (8200)
    // needs no more than a small lift at 600 m.
    const Case cases[] = {{0, 0, 0}, {reach / 2, 0x2000 / 3, 40}, {reach + 256, 0x2000, 0}, {2 * reach, 0x2000, 0}};
    // At half the reach the sine of twice the angle is 0.5, which gives 15 degrees, a third of the
    // 45 degrees that 0x2000 stands for. At and past the full reach the answer stays at 45
    // degrees.
    for (const Case& c : cases) {
        const int32_t to[3] = {0, 0, c.distance * 128};
        EXPECT_NEAR(best_elevation(from, to), c.want, c.tolerance) << c.distance;
    }
    weapon_data[1].speed = 8200;
    const int32_t at_600m[3] = {0, 0, 600 * 1024};
    // 614400 / 128 = 4800 coarse steps against a reach of 8200 * 8200 / 128 = 525312, a ratio of
    // about 0.0091. Half its arc sine is about 0.26 degrees, or 47 units.
    EXPECT_NEAR(best_elevation(from, at_600m), 47, 4) << "about a quarter of a degree";
    weapon_data[1].speed = 0;
    const int32_t to[3] = {0, 0, 1000};
    EXPECT_EQ(best_elevation(from, to), 0x2000) << "no speed: every distance is out of reach";
    // The table is global, so it is emptied again for the tests that follow.
    weapon_data.clear();
}

TEST_F(GunnerTest, DisabledGunnerChoosesNothingAndLetsGoOfTheGun) {
    const int32_t heli = helicopter();
    unit(0, 500 * M, 50, 30);
    send1(heli, getsym("toggle_gunner_sym"));
    EXPECT_EQ(send1(heli, getsym("is_gunner_enabled")), 0);
    scan(heli);
    // Letting go is a message of its own, with 0 as the target, and it is sent once.
    EXPECT_EQ(count_asked("gun_aim_at 0 0"), 1);
    EXPECT_EQ(gunner(heli).target_count, 0);
    int32_t level = -1;
    EXPECT_EQ(choose(heli, 0, &level), 0);
    EXPECT_EQ(level, 0);
    // Enabled with the gun: it aims at its target and an AI gunner changes weapon.
    send2(data(heli).gunner, getsym("enable_gunner"), 1);
    weapon_kind = 0;
    scan(heli);
    // The target is set by hand because the scan ranks units but choosing one takes a request from
    // the helicopter.
    gunner(heli).target = gunner(heli).targets[0].object;
    scan(heli);
    EXPECT_EQ(count_asked("gun_aim_at 1"), 1);
    // The 2 is what the test weapon system answers to get_wpn_for_target, so the gunner has taken
    // up that advice.
    EXPECT_EQ(count_asked("change_weapon 2"), 1);
    EXPECT_EQ(gunner(heli).current_weapon, 2);
}

TEST_F(GunnerTest, AGunnerWhoseHelicopterIsGoneKillsItself) {
    const int32_t heli = helicopter();
    // Taken now, because the helicopter's data cannot be reached once it is gone.
    const int32_t g = data(heli).gunner;
    kill_object(heli);
    flush_world_lists();
    send1(g, getsym("special_update"));
    // Killing marks the gunner in its own update; the second flush carries out the removal.
    flush_world_lists();
    EXPECT_EQ(gunner_data(g), nullptr);
}

TEST_F(GunnerTest, SavedStateRoundTrip) {
    const int32_t heli = helicopter();
    const int32_t g = data(heli).gunner;
    send2(g, getsym("enable_gunner"), 0);
    FileHandle* out = sfopen(data_path, "gunner.txt", "w");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(send2(g, getsym("save_state"), reinterpret_cast<intptr_t>(out)), g);
    sfclose(out);
    // Both fields are given values unlike the saved ones, so they can be right again only if the
    // load restores them.
    gunner_data(g)->host = 0;
    gunner_data(g)->enabled = 1;
    FileHandle* in = sfopen(data_path, "gunner.txt", "r");
    ASSERT_NE(in, nullptr);
    char name[32];
    // The caller reads the leading name, and load_state goes on from the token after it.
    EXPECT_EQ(sfread_token(in, name, sizeof name), 1);
    EXPECT_EQ(send2(g, getsym("load_state"), reinterpret_cast<intptr_t>(in)), g);
    sfclose(in);
    EXPECT_EQ(gunner_data(g)->host, heli);
    EXPECT_EQ(gunner_data(g)->enabled, 0);
}

TEST_F(GunnerTest, HeadsSitAtTheSeatsAndTurnWithinTheirLimits) {
    // Away from the origin, so a head placed at its bare offset, without the helicopter's
    // position, would fail.
    const int32_t heli = helicopter("Vortak2", 5000, 7000);
    const BaseData& at = *base_data(heli);
    for (int seat : {0, 1}) {
        const int32_t head = seat == 0 ? data(heli).pilot_head : data(heli).gunner_head;
        ASSERT_NE(head_data(head), nullptr);
        const BaseData& h = *base_data(head);
        EXPECT_EQ(h.x - at.x, HEAD_SEAT_OFFSETS[seat][0]);
        EXPECT_EQ(h.y - at.y, HEAD_SEAT_OFFSETS[seat][1]);
        EXPECT_EQ(h.z - at.z, HEAD_SEAT_OFFSETS[seat][2]);
    }
    const int32_t head = data(heli).gunner_head;
    HeadData& h = *head_data(head);
    struct Case {
        int32_t pitch, heading, direction, want_pitch, want_heading;
    };
    // Directions 0 and 1 raise and lower the pitch, 2 and 3 raise and lower the heading, and 4
    // brings both back to 0. One second turns the head by 5460 units, so 16000 would become 21460
    // and is held at 16380; pitch stops at 8190 either way.
    const Case cases[] = {
        {0, 16000, 2, 0, 16380},   {0, -16000, 3, 0, -16380}, {8000, 0, 0, 8190, 0},
        {-8000, 0, 1, -8190, 0},   {0, 0, 2, 0, 5460},         {300, -400, 4, 0, 0},
    };
    frame_delta = 10;
    for (const Case& c : cases) {
        // The cases share one head, so both angles are set anew before each turn.
        h.pitch = c.pitch, h.heading = c.heading;
        for (int i = 0; i < 10; ++i) send2(head, getsym("move_head_symbol"), c.direction);  // one second
        EXPECT_EQ(h.pitch, c.want_pitch) << c.direction;
        EXPECT_EQ(h.heading, c.want_heading) << c.direction;
    }
}

}  // namespace
