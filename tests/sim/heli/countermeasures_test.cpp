// Flares, chaff, missile warnings, kill calls, the parts' ray test, rearming
// with and without repair, and the rearm letter byte for byte.
#include "gunner_fixture.h"

#include <array>

#include "dunmoss/scene/view.h"
#include "sim/controls/key_handlers.h"
#include "sim/heli/cockpit.h"
#include "sim/heli/drawbits.h"
#include "sim/network/net_record.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/flare.h"

namespace {

using namespace gunner_test;

// Kept at file level because the method below is a plain function with no access to the fixture.
// SetUp and the test's own loop set it back to 0.
int friendly_fire_calls = 0;
intptr_t record_friendly_fire(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    ++friendly_fire_calls;
    return 1;
}

class CountermeasuresTest : public GunnerFixture {
protected:
    // The tutor's class derives from the plain stander and adds only a counting friendly_fire
    // method. The network and tutorial globals start at 0, so a test switches on just what it
    // needs.
    void SetUp() override {
        GunnerFixture::SetUp();
        tutor_class_ = derive_class(stander_, "TestTutor");
        declare_method(tutor_class_, "friendly_fire", 1, record_friendly_fire);
        friendly_fire_calls = 0;
        network_game_flag = 0;
        network_game_kind = 0;
        tutorial_running = 0;
        tutor_object = 0;
    }
    void TearDown() override {
        // The derived class is handed to the retired list before the fixture's own tear-down runs.
        retired().push_back(tutor_class_);
        network_game_flag = 0;
        network_game_kind = 0;
        tutorial_running = 0;
        tutor_object = 0;
        GunnerFixture::TearDown();
    }
    // The chaff slots in use, by state.
    static int slots(const VortakData& v, int32_t state) {
        int n = 0;
        for (const VortakChaff& c : v.chaff) n += c.state == state ? 1 : 0;
        return n;
    }
    // Counts without taking anything off the queue, so it can be asked for several messages in a
    // row.
    int voice_count(int32_t message) {
        int n = 0;
        for (int i = 0; i < voice_queue_length(); ++i) n += voice_queue_entry(i)->message == message ? 1 : 0;
        return n;
    }
    // A victim of the side and kill-message kind.
    int32_t victim(int32_t side, int32_t kind) {
        const int32_t id = make(stander_, 0, 0, 100 * M);
        common_record(id)->side = side;
        common_record(id)->kill_message = kind;
        attach_object(id);
        return id;
    }
    ClassRecord* tutor_class_ = nullptr;
};

TEST_F(CountermeasuresTest, FifteenChaffCloudsToTheSidesThenNone) {
    const int32_t heli = helicopter("Vortak2", 100 * M, 200 * M);
    VortakData& v = data(heli);
    const BaseData& at = *base_data(heli);
    // With the ground 3 m above the helicopter, a cloud released at the helicopter's height would
    // be underground, so each cloud's y has to be raised to the ground.
    v.ground_height = at.y + 3 * M;  // the ground above the release point
    for (int i = 0; i < 15; ++i) {
        // Odd rounds drop left and even ones right. The clouds fill the slots in order, so round i
        // is found in slot i, between 20 and 39 m out on its side.
        const int32_t left = i % 2;
        dispense_chaff(heli, left, nullptr);
        EXPECT_TRUE(voiced(99, 0, 1)) << "the wingman calls each, " << i;
        const VortakChaff& c = v.chaff[i];
        ASSERT_EQ(c.state, 1) << i;
        const int32_t side = c.x - at.x;
        if (left) {
            EXPECT_LE(side, -20 * M);
            EXPECT_GE(side, -39 * M);
        } else {
            EXPECT_GE(side, 20 * M);
            EXPECT_LE(side, 39 * M);
        }
        EXPECT_EQ(c.z, at.z);
        EXPECT_EQ(c.y, v.ground_height) << "never below the ground";
        EXPECT_EQ(c.release_time, game_time);
    }
    EXPECT_EQ(v.chaff_left, 0);
    EXPECT_EQ(v.chaff_active, 15);
    dispense_chaff(heli, 0, nullptr);  // the 16th
    EXPECT_EQ(v.chaff_left, 0);
    EXPECT_EQ(v.chaff_active, 15);
    // The checks in the loop have used up the fifteen calls, so an empty queue means that the
    // sixteenth press made none.
    EXPECT_EQ(voice_queue_length(), 0);
    int32_t where[3] = {};
    EXPECT_EQ(send2(heli, getsym("have_i_been_chaffed"), reinterpret_cast<intptr_t>(where)), 1);
    EXPECT_EQ(where[0], v.chaff[0].x);
    // The player's key: an odd value from the random table drops left.
    flush_voice_messages();
    const int32_t player = helicopter("Vortak1", 0, 0);
    // Plants the value at the table's current index, so the next draw gives 7. Being odd, it sends
    // the cloud to the left.
    random_table[static_cast<size_t>(random_table_index)] = 7;
    key_dispense_chaff(0, 1);
    EXPECT_LT(data(player).chaff[0].x, -19 * M);
    // Either of the two calls will do, but only one of them may be queued.
    EXPECT_EQ(voice_count(82) + voice_count(99), 1) << "the crew's call";
    // A dying helicopter releases nothing; without chaff it is not chaffed.
    data(player).state_of_life = VORTAK_DYING;
    dispense_chaff(player, 0, nullptr);
    // The player started with 15 and dropped one with the key; dying, the count stays at 14.
    EXPECT_EQ(data(player).chaff_left, 14);
    const int32_t clean = helicopter("Vortak3");
    EXPECT_EQ(send2(clean, getsym("have_i_been_chaffed"), reinterpret_cast<intptr_t>(where)), 0);
}

// For a ghost the release comes from its owner, so the active count itself is the slot to fill and
// the given point is used as it is. Counts 0 to 14 are slots; 15, -1 and 99 lie outside the array
// and must change nothing.
TEST_F(CountermeasuresTest, AGhostsChaffTakesTheSlotOfItsActiveCountWithinTheSlots) {
    network_game_flag = 1;
    const int32_t heli = helicopter("Vortak4");
    VortakData& v = data(heli);
    v.amobile.ghost = 1;
    const int32_t point[3] = {1000, 2000, 3000};
    struct Case {
        int32_t active, left;
        bool taken;
    };
    // The case {0, 0} is still taken: a ghost with no chaff left by its own count follows the
    // owner's release, and the count stays at 0 instead of going to -1.
    const Case cases[] = {{3, 15, true}, {14, 1, true}, {0, 0, true}, {15, 0, false}, {-1, 4, false},
                          {99, 4, false}};
    for (const Case& c : cases) {
        for (VortakChaff& s : v.chaff) s = VortakChaff{};
        v.chaff_active = c.active;
        v.chaff_left = c.left;
        dispense_chaff(heli, 0, point);
        // The slot is indexed by the active count only when the case is taken. The refused counts
        // are no valid index, so there all slots are searched instead.
        if (c.taken) {
            EXPECT_EQ(v.chaff[c.active].state, 1) << c.active;
            EXPECT_EQ(v.chaff[c.active].y, 2000) << "at the owner's point";
            EXPECT_EQ(v.chaff_active, c.active + 1);
            EXPECT_EQ(v.chaff_left, std::max(c.left - 1, 0)) << "never below 0";
        } else {
            EXPECT_EQ(slots(v, 1), 0) << c.active;
            EXPECT_EQ(v.chaff_active, c.active) << "ignored";
            EXPECT_EQ(v.chaff_left, c.left);
        }
    }
}

TEST_F(CountermeasuresTest, FlaresAlternateSidesAndTheNewestDecoys) {
    // The shape file is written before the flare class is set up.
    write("shapes/flare.fsd", shapekit::write_fsd(small_box()));
    ASSERT_EQ(init_Flare_class(), 1);
    const int32_t heli = helicopter("Vortak1");
    VortakData& v = data(heli);
    const Symbol* info = getsym("flare_info");
    int32_t where[3] = {};
    // The argument after the serial is the request: 1 asks whether a flare decoys and where, 2
    // gives back the helicopter, and 0 tells that the flare of that serial has burnt out.
    EXPECT_EQ(send4(heli, info, 0, 1, reinterpret_cast<intptr_t>(where)), 0) << "no flare yet";
    EXPECT_EQ(send4(heli, info, 0, 2, 0), heli);
    const BaseData& at = *base_data(heli);
    // Both flares start at the same point, above and behind the helicopter. Only their sideways
    // speed differs.
    const std::array<int32_t, 3> place = {at.x, at.y + 614, at.z - 9216};
    flush_voice_messages();
    dispense_flare();
    EXPECT_TRUE(voiced(83, 0, 0));
    dispense_flare();
    EXPECT_EQ(v.flares_left, 13);
    ASSERT_NE(flare_records(), nullptr);
    ASSERT_EQ(flare_records()->size(), 2u);
    int32_t side = 100;
    // The records stand in order of release, so the expected sideways speed begins at 100 and
    // changes sign with each: 100, then -100.
    for (const FlareRecord& f : *flare_records()) {
        EXPECT_EQ(f.owner, heli);
        EXPECT_EQ(f.type, 0) << "decoy flares";
        EXPECT_EQ((std::array<int32_t, 3>{f.position[0], f.position[1], f.position[2]}), place);
        EXPECT_EQ((std::array<int32_t, 3>{f.velocity[0], f.velocity[1], f.velocity[2]}),
                  (std::array<int32_t, 3>{side, 300, 0}))
            << "one to each side in turn";
        side = -side;
    }
    ASSERT_NE(v.flare_list, nullptr);
    ASSERT_EQ(list_count(v.flare_list), 2);
    // The helicopter's list holds serial numbers, not pointers, and new ones go to its end, so the
    // last entry matches the newest flare record.
    const auto newest = static_cast<int32_t>(list_last(v.flare_list));
    const auto oldest = static_cast<int32_t>(list_first(v.flare_list));
    EXPECT_EQ(newest, flare_records()->back().serial);
    int decoyed = 0;
    // Each request draws at random. About 95 of the 100 should succeed, and the bound of 50 leaves
    // enough room for an unlucky run not to fail the test.
    for (int i = 0; i < 100; ++i) decoyed += send4(heli, info, 0, 1, reinterpret_cast<intptr_t>(where)) != 0 ? 1 : 0;
    EXPECT_GT(decoyed, 50) << "a young flare decoys 95 times in 100";
    EXPECT_EQ((std::array<int32_t, 3>{where[0], where[1], where[2]}), place) << "at the newest flare";
    // Burning out the newest first leaves the older one in the list, and only the second removal
    // empties it and clears the pointer.
    send4(heli, info, newest, 0, 0);
    send4(heli, info, oldest, 0, 0);
    EXPECT_EQ(v.flare_list, nullptr) << "the list goes when its last flare burns out";
    EXPECT_EQ(send4(heli, info, 0, 1, reinterpret_cast<intptr_t>(where)), 0);
    v.flares_left = 0;
    // With none left there is no new record, and the count does not fall below 0.
    dispense_flare();
    EXPECT_EQ(flare_records()->size(), 2u) << "none left to release";
    EXPECT_EQ(v.flares_left, 0);
    retired().push_back(class_flare);
}

// The warning and the type of missile together choose the call. For the player, warning 3 outranks
// the SAM call; a wingman has only the SAM call. Without a warning there is no call to check, only
// whether the missile is noted.
TEST_F(CountermeasuresTest, MissileWarningsAndThreatCalls) {
    const int32_t player = helicopter("Vortak1");
    const int32_t wingman = helicopter("Vortak3");
    const Symbol* inform = getsym("inform_of_incoming_missile");
    struct Case {
        const char* what;
        bool to_player;
        int32_t missile_type, warning;
        int32_t voice, speaker, slot;  // voice -1: none
    };
    // Types 63, 65 and 70 count as SAMs here and 50 does not. The last case shows that a missile
    // without a call is still noted and marked as warned.
    const Case cases[] = {
        {"kind 3 to the player: call 14 only, even from a SAM", true, 65, 3, 14, 4, 0},
        {"a SAM warning to the player", true, 65, 1, 25, 1, 0},
        {"a SAM warning to a wingman", false, 70, 1, 98, 0, 2},
        {"kind 3 to a wingman: the SAM call", false, 63, 3, 98, 0, 2},
        {"not a SAM", true, 50, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        flush_voice_messages();
        const int32_t missile = make(stander_, 0, 0, 500 * M);
        common_record(missile)->type = c.missile_type;
        const int32_t heli = c.to_player ? player : wingman;
        // Cleared each time, so the check below sees this case's missile and not the one before.
        data(heli).incoming_missile = 0;
        EXPECT_EQ(send3(heli, inform, missile, c.warning), 1) << c.what;
        EXPECT_EQ(data(heli).incoming_missile, missile) << c.what;
        EXPECT_EQ(data(heli).incoming_warned, 1) << c.what;
        EXPECT_EQ(voice_queue_length(), c.voice == -1 ? 0 : 1) << c.what;
        if (c.voice != -1) {
            EXPECT_TRUE(voiced(c.voice, c.speaker, c.slot)) << c.what;
        }
    }
    // Without a warning the missile is registered unless it is abeam.
    for (const auto& [z, taken] : {std::pair{500 * M, true}, std::pair{0, false}}) {
        const int32_t missile = make(stander_, 300 * M, 0, z);
        data(player).incoming_missile = 0;
        send3(player, inform, missile, 0);
        EXPECT_EQ(data(player).incoming_missile, taken ? missile : 0) << z;
        EXPECT_EQ(data(player).incoming_warned, 0);
    }
    // Ignored: no missile, a dying helicopter, a ghost in network play.
    const int32_t missile = make(stander_, 0, 0, 500 * M);
    // Cleared once before the refused messages, so the 0 at the end shows that none of them noted
    // a missile for the player.
    data(player).incoming_missile = 0;
    EXPECT_EQ(send3(player, inform, 0, 1), 0);
    data(wingman).state_of_life = VORTAK_DYING;
    EXPECT_EQ(send3(wingman, inform, missile, 1), 0);
    network_game_flag = 1;
    data(player).amobile.ghost = 1;
    EXPECT_EQ(send3(player, inform, missile, 1), 0);
    EXPECT_EQ(data(player).incoming_missile, 0);
}

// The helicopter is on side 2 and its victims on side 1, so these are kills of enemies. Kinds 0
// and 1 are silent; from 2 on, the kind gives the group of calls and the random draw the one
// within it.
TEST_F(CountermeasuresTest, KillCallsPerKind) {
    const int32_t heli = helicopter("Vortak1");
    data(heli).amobile.common.side = 2;
    const Symbol* killed = getsym("player_killed_someone");
    struct Case {
        int32_t kind, random, voice;  // voice -1: none
    };
    // Kind 2 stands here twice to show the draw at work: 7 gives call 29 and 0 gives call 27.
    const Case cases[] = {{0, 3, -1},  {1, 3, -1},   {2, 7, 29},  {3, 9, 78}, {4, 5, 81},
                          {5, 4, 32},  {6, 4, 83},   {7, 4, 82},  {2, 0, 27}};
    for (const Case& c : cases) {
        flush_voice_messages();
        const int32_t v = victim(1, c.kind);
        // Planted after the victim is made and directly before the message, so nothing in between
        // can move the table's index.
        random_table[static_cast<size_t>(random_table_index)] = c.random;
        EXPECT_EQ(send2(heli, killed, v), 1) << c.kind;
        EXPECT_EQ(voice_queue_length(), c.voice == -1 ? 0 : 1) << c.kind;
        if (c.voice != -1) {
            EXPECT_EQ(voice_queue_entry(0)->message, c.voice) << c.kind;
            EXPECT_EQ(voice_queue_entry(0)->type, 1);
            // The call carries the victim as its subject, so whoever speaks it can refer to the
            // right unit.
            EXPECT_EQ(voice_queue_entry(0)->subject, v);
        }
    }
    EXPECT_EQ(send2(heli, killed, 0), 0) << "not a game object";
}

TEST_F(CountermeasuresTest, TutorialFriendlyFireAndTheCoPilotsGesture) {
    const int32_t heli = helicopter("Vortak1");
    data(heli).amobile.common.side = 2;
    init_cockpit_class();
    // The helicopter was made before the cockpit class was set up, so a cockpit is made by hand
    // and put into its record.
    const int32_t cockpit = new_object(class_cockpit);
    data(heli).cockpit = cockpit;
    tutorial_running = 1;
    tutor_object = make(tutor_class_);
    const Symbol* killed = getsym("player_killed_someone");
    struct Case {
        const char* what;
        int32_t side, kind;
        int friendly_fire;
        bool gesture;
    };
    // The two outcomes exclude each other in these cases: a victim of the own side or a neutral
    // one reports friendly fire to the tutor, and only an enemy starts the gesture.
    const Case cases[] = {
        {"a friendly unit: friendly fire, the OUR_GUY call, no gesture", 2, 4, 1, false},
        {"a neutral one outside head-to-head: no gesture", 0, 3, 1, false},
        {"an enemy: the gesture", 1, 2, 0, true},
    };
    for (const Case& c : cases) {
        flush_voice_messages();
        // A running gesture is not restarted, so the time goes back to 0 before each kill. A 1
        // afterwards means that this kill started it.
        cockpit_data(cockpit)->hand_time = 0;
        friendly_fire_calls = 0;
        random_table[static_cast<size_t>(random_table_index)] = 1;
        send2(heli, killed, victim(c.side, c.kind));
        EXPECT_EQ(friendly_fire_calls, c.friendly_fire) << c.what;
        EXPECT_EQ(cockpit_data(cockpit)->hand_time, c.gesture ? 1 : 0) << c.what;
        // With a draw of 1 the call for kind 4 is 80; the draw of 5 in the test above gives 81.
        if (c.kind == 4) {
            EXPECT_TRUE(voiced(80, 1, 0)) << c.what;
        }
    }
}

// With no part drawn, only the start's distance from the helicopter counts. Once a part is drawn,
// its shape decides and the distance no longer helps.
TEST_F(CountermeasuresTest, ARayTestsThePartsElseEightMetresAroundTheHelicopter) {
    const int32_t heli = helicopter("Vortak2", 0, 0);
    const Symbol* check = getsym("collide_check");
    const BaseData& at = *base_data(heli);
    const auto from = [&](int32_t x, int32_t y, int32_t z) { return Vector{at.x + x, at.y + y, at.z + z}; };
    const Vector down{0, -4096, 0}, east{4096, 0, 0};
    struct Case {
        const char* what;
        Vector start, direction;
        intptr_t want;  // -1: any hit
    };
    // Without a drawn part: within 8 m by the approximate distance.
    const Case fallback[] = {
        {"7 m above", from(0, 7 * M, 0), down, 1},
        {"9 m above", from(0, 9 * M, 0), down, 0},
        {"6 m out and 4 m up (6 + 1 m)", from(6 * M, 4 * M, 0), east, 1},
    };
    for (const Case& c : fallback)
        EXPECT_EQ(send4(heli, check, reinterpret_cast<intptr_t>(&c.start), reinterpret_cast<intptr_t>(&c.direction),
                        20 * M),
                  c.want)
            << c.what;
    // The main rotor drawn (first of draw order 0): its shape decides.
    DrawbitsData* d = drawbits_data(heli);
    ASSERT_NE(d, nullptr);
    Matrix m = identity_matrix;
    // Gives the rotor a placed shape at the helicopter's own position, which is what makes the ray
    // test look at parts.
    d->parts[1].element = select_lod_instance(get_shape("vkcol.fsd"), from(0, 0, 0), &m, nullptr);
    ASSERT_NE(d->parts[1].element, nullptr);
    // The second ray starts at about 7 + 3 / 4 = 7.75 m, which the distance rule would accept. The
    // 0 therefore shows that the rule is no longer used when a part is drawn.
    const Case drawn[] = {
        {"straight down onto it", from(0, 7 * M, 0), down, -1},
        {"3 m out, 7 m up, looking away: missed", from(3 * M, 7 * M, 0), east, 0},
    };
    for (const Case& c : drawn) {
        const intptr_t got = send4(heli, check, reinterpret_cast<intptr_t>(&c.start),
                                   reinterpret_cast<intptr_t>(&c.direction), 20 * M);
        // A hit on a shape may return some value other than 1, so only "not 0" is asked for.
        if (c.want == -1) EXPECT_NE(got, 0) << c.what;
        else EXPECT_EQ(got, c.want) << c.what;
    }
    remove_view_element(d->parts[1].element);
    // The removed element must not stay in the part's record, or later code would follow a pointer
    // to it.
    d->parts[1].element = nullptr;
    EXPECT_EQ(send1(heli, getsym("how_hittable")), 0) << "the pilot's skill is 100";
}

// Damage is done first and checked, so that both halves have something to show: rearming alone
// brings weapons and gunner back and leaves the damage, and with repair the damage goes too.
TEST_F(CountermeasuresTest, RearmWithAndWithoutRepair) {
    const int32_t heli = helicopter("Vortak2");
    VortakData& v = data(heli);
    mission_weapon_load[0] = 3, mission_weapon_load[1] = 0;
    // The gunner is switched off so that the rearming can be seen to switch him on again.
    send2(v.gunner, getsym("enable_gunner"), 0);
    send3(heli, getsym("breakbit"), 8, 1);  // the left wing off
    add_kp_to_component(heli, COMP_GUN, 12);
    ASSERT_EQ(v.shadow_variant, 8);
    ASSERT_NE(v.broken_parts, 0);
    const int32_t gun_level = v.components[COMP_GUN].level;
    ASSERT_GT(gun_level, 0);
    // The breaking above has made calls of its own. Both logs are emptied so that only the
    // rearming is counted.
    widget_calls.clear();
    asked.clear();
    rearm_vortak(heli, 0);
    EXPECT_EQ(asked, std::vector<std::string>{"initarm 3 0"});
    EXPECT_EQ(send1(v.gunner, getsym("is_gunner_enabled")), 1);
    EXPECT_EQ(v.components[COMP_GUN].level, gun_level) << "no repair";
    EXPECT_EQ(v.shadow_variant, 8);
    EXPECT_TRUE(widget_calls.empty());
    rearm_vortak(heli, 1);
    EXPECT_EQ(v.components[COMP_GUN].level, 0);
    EXPECT_EQ(v.broken_parts, 0);
    EXPECT_EQ(v.shadow_variant, 0) << "the whole shadow again";
    const auto called = [&](const std::string& call) {
        return std::count(widget_calls.begin(), widget_calls.end(), call);
    };
    EXPECT_EQ(called("drawbits_set_shape 8 1"), 1) << "the wing's shape is back";
    EXPECT_EQ(called("set_pos_contact 8 0"), 1);
    // Only the start of the call is compared, since rfind from position 0 matches nowhere else.
    // The shadow must be set once, whatever its arguments.
    EXPECT_EQ(std::count_if(widget_calls.begin(), widget_calls.end(),
                            [](const std::string& c) { return c.rfind("set_shadow ", 0) == 0; }),
              1);
    // A dying helicopter is not rearmed.
    asked.clear();
    v.state_of_life = VORTAK_DYING;
    rearm_vortak(heli, 1);
    EXPECT_TRUE(asked.empty());
}

TEST_F(CountermeasuresTest, TheRearmLetterByteForByteAndItsReceiver) {
    uint8_t letter[REARM_LETTER_LENGTH];
    fill_rearm_letter(letter, 0x01020304, 0x0A0B, 1);
    // Fourteen bytes, low byte first: the type 35 (0x23) in four, the player in four, the object
    // in two and the flags in four. So 0x01020304 becomes 04 03 02 01, and 0x0A0B becomes 0B 0A.
    const uint8_t want[REARM_LETTER_LENGTH] = {0x23, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0x0B, 0x0A, 0x01, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(letter, letter + REARM_LETTER_LENGTH),
              std::vector<uint8_t>(want, want + REARM_LETTER_LENGTH));
    fill_rearm_letter(letter, 7, 9, 0);
    EXPECT_EQ(get32(letter + 10), 0);

    // A ghost is rearmed by its owner: the letter goes there.
    network_game_flag = 1;
    local_player_id = 5;
    const int32_t ghost = helicopter("Vortak2");
    data(ghost).amobile.ghost = 1;
    data(ghost).amobile.owning_player = 3;
    // The owner knows the helicopter by this number, so the letter carries it and not the local
    // one.
    data(ghost).amobile.remote_id = 0x0123;
    net_record = NetRecord{};
    rearm_vortak(ghost, 1);
    ASSERT_EQ(net_record.captured.size(), 1u);
    EXPECT_EQ(net_record.captured[0].player, 3);
    // The player field holds the sender, 5, while the letter itself goes to player 3. The id
    // 0x0123 appears as 23 01.
    const std::vector<uint8_t> sent = {0x23, 0, 0, 0, 5, 0, 0, 0, 0x23, 0x01, 1, 0, 0, 0};
    EXPECT_EQ(net_record.captured[0].bytes, sent);
    EXPECT_TRUE(asked.empty()) << "not armed here";
    // With no network game there is no owner to ask, and the ghost is neither armed here nor
    // written about.
    network_game_flag = 0;
    net_record = NetRecord{};
    rearm_vortak(ghost, 1);
    EXPECT_TRUE(net_record.captured.empty()) << "outside network play nothing";

    // The owner's side.
    const int32_t own = helicopter("Vortak1");
    data(own).state_of_life = VORTAK_ALIVE;
    const int32_t stranger = make(stander_);
    struct Case {
        const char* what;
        int32_t type, id, length;
        uint32_t flags;
        bool rearmed, repaired;
    };
    // Bit 0 of the flags alone asks for repair: 3 has it and 2 does not, yet both rearm. Lengths
    // of 14 and more are accepted, and 13 is one byte short. A stranger, a ghost or an unknown id
    // is refused.
    const Case cases[] = {
        {"rearm and repair (bit 0)", 35, own, 14, 3, true, true},
        {"rearm only", 35, own, 20, 2, true, false},
        {"13 bytes", 35, own, 13, 1, false, false},
        {"another type", 34, own, 14, 1, false, false},
        {"not a helicopter", 35, stranger, 14, 1, false, false},
        {"a ghost here", 35, ghost, 14, 1, false, false},
        {"no object", 35, 0xFFFF, 14, 1, false, false},
    };
    for (const Case& c : cases) {
        // Twenty bytes, zeroed, cover the longest length in the table, so the handler is never
        // told of more than there is.
        uint8_t bytes[20] = {};
        fill_rearm_letter(bytes, 2, c.id, 0);
        // The letter is first filled properly, then the type and flags are written over, which
        // allows a type that the fill function itself would not write.
        put32(bytes, static_cast<uint32_t>(c.type));
        put32(bytes + 10, c.flags);
        asked.clear();
        // A mark for the repair: repairing sets the variant to 0, and anything else must leave the
        // 2 alone.
        data(own).shadow_variant = 2;
        // The handler answers with the id of the helicopter it rearmed and with 0 for a letter it
        // refused.
        EXPECT_EQ(rearm_letter_handler(bytes, c.length), c.rearmed ? c.id : 0) << c.what;
        EXPECT_EQ(count_asked("initarm"), c.rearmed ? 1 : 0) << c.what;
        EXPECT_EQ(data(own).shadow_variant, c.repaired ? 0 : 2) << c.what;
    }
    EXPECT_EQ(rearm_letter_handler(nullptr, 14), 0);
}

}  // namespace
