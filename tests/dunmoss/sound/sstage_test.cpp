// The sound stage on the recording double of the sound layer: channel
// scheduling, priorities, instance and handle reuse, deferred frees,
// attenuation, owner flags and what reaches the mixer.
#include "dunmoss/sound/sstage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage_local.h"
#include "platform/audio_double.h"
#include "platform/wav.h"
#include "support/files.h"
#include "tools/soundkit/adpcm_encode.h"

namespace {

using test_files::TempDir;

// Runs the sound stage on a double whose channels the tests finish by hand. sstage_make_inst
// leaves an instance pending; sstage_play_inst starts it at once if one of the eight channels is
// free, and otherwise sstage_update_replay settles it by priority. That update also releases
// finished instances and channels of killed ones, and carries out deferred frees, so most effects
// are checked after calling it. The state lives in the global sstage, which is why the fixture
// resets it before and after each test. ONCE and LOOP are the loop arguments used throughout.
constexpr int ONCE = 0, LOOP = -1;

class SstageTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        setup_symbols();
        audio_double_reset();
        sstage_reset();
        ASSERT_FALSE(dir_.path().empty());
        // Stored as BOOM.WAV and opened below as fx\boom.wav, so the lookup has to ignore case and
        // accept a backslash.
        test_files::write_file(dir_.path() / "fx" / "BOOM.WAV",
                               soundkit::encode_adpcm_wav(std::vector<int16_t>(2000, 1000), 22050));
        // Plain 16-bit PCM, for the tests that open files without the ADPCM decoder.
        const std::vector<int16_t> voice(800, 500);
        const std::vector<uint8_t> wav = wav_make_pcm16(voice.data(), voice.size(), 1, 11025);
        test_files::write_file(dir_.path() / "speech.wav", std::string(wav.begin(), wav.end()));
        root_ = fileio_new_root(dir_.path().c_str(), nullptr);
        FilePath* path = fileio_new_path("", root_);
        ASSERT_EQ(sstage_init(), 1);
        ASSERT_EQ(sstage_open(), 1);
        ASSERT_EQ(sstage_set_sample_dir(path), 1);
        fileio_free_path(path);
        sample_ = sstage_open_decode_file("fx\\boom.wav", 16);
        ASSERT_GT(sample_, 0);
    }
    // The stage is closed before its state is reset, and the file root goes last because the
    // sample directory was built on it.
    void TearDown() override {
        sstage_close();
        sstage_reset();
        fileio_free_root(root_);
    }
    // A non-positional instance of the test sample.
    int make(int priority, int loop = ONCE, int flags = SSTAGE_NON_POSITIONAL) {
        return sstage_make_inst(sample_, flags, 0, 1.0f, nullptr, priority, loop);
    }
    // Coordinates are in 1/1024 m. With the default flags of 0 the instance is positional, so
    // distance affects its volume and priority.
    int make_at(int32_t x, int32_t y, int32_t z, int priority, int flags = 0, int32_t owner = 0) {
        const int32_t position[3] = {x, y, z};
        return sstage_make_inst(sample_, flags, owner, 1.0f, position, priority, ONCE);
    }
    // Only for a live number: it dereferences the record without a check.
    const sSound_instance& inst(int number) { return *sstage.instances.records[number]; }
    // Tells a released instance (-2) from a live one that has no channel (-1).
    int channel_of(int number) { return sstage_inst_exists(number) ? inst(number).channel : -2; }
    // Fills all eight channels with playing instances of these priorities.
    std::vector<int> fill(const std::vector<int>& priorities, int loop = ONCE) {
        std::vector<int> numbers;
        for (int p : priorities) {
            numbers.push_back(make(p, loop));
            // Channels are handed out from 0 upwards when all are free, so the tests take
            // playing[k] to be on channel k.
            EXPECT_EQ(sstage_play_inst(numbers.back()), numbers.back());
        }
        return numbers;
    }

    TempDir dir_{"sstage"};
    FileRoot* root_ = nullptr;
    int sample_ = 0;
};

TEST_F(SstageTest, EightPlayTheNinthWaitsAndIsDroppedUnlessLooping) {
    for (int loop : {ONCE, LOOP}) {
        SCOPED_TRACE(loop);
        const std::vector<int> playing = fill({5, 5, 5, 5, 5, 5, 5, 5});
        const int ninth = make(5, loop);
        EXPECT_EQ(sstage_play_inst(ninth), 0) << "no free channel";
        EXPECT_TRUE(sstage_inst_exists(ninth));
        // The ninth ties with the others at priority 5 and so cannot evict any of them; only its
        // loop argument decides whether it survives this update.
        sstage_update_replay();
        EXPECT_EQ(sstage_inst_exists(ninth), loop == LOOP) << "a one-shot is dropped, a loop waits";
        audio_double_finish(3);
        sstage_update_replay();
        EXPECT_FALSE(sstage_inst_exists(playing[3])) << "finished instances are released";
        if (loop == LOOP) {
            EXPECT_EQ(channel_of(ninth), 3) << "the waiting loop takes the freed channel";
        }
        for (int n : playing) sstage_kill_inst(n);
        sstage_kill_inst(ninth);
        // Killed instances keep their channels until an update, so the second round would
        // otherwise find none free.
        sstage_update_replay();
    }
}

TEST_F(SstageTest, PendingTakesAChannelOnlyFromAStrictlyLowerPriority) {
    struct Case {
        const char* what;
        std::vector<int> playing;
        int priority;
        int loop_playing;
        int expected_slot;  // -1: no channel (the newcomer is dropped)
    };
    // In the second case the newcomer's 4 beats both the 2 in slot 2 and the 3 in slot 4, and the
    // lowest one goes. In the third, slots 1 and 5 both hold priority 1 and slot 1 is taken.
    const Case cases[] = {
        {"tie keeps the channel", {5, 5, 5, 5, 5, 5, 5, 5}, 5, ONCE, -1},
        {"lowest is evicted", {5, 6, 2, 7, 3, 5, 5, 5}, 4, ONCE, 2},
        {"lower slot on equal lowest", {5, 1, 5, 5, 5, 1, 5, 5}, 9, ONCE, 1},
        {"higher everywhere", {8, 8, 8, 8, 8, 8, 8, 8}, 3, ONCE, -1},
        {"evicted loop waits again", {5, 5, 5, 0, 5, 5, 5, 5}, 6, LOOP, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> playing = fill(c.playing, c.loop_playing);
        // The counters run on from case to case, so only the difference counts.
        int plays_before[8];
        for (int ch = 0; ch < 8; ++ch) plays_before[ch] = audio_double_channel(ch).plays;
        const int newcomer = make(c.priority);
        // The newcomer was never passed to sstage_play_inst; being pending is enough for the
        // update to start it.
        sstage_update_replay();
        // The newcomer is a one-shot, so without a channel it is released and reads as -2.
        EXPECT_EQ(channel_of(newcomer), c.expected_slot == -1 ? -2 : c.expected_slot);
        if (c.expected_slot >= 0) {
            const int evicted = playing[c.expected_slot];
            // An evicted one-shot is gone for good, while a loop returns to the pending list
            // without a channel.
            EXPECT_EQ(sstage_inst_exists(evicted), c.loop_playing == LOOP);
            if (c.loop_playing == LOOP) {
                EXPECT_EQ(inst(evicted).channel, -1);
                EXPECT_EQ(inst(evicted).playing, 0);
                EXPECT_TRUE(list_contains(evicted, sstage.pending));
            }
            EXPECT_EQ(audio_double_channel(c.expected_slot).plays, plays_before[c.expected_slot] + 1)
                << "flushed and started again";
        }
        for (int n : playing) sstage_kill_inst(n);
        sstage_kill_inst(newcomer);
        // Ends whatever still sounds, so that the update leaves eight free channels for the next
        // case.
        for (int ch = 0; ch < 8; ++ch) audio_double_finish(ch);
        sstage_update_replay();
    }
}

// The priority 6 shot first evicts the loop of priority 1 from channel 7. Once the shot has
// finished, a single update both releases it and restarts the waiting loop there.
TEST_F(SstageTest, EvictedLoopWinsItsChannelBack) {
    const std::vector<int> playing = fill({5, 5, 5, 5, 5, 5, 5, 1}, LOOP);
    const int shot = make(6);
    sstage_update_replay();
    ASSERT_EQ(channel_of(shot), 7);
    audio_double_finish(7);
    sstage_update_replay();
    EXPECT_EQ(channel_of(playing[7]), 7);
}

// The limit is on live instances, not on playing ones: none of these is started. Valid numbers run
// from 1 to 63, which leaves 0 to mean failure.
TEST_F(SstageTest, InstanceNumbersComeBackFirstInFirstOut) {
    std::vector<int> numbers;
    for (int i = 0; i < 63; ++i) numbers.push_back(make(1));
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), 63);
    EXPECT_EQ(make(1), 0) << "the 64th live instance";
    for (int n : numbers) sstage_kill_inst(n);
    // Number 0 names no instance, and killing it must not put a 0 on the free list; the next
    // number handed out is 1.
    sstage_kill_inst(0);
    // Released 1..63 in order: the free list hands them out in that order.
    EXPECT_EQ(make(1), 1);
    sstage_kill_inst(1);
    // With 2..63 free before it, 1 comes back only after all of them.
    for (int expected = 2; expected <= 63; ++expected) EXPECT_EQ(make(1), expected);
    EXPECT_EQ(make(1), 1);
}

TEST_F(SstageTest, SampleHandlesAreFreedAfterTheirLastInstance) {
    const int a = make(5), b = make(5);
    sstage_play_inst(a);
    sstage_play_inst(b);
    // A result of 1 means that the free is scheduled. The sample stays as long as an instance uses
    // it, and the update after the last one finishes removes it together with its wave.
    EXPECT_EQ(sstage_free_handle(sample_), 1);
    EXPECT_EQ(sstage_free_handle(sample_), 0) << "already scheduled";
    EXPECT_EQ(sstage_free_handle(1999), 0) << "invalid handle";
    sstage_update_replay();
    EXPECT_NE(sstage.samples.find(sample_), nullptr);
    audio_double_finish(0);
    sstage_update_replay();
    EXPECT_NE(sstage.samples.find(sample_), nullptr) << "one instance still plays it";
    audio_double_finish(1);
    sstage_update_replay();
    EXPECT_EQ(sstage.samples.find(sample_), nullptr);
    EXPECT_EQ(audio_double_wave_count(), 0) << "the wave went with it";
    // The freed handle goes to the back of the free list.
    EXPECT_EQ(sstage_open_decode_file("fx\\boom.wav", 16), 2);
}

// Between start and end the volume falls in a straight line: at 60 m it is (110 - 60) / (110 - 10)
// = 0.5, and a base priority of 8 falls with it to 4. Bases 9 and 12 both give a priority of 9
// whatever the distance, although their volume still fades. A non-positional instance ignores
// distance for both values.
TEST_F(SstageTest, EffectivePriorityAndVolumeByDistance) {
    struct Case {
        const char* what;
        int32_t x;  // 1/1024 m, along one axis
        int base;
        int flags;
        int priority;
        float volume;
    };
    // Set before any instance is made, because an instance takes the default distances when it is
    // created.
    sstage_set_default_attenuation(10 * 1024, 110 * 1024);  // 10 m to 110 m
    const Case cases[] = {
        {"below start", 5 * 1024, 8, 0, 8, 1.0f},
        {"half way", 60 * 1024, 8, 0, 4, 0.5f},
        {"fixed priority half way", 60 * 1024, 9, 0, 9, 0.5f},
        {"fixed priority beyond end", 500 * 1024, 12, 0, 9, 0.0f},
        {"beyond end", 500 * 1024, 8, 0, 0, 0.0f},
        {"non-positional far away", 500 * 1024, 8, SSTAGE_NON_POSITIONAL, 8, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = make_at(c.x, 0, 0, c.base, c.flags);
        EXPECT_EQ(inst(n).priority, c.priority);
        EXPECT_FLOAT_EQ(inst(n).effective_volume, c.volume);
        sstage_kill_inst(n);
    }
}

// The largest magnitude plus a quarter of each of the other two: 8 + 4 / 4 + 2 / 4 = 9.5, where
// the true length is about 9.17. The sign of a component does not matter.
TEST_F(SstageTest, ApproximateLengthUsesTheLargestComponent) {
    const float v[3] = {-4.0f, 8.0f, 2.0f};
    EXPECT_FLOAT_EQ(sstage_approx_length(v), 8.0f + 1.0f + 0.5f);
}

TEST_F(SstageTest, OwnerFlagsMuteByListener) {
    struct Case {
        int flags;
        int32_t listener;
        bool heard;
    };
    // The instances below belong to owner 7. One flag lets only that listener hear them, the other
    // everyone except that listener, and without either flag the owner plays no part.
    const Case cases[] = {{SSTAGE_OWNER_ONLY, 7, true},  {SSTAGE_OWNER_ONLY, 8, false},
                          {SSTAGE_NOT_OWNER, 7, false},  {SSTAGE_NOT_OWNER, 8, true},
                          {0, 7, true}};
    const int32_t origin[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " listener " << c.listener);
        // The listener comes first, because the volume is read right after creation with no update
        // in between.
        sstage_set_listener(c.listener, origin, nullptr, nullptr, nullptr);
        const int n = make_at(0, 0, 0, 5, c.flags | SSTAGE_NON_POSITIONAL, 7);
        EXPECT_EQ(inst(n).effective_volume > 0.0f, c.heard);
        sstage_kill_inst(n);
    }
}

// Arguments are in 1/1024 m. The setter for one instance drops the fraction, so 1536 becomes 1 m
// and 11240 becomes 10 m, while the default setter keeps it and 1536 becomes 1.5 m.
TEST_F(SstageTest, AttenuationDistancesInMetres) {
    const int n = make(5);
    EXPECT_NE(sstage_sound_attenuation_shape(n, 1536, 10 * 1024 + 1000), 0);
    EXPECT_FLOAT_EQ(inst(n).attenuation_start, 1.0f);
    EXPECT_FLOAT_EQ(inst(n).attenuation_end, 10.0f);
    // Number 62 is not a live instance here, hence the 0.
    EXPECT_EQ(sstage_sound_attenuation_shape(62, 1, 2), 0);
    sstage_set_default_attenuation(1536, 2048);
    const int m = make(5);
    EXPECT_FLOAT_EQ(inst(m).attenuation_start, 1.5f);
    EXPECT_FLOAT_EQ(inst(m).attenuation_end, 2.0f);
}

TEST_F(SstageTest, WhatReachesTheMixer) {
    const int32_t listener[3] = {1024, 0, 0};
    const int32_t velocity[3] = {0, 1024, 0};  // 1/1024 m per cs: 100 m/s on y
    sstage_set_listener(1, listener, nullptr, nullptr, velocity);
    sstage_set_default_attenuation(0, 100 * 1024);
    // The listener stands 1 m along x, so the extra 1024 leaves an offset of exactly 50 m.
    const int positional = make_at(1024 + 50 * 1024, 20 * 1024, 10 * 1024, 5);
    ASSERT_EQ(sstage_play_inst(positional), positional);
    const AudioDoubleChannel& ch = audio_double_channel(0);
    EXPECT_TRUE(ch.positional);
    // Offset (50, 20, 10) m over the 100 m end, y and z swapped.
    EXPECT_FLOAT_EQ(ch.position[0], 0.5f);
    EXPECT_FLOAT_EQ(ch.position[1], 0.1f);
    EXPECT_FLOAT_EQ(ch.position[2], 0.2f);
    // Source at rest, listener moving: relative velocity -100 m/s on engine y.
    EXPECT_FLOAT_EQ(ch.velocity[2], -100.0f);
    // Distance 50 + (20 + 10) / 4 = 57.5 m of 100: volume 0.425.
    EXPECT_EQ(ch.volume, static_cast<int>(0.425f * 32767));
    // Starting an instance resets the frequency of its channel once.
    EXPECT_EQ(ch.frequency_resets, 1);

    const int flat = make(5);
    ASSERT_EQ(sstage_play_inst(flat), flat);
    const AudioDoubleChannel& ch1 = audio_double_channel(1);
    EXPECT_FALSE(ch1.positional);
    EXPECT_EQ(ch1.position[0], 0.0f);
    // Distance and the listener's motion have no effect on a non-positional instance, so it plays
    // at full scale.
    EXPECT_EQ(ch1.volume, 32767);
}

TEST_F(SstageTest, VolumeGoesOutOnlyWhenItChanges) {
    const int n = make(5);
    sstage_play_inst(n);
    const int calls = audio_double_channel(0).volume_calls;
    sstage_update_replay();
    EXPECT_EQ(audio_double_channel(0).volume_calls, calls);
    EXPECT_FLOAT_EQ(sstage_set_master_volume(1.5f), 1.0f) << "refused, current value returned";
    EXPECT_FLOAT_EQ(sstage_set_master_volume(-0.5f), 1.0f);
    // The result is the value before the call, so an accepted 0.5 returns 1.0 just as the two
    // refused values did.
    EXPECT_FLOAT_EQ(sstage_set_master_volume(0.5f), 1.0f);
    EXPECT_EQ(audio_double_channel(0).volume_calls, calls) << "not before the next update";
    sstage_update_replay();
    // 0.5 * 32767 is 16383.5, and the fraction is cut off.
    EXPECT_EQ(audio_double_channel(0).volume, 16383);
    // Negative zero compares equal to zero and passes the range check. The 1.01 after it is
    // refused and leaves the volume at 0.
    EXPECT_EQ(sstage_set_inst_volume(n, -0.0f), 1);
    EXPECT_EQ(sstage_set_inst_volume(n, 1.01f), 0);
    sstage_update_replay();
    EXPECT_EQ(audio_double_channel(0).volume, 0);
}

// The number is released at once but the channel only at the update, so for a while the slot is
// silent and still taken.
TEST_F(SstageTest, KilledInstanceHoldsItsChannelUntilTheNextUpdate) {
    const std::vector<int> playing = fill({5, 5, 5, 5, 5, 5, 5, 5});
    EXPECT_EQ(sstage_kill_inst(playing[2]), 1);
    EXPECT_FALSE(sstage_inst_exists(playing[2]));
    EXPECT_FALSE(audio_double_channel(2).playing) << "flushed";
    const int next = make(5);
    EXPECT_EQ(sstage_play_inst(next), 0) << "the slot reads as taken";
    const int loop = make(5, LOOP);
    // Both pending instances have priority 5 and one channel comes free. The loop was made last
    // and is served first; the one-shot then finds nothing and is dropped.
    sstage_update_replay();
    EXPECT_EQ(channel_of(loop), 2) << "newest pending first";
    EXPECT_FALSE(sstage_inst_exists(next));
    // A second kill finds no instance. Released numbers queue up behind the unused ones, so this
    // one has not been given out again.
    EXPECT_EQ(sstage_kill_inst(playing[2]), 0);
}

TEST_F(SstageTest, RefusedStartsDoNotUseUpInstances) {
    audio_double_fail_play(true);
    // 200 rounds are more than three times the 63 instance numbers, so a number lost in each round
    // would soon make sstage_make_inst return 0.
    for (int i = 0; i < 200; ++i) {
        const int n = make(5);
        ASSERT_NE(n, 0) << "round " << i;
        EXPECT_EQ(sstage_play_inst(n), 0);
        EXPECT_TRUE(sstage_inst_exists(n)) << "still pending";
        sstage_update_replay();
        EXPECT_FALSE(sstage_inst_exists(n)) << "released when the update cannot start it either";
    }
    char text[SSTAGE_MESSAGE_SIZE];
    EXPECT_GT(sstage_last_message(text, sizeof text), 0);
    // rfind with position 0 matches only at the start, so this compares just the prefix of the
    // message.
    EXPECT_EQ(std::string(text).rfind("Dunmoss\\Sstage\\Sstage ", 0), 0u) << text;
    audio_double_fail_play(false);
    const int n = make(5);
    sstage_update_replay();
    // Channel 0 is still free after all the refused starts, so they did not use up channels
    // either.
    EXPECT_EQ(channel_of(n), 0);
}

TEST_F(SstageTest, SamplesByFileAndTheirNames) {
    const int speech = sstage_open_file_flag16("SPEECH.WAV");
    ASSERT_GT(speech, 0);
    EXPECT_EQ(sstage.samples.find(speech)->open_mode, SSTAGE_OPEN_FLAG16);
    EXPECT_EQ(audio_double_wave(sstage.samples.find(speech)->wave)->rate, 11025);
    // The sample was opened as fx\boom.wav: the directory is dropped, and the spelling is that of
    // the call, not of the file on disk.
    EXPECT_STREQ(sstage_sample_name(sample_), "boom.wav");
    EXPECT_EQ(sstage_sample_name(1234), nullptr);
    char text[SSTAGE_MESSAGE_SIZE];
    struct Case {
        // The lambdas below capture nothing, so they convert to plain function pointers.
        int (*open)();
        const char* message;
    };
    // In order: a missing file, a PCM file where ADPCM is required, an output size other than 16
    // bits, and a handle that was never given out.
    const Case cases[] = {
        {[] { return sstage_open_file_flag1("missing.wav"); }, "Failed to open sample file missing.wav"},
        {[] { return sstage_open_decode_file("speech.wav", 16); }, "Failed to open/decode sample file speech.wav"},
        {[] { return sstage_open_decode_file("fx\\boom.wav", 8); },
         "Failed to open/decode sample file fx\\boom.wav"},
        {[] { return sstage_make_inst(77, 0, 0, 1.0f, nullptr, 5, 0); },
         "Attempted to create instance with non-existant Sound handle 77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The result rises with each new message, which shows that the text belongs to this call
        // and is not left over from an earlier one.
        const int before = sstage_last_message(text, sizeof text);
        EXPECT_EQ(c.open(), 0);
        EXPECT_GT(sstage_last_message(text, sizeof text), before);
        EXPECT_STREQ(text, c.message);
    }
}

TEST_F(SstageTest, ListenerVectorsReachTheMixerSwapped) {
    const int32_t position[3] = {0, 0, 0};
    const int32_t front[3] = {4096, 0, 0};
    const int32_t up[3] = {0, 4096, 0};
    // A front vector without an up vector is ignored, so the mixer's front still points along y
    // instead of x.
    sstage_set_listener(3, position, front, nullptr, nullptr);
    float f[3], u[3];
    audio_double_listener(f, u);
    EXPECT_FLOAT_EQ(f[1], 1.0f) << "the default stays without both vectors";
    sstage_set_listener(3, position, front, up, nullptr);
    // 4096 stands for 1.0 in these vectors. x stays x, while the up vector's y arrives as the
    // mixer's z.
    audio_double_listener(f, u);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(u[2], 1.0f);
    EXPECT_FLOAT_EQ(u[1], 0.0f);
}

// The value of each function's symbol carries its call code, so renumbering either function fails
// here.
TEST_F(SstageTest, CallCodesAreBound) {
    EXPECT_EQ(value_payload(getsym("sstage_kill_inst")->value), 9);
    EXPECT_EQ(value_payload(getsym("sstage_open_file_replay")->value), 1);
}

// Stands outside the fixture, whose SetUp requires a working device, and so prepares the
// allocator, the double and the stage itself.
TEST(SstageOff, WithoutADeviceEverythingIsSilent) {
    block_alloc_setup();
    audio_double_reset();
    sstage_reset();
    audio_double_set_device(false);
    EXPECT_EQ(sstage_init(), 0);
    EXPECT_EQ(sstage_open(), 0);
    EXPECT_EQ(sstage_open_decode_file("x.wav", 16), 0);
    EXPECT_EQ(sstage_make_inst(1, 0, 0, 1.0f, nullptr, 5, 0), 0);
    // Covers 0 as well as all 63 valid numbers.
    for (int n = 0; n < 64; ++n) EXPECT_EQ(sstage_inst_exists(n), 0);
    EXPECT_EQ(sstage_kill_inst(1), 0);
    EXPECT_EQ(sstage_get_direct_sound(), 0);
    // Nothing is checked afterwards; the update just has to get through without a device or
    // instances.
    sstage_update_replay();
    sstage_reset();
}

}  // namespace
