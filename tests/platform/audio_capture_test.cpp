// Sound capture: with VORTAK_SOUND_CAPTURE set, audio_open mixes at the
// pace of the clock into a WAV file written at the last close; its timeline
// follows the clock across stalls, and a file that cannot be written leaves
// the old one (and no temporary) behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/system.h"
#include "platform/wav.h"

namespace {

namespace fs = std::filesystem;

class AudioCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("audio_capture_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        file_ = dir_ / "capture.wav";
    }
    void TearDown() override {
        if (audio_is_open()) audio_close();
        unsetenv("VORTAK_SOUND_CAPTURE");
        fs::remove_all(dir_);
    }
    void capture_to(const fs::path& file) { setenv("VORTAK_SOUND_CAPTURE", file.c_str(), 1); }
    // Polls the device for `ms` of clock time.
    static void run_for(uint32_t ms) {
        const uint32_t start = plat_tick_count();
        while (plat_tick_count() - start < ms) {
            plat_sleep_ms(5);
            audio_poll();
        }
    }
    fs::path dir_, file_;
};

std::vector<int16_t> tone(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(12000 * std::sin(i * 0.3));
    return out;
}

// The first frame whose left sample is loud, or -1.
long first_loud(const WavPcm& pcm) {
    for (size_t i = 0; i < pcm.samples.size(); i += 2) {
        if (std::abs(pcm.samples[i]) > 1000) return static_cast<long>(i / 2);
    }
    return -1;
}

TEST_F(AudioCaptureTest, WaveLandsWhereTheClockPlayedIt) {
    capture_to(file_);
    if (!audio_open()) GTEST_SKIP() << "no OpenAL loopback device";
    const uint32_t opened = plat_tick_count();  // the capture's time 0 (the open itself takes a while)
    EXPECT_FALSE(audio_is_heard());
    const int wave = audio_wave_from_pcm(tone(AUDIO_CAPTURE_RATE / 10).data(), AUDIO_CAPTURE_RATE / 10, 1,
                                         AUDIO_CAPTURE_RATE);
    ASSERT_GT(wave, 0);
    audio_channel_enable(0, false);
    run_for(300);
    // A stall without polls still counts, and a wave played after it starts
    // where the clock is, not at the last poll.
    plat_sleep_ms(200);
    const uint32_t started = plat_tick_count();
    ASSERT_EQ(audio_channel_play(0, wave, 0, AUDIO_VOLUME_MAX), AUDIO_OK);
    run_for(300);
    EXPECT_FALSE(fs::exists(file_)) << "written only at the close";
    const uint32_t closed = plat_tick_count();
    audio_close();

    WavPcm pcm;
    ASSERT_TRUE(wav_read_pcm_file(file_.c_str(), &pcm));
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.rate, AUDIO_CAPTURE_RATE);
    const long frames = static_cast<long>(pcm.samples.size() / 2);
    const long onset = first_loud(pcm);
    // The tone starts where the clock stood when it was played (after half
    // a second or more of silence), and the file spans the clock time from
    // open to close: 20 ms of slack for the calls around the clock reads.
    const auto at = [](uint32_t ms) { return static_cast<long>(ms) * AUDIO_CAPTURE_RATE / 1000; };
    EXPECT_GE(started - opened, 500u);
    EXPECT_NEAR(onset, at(started - opened), at(20));
    EXPECT_NEAR(frames, at(closed - opened), at(20));
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path(), file_) << "no temporary left";
    }
}

TEST_F(AudioCaptureTest, UnwritableTargetKeepsTheOldFile) {
    {
        std::ofstream old(file_);
        old << "old";
    }
    // The target is a directory now: the rename fails, nothing changes.
    const fs::path blocked = dir_ / "blocked.wav";
    fs::create_directories(blocked / "inside");
    for (const fs::path& target : {blocked, dir_ / "missing" / "capture.wav"}) {
        capture_to(target);
        if (!audio_open()) GTEST_SKIP() << "no OpenAL loopback device";
        run_for(20);
        audio_close();
    }
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 2u) << "the old file and the blocking directory only";
    std::ifstream old(file_);
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
}

TEST(AudioCaptureAppend, StopsAtTheLimit) {
    AudioCapture capture;
    std::vector<int16_t> second(static_cast<size_t>(AUDIO_CAPTURE_RATE) * 2, 7);
    for (size_t s = 0; s < AUDIO_CAPTURE_MAX_FRAMES / AUDIO_CAPTURE_RATE; ++s) {
        audio_capture_append(&capture, second.data(), AUDIO_CAPTURE_RATE);
    }
    EXPECT_FALSE(capture.truncated);
    audio_capture_append(&capture, second.data(), 10);
    EXPECT_TRUE(capture.truncated);
    EXPECT_EQ(capture.samples.size(), AUDIO_CAPTURE_MAX_FRAMES * 2);
}

}  // namespace
