// Class Vortak: its world-file record, the flight-model file, the keys' view
// of its record, the landing test and the snapshot text.
#include "sim/ai/threat.h"
#include "sim/heli/hud.h"
#include "sim/heli/ticker.h"
#include "vortak_fixture.h"

#include "dunmoss/files/tokens.h"

namespace {

using namespace vortak_test;

// Creates helicopters from world-file text and checks what ends up in their VortakData, either
// directly or through the messages and key pointers that work on the same record. Creation depends
// on outside state: the name must be an accepted Vortak symbol, a threat model must be in the
// world, and pilot.dat is read if it exists. The snapshot tests save one helicopter to a text file
// and load it into a second one, so each value compared has to come from the file.
class VortakRecordTest : public VortakFixture {};

TEST_F(VortakRecordTest, ARecordSetsTheHelicopterOnItsPlace) {
    // Both values are the opposite of what a helicopter gets without a file (pilot 0, autopilot_on
    // 1), so they can only come from here. The comment line at the top must be skipped.
    write("data/pilot.dat", "# the player's seat\n\"version\" 1\n\"pilot\" 1\n\"autopilot_on\" 0\n");
    // A lever position other than down, so the check below can see that reading the player's
    // record moves it.
    ControlT = -5000;
    const int32_t id = make_vortak("Vortak1", ":Type VORTAK 2 :Fmodel \"pilot.dat\"", 5000, -7000);
    const VortakData& v = data(id);
    EXPECT_EQ(v.pilot, 1);
    EXPECT_EQ(v.autopilot_on, 0);
    EXPECT_EQ(ControlT, VORTAK_COLLECTIVE_DOWN);  // the lever goes down
    EXPECT_EQ(v.fuel, VORTAK_START_FUEL);
    EXPECT_EQ(v.payload_weight, VORTAK_PAYLOAD);
    EXPECT_EQ(v.hydraulic_countdown, VORTAK_HYDRAULIC_SUPPLY);
    EXPECT_EQ(v.engine_state, ENGINES_OFF);
    EXPECT_EQ(base_data(id)->y, 0);  // no terrain: on the zero plane
    EXPECT_EQ(v.start_position[0], 5000);
    EXPECT_EQ(v.start_position[2], -7000);
    EXPECT_EQ(v.tail_rotor_offset[2], -10760);
    EXPECT_EQ(v.radar_display.range, 5120000);
    EXPECT_EQ(vortak_player(), id);
    // Without a :collision key the collision shape is the helicopter's own.
    EXPECT_EQ(common_record(id)->collision_shape, get_shape("vkcol.fsd"));
    EXPECT_TRUE(logged("add_mission_heli " + std::to_string(id)));
    EXPECT_TRUE(logged("assign_crew_stats " + std::to_string(id)));
    // Reset gave every intact part its shape and asked for the intact contact points.
    EXPECT_NE(std::find(widget_calls.begin(), widget_calls.end(), "drawbits_set_shape 0 1"), widget_calls.end());
    EXPECT_NE(std::find(widget_calls.begin(), widget_calls.end(), "set_pos_contact 32 0"), widget_calls.end());
    // Contact directions and reaches were worked out once.
    EXPECT_EQ(vortak_contacts[4].reach, 11450 + 200 / 4);
    // Negative z points to the tail, as in the tail rotor offset above, so this contact lies
    // behind the centre and somewhat above it.
    EXPECT_LT(vortak_contacts[4].direction[2], -4000);
    EXPECT_GT(vortak_contacts[4].direction[1], 0);
}

TEST_F(VortakRecordTest, FlightModelFileCases) {
    struct Case {
        const char* file;  // none: no file
        int32_t pilot, autopilot;
        const char* fatal;
    };
    // The words must come quoted and in the order version, pilot, autopilot_on. An unquoted word
    // reads as an empty one, hence "Found <>". An overlong word is cut to 32 characters before it
    // reaches the message. The pilot and autopilot columns are not looked at in rows with a fatal
    // text.
    const Case cases[] = {
        {nullptr, 0, 1, nullptr},
        {"\"version\" 1 \"pilot\" 0 \"autopilot_on\" 1", 0, 1, nullptr},
        {"\"version\" 2 \"pilot\" 1 \"autopilot_on\" 1", 0, 0, "Model file version is not 1"},
        {"\"verzion\" 1", 0, 0, "Found <verzion> not <version> in file<pilot.dat>"},
        {"\"version\" 1 pilot 1", 0, 0, "Found <> not <pilot> in file<pilot.dat>"},
        {"\"version\" 1 \"pilot\" 1 \"autopilot\" 1", 0, 0, "Found <autopilot> not <autopilot_on> in file<pilot.dat>"},
        {"\"version\" 1 \"pilot\" 1 \"a_far_too_long_word_for_the_thirty_two_characters\" 1", 0, 0,
         "Found <a_far_too_long_word_for_the_thir> not <autopilot_on>"},  // bounded
    };
    for (const Case& c : cases) {
        // The file outlives a case, so it is removed first; otherwise a row without a file would
        // read the previous row's.
        std::filesystem::remove(temp_.path() / "data" / "pilot.dat");
        if (c.file != nullptr) write("data/pilot.dat", c.file);
        if (c.fatal != nullptr) {
            // The death test runs the creation in a child process, so the exit leaves this process
            // without a new helicopter and the loop can go on. The text is a pattern searched for
            // in the error output, so a part of the message is enough.
            EXPECT_EXIT(make_vortak(), fatal_exit, c.fatal) << c.file;
            continue;
        }
        const int32_t id = make_vortak();
        EXPECT_EQ(data(id).pilot, c.pilot);
        EXPECT_EQ(data(id).autopilot_on, c.autopilot);
    }
}

TEST_F(VortakRecordTest, NamesAndTheThreatModel) {
    const int32_t third = make_vortak("Vortak3");
    // The slot is the number in the name less one: Vortak3 flies in slot 2.
    EXPECT_EQ(flight_slot(third), 2);
    EXPECT_EQ(vortak_player(), 0);  // Vortak1 not read
    EXPECT_EXIT(make_vortak("Vortak7"), fatal_exit, "vortak_file_read: incorrect vortak symbol");
    EXPECT_EXIT(make_vortak("Heli1"), fatal_exit, "vortak_file_read: incorrect vortak symbol");
    // Vortak2 is a valid name, so with the threat model gone from the world the missing model is
    // the one reason left for the exit.
    kill_object(threater_);
    flush_world_lists();
    EXPECT_EXIT(make_vortak("Vortak2"), fatal_exit, "couldnt find threater");
}

TEST_F(VortakRecordTest, TheKeysSeeTheRecordsFields) {
    const int32_t id = make_vortak();
    // The fields are pointers into the live record, not copies: a write through them shows up in
    // VortakData at once, and damage added later is seen through them.
    HeliKeyFields* keys = heli_key_fields(id);
    ASSERT_NE(keys, nullptr);
    VortakData& v = data(id);
    add_kp_to_component(id, COMP_HYDRAULICS, 12);
    // The key sees the damage level, not the points: 12 points on the hydraulics make level 2.
    EXPECT_EQ(*keys->hydraulics_damage, 2);
    EXPECT_EQ(*keys->emergency_supply, VORTAK_HYDRAULIC_SUPPLY);
    *keys->emergency_hydraulics = 1;
    EXPECT_EQ(v.hydraulic_lock, 1);
    *keys->crew_state = 3;
    EXPECT_EQ(v.components[COMP_GUNNER].level, 3);
    *keys->killer = -1;
    EXPECT_EQ(v.amobile.last_hit_time, -1);
    *keys->x = 77;
    EXPECT_EQ(base_data(id)->x, 77);
    EXPECT_EQ(heli_key_fields(threater_), nullptr);
    EXPECT_EQ(heli_key_fields(0), nullptr);
}

// The co-pilot's calls go silent once the gunner is killed (level 3), and
// only then.
TEST_F(VortakRecordTest, AKilledGunnerSaysNothing) {
    FilePath* folder = fileio_new_path("wavs\\cpg1", root_);
    sound_folders.voices[13] = folder;
    // 4000 samples at 22050 Hz last about 0.18 s, long enough to be still playing when the test
    // asks right after the update.
    write("wavs/cpg1/marmh.wav", soundkit::encode_adpcm_wav(std::vector<int16_t>(4000, 1200), 22050));
    const int32_t id = make_vortak();
    radio_master_volume = 1.0f;
    radio_messages_on = 1;
    reset_pilot_messages(0);
    for (const int32_t level : {2, 3}) {
        data(id).components[COMP_GUNNER].level = level;
        queue_voice_message(36, -1, 1, 0, 8, 0);
        update_voice_messages();
        EXPECT_EQ(is_radio_playing() != 0, level < 3) << "gunner level " << level;
        // Without this the call started at level 2 could still be playing when level 3 is checked,
        // and would look like a dead gunner talking.
        flush_voice_messages();
    }
    free_voice_messages();
    // The global folder pointer is cleared before the path is freed, so it is not left pointing at
    // freed memory.
    sound_folders.voices[13] = nullptr;
    fileio_free_path(folder);
}

TEST_F(VortakRecordTest, LandedNearThePlaceAndTheGround) {
    const int32_t id = make_vortak("Vortak2");
    struct Case {
        int32_t y, x, z;
        bool viewer;
        intptr_t landed;
    };
    // The height limit is 2248 inclusive. The ground distance must stay below 10240 (10 m), or
    // below 204800 (200 m) for the viewer's own helicopter. The last two rows fit an estimate of
    // the longer side plus half the shorter: 9000 + 1000 = 10000 is near enough, 9000 + 1300 =
    // 10300 is not, although the true distance there is only about 9368.
    const Case cases[] = {
        {869, 0, 0, false, 1},          {2248, 0, 0, false, 1},     {2249, 0, 0, false, 0},
        {0, 10239, 0, false, 1},        {0, 10240, 0, false, 0},    {0, 200000, 0, true, 1},
        {0, 204800, 0, true, 0},        {0, 9000, 2000, false, 1}, {0, 9000, 2600, false, 0},
    };
    for (const Case& c : cases) {
        base_data(id)->y = c.y;
        set_viewer_object(c.viewer ? id : 0);
        const int32_t place[2] = {c.x, c.z};
        EXPECT_EQ(send2(id, getsym("have_I_landed"), reinterpret_cast<intptr_t>(place)), c.landed)
            << c.y << " " << c.x << " " << c.z;
    }
}

TEST_F(VortakRecordTest, SnapshotRoundTripMidFlight) {
    const int32_t id = make_vortak();
    VortakData& v = data(id);
    base_data(id)->y = 80000;
    int32_t* w = v.amobile.mobile.words;
    w[MOBILE_VELOCITY_WORD] = 250, w[MOBILE_VELOCITY_WORD + 1] = -31, w[MOBILE_VELOCITY_WORD + 2] = 7;
    w[MOBILE_VELOCITY_WORD + 3] = 40, w[MOBILE_VELOCITY_WORD + 4] = -5, w[MOBILE_VELOCITY_WORD + 5] = 3;
    v.engine_level = 6000;
    v.rotor_level = 5400;
    v.fuel = 900000;
    v.hydraulic_lock = 1;
    v.hydraulic_countdown = 4321;
    // Active, component, points, countdown. It sits in slot 1 with slot 0 empty, so the snapshot
    // must keep the slot as well as the contents.
    v.delayed_damage[1] = {1, COMP_GUN, 4, 250};
    add_kp_to_component(id, COMP_GUN, 10);
    add_kp_to_component(id, COMP_PILOT, 8);   // dead
    add_kp_to_component(id, COMP_GUNNER, 4);  // wounded
    v.gunner = 0;
    FileHandle* out = sfopen(data_path, "state.txt", "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
    sfclose(out);

    const int32_t copy = make_vortak("Vortak2");
    FileHandle* in = sfopen(data_path, "state.txt", "r");
    char class_name[32];
    // The saved text begins with the class name, and load_state expects the stream to stand just
    // after it, so the caller has to read that token first.
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    sfclose(in);
    const VortakData& c = data(copy);
    EXPECT_EQ(c.engine_level, 6000);
    EXPECT_EQ(c.rotor_level, 5400);  // kept beyond the original record
    EXPECT_EQ(c.fuel, 900000);
    EXPECT_EQ(c.hydraulic_lock, 1);
    EXPECT_EQ(c.hydraulic_countdown, 4321);
    EXPECT_EQ(c.delayed_damage[1].countdown, 250);
    EXPECT_EQ(c.components[COMP_GUN].points, 10);
    EXPECT_EQ(c.components[COMP_GUN].level, 2);
    EXPECT_EQ(c.components[COMP_PILOT].level, 4);  // a dead pilot stays dead
    EXPECT_EQ(c.components[COMP_GUNNER].level, 2);
    EXPECT_EQ(base_data(copy)->y, 80000);
    // The flight model flies on from where it was: placed, with its floats
    // per ms from the saved integers per cs.
    EXPECT_EQ(c.easy_heli.placed, 1);
    // A cs is 10 ms, so the saved 250 per cs becomes 25.0 per ms, and the turn rate 40 becomes
    // 4.0.
    EXPECT_FLOAT_EQ(c.easy_heli.velocity[0], 25.0f);
    EXPECT_FLOAT_EQ(c.easy_heli.velocity[1], -3.1f);
    EXPECT_FLOAT_EQ(c.easy_heli.rates[0], 4.0f);
    EXPECT_FLOAT_EQ(c.easy_heli.rates[1], -0.5f);
}

TEST_F(VortakRecordTest, ATruncatedSnapshotIsRefused) {
    const int32_t id = make_vortak();
    FileHandle* out = sfopen(data_path, "state.txt", "w");
    send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    std::string text = test_files::read_file(temp_.path() / "data" / "state.txt");
    // Cutting the last 20 characters leaves a valid beginning, so the loader meets the fault only
    // after it has read most of the record. It must then answer 0 and not the object's id.
    write("data/state.txt", text.substr(0, text.size() - 20));
    const int32_t copy = make_vortak("Vortak2");
    FileHandle* in = sfopen(data_path, "state.txt", "r");
    char class_name[32];
    sfread_token(in, class_name, sizeof class_name);
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0);
    sfclose(in);
}

TEST_F(VortakRecordTest, KillLeavesThePlayerInTheWorld) {
    // The ticker is shared, so it is emptied first to make the count of 2 below belong to these
    // two kills.
    clear_message_ticker();
    const int32_t player = make_vortak();
    const int32_t wingman = make_vortak("Vortak2");
    attach_object(player);
    attach_object(wingman);
    send1(player, getsym("kill"));
    send1(wingman, getsym("kill"));
    EXPECT_FALSE(dying(player));
    EXPECT_TRUE(dying(wingman));
    // Each kill shows the first result text.
    EXPECT_EQ(ticker_count(), 2);
    EXPECT_EQ(ticker_text(0)->rfind(mission_result_text(1), 0), 0u);
    EXPECT_FALSE(list_contains(wingman, get_threat_all_list())) << "a killed wingman leaves the threat lists";
    EXPECT_EQ(count_logged("record_crew_downed " + std::to_string(player) + " 0 0"), 1);
    // A player who was killed stays in the world and can get the message again, so the crew loss
    // must not be counted a second time.
    send1(player, getsym("kill"));
    EXPECT_EQ(count_logged("record_crew_downed " + std::to_string(player) + " 0 0"), 1);  // once
}

}  // namespace
