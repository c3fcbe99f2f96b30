// Ghosts: the letters byte for byte and back through their receivers, when
// the owner sends updates, how a ghost follows them and dies of silence, and
// the letters a ghost refuses.
#include "sim/objects/ghosts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "sim/objects/anim_fixture.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"
#include "tools/terrainmake/tile_write.h"

namespace {

using namespace anim_test;

// A metre is 1024 units and the height tiles hold whole metres, so SetUp writes GROUND / METRE,
// 50, into them.
constexpr int32_t GROUND = 50 * METRE;  // the flat terrain's height
// The identity matrix as letters 10 and 11 carry it.
const std::string IDENTITY = "00100000" "00000000" "00000000" "00000000" "00100000" "00000000" "00000000"
                             "00000000" "00100000" "00000000" "00000000" "00000000";

// Lower case, two digits a byte and no separators, so that a whole letter compares as one string
// with the literals below.
std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// The inverse of hex. The loop's bound drops an odd last digit, and std::stoi throws on a pair
// that doesn't start with a number.
std::vector<uint8_t> unhex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// A 16-bit id as the letters carry it.
std::string id16(int32_t id) {
    char four[5];
    std::snprintf(four, sizeof four, "%02x%02x", id & 0xFF, (id >> 8) & 0xFF);
    return four;
}

// Holds the value of clock_frames at each call of record_block_update. It is global because an
// object method is a plain function with no place for test state.
std::vector<intptr_t> block_updates;
intptr_t record_block_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    block_updates.push_back(clock_frames);
    return id;
}

class GhostsTest : public AnimFixture {
protected:
    // The base set-up has to come first, since the terrain path is made from root_. The network
    // and clock values come last so that they stand when the test body starts.
    void SetUp() override {
        AnimFixture::SetUp();
        namespace fs = std::filesystem;
        fs::create_directories(temp_.path() / "flat");
        terrain_path_ = fileio_new_path("flat", root_);
        set_terrain_path(terrain_path_);
        for (int l = 0; l < 4; ++l) terrain.ring_sizes[l] = 12;
        setup_terrain();
        // Tiles -1 and 0 on both axes meet at the origin, so there is ground for positive and
        // negative coordinates alike.
        for (int tx = -1; tx <= 0; ++tx)
            for (int tz = -1; tz <= 0; ++tz)
                write("flat/" + terrain_files::tile_name(tx, tz, "FTD"),
                      terrain_files::ftd_bytes(std::vector<int16_t>(128 * 128, GROUND / METRE), 100));
        // The window is emptied and the viewer placed before paging, so that the tiles just
        // written are the ones read. The assertion ends a test here if the ground isn't at 50 m,
        // since the tests of ghosts held above the ground rest on it.
        reset_terrain_window();
        terrain.viewer_x = terrain.viewer_z = 0;
        page_terrain_tiles();
        ASSERT_EQ(get_terrain_height(0, 0), GROUND);
        // Player 2 shows up as the sender 02000000 in letters written by this process. The letters
        // built by hand below name player 7 instead.
        network_game_flag = 1;
        local_player_id = 2;
        batch_ghost_letters = 0;
        clear_remote_ids();
        reset_ghost_timing();
        clock_frames = 0;
        game_time = 1;
        frame_delta = 1;
        // A zero draw gives the shortest refresh time, 1125 cs for a mobile object and 875 cs for
        // a standing one. Tests that need other draws overwrite the first entries, which are taken
        // in order from index 0.
        for (int32_t& r : random_table) r = 0;
        random_table_index = 0;
        block_updates.clear();
    }
    void TearDown() override {
        clear_remote_ids();
        reset_terrain_window();
        free_terrain();
        AnimFixture::TearDown();
    }

    // One frame of network play for the owner's objects.
    void frame(int32_t cs = 1) {
        // Only the clocks move here. The test sends broadcast or step to its object afterwards,
        // and those take frame_delta as the cs that have passed.
        frame_delta = cs;
        ++clock_frames;
        game_time += cs;
    }
    static AMobileData& mob(int32_t id) { return *amobile_data(id); }
    static AWorldData& wld(int32_t id) { return *aworld_data(id); }
    // Answers 1 when a letter was sent or batched, and 0 when none was due or the letter was
    // dropped, so tests can collect send times from the result alone.
    static intptr_t broadcast(int32_t id) { return send2(id, getsym("broadcast_ghost_update"), 0); }
    static intptr_t step(int32_t id) { return send1(id, getsym("update_ghost")); }
    // The letter travels as a raw address and a length, so the vector must live through the call.
    // The answer is the ghost's id if the letter was taken and 0 if it was refused.
    static intptr_t apply(int32_t id, const std::vector<uint8_t>& letter) {
        return send3(id, getsym("update_letter"), reinterpret_cast<intptr_t>(letter.data()),
                     static_cast<intptr_t>(letter.size()));
    }
    static int letters_of(int32_t type) {
        int n = 0;
        for (const CapturedLetter& l : net_record.captured) n += l.type == type;
        return n;
    }
    // A copy, so a test can alter bytes and clear the record afterwards. At least one letter must
    // have been captured, as back() on an empty vector is undefined.
    static std::vector<uint8_t> last_letter() { return net_record.captured.back().bytes; }

    // A letter 12 written field by field.
    static std::vector<uint8_t> update(int32_t id, int32_t x, int32_t y, int32_t z, int pitch, int heading, int roll,
                                       int stamp) {
        // The type is at 0, the sender at 4, the id at 8, the position at 10, 14 and 18, the three
        // angles at 22, 24 and 26, and the stamp at 28, 30 bytes in all. Both helpers write the
        // low byte first; the casts to unsigned let negative values through as two's complement.
        std::vector<uint8_t> l(GHOST_UPDATE_LETTER_LENGTH, 0);
        auto p32 = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) l[at + i] = static_cast<uint8_t>(v >> (8 * i)); };
        auto p16 = [&](int at, uint32_t v) { l[at] = static_cast<uint8_t>(v), l[at + 1] = static_cast<uint8_t>(v >> 8); };
        p32(0, 12), p32(4, 7), p16(8, static_cast<uint32_t>(id));
        p32(10, static_cast<uint32_t>(x)), p32(14, static_cast<uint32_t>(y)), p32(18, static_cast<uint32_t>(z));
        p16(22, static_cast<uint32_t>(pitch)), p16(24, static_cast<uint32_t>(heading)), p16(26, static_cast<uint32_t>(roll));
        p16(28, static_cast<uint32_t>(stamp));
        return l;
    }
    // An A_mobile ghost with no shape at (0, 100 m, 0), stamp 0.
    int32_t mobile_ghost() {
        // In order: type, sender 7, remote id 9, position, matrix, two sound distances, sample
        // name, shape name, side, stamp and object type. That is 4 + 4 + 2 + 12 + 48 + 4 + 8 + 13
        // + 4 + 2 + 2 = 103 bytes. The y bytes 00900100 are 0x19000, or 100 x 1024.
        std::vector<uint8_t> l = unhex(std::string("0a000000") + "07000000" + "0900" + "00000000" + "00900100" +
                                       "00000000" + IDENTITY + std::string(8, '0') + std::string(16, '0') +
                                       "286e756c6c2900000000000000" + "00000000" + "0000" + "0000");
        EXPECT_EQ(l.size(), 103u);
        const int32_t id = new_mobile_ghost(l.data(), static_cast<int32_t>(l.size()));
        EXPECT_NE(id, 0);
        return id;
    }
    int32_t flier(ClassRecord* c, int32_t x, int32_t y, int32_t z) {
        const int32_t id = make(c, x, y, z);
        // With the pointer aimed at the object's own matrix, a test turns the object by writing
        // through orientation, and the letters report that turn.
        world_data(id)->orientation = &world_data(id)->matrix;
        return id;
    }

    FilePath* terrain_path_ = nullptr;
};

// ---- golden bytes ------------------------------------------------------------

TEST_F(GhostsTest, LettersMatchTheirLayoutByteForByteAndBuildTheirGhosts) {
    // Letter 10: a moving object with a shape, an ambient sound, side 1, type 27.
    const int32_t mover = flier(mover_, 0x12000, 0x32C800, -4096);
    world_data(mover)->shape = get_shape("crate.fsd");
    common_record(mover)->side = 1;
    common_record(mover)->type = OBTYPE_VORTAK;
    common_record(mover)->ambient = new_ambient_sound(mover, get_sound_sample("cow.wav"), 1.0f, 2 * METRE, 100 * METRE);
    // Wider than the 16-bit stamp, which keeps the low half, 0x2345, and is written 4523.
    game_time = 0x12345;
    // The argument is the receiving player and comes back as the captured letter's player: 4 here,
    // 0 for the second letter.
    ASSERT_EQ(send2(mover, getsym("inform_new_object"), 4), 1);
    const std::string ten = "0a000000" "02000000" + id16(mover) + "00200100" "00c83200" "00f0ffff" + IDENTITY +
                            "0200" "6400" "636f770000000000" "63726174652e66736400000000" "01000000" "4523" "1b00";
    // Letter 11: a standing object without a shape or sound, side 2, type 130.
    const int32_t stander = flier(stander_, -1024, GROUND + 10, 1024);
    common_record(stander)->side = 2;
    common_record(stander)->type = OBTYPE_CHURCH;
    // Letter 11 shares the layout of letter 10, but its stamp field stays 0000 although game_time
    // is still 0x12345.
    ASSERT_EQ(send2(stander, getsym("inform_new_object"), 0), 1);
    const std::string eleven = "0b000000" "02000000" + id16(stander) + "00fcffff" "0ac80000" "00040000" + IDENTITY +
                               "0000" "0000" "0000000000000000" "286e756c6c2900000000000000" "02000000" "0000" "8200";
    ASSERT_EQ(net_record.captured.size(), 2u);
    // Both references point into the captured vector. The ghosts must be built from them before
    // the clear() further down, and a letter sent in between could move the elements.
    const CapturedLetter& a = net_record.captured[0];
    const CapturedLetter& b = net_record.captured[1];
    EXPECT_EQ(hex(a.bytes), ten);
    EXPECT_EQ(hex(b.bytes), eleven);
    EXPECT_EQ(a.player, 4);
    EXPECT_EQ(b.player, 0);
    for (const CapturedLetter* l : {&a, &b}) {
        EXPECT_EQ(l->flags, 4);
        EXPECT_EQ(l->share, 1);
        EXPECT_FALSE(l->batched);
    }

    // Through the receivers, as a peer's letters (sender 2).
    const int32_t g10 = new_mobile_ghost(a.bytes.data(), static_cast<int32_t>(a.bytes.size()));
    // The sender is the local player itself, so the original and its ghost live side by side under
    // different ids. The remote id and the sender together lead to the ghost.
    ASSERT_NE(g10, 0);
    AMobileData& m = mob(g10);
    EXPECT_EQ(m.ghost, 1);
    EXPECT_EQ(m.owning_player, 2);
    EXPECT_EQ(m.remote_id, mover);
    EXPECT_EQ(remote_object(mover, 2), g10);
    EXPECT_EQ(m.mobile.world.base.x, 0x12000);
    EXPECT_EQ(m.mobile.world.base.y, 0x32C800);
    EXPECT_EQ(m.mobile.world.base.z, -4096);
    EXPECT_EQ(m.mobile.world.matrix, identity_matrix);
    EXPECT_EQ(m.mobile.world.orientation, &m.mobile.world.matrix);
    EXPECT_EQ(m.mobile.world.shape, get_shape("crate.fsd"));
    EXPECT_GT(m.mobile.world.radius, 0);
    EXPECT_EQ(m.common.side, 1);
    EXPECT_EQ(m.common.type, OBTYPE_VORTAK);
    // In cs, so 45 s without a letter; a standing ghost gets 35 s. The announcement's stamp and
    // position are kept as the base for the first speed measured.
    EXPECT_EQ(m.silence_time, 4500);
    EXPECT_EQ(m.last_stamp, 0x2345);
    EXPECT_EQ(m.last_position[0], 0x12000);
    ASSERT_NE(m.common.ambient, nullptr);
    EXPECT_EQ(m.common.ambient->sample, get_sound_sample("cow.wav"));
    EXPECT_EQ(m.common.ambient->attenuation_start, 2 * METRE);
    EXPECT_EQ(m.common.ambient->attenuation_end, 100 * METRE);
    EXPECT_NE(base_data(g10)->flags & OBJ_ATTACHED, 0u);

    const int32_t g11 = new_world_ghost(b.bytes.data(), static_cast<int32_t>(b.bytes.size()));
    ASSERT_NE(g11, 0);
    EXPECT_EQ(wld(g11).ghost, 1);
    EXPECT_EQ(wld(g11).silence_time, 3500);
    EXPECT_EQ(wld(g11).world.shape, nullptr);
    EXPECT_EQ(wld(g11).world.base.y, GROUND + 10);
    EXPECT_EQ(wld(g11).common.type, OBTYPE_CHURCH);
    EXPECT_EQ(wld(g11).common.ambient, nullptr);
    EXPECT_EQ(remote_object(stander, 2), g11);

    // Letter 12 from the mover, turned a quarter to the right.
    matrix_set_angles(world_data(mover)->orientation, Angles{0, 0x4000, 0});
    // Again only the low 16 bits are sent, as 0500. The quarter turn, 0x4000 of 65536, appears as
    // 0040 in the heading field.
    game_time = 0x10005;
    net_record.captured.clear();
    ASSERT_EQ(broadcast(mover), 1);
    const std::string twelve = "0c000000" "02000000" + id16(mover) + "00200100" "00c83200" "00f0ffff" "0000" "0040"
                               "0000" "0500";
    ASSERT_EQ(net_record.captured.size(), 1u);
    EXPECT_EQ(hex(last_letter()), twelve);
    EXPECT_EQ(net_record.captured[0].share, 2);
    EXPECT_EQ(net_record.captured[0].flags, 4);
    std::vector<uint8_t> moved = last_letter();
    moved[10] = 0x00, moved[11] = 0x30;  // x 0x13000
    moved[28] = 0x55;                    // stamp 0x55: before the announcement's 0x2345, rates kept
    // A letter with an older stamp still sets position and angles, and its stamp becomes the last
    // one. fresh_letter tells the next update_ghost that the position is new and needs no
    // reckoning.
    EXPECT_EQ(apply(g10, moved), g10);
    EXPECT_EQ(m.mobile.world.base.x, 0x13000);
    EXPECT_EQ(m.mobile.words[MOBILE_ANGLE_WORD + 1], 0x4000);
    EXPECT_EQ(m.last_stamp, 0x0055);
    EXPECT_EQ(m.fresh_letter, 1);

    // Letter 33 from a ghost to its owner, and back on the owner.
    ClassRecord* gun = derive_class(class_a_mobile, "Gun");
    declare_method(gun, "penetrating", 1, answer_yes);
    declare_method(gun, "who_killed_me", 1, answer_yes);
    // A class derived inside a test is handed to retired(), which keeps its record reachable for
    // the leak check.
    retired().push_back(gun);
    const int32_t weapon = make(gun);
    // Another owner and id, so that the letter's recipient and target can be told from its sender:
    // it goes to player 5 and names 0x0123 as 2301.
    mob(g10).owning_player = 5;
    mob(g10).remote_id = 0x0123;
    random_table[0] = 1;  // the damage stays 40
    random_table_index = 0;
    net_record.captured.clear();
    hits.clear();
    // A ghost passes damage on to its owner, so no hit is recorded here. The letter goes with
    // flags 1 and share 0, where announcements and updates use flags 4 and a share above 0.
    EXPECT_EQ(send3(g10, amobile_messages.take_damage, weapon, 40), g10);
    EXPECT_TRUE(hits.empty());
    ASSERT_EQ(net_record.captured.size(), 1u);
    EXPECT_EQ(hex(last_letter()), "21000000" "02000000" "2301" "28000000" + id16(weapon) + "0100" "01000000");
    EXPECT_EQ(net_record.captured[0].player, 5);
    EXPECT_EQ(net_record.captured[0].flags, 1);
    EXPECT_EQ(net_record.captured[0].share, 0);
    // Letter 34 likewise.
    EXPECT_EQ(send1(g10, amobile_messages.rotor_strike), g10);
    EXPECT_EQ(hex(last_letter()), "22000000" "02000000" "2301");
    EXPECT_EQ(net_record.captured.back().flags, 1);
    EXPECT_EQ(net_record.captured.back().share, 0);

    // The owner's side: the target is its own object; the weapon is the
    // owner's ghost of the sender's weapon.
    const int32_t target = make(mover_);
    const int32_t weapon_ghost = make(gun);
    // The weapon id in the letter is the sender's. Looked up together with sender 2, this binding
    // turns it into weapon_ghost, which is the object the recorded hit must name.
    bind_remote_id(weapon, 2, weapon_ghost);
    std::vector<uint8_t> hit = net_record.captured[0].bytes;
    // Bytes 8 and 9 hold the target's id, low byte first. They are replaced so that the letter
    // names an object owned here.
    hit[8] = static_cast<uint8_t>(target), hit[9] = static_cast<uint8_t>(target >> 8);
    EXPECT_EQ(apply_hit_letter(hit.data(), static_cast<int32_t>(hit.size())), target);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].id, target);
    EXPECT_EQ(hits[0].weapon, weapon_ghost);
    EXPECT_EQ(hits[0].damage, 40);
    EXPECT_EQ(hits[0].penetrating, 1);
    EXPECT_EQ(mob(target).last_hit_player, 2);
    std::vector<uint8_t> rotor = last_letter();
    rotor[8] = hit[8], rotor[9] = hit[9];
    EXPECT_EQ(apply_rotor_letter(rotor.data(), static_cast<int32_t>(rotor.size())), target);
    EXPECT_EQ(hits.size(), 2u);
    // Neither applies to a ghost here, nor when short.
    hit[8] = static_cast<uint8_t>(g10), hit[9] = static_cast<uint8_t>(g10 >> 8);
    EXPECT_EQ(apply_hit_letter(hit.data(), static_cast<int32_t>(hit.size())), 0);
    EXPECT_EQ(apply_rotor_letter(rotor.data(), ROTOR_LETTER_LENGTH - 1), 0);
    EXPECT_EQ(hits.size(), 2u);
}

// ---- sending -----------------------------------------------------------------

TEST_F(GhostsTest, StraightFlightSendsOnTheRefreshTimeOnly) {
    // Refresh draws of 0, 64 x 1024 - 1, 32 x 1024 and 0: 1125, 1188, 1157
    // and 1125 cs.
    random_table[0] = 0, random_table[1] = 65535, random_table[2] = 32768;
    // Each letter sent takes one draw and waits 1125 cs plus draw / 1024: 65535 adds 63 and 32768
    // adds 32. The first wait of 1125 never shows, because the second letter follows one frame
    // later and draws anew.
    const int32_t id = flier(mover_, 0, GROUND + 100 * METRE, 0);
    std::vector<int32_t> sent_at;
    // The letters go at game_time 2, 3, 1191, 2348 and 3473. The next would be due at 4598, after
    // the loop has ended at 4001.
    for (int t = 1; t <= 4000; ++t) {
        frame();
        world_data(id)->base.z += 300;  // about 30 m/s
        if (broadcast(id)) sent_at.push_back(game_time);
    }
    // The first call measures from the origin and the second sees the true
    // speed: both are changes. Then only the refresh times.
    ASSERT_EQ(sent_at.size(), 5u);
    EXPECT_EQ(sent_at[1] - sent_at[0], 1);
    EXPECT_EQ(sent_at[2] - sent_at[1], 1188);
    EXPECT_EQ(sent_at[3] - sent_at[2], 1157);
    EXPECT_EQ(sent_at[4] - sent_at[3], 1125);
    EXPECT_EQ(mob(id).update_count, 5);
    EXPECT_EQ(mob(id).velocity[2], 300);
}

TEST_F(GhostsTest, SuddenChangesOfMotionSendAtOnce) {
    // Each row but the steady one changes one thing in a single frame after settled flight. The
    // values lie close around the limits: 30 and 42 around 36.4 for turning, 600 and 615 around
    // 614.4 for speed.
    struct Case {
        const char* name;
        int32_t turn;     // heading per cs, either way
        int32_t speed_z;  // units per cs added at once
        bool sends;
    };
    // 20 degrees per second is 36.4 of a turn's 65536 per cs; 60 m/s is 614.4 units per cs.
    const Case cases[] = {
        {"steady", 0, 0, false},        {"slow right turn", 30, 0, false}, {"right turn", 42, 0, true},
        {"left turn", -42, 0, true},    {"slow left turn", -30, 0, false}, {"speed up 600", 0, 600, false},
        {"speed up 615", 0, 615, true}, {"slow down 615", 0, -615, true},
    };
    for (const Case& c : cases) {
        const int32_t id = flier(mover_, 0, GROUND + 100 * METRE, 0);
        // Settle into straight flight at 10 units per cs heading 0x1000.
        int32_t heading = 0x1000;
        // These frames use up the letters that the start causes, as the first call sees a jump
        // from the origin. They are also far fewer than the refresh time of 1125 cs, so a letter
        // after them can come only from the change.
        for (int t = 0; t < 20; ++t) {
            frame();
            world_data(id)->base.z += 10;
            matrix_set_angles(world_data(id)->orientation, Angles{0, heading, 0});
            broadcast(id);
        }
        const size_t before = net_record.captured.size();
        frame();
        heading += c.turn;
        // Slowing by 615 makes the step -605, which is below 614.4 in size. The letter is
        // therefore owed to the change from the 10 units before, not to the speed itself.
        world_data(id)->base.z += 10 + c.speed_z;
        matrix_set_angles(world_data(id)->orientation, Angles{0, heading, 0});
        EXPECT_EQ(broadcast(id), c.sends ? 1 : 0) << c.name;
        EXPECT_EQ(net_record.captured.size(), before + (c.sends ? 1u : 0u)) << c.name;
    }
}

TEST_F(GhostsTest, DroppedUpdateChangesNothingAndIsRetried) {
    const int32_t id = flier(mover_, 0, GROUND + 100 * METRE, 0);
    frame();
    broadcast(id);
    frame();
    broadcast(id);
    // The two calls above sent the jump from the origin and the return to rest, so the motion last
    // sent is zero. This is a copy of the record, not a reference, and keeps those values for
    // comparison.
    const AMobileData before = mob(id);
    // A sharp climb, but the budget is full this frame.
    net_record.drops = 1;
    frame();
    // 2000 units in 1 cs is over the limit of 614.4, so a letter is due and it is the drop alone
    // that stops it.
    world_data(id)->base.y += 2000;
    EXPECT_EQ(broadcast(id), 0);
    EXPECT_EQ(net_record.dropped, 1);
    EXPECT_EQ(mob(id).update_count, before.update_count);
    // The refresh time still runs down by the frame's 1 cs, but the stored velocity must not
    // change. If it took on the dropped motion, the steady climb in the next frame would no longer
    // look like a change and the peers would miss it.
    EXPECT_EQ(mob(id).refresh_time, before.refresh_time - 1);
    EXPECT_EQ(mob(id).velocity[1], before.velocity[1]);
    // Next frame the climb goes on and the change still stands.
    frame();
    world_data(id)->base.y += 2000;
    EXPECT_EQ(broadcast(id), 1);
    EXPECT_EQ(mob(id).velocity[1], 2000);
    EXPECT_EQ(mob(id).update_count, before.update_count + 1);
    EXPECT_EQ(mob(id).refresh_time, 1125);
}

TEST_F(GhostsTest, StandingObjectsSendOnAnyChangeOrTheirRefresh) {
    random_table[0] = 0, random_table[1] = 65535, random_table[2] = 0;
    // A standing object waits 875 cs plus draw / 1024, so the draws 0 and 65535 give 875 and 938.
    // The third letter goes at game_time 1815, and the one after it would fall beyond the 2000
    // frames.
    const int32_t id = flier(stander_, 0, GROUND, 0);
    std::vector<int32_t> sent_at;
    auto run = [&](int frames) {
        for (int t = 0; t < frames; ++t) {
            frame();
            if (broadcast(id)) sent_at.push_back(game_time);
        }
    };
    run(2000);
    ASSERT_EQ(sent_at.size(), 3u);  // at once, then 875 and 938 cs later
    EXPECT_EQ(sent_at[1] - sent_at[0], 875);
    EXPECT_EQ(sent_at[2] - sent_at[1], 938);
    sent_at.clear();
    world_data(id)->base.x += 1;  // one unit is a change
    run(1);
    matrix_set_angles(world_data(id)->orientation, Angles{0, 0, 0x100});
    run(1);
    EXPECT_EQ(sent_at.size(), 2u);
    net_record.drops = 1;  // dropped: tried again next frame
    world_data(id)->base.z += 1;
    // The first frame loses its letter and the second sends it, which brings the total from 2 to
    // 3. Had the dropped position been stored as sent, the second frame would find no change.
    run(2);
    EXPECT_EQ(sent_at.size(), 3u);
}

TEST_F(GhostsTest, BulletsShareLessAfterTheirFirstUpdatesAndBatchesCountAsSent) {
    ClassRecord* bullet = derive_class(class_a_mobile, "Bullet");
    retired().push_back(bullet);
    const int32_t id = flier(bullet, 0, GROUND + 100 * METRE, 0);
    send2(id, getsym("inform_new_object"), 0);
    std::vector<int32_t> shares;
    for (int t = 0; t < 7; ++t) {
        frame();
        // z moves by +1000, -2000, +3000 and so on, so the speed changes by 1000 units per cs or
        // more each frame, over the limit of 614.4.
        world_data(id)->base.z += (t % 2 ? -1000 : 1000) * (t + 1);  // every frame a sharp change
        if (broadcast(id)) shares.push_back(net_record.captured.back().share);
    }
    // The share is twice the update's number up to 12: the sixth update reaches that value and the
    // seventh stays there.
    EXPECT_EQ(shares, (std::vector<int32_t>{2, 4, 6, 8, 10, 12, 12}));
    // An announcement starts the count again; batched letters count as sent.
    batch_ghost_letters = 1;
    send2(id, getsym("inform_new_object"), 0);
    EXPECT_EQ(mob(id).update_count, 0);
    frame();
    world_data(id)->base.z += 50000;
    // A batched letter goes through the same bookkeeping as one sent at once: the answer is 1, the
    // count goes from 0 to 1, and the share is the first update's 2.
    EXPECT_EQ(broadcast(id), 1);
    EXPECT_TRUE(net_record.captured.back().batched);
    EXPECT_EQ(net_record.captured.back().share, 2);
    EXPECT_EQ(mob(id).update_count, 1);
}

TEST_F(GhostsTest, WhatIsNeverAnnounced) {
    const int32_t ghost = mobile_ghost();
    net_record.captured.clear();
    // The owner alone speaks for an object. Announcing a ghost would make peers build a ghost of a
    // ghost.
    EXPECT_EQ(send2(ghost, getsym("inform_new_object"), 0), 0);
    frame();
    EXPECT_EQ(broadcast(ghost), 0);
    // A shape name of 13 characters does not fit the letter.
    write("shapes/long_name.fsd", shapekit::write_fsd(pyramid(1024)));
    const int32_t long_named = flier(mover_, 0, 0, 0);
    world_data(long_named)->shape = get_shape("long_name.fsd");
    EXPECT_EQ(send2(long_named, getsym("inform_new_object"), 0), 0);
    EXPECT_TRUE(net_record.captured.empty());
    write("shapes/longname.fsd", shapekit::write_fsd(pyramid(1024)));
    // Twelve characters and the terminating zero just fill the 13 bytes of the field.
    world_data(long_named)->shape = get_shape("longname.fsd");
    EXPECT_EQ(send2(long_named, getsym("inform_new_object"), 0), 1);
}

// ---- ghosts ------------------------------------------------------------------

TEST_F(GhostsTest, StampsGiveRatesOnlyWhenTheyMoveOn) {
    const int32_t id = mobile_ghost();
    AMobileData& g = mob(id);
    // The rows build on each other, since rates come from the difference to the letter before. In
    // the first, 1000 units and 0xA0 of heading in 10 cs give 100 and 0x10 per cs. In the second
    // the heading falls from 0xA0 to 0, which is -160 in 10 cs, or -0x10.
    struct Step {
        int32_t x;
        int heading, stamp;
        int32_t velocity_x;  // after the letter
        int16_t heading_rate;
    };
    const Step steps[] = {
        {1000, 0x00A0, 10, 100, 0x10},       // 10 cs after the announcement's stamp 0
        {2000, 0x0000, 20, 100, -0x10},      // a left turn keeps its sign
        {9000, 0x0000, 20, 100, -0x10},      // the same stamp: moved, rates kept
        {9500, 0x0100, 15, 100, -0x10},      // an older stamp: rates kept
        {10000, 0xFF00, 65535, 0, 0},        // long after, by the plain difference: slow
        {10100, 0xFF10, 0, 0, 0},            // on over the wrap: a plain difference is negative, rates kept
    };
    for (const Step& s : steps) {
        EXPECT_EQ(apply(id, update(g.remote_id, s.x, GROUND + 100 * METRE, 0, 0, s.heading, 0, s.stamp)), id);
        EXPECT_EQ(g.mobile.world.base.x, s.x);
        EXPECT_EQ(g.velocity[0], s.velocity_x) << s.stamp;
        EXPECT_EQ(g.mobile.words[MOBILE_VELOCITY_WORD], s.velocity_x) << s.stamp;
        EXPECT_EQ(g.angle_rates[1], s.heading_rate) << s.stamp;
        // The stamp is stored even when it is older. The fifth row is therefore measured from 15
        // and not from 20: 500 units over 65520 cs come to 0 in whole numbers.
        EXPECT_EQ(g.last_stamp, s.stamp);
    }
}

TEST_F(GhostsTest, DeadReckoningFollowsTheLastMotionAboveTheGround) {
    const int32_t id = mobile_ghost();
    AMobileData& g = mob(id);
    apply(id, update(9, 0, GROUND + 10 * METRE, 0, 0, 0, 0, 100));
    // The second letter is 10 stamps after the first, so differences of 1000, -1000 and 0xA0
    // become rates of 100, -100 and 0x10.
    apply(id, update(9, 1000, GROUND + 10 * METRE - 1000, 0, 0, 0x00A0, 0, 110));  // 100 per cs on, 100 down
    ASSERT_EQ(g.velocity[0], 100);
    ASSERT_EQ(g.velocity[1], -100);
    ASSERT_EQ(g.angle_rates[1], 0x10);
    step(id);  // a fresh letter: no reckoning
    EXPECT_EQ(g.mobile.world.base.x, 1000);
    EXPECT_EQ(g.fresh_letter, 0);
    // 10 cs at those rates add 1000 to x, take 1000 from y, and bring the heading from 0xA0 to
    // 0x140.
    frame(10);
    step(id);
    EXPECT_EQ(g.mobile.world.base.x, 2000);
    EXPECT_EQ(g.mobile.world.base.y, GROUND + 10 * METRE - 2000);
    // A slow turn goes on from the angles kept, not the matrix read back.
    EXPECT_EQ(g.mobile.words[MOBILE_ANGLE_WORD + 1], 0x0140);
    Matrix turned = identity_matrix;
    matrix_from_angles(&turned, Angles{0, 0x0140, 0});
    EXPECT_EQ(*g.mobile.world.orientation, turned);
    // The ghost starts 8240 units above the ground and sinks 1000 a step, so the ninth step would
    // pass below and is held at GROUND. Its sideways motion goes on: x is 2000 + 20 x 1000 =
    // 22000.
    for (int t = 0; t < 20; ++t) {
        frame(10);
        step(id);
    }
    EXPECT_EQ(g.mobile.world.base.y, GROUND) << "reckoned into the ground, it stays on it";
    EXPECT_EQ(g.mobile.world.base.x, 22000);
    // Arithmetic on letter values saturates instead of wrapping.
    apply(id, update(9, INT32_MIN, 0, 0, 0, 0, 0, 200));
    apply(id, update(9, INT32_MAX, INT32_MAX, 0, 0, 0, 0, 201));
    // The x difference between the two letters is 2^32 - 1 in 1 cs, too large for int32_t, and is
    // held at INT32_MAX.
    EXPECT_EQ(g.velocity[0], INT32_MAX);
    frame(100);
    // Two steps in one frame: the first only uses up the fresh letter, the second reckons 100 cs
    // at the largest speed from a position already at the top of the range.
    step(id);
    step(id);
    EXPECT_EQ(g.mobile.world.base.x, INT32_MAX);
    EXPECT_EQ(g.mobile.world.base.y, INT32_MAX);
}

TEST_F(GhostsTest, SilenceKillsTheGhost) {
    struct Case {
        bool mobile;
        int32_t silence;  // cs
    };
    for (const Case c : {Case{true, 4500}, Case{false, 3500}}) {
        int32_t id = 0;
        if (c.mobile) {
            id = mobile_ghost();
        } else {
            // Letter 11 with remote id 10 and y 0, which is 50 m below the terrain. The 24 zero
            // digits after the matrix are the sound distances and the sample name, 2 + 2 + 8
            // bytes.
            std::vector<uint8_t> l = unhex(std::string("0b000000") + "07000000" + "0a00" + std::string(24, '0') +
                                           IDENTITY + std::string(24, '0') + "286e756c6c2900000000000000" +
                                           "00000000" + "0000" + "0000");
            id = new_world_ghost(l.data(), static_cast<int32_t>(l.size()));
            ASSERT_NE(id, 0);
            EXPECT_EQ(world_data(id)->base.y, GROUND) << "raised onto the ground";
        }
        // Half way a letter comes: the count starts again.
        for (int t = 0; t < c.silence / 20; ++t) {
            frame(10);
            step(id);
        }
        apply(id, update(c.mobile ? 9 : 10, 0, GROUND, 0, 0, 0, 0, 1));
        // One step short of the limit: 449 x 10 = 4490 cs for the mobile ghost, 349 x 10 = 3490 cs
        // for the standing one. The next step completes the time, and the ghost must die in that
        // very step.
        for (int t = 1; t < c.silence / 10; ++t) {
            frame(10);
            step(id);
        }
        EXPECT_FALSE(dying(id)) << c.silence;
        frame(10);
        step(id);
        EXPECT_TRUE(dying(id)) << c.silence;
    }
}

TEST_F(GhostsTest, TerrainBlocksAreUpdatedEverySixteenthFrameSpreadById) {
    ClassRecord* mover = derive_class(class_a_mobile, "BlockMover");
    declare_method(mover, "terr_block_update", 1, record_block_update);
    retired().push_back(mover);
    const int32_t id = new_object(mover);
    // Turned into a ghost by hand, without a creation letter, so the silence time is set here as
    // well. 100000 cs far outlasts the 64 steps.
    mob(id).ghost = 1;
    mob(id).silence_time = 100000;
    for (int t = 0; t < 64; ++t) {
        frame(1);
        step(id);
    }
    ASSERT_EQ(block_updates.size(), 4u);
    // The low four bits of the frame must equal those of the id, which spreads many ghosts over
    // sixteen frames. An id whose last hex digit is 5 gets frames 5, 21, 37 and 53.
    for (intptr_t f : block_updates) EXPECT_EQ((f ^ id) & 15, 0) << f;
    EXPECT_EQ(block_updates[1] - block_updates[0], 16);
}

TEST_F(GhostsTest, GhostsTakeNoDamageAndNonGhostsNoLetters) {
    const int32_t id = mobile_ghost();
    object_strength(*world_data(id)) = 50;
    hits.clear();
    send3(id, amobile_messages.take_damage, 0, 1000);
    send1(id, amobile_messages.rotor_strike);
    EXPECT_EQ(object_strength(*world_data(id)), 50);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(dying(id));
    EXPECT_EQ(letters_of(33) + letters_of(34), 2);
    // Damage near the limit saturates on its way into the letter.
    random_table[random_table_index] = 0;  // +1
    send3(id, amobile_messages.take_damage, 0, INT32_MAX);
    // Adding 1 to INT32_MAX must not wrap to a negative damage. The damage follows 10 bytes of
    // type, sender and id, hence hex digit 20.
    EXPECT_EQ(hex(last_letter()).substr(20, 8), "ffffff7f");

    // A local object: letter 12 and the ghost step do nothing to it.
    const int32_t own = flier(mover_, 5, 6, 7);
    // An object owned here answers 0 to what is meant for ghosts, so a peer's letter can't move it
    // or kill it.
    EXPECT_EQ(apply(own, update(own, 1, 2, 3, 0, 0, 0, 5)), 0);
    EXPECT_EQ(base_data(own)->x, 5);
    EXPECT_EQ(step(own), 0);
    EXPECT_EQ(send1(own, amobile_messages.kill_ghost), 0);
    EXPECT_FALSE(dying(own));
    // A ghost refuses a letter of another type or a short one.
    std::vector<uint8_t> l = update(9, 1, 2, 3, 0, 0, 0, 5);
    l[0] = 11;
    EXPECT_EQ(apply(id, l), 0);
    l[0] = 12;
    l.pop_back();
    EXPECT_EQ(apply(id, l), 0);
    EXPECT_NE(base_data(id)->x, 1);
}

TEST_F(GhostsTest, CreationLettersThatMakeNoGhost) {
    const int32_t own = flier(mover_, 0, GROUND, 0);
    world_data(own)->shape = get_shape("crate.fsd");
    send2(own, getsym("inform_new_object"), 0);
    const std::vector<uint8_t> good = last_letter();
    struct Case {
        const char* name;
        int at;
        std::string bytes;  // written over the good letter
        int32_t length;
    };
    // In the 103 bytes the shape name starts at 82, the side at 95 and the object type at 101.
    // Thirteen name bytes without a zero fill the field right up to the side, and 9300 is 147 with
    // the low byte first.
    const Case cases[] = {
        {"short", 0, "", 102},
        {"another type", 0, "0b", 103},
        {"missing shape", 82, "6e6f6e652e66736400", 103},
        {"shape with a path", 82, "2e2e2f637261746500", 103},
        {"shape name without its end", 82, "61616161616161616161616161", 103},
        {"side 3", 95, "03", 103},
        {"object type 147", 101, "9300", 103},
        {"object type -1", 101, "ffff", 103},
    };
    const List* world = world_list();
    for (const Case& c : cases) {
        std::vector<uint8_t> l = good;
        const std::vector<uint8_t> over = unhex(c.bytes);
        std::copy(over.begin(), over.end(), l.begin() + c.at);
        int count_before = 0;
        for (ListNode* n = world->next; n != world; n = n->next) ++count_before;
        EXPECT_EQ(new_mobile_ghost(l.data(), c.length), 0) << c.name;
        // The same spoilt letter is tried on the other receiver as type 11. The row for another
        // type is left out there, since its letter is a valid letter 11.
        l[0] = 11;
        if (std::string(c.name) != "another type") {
            EXPECT_EQ(new_world_ghost(l.data(), c.length), 0) << c.name;
        }
        int count_after = 0;
        for (ListNode* n = world->next; n != world; n = n->next) ++count_after;
        // A refused letter must leave no half-made object behind in the world list.
        EXPECT_EQ(count_after, count_before) << c.name;
    }
    // "nil" is no shape as well; the good letter makes its ghost.
    std::vector<uint8_t> nil = good;
    // Four bytes replace the start of the name and the tail of crate.fsd stays behind them, so the
    // receiver must stop reading at the first zero.
    const std::vector<uint8_t> name = unhex("6e696c00");
    std::copy(name.begin(), name.end(), nil.begin() + 82);
    const int32_t none = new_mobile_ghost(nil.data(), 103);
    ASSERT_NE(none, 0);
    EXPECT_EQ(world_data(none)->shape, nullptr);
    EXPECT_NE(new_mobile_ghost(good.data(), 103), 0);
}

TEST_F(GhostsTest, AmbientSampleNamesFromLetters) {
    struct Case {
        const char* name;
        std::string field;  // the 8 bytes
        bool sound;
    };
    // Unlike a bad shape name, a sample name that can't be used does not refuse the letter: the
    // ghost is made, but without a sound.
    const Case cases[] = {
        {"short name", "636f770000000000", true},
        {"eight characters, unterminated", "646f6e6b65797878", false},  // "donkeyxx.wav" is not there
        {"a path", "2e2e2f636f770000", false},
        {"empty", "0000000000000000", false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> l = unhex(std::string("0a000000") + "07000000" + "0900" + std::string(24, '0') +
                                       IDENTITY + "0500" + "0a00" + c.field +
                                       "286e756c6c2900000000000000" + "00000000" + "0000" + "0000");
        const int32_t id = new_mobile_ghost(l.data(), static_cast<int32_t>(l.size()));
        ASSERT_NE(id, 0) << c.name;
        EXPECT_EQ(common_record(id)->ambient != nullptr, c.sound) << c.name;
    }
}

}  // namespace
