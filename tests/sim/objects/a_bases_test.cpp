// The game bases: damage entry, rotor strikes, hit attribution, the cheap
// collision query, world blocks, detach, the ghost branches and Vidstuff.
#include "sim/objects/a_mobile.h"

#include "dunmoss/scene/projection.h"
#include "objects_fixture.h"

namespace {

using namespace objects_test;

// Tests the two object bases through the messages they receive. Damage that lands is recorded in
// hits and outgoing network calls in net_record, so a test sends a message and then reads those
// records. mover_ and stander_ stand for the two bases, and several tests run the same steps on
// both.
class BasesTest : public ObjectsFixture {
protected:
    // Builds the value from the highest byte down, so the low byte is expected first in the record
    // whatever the byte order of the machine. Bytes 40, 0, 0, 0 give 40.
    uint32_t u32(int offset) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | net_record.bytes[offset + i];
        return v;
    }
};

TEST_F(BasesTest, DamageArrivesChangedByTheTableDraw) {
    // Seeded table: r mod 3 of 0, 1 and 2 give +1, 0 and -1.
    random_table[0] = 3;
    random_table[1] = 4;
    random_table[2] = 5;
    // 6 mod 3 is 0, so the last entry gives +1. It is reached after the loop, when the index is
    // set to 1023.
    random_table[1023] = 6;
    for (ClassRecord* c : {mover_, stander_}) {
        hits.clear();
        // Both bases must start at entry 0; otherwise the second would go on from entry 3 and meet
        // other changes.
        random_table_index = 0;
        const int32_t id = make(c);
        // Damage 0 is sent so that the recorded damage is the change itself: +1, 0, then -1.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(send3(id, amobile_messages.take_damage, 0, 0), id);
        ASSERT_EQ(hits.size(), 3u);
        EXPECT_EQ(hits[0].damage, 1);
        EXPECT_EQ(hits[1].damage, 0);
        EXPECT_EQ(hits[2].damage, -1);
        EXPECT_EQ(hits[0].weapon, 0);
        EXPECT_EQ(hits[0].penetrating, 0);
    }
    random_table_index = 1023;  // the index wraps over the table
    const int32_t id = make(mover_);
    hits.clear();
    send3(id, amobile_messages.take_damage, 0, 10);
    send3(id, amobile_messages.take_damage, 0, 10);
    // The first draw uses entry 1023 (6, so +1) and the second entry 0 (3, so +1), which makes 11
    // of 10 both times.
    EXPECT_EQ(hits[0].damage, 11);
    EXPECT_EQ(hits[1].damage, 11);
}

TEST_F(BasesTest, WeaponAnswersPenetrating) {
    ClassRecord* shell = derive_class(class_a_mobile, "Shell");
    // The penetrating flag in hits is the weapon's own answer to this message, so a class that
    // answers yes is all the test needs. With weapon 0 the flag is 0, as the test before shows.
    declare_method(shell, "penetrating", 1, answer_yes);
    retired().push_back(shell);
    const int32_t weapon = make(shell);
    const int32_t target = make(mover_);
    // 1 mod 3 is 1, which changes nothing, so the 50 sent must arrive as exactly 50.
    random_table[0] = 1;
    send3(target, amobile_messages.take_damage, weapon, 50);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].weapon, weapon);
    EXPECT_EQ(hits[0].damage, 50);
    EXPECT_EQ(hits[0].penetrating, 1);
}

TEST_F(BasesTest, RotorStrikeReachesVkHitAround100) {
    // The same draw as for damage is applied to a base of 100: entries 0, 1 and 2 give 101, 100
    // and 99.
    random_table[0] = 0, random_table[1] = 1, random_table[2] = 2;
    const int32_t id = make(stander_);
    for (int i = 0; i < 3; ++i) send1(id, amobile_messages.rotor_strike);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].damage, 101);
    EXPECT_EQ(hits[1].damage, 100);
    EXPECT_EQ(hits[2].damage, 99);
    EXPECT_EQ(hits[0].weapon, 0);
}

TEST_F(BasesTest, GhostsSendLettersInsteadOfTakingDamage) {
    network_game_flag = 1;
    local_player_id = 3;
    // A draw of 1 leaves the amount unchanged, so the letter can be checked for exactly 40.
    random_table[0] = 1;
    const int32_t id = make(mover_);
    AMobileData* data = amobile_data(id);
    data->ghost = 1;
    // The letter must go to the owner, player 2, and carry the owner's number for the object, 77,
    // not the local id.
    data->owning_player = 2;
    data->remote_id = 77;
    send3(id, amobile_messages.take_damage, 0, 40);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(net_record.type, 33);
    EXPECT_EQ(net_record.player, 2);
    // The remote id takes two bytes at offset 8 and the damage starts at offset 10. u32 reads four
    // bytes, so the mask drops the low half of the damage.
    EXPECT_EQ(u32(8) & 0xFFFF, 77u);
    EXPECT_EQ(u32(10), 40u);
    send1(id, amobile_messages.rotor_strike);
    EXPECT_TRUE(hits.empty());
    // A rotor strike has its own letter type, 34 against 33 for damage, and still nothing is
    // recorded in hits.
    EXPECT_EQ(net_record.type, 34);
    EXPECT_EQ(u32(8) & 0xFFFF, 77u);

    network_game_flag = 0;  // outside a network game a ghost is hit locally
    send1(id, amobile_messages.rotor_strike);
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(BasesTest, KillAnnouncesLocalObjectsOnly) {
    network_game_flag = 1;
    const int32_t local = make(mover_);
    read_body(local, ":Type M1 1");
    send1(local, getsym("kill"));
    EXPECT_EQ(net_record.kill_ghosts, 1);
    EXPECT_EQ(net_record.kill_ghost_id, local);
    EXPECT_TRUE(dying(local));
    const int32_t ghost = make(stander_);
    // The network flag stays on, so the ghost flag is what must keep the second kill quiet. The
    // object still dies locally.
    aworld_data(ghost)->ghost = 1;
    send1(ghost, getsym("kill"));
    // The count still stands at 1 from the local object; a second announcement would make it 2.
    EXPECT_EQ(net_record.kill_ghosts, 1);
    EXPECT_TRUE(dying(ghost));
}

TEST_F(BasesTest, HitByKeepsAttributionUnlessRefused) {
    const int32_t id = make(mover_);
    EXPECT_EQ(send2(id, getsym("hit_by"), 4), id);
    EXPECT_EQ(amobile_data(id)->last_hit_player, 4);
    EXPECT_EQ(amobile_data(id)->last_hit_time, 10000);
    // A last_hit_time of -1 makes the object refuse new attribution: hit_by answers 0, and player
    // 4 and the -1 both stay.
    amobile_data(id)->last_hit_time = -1;
    EXPECT_EQ(send2(id, getsym("hit_by"), 5), 0);
    EXPECT_EQ(amobile_data(id)->last_hit_player, 4);
    EXPECT_EQ(amobile_data(id)->last_hit_time, -1);
}

TEST_F(BasesTest, CollideCheckWithoutShapeInstance) {
    // The start point alone varies; direction and range are the same in each case. A hit needs a
    // distance below 8192: 8000 + 764/4 = 8191 hits, 8000 + 768/4 = 8192 misses, and 4096 + 1024 +
    // 1024 = 6144 hits. The case of -8191 shows that the sign of a component is dropped.
    struct Case {
        Vector start;
        intptr_t result;
    };
    // Approximate distance: the largest component plus a quarter of each other.
    const Case cases[] = {{{8191, 0, 0}, 1}, {{8192, 0, 0}, 0}, {{0, -8191, 0}, 1},
                          {{8000, 764, 0}, 1}, {{8000, 768, 0}, 0}, {{4096, 4096, 4096}, 1}};
    for (ClassRecord* c : {mover_, stander_}) {
        const int32_t id = make(c);
        for (const Case& k : cases) {
            Vector direction{0, 0, 4096};
            // Message arguments are plain integers, so both vectors travel as addresses and must
            // outlive the call.
            EXPECT_EQ(send4(id, getsym("collide_check"), reinterpret_cast<intptr_t>(&k.start),
                            reinterpret_cast<intptr_t>(&direction), 100000),
                      k.result)
                << k.start.x << "," << k.start.y;
        }
    }
}

TEST_F(BasesTest, WorldBlockOutsideTheGridKeepsTheOldRegistration) {
    const int32_t id = make(mover_, 5000000, 0, 5000000);
    EXPECT_EQ(amobile_data(id)->world_block, -1);
    // A block is planted by hand because the object has had none so far. An update that finds no
    // block for the position must leave the 12 alone and not write -1 over it.
    amobile_data(id)->world_block = 12;
    send1(id, amobile_messages.terr_block_update);
    EXPECT_EQ(amobile_data(id)->world_block, 12);
}

TEST_F(BasesTest, DetachUnbindsGhostsOnlyWhenAttached) {
    const int32_t id = make(mover_);
    AMobileData* data = amobile_data(id);
    data->ghost = 1;
    data->owning_player = 2;
    data->remote_id = 55;
    // Not attached yet: detach answers 0 and sends no unbinding, although the object is already a
    // ghost with an owner.
    EXPECT_EQ(send1(id, getsym("detach")), 0);
    EXPECT_EQ(net_record.binds, 0);
    // An empty body is enough to attach the object, which puts it on the world and update lists.
    read_body(id, "");
    ASSERT_NE(base_data(id)->flags & OBJ_ATTACHED, 0u);
    EXPECT_TRUE(list_contains(id, world_list()));
    EXPECT_TRUE(list_contains(id, update_list()));
    EXPECT_EQ(send1(id, getsym("detach")), 1);
    EXPECT_FALSE(list_contains(id, world_list()));
    EXPECT_FALSE(list_contains(id, update_list()));
    EXPECT_EQ(base_data(id)->flags & (OBJ_ATTACHED | OBJ_DYING), 0u);
    EXPECT_EQ(net_record.binds, 1);
    EXPECT_EQ(net_record.bind_remote, 55);
    EXPECT_EQ(net_record.bind_player, 2);
    // A local id of 0 in the bind call is what unbinds: player 2 is told that its object 55 has no
    // counterpart here.
    EXPECT_EQ(net_record.bind_local, 0);
}

TEST_F(BasesTest, MessagesAnswerPerBase) {
    const int32_t mover = make(mover_);
    const int32_t stander = make(stander_);
    EXPECT_EQ(send1(mover, amobile_messages.is_mobile), 1);
    EXPECT_EQ(send1(mover, amobile_messages.is_world), 0);
    EXPECT_EQ(send1(stander, amobile_messages.is_world), 1);
    EXPECT_EQ(send1(stander, amobile_messages.is_mobile), 0);
    EXPECT_EQ(send1(stander, getsym("is_common")), 1);
    EXPECT_EQ(send2(stander, getsym("hit_by"), 1), 0);  // A_world keeps no attribution
    amobile_data(mover)->owning_player = 6;
    EXPECT_EQ(send1(mover, getsym("owning_player")), 6);
    // A message sent to object 0 is answered with 0, so a caller may ask about an absent object.
    EXPECT_EQ(send1(0, getsym("owning_player")), 0);
    EXPECT_NE(base_data(mover)->flags & OBJ_WANTS_UPDATES, 0u);
    EXPECT_NE(base_data(stander)->flags & OBJ_WANTS_UPDATES, 0u);
    // Vidstuff has neither the damage entry nor the ghost flag.
    const int32_t vid = make(class_vidstuff);
    EXPECT_EQ(send3(vid, amobile_messages.take_damage, 0, 1), 0);
    EXPECT_EQ(send1(vid, getsym("is_ghost")), 0);
    EXPECT_EQ(send1(vid, getsym("is_common")), 1);
}

TEST_F(BasesTest, VidstuffRecordsTheZoomOnlyWhenItChanged) {
    // The last recorded zoom is kept outside the object, so a value left by an earlier recording
    // could suppress the first entry.
    forget_recorded_zoom();
    const int32_t vid = make(class_vidstuff);
    set_view_zoom(2.0f);
    FileHandle* out = sfopen(data_path, "zoom.txt", "w");
    ASSERT_NE(out, nullptr);
    // Three calls at the same zoom each answer 1, yet they add a single entry to the file. The
    // change to 3.0 adds the second.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(send2(vid, getsym("video_record"), reinterpret_cast<intptr_t>(out)), 1);
    set_view_zoom(3.0f);
    send2(vid, getsym("video_record"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    std::string text = test_files::read_file(temp_.path() / "data" / "zoom.txt");
    std::erase(text, '\r');  // the handle writes its own line ends
    const std::string id = std::to_string(vid);
    EXPECT_EQ(text, "(" + id + "\n2.000000)\n(" + id + "\n3.000000)\n");

    // The replay text has neither brackets nor id: the handler reads just the number that follows
    // them in a recording.
    write("data/replay.txt", " 1.500000 ");
    FileHandle* in = sfopen(data_path, "replay.txt", "r");
    send2(vid, getsym("video_replay"), reinterpret_cast<intptr_t>(in));
    sfclose(in);
    EXPECT_FLOAT_EQ(get_view_zoom(), 1.5f);
}

TEST_F(BasesTest, DestroyFreesTheObjectsEmitters) {
    register_sounds();
    const int32_t id = make(stander_);
    read_body(id, ":Type COW 0");
    aworld_data(id)->sound = set_object_sound(nullptr, id, get_sound_sample("boom.wav"), 0, 1.0f, 1, nullptr, 1);
    // One emitter is the cow's default ambient sound, the other the one set on the line above.
    // Deleting the object must take both.
    EXPECT_EQ(list_count(object_sound_list()), 2);
    delete_object(id);
    EXPECT_EQ(list_count(object_sound_list()), 0);
}

// The return from a mission with a big world: 20,000 objects of both bases
// are killed and removed, each leaving the world's lists without a search.
// Objects detached on the way keep the others in attachment order.
TEST_F(BasesTest, AWorldOfManyObjectsIsTornDownInOnePass) {
    // Taken as a baseline, so objects alive before the test do not disturb the final count.
    const int32_t before = live_object_count();
    std::vector<int32_t> ids;
    for (int i = 0; i < 20000; ++i) {
        ids.push_back(make(i % 2 == 0 ? stander_ : mover_));
        ASSERT_EQ(attach_object(ids.back()), 1);
    }
    // The first, an early, the last and a middle object are taken out, so both ends of the list
    // are unlinked as well as its inside.
    for (size_t i : {size_t{0}, size_t{7}, size_t{19999}, size_t{10000}}) EXPECT_EQ(send1(ids[i], getsym("detach")), 1);
    std::vector<int32_t> listed;
    // The list is a ring closed by its head, so the walk ends on coming back to the head. Eight
    // items reach past both early gaps, at 0 and 7.
    for (const ListNode* n = world_list()->next; n != world_list() && listed.size() < 8; n = n->next)
        listed.push_back(static_cast<int32_t>(n->item));
    EXPECT_EQ(listed, (std::vector<int32_t>{ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[8], ids[9]}));
    // Object 19999 was detached, so the one attached before it is now last.
    EXPECT_EQ(list_last(world_list()), ids[19998]);
    EXPECT_EQ(list_count(update_list()), 19996);

    kill_all_objects();
    EXPECT_EQ(list_count(world_list()), 0);
    EXPECT_EQ(list_count(update_list()), 0);
    EXPECT_EQ(list_count(kill_list()), 0);
    // The four detached ones were not killed.
    EXPECT_EQ(live_object_count(), before + 4);
}

}  // namespace
