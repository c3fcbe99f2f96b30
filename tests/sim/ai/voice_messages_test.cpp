/*
 * Checks the radio voice queue from request to sound: who may queue, which message waits first,
 * when it plays and what removes it. Tests put requests in through the fixture's queue helper,
 * move game_time by hand, call update_voice_messages, and then read back the queue, the played
 * list and the name of the sample on the radio. The rules depend on globals such as the speech
 * level, the network flag and the tutorial state, so the fixture sets a known state before each
 * test and releases the cached samples after it. Nothing starts from the queue until an update
 * runs, and the next message waits until finish_radio has ended the current one.
 */
#include "sim/ai/voice_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/objects_fixture.h"

namespace {

using objects_test::fatal_exit;

// Read each time is_alive is sent, so a test can make the helicopter dead after its messages are
// already queued.
int32_t alive_answer = 1;
intptr_t answer_alive(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return alive_answer; }
// What the instructor's playing_sound method answers; tests flip it between requests to start and
// stop the instructor's speech.
int32_t tutor_speaking = 0;
intptr_t answer_speaking(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return tutor_speaking; }

class Voice : public objects_test::ObjectsFixture {
protected:
    // The order matters at the end: the helicopter must be in Vortak1 and the speech level set
    // before reset_pilot_messages, which fills the speakers' voices and helicopters from that
    // state.
    void SetUp() override {
        ObjectsFixture::SetUp();
        // Voices share one numbering, pilots first: 1 to 12 are pilot1 to pilot12, and 13 to 25
        // are cpg1 to cpg13. So n = 13 gives folder cpg1, the gunner's voice slot 0 starts with.
        for (int n = 1; n <= 25; ++n) {
            const std::string folder = n <= 12 ? "pilot" + std::to_string(n) : "cpg" + std::to_string(n - 12);
            sound_folders.voices[n] = fileio_new_path(("wavs\\" + folder).c_str(), root_);
        }
        sound_folders.tower = fileio_new_path("wavs\\tower", root_);
        sound_folders.ally_heli = fileio_new_path("wavs\\allyheli", root_);
        sound_folders.apr = fileio_new_path("wavs\\apr", root_);
        // 4000 samples at 22050 Hz is about 0.18 s of sound. The content is the same in each file,
        // because the tests tell samples apart by file name alone.
        const std::vector<int16_t> speech(4000, 1200);
        for (const char* path : {"wavs/pilot1/se.wav", "wavs/pilot1/eo.wav", "wavs/pilot1/tacp1.wav",
                                 "wavs/cpg1/cont.wav", "wavs/cpg1/marmc.wav", "wavs/cpg1/marmh.wav",
                                 "wavs/tower/trpull.wav", "wavs/tower/trland.wav", "wavs/allyheli/gtthit.wav",
                                 "wavs/fx/mayday.wav"})
            write(path, soundkit::encode_adpcm_wav(speech, 22050));
        heli_class_ = derive_class(class_a_mobile, "VoiceHeli");
        declare_method(heli_class_, "is_alive", 1, answer_alive);
        alive_answer = 1;
        heli_ = make(heli_class_);
        getsym("Vortak1")->value = make_object_value(heli_);
        placeholder_world = PlaceholderWorld{};
        radio_speech_level = 2;
        radio_master_volume = 1.0f;
        radio_messages_on = 1;
        tutorial_running = 0;
        tutor_object = 0;
        game_time = 1000;
        reset_pilot_messages(0);
    }
    void TearDown() override {
        // A lower radio level releases every cached voice sample: the next
        // test starts with empty caches (their handles die with the stage).
        radio_speech_level = 0;
        reset_pilot_messages(0);
        free_voice_messages();
        retired().push_back(heli_class_);
        ObjectsFixture::TearDown();
    }
    // Puts the arguments in the order the tests vary them. The types used here are 0 pilot, 1
    // gunner, 2 allied helicopter and 3 tower; a follow_up of -1 means no second message.
    void queue(int32_t message, int32_t type, int32_t slot = 0, int32_t subject = 0, int32_t follow_up = -1) {
        queue_voice_message(message, follow_up, type, slot, 8, subject);
    }
    // Lists message numbers from the front of the queue, highest priority first. A number is only
    // unique within a speaker type, so a 0 may be the pilot's, the gunner's or the tower's.
    std::vector<int32_t> messages() const {
        std::vector<int32_t> out;
        for (int i = 0; i < voice_queue_length(); ++i) out.push_back(voice_queue_entry(i)->message);
        return out;
    }
    // The sample the radio plays now ("" when silent).
    std::string playing() const {
        // The emitter may not exist, as after a flush, so it is checked before its sample is read.
        // The folder is cut off at the last slash of either kind, which leaves names such as
        // "se.wav".
        ObjectSound* radio = voice_radio_emitter();
        if (radio == nullptr || !is_radio_playing()) return "";
        const char* name = sstage_sample_name(radio->sample);
        std::string s = name != nullptr ? name : "";
        const size_t slash = s.find_last_of("\\/");
        return slash == std::string::npos ? s : s.substr(slash + 1);
    }
    // Ends the sound on each channel of the audio double, then lets the sound stage and the object
    // sounds notice it. Without this the radio stays busy and the next update starts nothing.
    void finish_radio() {
        for (int c = 0; c < SSTAGE_CHANNELS; ++c) audio_double_finish(c);
        sstage_update_replay();
        update_object_sounds();
    }
    ClassRecord* heli_class_ = nullptr;
    int32_t heli_ = 0;
};

TEST_F(Voice, QueueRules) {
    struct Case {
        const char* what;
        int32_t level;
        int32_t network;
        std::vector<std::pair<int32_t, int32_t>> requests;  // (type, message), slot 0
        std::vector<int32_t> waiting;
    };
    // Each row starts from an empty queue. In the last row the two zeros in {0, 14, 0} belong to
    // different speakers, the gunner and the tower, with message 14 of type 4 sorted between them.
    const Case cases[] = {
        {"level 1 refuses a non-essential message", 1, 0, {{1, 0}}, {}},
        {"level 1 queues an essential one", 1, 0, {{0, 0}}, {0}},
        {"level 0 refuses everything", 0, 0, {{0, 0}}, {}},
        {"network-off rows refused in a network game", 2, 1, {{0, 2}, {0, 0}}, {0}},
        {"network-off rows queued outside one", 2, 0, {{0, 2}}, {2}},
        {"a same-priority request replaces the speaker's", 2, 0, {{0, 0}, {0, 1}}, {1}},
        {"a lower one is refused", 2, 0, {{0, 0}, {0, 65}}, {0}},
        {"a higher one replaces", 2, 0, {{0, 65}, {0, 0}}, {0}},
        {"other speakers sort by priority", 2, 0, {{1, 0}, {3, 0}, {4, 14}}, {0, 14, 0}},
    };
    for (const Case& c : cases) {
        // Clears what the previous row left waiting; otherwise the message kept by the second row
        // would show up in the third, which expects none.
        reset_pilot_messages(0);
        radio_speech_level = c.level;
        network_game_flag = c.network;
        for (const auto& [type, message] : c.requests) queue(message, type);
        EXPECT_EQ(messages(), c.waiting) << c.what;
        // The fixture does not reset this flag, so a value left at 1 would reach the next test.
        network_game_flag = 0;
    }
}

// Two waiting messages may not share a subject: the higher priority number wins, here 71 over 15,
// even though the requests come from different slots. The four later requests must leave the queue
// as it was.
TEST_F(Voice, SubjectRuleAndBadNumbersIgnored) {
    queue(0, 1, 0, 77);                    // priority 15 about object 77
    queue(25, 1, 1, 77);                   // 71 about the same object: takes its place
    EXPECT_EQ(messages(), std::vector<int32_t>{25});
    EXPECT_EQ(voice_queue_entry(0)->slot, 1);
    queue(1, 1, 2, 77);                    // lower about the same subject: refused
    queue(200, 0);                          // outside the table
    queue(0, 0, 6);                          // a pilot slot outside 0..5
    queue(0, 1, -1);
    EXPECT_EQ(messages(), std::vector<int32_t>{25});
}

// The limit of 30 is applied by the update and not by the request, so the queue may hold 31
// entries for a while.
TEST_F(Voice, ThirtyOneWaitingLoseTheLowest) {
    queue(0, 3);
    update_voice_messages();  // the tower speaks: the radio is busy
    ASSERT_EQ(playing(), "trpull.wav");
    queue(35, 2, 40);  // allied helicopters by number, the lowest priority first
    // Each helicopter number is a separate speaker, so these equal priorities do not replace one
    // another: 1 + 30 requests give 31 entries, with message 35 last at index 30.
    for (int32_t helicopter = 0; helicopter < 30; ++helicopter) queue(1, 2, helicopter);
    ASSERT_EQ(voice_queue_length(), 31);
    EXPECT_EQ(voice_queue_entry(30)->message, 35);
    // The tower still holds the radio, so nothing is taken to be played; the entry that goes is
    // the one trimmed from the low end.
    update_voice_messages();
    EXPECT_EQ(voice_queue_length(), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(voice_queue_entry(i)->message, 1);
}

// Queued at time 1000, the message still waits at 1049 and plays at 1050, so the delay ends when
// exactly 50 cs have passed.
TEST_F(Voice, DelayedRowsWaitFiftyCentiseconds) {
    queue(48, 0);
    update_voice_messages();
    EXPECT_EQ(playing(), "");
    EXPECT_EQ(voice_queue_length(), 1);
    game_time += 49;
    update_voice_messages();
    EXPECT_EQ(voice_queue_length(), 1);
    game_time += 1;
    update_voice_messages();
    EXPECT_EQ(voice_queue_length(), 0);
    EXPECT_EQ(playing(), "tacp1.wav");
}

TEST_F(Voice, RepeatBlockRefusesUntilItRunsOut) {
    queue(11, 2);  // allied: blocked for 20000 cs once played
    update_voice_messages();
    EXPECT_EQ(voice_played_length(), 1);
    finish_radio();
    // Played at 1000, the message is still blocked at 20999. At 21001 the update drops it from the
    // played list, and the same request is accepted again.
    game_time += 19999;
    update_voice_messages();
    queue(11, 2);
    EXPECT_EQ(voice_queue_length(), 0);
    game_time += 2;
    update_voice_messages();
    EXPECT_EQ(voice_played_length(), 0);
    queue(11, 2);
    EXPECT_EQ(voice_queue_length(), 1);
}

// A follow-up belongs to the message that is playing and not to the queue, so the pilot's request
// cannot get in between even though it is already waiting when the first sample ends.
TEST_F(Voice, FollowUpPlaysBeforeTheQueue) {
    queue(0, 3, 0, 0, 1);  // the tower's "pull" with "land" to follow
    update_voice_messages();
    EXPECT_EQ(playing(), "trpull.wav");
    queue(0, 0);  // the pilot waits behind the follow-up
    finish_radio();
    update_voice_messages();
    EXPECT_EQ(playing(), "trland.wav");
    EXPECT_EQ(voice_queue_length(), 1);
    finish_radio();
    update_voice_messages();
    EXPECT_EQ(playing(), "se.wav");
}

TEST_F(Voice, OneMessageAtATimeAndOldOnesDropped) {
    queue(0, 0);
    queue(0, 3);
    update_voice_messages();
    EXPECT_EQ(playing(), "se.wav");
    EXPECT_EQ(voice_queue_length(), 1);
    update_voice_messages();  // the radio is busy
    EXPECT_EQ(playing(), "se.wav");
    // The tower's message was queued at 1000 and is now 1001 cs old. The pilot's sample has not
    // been finished, so the message leaves by age and not by being played.
    game_time += 1001;  // beyond the tower's lifetime
    update_voice_messages();
    EXPECT_EQ(voice_queue_length(), 0);
}

TEST_F(Voice, DeadHelicoptersMessagesDropped) {
    queue(0, 0);
    queue(0, 1, 0);
    // The helicopter dies only after both requests, so it is the update that has to notice and
    // drop them.
    alive_answer = 0;
    update_voice_messages();
    EXPECT_EQ(playing(), "");
    EXPECT_EQ(voice_queue_length(), 0);
}

// Only a Vortak carries its gunner's state: another helicopter's gunner
// always speaks.
TEST_F(Voice, AGunnerWithoutAStateSpeaks) {
    queue(36, 1);
    update_voice_messages();
    EXPECT_EQ(playing(), "marmh.wav");
}

// A mission resets the voices before its world file makes the flight's
// helicopters: the crew speak once their helicopter exists.
TEST_F(Voice, CrewOfAHelicopterMadeAfterTheResetSpeak) {
    // An integer 0 in the symbol means there is no helicopter yet. No second reset follows once
    // the object is stored, so the speaker has to find its helicopter later, by the time the
    // message plays.
    getsym("Vortak1")->value = make_int_value(0);
    reset_pilot_messages(0);
    EXPECT_EQ(voice_speaker(0).helicopter, 0);
    getsym("Vortak1")->value = make_object_value(heli_);
    queue(36, 1);
    update_voice_messages();
    EXPECT_EQ(playing(), "marmh.wav");
    EXPECT_EQ(voice_speaker(0).helicopter, heli_);
}

// Both the request and the update look at the instructor: a request made while he speaks is
// refused, and a message already waiting is held back when he starts again. A running tutorial
// alone silences nobody.
TEST_F(Voice, SwitchAndInstructorSilenceRequests) {
    radio_messages_on = 0;
    queue(0, 0);
    EXPECT_EQ(voice_queue_length(), 0);
    radio_messages_on = 1;
    ClassRecord* tutor_class = derive_class(class_a_world, "VoiceTutor");
    declare_method(tutor_class, "playing_sound", 1, answer_speaking);
    tutor_object = make(tutor_class);
    tutorial_running = 1;
    tutor_speaking = 1;
    queue(0, 0);
    EXPECT_EQ(voice_queue_length(), 0);
    tutor_speaking = 0;
    queue(0, 0);
    EXPECT_EQ(voice_queue_length(), 1);
    tutor_speaking = 1;
    update_voice_messages();
    EXPECT_EQ(playing(), "");
    tutorial_running = 0;
    retired().push_back(tutor_class);
}

TEST_F(Voice, ResetGivesTheVoicesAndReleasesChangedOnes) {
    EXPECT_EQ(voice_speaker(0).pilot_voice, 1);
    EXPECT_EQ(voice_speaker(0).copilot_voice, 13);
    EXPECT_EQ(voice_speaker(0).helicopter, heli_);
    EXPECT_EQ(voice_speaker(2).pilot_voice, 7);
    EXPECT_EQ(voice_speaker(5).copilot_voice, 18);
    EXPECT_EQ(voice_speaker(1).helicopter, 0);
    queue(0, 0);
    update_voice_messages();
    ASSERT_EQ(playing(), "se.wav");
    finish_radio();
    // The counter runs on across resets, so the checks compare it with this starting value. Only
    // the pilot's se.wav has been loaded, which is why changing the gunner's voice releases
    // nothing and the lower level releases exactly one.
    const int32_t before = voice_samples_released();
    reset_pilot_messages(0);  // same voices, same level: kept
    EXPECT_EQ(voice_samples_released(), before);
    tutorial_running = 1;
    reset_pilot_messages(0);  // slot 0's gunner becomes 25; its pilot stays
    EXPECT_EQ(voice_speaker(0).copilot_voice, 25);
    EXPECT_EQ(voice_samples_released(), before);
    tutorial_running = 0;
    radio_speech_level = 1;  // a lower level releases all
    reset_pilot_messages(0);
    EXPECT_EQ(voice_samples_released(), before + 1);
    // With an argument of 1 the reset takes voices and helicopter from crew_assignments; with 0 it
    // gives the default voices. The entry is cleared at the end because the table is global.
    crew_assignments[0] = {4, 20, heli_};
    reset_pilot_messages(1);
    EXPECT_EQ(voice_speaker(0).pilot_voice, 4);
    EXPECT_EQ(voice_speaker(0).copilot_voice, 20);
    crew_assignments[0] = {};
}

// The name arrives in eight bytes, zero-padded when shorter, and is looked up under wavs/fx
// without its extension. A name with path characters plays nothing.
TEST_F(Voice, NetworkSampleQueuedByItsPlainName) {
    const uint8_t good[8] = {'m', 'a', 'y', 'd', 'a', 'y', 0, 0};
    play_net_radio_sample(good);
    EXPECT_EQ(playing(), "mayday.wav");
    finish_radio();
    const uint8_t full[8] = {'.', '.', '/', 'x', 'x', 'x', 'x', 'x'};  // not a plain name
    play_net_radio_sample(full);
    EXPECT_EQ(playing(), "");
}

TEST_F(Voice, FlushEmptiesAndStopsTheRadio) {
    queue(0, 0);
    queue(0, 3);
    update_voice_messages();
    flush_voice_messages();
    EXPECT_EQ(voice_queue_length(), 0);
    EXPECT_EQ(voice_played_length(), 0);
    EXPECT_EQ(voice_radio_emitter(), nullptr);
    EXPECT_EQ(is_radio_playing(), 0);
}

using VoiceDeath = Voice;

// EXPECT_EXIT runs its statement in a child process, so the crew and voices changed by speak_with
// do not reach the tests that follow.
TEST_F(VoiceDeath, OutOfRangeSpeakersAreFatal) {
    EXPECT_EXIT(queue_voice_message(0, -1, 5, 0, 8, 0), fatal_exit, "get_message_priority:Incorrect speaker type <5>");
    EXPECT_EXIT(queue_voice_message(0, -1, -1, 0, 8, 0), fatal_exit, "get_message_priority:Incorrect speaker type <-1>");
    EXPECT_EXIT(add_message_to_chain(0, 7, 0), fatal_exit, "add_message_to_chain:Incorrect speaker type <7>");
    // Skips the queue and calls add_message_to_chain directly, after a reset has copied the chosen
    // voices into slot 1.
    auto speak_with = [this](SpeakerSlot slot, int32_t type) {
        crew_assignments[1] = slot;
        reset_pilot_messages(1);
        add_message_to_chain(0, type, 1);
    };
    // A pilot voice ends at 12 and a gunner voice starts at 13, so 13 fails as a pilot and 12 as a
    // gunner. 25 is refused here too, although a tutorial reset gives it to slot 0.
    EXPECT_EXIT(speak_with({13, 13, heli_}, 0), fatal_exit, "Msg <0> for out of range pilot <13>");
    EXPECT_EXIT(speak_with({1, 25, heli_}, 1), fatal_exit, "Msg <0> for out of range cpg <25>");
    EXPECT_EXIT(speak_with({1, 12, heli_}, 1), fatal_exit, "Msg <0> for out of range cpg <12>");
}

}  // namespace
