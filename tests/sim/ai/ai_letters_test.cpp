// The AI helicopters' letters: 19 and 18 (an enemy or allied helicopter
// announced) and 60 (an AI helicopter's update), byte for byte, back into a ghost, refused
// when malformed, and the ghost's motion between letters.
#include <cstring>

#include "allyheli_fixture.h"
#include "eniheli_fixture.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/letter_bytes.h"

namespace {

using namespace eniheli_test;

std::string to_hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    // Three chars hold the two digits and the closing zero that snprintf writes.
    for (uint8_t b : bytes) std::snprintf(two, sizeof two, "%02x", b), out += two;
    return out;
}

// Spaces and line breaks may stand between bytes but not inside one: "4c49 00" gives 4c, 49, 00. A
// single digit left at the end is ignored, and stoi throws on a pair that does not begin with a
// hex digit.
std::vector<uint8_t> from_hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ' || hex[i] == '\n') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Bytes 0..102 of letters 18 and 19 for a local helicopter at 0x12345,
// 0x2000, -4096, level, without its engine sound, of the fixture's shape.
std::string announced_hex(int letter_type, int32_t id, int side) {
    // Looked up by name, so the expected bytes follow the object table when its numbering changes.
    const uint32_t type = static_cast<uint32_t>(obtype_by_name("HELICOPTER"));
    char head[64], tail[32];
    // The letter's number and the sending player take four bytes each, low byte first; the player
    // is 3, as the fixtures set it. Only the low 16 bits of the id travel.
    std::snprintf(head, sizeof head, "%02x000000 03000000 %02x%02x", letter_type, id & 0xFF, (id >> 8) & 0xFF);
    // Side at 95, five zero bytes at 96 to 100, then the object type in two bytes, low byte first,
    // which ends the shared part at 102.
    std::snprintf(tail, sizeof tail, " %02x 0000000000 %02x%02x", side, type & 0xFF, (type >> 8) & 0xFF);
    // Numbers stand low byte first: 0x12345 becomes 45 23 01 00 and -4096 becomes 00 f0 ff ff.
    return std::string(head) +
           " 45230100 00200000 00f0ffff"   // position at 10
           " 00100000 00000000 00000000"   // orientation at 22
           " 00000000 00100000 00000000"
           " 00000000 00000000 00100000"
           " 00000000 00000000 00000000"
           " 0000 0000 0000000000000000"   // no engine sound at 70
           " 626f64792e66736400000000 00"  // "body.fsd" at 82
           + tail;                         // side at 95, type at 101
}

// A good letter with bytes written over at an offset (none: cut a byte
// short) makes no ghost and no object.
struct Malformed {
    const char* what;
    int offset;
    // Rows that need a zero byte inside give the length as well, since a plain literal would end
    // at the first zero. Offset plus size must stay inside the letter.
    std::string bytes;
};
// Takes the function that makes the ghost as an argument, so letters 18 and 19 share these checks.
// It is called directly, without going through the registered receivers.
void expect_no_ghost(const std::vector<uint8_t>& good, const std::vector<Malformed>& cases,
                     int32_t (*make)(const uint8_t*, int32_t)) {
    // Counted after the caller has built the good letter, so the local helicopter behind that
    // letter is already included.
    const int32_t before = list_count(world_list());
    for (const Malformed& c : cases) {
        // A fresh copy for each case, so that one case's damage does not carry over and hide what
        // the next one tests.
        std::vector<uint8_t> letter = good;
        auto length = static_cast<int32_t>(good.size());
        if (c.bytes.empty())
            --length;
        else
            std::memcpy(letter.data() + c.offset, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(make(letter.data(), length), 0) << c.what;
        // A return of 0 alone would miss an object that was created and then left behind when a
        // later check failed.
        EXPECT_EQ(list_count(world_list()), before) << c.what;
    }
}

// Sets the process-wide state the letters depend on: the helicopter types, the receivers, the
// network flag and the local player's number. Player 3 is the sender in every expected letter, and
// the ghost tests write 7 over it to stand for another machine.
class AiLettersTest : public EniheliFixture {
protected:
    void SetUp() override {
        EniheliFixture::SetUp();
        read_types(types_text({type_rows()}));
        // The receivers are global, so they are emptied before registering and again in TearDown.
        clear_letter_receivers();
        register_ai_letter_receivers();
        network_game_flag = 1;
        local_player_id = 3;
    }
    void TearDown() override {
        clear_letter_receivers();
        // Drops the pairs of player and remote id, so that a later test cannot reach a ghost of
        // this one through them.
        clear_remote_ids();
        EniheliFixture::TearDown();
    }
    // A local helicopter at a known place, level, heading 0.
    int32_t local() {
        const int32_t id = heli(0, 0);
        BaseData* at = base_data(id);
        // The values fill more than one byte and include a negative, so a wrong byte order or a
        // lost sign shows in the letter.
        at->x = 0x12345, at->y = 0x2000, at->z = -4096;
        return id;
    }
    std::vector<uint8_t> announce(int32_t id) {
        std::vector<uint8_t> letter(ENIHELI_GHOST_LETTER_LENGTH);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in
        // a function that returns one.
        EXPECT_TRUE(fill_eniheli_letter(id, letter.data()));
        return letter;
    }
    int32_t objects() { return list_count(world_list()); }
};

TEST_F(AiLettersTest, Letter19ByteForByte) {
    const int32_t id = local();
    // The name fills 13 bytes, 7 letters and 6 zeros, from 103 to 115, so the whole letter is 116
    // bytes long.
    const std::string expected = announced_hex(19, id, 1) + " 47554e53484950000000000000";  // "GUNSHIP" at 103
    // Both sides go through to_hex, which drops the spacing of the expected text and makes a
    // mismatch readable.
    EXPECT_EQ(to_hex(announce(id)), to_hex(from_hex(expected)));
    // A ghost announces nothing.
    e(id).amobile.ghost = 1;
    uint8_t letter[ENIHELI_GHOST_LETTER_LENGTH];
    EXPECT_FALSE(fill_eniheli_letter(id, letter));
}

// The letter holds a shape name of 12 characters: a helicopter drawn with
// a longer one is not announced (nothing would make its ghost).
TEST_F(AiLettersTest, AShapeNameTooLongForTheLetterIsNotAnnounced) {
    struct Case {
        const char* shape;
        bool announced;
    };
    // With ".fsd" the names have 12 and 13 characters. The field at 82 to 94 is 13 bytes, so the
    // first just leaves room for its closing zero and the second does not.
    for (const Case& c : {Case{"bodyname.fsd", true}, Case{"bodynames.fsd", false}}) {
        // The file is written for both names, so both shapes load and only the length of the name
        // can cause the refusal.
        test_files::write_file(temp_.path() / "shapes" / c.shape,
                               shapekit::write_fsd(test_shapes::one_level(test_shapes::triangle_level(0, 2000))));
        const int32_t id = local();
        e(id).amobile.mobile.world.shape = get_shape(c.shape);
        ASSERT_NE(e(id).amobile.mobile.world.shape, nullptr);
        std::vector<uint8_t> letter(ENIHELI_GHOST_LETTER_LENGTH);
        EXPECT_EQ(fill_eniheli_letter(id, letter.data()), c.announced) << c.shape;
    }
}

TEST_F(AiLettersTest, Letter19MakesTheGhost) {
    std::vector<uint8_t> letter = announce(local());
    // Owner 7 and id 321 replace the local values, so the letter reads as if another player had
    // sent it.
    put32(letter.data() + 4, 7);
    put16(letter.data() + 8, 321);
    // Goes through the registered receivers, so this checks the registration of letter 19 as well
    // as the making of the ghost. The result is the ghost's own local id.
    const int32_t ghost = receive_letter(letter.data(), static_cast<int32_t>(letter.size()));
    ASSERT_NE(ghost, 0);
    const EniheliData& g = e(ghost);
    EXPECT_EQ(g.amobile.ghost, 1);
    EXPECT_EQ(g.amobile.owning_player, 7);
    EXPECT_EQ(g.amobile.remote_id, 321);
    EXPECT_EQ(g.amobile.silence_time, ENIHELI_GHOST_SILENCE);
    EXPECT_EQ(base_data(ghost)->x, 0x12345);
    EXPECT_EQ(base_data(ghost)->z, -4096);
    EXPECT_STREQ(g.type_name, "GUNSHIP");
    EXPECT_EQ(g.amobile.common.side, 1);
    EXPECT_EQ(g.has_rotor[1], 1) << "the type is applied";
    // The pair of remote id and player leads back to the ghost; letter 60 names its target by the
    // same pair.
    EXPECT_EQ(remote_object(321, 7), ghost);
    // Its owner flies it: the AI's update leaves it where it is.
    send1(ghost, getsym("update"));
    EXPECT_EQ(base_data(ghost)->x, 0x12345);
    EXPECT_EQ(e(ghost).ai.current_mode, STAND_BY);
}

TEST_F(AiLettersTest, MalformedLetter19MakesNoGhost) {
    // Thirteen letters fill a name field to its last byte and leave no closing zero. "GUNSHIPX"
    // begins with a known type, so the whole name has to be compared. The type bytes 93 00 read as
    // 147.
    expect_no_ghost(announce(local()),
                    {
                        {"a byte short", 0, ""},
                        {"side 3", 95, "\x03"},
                        {"an object type outside the table", 101, std::string("\x93\x00", 2)},
                        {"a shape name without its end", 82, "aaaaaaaaaaaaa"},
                        {"a shape that is not here", 82, std::string("nosuch.fsd\0", 11)},
                        {"a shape naming a path", 82, std::string("../x.fsd\0", 9)},
                        {"a type name without its end", 103, "AAAAAAAAAAAAA"},
                        {"a type that is not here", 103, std::string("OTHER\0", 6)},
                        {"a longer name with the type's start", 103, std::string("GUNSHIPX\0", 9)},
                    },
                    new_eniheli_ghost);
}

TEST_F(AiLettersTest, Letter60ByteForByte) {
    const int32_t id = local();
    int32_t* v = &e(id).amobile.mobile.words[MOBILE_VELOCITY_WORD];
    // In the letter 3 is 03 00 and -2 is fe ff, while 40000 is held at 32767, ff 7f. Cut to its
    // low 16 bits instead, it would read back as -25536.
    v[0] = 3, v[1] = -2, v[2] = 40000;  // beyond 16 bits: held at the limit
    std::vector<uint8_t> letter(AI_HELI_UPDATE_LETTER_LENGTH);
    ASSERT_TRUE(fill_ai_heli_update_letter(id, letter.data()));
    char head[64];
    std::snprintf(head, sizeof head, "3c000000 03000000 %02x%02x", id & 0xFF, (id >> 8) & 0xFF);
    // After the 10-byte header come the position at 10, four 16-bit words at 22 and the velocity
    // at 30, 36 bytes in all.
    EXPECT_EQ(to_hex(letter), to_hex(from_hex(std::string(head) + " 45230100 00200000 00f0ffff 0000 0000 0000 0000 0300 feff ff7f")));
}

TEST_F(AiLettersTest, Letter60MovesTheGhost) {
    std::vector<uint8_t> announcement = announce(local());
    put32(announcement.data() + 4, 7);
    put16(announcement.data() + 8, 55);
    const int32_t ghost = new_eniheli_ghost(announcement.data(), ENIHELI_GHOST_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    struct Case {
        const char* what;
        int32_t x;         // of the letter, world units (the ghost at the origin)
        int32_t vx;        // of the letter
        int32_t want_x;    // of the ghost after
        int32_t want_vx;
    };
    // A snap moves the ghost to the letter's position and takes its velocity. Steering leaves the
    // ghost in place and gives it the speed that reaches the predicted position in 200 cs: (x +
    // 200 * vx) / 200. So 1024 at rest gives 5, cut from 5.12, and a vx of 20 adds 4000 before the
    // division.
    const Case cases[] = {
        {"beyond 75 m: snap", 76 * M + 512, 5, 76 * M + 512, 5},
        {"75 m: steer onto the track in 200 cs", 75 * M, 20, 0, (75 * M + 4000) / 200},
        {"within 2 m: steer", 1024, 0, 0, 5},
        {"over 2 m and fast: steer", 10 * M, 20, 0, (10 * M + 4000) / 200},
        {"over 2 m and slow: snap", 10 * M, 5, 10 * M, 5},
        {"positions far apart in 64 bits", INT32_MIN + 1, 0, INT32_MIN + 1, 0},
    };
    for (const Case& c : cases) {
        BaseData* at = base_data(ghost);
        // Back to the origin each time, since a snap in an earlier case has moved the ghost. The
        // letter's y and z stay 0, so the distance lies along x alone.
        at->x = at->y = at->z = 0;
        uint8_t letter[AI_HELI_UPDATE_LETTER_LENGTH] = {};
        // Player 7 and id 55 must match what the announcement gave the ghost, or the update finds
        // no target.
        put_letter_header(letter, AI_HELI_UPDATE_LETTER, 7, 55);
        put32(letter + 10, static_cast<uint32_t>(c.x));
        // Offset 24 is the second of the 16-bit words after the position and lands in the second
        // angle word. The check below wants it in every case, whether the ghost snaps or steers.
        put16(letter + 24, 0x4000);  // heading: a quarter turn
        put16(letter + 30, static_cast<uint32_t>(c.vx));
        const int32_t count = received_update_count;
        ASSERT_EQ(receive_letter(letter, AI_HELI_UPDATE_LETTER_LENGTH), ghost) << c.what;
        EXPECT_EQ(at->x, c.want_x) << c.what;
        EXPECT_EQ(e(ghost).amobile.velocity[0], c.want_vx) << c.what;
        EXPECT_EQ(e(ghost).amobile.silence_time, AI_HELI_UPDATE_SILENCE) << c.what;
        EXPECT_EQ(received_update_count, count + 1) << c.what;
        EXPECT_EQ(e(ghost).amobile.mobile.words[MOBILE_ANGLE_WORD + 1], 0x4000) << c.what;
    }
    // Short, or for no ghost: ignored.
    uint8_t letter[AI_HELI_UPDATE_LETTER_LENGTH] = {};
    // Each call below spoils one thing: a length one byte short, then a target that is no ghost,
    // then the id 56, which no ghost here carries.
    put_letter_header(letter, AI_HELI_UPDATE_LETTER, 7, 55);
    EXPECT_EQ(receive_letter(letter, AI_HELI_UPDATE_LETTER_LENGTH - 1), 0);
    EXPECT_EQ(apply_ai_heli_update(local(), letter, AI_HELI_UPDATE_LETTER_LENGTH), 0);
    put16(letter + 8, 56);
    EXPECT_EQ(receive_letter(letter, AI_HELI_UPDATE_LETTER_LENGTH), 0);
}

TEST_F(AiLettersTest, TheGhostDeadReckonsOnlyWhileTheLetterIsFresh) {
    std::vector<uint8_t> announcement = announce(local());
    put32(announcement.data() + 4, 7);
    const int32_t ghost = new_eniheli_ghost(announcement.data(), ENIHELI_GHOST_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    AMobileData& a = e(ghost).amobile;
    a.velocity[0] = 5;
    a.silence_time = AI_HELI_UPDATE_SILENCE;
    // A velocity of 5 over a frame of 2 moves the ghost by 10.
    frame_delta = 2;
    const int32_t x = base_data(ghost)->x;
    send1(ghost, getsym("update_ghost"));
    EXPECT_EQ(base_data(ghost)->x, x + 10);
    // With this much silence time left the letter no longer counts as fresh, so the second update
    // must leave the ghost at x + 10 although its velocity is still 5.
    a.silence_time = 5600;
    send1(ghost, getsym("update_ghost"));
    EXPECT_EQ(base_data(ghost)->x, x + 10);
}

}  // namespace

namespace {

using namespace allyheli_test;

// The counterpart of AiLettersTest for allied helicopters, with the same receivers, network flag
// and local player 3. It reads no type rows in SetUp; the malformed-letter test does that for
// itself.
class AllyLetterTest : public AllyheliFixture {
protected:
    void SetUp() override {
        AllyheliFixture::SetUp();
        clear_letter_receivers();
        register_ai_letter_receivers();
        network_game_flag = 1;
        local_player_id = 3;
    }
    void TearDown() override {
        clear_letter_receivers();
        clear_remote_ids();
        AllyheliFixture::TearDown();
    }
    // The default keys make a downed helicopter, so byte 112 of its letter is 1; a test passes
    // other keys to change the type or leave out the downing.
    int32_t local(const char* keys = ":AllyheliType LIFTER :Downed") {
        const int32_t id = ally(keys);
        BaseData* at = base_data(id);
        at->x = 0x12345, at->y = 0x2000, at->z = -4096;
        return id;
    }
    std::vector<uint8_t> announce(int32_t id) {
        std::vector<uint8_t> letter(ALLYHELI_GHOST_LETTER_LENGTH);
        EXPECT_TRUE(fill_allyheli_letter(id, letter.data()));
        return letter;
    }
};

TEST_F(AllyLetterTest, Letter18ByteForByte) {
    const int32_t id = local();
    // The type name has 9 bytes here, not 13, so at most 8 characters and a zero. The downed flag
    // and three zero bytes follow it and bring this letter to 116 bytes too.
    const std::string expected = announced_hex(18, id, 2) +
                                 " 4c494654455200 0000"  // "LIFTER" at 103..111
                                 " 01 000000";           // downed at 112
    EXPECT_EQ(to_hex(announce(id)), to_hex(from_hex(expected)));
    EXPECT_EQ(announce(local(":AllyheliType LIFTER"))[112], 0) << "not downed";
    // A ghost, or a type name over 8 characters, announces nothing.
    uint8_t letter[ALLYHELI_GHOST_LETTER_LENGTH];
    // "LONGNAME9" has 9 characters, one more than fits beside the closing zero.
    EXPECT_FALSE(fill_allyheli_letter(local(":AllyheliType LONGNAME9"), letter));
    a(id).amobile.ghost = 1;
    EXPECT_FALSE(fill_allyheli_letter(id, letter));
}

TEST_F(AllyLetterTest, Letter18MakesTheGhost) {
    std::vector<uint8_t> letter = announce(local());
    put32(letter.data() + 4, 7);
    put16(letter.data() + 8, 321);
    // Taken when the local helicopter already exists, so only the ghost could change the count.
    const int32_t count = boss().count;
    const int32_t ghost = receive_letter(letter.data(), static_cast<int32_t>(letter.size()));
    ASSERT_NE(ghost, 0);
    const AllyheliData& g = a(ghost);
    EXPECT_EQ(g.amobile.ghost, 1);
    EXPECT_EQ(g.amobile.owning_player, 7);
    EXPECT_EQ(remote_object(321, 7), ghost);
    EXPECT_EQ(base_data(ghost)->x, 0x12345);
    EXPECT_STREQ(g.type_name, "LIFTER");
    EXPECT_EQ(g.amobile.common.side, 2);
    EXPECT_EQ(g.crew.downed, 1);
    EXPECT_EQ(g.has_rotor[0], 1) << "the type is applied";
    EXPECT_EQ(boss().count, count) << "a ghost is no member";
    // Its owner flies it.
    send1(ghost, getsym("update"));
    EXPECT_EQ(base_data(ghost)->x, 0x12345);
}

TEST_F(AllyLetterTest, MalformedLetter18MakesNoGhost) {
    // Loads the type rows that the enemy tests use, so GUNSHIP is a known type and is refused for
    // being an enemy's, not for being absent.
    read_types(types_text({type_rows()}));
    // Byte 0 set to 0x13 is 19, the enemy's letter. The ghost maker is called directly, so it has
    // to check the letter's number itself.
    expect_no_ghost(announce(local()),
                    {
                        {"a byte short", 0, ""},
                        {"letter 19's number", 0, std::string("\x13", 1)},
                        {"side 3", 95, "\x03"},
                        {"an object type outside the table", 101, std::string("\x93\x00", 2)},
                        {"a shape that is not here", 82, std::string("nosuch.fsd\0", 11)},
                        {"a type name filling its 9 bytes", 103, "LIFTERXYZ"},
                        {"a type that is not here", 103, std::string("OTHER\0", 6)},
                        {"an enemy helicopter's type", 103, std::string("GUNSHIP\0", 8)},
                    },
                    new_allyheli_ghost);
}

}  // namespace
