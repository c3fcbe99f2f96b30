// Infantry: animation changes by code, gaits, hits, the death throw and the
// body, transit, parameter keywords, MEN entries, snapshots and letters 21
// and 22 (byte for byte, back into a ghost, refused when malformed).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "grunit_fixture.h"
#include "sim/ai/man.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/net_record.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/ground_weapon.h"
#include "tools/shapetool/man_shapes.h"

namespace grunit_test {
namespace {

// A set with a transition into walking, the walking loop, the death and
// running without a transition from walking.
const char* const MAN_SET =
    "PARAM_FILE_VERSION 1\nSTRENGTH 40\nRUN_SPEED 25\nDEADSHAPE ruin.fsd\nMODIFIED_FOR_DIST_LEVELS\n"
    "FKF 5 STAWAL lid.fkf WAL lid.fkf STADIE lid.fkf RUN lid.fkf LIE \"\"\nEND\n";
const char* const PLAIN_MAN = "PARAM_FILE_VERSION 1\nSTRENGTH 40\nDEADSHAPE ruin.fsd\nEND\n";
// The links in MAN_SET that name a file all name lid.fkf, so each plays 400 cs, and a transition
// followed by its steady animation adds up to 800.
constexpr int32_t LID_LENGTH = 400;  // cs: 40 keys

// Gives each test a guidance row, two weapons and three parameter files. Tests make men with man()
// and drive them by messages and updates, or set fields by hand to reach a state directly.
class ManTest : public GrunitFixture {
protected:
    void SetUp() override {
        GrunitFixture::SetUp();
        // The row is copied out before push_back, which may move the table's storage and would
        // leave a reference dangling.
        GuidanceSystem guide = guidance_table[0];
        std::strcpy(guide.name, "manguide");
        guidance_table.push_back(guide);
        // Emptying the table fixes the indexes the tests rely on: mangun is weapon 0 and rpg is
        // weapon 1.
        gr_weapon_table.clear();
        GrWeaponSystem gun{};
        std::strcpy(gun.name, "mangun");
        gun.max_range = 600 * METRE;
        gun.lower_bound = -10 * METRE;
        gun.upper_bound = 200 * METRE;
        gun.muzzle_speed = 800;
        gr_weapon_table.push_back(gun);
        // The second weapon differs from the first only by name, enough to tell which one a
        // parameter file picked.
        GrWeaponSystem rpg = gun;
        std::strcpy(rpg.name, "rpg");
        gr_weapon_table.push_back(rpg);
        // The guidance and weapon rows are in place before the class is set up and before any man
        // is made, since men refer to both by index.
        ASSERT_EQ(init_Man_class(), 1);
        // The same set is written under two names. The long one has 28 characters, more than a
        // letter can carry.
        write("data/soldier_with_a_long_set_name.dat", MAN_SET);
        write("data/rifle.dat", MAN_SET);
        write("data/plain.dat", PLAIN_MAN);
    }
    void TearDown() override {
        retired().push_back(class_man);
        gr_weapon_table.clear();
        GrunitFixture::TearDown();
    }
    // A man of the leader's squad at (x, 0, z) facing +z with the crate's shape.
    int32_t man(const char* set = "rifle.dat", int32_t x = 0, int32_t z = 0) {
        const int32_t id = unit(x, z, class_man);
        grunit_world(data(id)).shape = get_shape("crate.fsd");
        grall_read_param_file(id, set);
        return id;
    }
    // The pointer is not checked, so the id has to be a man's; man_data gives null for others.
    static ManData& m(int32_t id) { return *man_data(id); }
    // The answer is the playing time in centiseconds. Mode 0 plays the transition alone, mode 1
    // adds the steady animation once and mode 2 adds it as a loop.
    static intptr_t change(int32_t id, int32_t anim, int32_t mode, int32_t value = 0) {
        return send4(id, getsym("change_anim"), anim, mode, value);
    }
    // An empty slot reads as "", so the tables can write "" for nothing playing and compare
    // strings without a null check.
    static const char* link_name(const AnimSlot& slot) { return slot.link != nullptr ? slot.link->name.c_str() : ""; }
};

// Speeds in the file are scaled by five: RUN_SPEED 25 is kept as 125. The second file changes just
// what its keywords name, here the weapon and the distance levels.
TEST_F(ManTest, ResetAndParameterKeywords) {
    const int32_t id = man("soldier_with_a_long_set_name.dat");
    const ManData& v = m(id);
    EXPECT_EQ(v.weapon, 0);
    EXPECT_EQ(v.grunit.guidance, 1);
    EXPECT_EQ(v.grunit.max_speed, 50);
    EXPECT_EQ(v.grunit.move_turn, 0);
    EXPECT_EQ(grunit_damage_value(m(id).grunit), 5);
    EXPECT_EQ(v.grunit.run_speed, 125);
    EXPECT_EQ(v.dist_levels, 1);
    EXPECT_EQ(v.grunit.animate.animated, 1);
    EXPECT_EQ(*v.anim_set, "soldier_with_a_long_set_name") << "a set name of any length";
    EXPECT_NE(find_animation(&m(id).grunit.animate, "STADIE"), nullptr);
    EXPECT_EQ(find_animation(&m(id).grunit.animate, "LIE"), nullptr) << "an empty file name adds nothing";
    write("data/rpg.dat", "PARAM_FILE_VERSION 1\nMAN_WEAPON rpg\nNOT_MODIFIED_FOR_DIST_LEVELS\nEND\n");
    grall_read_param_file(id, "rpg.dat");
    EXPECT_EQ(m(id).weapon, 1);
    EXPECT_EQ(m(id).dist_levels, 0);
    EXPECT_EQ(send1(id, getsym("is_man")), 1);
}

// A transition is looked up by both names, as in STAWAL. If it is missing, the steady animation
// starts at once, except for dying, which falls back on STADIE. With neither available nothing
// plays and the length is 0, yet the new code is still stored.
TEST_F(ManTest, ChangeAnimPlaysTheTransitionThenTheSteadyAnimation) {
    struct Case {
        int32_t from, to, mode;
        int32_t length;
        const char* current;
        int32_t current_loop;
        const char* next;
        int32_t next_loop;
    } cases[] = {
        {MAN_ANIM_STAND, MAN_ANIM_WALK, 2, 2 * LID_LENGTH, "STAWAL", 0, "WAL", 1},
        {MAN_ANIM_STAND, MAN_ANIM_WALK, 1, 2 * LID_LENGTH, "STAWAL", 0, "WAL", 0},
        {MAN_ANIM_STAND, MAN_ANIM_WALK, 0, LID_LENGTH, "STAWAL", 0, "", 0},
        {MAN_ANIM_WALK, MAN_ANIM_RUN, 2, LID_LENGTH, "RUN", 1, "", 0},      // no WALRUN
        {MAN_ANIM_RUN, MAN_ANIM_DIE, 0, LID_LENGTH, "STADIE", 0, "", 0},    // death from STA
        {MAN_ANIM_STAND, MAN_ANIM_LIE, 2, 0, "", 0, "", 0},                 // nothing to play
        {MAN_ANIM_WALK, MAN_ANIM_STAND, 2, 0, "", 0, "", 0},
    };
    for (const Case& c : cases) {
        const int32_t id = man();
        // The starting code is written directly, so no animation is playing or queued when the
        // change is sent.
        m(id).anim = c.from;
        EXPECT_EQ(change(id, c.to, c.mode), c.length) << c.from << " -> " << c.to << " mode " << c.mode;
        const AnimateData& a = m(id).grunit.animate;
        EXPECT_EQ(m(id).anim, c.to);
        EXPECT_STREQ(link_name(*a.current), c.current) << c.from << " -> " << c.to;
        // The loop flag means something only for a slot that holds a link, so it is skipped where
        // nothing plays.
        if (c.current[0] != '\0') {
            EXPECT_EQ(a.current->loop, c.current_loop) << c.from << " -> " << c.to;
        }
        EXPECT_STREQ(link_name(a.queue[a.next_index]), c.next) << c.from << " -> " << c.to;
        if (c.next[0] != '\0') {
            EXPECT_EQ(a.queue[a.next_index].loop, c.next_loop);
        }
        EXPECT_EQ(send1(id, getsym("get_anim")), c.to);
    }
    const int32_t plain = man("plain.dat");
    EXPECT_EQ(change(plain, MAN_ANIM_WALK, 2), 0) << "a man without animations";
    // Unlike a man whose set merely lacks the link, one without any animations keeps his old code.
    EXPECT_EQ(m(plain).anim, MAN_ANIM_STAND);
}

// The border is the run speed of 125: 200 makes him run, while 100 makes him walk even if he was
// running, and 0 makes him stand.
TEST_F(ManTest, GaitFollowsTheRunSpeed) {
    struct Case {
        int32_t anim, speed, expected;
    } cases[] = {
        {MAN_ANIM_STAND, 60, MAN_ANIM_WALK},
        {MAN_ANIM_WALK, 200, MAN_ANIM_RUN},
        {MAN_ANIM_WALK, 100, MAN_ANIM_WALK},
        {MAN_ANIM_RUN, 100, MAN_ANIM_WALK},
        {MAN_ANIM_WALK, 0, MAN_ANIM_STAND},
    };
    for (const Case& c : cases) {
        const int32_t id = man();
        // The stop order and the equal actual and desired speeds keep the update from changing the
        // speed under test, so only the gait can react.
        order(id, TASK_STOP, TASK_STOP);
        m(id).anim = c.anim;
        grunit_speed(m(id).grunit) = c.speed;
        m(id).grunit.desired_speed = c.speed;
        update(id);
        EXPECT_EQ(m(id).anim, c.expected) << c.anim << " at " << c.speed;
    }
}

// The first hit takes strength 40 down to 20 and the second kills. From then on he is dying: he
// plays STADIE and flies, further hits answer 0, and the body appears only when the animation
// delay has run out.
TEST_F(ManTest, AKillingHitThrowsTheManWhoDiesThroughHisAnimation) {
    const int32_t id = man("rifle.dat", 0, 100 * METRE);
    const int32_t gun = make(class_a_mobile, 0, 0, 0);  // south of him
    // The count is set by hand so that the drop to 3 is visible. It falls with the killing hit and
    // not when the body appears.
    grunit_live_count = 4;
    EXPECT_EQ(send4(id, getsym("vk_hit"), gun, 20, 0), 1);
    EXPECT_EQ(m(id).anim, MAN_ANIM_STAND) << "still standing at strength 20";
    EXPECT_EQ(send4(id, getsym("vk_hit"), gun, 100, 0), 1);
    EXPECT_EQ(m(id).anim, MAN_ANIM_DIE);
    EXPECT_EQ(m(id).grunit.animate.delay, LID_LENGTH);
    const int32_t* velocity = &m(id).grunit.animate.amobile.mobile.words[MOBILE_VELOCITY_WORD];
    // In whole numbers 100 / 20 + 1 = 6, and 6 x 1024 / 100 = 61 units per centisecond. The same
    // speed acts along +z, since the gun is at the origin and the man 100 m north of it.
    EXPECT_EQ(velocity[1], 61) << "(100 / 20 + 1) x 1024 / 100";
    EXPECT_NEAR(velocity[2], 61, 1) << "away from the weapon";
    EXPECT_NEAR(velocity[0], 0, 1);
    EXPECT_EQ(grunit_live_count, 3);
    EXPECT_EQ(count("record_kill " + std::to_string(id)), 1);
    const int32_t strength = object_strength(grunit_world(m(id).grunit));
    EXPECT_EQ(send4(id, getsym("vk_hit"), gun, 100, 0), 0) << "no hit while dying";
    EXPECT_EQ(object_strength(grunit_world(m(id).grunit)), strength);
    // Steps of 10 cs make 400 / 10 = 40 updates for the whole death: one here, 38 in the loop and
    // the last one after the checks.
    frame_delta = 10;
    update(id);
    EXPECT_GT(base_data(id)->y, 0) << "thrown upward";
    EXPECT_EQ(m(id).grunit.dead, 0);
    for (int i = 0; i < 38; ++i) update(id);
    EXPECT_EQ(m(id).grunit.dead, 0);
    EXPECT_EQ(base_data(id)->y, 0) << "back on the ground";
    EXPECT_EQ(wreck_count(), 0) << "no body before the animation ends";
    update(id);
    EXPECT_EQ(m(id).grunit.dead, 1);
    EXPECT_EQ(wreck_count(), 1);
}

// The shipped soldier with the shape tool's man and key-frame set.
class ShippedSoldierTest : public ManTest {
protected:
    // The shapes and soldier.dat join the files ManTest has already written. If the source file
    // cannot be opened, the copy is empty and the link checks fail.
    void SetUp() override {
        ManTest::SetUp();
        for (const shapekit::DemoFile& f : mankit::man_shape_files()) write("shapes/" + f.name, f.bytes);
        std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/soldier.dat");
        write("data/soldier.dat", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    int32_t soldier() {
        const int32_t id = unit(0, 0, class_man);
        grunit_world(data(id)).shape = get_shape("man.fsd");
        grall_read_param_file(id, "soldier.dat");
        return id;
    }
    // Searches the node itself first and then each subtree in depth. The children form a ring
    // whose head carries no node, so the walk ends on reaching the head again. Null comes back if
    // the name is not found.
    static const AnimationNode* node(const AnimationNode* n, const char* name) {
        if (n == nullptr || std::strcmp(n->name, name) == 0) return n;
        for (ListNode* c = n->children->next; c != n->children; c = c->next)
            if (const AnimationNode* found = node(reinterpret_cast<const AnimationNode*>(c->item), name)) return found;
        return nullptr;
    }
    // Where a point `below` units under the node's pivot is, seen from the
    // pivot, at `cs` into the link.
    Vector limb(int32_t id, const char* link, int32_t cs, const char* name, int32_t below = 1000) {
        AnimLink* l = find_animation(&m(id).grunit.animate, link);
        if (l == nullptr || l->playing == nullptr) return {};
        // This changes the link's own node tree, which keeps the pose until the next call with the
        // same link.
        set_animation_time(l->playing, cs);
        const AnimationNode* n = node(l->playing, name);
        Vector out{};
        if (n != nullptr) vector_times_matrix(Vector{0, -below, 0}, out, &n->matrix);
        return out;
    }
};

TEST_F(ShippedSoldierTest, EveryLinkLoadsForTheShape) {
    const int32_t id = soldier();
    EXPECT_EQ(m(id).grunit.animate.animated, 1);
    EXPECT_EQ(*m(id).anim_set, "soldier");
    EXPECT_EQ(m(id).weapon, 0);
    EXPECT_EQ(m(id).grunit.run_speed, 125);
    EXPECT_STREQ(m(id).grunit.widget.dead_shape, "man_d.fsd");
    // There is no RUNSTA in the list; the change from running to standing is covered by the length
    // test below.
    for (const char* link : {"STA", "WAL", "RUN", "LIE", "KNE", "DIE", "STAWAL", "WALSTA", "WALRUN", "RUNWAL",
                             "STAKNE", "KNESTA", "STADIE"}) {
        AnimLink* l = find_animation(&m(id).grunit.animate, link);
        ASSERT_NE(l, nullptr) << link;
        EXPECT_NE(l->playing, nullptr) << link;
    }
    EXPECT_NE(get_shape("man_d.fsd"), nullptr);
}

// The poses as the game shows them: which way the limbs swing, the rifle
// raised to aim, and the fall onto his back.
TEST_F(ShippedSoldierTest, ThePosesMoveTheLimbsTheRightWay) {
    const int32_t id = soldier();
    const int32_t leg = 1000;
    EXPECT_NEAR(limb(id, "WAL", 0, "lleg").y, -leg, 2) << "time 0 is the standing shape";
    // The walking stride lasts 120 cs: 30 is a quarter of it and 90 three quarters, where the legs
    // have changed places.
    EXPECT_GT(limb(id, "WAL", 30, "lleg").z, leg / 3) << "left foot forward a quarter into the stride";
    EXPECT_LT(limb(id, "WAL", 30, "rleg").z, -leg / 3) << "and the right one back";
    EXPECT_LT(limb(id, "WAL", 90, "lleg").z, -leg / 3) << "then the other way";
    EXPECT_GT(limb(id, "RUN", 20, "lleg").z, limb(id, "WAL", 30, "lleg").z) << "a longer stride running";
    const Vector rifle = limb(id, "KNE", 150, "rarm");
    EXPECT_GT(rifle.z, 900) << "the arm with the rifle raised forward to aim";
    EXPECT_LT(std::abs(rifle.y), 200);
    EXPECT_GT(limb(id, "STAKNE", 60, "rarm").z, 900) << "the transition ends where the kneeling pose starts";
    // The point is 1000 units above the torso's pivot, so it follows the top of the body as it
    // falls.
    const Vector up = limb(id, "STADIE", 120, "torso", -1000);
    EXPECT_LT(up.z, -900) << "thrown onto his back: the torso's top points back";
    AnimLink* die = find_animation(&m(id).grunit.animate, "STADIE");
    // This reads the pose that the limb call above left in the link at 120 cs, so that call has to
    // come first.
    EXPECT_LT(die->playing->matrix.m[10], mankit::HIP / 4) << "the hips near the ground";
}

TEST_F(ShippedSoldierTest, TheGaitAndTheDeathPlayTheSetsLengths) {
    const int32_t id = soldier();
    // Keys are 10 cs apart and the transitions have 4 keys, so STAWAL adds 40 cs to one round of
    // the walk.
    EXPECT_EQ(change(id, MAN_ANIM_WALK, 2), 10 * (4 + mankit::WALK_KEYS)) << "STAWAL, then WAL";
    EXPECT_EQ(change(id, MAN_ANIM_RUN, 2), 10 * (4 + mankit::RUN_KEYS)) << "WALRUN, then RUN";
    EXPECT_EQ(change(id, MAN_ANIM_STAND, 2), 20 * 10) << "no RUNSTA: STA alone";
    const int32_t gun = make(class_a_mobile, 0, 0, -100 * METRE);
    EXPECT_EQ(send4(id, getsym("vk_hit"), gun, 100, 0), 1);
    EXPECT_EQ(m(id).grunit.animate.delay, 10 * mankit::DIE_KEYS);
    frame_delta = 10;
    // The loop stops one update short of the fall's length, and the next update completes it and
    // leaves the body.
    for (int i = 1; i < mankit::DIE_KEYS; ++i) update(id);
    EXPECT_EQ(m(id).grunit.dead, 0) << "the body only once the fall has played";
    update(id);
    EXPECT_EQ(m(id).grunit.dead, 1);
    EXPECT_EQ(wreck_count(), 1);
}

// With no death animation to wait for, the hit itself makes the body, without an update. It also
// shows that a hit may come from no object, with 0 as its source.
TEST_F(ManTest, AManWithoutAnimationsDiesAtOnce) {
    const int32_t id = man("plain.dat");
    EXPECT_EQ(send4(id, getsym("vk_hit"), 0, 100, 0), 1);
    EXPECT_EQ(m(id).grunit.dead, 1);
    EXPECT_EQ(wreck_count(), 1);
    EXPECT_EQ(send4(id, getsym("vk_hit"), 0, 100, 0), 0) << "a dead man takes no hits";
}

// While in transit a man is held at the transit height and his new order stays unread, although
// its goal is 100 m away. The first update after the flag is cleared takes the order up.
TEST_F(ManTest, AManInTransitWaitsOutOfSight) {
    const int32_t id = man();
    order(id, TASK_GOTO_POINT, TASK_STOP);
    m(id).grunit.t.task_point[2] = 100 * METRE;
    man_set_in_transit(id, 1);
    for (int i = 0; i < 5; ++i) update(id);
    EXPECT_EQ(base_data(id)->y, MAN_TRANSIT_HEIGHT);
    EXPECT_EQ(base_data(id)->z, 0);
    EXPECT_EQ(m(id).grunit.t.new_command, 1) << "no task started";
    man_set_in_transit(id, 0);
    update(id);
    EXPECT_EQ(m(id).grunit.t.new_command, 0);
}

TEST_F(ManTest, DefendTurnsTheBodyToTheTargetAndDropsALostOne) {
    const int32_t id = man();
    const int32_t target = make(class_a_mobile, 100 * METRE, 0, 0);  // a quarter turn off his heading
    m(id).target = target;
    // The state is set by hand to tracking, so the test needs no full engagement before it.
    m(id).grunit.engage.state = ENGAGE_TRACK;
    EXPECT_EQ(send1(id, getsym("defend")), 1);
    EXPECT_NE(grunit_turn(m(id).grunit), 0) << "turning to the target";
    EXPECT_EQ(m(id).target, target);
    // The killed target is still named in the man's data. The next defend call notices this, drops
    // it and leaves the tracking state.
    kill_object(target);
    send1(id, getsym("defend"));
    EXPECT_EQ(m(id).target, 0) << "a dying target is dropped";
    EXPECT_NE(m(id).grunit.engage.state, ENGAGE_TRACK) << "the engagement starts over";
}

TEST_F(ManTest, ObituariesClearTargetAndMissile) {
    const int32_t id = man();
    // Plain numbers serve as ids here. An obituary clears only the field that holds the id it
    // names, so the two are checked one after the other.
    m(id).target = 77, m(id).missile = 78;
    send2(id, getsym("obituary"), 77);
    EXPECT_EQ(m(id).target, 0);
    EXPECT_EQ(m(id).missile, 78);
    send2(id, getsym("obituary"), 78);
    EXPECT_EQ(m(id).missile, 0);
}

// An entry is read as keywords in a fixed order: POSITION, SHAPE, DEADSHAPE, SARGE, PARAMFILE.
// Positions are in metres, and the height of 2 in the file gives way to the ground height of 0.
TEST_F(ManTest, MenEntriesMakeAttachedMen) {
    write("data/ground.dat", "\"POSITION\" 100 2 -40 \"SHAPE\" \"crate.fsd\" \"DEADSHAPE\" \"ruin.fsd\" "
                             "\"SARGE\" \"echo\" \"PARAMFILE\" \"rifle.dat\"\n");
    FileHandle* in = sfopen(data_path, "ground.dat", "r");
    const int32_t id = file_read_man(in);
    sfclose(in);
    ASSERT_NE(man_data(id), nullptr);
    const BaseData& base = *base_data(id);
    EXPECT_EQ(base.x, 100 * METRE);
    EXPECT_EQ(base.y, 0) << "on the terrain (none here)";
    EXPECT_EQ(base.z, -40 * METRE);
    EXPECT_STREQ(m(id).grunit.sarge_name, "echo");
    EXPECT_STREQ(m(id).grunit.widget.dead_shape, "ruin.fsd");
    EXPECT_EQ(m(id).grunit.animate.amobile.common.side, 1);
    EXPECT_NE(base.flags & OBJ_ATTACHED, 0u);
    EXPECT_EQ(grunit_live_count, 1);
    // Each text is right up to one keyword and wrong from there on, so the message has to name
    // that one. SHAPES for SHAPE shows that a word must match whole.
    struct Case {
        const char* text;
        const char* keyword;
    } cases[] = {
        {"\"PLACE\" 1 2 3", "POSITION"},
        {"\"POSITION\" 1 2 3 \"SHAPES\" \"crate.fsd\"", "SHAPE"},
        {"\"POSITION\" 1 2 3 \"SHAPE\" \"crate.fsd\" \"SARGE\" \"echo\"", "DEADSHAPE"},
        {"\"POSITION\" 1 2 3 \"SHAPE\" \"crate.fsd\" \"DEADSHAPE\" \"ruin.fsd\" \"PARAMFILE\" \"x\"", "SARGE"},
        {"\"POSITION\" 1 2 3 \"SHAPE\" \"crate.fsd\" \"DEADSHAPE\" \"ruin.fsd\" \"SARGE\" \"echo\"", "PARAMFILE"},
    };
    for (const Case& c : cases) {
        write("data/ground.dat", c.text);
        // A missing keyword ends the program, so the read runs in a child process and the open
        // file goes away with it.
        EXPECT_EXIT(
            {
                FileHandle* bad = sfopen(data_path, "ground.dat", "r");
                file_read_man(bad);
            },
            fatal_exit, std::string("Didnt find keyword ") + c.keyword + " in .*ground.dat")
            << c.text;
    }
}

TEST_F(ManTest, SnapshotsRoundTrip) {
    const int32_t id = man();
    ManData& v = m(id);
    // The values differ from one another and from a fresh man's, so a field left out of the
    // snapshot or swapped with another shows up.
    v.weapon = 1, v.anim = MAN_ANIM_KNEEL, v.aim = GrWeaponTimers{30, 2, 400};
    v.target = 55, v.missile = 56, v.in_transit = 1;
    const int32_t copy = state_round_trip(id, class_man);
    const ManData& w = m(copy);
    EXPECT_EQ(w.weapon, 1);
    EXPECT_EQ(w.anim, MAN_ANIM_KNEEL);
    EXPECT_EQ(w.aim.shot_delay, 30);
    EXPECT_EQ(w.aim.shots, 2);
    EXPECT_EQ(w.aim.reload, 400);
    EXPECT_EQ(w.target, 55);
    EXPECT_EQ(w.missile, 56);
    EXPECT_EQ(w.in_transit, 1);
}

// ---- letters -------------------------------------------------------------------------

std::string hex_of(const uint8_t* bytes, int n) { return hex(bytes, n); }

class ManLettersTest : public ManTest {
protected:
    // The receivers are emptied before the AI ones are registered, so no others answer. The
    // captured letters start empty too, which lets the tests count them. Player 3 appears as the
    // sender in the expected bytes.
    void SetUp() override {
        ManTest::SetUp();
        clear_letter_receivers();
        register_ai_letter_receivers();
        network_game_flag = 1;
        local_player_id = 3;
        net_record = NetRecord{};
    }
    void TearDown() override {
        clear_letter_receivers();
        clear_remote_ids();
        ManTest::TearDown();
    }
    int32_t local() {
        const int32_t id = man();
        BaseData* at = base_data(id);
        // The position is chosen for its bytes: -1 shows the sign, and the four different bytes of
        // z show their order.
        at->x = 1024, at->y = -1, at->z = 0x12345678;
        m(id).anim = MAN_ANIM_WALK;
        return id;
    }
    std::vector<uint8_t> announce(int32_t id) {
        std::vector<uint8_t> letter(MAN_GHOST_LETTER_LENGTH);
        EXPECT_TRUE(fill_man_letter(id, letter.data()));
        return letter;
    }
};

// Numbers go out low byte first: 21 is 15000000, player 3 is 03000000 and type 0x21 is 2100. The
// four dots stand for the man's id, two bytes at offset 8. Names take 12 characters and a closing
// zero, so the shape fills 82 to 94 and the set 103 to 115.
TEST_F(ManLettersTest, Letter21ByteForByte) {
    const int32_t id = local();
    m(id).grunit.animate.amobile.common.type = 0x21;
    const std::string expected = with_id("15000000" "03000000" "....", id) + LETTER_POSITION + LETTER_IDENTITY +
                                 zeros(12) +                                 // no sound at 70
                                 "63726174652e667364000000" "00" +           // "crate.fsd" at 82
                                 "01000000" "0000" "2100" +                  // side, reserved, type at 101
                                 "7269666c6500000000000000" "00" +           // "rifle" at 103
                                 "02000000";                                 // walking at 116
    const std::vector<uint8_t> letter = announce(id);
    EXPECT_EQ(hex_of(letter.data(), MAN_GHOST_LETTER_LENGTH), expected);
    EXPECT_EQ(send2(id, getsym("inform_new_object"), 5), 1);
    ASSERT_EQ(net_record.captured.size(), 1u);
    EXPECT_EQ(net_record.captured[0].flags, GHOST_LETTER_FLAGS);
    EXPECT_EQ(net_record.captured[0].share, ANNOUNCE_SHARE);
    const int32_t plain = man("plain.dat");
    EXPECT_EQ(announce(plain)[103], 'N') << "a man without animations announces NONE";
    const int32_t long_set = man("soldier_with_a_long_set_name.dat");
    uint8_t unused[MAN_GHOST_LETTER_LENGTH];
    // A name too long for its field is refused whole and not cut, since a shortened name would
    // call for another set.
    EXPECT_FALSE(fill_man_letter(long_set, unused)) << "a set over 12 characters is not announced";
}

TEST_F(ManLettersTest, Letter21MakesAnAnimatedGhost) {
    std::vector<uint8_t> letter = announce(local());
    // The sender becomes player 7 and the id 321, so the ghost's owner and remote id have to come
    // from the letter and cannot be the local ones.
    put32(letter.data() + 4, 7);
    put16(letter.data() + 8, 321);
    const int32_t ghost = receive_letter(letter.data(), MAN_GHOST_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    const ManData& g = m(ghost);
    EXPECT_EQ(g.grunit.animate.amobile.ghost, 1);
    EXPECT_EQ(g.grunit.animate.amobile.owning_player, 7);
    EXPECT_EQ(g.grunit.animate.amobile.remote_id, 321);
    EXPECT_EQ(g.grunit.animate.amobile.silence_time, MAN_GHOST_SILENCE);
    EXPECT_EQ(g.grunit.animate.animated, 1);
    EXPECT_EQ(g.anim, MAN_ANIM_WALK);
    EXPECT_EQ(base_data(ghost)->z, 0x12345678);
    EXPECT_EQ(net_record.bind_local, ghost);
}

// Two outcomes are told apart. A wrong length, side, type, animation or shape, or a name without
// its closing zero, makes no ghost at all. A well-formed set name that cannot be used still makes
// the ghost, but without animations.
TEST_F(ManLettersTest, MalformedLetters21MakeNoGhostOrNoAnimations) {
    const std::vector<uint8_t> good = announce(local());
    struct Case {
        // The bytes are written over a good letter at this offset. An empty string changes
        // nothing, which serves the short and the good case. Thirteen bytes fill a name field to
        // its end and leave no room for the zero.
        const char* what;
        int at;
        std::string bytes;
        int32_t length;
        bool ghost;
        bool animated;
    } cases[] = {
        {"short", 0, "", MAN_GHOST_LETTER_LENGTH - 1, false, false},
        {"side 3", 95, "03", MAN_GHOST_LETTER_LENGTH, false, false},
        {"type outside the table", 101, "ff7f", MAN_GHOST_LETTER_LENGTH, false, false},
        {"anim 7", 116, "07", MAN_GHOST_LETTER_LENGTH, false, false},
        {"missing shape", 82, "6e6f6e652e66736400", MAN_GHOST_LETTER_LENGTH, false, false},
        {"unterminated shape", 82, "41414141414141414141414141", MAN_GHOST_LETTER_LENGTH, false, false},
        {"unterminated set", 103, "41414141414141414141414141", MAN_GHOST_LETTER_LENGTH, false, false},
        {"a path as set", 103, "2e2e2f726966006500", MAN_GHOST_LETTER_LENGTH, true, false},
        {"a set without its file", 103, "6e6f6e6500", MAN_GHOST_LETTER_LENGTH, true, false},
        {"no set", 103, "4e4f4e4500", MAN_GHOST_LETTER_LENGTH, true, false},
        {"good", 0, "", MAN_GHOST_LETTER_LENGTH, true, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> letter = good;
        const std::vector<uint8_t> patch = bytes_of(c.bytes);
        std::copy(patch.begin(), patch.end(), letter.begin() + c.at);
        const int32_t ghost = receive_letter(letter.data(), c.length);
        EXPECT_EQ(ghost != 0, c.ghost) << c.what;
        if (ghost != 0) {
            EXPECT_EQ(m(ghost).grunit.animate.animated != 0, c.animated) << c.what;
        }
        // All cases carry the same sender and id, so the link to this ghost is dropped before the
        // next letter arrives.
        clear_remote_ids();
    }
}

// The last word at offset 30 holds the animation code in its low bits and 8 for transit: walking
// in transit is 2 + 8 = 10, or 0a. The x position is at offset 10.
TEST_F(ManLettersTest, Letter22ByteForByteAndIntoTheGhost) {
    const int32_t id = local();
    m(id).in_transit = 1;
    uint8_t letter[MAN_UPDATE_LETTER_LENGTH];
    ASSERT_TRUE(fill_man_update_letter(id, letter));
    EXPECT_EQ(hex_of(letter, MAN_UPDATE_LETTER_LENGTH),
              with_id("16000000" "03000000" "....", id) + LETTER_POSITION + zeros(6) + "0000" + "0a000000");
    // The announcement has the same sender and id as the update, which is how the update finds its
    // ghost.
    std::vector<uint8_t> announcement = announce(id);
    const int32_t ghost = receive_letter(announcement.data(), MAN_GHOST_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    put32(letter + 10, 5000);
    // Written without the 8, this word also ends the transit that the letter was filled with.
    put32(letter + 30, MAN_ANIM_RUN);
    const int before = received_update_count;
    EXPECT_EQ(receive_letter(letter, MAN_UPDATE_LETTER_LENGTH), ghost);
    EXPECT_EQ(base_data(ghost)->x, 5000);
    EXPECT_EQ(m(ghost).anim, MAN_ANIM_RUN);
    EXPECT_EQ(m(ghost).in_transit, 0);
    EXPECT_EQ(m(ghost).grunit.animate.amobile.silence_time, MAN_UPDATE_SILENCE);
    EXPECT_EQ(received_update_count, before + 1);
    EXPECT_EQ(receive_letter(letter, MAN_UPDATE_LETTER_LENGTH - 1), 0) << "short";
    // Here the two parts are judged separately: 7 is no animation, so the old one stays, while the
    // transit bit is taken over.
    put32(letter + 30, 7 | 8);
    EXPECT_EQ(receive_letter(letter, MAN_UPDATE_LETTER_LENGTH), ghost);
    EXPECT_EQ(m(ghost).anim, MAN_ANIM_RUN) << "anim 7 is no animation";
    EXPECT_EQ(m(ghost).in_transit, 1);
    frame_delta = 10;
    send1(ghost, getsym("update_ghost"));
    EXPECT_EQ(base_data(ghost)->y, MAN_TRANSIT_HEIGHT);
    // One frame as long as the silence allowed since the last update uses it up, and the ghost is
    // marked as dying.
    frame_delta = MAN_UPDATE_SILENCE;
    send1(ghost, getsym("update_ghost"));
    EXPECT_NE(base_data(ghost)->flags & OBJ_DYING, 0u) << "silent too long";
}

// An update is sent if the man differs from what was last sent or if the refresh time has run out.
// The first call has nothing to compare with and sends; the second finds no change and answers 0.
TEST_F(ManLettersTest, UpdatesGoOutOnlyWhenSomethingChanged) {
    const int32_t id = local();
    EXPECT_EQ(send2(id, getsym("broadcast_ghost_update"), 5), 1);
    ASSERT_EQ(net_record.captured.size(), 1u);
    EXPECT_EQ(net_record.captured[0].share, UPDATE_SHARE);
    EXPECT_EQ(send2(id, getsym("broadcast_ghost_update"), 5), 0) << "nothing changed";
    m(id).anim = MAN_ANIM_RUN;
    EXPECT_EQ(send2(id, getsym("broadcast_ghost_update"), 5), 1);
    // A frame of 2000 cs is longer than the refresh time, so the letter goes out although the man
    // has not changed.
    frame_delta = 2000;
    EXPECT_EQ(send2(id, getsym("broadcast_ghost_update"), 5), 1) << "the refresh time ran out";
}

}  // namespace
}  // namespace grunit_test
