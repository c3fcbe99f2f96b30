// Armed vehicles: parameter keywords and their order, the weapon choice,
// turret and barrel slewing within their limits, parts following their
// host, artillery salvos, GRALLS entries, snapshots and letters 15 and 16.
#include <gtest/gtest.h>

#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "grunit_fixture.h"
#include "sim/ai/grall.h"
#include "sim/ai/grall_local.h"
#include "sim/network/letter_receivers.h"
#include "sim/objects/letter_bytes.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/weapons/weapon.h"

namespace {

using namespace grunit_test;

// The order of the lines matters: TURRET_ANGLE stands before TURRET_SHAPE, TURRET_OFFSET_FULL
// before BARREL_OFFSET_FULL, and BARREL_OFFSET_FULL before BARREL_SHAPE, or reading ends the
// program. The three weapon names must match the entries that SetUp puts in gr_weapon_table.
constexpr const char* GRALL_PRM =
    "PARAM_FILE_VERSION 1\nSTRENGTH 100\nGUIDANCE sight\nTYPE TRUCK 1\nWEAPONS gun missile shells\n"
    "TURRET_ANGLE 10\nTURRET_SHAPE crate.fsd\nTURRET_OFFSET_FULL 0 2 1\nTURRET_ROT_SPEED 90\n"
    "BARREL_OFFSET_FULL 0 3 2\nBARREL_SHAPE pebble.fsd\nELEVATIONS 80 -5\nTHINK_DELAY_TIME 50\nEND\n";

// Each test gets a fresh weapon table and parameter file, because gr_weapon_table, weapon_data and
// grall_read_state are globals shared with the code under test.
class GrallTest : public GrunitFixture {
protected:
    void SetUp() override {
        GrunitFixture::SetUp();
        ASSERT_EQ(init_Grall_class(), 1);
        ASSERT_EQ(init_Grartic_class(), 1);
        ASSERT_EQ(init_Grartil_class(), 1);
        // Row 0 stays zeroed; the gun uses row 1 and both other systems use row 2, so missile and
        // shells do the same damage.
        weapon_data.assign(3, WeaponRow{});
        weapon_data[1].damage = 10;
        weapon_data[2].damage = 50;
        gr_weapon_table.clear();
        // name, weapon, type, range, band low..high, ..., fire rate, muzzle speed
        add_system("gun", 1, 1, 2000, -1000 * METRE, 10 * METRE, 20, 1000);
        // The missile's band starts at 0 and reaches 3000 m, so it covers the heights the gun
        // cannot, while its slow rate of 3 keeps its score below the gun's wherever both fit.
        add_system("missile", 2, 2, 4000, 0, 3000 * METRE, 3, 500);
        add_system("shells", 2, ARTILLERY_WEAPON_TYPE, 9000, -1000 * METRE, 9000 * METRE, 100, 400);
        write("data/grall.prm", GRALL_PRM);
        grall_read_state = GrallReadState{};
    }
    void TearDown() override {
        // The class records are handed to retired() before the base TearDown runs.
        for (ClassRecord* c : {class_grall, class_grartic, class_grartil}) retired().push_back(c);
        gr_weapon_table.clear();
        weapon_data.clear();
        GrunitFixture::TearDown();
    }
    // The range is given in metres and scaled here, but low and high must already be in world
    // units, hence the METRE factors at the calls.
    static void add_system(const char* name, int32_t weapon, int32_t type, int32_t range_m, int32_t low,
                           int32_t high, int32_t rate, int32_t speed) {
        // Fields not set below stay zero, interval and burst among them; a test that fires the
        // weapon has to fill those in itself.
        GrWeaponSystem s{};
        std::strcpy(s.name, name);
        s.weapon_index = weapon;
        s.weapon_type = type;
        s.max_range = range_m * METRE;
        s.lower_bound = low;
        s.upper_bound = high;
        s.fire_rate = rate;
        s.muzzle_speed = speed;
        s.fire = GrFireRoutine::gun;
        gr_weapon_table.push_back(s);
    }
    // The read state is cleared first, so that what is seen in it afterwards comes from this
    // vehicle's file and not from an earlier one.
    int32_t vehicle(const char* prm = "grall.prm") {
        const int32_t id = unit(0, 0, class_grall);
        grall_read_state = GrallReadState{};
        grall_read_param_file(id, prm);
        return id;
    }
    // The result is dereferenced unchecked, so the id must belong to a vehicle of this class;
    // tests that are unsure check grall_data() against null first.
    static GrallData& g(int32_t id) { return *grall_data(id); }
};

TEST_F(GrallTest, ParameterKeywordsAndTheirOrder) {
    const int32_t id = vehicle();
    const GrallData& v = g(id);
    EXPECT_EQ(v.weapons[0], 0);
    EXPECT_EQ(v.weapons[2], 2);
    // Angles are held at 182 units to the degree: 10 degrees give 1820.
    EXPECT_EQ(v.turret_angle, 1820);
    // The speed is kept per centisecond: 90 * 182 = 16380 a second, and a hundredth of that is cut
    // down to 163.
    EXPECT_EQ(v.turret_speed, 163) << "90 degrees a second";
    EXPECT_EQ(v.turret_offset[1], 2048);
    // The file gives the barrel at height 3 and the turret at height 2, so 1 m or 1024 units
    // remain; in depth it is 2 - 1, again 1024.
    EXPECT_EQ(v.barrel_offset[1], 1024) << "the barrel is kept relative to the turret";
    EXPECT_EQ(v.barrel_offset[2], 1024);
    EXPECT_EQ(v.elev_max, 80 * 182);
    EXPECT_EQ(v.elev_min, -5 * 182);
    EXPECT_NE(grartic_data(v.turret_part), nullptr);
    EXPECT_NE(grartic_data(v.barrel_part), nullptr);
    EXPECT_EQ(grartic_data(v.turret_part)->follows_hull, 1);
    EXPECT_EQ(grartic_data(v.barrel_part)->follows_hull, 0);
    EXPECT_TRUE(grall_read_state.param_data);

    struct Case {
        const char* body;
        const char* fatal;
    };
    // Each body breaks one ordering rule and nothing else, so the message shows which rule stopped
    // the reading.
    const Case cases[] = {
        {"BARREL_OFFSET_FULL 0 1 0\n", "declare TURRET_OFFSET_FULL before BARREL_OFFSET_FULL please"},
        {"TURRET_SHAPE crate.fsd\n", "declare TURRET_ANGLE before TURRET_SHAPE please"},
        {"BARREL_SHAPE house.fsd\n", "declare BARREL_OFFSET before BARREL_SHAPE please"},
        {"ELEVATIONS -5 80\n", "max first, then min elev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        write("data/bad.prm", std::string("PARAM_FILE_VERSION 1\n") + c.body + "END\n");
        // The death test runs the reading in a child process, so the aborted vehicle leaves
        // nothing behind for the next case.
        EXPECT_DEATH(vehicle("bad.prm"), c.fatal);
    }
}

TEST_F(GrallTest, EveryVehicleWithoutAParameterFileIsCaught) {
    const int32_t first = unit(0, 0, class_grall);
    EXPECT_EQ(read_body(first, ":GrData 10 10 squad :ParamFile grall.prm"), first);
    // The flag of the first vehicle's file does not carry over to the next.
    const int32_t second = unit(0, 0, class_grall);
    // The first vehicle has left the param_data flag set. If it were not cleared for each vehicle,
    // this one would pass without a file of its own.
    EXPECT_DEATH(read_body(second, ":GrData 10 10 squad"), "what happened to our ParamFile");
}

// The score is damage times fire rate among the weapons whose range and height band fit: 10 * 20 =
// 200 for the gun against 50 * 3 = 150 for the missile. The shells would reach 50 * 100 = 5000 and
// are in range in the first case too, yet the gun is expected, so score alone does not let
// artillery win.
TEST_F(GrallTest, WeaponsAreChosenByRangeHeightAndDamage) {
    struct Case {
        const char* name;
        int32_t distance_m, height_m;
        int32_t chosen;
    };
    // The second case sits exactly on the gun's upper bound of 10 m, which shows that the bound
    // itself is already outside the band.
    const Case cases[] = {
        {"near and low: the gun scores 10 x 20 over 50 x 3", 500, 5, 0},
        {"10 m up is outside the gun's band", 500, 10, 1},
        {"beyond the gun's range", 3000, 5, 1},
        {"beyond every range: unchanged", 8000, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = vehicle();
        const int32_t target = make(mover_, 0, c.height_m * METRE, c.distance_m * METRE);
        g(id).target = target;
        // Starting from slot 2 tells an untouched index apart from a choice of 0 or 1.
        g(id).weapon_index = 2;
        grall_choose_weapon(id, g(id));
        EXPECT_EQ(g(id).weapon_index, c.chosen);
        // The timer is reloaded from THINK_DELAY_TIME even when the weapon stays the same.
        EXPECT_EQ(g(id).think_timer, 50);
    }
}

TEST_F(GrallTest, TheTurretSlewsAtItsSpeedAndTheElevationHoldForbidsFire) {
    const int32_t id = vehicle();
    GrallData& v = g(id);
    // The parameter file leaves the turret at 1820; from zero, the angle after one call is exactly
    // one frame's turn.
    v.turret_angle = 0;
    v.weapon_index = 1;
    // A target straight out to the side: the turret turns 1630 a frame of 10 cs.
    v.target = make(mover_, 500 * METRE, 0, 0);
    int32_t angles[3];
    EXPECT_FALSE(grall_aim_at_target(id, v, angles, 10));
    // One frame allows 163 * 10 = 1630 units of the roughly 16384 needed for a quarter turn. Only
    // the size is checked, not the side it turns to.
    EXPECT_EQ(std::abs(v.turret_angle), 1630);
    // High overhead the barrel is held at its 80 degree limit: no fire.
    v.target = make(mover_, 0, 2000 * METRE, 100 * METRE);
    // The target lies at about 87 degrees, above the 80 degree limit, so more frames cannot bring
    // the barrel onto it.
    for (int i = 0; i < 20; ++i) grall_aim_at_target(id, v, angles, 10);
    EXPECT_EQ(v.elevation, 80 * 182);
    EXPECT_FALSE(grall_aim_at_target(id, v, angles, 10));
    // In front, once laid: may fire.
    v.target = make(mover_, 0, 20 * METRE, 1000 * METRE);
    bool may = false;
    // The barrel has to come down from 80 degrees to about 1, which takes several frames; the loop
    // ends at the first one that permits fire.
    for (int i = 0; i < 40 && !may; ++i) may = grall_aim_at_target(id, v, angles, 10);
    EXPECT_TRUE(may);
}

// The fire routines take the unit's skill through the pointer it writes:
// a vehicle of skill 1.5 fires at 1.5 times the shot interval.
// Target acquisition answers on one frame only; the rescan it asks for must
// still come on the vehicle's own frame (one in sixteen), not be lost.
TEST_F(GrallTest, ARescanAskedForOffTheVehiclesFrameComesOnItsOwn) {
    const int32_t id = vehicle();
    Engagement& e = g(id).grunit.engage;
    e.state = ENGAGE_SEARCH;
    // A deadline just passed makes the search due at the next defend message.
    e.deadline = game_time - 1;
    // A vehicle's own frame is the one whose low four bits equal those of its id. For id 5 the
    // three counters used here are 4, 2 and 21, and only 21 agrees with it.
    graphics_state.frame_counter = static_cast<uint32_t>(id) ^ 1u;  // not its frame
    send1(id, getsym("defend"));
    EXPECT_EQ(e.state, ENGAGE_FOUND) << "acquired";
    EXPECT_EQ(g(id).rescan_due, 1) << "the rescan waits";
    graphics_state.frame_counter = static_cast<uint32_t>(id) ^ 7u;
    send1(id, getsym("defend"));
    EXPECT_EQ(g(id).rescan_due, 1) << "still not its frame";
    graphics_state.frame_counter = static_cast<uint32_t>(id) ^ 16u;
    send1(id, getsym("defend"));
    EXPECT_EQ(g(id).rescan_due, 0) << "made on its own frame";
}

TEST_F(GrallTest, AVehicleFiresAtTheRateOfItsSkill) {
    const int32_t id = vehicle();
    g(id).grunit.skill = 1.5f;
    gr_weapon_table[0].interval = 100;
    gr_weapon_table[0].burst = 5;
    const GrLaunchers saved = gr_launchers;
    gr_launchers.bullet = [](int32_t, const int32_t*, const Matrix*, int32_t) { return int32_t{0}; };
    const int32_t target = make(mover_, 0, 0, 500 * METRE);
    GrWeaponTimers timers{};
    int32_t aim[3] = {}, missile = 0;
    EXPECT_EQ(fire_gr_gun(&timers, 0, id, target, aim, &missile, 0, 0), ENGAGE_TRACK);
    gr_launchers = saved;
    EXPECT_EQ(timers.shots, 1);
    // The product is truncated to whole centiseconds; with an enemy_quality() of 1 it would be 100
    // * 1.5 = 150. The burst of 5 keeps this first shot from ending the burst.
    EXPECT_EQ(timers.shot_delay, static_cast<int32_t>(100 * enemy_quality() * 1.5));
}

TEST_F(GrallTest, PartsFollowTheirHostAndGoWithIt) {
    const int32_t id = vehicle();
    GrallData& v = g(id);
    // With both angles at zero the offsets add up along the axes: the barrel ends at 2 + 1 = 3 m
    // in height and 1 + 1 = 2 m in depth.
    v.turret_angle = 0;
    v.elevation = 0;
    grunit_world(v.grunit).base.x = 100 * METRE;
    // The turret is updated before the barrel, whose offset is relative to it.
    send1(v.turret_part, getsym("special_update"));
    send1(v.barrel_part, getsym("special_update"));
    EXPECT_EQ(base_data(v.turret_part)->x, 100 * METRE);
    EXPECT_EQ(base_data(v.turret_part)->y, 2 * METRE);
    EXPECT_EQ(base_data(v.barrel_part)->y, 3 * METRE);
    EXPECT_EQ(base_data(v.barrel_part)->z, 2 * METRE);
    // The ids are copied out first, since v refers to data of the vehicle about to be destroyed.
    const int32_t turret = v.turret_part, barrel = v.barrel_part;
    send1(id, getsym("destroy"));
    EXPECT_TRUE(dying(turret));
    EXPECT_TRUE(dying(barrel));

    // A host whose strength is gone: the part kills itself at its next update.
    const int32_t other = vehicle();
    // Here the host is not destroyed, only without strength, so the part has to notice this by
    // itself.
    object_strength(grunit_world(g(other).grunit)) = 0;
    const int32_t part = g(other).turret_part;
    send1(part, getsym("special_update"));
    EXPECT_TRUE(dying(part));
}

TEST_F(GrallTest, ArtilleryFiresEveryReloadTimeWithSpreadAndHop) {
    const int32_t id = unit(0, 0, class_grartil);
    grall_read_param_file(id, "unit.prm");
    // The 20 after :GratilData is in seconds and is stored as 2000 centiseconds.
    EXPECT_EQ(read_body(id, ":GrData 10 10 squad :GratilData 20"), id);
    GrartilData& a = *grartil_data(id);
    EXPECT_EQ(a.reload_time, 2000);
    EXPECT_EQ(a.spread, GRARTIL_SPREAD);
    const int32_t point[3] = {0, 0, 1000 * METRE};
    frame_delta = 10;
    int first = -1;
    for (int frame = 0; frame < 250 && first < 0; ++frame) {
        const int32_t y = base_data(id)->y;
        send2(id, getsym("fire_at"), reinterpret_cast<intptr_t>(point));
        // A salvo is recognised by the hull jumping up by GRARTIL_HOP within a single message,
        // which is why the height is read anew before each one.
        if (base_data(id)->y == y + GRARTIL_HOP) first = frame;
    }
    // Frames count from 0: 200 messages of 10 cs use up the 2000, and the next one, number 200,
    // fires.
    EXPECT_EQ(first, 200) << "the first salvo after 2000 cs of fire_at";
    EXPECT_EQ(a.reload_timer, 2000);
    const int32_t none = unit(0, 0, class_grartil);
    EXPECT_DEATH(read_body(none, ":GrData 10 10 squad"), "crap grartil Load");
}

TEST_F(GrallTest, SnapshotsReadTheElevationLimitsInStep) {
    const int32_t id = vehicle();
    g(id).elevation = 910;
    g(id).weapon_index = 1;
    FileHandle* out = sfopen(data_path, "state.txt", "w");
    ASSERT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    // If loading took one value too many or too few, the read after it would not return 777.
    sfwrite_line(out, "777");  // whatever follows the vehicle's record
    sfclose(out);
    // The copy reads no parameter file, so the limits and turret speed checked below can only come
    // from the snapshot.
    const int32_t copy = new_object(class_grall);
    FileHandle* in = sfopen(data_path, "state.txt", "r");
    char class_name[32];
    // The class name stands ahead of the record and must be consumed before load_state is sent.
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    int after = 0;
    EXPECT_EQ(sfread_int(in, &after), 1);
    sfclose(in);
    EXPECT_EQ(after, 777) << "the next record is read in step";
    EXPECT_EQ(g(copy).elev_max, 80 * 182);
    EXPECT_EQ(g(copy).elev_min, -5 * 182);
    EXPECT_EQ(g(copy).elevation, 910);
    EXPECT_EQ(g(copy).weapon_index, 1);
    EXPECT_EQ(g(copy).turret_speed, 163);
}

TEST_F(GrallTest, LettersFifteenAndSixteenRoundTrip) {
    const int32_t id = vehicle();
    GrallData& v = g(id);
    grunit_world(v.grunit).shape = get_shape("ruin.fsd");
    // Four different bytes reveal a swapped or shifted one.
    grunit_world(v.grunit).base.x = 0x01020304;
    v.turret_angle = -300;
    v.elevation = 400;
    uint8_t letter[GRALL_NEW_GHOST_LETTER_LENGTH];
    ASSERT_TRUE(fill_grall_letter(id, letter));
    EXPECT_EQ(get32(letter), 15);
    EXPECT_EQ(get16(letter + 8), static_cast<uint32_t>(id));
    EXPECT_EQ(get32(letter + 10), 0x01020304);
    // Shape names occupy 13 bytes including the terminator: 82 + 13 = 95 is where the side byte
    // follows, and 103 + 13 = 116 is where the barrel's name starts.
    EXPECT_STREQ(reinterpret_cast<const char*>(letter + 82), "ruin.fsd");
    EXPECT_EQ(letter[95], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(letter + 103), "crate.fsd");
    EXPECT_STREQ(reinterpret_cast<const char*>(letter + 116), "pebble.fsd");
    EXPECT_EQ(get16s(letter + 131), 2048);
    // The angle needs the signed reader, or -300 would come back as a large positive number.
    EXPECT_EQ(get16s(letter + 141), -300);
    EXPECT_EQ(get16s(letter + 143), 400);

    // The receivers must be registered before receive_letter can pass the letter on; they are
    // cleared again at the end of the test.
    register_ai_letter_receivers();
    letter[4] = 7;  // another player's
    const int32_t ghost = receive_letter(letter, GRALL_NEW_GHOST_LETTER_LENGTH);
    ASSERT_NE(grall_data(ghost), nullptr);
    EXPECT_EQ(g(ghost).grunit.animate.amobile.ghost, 1);
    EXPECT_EQ(g(ghost).turret_angle, -300);
    EXPECT_NE(grartic_data(g(ghost).turret_part), nullptr);
    EXPECT_NE(grartic_data(g(ghost).barrel_part), nullptr);
    const int32_t x = base_data(ghost)->x;
    // The ghost gets a goal 100 m away, a speed and 20 frames of 10 cs, enough for a driven
    // vehicle to show movement.
    order(ghost, TASK_GOTO_POINT, TASK_STOP);
    data(ghost).t.task_point[0] = x + 100 * METRE;
    data(ghost).max_speed = data(ghost).t.task_speed = 100;
    frame_delta = 10;
    for (int i = 0; i < 20; ++i) update(ghost);
    frame_delta = 1;
    EXPECT_EQ(base_data(ghost)->x, x) << "a ghost is not driven by its own update";

    struct Refused {
        const char* name;
        int at, count;  // bytes set to the value
        uint8_t value;
        int32_t length;
    };
    // In the first case the byte written is the letter's own type number, so only the length is
    // wrong. The unterminated cases fill all 13 bytes, leaving no room for the closing zero.
    const Refused refused[] = {
        {"short", 0, 1, 15, GRALL_NEW_GHOST_LETTER_LENGTH - 1},
        {"another type", 0, 1, 16, GRALL_NEW_GHOST_LETTER_LENGTH},
        {"side 3", 95, 1, 3, GRALL_NEW_GHOST_LETTER_LENGTH},
        {"unterminated shape", 82, 13, 'x', GRALL_NEW_GHOST_LETTER_LENGTH},
        {"unterminated turret", 103, 13, 'x', GRALL_NEW_GHOST_LETTER_LENGTH},
        {"unknown shape", 82, 1, 'Q', GRALL_NEW_GHOST_LETTER_LENGTH},
        {"type outside the table", 102, 1, 0x7f, GRALL_NEW_GHOST_LETTER_LENGTH},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        uint8_t bad[GRALL_NEW_GHOST_LETTER_LENGTH];
        // Every case starts from a fresh copy of the accepted letter, so one fault alone accounts
        // for the refusal.
        std::memcpy(bad, letter, sizeof bad);
        std::memset(bad + r.at, r.value, static_cast<size_t>(r.count));
        EXPECT_EQ(new_grall_ghost(bad, r.length), 0);
    }
    // An unknown turret shape leaves that part unmade.
    uint8_t partless[GRALL_NEW_GHOST_LETTER_LENGTH];
    std::memcpy(partless, letter, sizeof partless);
    // Only the first character changes, giving Qrate.fsd. Unlike an unknown hull shape, which
    // refuses the whole letter, this costs just the turret, and the barrel is still made.
    partless[103] = 'Q';
    const int32_t bare = new_grall_ghost(partless, GRALL_NEW_GHOST_LETTER_LENGTH);
    ASSERT_NE(grall_data(bare), nullptr);
    EXPECT_EQ(g(bare).turret_part, 0);
    EXPECT_NE(g(bare).barrel_part, 0);

    // From here on this array hides the update() function called above.
    uint8_t update[GRALL_UPDATE_LETTER_LENGTH];
    v.turret_angle = 1234;
    ASSERT_TRUE(fill_grall_update_letter(id, update));
    EXPECT_EQ(get32(update), 16);
    EXPECT_EQ(get16s(update + 30), 1234);
    // The receiver answers with its own id when it takes the letter and with 0 when it refuses.
    EXPECT_EQ(send3(ghost, getsym("update_letter"), reinterpret_cast<intptr_t>(update), GRALL_UPDATE_LETTER_LENGTH),
              ghost);
    EXPECT_EQ(g(ghost).turret_angle, 1234);
    EXPECT_EQ(send3(ghost, getsym("update_letter"), reinterpret_cast<intptr_t>(update), GRALL_UPDATE_LETTER_LENGTH - 1),
              0);
    EXPECT_EQ(send3(id, getsym("update_letter"), reinterpret_cast<intptr_t>(update), GRALL_UPDATE_LETTER_LENGTH), 0)
        << "only a ghost takes an update";
    clear_letter_receivers();
}

}  // namespace
