// Network play's letter table with every room's receivers registered: each
// type reaches its receiver, the letters about an object reach the ghost
// bound to it, update letters are counted; the destructible scenery's
// letters go into the batch when network play batches.
#include <cstring>
#include <string>
#include <vector>

#include "cultural_fixture.h"
#include "sim/weapons/flare.h"
#include "sim/weapons/rocket.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/net_record.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/ghosts.h"
#include "sim/objects/letter_bytes.h"
#include "sim/objects/wrecks.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/weapon.h"

namespace {

using namespace cultural_test;

// Sender and receiver live in one process here: a letter filled from a local object is handed
// straight to the receiver table, which makes or changes a ghost beside the original. The table,
// the remote ids and the batch flag are globals shared by the tests.
class SceneryLettersTest : public CulturalFixture {
protected:
    // The table is emptied before the three groups register, because one test counts its entries
    // exactly. Player 3 is the local player, so letters filled here name player 3 as the owner.
    void SetUp() override {
        CulturalFixture::SetUp();
        clear_letter_receivers();
        register_ghost_letter_receivers();
        register_weapon_letter_receivers();
        register_scenery_letter_receivers();
        local_player_id = 3;
        batch_ghost_letters = 0;
        clear_remote_ids();
    }
    // What was registered or bound here would outlive the test, so it is cleared before the base
    // fixture takes the objects down.
    void TearDown() override {
        clear_letter_receivers();
        clear_remote_ids();
        batch_ghost_letters = 0;
        CulturalFixture::TearDown();
    }
    int32_t site() {
        const int32_t id = make(class_rearm_site, SITE_X, 0, SITE_Z);
        read_body(id, ":Type NO_TYPE 0");
        attach_object(id);
        return id;
    }
};

TEST_F(SceneryLettersTest, EachTypeReachesItsReceiver) {
    // A row with nullptr only requires that some receiver is registered for the type.
    const struct {
        int32_t type;
        LetterReceiver receiver;  // nullptr: a receiver of the room's own
    } table[] = {
        {NEW_MOBILE_GHOST_LETTER, new_mobile_ghost}, {NEW_WORLD_GHOST_LETTER, new_world_ghost},
        {GHOST_UPDATE_LETTER, update_letter_to_object},              {HIT_LETTER_TYPE, apply_hit_letter},
        {ROTOR_LETTER_TYPE, apply_rotor_letter},     {EXPLOSION_LETTER, explode_object_handler},
        {FIRE_LETTER, fire_object_handler},          {WEAPON_LETTER, new_weapon_ghost},
        {NEW_ANIMCULT_GHOST_LETTER, new_animcult_ghost}, {OBJECT_MESSAGE_LETTER, nullptr},
        {NEW_REARM_SITE_GHOST_LETTER, new_rearm_site_ghost}, {REARM_SITE_UPDATE_LETTER, update_letter_to_object},
        {DEBRIS_LETTER, debris_object_handler},      {ROCKET_LETTER, new_rocket_ghost},
        {FLARE_LETTER, nullptr},
    };
    for (const auto& row : table) {
        ASSERT_NE(letter_receiver(row.type), nullptr) << row.type;
        if (row.receiver != nullptr) {
            EXPECT_EQ(letter_receiver(row.type), row.receiver) << row.type;
        }
    }
    // With the loop above this shows that nothing beyond the table's types is registered. The
    // count is returned even when no room is given for the types themselves.
    EXPECT_EQ(registered_letter_types(nullptr, 0), static_cast<int32_t>(std::size(table)));
    // Types without a receiver, outside the table, and letters too short for a type.
    uint8_t letter[8] = {63, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(receive_letter(letter, sizeof letter), 0);
    // The low byte alone would be a known type, so a receiver lookup that read one byte would
    // wrongly accept this letter.
    put32(letter, 0x100 + NEW_MOBILE_GHOST_LETTER);
    EXPECT_EQ(receive_letter(letter, sizeof letter), 0) << "the whole int32 is the type";
    put32(letter, static_cast<uint32_t>(-1));
    EXPECT_EQ(receive_letter(letter, sizeof letter), 0);
    // Valid types run from 0 to LETTER_TYPES - 1. Registering just outside either end must be
    // ignored and not write past the table.
    register_letter_receiver(-1, new_mobile_ghost);
    register_letter_receiver(LETTER_TYPES, new_mobile_ghost);
    EXPECT_EQ(letter_receiver(LETTER_TYPES), nullptr);
    // The type is now a known one, so the next refusal can only come from the length: 3 bytes
    // cannot hold an int32.
    put32(letter, NEW_MOBILE_GHOST_LETTER);
    EXPECT_EQ(receive_letter(letter, 3), 0);
    EXPECT_EQ(receive_letter(nullptr, 8), 0);
    // One byte short of a full header, the letter names no object.
    EXPECT_EQ(letter_object(letter, LETTER_HEADER_LENGTH - 1), 0);
}

TEST_F(SceneryLettersTest, LettersAboutAnObjectReachItsGhostAndUpdatesAreCounted) {
    // A rearm site announced and updated through the table.
    const int32_t id = site();
    uint8_t announce[REARM_SITE_LETTER_LENGTH];
    ASSERT_EQ(fill_rearm_site_letter(id, announce), 1);
    // Receiving an announcement makes the ghost, binds it to the sender's object and returns the
    // ghost's id. Later letters about that object find the ghost through this binding, so the
    // announcement has to come first.
    const int32_t ghost = receive_letter(announce, REARM_SITE_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    EXPECT_EQ(letter_object(announce, REARM_SITE_LETTER_LENGTH), ghost);
    // The mode is changed after the announcement, so the ghost can only have learnt it from the
    // update.
    rearm_site_data(id)->mode = REARM_BROKEN;
    uint8_t update_letter[REARM_SITE_UPDATE_LENGTH];
    ASSERT_EQ(fill_rearm_site_update(id, update_letter), 1);
    // The counter is a running total, so the checks compare it with its value here.
    const int32_t before = received_update_count;
    EXPECT_EQ(receive_letter(update_letter, REARM_SITE_UPDATE_LENGTH), ghost);
    EXPECT_EQ(rearm_site_data(ghost)->mode, REARM_BROKEN);
    EXPECT_EQ(received_update_count, before + 1);
    // A refused update (mode 3) and one for an object of another player are not counted.
    uint8_t bad[REARM_SITE_UPDATE_LENGTH];
    // Each bad letter starts from a good copy with a single field spoilt, so the refusal has one
    // cause: first the mode at byte 30, then the owner at byte 4, where 9 is not the player the
    // ghost is bound to.
    std::memcpy(bad, update_letter, sizeof bad);
    bad[30] = 3;
    EXPECT_EQ(receive_letter(bad, REARM_SITE_UPDATE_LENGTH), 0);
    std::memcpy(bad, update_letter, sizeof bad);
    put32(bad + 4, 9);
    EXPECT_EQ(receive_letter(bad, REARM_SITE_UPDATE_LENGTH), 0);
    EXPECT_EQ(received_update_count, before + 1);

    // A cultural object's ghost takes "DYING" from letter 45 through the table.
    const int32_t radar = cultural(":fkf 2 NORMAL mast.fkf DYING lid.fkf", class_animcult);
    uint8_t letter20[ANIMCULT_LETTER_LENGTH];
    ASSERT_EQ(fill_animcult_letter(radar, letter20), 1);
    const int32_t radar_ghost = receive_letter(letter20, ANIMCULT_LETTER_LENGTH);
    ASSERT_NE(radar_ghost, 0);
    // The record is emptied so that the type checked below comes from this hit and not from an
    // earlier letter.
    net_record = NetRecord{};
    ASSERT_EQ(hit(radar, 1000, 1), 1);
    ASSERT_EQ(net_record.type, OBJECT_MESSAGE_LETTER);
    // The captured bytes are delivered just as they were sent.
    EXPECT_NE(receive_letter(net_record.bytes, net_record.length), 0);
    const AnimateData& a = cult(radar_ghost).animate;
    // The ghost does not switch at once: "DYING" waits in its queue as the next animation.
    EXPECT_EQ(a.queue[a.next_index].link->name, "DYING");

    // Letter 12 to a moving ghost, counted likewise.
    const int32_t mover = new_object(class_a_mobile);
    world_data(mover)->orientation = &world_data(mover)->matrix;
    uint8_t letter10[NEW_GHOST_LETTER_LENGTH];
    ASSERT_TRUE(fill_new_ghost_letter(mover, letter10));
    const int32_t mover_ghost = receive_letter(letter10, NEW_GHOST_LETTER_LENGTH);
    ASSERT_NE(mover_ghost, 0);
    // The original moves after its ghost was made, so equal x positions at the end prove that the
    // update was applied.
    base_data(mover)->x += 4096;
    uint8_t letter12[GHOST_UPDATE_LETTER_LENGTH];
    ASSERT_TRUE(fill_ghost_update_letter(mover, letter12));
    EXPECT_EQ(receive_letter(letter12, GHOST_UPDATE_LETTER_LENGTH), mover_ghost);
    // Two in all: the rearm site's update and this one. The announcements and the "DYING" message
    // between them did not count.
    EXPECT_EQ(received_update_count, before + 2);
    EXPECT_EQ(base_data(mover_ghost)->x, base_data(mover)->x);
}

TEST_F(SceneryLettersTest, SceneryLettersGoIntoTheBatchWhenBatching) {
    const int32_t radar = cultural(":fkf 2 NORMAL mast.fkf DYING lid.fkf", class_animcult);
    const int32_t pad = site();
    // Each row holds a way to make an object send one letter. The lambdas capture nothing, which
    // is what lets them be stored as plain function pointers.
    const struct {
        const char* what;
        int32_t type;
        intptr_t (*send)(int32_t id);
        int32_t id;
    } table[] = {
        {"cultural announcement", NEW_ANIMCULT_GHOST_LETTER,
         [](int32_t id) { return send2(id, getsym("inform_new_object"), 0); }, radar},
        {"rearm site announcement", NEW_REARM_SITE_GHOST_LETTER,
         [](int32_t id) { return send2(id, getsym("inform_new_object"), 0); }, pad},
        {"rearm site update", REARM_SITE_UPDATE_LETTER,
         [](int32_t id) {
             // The mode is flipped on each call, so there is a change to broadcast both in the
             // pass without batching and in the pass with it.
             rearm_site_data(id)->mode = rearm_site_data(id)->mode == REARM_BROKEN ? REARM_SERVICE : REARM_BROKEN;
             return send2(id, getsym("broadcast_ghost_update"), 0);
         },
         pad},
    };
    // Batching off comes first and on second, so the flag is still 1 when the loop ends, and the
    // "DYING" check below relies on that.
    for (const int32_t batching : {0, 1}) {
        batch_ghost_letters = batching;
        for (const auto& row : table) {
            // Emptied before each send, so that exactly one captured letter can be required.
            net_record = NetRecord{};
            EXPECT_NE(row.send(row.id), 0) << row.what;
            ASSERT_EQ(net_record.captured.size(), 1u) << row.what;
            EXPECT_EQ(net_record.captured[0].type, row.type) << row.what;
            EXPECT_EQ(net_record.captured[0].batched, batching == 1) << row.what;
        }
    }
    // "DYING" is not a ghost letter: it goes at once even when batching.
    net_record = NetRecord{};
    ASSERT_EQ(hit(radar, 1000, 1), 1);
    // The hit may send more than one letter; the last one is the message looked for.
    ASSERT_FALSE(net_record.captured.empty());
    EXPECT_EQ(net_record.captured.back().type, OBJECT_MESSAGE_LETTER);
    EXPECT_FALSE(net_record.captured.back().batched);
}

}  // namespace
