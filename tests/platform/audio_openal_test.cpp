// The OpenAL sound layer on its offline loopback device: waves end when
// played out, loops do not, positions pan, volumes scale, streams play what
// is queued, and nothing works (or crashes) without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/audio.h"
#include "platform/wav.h"

namespace {

// Plays generated tones on a loopback device, where sound advances only as far as a test asks
// audio_render to mix, so the results do not depend on the clock. The fixture opens the device at
// RATE and makes one wave that the channel tests share, while the stream test queues its own
// samples. A test mixes a stretch with render and then checks the done state, the queued time or
// the loudness of each side. Two tests stand outside the fixture: one needs every earlier device
// closed, the other opens the ordinary device under SDL's dummy driver.
constexpr int RATE = 22050;

std::vector<int16_t> tone(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(12000 * std::sin(i * 0.3));
    return out;
}

// Mixes `frames` frames and returns the RMS of the left and right channels.
std::pair<double, double> render(int frames) {
    // Frames are interleaved stereo, left at 2 * i and right at 2 * i + 1, so the buffer holds two
    // samples per frame.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    EXPECT_TRUE(audio_render(out.data(), frames));
    double l = 0, r = 0;
    for (int i = 0; i < frames; ++i) {
        l += std::pow(out[2 * i], 2);
        r += std::pow(out[2 * i + 1], 2);
    }
    return {std::sqrt(l / frames), std::sqrt(r / frames)};
}

class AudioOpenAlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!audio_open_loopback(RATE)) GTEST_SKIP() << "no OpenAL loopback device";
        wave_ = audio_wave_from_pcm(tone(RATE / 10).data(), RATE / 10, 1, RATE);
        ASSERT_GT(wave_, 0);
    }
    // GoogleTest runs TearDown after a skipped SetUp too, so this close is also reached when no
    // device was opened.
    void TearDown() override { audio_close(); }
    int wave_ = 0;
};

TEST_F(AudioOpenAlTest, OneShotEndsLoopsGoOn) {
    audio_channel_enable(0, false);
    audio_channel_enable(1, false);
    ASSERT_EQ(audio_channel_play(0, wave_, 0, AUDIO_VOLUME_MAX), AUDIO_OK);
    ASSERT_EQ(audio_channel_play(1, wave_, AUDIO_LOOP_ENDLESS, AUDIO_VOLUME_MAX), AUDIO_OK);
    EXPECT_FALSE(audio_channel_done(0));
    // Mixes 200 ms, twice the length of the 100 ms wave: the one-shot is over, the loop is not.
    render(RATE / 5);
    EXPECT_TRUE(audio_channel_done(0)) << "a tenth of a second played out";
    EXPECT_FALSE(audio_channel_done(1));
    audio_channel_flush(1);
    EXPECT_TRUE(audio_channel_done(1));
    EXPECT_TRUE(audio_channel_done(7)) << "never started";
    // A loop count of 2 plays three times.
    ASSERT_EQ(audio_channel_play(2, wave_, 2, AUDIO_VOLUME_MAX), AUDIO_OK);
    // 250 ms falls inside the third pass (200 to 300 ms); the next 100 ms of mixing goes past its
    // end.
    render(RATE / 4);
    EXPECT_FALSE(audio_channel_done(2));
    render(RATE / 10);
    EXPECT_TRUE(audio_channel_done(2));
}

TEST_F(AudioOpenAlTest, PositionsPanAndVolumesScale) {
    struct Case {
        float x;  // right of the default listener
        bool louder_right;
    };
    for (const Case& c : {Case{1.0f, true}, Case{-1.0f, false}}) {
        audio_channel_enable(0, true);
        const float position[3] = {c.x, 0.0f, 0.0f};
        audio_channel_position(0, position);
        ASSERT_EQ(audio_channel_play(0, wave_, AUDIO_LOOP_ENDLESS, AUDIO_VOLUME_MAX), AUDIO_OK);
        // These 256 frames are mixed and thrown away, so the measurement leaves out the start of
        // the sound.
        render(256);
        const auto [left, right] = render(2048);
        EXPECT_EQ(right > 2 * left, c.louder_right) << left << " " << right;
        EXPECT_EQ(left > 2 * right, !c.louder_right) << left << " " << right;
        audio_channel_flush(0);
    }
    audio_channel_enable(0, false);
    ASSERT_EQ(audio_channel_play(0, wave_, AUDIO_LOOP_ENDLESS, AUDIO_VOLUME_MAX), AUDIO_OK);
    render(256);
    const double full = render(2048).first;
    // A quarter of the full volume must give about a quarter of the RMS, so the scale is linear;
    // 0.20 to 0.30 passes.
    audio_channel_volume(0, AUDIO_VOLUME_MAX / 4);
    render(256);
    EXPECT_NEAR(render(2048).first / full, 0.25, 0.05);
}

TEST_F(AudioOpenAlTest, StreamsPlayWhatIsQueued) {
    const int stream = audio_stream_open(RATE, 1);
    ASSERT_GT(stream, 0);
    const std::vector<int16_t> piece = tone(RATE / 10);
    EXPECT_TRUE(audio_stream_queue(stream, piece.data(), piece.size()));
    EXPECT_TRUE(audio_stream_queue(stream, piece.data(), piece.size()));
    EXPECT_NEAR(audio_stream_queued_ms(stream), 200, 2);
    render(RATE / 10);
    EXPECT_NEAR(audio_stream_queued_ms(stream), 100, 12);
    audio_stream_pause(stream, true);
    render(RATE / 10);
    EXPECT_NEAR(audio_stream_queued_ms(stream), 100, 12) << "paused";
    audio_stream_pause(stream, false);
    // 200 ms are mixed for the 100 ms still queued: a stream that has run dry reports exactly 0.
    render(RATE / 5);
    EXPECT_EQ(audio_stream_queued_ms(stream), 0);
    audio_stream_close(stream);
}

TEST_F(AudioOpenAlTest, RefusesBadRequests) {
    EXPECT_EQ(audio_channel_play(8, wave_, 0, 100), AUDIO_ERR_BAD_CHANNEL);
    EXPECT_EQ(audio_channel_play(0, 9999, 0, 100), AUDIO_ERR_BAD_WAVE);
    EXPECT_EQ(audio_wave_from_pcm(nullptr, 10, 1, RATE), 0);
    EXPECT_EQ(audio_wave_from_pcm(tone(10).data(), 10, 3, RATE), 0);
    EXPECT_EQ(audio_wave_from_file("/nonexistent/x.wav"), 0);
    EXPECT_EQ(audio_last_error(), AUDIO_ERR_FILE);
    EXPECT_EQ(audio_stream_open(RATE, 5), 0);
    EXPECT_FALSE(audio_open_loopback(RATE)) << "one device at a time";
    // A freed wave's number must be refused afterwards, just like one that was never given out.
    audio_wave_free(wave_);
    EXPECT_EQ(audio_channel_play(0, wave_, 0, 100), AUDIO_ERR_BAD_WAVE);
}

TEST(AudioOpenAlClosed, EverythingIsSafeWithoutADevice) {
    EXPECT_FALSE(audio_is_open());
    EXPECT_EQ(audio_wave_from_pcm(tone(10).data(), 10, 1, RATE), 0);
    EXPECT_EQ(audio_channel_play(0, 1, 0, 100), AUDIO_ERR_NO_DEVICE);
    EXPECT_TRUE(audio_channel_done(0));
    audio_channel_flush(0);
    audio_poll();
    EXPECT_EQ(audio_stream_open(RATE, 1), 0);
    int16_t out[4];
    EXPECT_FALSE(audio_render(out, 2));
}

TEST(AudioOpenAlHeadless, SilentDeviceStandsIn) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(audio_open());
    EXPECT_FALSE(audio_is_heard());
    // Opens are counted: the second shares the device, so the first close leaves it open and the
    // second ends it.
    EXPECT_TRUE(audio_open()) << "shared";
    audio_close();
    EXPECT_TRUE(audio_is_open());
    audio_close();
    EXPECT_FALSE(audio_is_open());
}

}  // namespace
