// Animated cultural objects: hits through the armour, death with and without
// a "DYING" animation, the picture's reach, the ghost letters byte for byte
// and their refusals, and the ground data entries.
#include <cstring>
#include <string>

#include "cultural_fixture.h"
#include "sim/network/net_record.h"
#include "sim/weapons/explode.h"

namespace {

using namespace cultural_test;


// Every animcult test starts from this fixture, and GroundDataTest builds on it too. It adds one
// reference object whose exact fields the letter tests depend on, so changing a key in
// fixed_object changes the expected bytes, the offsets patched into bad letters and the ghost
// checks together.
class AnimcultTest : public CulturalFixture {
protected:
    // An animated Animcult with "NORMAL" (mast.fkf) playing and "DYING"
    // (lid.fkf), side 2, big, type 27, at LETTER_POSITION.
    int32_t fixed_object() {
        // The number after :fkf counts the name and file pairs that follow, here two. :Type VORTAK
        // 2 gives type 27 and side 2, and :Big sets a further bit, so the state word in the letter
        // reads 6 for this object.
        const int32_t id = cultural(":fkf 2 NORMAL mast.fkf DYING lid.fkf :Type VORTAK 2 :Big", class_animcult);
        BaseData* base = base_data(id);
        // Position is written straight into the base record after creation. A z of 0x12345678 has
        // four different bytes, so a swapped or truncated coordinate shows up both in the letter
        // and in the ghost.
        base->x = 1024, base->y = -1, base->z = 0x12345678;
        return id;
    }
};

TEST_F(AnimcultTest, LettersByteForByteAndBackThroughTheirReceivers) {
    // The local player number goes into the letter's second word and comes back as the ghost's
    // owning_player, so it must be set before the letter is filled.
    local_player_id = 3;
    const int32_t id = fixed_object();
    ASSERT_EQ(cult(id).animate.current->link->name, "NORMAL");
    uint8_t letter[ANIMCULT_LETTER_LENGTH];
    ASSERT_EQ(fill_animcult_letter(id, letter), 1);
    // Layout in bytes: three 4-byte words (letter type 20, player 3, object id), position and
    // identity, 12 zero bytes, then the shape name at 82, side and big at 95, object type at 101
    // (0x1b = 27), the two animation files at 103 and 116, and the state word at 129. Each name
    // field is 13 bytes padded with zeros: "crate.fsd" is 9 letters plus 4 zeros. The dots hold
    // the place of the id, which with_id fills in because it differs from run to run.
    const std::string want20 = "14000000" "03000000" "...." + LETTER_POSITION + LETTER_IDENTITY + zeros(12) +
                               "63726174652e667364" + zeros(4) + "06000000" "0000" "1b00" +
                               "6d6173742e666b66" + zeros(5) + "6c69642e666b66" + zeros(6) + "01000000";
    EXPECT_EQ(hex(letter, ANIMCULT_LETTER_LENGTH), with_id(want20, id));

    // The ghost made from those bytes.
    const std::vector<uint8_t> golden = bytes_of(with_id(want20, id));
    // The ghost is built from the expected text and not from the filled buffer, so the receiver is
    // tested against the fixed format even if the writer changes along with it.
    const int32_t ghost = new_animcult_ghost(golden.data(), static_cast<int32_t>(golden.size()));
    ASSERT_NE(ghost, 0);
    EXPECT_TRUE(is_of_class(ghost, class_cultural));
    const AnimcultData& g = cult(ghost);
    EXPECT_EQ(g.animate.amobile.ghost, 1);
    EXPECT_EQ(g.animate.amobile.owning_player, 3);
    EXPECT_EQ(g.animate.amobile.remote_id, id);
    EXPECT_EQ(g.animate.amobile.silence_time, ANIMCULT_GHOST_SILENCE);
    EXPECT_EQ(g.animate.amobile.common.side, 2);
    EXPECT_EQ(g.animate.amobile.common.type, 27);
    EXPECT_EQ(g.big, 1);
    EXPECT_EQ(world_of(ghost).base.z, 0x12345678);
    EXPECT_EQ(world_of(ghost).matrix, identity_matrix);
    EXPECT_EQ(std::string(world_of(ghost).shape->name), "crate.fsd");
    EXPECT_EQ(g.animate.current->link->name, "NORMAL") << "the owner's current animation";
    EXPECT_EQ(net_record.binds, 1);
    EXPECT_EQ(net_record.bind_local, ghost);

    // The animation switch letter: "DYING" to all, never dropped.
    net_record = NetRecord{};
    // A penetrating hit of 1000 passes any armour and kills the object, and the switch to "DYING"
    // is what sends the letter. The record was cleared just before, so the fields checked below
    // belong to this send and not to the ghost's creation.
    ASSERT_EQ(hit(id, 1000, 1), 1);
    EXPECT_EQ(net_record.type, OBJECT_MESSAGE_LETTER);
    EXPECT_EQ(net_record.length, OBJECT_MESSAGE_LENGTH);
    EXPECT_EQ(net_record.player, 0);
    EXPECT_EQ(net_record.flags, 1);
    EXPECT_EQ(net_record.share, 0);
    // Letter type 45, player 3, the object id, then the animation's name (not its file) in a
    // 13-byte field: "DYING" is 5 letters plus 8 zeros, 25 bytes in all.
    const std::string want45 = "2d000000" "03000000" "...." "4459494e47" + zeros(8);
    EXPECT_EQ(hex(net_record.bytes, OBJECT_MESSAGE_LENGTH), with_id(want45, id));
    const std::vector<uint8_t> switch_letter = bytes_of(with_id(want45, id));
    EXPECT_EQ(animcult_object_message(ghost, switch_letter.data(), OBJECT_MESSAGE_LENGTH), ghost);
    const AnimateData& a = cult(ghost).animate;
    // The receiver only queues the animation, so the test looks in the slot at next_index. The
    // current animation would still be the old one until the ghost is stepped.
    EXPECT_EQ(a.queue[a.next_index].link->name, "DYING") << "queued to cut in at the next step";
}

TEST_F(AnimcultTest, AnnouncementGoesWholeOrNotAtAll) {
    const int32_t id = fixed_object();
    // The announcement is addressed to one player, 4, with flags 4 and share 1, unlike the
    // animation switch, which goes out with player 0, flags 1 and share 0.
    EXPECT_NE(send2(id, getsym("inform_new_object"), 4), 0);
    EXPECT_EQ(net_record.type, NEW_ANIMCULT_GHOST_LETTER);
    EXPECT_EQ(net_record.player, 4);
    EXPECT_EQ(net_record.flags, 4);
    EXPECT_EQ(net_record.share, 1);

    // A name of 13 characters has no room for its terminator.
    write("shapes/thirteen_.fsd", shapekit::write_fsd(pyramid(1024)));
    world_of(id).shape = get_shape("thirteen_.fsd");
    net_record = NetRecord{};
    // A name that does not fit makes the whole announcement return 0, and the letter count stays
    // at 0. A shortened name would make the receiver look for a different file.
    EXPECT_EQ(send2(id, getsym("inform_new_object"), 4), 0);
    EXPECT_EQ(net_record.letters, 0);
    // A Cultural's state bits stay 0; no shape travels as "nil".
    const int32_t still = cultural(":fkf 1 NORMAL mast.fkf");
    world_of(still).shape = nullptr;
    uint8_t letter[ANIMCULT_LETTER_LENGTH];
    ASSERT_EQ(fill_animcult_letter(still, letter), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(letter + 82), "nil");
    EXPECT_EQ(letter[129], 0);
}

// Each case spoils one thing in an otherwise good letter, so a refusal can be put down to that one
// field. The offsets are those of the byte layout checked in the first test, and they must move
// with it.
TEST_F(AnimcultTest, GhostLettersThatMakeNoGhost) {
    const int32_t id = fixed_object();
    uint8_t good[ANIMCULT_LETTER_LENGTH];
    ASSERT_EQ(fill_animcult_letter(id, good), 1);
    // bytes are written over the good letter at offset at. An empty list leaves the letter as it
    // is, so that only length differs, as in the "short" case.
    struct Case {
        const char* what;
        int at;
        std::vector<uint8_t> bytes;
        int32_t length;
    };
    // Object types are 16 bits with the low byte first, so {147, 0} reads as 147 and {0xff, 0xff}
    // as -1. Thirteen letters fill a name field to its last byte and leave no terminator. The
    // final cases name files that exist but are of the wrong kind for their field, or give
    // animations with "nil" as the shape.
    const Case cases[] = {
        {"another type", 0, {11}, ANIMCULT_LETTER_LENGTH},
        {"short", 0, {}, ANIMCULT_LETTER_LENGTH - 1},
        {"side 3", 95, {3}, ANIMCULT_LETTER_LENGTH},
        {"object type 147", 101, {147, 0}, ANIMCULT_LETTER_LENGTH},
        {"negative object type", 101, {0xff, 0xff}, ANIMCULT_LETTER_LENGTH},
        {"shape name without terminator", 82, std::vector<uint8_t>(13, 'a'), ANIMCULT_LETTER_LENGTH},
        {"animation name without terminator", 116, std::vector<uint8_t>(13, 'b'), ANIMCULT_LETTER_LENGTH},
        {"shape file not there", 82, {'n', 'o', 'n', 'e', '.', 'f', 's', 'd', 0}, ANIMCULT_LETTER_LENGTH},
        {"animation file not there", 103, {'n', 'o', '.', 'f', 'k', 'f', 0}, ANIMCULT_LETTER_LENGTH},
        {"animation without a shape", 82, {'n', 'i', 'l', 0}, ANIMCULT_LETTER_LENGTH},
        {"shape naming an animation file", 82, {'l', 'i', 'd', '.', 'f', 'k', 'f', 0}, ANIMCULT_LETTER_LENGTH},
        {"animation naming a shape file", 103, {'c', 'r', 'a', 't', 'e', '.', 'f', 's', 'd', 0}, ANIMCULT_LETTER_LENGTH},
    };
    for (const Case& c : cases) {
        uint8_t letter[ANIMCULT_LETTER_LENGTH];
        std::memcpy(letter, good, sizeof letter);
        if (!c.bytes.empty()) std::memcpy(letter + c.at, c.bytes.data(), c.bytes.size());
        // The live count is compared as well as the return value, because a refusal that came
        // after the object was created would leave a half-made ghost in the world.
        const int32_t before = live_object_count();
        EXPECT_EQ(new_animcult_ghost(letter, c.length), 0) << c.what;
        EXPECT_EQ(live_object_count(), before) << c.what;
    }
}

TEST_F(AnimcultTest, GhostWithoutAnimationsShowsItsShapeStill) {
    // An empty record gives no animations, and both file fields then carry the text "NULL". The
    // receiver takes that as no animation, unlike a missing file, which makes it refuse the
    // letter.
    const int32_t id = cultural("");
    uint8_t letter[ANIMCULT_LETTER_LENGTH];
    ASSERT_EQ(fill_animcult_letter(id, letter), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(letter + 103), "NULL");
    EXPECT_STREQ(reinterpret_cast<const char*>(letter + 116), "NULL");
    const int32_t ghost = new_animcult_ghost(letter, ANIMCULT_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    EXPECT_EQ(cult(ghost).animate.links->items.size(), 0u);
    // The current entry itself exists even with an empty link list; only its link is null. Code
    // that reads current->link->name must therefore test the link first.
    EXPECT_EQ(cult(ghost).animate.current->link, nullptr);
    draw_all();
    ASSERT_NE(world_of(ghost).instance, nullptr);
    EXPECT_EQ(world_of(ghost).instance->owner, ghost);
    // Its step counts down the silence and ends it.
    frame_delta = 100;
    // 44 steps of 100 take 4400 off the starting silence and leave exactly 100, one step before it
    // runs out.
    for (int i = 0; i < 44; ++i) send1(ghost, getsym("update_ghost"));
    EXPECT_EQ(cult(ghost).animate.amobile.silence_time, 100);
    EXPECT_EQ(send1(id, getsym("update_ghost")), 0) << "the owner's object is no ghost";
}

TEST_F(AnimcultTest, HitsThroughTheArmour) {
    struct Case {
        const char* what;
        int32_t strength, armour, damage, penetrating;
        int32_t want_strength;
        bool want_dead;
    };
    // Ordinary damage loses the armour value first: 50 against armour 20 takes 30, so 100 becomes
    // 70, and 15 against 20 takes nothing. Strength is not clamped at 0: 30 - 2147483647 gives
    // -2147483617, which still fits in 32 bits.
    const Case cases[] = {
        {"armour 20 stops a hit of 15", 100, 20, 15, 0, 100, false},
        {"armour takes its part", 100, 20, 50, 0, 70, false},
        {"penetrating passes the armour", 100, 20, 15, 1, 85, false},
        {"no armour", 100, 0, 15, 0, 85, false},
        {"exactly to 0 kills", 30, 0, 30, 0, 0, true},
        {"huge damage saturates", 30, 0, INT32_MAX, 1, -INT32_MAX + 30, true},
    };
    for (const Case& c : cases) {
        // The recorded calls start afresh for each case, so the record_kill count below covers
        // only the object made in this round.
        reset_placeholders();
        const int32_t id = cultural(":fkf 1 DYING lid.fkf");
        object_strength(world_of(id)) = c.strength;
        cult(id).widget.armour = c.armour;
        // The sound list is counted before the hit and compared by difference, since sounds of
        // earlier cases may still be in it. One sound is added even when the armour stops the
        // whole hit.
        const int sounds = list_count(object_sound_list());
        hit(id, c.damage, c.penetrating);
        EXPECT_EQ(object_strength(world_of(id)), c.want_strength) << c.what;
        EXPECT_EQ(list_count(object_sound_list()), sounds + 1) << c.what << ": one of the explosion sounds";
        EXPECT_EQ(is_of_class(id, class_dyingcult), c.want_dead) << c.what;
        EXPECT_EQ(count("record_kill " + std::to_string(id)), c.want_dead ? 1 : 0) << c.what;
        if (c.want_dead) {
            EXPECT_EQ(hit(id, 10), 0) << c.what << ": a dying object takes no hits";
        }
    }
}

TEST_F(AnimcultTest, DeathWithoutDyingAnimationEndsAtTheNextUpdate) {
    // The explosion class must exist before the object dies, because the death creates an
    // explosion object, which the scan further down looks for by class.
    ASSERT_EQ(init_Explode_class(), 1);
    const int32_t id = cultural("");
    object_strength(world_of(id)) = 10;
    std::snprintf(cult(id).widget.dead_shape, DEAD_SHAPE_SIZE, "ruin.fsd");
    // Side 1 together with the instant action flag makes this object count as a live enemy, so its
    // death lowers the counter from 3 to 2.
    common_record(id)->side = 1;
    instant_action_flag = 1;
    instant_live_enemies = 3;
    // The hit only starts the death: the object is put on the update list, and the wreck, the
    // explosion and the enemy count wait for the next update. Without the update flag an object
    // with no animation would stay standing.
    EXPECT_EQ(hit(id, 10), 1);
    EXPECT_FALSE(dying(id));
    EXPECT_NE(base_data(id)->flags & OBJ_WANTS_UPDATES, 0u) << "on the update list now";
    EXPECT_EQ(wreck_count(), 0);
    update(id);
    EXPECT_TRUE(dying(id));
    EXPECT_EQ(wreck_count(), 1) << "the wreck at once";
    EXPECT_EQ(instant_live_enemies, 2);
    EXPECT_EQ(count("remove_instant_enemy " + std::to_string(id)), 1);
    int explosions = 0;
    // Ids are scanned directly, and an empty slot gives a null record, which has to be tested
    // before its class is read.
    for (int32_t other = 1; other < 4096; ++other) {
        const ObjectRecord* r = object_record(other);
        explosions += r != nullptr && r->object_class == class_explode ? 1 : 0;
    }
    EXPECT_EQ(explosions, 1);
    // Objects go first, while class_explode is still set, since the explosion found above belongs
    // to that class. Only then is the class handed over to retired() and the pointer cleared for
    // later tests.
    kill_all_objects();
    retired().push_back(class_explode);
    class_explode = nullptr;
}

TEST_F(AnimcultTest, DeathPlaysDyingSelfLitThenLeavesTheWreck) {
    const int32_t id = cultural(":fkf 2 NORMAL mast.fkf DYING lid.fkf :Conflag 10 4 :DeadShape ruin.fsd");
    object_strength(world_of(id)) = 10;
    hit(id, 10);
    // :Conflag counts in hundreds, so 10 becomes 1000, and the dying timer starts at half of that.
    EXPECT_EQ(cult(id).dying_timer, 500) << "half the conflag time";
    draw_all();
    update(id);
    EXPECT_EQ(cult(id).animate.current->link->name, "DYING");
    // The self-lit flag lasts only while the death animation plays: it is set after the first
    // update and must be gone once the object is dying.
    EXPECT_NE(world_of(id).render_flags & RENDER_SELF_LIT, 0u);
    int updates = 1;
    // Small steps spread the animation over many updates. The counter starts at 1 for the update
    // already made, and the limit of 200 keeps a death that does not finish from hanging the test.
    frame_delta = 10;
    while (!dying(id) && updates < 200) update(id), ++updates;
    EXPECT_TRUE(dying(id));
    EXPECT_GT(updates, 10) << "the whole animation played";
    EXPECT_EQ(world_of(id).render_flags & RENDER_SELF_LIT, 0u);
    EXPECT_EQ(wreck_count(), 1);
}

TEST_F(AnimcultTest, PictureReachAndRefresh) {
    struct Case {
        const char* what;
        int32_t x;
        bool want_instance;
    };
    const Case cases[] = {{"6 km along x, 5 km reach", 6000 * METRE, false}, {"4 km", 4000 * METRE, true}};
    for (const Case& c : cases) {
        const int32_t id = cultural("", class_cultural, c.x, 0);
        // The reach belongs to the shape, so the shape is replaced before the first draw. Beyond
        // the reach no instance is made; within it the draw creates one.
        world_of(id).shape = get_shape("far.fsd");
        send1(id, getsym("draw"));
        EXPECT_EQ(world_of(id).instance != nullptr, c.want_instance) << c.what;
    }
    // Chosen again at most every 100 ms.
    const int32_t id = cultural("", class_cultural, 0, 0);
    world_of(id).shape = get_shape("far.fsd");
    send1(id, getsym("draw"));
    ASSERT_NE(world_of(id).instance, nullptr);
    // The viewer jumps to 9 km, outside the 5 km reach, but the instance is kept until the next
    // look. Two draws of 50 ms add up to the 100 ms interval, so the second one drops it.
    view_state.viewer_position = Vector{9000 * METRE, 0, 0};
    frame_ms = 50;
    send1(id, getsym("draw"));
    EXPECT_NE(world_of(id).instance, nullptr) << "50 ms later: not looked at again";
    send1(id, getsym("draw"));
    EXPECT_EQ(world_of(id).instance, nullptr);
}

TEST_F(AnimcultTest, RecordKeys) {
    // :Type VORTAK 1 supplies the side as well. The mission registration needs one, which is why
    // the second object, with no :Type and so side 0, is not registered despite the same :Mission
    // key.
    const int32_t id = cultural(":Big :Small :Self_Lit :tutorial_tgt 3 :Mission PRIMARY :Type VORTAK 1 :Armour 7");
    EXPECT_EQ(cult(id).big, 0) << ":Small wins";
    EXPECT_NE(world_of(id).render_flags & RENDER_SELF_LIT, 0u);
    EXPECT_EQ(cult(id).widget.armour, 7);
    // The starting strength is remembered separately at reading time, so it must equal the current
    // strength until the first hit.
    EXPECT_EQ(cult(id).initial_strength, object_strength(world_of(id)));
    EXPECT_EQ(count("add_tutorial_target " + std::to_string(id) + " 3"), 1);
    EXPECT_EQ(count("register_with_mission_god " + std::to_string(id)), 1);
    EXPECT_NE(cult(id).animate.amobile.world_block, -1);
    const int32_t neutral = cultural(":tutorial_tgt 9 :Mission PRIMARY");
    EXPECT_EQ(count("add_tutorial_target " + std::to_string(neutral)), 0) << "group out of range";
    EXPECT_EQ(count("register_with_mission_god " + std::to_string(neutral)), 0) << "side 0";
}

TEST_F(AnimcultTest, StateRoundTrip) {
    const int32_t id = cultural(":Big :Armour 9 :Conflag 4 2");
    // The timer is set by hand to a value no key gives, so a copy that was merely set up again
    // from defaults would not match. :Conflag 4 comes back as 400, which shows that the scaled
    // value is saved and not multiplied a second time.
    cult(id).dying_timer = 33;
    const int32_t copy = state_round_trip(id, class_cultural);
    EXPECT_EQ(cult(copy).initial_strength, cult(id).initial_strength);
    EXPECT_EQ(cult(copy).dying_timer, 33);
    EXPECT_EQ(cult(copy).big, 1);
    EXPECT_EQ(cult(copy).widget.armour, 9);
    EXPECT_EQ(cult(copy).widget.conflag_time, 400);
}

// ---- ground data entries ------------------------------------------------------------

const char* const ENTRY =
    "\"POSITION\" 100 5 -200\n\"ROTATION\" 90\n\"SHAPE\" \"crate.fsd\"\n\"DEADSHAPE\" \"ruin.fsd\"\n"
    "\"STRENGTH\" 40\n\"ARMOUR\" 6\n\"CONFLAG\" 12 3\n";

// Ground entries are plain keyword lines in a text file, read in a fixed order, in contrast to the
// colon keys of the other tests.
class GroundDataTest : public AnimcultTest {
protected:
    // Both reads share one open file, so the second entry starts where the first reader stopped. A
    // reader that takes one word too many or too few spoils the second result.
    int32_t read_entries(const std::string& text, int32_t* second = nullptr) {
        write("data/ground.dat", text);
        FileHandle* file = sfopen(data_path, "ground.dat", "r");
        const int32_t id = file_read_animcult(file);
        if (second != nullptr) *second = file_read_animcult(file);
        sfclose(file);
        return id;
    }
};

TEST_F(GroundDataTest, EntriesWithAndWithoutType) {
    int32_t second = 0;
    const int32_t id = read_entries(std::string(ENTRY) + "\"Type\" \"VORTAK\"\n" + ENTRY, &second);
    ASSERT_NE(id, 0);
    EXPECT_EQ(world_of(id).base.x, 100 * METRE);
    EXPECT_EQ(world_of(id).base.z, -200 * METRE);
    // The rotation is kept in angle units, 182 to the degree, so 90 becomes 16380. It goes into
    // the mobile's words only, and the matrix stays the identity.
    EXPECT_EQ(cult(id).animate.amobile.mobile.words[1], 90 * 182);
    EXPECT_EQ(world_of(id).matrix, identity_matrix);
    EXPECT_EQ(object_strength(world_of(id)), 40);
    EXPECT_EQ(cult(id).widget.armour, 6);
    EXPECT_EQ(cult(id).widget.conflag_time, 1200);
    EXPECT_EQ(cult(id).widget.conflag_value, 3);
    EXPECT_STREQ(cult(id).widget.dead_shape, "ruin.fsd");
    EXPECT_EQ(common_record(id)->side, 1);
    EXPECT_EQ(common_record(id)->type, OBTYPE_VORTAK);
    EXPECT_NE(base_data(id)->flags & OBJ_ATTACHED, 0u);
    ASSERT_NE(second, 0) << "an entry without \"Type\" leaves the next keyword to the next reader";
    EXPECT_EQ(common_record(second)->type, 0);
    EXPECT_EQ(world_of(second).base.x, 100 * METRE);
}

TEST_F(GroundDataTest, MissingKeywordsStop) {
    struct Case {
        const char* keyword;
        std::string text;
    };
    const std::string entry = ENTRY;
    // The search includes both quotes, so looking for "SHAPE" does not hit the tail of
    // "DEADSHAPE". The + 2 covers the same two quotes, and only the keyword is replaced while its
    // values stay.
    const auto without = [&entry](const char* keyword) {
        std::string text = entry;
        const size_t at = text.find(std::string("\"") + keyword + "\"");
        text.replace(at, std::strlen(keyword) + 2, "\"WRONG\"");
        return text;
    };
    // The last two cases have the right keywords but bad values, and stop with the same message.
    // 3000000 m times 1024 units is 3072000000, beyond a signed 32-bit number, and the last
    // :Conflag entry lacks its second value.
    const Case cases[] = {
        {"POSITION", without("POSITION")},   {"ROTATION", without("ROTATION")}, {"SHAPE", without("SHAPE")},
        {"DEADSHAPE", without("DEADSHAPE")}, {"STRENGTH", without("STRENGTH")}, {"ARMOUR", without("ARMOUR")},
        {"CONFLAG", without("CONFLAG")},     {"POSITION", "\"POSITION\" 3000000 0 0\n"},
        {"CONFLAG", "\"POSITION\" 1 2 3\n\"ROTATION\" 0\n\"SHAPE\" \"crate.fsd\"\n\"DEADSHAPE\" \"x\"\n"
                    "\"STRENGTH\" 1\n\"ARMOUR\" 1\n\"CONFLAG\" 1\n"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(read_entries(c.text), fatal_exit, std::string("Didnt find keyword ") + c.keyword + " in .*ground.dat")
            << c.keyword;
}

}  // namespace
