// Rearm sites: the service schedule, who is rearmed, breaking and coming
// back, the letters byte for byte and back, and the letters refused.
#include <cstring>
#include <string>

#include "cultural_fixture.h"
#include "sim/network/net_record.h"

namespace {

using namespace cultural_test;

// What a rearm leaves on the helicopter: its weapon system armed again
// (the helicopter stands in for it here) and, with a repair, its parts
// put back on their contacts.
intptr_t record_initarm(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The id goes into the text so that WhoIsRearmed can check which helicopter was armed, not
    // just that some call was made.
    placeholder_call("initarm %d", id);
    return 1;
}
intptr_t record_contact(int32_t id, intptr_t part, intptr_t, intptr_t, intptr_t) {
    // Only the call for part 0 is logged, so a repair that works through several parts still
    // counts as one.
    if (part == 0) placeholder_call("repaired %d", id);
    return 1;
}

class RearmSiteTest : public CulturalFixture {
protected:
    void SetUp() override {
        CulturalFixture::SetUp();
        declare_method(heli_, "initarm", 3, record_initarm);
        declare_method(heli_, "set_pos_contact", 3, record_contact);
    }
    // The side is passed through the world-file text like the other keys: site(":BrokenMode 30",
    // 1) reads ":BrokenMode 30 :Type NO_TYPE 1". The object is attached after its body has been
    // read.
    int32_t site(const std::string& body, int32_t side = 0) {
        const int32_t id = make(class_rearm_site, SITE_X, 0, SITE_Z);
        read_body(id, (body + " :Type NO_TYPE " + std::to_string(side)).c_str());
        attach_object(id);
        return id;
    }
    // There is no null check, so the id must belong to a live rearm site. Writes through the
    // reference change the object itself, which is how the tests force a mode or a timer.
    static RearmSiteData& pad(int32_t id) { return *rearm_site_data(id); }
    // A helicopter at an offset from the site, filed in its block.
    int32_t helicopter(int32_t side, int32_t dx, int32_t y, int32_t dz) {
        const int32_t id = make(heli_, SITE_X + dx, y, SITE_Z + dz);
        // The side is set before the object is filed, and the same side is passed to the block.
        common_record(id)->side = side;
        add_obj_to_block(id, get_block_index(SITE_X + dx, SITE_Z + dz), side);
        attach_object(id);
        // Being its own weapon system, the helicopter receives the site's "initarm" itself, where
        // record_initarm logs it.
        vortak_data(id)->weapon_system = id;
        return id;
    }
    // One update on the site's rearm frame.
    void rearm_frame(int32_t id) {
        // A site looks for helicopters when the low four bits of the frame counter equal those of
        // its id. For id 37 that is 37 & 15 = 5, so a single update is enough.
        graphics_state.frame_counter = static_cast<uint32_t>(id & 15);
        update(id);
    }
    static std::string shape_of(int32_t id) { return world_data(id)->shape->name; }
};

// Key values are seconds and timers are hundredths: 60 and 10 become 6000 and 1000. Started at
// 2500, the timer needs 3500 more to reach 6000. Service then lasts 1000, to 4500, and the next
// interval counts from there, giving 10500, 11500 and 17500.
TEST_F(RearmSiteTest, ServiceScheduleOfSite25) {
    const int32_t id = site(":RepairMode 60 10");
    EXPECT_EQ(pad(id).service_interval, 6000);
    EXPECT_EQ(pad(id).service_duration, 1000);
    // The offset wraps at the 60 second interval: id 75 would start at (75 % 60) * 100 = 1500.
    EXPECT_EQ(pad(id).mode_timer, (id % 60) * 100) << "sites start apart by their ids";
    pad(id).mode_timer = (25 % 60) * 100;  // as site 25 starts
    frame_delta = 10;
    std::vector<std::pair<int32_t, int32_t>> changes;  // (time in cs, new mode)
    int32_t mode = pad(id).mode;
    for (int32_t t = 10; t <= 18000; t += 10) {
        // One past the site's own slot, which can't match it in the low four bits (15 gives 16,
        // whose low bits are 0). The schedule must therefore advance on frames where no rearming
        // is due.
        graphics_state.frame_counter = static_cast<uint32_t>((id & 15) + 1);
        update(id);
        // The assignment inside the call stores the new mode for the next comparison while
        // recording it.
        if (pad(id).mode != mode) changes.emplace_back(t, mode = pad(id).mode);
    }
    const std::vector<std::pair<int32_t, int32_t>> want = {{3500, 1}, {4500, 0}, {10500, 1}, {11500, 0}, {17500, 1}};
    EXPECT_EQ(changes, want);
    // The loop ends 500 into the third service, so this also shows that a neutral site keeps its
    // shape while in service.
    EXPECT_EQ(shape_of(id), "Helipads.fsd");
}

TEST_F(RearmSiteTest, WhoIsRearmed) {
    struct Case {
        const char* what;
        int32_t site_side, heli_side, dx, y, dz, life, site_mode;
        const char* want;  // "0" rearmed, "1" rearmed and repaired, or empty
    };
    const int32_t M = METRE;
    // Each row places one helicopter at an offset from the site. Distances are tested just inside
    // and exactly on the limit: 9 * M + 922 is about 9.9 m and passes in both x and z at once, so
    // the two axes are limited separately, while exactly 10 m fails.
    const Case cases[] = {
        {"landed on the centre", 0, 2, 0, 0, 0, 0, REARM_READY, "0"},
        {"6 m above the pad", 0, 2, 0, 6 * M, 0, 0, REARM_READY, ""},
        {"just under 5 m", 0, 2, 0, 5 * M - 1, 0, 0, REARM_READY, "0"},
        {"9.9 m off in x and z", 0, 2, 9 * M + 922, 0, 9 * M + 922, 0, REARM_READY, "0"},
        {"10 m off in x", 0, 2, 10 * M, 0, 0, 0, REARM_READY, ""},
        {"10 m off in z", 0, 2, 0, 0, -10 * M, 0, REARM_READY, ""},
        {"side 1 site, side 2 helicopter", 1, 2, 0, 0, 0, 0, REARM_READY, ""},
        {"side 2 site, side 2 helicopter", 2, 2, 0, 0, 0, 0, REARM_READY, "0"},
        {"neutral site rearms side 1", 0, 1, 0, 0, 0, 0, REARM_READY, "0"},
        {"dying helicopter", 0, 2, 0, 0, 0, 1, REARM_READY, ""},
        {"in service: repaired too", 0, 2, 0, 0, 0, 0, REARM_SERVICE, "1"},
        {"broken site rearms nothing", 0, 2, 0, 0, 0, 0, REARM_BROKEN, ""},
    };
    for (const Case& c : cases) {
        reset_placeholders();
        // The long durations give the mode forced on the next line room to last through the single
        // update.
        const int32_t id = site(":RepairMode 600 600 :BrokenMode 600", c.site_side);
        pad(id).mode = c.site_mode;
        const int32_t heli = helicopter(c.heli_side, c.dx, c.y, c.dz);
        // Any state other than 0 stands for a helicopter that is dying, and it must not be
        // rearmed.
        vortak_data(heli)->state_of_life = c.life;
        rearm_frame(id);
        const bool rearmed = *c.want != '\0', repaired = rearmed && *c.want == '1';
        EXPECT_EQ(count("initarm " + std::to_string(heli)), rearmed ? 1 : 0) << c.what;
        // The total over all ids must agree as well, which catches an arming call sent to another
        // object.
        EXPECT_EQ(count("initarm"), rearmed ? 1 : 0) << c.what;
        EXPECT_EQ(count("repaired " + std::to_string(heli)), repaired ? 1 : 0) << c.what;
        // A helicopter left on the pad would be rearmed in the next case and spoil its total.
        kill_all_objects();
    }
    // Only on its own frame of every 16.
    reset_placeholders();
    const int32_t id = site("");
    helicopter(0, 0, 0, 0);
    // Flipping the lowest bit gives a slot from 0 to 15 that is not the site's own: id 37 has slot
    // 5 and gets 4. The helicopter stands on the centre of a neutral site, so the frame alone
    // holds the rearm back.
    graphics_state.frame_counter = static_cast<uint32_t>((id & 15) ^ 1);
    update(id);
    EXPECT_EQ(count("initarm"), 0);
}

TEST_F(RearmSiteTest, BreaksAndComesBackStillDamaged) {
    const int32_t id = site(":BrokenMode 30 :Armour 5", 1);
    object_strength(*world_data(id)) = 50;
    update(id);
    EXPECT_EQ(shape_of(id), "Heli_red.fsd") << "the first update shows the side's shape";
    // The last argument is the penetrating flag. At 0 the armour is taken off first: 25 - 5 = 20.
    send4(id, getsym("vk_hit"), 0, 25, 0);
    EXPECT_EQ(pad(id).damage, 20);
    // A penetrating hit ignores the armour: 20 + 30 = 50 reaches the strength of 50 and breaks the
    // site.
    send4(id, getsym("vk_hit"), 0, 30, 1);
    EXPECT_EQ(pad(id).mode, REARM_BROKEN);
    EXPECT_EQ(shape_of(id), "Heli_d.fsd");
    send4(id, getsym("vk_hit"), 0, 1000, 1);
    EXPECT_EQ(pad(id).damage, 50) << "a broken site takes no damage";
    frame_delta = 100;
    // The broken time is 30 * 100 = 3000. After 29 updates of 100 it stands at 2900, so the site
    // is still broken, and the thirtieth brings it back.
    for (int i = 0; i < 29; ++i) update(id);
    EXPECT_EQ(pad(id).mode, REARM_BROKEN);
    update(id);
    EXPECT_EQ(pad(id).mode, REARM_READY);
    EXPECT_EQ(shape_of(id), "Heli_red.fsd");
    send4(id, getsym("vk_hit"), 0, 1, 1);
    EXPECT_EQ(pad(id).mode, REARM_BROKEN) << "the damage stayed: the next hit breaks it again";
    // Without a broken duration it comes back at its next update.
    const int32_t quick = site("");
    object_strength(*world_data(quick)) = 1;
    send4(quick, getsym("vk_hit"), 0, 1, 0);
    EXPECT_EQ(pad(quick).mode, REARM_BROKEN);
    update(quick);
    EXPECT_EQ(pad(quick).mode, REARM_READY);
}

TEST_F(RearmSiteTest, LettersByteForByteAndBackThroughTheirReceivers) {
    local_player_id = 3;
    const int32_t id = site("", 1);
    BaseData* base = base_data(id);
    // Unlike values show up mistakes in sign, byte order and field order: -1 fills its four bytes
    // with ff, and 0x12345678 goes out as 78 56 34 12.
    base->x = 1024, base->y = -1, base->z = 0x12345678;
    common_record(id)->type = 27;
    uint8_t letter[REARM_SITE_LETTER_LENGTH];
    ASSERT_EQ(fill_rearm_site_letter(id, letter), 1);
    // Numbers go out low byte first: letter type 28 (1c), player 3, the id in 16 bits, position,
    // matrix, then side 1 and object type 27 (1b).
    const std::string want28 = "1c000000" "03000000" + id16(id) + LETTER_POSITION + LETTER_IDENTITY + zeros(25) + "01000000" +
                               "0000" "1b00";
    EXPECT_EQ(hex(letter, REARM_SITE_LETTER_LENGTH), want28);
    // The ghost is made in the same process as its owner, so the two can be compared field by
    // field. It keeps the owner's id as remote_id and has an id of its own.
    const int32_t ghost = new_rearm_site_ghost(letter, REARM_SITE_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    EXPECT_EQ(pad(ghost).aworld.ghost, 1);
    EXPECT_EQ(pad(ghost).aworld.owning_player, 3);
    EXPECT_EQ(pad(ghost).aworld.remote_id, id);
    EXPECT_EQ(pad(ghost).aworld.silence_time, REARM_SITE_GHOST_SILENCE);
    EXPECT_EQ(common_record(ghost)->side, 1);
    EXPECT_EQ(common_record(ghost)->type, 27);
    EXPECT_EQ(base_data(ghost)->z, 0x12345678);

    // The update: a quarter turn of heading, broken.
    matrix_set_angles(&world_data(id)->matrix, Angles{0, 0x4000, 0});
    pad(id).mode = REARM_BROKEN;
    uint8_t update_letter[REARM_SITE_UPDATE_LENGTH];
    ASSERT_EQ(fill_rearm_site_update(id, update_letter), 1);
    // Orientation travels as three 16-bit angles instead of a matrix. The heading 0x4000, a
    // quarter of 0x10000, appears as 0040, and the broken mode closes the letter as 2.
    const std::string want17 = "11000000" "03000000" + id16(id) + LETTER_POSITION + "0000" "0040" "0000" "0000" "02000000";
    EXPECT_EQ(hex(update_letter, REARM_SITE_UPDATE_LENGTH), want17);
    // An accepted letter returns the ghost's id; LettersRefused expects 0 for a refused one.
    EXPECT_EQ(send3(ghost, getsym("update_letter"), reinterpret_cast<intptr_t>(update_letter), REARM_SITE_UPDATE_LENGTH),
              ghost);
    EXPECT_EQ(pad(ghost).mode, REARM_BROKEN);
    // The comparison is exact, so this heading must survive the way from matrix to angles and back
    // without loss.
    EXPECT_EQ(world_data(ghost)->matrix, world_data(id)->matrix);
    // The receiver takes over mode and matrix; the shape is checked once update_ghost has run.
    send1(ghost, getsym("update_ghost"));
    EXPECT_EQ(shape_of(ghost), "Heli_d.fsd") << "the ghost's shape follows the owner's mode";
}

TEST_F(RearmSiteTest, LettersRefused) {
    const int32_t id = site("", 2);
    uint8_t announce[REARM_SITE_LETTER_LENGTH];
    ASSERT_EQ(fill_rearm_site_letter(id, announce), 1);
    const int32_t ghost = new_rearm_site_ghost(announce, REARM_SITE_LETTER_LENGTH);
    ASSERT_NE(ghost, 0);
    uint8_t update_letter[REARM_SITE_UPDATE_LENGTH];
    ASSERT_EQ(fill_rearm_site_update(id, update_letter), 1);
    struct Case {
        const char* what;
        bool creation;
        int at;
        uint8_t value;
        int32_t length;
        bool to_owner;
    };
    // Each row overwrites one byte of a good letter. Where the byte already holds that value, such
    // as 28 or 17 at offset 0, the letter is unchanged and the fault lies in the length or the
    // receiver alone.
    const Case cases[] = {
        {"creation of another type", true, 0, 12, REARM_SITE_LETTER_LENGTH, false},
        {"short creation", true, 0, 28, REARM_SITE_LETTER_LENGTH - 1, false},
        {"side 3", true, 95, 3, REARM_SITE_LETTER_LENGTH, false},
        {"object type 147", true, 101, 147, REARM_SITE_LETTER_LENGTH, false},
        {"update of another type (a letter 12)", false, 0, 12, REARM_SITE_UPDATE_LENGTH, false},
        {"short update", false, 0, 17, REARM_SITE_UPDATE_LENGTH - 1, false},
        {"mode 3", false, 30, 3, REARM_SITE_UPDATE_LENGTH, false},
        {"update for a site that is no ghost", false, 0, 17, REARM_SITE_UPDATE_LENGTH, true},
    };
    for (const Case& c : cases) {
        const int32_t before = live_object_count();
        if (c.creation) {
            uint8_t letter[REARM_SITE_LETTER_LENGTH];
            std::memcpy(letter, announce, sizeof letter);
            letter[c.at] = c.value;
            EXPECT_EQ(new_rearm_site_ghost(letter, c.length), 0) << c.what;
            // A refused creation must not leave a half-made object behind.
            EXPECT_EQ(live_object_count(), before) << c.what;
        } else {
            uint8_t letter[REARM_SITE_UPDATE_LENGTH];
            std::memcpy(letter, update_letter, sizeof letter);
            letter[c.at] = c.value;
            // Service differs from both the ready mode in the prepared letter and the invalid 3,
            // so any write to the ghost's mode would show.
            pad(ghost).mode = REARM_SERVICE;
            EXPECT_EQ(send3(c.to_owner ? id : ghost, getsym("update_letter"), reinterpret_cast<intptr_t>(letter), c.length),
                      0)
                << c.what;
            EXPECT_EQ(pad(ghost).mode, REARM_SERVICE) << c.what;
        }
    }
    // The exit test runs in a child process, so the fatal error ends that process and not the test
    // run.
    EXPECT_EXIT(send2(ghost, getsym("inform_new_object"), 0), fatal_exit, "is already a ghost");
}

TEST_F(RearmSiteTest, UpdateLettersOnChangeOrRefresh) {
    const int32_t id = site("");
    frame_delta = 10;
    const auto broadcast = [id] {
        // Clearing the record first makes the count that of this one call.
        net_record = NetRecord{};
        send2(id, getsym("broadcast_ghost_update"), 0);
        return net_record.letters;
    };
    EXPECT_EQ(broadcast(), 1) << "the first call sends";
    EXPECT_EQ(net_record.type, REARM_SITE_UPDATE_LETTER);
    EXPECT_EQ(net_record.flags, 4);
    EXPECT_EQ(net_record.share, 2);
    const int32_t refresh = pad(id).aworld.refresh_time;
    EXPECT_GE(refresh, 875);
    EXPECT_LE(refresh, 938);
    int quiet = 0;
    while (broadcast() == 0) ++quiet;
    // Refresh time varies, so the count is worked out from the value read. With 900, 89 silent
    // calls reach 890 and the next one sends; with 875, 87 calls reach 870. The call that ends the
    // loop is itself the refresh letter and is not counted as quiet.
    EXPECT_EQ(quiet, (refresh - 1) / 10) << "unchanged: only when the refresh time runs out";
    EXPECT_EQ(broadcast(), 0);
    pad(id).mode = REARM_SERVICE;
    EXPECT_EQ(broadcast(), 1) << "a mode change goes at once";
    // A single unit, the smallest possible move, already counts as a change.
    base_data(id)->x += 1;
    EXPECT_EQ(broadcast(), 1) << "so does a move";
    // The four are the first call, the refresh, the mode change and the move.
    EXPECT_EQ(pad(id).aworld.update_count, 4);
}

}  // namespace
