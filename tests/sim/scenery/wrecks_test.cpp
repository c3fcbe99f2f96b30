// Wrecks, debris, falling objects and rocks: the contact rules, the debris
// letter byte for byte and back, the letter handler's refusals, the state
// text of each class.
#include <cstdio>
#include <cstring>
#include <string>

#include "dunmoss/maths/matrix.h"
#include "sim/network/net_record.h"
#include "sim/objects/anim_fixture.h"
#include "sim/scenery/wrecks.h"

namespace {

using namespace anim_test;

// The helpers reach everything through the global world by object id, so a test that loops over
// cases empties the world between them; otherwise a wreck from one case would be counted in the
// next.
class WrecksTest : public AnimFixture {
protected:
    static DebrisData& piece(int32_t id) { return *debris_data(id); }
    static int32_t* words(int32_t id) { return piece(id).amobile.mobile.words; }
    static intptr_t update(int32_t id) { return send1(id, getsym("update")); }
    // The wrecks now in the world.
    static std::vector<int32_t> wrecks() {
        std::vector<int32_t> out;
        // The list is circular with world_list() as its head, so the walk ends on coming back to
        // it and an empty world gives an empty vector. dead_data is null for objects that are not
        // wrecks, which makes it the filter.
        for (ListNode* n = world_list()->next; n != world_list(); n = n->next) {
            // The item pointer carries the object id itself, not an address, hence the two-step
            // cast.
            const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(n->item));
            if (dead_data(id) != nullptr) out.push_back(id);
        }
        return out;
    }
    static std::string hex(const uint8_t* bytes, int n) {
        std::string out;
        char two[3];
        for (int i = 0; i < n; ++i) {
            std::snprintf(two, sizeof two, "%02x", bytes[i]);
            out += two;
        }
        return out;
    }
};

TEST_F(WrecksTest, Contacts) {
    struct Case {
        const char* name;
        const char* shape;
        int32_t terrain_class;
        int32_t y, vy, speed, bounces;
        // after one update of 1 cs
        int32_t want_y, want_vy, want_bounces;
        bool want_dying, want_float;
    };
    // A fall of 100 from height 50 would end at -50. On land that is mirrored to 50, and the
    // velocity is reversed and halved to 50, less the same 2 that turns -100 into -102 in the last
    // case. A floating piece stays at -50, its velocity halved to -50 and then raised by 1. A
    // piece that ends its flight is put at height 0.
    const Case cases[] = {
        {"land rebound mirrored", "crate.fsd", 0, 50, -100, 200, 0, 50, 50 - 2, 1, false, false},
        {"small piece on water bounces", "pebble.fsd", 2, 50, -100, 200, 0, 50, 50 - 2, 1, false, false},
        {"rotshat never floats", "rotshat.fsd", 2, 50, -100, 200, 0, 50, 50 - 2, 1, false, false},
        {"large piece floats", "crate.fsd", 2, 50, -100, 200, 0, -50, -50 + 1, 1, false, true},
        {"ninth contact ends it", "crate.fsd", 0, 50, -100, 200, 8, 0, 50 - 2, 9, true, false},
        {"slow contact comes to rest", "crate.fsd", 0, 50, -100, 10, 0, 0, 50 - 2, 1, true, false},
        {"in the air", "crate.fsd", 0, 5000, -100, 200, 0, 4900, -102, 0, false, false},
    };
    for (const Case& c : cases) {
        fixture_terrain_class = c.terrain_class;
        const int32_t position[3] = {0, c.y, 30 * METRE};
        const int32_t velocity[3] = {40, c.vy, 0};
        // The last four arguments are kind, disappear, spare and whether to announce the piece by
        // letter.
        const int32_t id = new_debris(c.shape, position, nullptr, velocity, nullptr, 1, 0, 0, 0);
        draw_all();
        ASSERT_NE(world_data(id)->instance, nullptr) << c.name;
        // Written after creation so that the case controls the speed: the velocity (40, -100, 0)
        // alone would make about 108, not the 200 or 10 of the table.
        words(id)[DEBRIS_SPEED_WORD] = c.speed;
        piece(id).bounce_count = c.bounces;
        update(id);
        EXPECT_EQ(base_data(id)->y, c.want_y) << c.name;
        EXPECT_EQ(words(id)[DEBRIS_VELOCITY_WORD + 1], c.want_vy) << c.name;
        EXPECT_EQ(piece(id).bounce_count, c.want_bounces) << c.name;
        EXPECT_EQ(dying(id), c.want_dying) << c.name;
        // The water cut does not depend on floating: rotshat.fsd bounces and still gets it, while
        // pebble.fsd does not.
        EXPECT_EQ(piece(id).water_clip, c.terrain_class == 2 && std::string(c.shape) != "pebble.fsd" ? 1 : 0) << c.name;
        if (c.want_float) {
            EXPECT_EQ(words(id)[DEBRIS_VELOCITY_WORD], 20) << "halved on reaching the water";
        }
        kill_all_objects();
    }
}

TEST_F(WrecksTest, RestingPieceLeavesOneWreckUnlessItDisappears) {
    for (const int32_t disappear : {0, 1}) {
        fixture_terrain_class = 2;
        const int32_t position[3] = {100, 0, 30 * METRE};
        const int32_t id = new_debris("rotshat.fsd", position, nullptr, nullptr, nullptr, 0, disappear, 0, 0);
        draw_all();
        update(id);  // speed 0 at its first contact
        ASSERT_TRUE(dying(id));
        // A second kill must not leave a second wreck, which the count of one below would show.
        send1(id, getsym("kill"));  // killed again in the same frame
        const std::vector<int32_t> left = wrecks();
        ASSERT_EQ(left.size(), disappear ? 0u : 1u);
        if (!disappear) {
            EXPECT_EQ(base_data(left[0])->x, 100);
            EXPECT_EQ(world_data(left[0])->shape, get_shape("rotshat.fsd"));
            EXPECT_EQ(dead_data(left[0])->water_clip, 1) << "the wreck keeps the water cut";
            EXPECT_EQ(dead_data(left[0])->clip_plane[1], 4096);
        }
        kill_all_objects();
    }
}

// A missing source or matrix gives 0 and no wreck, while a missing shape name still gives a wreck,
// only with a null shape. Position comes from the source object, orientation from the matrix
// passed in.
TEST_F(WrecksTest, NewDead) {
    const int32_t source = make(stander_, 5, 6, 7);
    EXPECT_EQ(new_dead(0, &identity_matrix, "crate.fsd"), 0);
    EXPECT_EQ(new_dead(source, nullptr, "crate.fsd"), 0);
    for (const char* none : {"null", "NULL", "Null", ""}) {
        const int32_t wreck = new_dead(source, &identity_matrix, none);
        ASSERT_NE(wreck, 0) << none;
        EXPECT_EQ(world_data(wreck)->shape, nullptr) << none;
    }
    Matrix turned = identity_matrix;
    matrix_rotate_y(&turned, 0x2000);
    const int32_t wreck = new_dead(source, &turned, "crate.fsd");
    EXPECT_EQ(base_data(wreck)->z, 7);
    EXPECT_EQ(world_data(wreck)->matrix.m[0], turned.m[0]);
    // A pointer comparison: the wreck has to refer to the matrix inside its own data, because
    // turned is a local that ends with the test.
    EXPECT_EQ(world_data(wreck)->orientation, &world_data(wreck)->matrix) << "its own copy";
    EXPECT_EQ(send1(wreck, getsym("is_dead_obj")), 1);
    EXPECT_EQ(base_data(wreck)->flags & OBJ_WANTS_UPDATES, 0u);
}

TEST_F(WrecksTest, LetterByteForByteAndBack) {
    local_player_id = 3;
    const int32_t position[3] = {0x01020304, -2, 5 * METRE};
    const int32_t velocity[3] = {1, -1, 300};
    const int32_t spin[3] = {-300, 2, 0x12345};
    const int32_t id = new_debris("crate.fsd", position, &identity_matrix, velocity, spin, 1, 0, 1, 1);
    ASSERT_EQ(net_record.letters, 1);
    EXPECT_EQ(net_record.type, DEBRIS_LETTER);
    EXPECT_EQ(net_record.player, 0);
    EXPECT_EQ(net_record.length, 64);
    EXPECT_EQ(net_record.flags, 4);
    EXPECT_EQ(net_record.share, 2);
    char id_hex[5];
    std::snprintf(id_hex, sizeof id_hex, "%02x%02x", id & 0xFF, (id >> 8) & 0xFF);
    // Fields start at bytes 0 type, 4 sender, 8 id, 10 position, 22 velocity, 34 angles, 40 spin,
    // 46 name and 60 flags. Numbers are little-endian: 0x01020304 becomes 04030201, and 5 * METRE
    // is 5120, or 0x1400, so 00140000. A spin of -300 is 0xfed4 in 16 bits, and 0x12345 loses its
    // top digit to become 0x2345. The flags 1, 2 and 4 add up to 7.
    const std::string want = std::string("1b000000") + "03000000" + id_hex +  // type, sender, id
                             "04030201" + "feffffff" + "00140000" +            // position
                             "01000000" + "ffffffff" + "2c010000" +            // velocity
                             "0000" + "0000" + "0000" +                        // pitch, heading, roll
                             "d4fe" + "0200" + "4523" +                        // spin, low 16 bits
                             "63726174652e667364" + "0000000000" +             // "crate.fsd" in 14
                             "07000000";                                       // kind, always 1, spare
    EXPECT_EQ(hex(net_record.bytes, 64), want);

    uint8_t letter[64];
    std::memcpy(letter, net_record.bytes, 64);
    EXPECT_EQ(debris_object_handler(letter, 64), 1);
    EXPECT_EQ(net_record.letters, 1) << "a mirrored piece is not announced again";
    // The newest object is taken to be the mirror; had the handler created nothing, this would be
    // the original piece, which the second assertion catches.
    const int32_t mirror = highest_object_id();
    ASSERT_NE(debris_data(mirror), nullptr);
    ASSERT_NE(mirror, id);
    EXPECT_EQ(base_data(mirror)->x, position[0]);
    EXPECT_EQ(base_data(mirror)->y, position[1]);
    EXPECT_EQ(words(mirror)[DEBRIS_VELOCITY_WORD + 2], 300);
    EXPECT_EQ(words(mirror)[DEBRIS_SPIN_WORD], -300);
    EXPECT_EQ(words(mirror)[DEBRIS_SPIN_WORD + 2], 0x2345);
    EXPECT_EQ(piece(mirror).kind, 1);
    EXPECT_EQ(piece(mirror).disappear, 1) << "a mirror never leaves a wreck";
    EXPECT_EQ(piece(mirror).spare, 1);
}

// The letter carries three 16-bit angles instead of the matrix, so the mirror's matrix is rebuilt
// from rounded values. The two are therefore compared as angles, within 40 units, after the same
// number of updates.
TEST_F(WrecksTest, MirroredPieceTurnsAlike) {
    Matrix start = identity_matrix;
    matrix_set_angles(&start, Angles{0x0400, 0x3000, 0x0100});
    const int32_t position[3] = {0, 100 * METRE, 0};
    const int32_t spin[3] = {0, -300, 0};
    const int32_t id = new_debris("crate.fsd", position, &start, nullptr, spin, 0, 0, 0, 1);
    uint8_t letter[64];
    std::memcpy(letter, net_record.bytes, 64);
    debris_object_handler(letter, 64);
    const int32_t mirror = highest_object_id();
    ASSERT_NE(mirror, id);
    for (int i = 0; i < 5; ++i) {
        update(id);
        update(mirror);
    }
    Angles a{}, b{};
    angles_from_matrix(&world_data(id)->matrix, a);
    angles_from_matrix(&world_data(mirror)->matrix, b);
    EXPECT_NEAR(a.heading, b.heading, 40);
    EXPECT_NEAR(a.pitch, b.pitch, 40);
}

TEST_F(WrecksTest, LettersRefused) {
    const int32_t position[3] = {0, 100 * METRE, 0};
    new_debris("crate.fsd", position, &identity_matrix, nullptr, nullptr, 0, 0, 0, 1);
    uint8_t good[64];
    std::memcpy(good, net_record.bytes, 64);
    struct Case {
        const char* name;
        int32_t length;
        void (*spoil)(uint8_t*);
    };
    // Each entry spoils one thing in a good letter. 28 replaces the type 27; 14 letters fill the
    // whole name field and leave no terminator; the copied names count their terminating zero, 12
    // and 13 bytes, and so stay inside the field.
    const Case cases[] = {
        {"short", 63, [](uint8_t*) {}},
        {"other type", 64, [](uint8_t* l) { l[0] = 28; }},
        {"unterminated name", 64, [](uint8_t* l) { std::memset(l + 46, 'a', 14); }},
        {"unknown shape", 64, [](uint8_t* l) { std::memcpy(l + 46, "nothere.fsd", 12); }},
        {"path in the name", 64, [](uint8_t* l) { std::memcpy(l + 46, "../crate.fsd", 13); }},
        {"empty name", 64, [](uint8_t* l) { l[46] = 0; }},
    };
    for (const Case& c : cases) {
        uint8_t letter[64];
        std::memcpy(letter, good, 64);
        c.spoil(letter);
        // The handler returns 1 for accepted and refused letters alike, so only the unchanged
        // number of objects shows a refusal.
        const int32_t before = live_object_count();
        EXPECT_EQ(debris_object_handler(letter, c.length), 1) << c.name;
        EXPECT_EQ(live_object_count(), before) << c.name;
    }
    EXPECT_EQ(debris_object_handler(nullptr, 64), 1);
}

// The letter's name field has 14 bytes with the terminator. thirteen1.fsd has 13 characters and
// just fits; fourteen_chars.fsd has 18 and does not. The piece itself is created either way.
TEST_F(WrecksTest, LongNamesAreNotAnnounced) {
    write("shapes/fourteen_chars.fsd", shapekit::write_fsd(pyramid(512)));
    write("shapes/thirteen1.fsd", shapekit::write_fsd(pyramid(512)));
    const int32_t position[3] = {0, 0, 0};
    EXPECT_NE(new_debris("fourteen_chars.fsd", position, &identity_matrix, nullptr, nullptr, 0, 0, 0, 1), 0);
    EXPECT_EQ(net_record.letters, 0);
    EXPECT_NE(new_debris("thirteen1.fsd", position, &identity_matrix, nullptr, nullptr, 0, 0, 0, 1), 0);
    EXPECT_EQ(net_record.letters, 1);
}

TEST_F(WrecksTest, FallingObjectExplodesAndLeavesAWreck) {
    const int32_t id = make(class_dieing, 0, 300 * METRE, 40 * METRE);
    world_data(id)->shape = get_shape("crate.fsd");
    // The shape has to be set first, as the extents are taken from it, and the half-width in turn
    // fixes the size of the explosion.
    set_object_extents(id);
    attach_object(id);
    frame_delta = 10;
    int updates = 0;
    // The limit of 1000 turns a fall that never ends into a failed assertion instead of a hang.
    while (!dying(id) && updates < 1000) {
        EXPECT_EQ(update(id), 0);
        ++updates;
    }
    ASSERT_TRUE(dying(id));
    EXPECT_EQ(base_data(id)->y, 0);
    // A large explosion there, four times the object's half-width in metres.
    const float size = static_cast<float>(4 * (world_data(id)->half_width / METRE));
    int32_t explosion = 0;
    for (int32_t e = 1; e < object_table_size(); ++e)
        if (object_record(e) != nullptr && object_record(e)->object_class == class_explode) explosion = e;
    ASSERT_NE(explosion, 0);
    EXPECT_EQ(base_data(explosion)->z, 40960);
    EXPECT_EQ(explode_data(explosion)->size, size);
    EXPECT_EQ(explode_data(explosion)->frame_time, 100);
    ASSERT_EQ(wrecks().size(), 1u);
    EXPECT_EQ(world_data(wrecks()[0])->shape, world_data(id)->shape);
}

TEST_F(WrecksTest, StateRoundTrips) {
    const int32_t position[3] = {11, 22, 33};
    const int32_t velocity[3] = {4, 5, 6};
    const int32_t spin[3] = {7, 8, 9};
    const int32_t id = new_debris("crate.fsd", position, nullptr, velocity, spin, 1, 1, 0, 0);
    piece(id).bounce_count = 3;
    const int32_t copy = state_round_trip(id, class_debris);
    EXPECT_EQ(piece(copy).kind, 1);
    EXPECT_EQ(piece(copy).disappear, 1);
    EXPECT_EQ(piece(copy).spare, 0);
    EXPECT_EQ(piece(copy).bounce_count, 3);
    EXPECT_EQ(words(copy)[DEBRIS_SPIN_WORD + 1], 8);
    EXPECT_EQ(base_data(copy)->z, 33);

    // The wreck takes its position from this object, so all three classes end up with z equal to 3
    // and share one check.
    const int32_t source = make(stander_, 1, 2, 3);
    for (ClassRecord* c : {class_dead, class_rock, class_dieing}) {
        const int32_t object = c == class_dead ? new_dead(source, &identity_matrix, "crate.fsd") : make(c, 1, 2, 3);
        const int32_t loaded = state_round_trip(object, c);
        EXPECT_EQ(base_data(loaded)->z, 3) << c->name;
    }
}

TEST_F(WrecksTest, RocksAndWrecksTakeNoDamage) {
    const int32_t rock = make(class_rock);
    const int32_t wreck = new_dead(make(stander_), &identity_matrix, "crate.fsd");
    for (const int32_t id : {rock, wreck}) {
        // Neither a direct kill nor the hit that follows may mark the object as dying.
        send1(id, getsym("kill"));
        send4(id, getsym("vk_hit"), 0, 1000, 1);
        EXPECT_FALSE(dying(id)) << id;
    }
}

}  // namespace
