// Object sound emitters on the recording sound stage: one-shots, range
// gates, queues, game modes, volumes, the sample cache and letter 55.
#include "sim/objects/emitters.h"

#include "objects_fixture.h"

namespace {

using namespace objects_test;

// Exercises object sound emitters, list entries that each drive an instance on a recording sound
// stage. The start calls hand back an ObjectSound; frame() then advances the stage and after it
// the emitters, which make pending starts, move on through their queues and drop finished
// one-shots. finish() ends a sound on its mixer channel, so a test can reach the end of a sample
// without waiting for it. Game mode, effects level, master volume and the network flag are globals
// that tests set before the call or frame that reads them.
class EmitterTest : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        boom_ = get_sound_sample("boom.wav");
        loop_ = get_sound_sample("loop.wav");
        // A sample of 0 is the cache's failure value. A failed assertion here ends SetUp, and the
        // test body is then not run.
        ASSERT_GT(boom_, 0);
        ASSERT_GT(loop_, 0);
        viewer_ = make(stander_);
        set_viewer_object(viewer_);
    }
    int count() { return list_count(object_sound_list()); }
    // Both halves are needed: 0 means no instance, and a handle that is not 0 may name an instance
    // the stage has already dropped.
    bool live(const ObjectSound* s) { return s->instance != 0 && sstage_inst_exists(s->instance); }
    // Indexes the stage's records without a check, so call it only for a live emitter.
    const sSound_instance& inst(const ObjectSound* s) { return *sstage.instances.records[s->instance]; }
    // The stage's update, then the emitters'.
    void frame() {
        // The stage goes first so that the emitters see in the same frame which instances have
        // ended.
        sstage_update_replay();
        update_object_sounds();
    }
    void finish(const ObjectSound* s) {
        ASSERT_TRUE(live(s));
        // The sound must hold a channel by now, which is why callers run a frame first. A failed
        // assertion leaves only this helper, not the test.
        ASSERT_GE(inst(s).channel, 0);
        audio_double_finish(sstage.channels[inst(s).channel].mixer_channel);
        // Lets the stage notice the ended channel. The emitters are not updated here, so a test
        // calls update_object_sounds itself to see their reaction.
        sstage_update_replay();
    }
    int boom_ = 0, loop_ = 0;
    int32_t viewer_ = 0;
};

TEST_F(EmitterTest, OneShotIsFreedWhenItsSoundEnds) {
    const int32_t at[3] = {1024, 0, 0};
    ObjectSound* s = play_object_sound(0, boom_, 0, 1.0f, 3, at);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags & EMIT_ONE_SHOT, EMIT_ONE_SHOT);
    EXPECT_EQ(s->game_mode, 2);
    frame();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(inst(s).playing, 1);
    finish(s);
    update_object_sounds();
    EXPECT_EQ(count(), 0);
}

TEST_F(EmitterTest, RangeGateIsTestedOnlyWhileAStartIsPending) {
    // Owner 200 * 1024 away and range end 100 * 1024: the first frame finds the viewer too far off
    // and uses up the pending start. Moving the viewer to 150 * 1024 brings the distance down to
    // 50 * 1024, yet s stays silent.
    const int32_t far_owner = make(stander_, 200 * 1024, 0, 0);
    ObjectSound* s = new_ambient_sound(far_owner, loop_, 1.0f, 1024, 100 * 1024);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags, EMIT_LOOP | EMIT_START_PENDING);
    EXPECT_EQ(s->priority, 1);
    frame();
    EXPECT_EQ(s->instance, 0);
    base_data(viewer_)->x = 150 * 1024;  // now within range, but no start is pending
    frame();
    EXPECT_EQ(s->instance, 0);
    game_update = 1;  // a mode change makes the loop pending again
    frame();
    game_update = 2;
    frame();
    EXPECT_EQ(s->instance, 0);  // it was not playing, so nothing was pending

    // Same owner and range as s, but a new emitter brings its own pending start, so it plays at
    // the present distance of 50 * 1024.
    ObjectSound* near = new_ambient_sound(far_owner, loop_, 1.0f, 1024, 100 * 1024);
    frame();
    ASSERT_TRUE(live(near));
    // The emitter holds ranges with 1024 to the unit and the stage takes them as floats: 100 *
    // 1024 becomes 100.0.
    EXPECT_FLOAT_EQ(inst(near).attenuation_end, 100.0f);
    EXPECT_EQ(inst(near).loop, -1);
    // Exactly at the end is out of range.
    ObjectSound* edge = new_ambient_sound(far_owner, loop_, 1.0f, 1024, 50 * 1024);
    frame();
    EXPECT_EQ(edge->instance, 0);
}

TEST_F(EmitterTest, LoopSleepsInAnotherGameModeAndRestarts) {
    const int32_t owner = make(stander_, 1024, 0, 0);
    ObjectSound* s = set_object_sound(nullptr, owner, loop_, 0, 1.0f, 2, nullptr, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(live(s));
    // The emitter forgets its handle when it goes to sleep, so the old one is kept to check that
    // the instance has really left the stage.
    const int first = s->instance;
    game_update = 1;
    frame();
    EXPECT_EQ(s->instance, 0);
    EXPECT_FALSE(sstage_inst_exists(first));
    EXPECT_NE(s->flags & EMIT_START_PENDING, 0);
    // A further frame in the wrong mode must not use up the pending start, or the loop would stay
    // silent once mode 2 returns.
    frame();
    EXPECT_EQ(s->instance, 0);
    game_update = 2;
    frame();
    EXPECT_TRUE(live(s));
    EXPECT_EQ(s->flags & EMIT_START_PENDING, 0);
}

TEST_F(EmitterTest, QueuedSampleCutsALoop) {
    ObjectSound* s = set_object_sound(nullptr, 0, loop_, SSTAGE_NON_POSITIONAL, 1.0f, 2, nullptr, 1);
    ASSERT_TRUE(live(s));
    // With an existing emitter the call returns that same emitter and only adds to its queue;
    // sample, priority and volume stay as they were until the next update.
    EXPECT_EQ(queue_object_sound(s, 0, boom_, SSTAGE_NON_POSITIONAL, 0.5f, 5, nullptr, 0, 0), s);
    EXPECT_EQ(list_count(s->queue), 1);
    EXPECT_EQ(s->sample, loop_);
    frame();
    // A loop has no end to wait for, so the queued entry takes over at the next update and brings
    // its own loop setting, priority 5 and volume 0.5.
    EXPECT_EQ(s->sample, boom_);
    EXPECT_EQ(s->flags & EMIT_LOOP, 0);
    EXPECT_EQ(s->priority, 5);
    EXPECT_FLOAT_EQ(s->volume, 0.5f);
    ASSERT_TRUE(live(s));
    EXPECT_EQ(inst(s).sample, boom_);
    EXPECT_EQ(list_count(s->queue), 0);
}

TEST_F(EmitterTest, QueueingTheSameSampleNeedsForce) {
    ObjectSound* s = queue_object_sound(nullptr, 0, boom_, SSTAGE_NON_POSITIONAL, 1.0f, 2, nullptr, 0, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(live(s));
    EXPECT_EQ(s->queue, nullptr);  // started at once: nothing played before
    // boom_ is already playing and the last argument, force, is 0, so the request is dropped.
    queue_object_sound(s, 0, boom_, SSTAGE_NON_POSITIONAL, 1.0f, 2, nullptr, 0, 0);
    EXPECT_EQ(s->queue, nullptr);
    queue_object_sound(s, 0, loop_, SSTAGE_NON_POSITIONAL, 1.0f, 2, nullptr, 0, 0);
    // This repeats the entry already waiting, so the queue stays at one.
    queue_object_sound(s, 0, loop_, SSTAGE_NON_POSITIONAL, 1.0f, 2, nullptr, 0, 0);
    EXPECT_EQ(list_count(s->queue), 1);
    // With force set, boom_ is queued although it is the sample now playing.
    queue_object_sound(s, 0, boom_, SSTAGE_NON_POSITIONAL, 1.0f, 2, nullptr, 0, 1);
    EXPECT_EQ(list_count(s->queue), 2);
    // Played in order once the current one ends.
    frame();
    finish(s);
    update_object_sounds();
    EXPECT_EQ(s->sample, loop_);
    EXPECT_EQ(list_count(s->queue), 1);
    // Stopping drops the forced boom_ entry that was still waiting as well as the playing sample.
    stop_object_sound(s);
    EXPECT_EQ(s->sample, 0);
    EXPECT_EQ(s->queue, nullptr);
    EXPECT_EQ(count(), 1);  // a stopped emitter stays
}

TEST_F(EmitterTest, VolumeIsAThirdWhileViewingFromThePlayerHelicopter) {
    const int32_t heli = make(mover_);
    make_player_helicopter(heli);
    ObjectSound* outside = set_object_sound(nullptr, 0, loop_, 0, 0.9f, 1, nullptr, 1);
    EXPECT_FLOAT_EQ(outside->volume, 0.9f);
    // The viewer counts when a sound is set: the first emitter got its full 0.9 before this line,
    // the next gets about 0.3, and its stage instance the same.
    set_viewer_object(heli);
    ObjectSound* inside = set_object_sound(nullptr, 0, loop_, 0, 0.9f, 1, nullptr, 1);
    EXPECT_FLOAT_EQ(inside->volume, 0.9f * 0.33333334f);
    EXPECT_FLOAT_EQ(inst(inside).volume, 0.9f * 0.33333334f);
}

TEST_F(EmitterTest, EffectsLevelZeroSilencesAllButRangedAndQueued) {
    sound_effects_level = 0;
    const int32_t at[3] = {0, 0, 0};
    EXPECT_EQ(play_object_sound(0, boom_, 0, 1.0f, 1, at), nullptr);
    EXPECT_EQ(play_local_object_sound(0, boom_, 0, 1.0f, 1, at), nullptr);
    EXPECT_EQ(set_object_sound(nullptr, 0, boom_, 0, 1.0f, 1, at, 0), nullptr);
    EXPECT_EQ(new_ambient_sound(viewer_, boom_, 1.0f, 0, 1000), nullptr);
    EXPECT_EQ(count(), 0);
    // The ranged and queued calls do not look at the effects level, so both return an emitter at
    // level 0.
    ObjectSound* ranged = play_object_sound_ranged(0, boom_, 0, 1.0f, 1, at, 1024, 2048);
    ASSERT_NE(ranged, nullptr);
    EXPECT_EQ(ranged->attenuation_end, 2048);
    EXPECT_NE(queue_object_sound(nullptr, 0, boom_, 0, 1.0f, 1, at, 0, 0), nullptr);
    sound_effects_level = 1;  // ambient sounds need level 2
    EXPECT_EQ(new_ambient_sound(viewer_, boom_, 1.0f, 0, 1000), nullptr);
}

TEST_F(EmitterTest, UpdateTakesTheEffectsVolumeAndFollowsTheOwner) {
    const int32_t owner = make(mover_, 0, 0, 0);
    ObjectSound* s = set_object_sound(nullptr, owner, loop_, 0, 1.0f, 1, nullptr, 1);
    EXPECT_NE(s->flags & EMIT_MOVING, 0);
    // Velocity, position and master volume are changed behind the emitter's back; the next frame
    // has to fetch all three. The owner's x of 5 * 1024 reaches the stage as 5.0.
    mobile_data(owner)->words[MOBILE_VELOCITY_WORD] = 10;
    base_data(owner)->x = 5 * 1024;
    sfx_master_volume = 0.5f;
    frame();
    EXPECT_FLOAT_EQ(s->volume, 0.5f);
    EXPECT_EQ(s->position[0], 5 * 1024);
    EXPECT_FLOAT_EQ(inst(s).position[0], 5.0f);
    EXPECT_GT(inst(s).velocity[0], 0.0f);
}

TEST_F(EmitterTest, SampleCacheTakesOnlyPlainNames) {
    EXPECT_EQ(get_sound_sample("BOOM.WAV"), boom_);  // case ignored
    struct Case {
        const char* name;
    };
    // Path separators, a drive colon, a double dot, an empty name and a name of 23 characters all
    // give 0; the long one is refused, not cut.
    const Case refused[] = {{"../boom.wav"}, {"fx/boom.wav"}, {"fx\\boom.wav"}, {"c:boom.wav"},
                            {"a..b.wav"},    {""},            {"twenty_characters_x.wav"}};
    const int handles_before = sstage.samples.head;
    for (const Case& c : refused) EXPECT_EQ(get_sound_sample(c.name), 0) << c.name;
    EXPECT_EQ(sstage.samples.head, handles_before);  // nothing was opened
    EXPECT_EQ(get_sound_sample(nullptr), 0);
    EXPECT_EQ(get_sound_sample("missing.wav"), 0);  // cached as 0
    write("wavs/fx/nineteen_chars1.wav", test_files::read_file(temp_.path() / "wavs/fx/boom.wav"));
    EXPECT_GT(get_sound_sample("nineteen_chars1.wav"), 0);  // the longest name the cache holds
}

TEST_F(EmitterTest, SampleBaseNames) {
    write("wavs/fx/explode1.wav", test_files::read_file(temp_.path() / "wavs/fx/boom.wav"));
    write("wavs/fx/rotors_e.wav", test_files::read_file(temp_.path() / "wavs/fx/boom.wav"));
    write("wavs/fx/noextension", test_files::read_file(temp_.path() / "wavs/fx/boom.wav"));
    write("wavs/fx/longername.wav", test_files::read_file(temp_.path() / "wavs/fx/boom.wav"));
    struct Case {
        const char* file;
        const char* base;
    };
    // The base name is what stands before the dot, cut to eight characters: longername gives
    // longerna. Without a dot the result is empty.
    const Case cases[] = {{"explode1.wav", "explode1"}, {"rotors_e.wav", "rotors_e"},
                          {"noextension", ""},           {"longername.wav", "longerna"}};
    for (const Case& c : cases) {
        char base[SAMPLE_BASE_NAME_MAX + 1];
        // Filling the buffer with x shows that the function writes its own terminator, also for
        // the empty result.
        std::memset(base, 'x', sizeof base);
        sound_sample_base_name(get_sound_sample(c.file), base);
        EXPECT_STREQ(base, c.base) << c.file;
    }
}

TEST_F(EmitterTest, SoundLetterByteForByte) {
    network_game_flag = 1;
    // Four different bytes make the byte order visible: the letter carries them lowest first, as
    // 4, 3, 2, 1.
    local_player_id = 0x01020304;
    const int32_t owner = make(stander_, 0, 0, 0);
    const int32_t at[3] = {-2, 1024, 70000};
    ObjectSound* s = play_object_sound(owner, get_sound_sample("boom.wav"), SSTAGE_NOT_OWNER, 0.5f, 6, at);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(net_record.letters, 1);
    EXPECT_EQ(net_record.type, 55);
    EXPECT_EQ(net_record.player, 0);
    EXPECT_EQ(net_record.flags, 4);
    EXPECT_EQ(net_record.share, 3);
    ASSERT_EQ(net_record.length, 48);
    const uint8_t id_lo = static_cast<uint8_t>(owner), id_hi = static_cast<uint8_t>(owner >> 8);
    // 0x64 packs priority 6 into the high four bits and flags 4 into the low four. Positions are
    // little-endian: -2 is fe ff ff ff, and 70000 = 0x11170 is 70 11 01 00. The owner's low 16
    // bits appear twice.
    const uint8_t expected[48] = {55, 0, 0, 0, 4, 3, 2, 1, id_lo, id_hi, id_lo, id_hi,
                                  0x64, 0, 0, 0,            // flags 4, priority 6
                                  0, 0, 0, 0x3f,            // 0.5f
                                  0xfe, 0xff, 0xff, 0xff, 0, 4, 0, 0, 0x70, 0x11, 1, 0,
                                  0, 0, 0, 0,               // not ranged
                                  'b', 'o', 'o', 'm', 0, 0, 0, 0,
                                  0, 0, 0, 0};
    for (int i = 0; i < 48; ++i) EXPECT_EQ(net_record.bytes[i], expected[i]) << "byte " << i;

    uint8_t letter[48];
    // Ranges travel divided by 1024, with the end in two bytes: 300 = 0x12c gives 0x2c in byte 34
    // and 1 in byte 35. Byte 44 carries the loop flag.
    s->attenuation_start = 5 * 1024;
    s->attenuation_end = 300 * 1024;
    s->flags |= EMIT_LOOP;
    make_sound_letter(s, letter);
    EXPECT_EQ(letter[32], 5);
    EXPECT_EQ(letter[34], 300 & 0xff);
    EXPECT_EQ(letter[35], 300 >> 8);
    EXPECT_EQ(letter[44], 1);

    // Outside a network game the sound still plays but no letter goes out, so the count stays at
    // 1.
    network_game_flag = 0;
    play_object_sound(owner, s->sample, 0, 1.0f, 1, at);
    EXPECT_EQ(net_record.letters, 1);
    play_local_object_sound(owner, s->sample, 0, 1.0f, 1, at);
    EXPECT_EQ(net_record.letters, 1);
}

TEST_F(EmitterTest, FreeAndStopTolerateNothing) {
    free_object_sound(nullptr);
    stop_object_sound(nullptr);
    ObjectSound* s = set_object_sound(nullptr, 0, loop_, 0, 1.0f, 1, nullptr, 1);
    // The emitter is freed while its loop plays and an entry still waits in its queue.
    queue_object_sound(s, 0, boom_, 0, 1.0f, 1, nullptr, 0, 0);
    free_object_sound(s);
    EXPECT_EQ(count(), 0);
}

}  // namespace
