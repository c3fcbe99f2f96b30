// Letters 25 (rocket or missile) and 29 (flare, emitter) byte for byte
// against hand-written hex, back through their receivers, and the letters a
// receiver refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rocket_fixture.h"

namespace weapons_test {
namespace {

// Reads two hex digits per byte and skips spaces between pairs, so "0000 e803" gives 00 00 e8 03.
// The spaces may group the text freely but must not split a pair. The bound i + 1 drops a lone
// last digit, and std::stoi throws on a pair that does not start with a hex digit.
std::vector<uint8_t> from_hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::vector<int32_t> incoming;  // (missile, radar) pairs told to the player
// Each call adds exactly two entries, so comparing the whole vector with one pair also proves that
// the player was warned only once.
intptr_t record_incoming(int32_t, intptr_t missile, intptr_t radar, intptr_t, intptr_t) {
    incoming.push_back(static_cast<int32_t>(missile));
    incoming.push_back(static_cast<int32_t>(radar));
    return 0;
}

// Letter 25 of a rocket from (1000, 2000, 3000) along +z of player 3, side 2,
// fired by the sender's own helicopter: bytes 8-9 (the id) zero.
const char* const ROCKET_HEX =
    "19000000 03000000 0000 e8030000 d0070000 ea0b0000 "
    "00100000 00000000 00000000 00000000 00100000 00000000 00000000 00000000 00100000 00000000 00000000 00000000 "
    "000000000000000000000000 "
    "4d5f6879642e667364 00000000 02000000 00000000 08000000 00000000 03000000";

// Puts local player 3 into a network game with a side 2 helicopter, so that letters sent by a test
// carry known values and can be held against fixed hex. A test launches, takes the captured bytes,
// then feeds the same or edited bytes to the receiver.
class RocketFlareLettersTest : public RocketFixture {
protected:
    void SetUp() override {
        RocketFixture::SetUp();
        // The recorder answers the warning message for the target class, which is what the
        // player's helicopter is made from here.
        declare_method(target_, "inform_of_incoming_missile", 3, record_incoming);
        // The vector is global and outlives a test, so pairs from an earlier one must go first.
        incoming.clear();
        network_game_flag = 1;
        local_player_id = 3;
        // Side 2 comes back as the word at bytes 95 to 98 of the rocket letter.
        heli_ = target(2, 0, 0, 0);
        make_player_helicopter(heli_);
    }
    void TearDown() override {
        // These are globals, so they are put back to zero before the base fixture tears down, or
        // the next test would start as player 3 in a network game.
        make_player_helicopter(0);
        network_game_flag = 0;
        local_player_id = 0;
        RocketFixture::TearDown();
    }
    // The letter last sent, with its object id (bytes 8 and 9) checked and cleared.
    static std::vector<uint8_t> sent_without_id(int32_t id) {
        EXPECT_FALSE(net_record.captured.empty());
        std::vector<uint8_t> bytes = net_record.captured.back().bytes;
        // Only the low 16 bits of the object id travel, low byte first. They depend on which
        // object slot the launch got, so they are checked here and zeroed for the comparison with
        // fixed hex.
        EXPECT_EQ(bytes[8] | (bytes[9] << 8), id & 0xFFFF);
        bytes[8] = bytes[9] = 0;
        return bytes;
    }
    int32_t heli_ = 0;
};

// Sends a real launch, compares its letter, then edits that letter into one from another player
// and reads it back as a ghost.
TEST_F(RocketFlareLettersTest, RocketLetterBytesAndGhost) {
    const int32_t at[3] = {1000, 2000, 3000};
    const int32_t id = launch_rocket(heli_, at, &identity_matrix, ROW_ROCKET, nullptr);
    ASSERT_NE(id, 0);
    EXPECT_EQ(net_record.type, ROCKET_LETTER);
    EXPECT_EQ(net_record.flags, 4);
    EXPECT_EQ(net_record.share, 1);
    const std::vector<uint8_t> want = from_hex(ROCKET_HEX);
    // The hex must add up to 115 bytes; a miscounted constant stops here instead of showing up as
    // a puzzling byte mismatch.
    ASSERT_EQ(want.size(), static_cast<size_t>(ROCKET_LETTER_LENGTH));
    EXPECT_EQ(sent_without_id(id), want);

    // Back from player 2 as remote object 0x0102, aimed at this player.
    std::vector<uint8_t> letter = want;
    letter[4] = 2;
    // The id is stored low byte first: 2 + (1 << 8) = 0x0102.
    letter[8] = 2, letter[9] = 1;
    letter[107] = 3;
    // The sent letter has 3 here, bits 1 and 2. The new value 6 is bits 2 and 4: exhaust stays,
    // the bit for the sender's own helicopter goes and the radar bit comes in.
    letter[111] = 6;  // exhaust, radar-guided; not the sender's helicopter
    const int32_t ghost = new_rocket_ghost(letter.data(), ROCKET_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    const RocketData& r = *rocket_data(ghost);
    EXPECT_EQ(r.weapon.amobile.ghost, 1);
    EXPECT_EQ(r.weapon.amobile.owning_player, 2);
    EXPECT_EQ(r.weapon.amobile.remote_id, 0x0102);
    EXPECT_EQ(r.weapon.amobile.silence_time, WEAPON_GHOST_SILENCE);
    // The launch moved the rocket 50 along its nose before the letter was packed, so z travels as
    // 0x0bea = 3050, not the 3000 passed in.
    EXPECT_EQ(where(ghost), (Vector{1000, 2000, 3050}));
    EXPECT_EQ(r.weapon.amobile.mobile.world.matrix, identity_matrix);
    EXPECT_EQ(r.weapon.amobile.mobile.world.shape, get_shape(ROCKET_SHAPE));
    EXPECT_EQ(r.weapon.amobile.common.side, 2);
    EXPECT_EQ(r.weapon.weapon_index, ROW_ROCKET);
    EXPECT_EQ(r.exhaust_flag, 1);
    // With bit 1 clear in byte 111 the ghost gets no firer.
    EXPECT_EQ(r.weapon.firer, 0);
    // The sender's id and player number are tied to the local object, since the two machines
    // number their objects separately.
    EXPECT_EQ((std::vector<int32_t>{net_record.bind_remote, net_record.bind_player, net_record.bind_local}),
              (std::vector<int32_t>{0x0102, 2, ghost}));
    EXPECT_EQ(incoming, (std::vector<int32_t>{ghost, 1}));
}

TEST_F(RocketFlareLettersTest, RefusedRocketLettersMakeNoGhost) {
    const std::vector<uint8_t> good = from_hex(ROCKET_HEX);
    // Each change edits a fresh copy of a good letter. Byte 95 is the low byte of the side. The
    // weapon index fills bytes 103 to 106, so 0xFF in the last one makes it negative. The shape
    // name has 13 bytes from 82 on, and filling them all leaves no terminating zero.
    struct Case {
        const char* label;
        std::function<void(std::vector<uint8_t>&)> change;
        int32_t length;
    } const cases[] = {
        {"another type", [](std::vector<uint8_t>& l) { l[0] = 26; }, ROCKET_LETTER_LENGTH},
        {"114 bytes", [](std::vector<uint8_t>&) {}, ROCKET_LETTER_LENGTH - 1},
        {"side 3", [](std::vector<uint8_t>& l) { l[95] = 3; }, ROCKET_LETTER_LENGTH},
        {"index past the table", [](std::vector<uint8_t>& l) { l[103] = 12; }, ROCKET_LETTER_LENGTH},
        {"negative index", [](std::vector<uint8_t>& l) { l[106] = 0xFF; }, ROCKET_LETTER_LENGTH},
        {"unterminated name", [](std::vector<uint8_t>& l) { std::fill(l.begin() + 82, l.begin() + 95, 'a'); },
         ROCKET_LETTER_LENGTH},
        {"unknown shape", [](std::vector<uint8_t>& l) { std::memcpy(l.data() + 82, "nothere.fsd", 12); },
         ROCKET_LETTER_LENGTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> letter = good;
        c.change(letter);
        // The count is compared as well as the result, so a ghost created and then abandoned on a
        // refusal would be noticed.
        const int32_t before = live_object_count();
        EXPECT_EQ(new_rocket_ghost(letter.data(), c.length), 0);
        EXPECT_EQ(live_object_count(), before);
    }
    EXPECT_NE(new_rocket_ghost(good.data(), ROCKET_LETTER_LENGTH), 0) << "the unchanged letter is taken";
}

// Letter 29 of a decoy flare and of an emitter, from player 3; bytes 8-9
// (the flare object's id) and 10-11 (the owner's) zero.
const char* const FLARE_HEX = "1d000000 03000000 0000 0000 0000 e8030000 feffffff e0930400 ffff 0200 3412 00000000";
// Bytes 0 to 25 are laid out as for a flare, with form 1 at byte 12. After the position comes the
// second time in four bytes (0x12345), then the interval in two (1000 = 0x03e8), where a flare has
// three 16-bit velocity parts.
const char* const EMITTER_HEX =
    "1d000000 03000000 0000 0000 0100 e8030000 feffffff e0930400 45230100 e803 00000000";

TEST_F(RocketFlareLettersTest, FlareLetterBytesAndReceipt) {
    const int32_t position[3] = {1000, -2, 300000};
    const int32_t velocity[3] = {-1, 2, 0x1234};
    ASSERT_EQ(new_flare(heli_, position, velocity, FLARE_ILLUMINATION, 1), 1);
    EXPECT_EQ(net_record.type, FLARE_LETTER);
    EXPECT_EQ(net_record.flags, 4);
    EXPECT_EQ(net_record.share, 1);
    std::vector<uint8_t> flare = sent_without_id(flare_object());
    // The owner's id is cut to 16 bits like the flare object's, and cleared for the same reason.
    EXPECT_EQ(flare[10] | (flare[11] << 8), heli_ & 0xFFFF);
    flare[10] = flare[11] = 0;
    EXPECT_EQ(flare, from_hex(FLARE_HEX));
    ASSERT_EQ(new_signal_flare(heli_, position, 1000, 0x12345, 1), 1);
    std::vector<uint8_t> emitter = sent_without_id(flare_object());
    emitter[10] = emitter[11] = 0;
    EXPECT_EQ(emitter, from_hex(EMITTER_HEX));
    // The last argument decides whether a letter goes out: two launches with 1 left two captured
    // letters, and this one with 0 adds none.
    EXPECT_EQ(new_flare(heli_, position, velocity, FLARE_DECOY, 0), 2);
    EXPECT_EQ(net_record.captured.size(), 2u) << "not broadcast";

    // Received: the flare is a decoy whatever was launched, and neither is sent on.
    const int32_t letters = static_cast<int32_t>(net_record.captured.size());
    const std::vector<uint8_t> in = from_hex(FLARE_HEX);
    // The owner bytes in this letter are zero, so the owner checked below comes from the third
    // argument.
    EXPECT_EQ(receive_flare_letter(in.data(), FLARE_LETTER_LENGTH, heli_), 3);
    const FlareRecord& got = flare_records()->back();
    EXPECT_EQ(got.type, FLARE_DECOY);
    EXPECT_EQ(got.owner, heli_);
    EXPECT_EQ((Vector{got.position[0], got.position[1], got.position[2]}), (Vector{1000, -2, 300000}));
    // The velocity parts travel as 16 bits and must be sign-extended on receipt: ffff has to come
    // back as -1, not 65535.
    EXPECT_EQ((Vector{got.velocity[0], got.velocity[1], got.velocity[2]}), (Vector{-1, 2, 0x1234}));
    const std::vector<uint8_t> in_emitter = from_hex(EMITTER_HEX);
    EXPECT_EQ(receive_flare_letter(in_emitter.data(), FLARE_LETTER_LENGTH, heli_), 3);
    const FlareEmitter& e = flare_emitters()->back();
    EXPECT_EQ(e.interval, 1000);
    EXPECT_EQ(e.second_time, 0x12345);
    // The last launch is set one interval before time 0: 0 - 1000 = -1000.
    EXPECT_EQ(e.last_launch, -1000);
    EXPECT_EQ(static_cast<int32_t>(net_record.captured.size()), letters);
}

TEST_F(RocketFlareLettersTest, RefusedFlareLettersAreIgnored) {
    const std::vector<uint8_t> good = from_hex(FLARE_HEX);
    // One byte is overwritten per case. The first case writes the 0x1d already there, so only its
    // length is wrong. Form 256 sets the high byte of the 16-bit form, which a reader of the low
    // byte alone would take for form 0, a flare.
    struct Case {
        const char* label;
        int at;
        uint8_t value;
        int32_t length;
    } const cases[] = {
        {"35 bytes", 0, 0x1d, FLARE_LETTER_LENGTH - 1},
        {"form 2", 12, 2, FLARE_LETTER_LENGTH},
        {"form 256", 13, 1, FLARE_LETTER_LENGTH},
        {"another type", 0, 25, FLARE_LETTER_LENGTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> letter = good;
        letter[static_cast<size_t>(c.at)] = c.value;
        FlareLetter out{};
        // The unpacker and the receiver are both asked, so a refusal by the first must also reach
        // the caller of the second as 0.
        EXPECT_FALSE(unpack_flare_letter(letter.data(), c.length, out));
        EXPECT_EQ(receive_flare_letter(letter.data(), c.length, heli_), 0);
    }
    // This holds because the test launches no flare itself; a single accepted letter would have
    // left a record list behind.
    EXPECT_EQ(flare_records(), nullptr) << "no flare object was made";
}

}  // namespace
}  // namespace weapons_test
