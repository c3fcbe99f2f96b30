// The weapon table's reader, launching (sides, radius, orientation), the
// flight step, the hit test (point blank, sides, the ray along the velocity,
// paths across block edges, the ground) and blasts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "weapons_fixture.h"

namespace weapons_test {
namespace {

// Adds nothing to the fixture and just gives the tests below their own suite name.
class WeaponTest : public WeaponsFixture {};

// ---- the reader -------------------------------------------------------------

TEST_F(WeaponTest, ReaderKeepsRowsAndFlags) {
    // Twelve rows make 11 the last index; later tests use 12 as the first one past the end.
    ASSERT_EQ(weapon_data.size(), 12u);
    const WeaponRow& gun = weapon_data[ROW_GUN];
    EXPECT_STREQ(gun.name, "Gun");
    EXPECT_EQ(gun.type, BULLET_WT);
    EXPECT_EQ(gun.speed, 8000);
    EXPECT_EQ(gun.lifetime, 300);
    EXPECT_EQ(gun.hit_radius, 2 * M);
    EXPECT_EQ(gun.blast, TINY_BLAST);
    EXPECT_EQ(gun.render_flags, 10);
    EXPECT_EQ(gun.burning, 0);
    EXPECT_EQ(weapon_data[ROW_ROCKET].render_flags, 2);
    EXPECT_EQ(get_weapon_index("Hvyart_shell"), ROW_ARTY);
    EXPECT_EQ(get_weapon_index("hvyart_shell"), -1) << "names match case and all";
    EXPECT_EQ(weaponry_type_index("ARTY_BLAST", 1), 10);
    // The second argument picks the word list to search. The same word is found in list 2 and
    // gives -1 in list 3.
    EXPECT_EQ(weaponry_type_index("SUN_LIT", 2), 1);
    EXPECT_EQ(weaponry_type_index("SUN_LIT", 3), -1);
    EXPECT_EQ(estimated_damage(0, ROW_GUN), 6);
    // Indices just outside the table, -1 and 12, estimate no damage instead of reading a row.
    EXPECT_EQ(estimated_damage(0, -1), 0);
    EXPECT_EQ(estimated_damage(0, 12), 0);
}

// The two flag columns are compared with the exact word FALSE. Lower-case false therefore counts
// as set, for burning as well as for penetrating, and the two rows swap the words to show both.
TEST_F(WeaponTest, PenetratingOnlyClearedByUpperCaseFalse) {
    write("data/weaponry.dat", "2\nA BULLET_WT 1 1 1 false FALSE 0 NO_BLAST SUN_LIT\n"
                               "B BULLET_WT 1 1 1 FALSE false 0 NO_BLAST SUN_LIT\n");
    read_weaponry();
    EXPECT_EQ(weapon_data[0].penetrating, 1);
    EXPECT_EQ(weapon_data[0].burning, 0);
    EXPECT_EQ(weapon_data[1].penetrating, 0);
    EXPECT_EQ(weapon_data[1].burning, 1);
}

// Rows are numbered from 0 in the messages, so a second row that is short or absent is weapon 1.
// Table sizes of 0 and 100 are refused before a row is read.
TEST_F(WeaponTest, MalformedFilesStopWithTheirMessage) {
    const std::string row = "A BULLET_WT 1 1 1 TRUE TRUE 0 NO_BLAST SUN_LIT\n";
    // 32 characters leave no room for the terminator; 31 is the longest name accepted, as the next
    // test shows.
    const std::string long_name(32, 'n');
    struct Case {
        std::string text;
        const char* message;
    };
    // The overlong line is a good 46-character row, 250 spaces and an x, 297 characters in all.
    // Cut in two, its first part would pass as row 0 and the x would be blamed on row 1, so the
    // message must name weapon 0.
    const Case cases[] = {
        {"0\n" + row, "ERROR ALLOCATING weapon_data size = 0"},
        {"100\n" + row, "ERROR ALLOCATING weapon_data size = 100"},
        {"# only a comment\n", "ERROR ALLOCATING weapon_data size = 0"},
        {"2\n" + row + "B BULLET_WT 1 1 1 TRUE TRUE 0 NO_BLAST\n", "ERROR READING WEAPONRY.dat weapon 1"},
        {"2\n" + row, "ERROR READING WEAPONRY.dat weapon 1"},
        {"1\nA BULLET_WT x 1 1 TRUE TRUE 0 NO_BLAST SUN_LIT\n", "ERROR READING WEAPONRY.dat weapon 0"},
        {"1\nA BULLET_WT 99999999999 1 1 TRUE TRUE 0 NO_BLAST SUN_LIT\n", "ERROR READING WEAPONRY.dat weapon 0"},
        {"1\n" + long_name + " BULLET_WT 1 1 1 TRUE TRUE 0 NO_BLAST SUN_LIT\n", "ERROR READING WEAPONRY.dat weapon 0"},
        // A line too long for the reader is its own row's fault, not two rows.
        {"2\n" + row.substr(0, row.size() - 1) + std::string(250, ' ') + "x\n" + row,
         "ERROR READING WEAPONRY.dat weapon 0"},
        {"1\nA BULLET 1 1 1 TRUE TRUE 0 NO_BLAST SUN_LIT\n", "Unmatched type for weapon type : weaponry.dat :BULLET"},
        {"1\nA BULLET_WT 1 1 1 TRUE TRUE 0 no_blast SUN_LIT\n",
         "Unmatched type for blast type : weaponry.dat : no_blast"},
        {"1\nA BULLET_WT 1 1 1 TRUE TRUE 0 NO_BLAST LIT\n", "Unmatched type for graphics flag : weaponry.dat : LIT"},
    };
    for (const Case& c : cases) {
        write("data/weaponry.dat", c.text);
        EXPECT_EXIT(read_weaponry(), fatal_exit, c.message) << c.text.substr(0, 60);
    }
    // The cases above left a file in place, which has to go before the missing-file message can
    // appear.
    std::filesystem::remove(temp_.path() / "data" / "weaponry.dat");
    EXPECT_EXIT(read_weaponry(), fatal_exit, "Unable to open weaponry.dat");
}

// The counterpart to the refusals: a 31-character name on a line of exactly 256 characters still
// loads. Comments before and after the count and a carriage return behind it are accepted too.
TEST_F(WeaponTest, LongestNameAndLongestLineAreKept) {
    const std::string name(31, 'n');
    std::string line = name + " BULLET_WT 1 1 1 TRUE TRUE 0 NO_BLAST SUN_LIT";
    // The row itself takes 76 characters, so 180 spaces bring it to 256.
    line += std::string(256 - line.size(), ' ');
    write("data/weaponry.dat", "# comment\n1\r\n# between\n" + line + "\n");
    read_weaponry();
    ASSERT_EQ(weapon_data.size(), 1u);
    EXPECT_EQ(std::string(weapon_data[0].name), name);
}

// ---- launching ---------------------------------------------------------------

TEST_F(WeaponTest, SidesOfLaunchedProjectiles) {
    const int32_t player = target(2, 0, 0, -50 * M);
    make_player_helicopter(player);
    const int32_t enemy = target(1, 0, 0, -60 * M);
    const int32_t neutral = target(0, 0, 0, -70 * M);
    struct Case {
        int32_t firer, network, init, side;
        const char* what;
    };
    const Case cases[] = {
        {enemy, 0, 0, 1, "an enemy's round is his side's"},
        {neutral, 0, 0, 0, "a neutral's round tests everything"},
        {0, 0, 0, 0, "no firer"},
        {player, 0, 0, 0, "the player's round outside network play hits friends too"},
        {player, 1, 0, 2, "in network play the player's rounds keep his side"},
        {player, 1, 1, 0, "a velocity launch of the player's is side 0 in network play too"},
        {enemy, 1, 1, 1, "a velocity launch takes the firer's side"},
    };
    const int32_t at[3] = {0, 0, 0};
    for (const Case& c : cases) {
        network_game_flag = c.network;
        const int32_t id = new_object(class_weapon);
        loose_.push_back(id);
        if (c.init) {
            // init_weapon is given no matrix, so it relies on the velocity already in the object,
            // which has to be set before the call.
            velocity(id)[2] = 100;
            ASSERT_EQ(init_weapon(weapon_instance(id), c.firer, at, ROW_GUN), 1);
        } else {
            ASSERT_EQ(release_weapon(weapon_instance(id), c.firer, at, &identity_matrix, ROW_GUN), 1);
        }
        EXPECT_EQ(weapon(id).amobile.common.side, c.side) << c.what;
    }
    network_game_flag = 0;
    // Sides 0, 1 and 2 were accepted above. Side 3 has no rule, and both launch routines stop the
    // program on it.
    common_record(enemy)->side = 3;
    const int32_t id = new_object(class_weapon);
    loose_.push_back(id);
    EXPECT_EXIT(release_weapon(weapon_instance(id), enemy, at, &identity_matrix, ROW_GUN), fatal_exit,
                "error in release weapon: no side for firer");
    EXPECT_EXIT(init_weapon(weapon_instance(id), enemy, at, ROW_GUN), fatal_exit,
                "error in init_weapon: no side for firer");
}

// An index is checked before the weapon is touched: each launch routine returns 0 for it, and the
// same object can be tried again and again, still blank at the end.
TEST_F(WeaponTest, IndexOutsideTheTableLaunchesNothing) {
    const int32_t at[3] = {0, 0, 0};
    const int32_t id = new_object(class_weapon);
    loose_.push_back(id);
    for (const int32_t index : {-1, 12, 1000}) {
        EXPECT_EQ(release_weapon(weapon_instance(id), 0, at, &identity_matrix, index), 0) << index;
        EXPECT_EQ(init_weapon(weapon_instance(id), 0, at, index), 0) << index;
        EXPECT_EQ(new_bullet(0, at, &identity_matrix, index), 0) << index;
        EXPECT_EQ(release_bombs(0, at, at, 1, 1, index), 0) << index;
    }
    EXPECT_EQ(weapon(id).weapon_index, 0) << "nothing was set";
}

// A full turn is 65536, so the headings are quarter turns, and the velocity lies along a different
// axis or sign in each. The radius must come from the speed, 4 * 6500 = 26000, and not from a
// signed component.
TEST_F(WeaponTest, LaunchPlacesOneCentisecondAheadWithATolerancePositiveEveryWay) {
    frame_delta = 4;
    for (const int32_t heading : {0, 16384, 32768, -16384}) {
        const Matrix m = heading_matrix(heading);
        const int32_t id = launch(0, Vector{1000, 2000, 3000}, m, ROW_ROCKET);
        const int32_t* v = velocity(id);
        EXPECT_EQ(base_data(id)->x, 1000 + v[0]) << heading;
        EXPECT_EQ(base_data(id)->z, 3000 + v[2]) << heading;
        // The launch point itself is kept as the last position, so the first hit test covers the
        // path from the muzzle on.
        EXPECT_EQ(weapon(id).amobile.last_position[2], 3000);
        EXPECT_EQ(world_data(id)->radius, 4 * 6500) << "frame time x launch speed at heading " << heading;
        EXPECT_EQ(world_data(id)->matrix, m);
    }
}

// A projectile turns its matrix to its velocity when the low four bits of its id and the frame
// number agree. That is one frame in sixteen, on different frames for neighbouring ids, and 32
// frames give two turns.
TEST_F(WeaponTest, FlightStepFallsAndReaimsEveryIdsSixteenthFrame) {
    const int32_t id = launch(0, Vector{0, 0, 0}, identity_matrix, ROW_ROCKET);
    // The fall makes the flight direction differ from the identity matrix, so that a re-aim can be
    // seen.
    velocity(id)[1] = -3000;
    int reaims = 0;
    for (int frame = 0; frame < 32; ++frame) {
        clock_frames = frame;
        // Put back each time, so a change after the update belongs to this frame alone.
        world_data(id)->matrix = identity_matrix;
        send1(id, world_messages.update);
        const bool turned = !(world_data(id)->matrix == identity_matrix);
        EXPECT_EQ(turned, ((static_cast<uint32_t>(id) ^ static_cast<uint32_t>(frame)) & 15u) == 0) << frame;
        reaims += turned ? 1 : 0;
    }
    EXPECT_EQ(reaims, 2);
    // Gravity takes 1 off the vertical velocity in each of the 32 steps: -3000 - 32 = -3032.
    EXPECT_EQ(velocity(id)[1], -3032);
    aim_along(world_data(id)->matrix, velocity(id));
    // With 4096 as one, falling 3032 against 6500 forward gives about -4096 * 3032 / 7172, or
    // -1731.
    EXPECT_LT(world_data(id)->matrix.m[7], -1500) << "nose down along the falling path";

    // Standing still: the launch orientation stays.
    const int32_t still = launch(0, Vector{0, 0, 0}, heading_matrix(5000), ROW_NOTHING);
    velocity(still)[1] = 1;  // gravity brings it to 0 in the first step
    for (int frame = 0; frame < 16; ++frame) {
        clock_frames = frame;
        send1(still, world_messages.update);
        // Restored after each step, so the velocity is zero again in the one frame of the sixteen
        // that would re-aim. A zero velocity has no direction, and the matrix must be left alone.
        velocity(still)[1] = 1;
    }
    EXPECT_EQ(world_data(still)->matrix, heading_matrix(5000));
}

// A lifetime of 2 less a frame of 3 falls below zero, and the weapon goes off where it is. It is
// launched across the line to the victim, so the victim is reached by the blast and not by a
// direct hit.
TEST_F(WeaponTest, LifetimeRunsOutIntoABlast) {
    const int32_t victim = target(1, 0, 0, 30 * M);
    const int32_t id = launch(0, Vector{0, 0, 25 * M}, heading_matrix(16384), ROW_ROCKET);
    weapon(id).lifetime = 2;
    frame_delta = 3;
    send1(id, world_messages.update);
    EXPECT_TRUE(gone(id));
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].object, victim);
    send1(id, world_messages.kill);
    EXPECT_EQ(offers.size(), 1u) << "a second kill in the same frame blasts no more";
}

// ---- hits --------------------------------------------------------------------

TEST_F(WeaponTest, PointBlankHitInTheLaunchFrame) {
    const int32_t victim = target(1, 0, 0, 5 * M);
    const int32_t firer = target(2, 0, 0, 0);
    const int32_t at[3] = {0, 0, 0};
    const int32_t id = new_bullet(firer, at, &identity_matrix, ROW_CANNON);
    ASSERT_NE(id, 0);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].id, victim) << "the direct hit first, then the blast's";
    EXPECT_EQ(hits[0].weapon, id);
    EXPECT_TRUE(gone(id));
    EXPECT_EQ(explosions().size(), 1u) << "a blet blast shows an explosion";
}

// Friends are passed over by comparing sides, and this applies to AI rounds outside network play.
// The player's round has side 0 there and so hits them.
TEST_F(WeaponTest, WhoARoundMayHit) {
    const int32_t player = target(2, 30 * M, 0, -50 * M);
    make_player_helicopter(player);
    const int32_t friendly_gun = target(2, 5000, 0, -60 * M);
    struct Case {
        int32_t firer, network;
        bool hits;
        const char* what;
    };
    const Case cases[] = {
        {friendly_gun, 0, false, "a friendly AI round passes friends"},
        {player, 0, true, "the player's round hits friends outside network play"},
        {friendly_gun, 1, true, "in network play every round tests everything"},
    };
    for (const Case& c : cases) {
        hits.clear();
        network_game_flag = c.network;
        const int32_t friendly = target(2, 0, 0, 6 * M);
        const int32_t id = launch(c.firer, Vector{0, 0, 0}, identity_matrix, ROW_GROUND_GUN);
        send1(id, world_messages.check_collide);
        EXPECT_EQ(!hits.empty(), c.hits) << c.what;
        EXPECT_EQ(gone(id), c.hits) << c.what;
        // The friendly is taken out of its block, or the next case would find two targets in the
        // same place.
        remove_obj_from_block(friendly, get_block_index(0, 6 * M), 2);
    }
}

TEST_F(WeaponTest, TheRayFollowsTheVelocityNotTheBillboard) {
    // The gun round faces the camera; the camera looks across its path.
    view_state.viewer_matrix = heading_matrix(16384);
    const int32_t victim = target(1, 0, 0, 60 * M);
    const int32_t id = launch(0, Vector{0, 0, 0}, identity_matrix, ROW_GUN);
    base_data(id)->z = 58 * M;  // 2 m short of the target, aimed at it
    weapon(id).amobile.last_position[2] = 55 * M;
    face_camera(world_data(id)->matrix);
    // Checks the setup: nearly the whole 4096 of the forward axis lies across the path, so a ray
    // cast along the matrix would miss.
    ASSERT_GT(std::abs(world_data(id)->matrix.m[6]), 4000) << "forward axis across the path";
    send1(id, world_messages.check_collide);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].id, victim);
}

// The round starts the frame in one block and ends it in the next, with the target in the block it
// left. Searching the block of the end position alone would miss it.
TEST_F(WeaponTest, APathAcrossABlockEdgeFindsWhatItPassed) {
    // Area 1's blocks are 5120 m wide from x = -25600 m: x = 0 is an edge.
    const int32_t victim = target(1, -3 * M, 0, 100 * M);
    ASSERT_NE(get_block_index(-3 * M, 100 * M), get_block_index(2 * M, 100 * M));
    // A heading of -16384 points along positive x, which the check on the velocity confirms.
    Matrix east = heading_matrix(-16384);
    const int32_t id = launch(0, Vector{-10 * M, 0, 100 * M}, east, ROW_GROUND_GUN);
    ASSERT_GT(velocity(id)[0], 0);
    weapon(id).amobile.last_position[0] = -10 * M;
    base_data(id)->x = 2 * M;  // the frame ended past the target, over the edge
    frame_delta = 2;
    send1(id, world_messages.check_collide);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].id, victim);
}

TEST_F(WeaponTest, ARoundThroughItsTargetHitsItAtAnyAngle) {
    // A gun's round climbing at a target 160 m off: the frame's path runs
    // from 7 m short of the target (inside its 8 m confirmation) to 22 m
    // past it, the round's line passing within centimetres of its centre.
    // Off the axes the ray's direction must keep its true length, or the
    // nearest point falls metres short of the target and the hit is lost.
    const int32_t victim = target(1, 0, 10 * M, 0);
    const int32_t id = launch(0, Vector{160 * M, 0, 0}, identity_matrix, ROW_CANNON);
    const int32_t way[3] = {-5918, 924, -324};  // the round's velocity, per centisecond
    // Position and velocity are set by hand to get this exact path; the launch above just supplies
    // a live round.
    for (int i = 0; i < 3; ++i) velocity(id)[i] = way[i];
    const int32_t* at = &base_data(victim)->x;
    for (int i = 0; i < 3; ++i) {
        // 5998 is the length of the velocity, so each term moves the point a given number of
        // metres along it: 7 back for the start and 22 on for the end.
        weapon(id).amobile.last_position[i] = at[i] - way[i] * 7 * M / 5998;
        (&base_data(id)->x)[i] = at[i] + way[i] * 22 * M / 5998;
    }
    // Five centiseconds at 5998 cover about 29 m, which matches the 7 + 22 m path laid out above.
    frame_delta = 5;
    send1(id, world_messages.check_collide);
    ASSERT_FALSE(hits.empty()) << "the round hit nothing";
    EXPECT_EQ(hits[0].id, victim) << "the direct hit first, then the blast's";
    EXPECT_EQ(hits[0].weapon, id);
    EXPECT_TRUE(gone(id));
}

// A round found below the ground is moved back along its velocity to ground height, so the impact
// is at the surface and not where the frame ended.
TEST_F(WeaponTest, GroundHitPullsBackAlongThePath) {
    flat_ground(100);
    struct Case {
        int32_t vx, vy, dt;
        int32_t y;
    };
    // A fast missile: (G - y) x vx x dt passes 32 bits.
    const int32_t g = get_terrain_height(5000 * M, 5000 * M);
    ASSERT_NE(g, NO_HEIGHT);
    // The fast case is 150000 too deep: 150000 * 60000 * 10 = 9 * 10^10, divided by 10 * -20000,
    // gives -450000 in x. The slow one gives 50 * 300 / -30 = -500.
    for (const Case c : {Case{60000, -20000, 10, g - 150000}, Case{300, -30, 1, g - 50}}) {
        frame_delta = c.dt;
        const int32_t id = launch(0, Vector{0, 0, 0}, identity_matrix, ROW_ROCKET);
        BaseData* b = base_data(id);
        b->x = 5000 * M;
        b->z = 5000 * M;
        b->y = c.y;
        velocity(id)[0] = c.vx;
        velocity(id)[1] = c.vy;
        velocity(id)[2] = 0;
        send1(id, world_messages.check_collide);
        // Calculated in 64 bits, as the product for the fast case would overflow 32.
        const int64_t back = (int64_t{g} - c.y) * c.vx * c.dt / (int64_t{c.dt} * c.vy);
        EXPECT_EQ(b->x, 5000 * M + back) << c.vx;
        EXPECT_EQ(b->y, g);
        EXPECT_TRUE(gone(id));
    }
}

// The round is 100 km down and would count as underground if a missing height were compared like a
// real one.
TEST_F(WeaponTest, NoGroundDataNeverStopsAProjectile) {
    const int32_t id = launch(0, Vector{0, -100000 * M, 0}, identity_matrix, ROW_ROCKET);
    send1(id, world_messages.check_collide);
    EXPECT_FALSE(gone(id));
}

// The blast is offered in all three cases. The explosion depends on the blast type and, when the
// player is the one hit, on whether he watches from a chase camera.
TEST_F(WeaponTest, ExplosionsOnDirectHits) {
    const int32_t player = target(2, 0, 0, 5 * M);
    make_player_helicopter(player);
    struct Case {
        int32_t row;
        bool chasecam;
        size_t explosions;
        const char* what;
    };
    ClassRecord* chase = derive_class(class_a_mobile, "Chasecam");
    const int32_t camera = new_object(chase);
    loose_.push_back(camera);
    const Case cases[] = {
        {ROW_GUN, true, 0, "tiny_blast: no explosion"},
        {ROW_ROCKET, false, 0, "the player in the cockpit sees none at the impact"},
        {ROW_ROCKET, true, 1, "from the chase camera he does"},
    };
    for (const Case& c : cases) {
        set_viewer_object(c.chasecam ? camera : 0);
        // The explosions are counted from zero in each case, so those left by an earlier one must
        // go first.
        kill_all_objects();
        hits.clear();
        offers.clear();
        const int32_t id = launch(0, Vector{0, 0, 0}, identity_matrix, c.row);
        send1(id, world_messages.check_collide);
        ASSERT_FALSE(hits.empty()) << c.what;
        EXPECT_EQ(explosions().size(), c.explosions) << c.what;
        EXPECT_EQ(offers.size(), c.row == ROW_GUN ? 1u : 1u) << "the blast follows: " << c.what;
    }
    retired().push_back(chase);
}

// The laser and air rows score on coming near the target the missile was aimed at, even though the
// target's own check denies the hit. The rocket row uses the same missile class and does not, so
// the rule follows the row.
TEST_F(WeaponTest, MissilesNearMissRuleUsesTheirTarget) {
    ClassRecord* missile = create_class(sizeof(ClassRecord), "TestMissile", sizeof(WeaponData), class_weapon);
    // Static, so that the method below can read it without a capture; a lambda with a capture
    // could not be converted to a plain function pointer.
    static int32_t aimed_at = 0;
    declare_method(missile, "get_target", 1, [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
        return aimed_at;
    });
    // A target that only a shape could confirm: collide_check says no.
    ClassRecord* shy = derive_class(target_, "ShyTarget");
    declare_method(shy, "collide_check", 4, [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
        return 0;
    });
    for (const int32_t row : {ROW_LASER, ROW_AIR, ROW_ROCKET}) {
        hits.clear();
        const int32_t victim = make(shy, 0, 0, 40 * M);
        common_record(victim)->side = 1;
        add_obj_to_block(victim, get_block_index(0, 40 * M), 1);
        loose_.push_back(victim);
        aimed_at = victim;
        const int32_t id = new_object(missile);
        // Launched 2 m short of the target and straight at it, so distance is not what separates
        // the three rows.
        const int32_t at[3] = {0, 0, 38 * M};
        ASSERT_EQ(release_weapon(weapon_instance(id), 0, at, &identity_matrix, row), 1);
        attach_object(id);
        send1(id, world_messages.check_collide);
        EXPECT_EQ(hits.empty(), row == ROW_ROCKET) << row;
        remove_obj_from_block(victim, get_block_index(0, 40 * M), 1);
    }
    retired().push_back(missile);
    retired().push_back(shy);
}

// ---- blasts ------------------------------------------------------------------

TEST_F(WeaponTest, BlastGradesByDistance) {
    // The bomb row: full 10240, damage 61440, suppress 92160, force 92160.
    struct Case {
        int32_t distance;
        bool offered, suppressed;
        int32_t damage, force;
    };
    const Case cases[] = {
        {0, true, true, 50, 5000},
        {10239, true, true, 50, 5000},
        {10240, true, true, 50, 5000},
        {61439, true, true, 2, 5000},
        {61440, true, true, 0, 5000},
        {92159, true, true, 0, 11},
        {92160, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        offers.clear();
        suppressed.clear();
        hits.clear();
        const int32_t object = target(1, c.distance, 0, 500 * M);
        const int32_t id = launch(0, Vector{0, 0, 500 * M}, identity_matrix, ROW_BOMB);
        BaseData* b = base_data(id);
        // The launch has moved the bomb one step along its path. It is put back on the centre, so
        // that the distances are exact to the unit.
        b->x = 0;
        b->z = 500 * M;
        send1(id, world_messages.kill);
        ASSERT_EQ(offers.size(), c.offered ? 1u : 0u) << c.distance;
        EXPECT_EQ(suppressed.size(), c.suppressed ? 1u : 0u) << c.distance;
        if (c.offered) {
            EXPECT_EQ(offers[0].offer.damage, c.damage) << c.distance;
            EXPECT_EQ(offers[0].offer.force, c.force) << c.distance;
            // The vector runs from the object to the blast, hence the minus sign.
            EXPECT_EQ(offers[0].offer.to_centre.x, -c.distance);
            EXPECT_EQ(offers[0].offer.blast_row, &blast_table[7]);
            EXPECT_EQ(offers[0].offer.weapon, id);
            // The offer is made even when the damage is 0, but no hit follows it then.
            EXPECT_EQ(hits.size(), c.damage != 0 ? 1u : 0u) << "damage when the push is not taken";
        }
        remove_obj_from_block(object, get_block_index(c.distance, 500 * M), 1);
    }
}

// Being the firer gives no protection from one's own blast, while the exploding weapon is left out
// of the offers. An object that answers 1 has taken the push, and the damage message is skipped.
TEST_F(WeaponTest, BlastOffersToTheFirerNotTheWeaponAndRespectsATakenPush) {
    const int32_t firer = target(2, 3 * M, 0, 0);
    accept_answer = 1;
    const int32_t id = launch(firer, Vector{0, 0, 0}, identity_matrix, ROW_ROCKET);
    send1(id, world_messages.kill);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].object, firer);
    EXPECT_TRUE(hits.empty()) << "a push taken is no damage";
}

// A weapon without a blast still suppresses around its end: the object at 99 m is told and the one
// at 101 m is not, and no push is offered to either.
TEST_F(WeaponTest, NoBlastSuppressesWithinAHundredMetres) {
    const int32_t near = target(1, 0, 0, 99 * M);
    target(1, 0, 0, 101 * M);
    const int32_t id = launch(0, Vector{0, 0, 0}, identity_matrix, ROW_NOTHING);
    base_data(id)->z = 0;
    send1(id, world_messages.kill);
    EXPECT_EQ(suppressed, (std::vector<int32_t>{near}));
    EXPECT_TRUE(offers.empty());
}

}  // namespace
}  // namespace weapons_test
