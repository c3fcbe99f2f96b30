// Letters 23 (explosion), 24 (fire) and 26 (projectile) byte for byte
// against hand-written hex, and back through their receivers, with the
// letters a receiver must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/sim/weapons/bsmoke_columns.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

// Turns pairs of hex digits into bytes. On a space the index steps back one and the loop adds two,
// so it moves on by one; at index 0 the unsigned value wraps and comes back to 1. Spaces may stand
// only between whole pairs, and a single digit left at the end is dropped.
std::vector<uint8_t> from_hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            --i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Plays a networked game as player 3 with the smoke class made, so new objects leave their letter
// in net_record. That is why the sent letters carry 03000000 after the type.
class LettersTest : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        ASSERT_EQ(init_BSmoke_class(), 1);
        network_game_flag = 1;
        local_player_id = 3;
    }
    void TearDown() override {
        network_game_flag = 0;
        local_player_id = 0;
        retired().push_back(class_bsmoke);
        class_bsmoke = nullptr;
        WeaponsFixture::TearDown();
    }
    // The sent letter with the object id (bytes 8 and 9) cleared.
    static std::vector<uint8_t> sent_without_id(int32_t id) {
        // The id depends on which objects were made before, so it is checked by itself, low byte
        // first and only its low 16 bits, then zeroed so that the rest can be compared with fixed
        // hex.
        std::vector<uint8_t> bytes(net_record.bytes, net_record.bytes + net_record.length);
        EXPECT_EQ(bytes[8] | (bytes[9] << 8), id & 0xFFFF);
        bytes[8] = bytes[9] = 0;
        return bytes;
    }
};

TEST_F(LettersTest, ExplosionLetterBytes) {
    const int32_t position[3] = {1000, -2, 300000};
    const int32_t velocity[3] = {-1, 2, 0x12345};
    const float size = 5.0f;
    const int32_t id = new_explosion(position, velocity, &size, 0, 7, 1);
    ASSERT_NE(id, 0);
    EXPECT_EQ(explode_data(id)->size, 20.0f) << "drawn four times larger";
    EXPECT_EQ(explode_data(id)->frame_time, 70);
    EXPECT_EQ(net_record.type, EXPLOSION_LETTER);
    EXPECT_EQ(net_record.flags, 1);
    EXPECT_EQ(net_record.share, 2);
    // 32 bytes: type 23, sender, 16-bit id, three 32-bit positions, three 16-bit velocities and
    // one packed word. The last velocity, 0x12345, keeps only its low half, 0x2345. The word is
    // kind + size x 8 + (frame time in cs + 1) x 512, here 0 + 40 + 4096 = 0x1028.
    EXPECT_EQ(sent_without_id(id), from_hex("17000000 03000000 0000 e8030000 feffffff e0930400 ffff 0200 4523 "
                                             "28100000"));
    // Chaff carries the helicopter's id in x alone.
    const int32_t chaff_velocity[3] = {0x1234, 9, 9};
    const float chaff = 8.0f;
    const int32_t cloud = new_explosion(position, chaff_velocity, &chaff, EXPLOSION_CHAFF, 10, 1);
    // The word again: kind 5, 8 x 8 and 11 x 512 make 5 + 64 + 5632 = 0x1645. The 9s in y and z
    // are not sent.
    EXPECT_EQ(sent_without_id(cloud), from_hex("17000000 03000000 0000 e8030000 feffffff e0930400 3412 0000 0000 "
                                                "45160000"));
    EXPECT_EQ(explode_data(cloud)->moving, 0);
    net_record = NetRecord{};
    EXPECT_NE(new_explosion(position, velocity, &size, 1, 7, 0), 0);
    EXPECT_EQ(net_record.letters, 0) << "not broadcast";
}

TEST_F(LettersTest, FireLetterBytes) {
    const int32_t position[3] = {0x3344, 0, 5 * M};
    const int32_t id = new_fire(position, nullptr, 70.0f, 1, 3000, 1);
    ASSERT_NE(id, 0);
    // The null second argument is accepted, and the three 16-bit words after the position go out
    // as zero. The z of 5 x 1024 is 5120, or 0x1400.
    EXPECT_EQ(sent_without_id(id), from_hex("18000000 03000000 0000 44330000 00000000 00140000 0000 0000 0000 "
                                             "460c0000"));
    const auto columns = bsmoke_test::live_columns();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(bsmoke_test::position(columns[0], 0), 13124);
    EXPECT_EQ(bsmoke_test::position(columns[0], 2), 5120);
    EXPECT_EQ(columns[0]->size, 64);
    EXPECT_EQ(columns[0]->duration, 30000);
    EXPECT_EQ(columns[0]->attached, 0);
    EXPECT_EQ(world_data(id)->shape, get_shape("FLAME.FSD"));
}

TEST_F(LettersTest, ExplosionLettersReceived) {
    network_game_flag = 0;
    struct Case {
        std::string word;
        int32_t length;
        size_t made;
        float size;
        int32_t frame_ms;
        const char* what;
    };
    // Only the packed word and the length differ between the cases. 0x0C31 is 1 + 6 x 8 + 6 x 512,
    // so kind 1, size 6 and 6 - 1 = 5 cs.
    const Case cases[] = {
        {"2e000000", 32, 0, 0, 0, "kind 6 is ignored"},
        {"2f000000", 32, 0, 0, 0, "kind 7 is ignored"},
        {"28000000", 32, 1, 20.0f, 100, "kind 0 size 5, drawn at 20; frame field 0: the default"},
        {"310c0000", 31, 0, 0, 0, "a letter under 32 bytes"},
        {"310c0000", 32, 1, 6.0f, 50, "kind 1, size 6, 5 cs a frame"},
    };
    for (const Case& c : cases) {
        // Empties the world, so that explosions() lists what this letter made and nothing from the
        // case before.
        kill_all_objects();
        flush_world_lists();
        const std::vector<uint8_t> letter =
            from_hex("17000000 01000000 0900 00000000 00000000 00500000 feff 0000 0000 " + c.word);
        // The handler returns 1 for refused letters too, so a refusal shows only in the list of
        // explosions.
        EXPECT_EQ(explode_object_handler(letter.data(), c.length), 1) << c.what;
        const std::vector<int32_t> made = explosions();
        ASSERT_EQ(made.size(), c.made) << c.what;
        if (c.made == 0) continue;
        EXPECT_EQ(explode_data(made[0])->size, c.size) << c.what;
        EXPECT_EQ(explode_data(made[0])->frame_time, c.frame_ms) << c.what;
        EXPECT_EQ(mobile_data(made[0])->words[MOBILE_VELOCITY_WORD], -2) << "sign-extended";
    }
    // Type 22 with the word that the last case accepted, so the type alone can be what is refused.
    std::vector<uint8_t> other = from_hex("16000000 01000000 0900 00000000 00000000 00500000 feff 0000 0000 310c0000");
    kill_all_objects();
    flush_world_lists();
    EXPECT_EQ(explode_object_handler(other.data(), 32), 1);
    EXPECT_TRUE(explosions().empty()) << "another type";
    EXPECT_EQ(explode_object_handler(nullptr, 32), 1);
    EXPECT_EQ(net_record.letters, 0) << "received explosions are not sent on";
}

TEST_F(LettersTest, FireLettersReceived) {
    const std::vector<uint8_t> letter = from_hex("18000000 01000000 0900 00000000 00000000 00500000 0000 0000 0000 "
                                                 "46000000");
    EXPECT_EQ(fire_object_handler(letter.data(), 31), 1);
    EXPECT_TRUE(explosions().empty());
    EXPECT_EQ(fire_object_handler(letter.data(), 32), 1);
    const std::vector<int32_t> made = explosions();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(explode_data(made[0])->size, 6.0f);
    EXPECT_EQ(world_data(made[0])->shape, get_shape("FLAME.FSD"));
    const auto columns = bsmoke_test::live_columns();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(bsmoke_test::position(columns[0], 2), 20480);
    EXPECT_EQ(columns[0]->duration, 30000);
    EXPECT_EQ(net_record.letters, 0);
}

TEST_F(LettersTest, ProjectileLetterBytesAndGhost) {
    const int32_t player = target(2, 0, 0, 0);
    make_player_helicopter(player);
    const int32_t id = launch(player, Vector{0, 0, 0}, identity_matrix, ROW_GROUND_GUN);
    BaseData* b = base_data(id);
    b->x = 0x11223344;
    b->y = -1;
    b->z = 0x100;
    world_data(id)->shape = get_shape("tracer.FSD");
    uint8_t letter[WEAPON_LETTER_LENGTH];
    // Filled with 0xEE so that a byte fill_weapon_letter leaves unwritten shows as a mismatch and
    // does not pass as a zero.
    std::memset(letter, 0xEE, sizeof letter);
    ASSERT_TRUE(fill_weapon_letter(id, letter));
    std::vector<uint8_t> bytes(letter, letter + WEAPON_LETTER_LENGTH);
    EXPECT_EQ(bytes[8] | (bytes[9] << 8), id);
    // Cleared in the copy only; letter keeps the id, which the ghost must later show as its
    // remote_id.
    bytes[8] = bytes[9] = 0;
    const std::string matrix = "00100000 00000000 00000000 00000000 00100000 00000000 00000000 00000000 00100000 "
                               "00000000 00000000 00000000 ";
    // 115 bytes: a 10-byte header, the position up to 22, the matrix and three zero words up to
    // 70, twelve zero bytes up to 82, the name in 13 bytes up to 95, then five 32-bit values.
    // Among these, byte 95 starts side 2 and byte 103 starts weapon index 2.
    EXPECT_EQ(bytes, from_hex("1a000000 03000000 0000 44332211 ffffffff 00010000 " + matrix +
                              "000000000000000000000000 " + "74726163 65722e46 5344000000 " +
                              "02000000 00000000 02000000 00000000 01000000"));
    send2(id, weapon_messages.inform_new_object, 0);
    EXPECT_EQ(net_record.type, WEAPON_LETTER);
    EXPECT_EQ(std::vector<uint8_t>(net_record.bytes, net_record.bytes + 64), std::vector<uint8_t>(letter, letter + 64));
    EXPECT_EQ(net_record.share, 1);

    // Received from player 3, whose helicopter here is Vortak4.
    const int32_t sender_heli = target(2, 9, 9, 9);
    // The ghost's firer is found through this symbol, so it is set before the ghost is made and
    // goes back to 0 once that has been checked.
    getsym("Vortak4")->value = make_object_value(sender_heli);
    const int32_t ghost = new_weapon_ghost(letter, WEAPON_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    WeaponData& g = weapon(ghost);
    EXPECT_EQ(g.amobile.ghost, 1);
    EXPECT_EQ(g.amobile.owning_player, 3);
    EXPECT_EQ(g.amobile.remote_id, id);
    EXPECT_EQ(g.amobile.silence_time, 4500);
    EXPECT_EQ(g.firer, sender_heli);
    EXPECT_EQ(g.amobile.common.side, 2);
    EXPECT_EQ(g.weapon_index, ROW_GROUND_GUN);
    EXPECT_EQ(base_data(ghost)->x, 0x11223344);
    EXPECT_EQ(world_data(ghost)->render_flags, 10u);
    EXPECT_EQ(net_record.bind_local, ghost);
    getsym("Vortak4")->value = make_int_value(0);

    // A remote copy leaves the hit test to its owner's machine.
    const int32_t in_front = target(1, 0, 0, 4 * M);
    BaseData* g_at = base_data(ghost);
    g_at->x = g_at->y = g_at->z = 0;
    g.amobile.last_position[0] = g.amobile.last_position[1] = g.amobile.last_position[2] = 0;
    hits.clear();
    send1(ghost, world_messages.check_collide);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(gone(ghost));
    // A zero id would mean that there was no target, and the empty hit list would prove nothing.
    EXPECT_NE(in_front, 0);
}

TEST_F(LettersTest, ProjectileLettersRefused) {
    const int32_t id = launch(0, Vector{0, 0, 0}, identity_matrix, ROW_GROUND_GUN);
    world_data(id)->shape = get_shape("tracer.FSD");
    uint8_t good[WEAPON_LETTER_LENGTH];
    ASSERT_TRUE(fill_weapon_letter(id, good));
    struct Case {
        const char* what;
        int32_t length;
        void (*spoil)(uint8_t*);
    };
    // Each case breaks one rule for an otherwise good letter, at the offsets of the layout: name
    // at 82 to 94, side at 95, index at 103. Thirteen a's fill the name field and leave no
    // terminator; the other two names are copied with theirs.
    const Case cases[] = {
        {"under 115 bytes", 114, [](uint8_t*) {}},
        {"side 3", 115, [](uint8_t* l) { l[95] = 3; }},
        {"index -1", 115, [](uint8_t* l) { std::memset(l + 103, 0xFF, 4); }},
        {"index past the table", 115, [](uint8_t* l) { l[103] = 12; }},
        {"unterminated name", 115, [](uint8_t* l) { std::memset(l + 82, 'a', 13); }},
        {"unknown shape", 115, [](uint8_t* l) { std::memcpy(l + 82, "nothere.fsd", 12); }},
        {"a path for a name", 115, [](uint8_t* l) { std::memcpy(l + 82, "../x.fsd", 9); }},
    };
    for (const Case& c : cases) {
        uint8_t letter[WEAPON_LETTER_LENGTH];
        std::memcpy(letter, good, sizeof letter);
        c.spoil(letter);
        // A refusal must leave no half-made object behind, which the returned 0 alone would not
        // show.
        const int32_t before = live_object_count();
        EXPECT_EQ(new_weapon_ghost(letter, c.length), 0) << c.what;
        EXPECT_EQ(live_object_count(), before) << c.what;
    }
    // A wrong type ends the program here, where the explosion receiver just ignores one.
    // EXPECT_EXIT runs the call in a child process, so the test itself goes on.
    good[0] = 25;
    EXPECT_EXIT(new_weapon_ghost(good, WEAPON_LETTER_LENGTH), fatal_exit,
                "Trying to create new weapon object with wrong letter type <25>");
    // A shape name of 13 characters does not fit: the projectile is not announced.
    write("shapes/thirteen1.fsd", shapekit::write_fsd(quad(512)));
    // Thirteen characters and the terminator need 14 bytes, one more than the name field has.
    world_data(id)->shape = get_shape("thirteen1.fsd");
    net_record = NetRecord{};
    EXPECT_EQ(send2(id, weapon_messages.inform_new_object, 0), 0);
    EXPECT_EQ(net_record.letters, 0);
}

}  // namespace
}  // namespace weapons_test
