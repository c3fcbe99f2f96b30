// The ADPCM WAV reader against files from our encoder: round trips within
// the codec's error, the decoder's fixed points, partial last blocks, and
// the refusal of every file that is not in the one accepted layout.
#include "dunmoss/sound/adpcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "support/files.h"
#include "tools/soundkit/adpcm_encode.h"

namespace {

using test_files::TempDir;

// Builds WAV bytes with the soundkit encoder, lets the fixture's read put them on disk and pass
// them to sstage_read_adpcm_wav, and compares the decoded samples and the filled SoundPcm with
// known values. Two tests skip the file and hand raw blocks straight to sstage_decode_adpcm_block.
// After a successful read the test owns pcm.data and gives it back with block_free_hdr; after a
// refused read there is no buffer to free. The refusal tests start from one good file and damage a
// single field at a time.
std::vector<int16_t> tone(size_t count, double amplitude, double hz = 440.0, int rate = 22050) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    }
    return out;
}

class AdpcmTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        ASSERT_FALSE(dir_.path().empty());
        root_ = fileio_new_root(dir_.path().c_str(), nullptr);
        path_ = fileio_new_path("", root_);
        ASSERT_NE(path_, nullptr);
    }
    // Freed in the reverse order of SetUp, because path_ was made from root_.
    void TearDown() override {
        fileio_free_path(path_);
        fileio_free_root(root_);
    }
    // Writes the bytes as "s.wav" and reads them back; 0 when refused.
    int read(const std::string& bytes, SoundPcm* pcm, int bits = 16) {
        test_files::write_file(dir_.path() / "s.wav", bytes);
        return sstage_read_adpcm_wav(path_, "s.wav", pcm, bits);
    }
    // length counts bytes and a sample takes two, so a length of 2000 gives 1000 samples.
    std::vector<int16_t> samples(const SoundPcm& pcm) {
        return std::vector<int16_t>(pcm.data, pcm.data + pcm.length / 2);
    }

    TempDir dir_{"adpcm"};
    FileRoot* root_ = nullptr;
    FilePath* path_ = nullptr;
};

TEST_F(AdpcmTest, RoundTripStaysWithinTheCodecError) {
    // The counts are samples: 505 * 5 / 2 is 1262 in integer arithmetic, two blocks of 505 and a
    // last one of 252. With 256 samples a block, 255 codes follow the stored first sample, an odd
    // number of half bytes.
    struct Case {
        size_t count;
        double amplitude;
        int block;
    };
    // Whole blocks, two and a half blocks, an even block size, loud and soft.
    for (const Case& c : {Case{505 * 4, 12000, 505}, Case{505 * 5 / 2, 30000, 505}, Case{256 * 3, 2000, 256},
                          Case{1017, 20000, 1017}}) {
        SCOPED_TRACE(c.count);
        const std::vector<int16_t> in = tone(c.count, c.amplitude);
        SoundPcm pcm;
        ASSERT_EQ(read(soundkit::encode_adpcm_wav(in, 22050, c.block), &pcm), 1);
        const std::vector<int16_t> out = samples(pcm);
        ASSERT_EQ(out.size(), in.size());
        double error = 0, power = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            error += std::pow(out[i] - in[i], 2);
            power += std::pow(in[i], 2);
            // Each block restarts from its own stored sample, so the error cannot drift across a
            // boundary and exact equality can be demanded there.
            if (i % c.block == 0) {
                EXPECT_EQ(out[i], in[i]) << "first sample of a block is stored whole";
            }
        }
        // 20 dB means that the error carries less than a hundredth of the signal's power.
        EXPECT_GT(10 * std::log10(power / error), 20.0) << "signal to error ratio in dB";
        block_free_hdr(pcm.data);
    }
}

// The description is that of the decoded PCM, not of the compressed file: 1000 samples of two
// bytes make 2000 bytes, and 11025 samples a second make 22050 bytes a second.
TEST_F(AdpcmTest, FillsThePcmDescription) {
    SoundPcm pcm;
    ASSERT_EQ(read(soundkit::encode_adpcm_wav(tone(1000, 8000), 11025), &pcm), 1);
    EXPECT_EQ(pcm.format_tag, 1);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.rate, 11025u);
    EXPECT_EQ(pcm.bytes_per_second, 22050u);
    EXPECT_EQ(pcm.block_align, 2);
    EXPECT_EQ(pcm.bits, 16);
    EXPECT_EQ(pcm.length, 2000u);
    block_free_hdr(pcm.data);
}

TEST_F(AdpcmTest, DecoderFixedPoints) {
    struct Case {
        const char* what;
        // A four-byte header, with the first sample low byte first and then the step index,
        // followed by two codes to a byte.
        std::vector<uint8_t> block;
        std::vector<int16_t> expected;
    };
    // A code moves the predictor by step * (2 * (code & 7) + 1) >> 3, and bit 3 of the code makes
    // the move negative. At index 88, code 7 moves it by 32767 * 15 >> 3 = 61438, so a predictor
    // already at a 16-bit limit has to be clamped.
    const Case cases[] = {
        // Step 7: codes 0 and 8 move by 7 * 1 >> 3 = 0; the index stays at 0.
        {"zero codes at step 7", {0x10, 0x00, 0, 0, 0x80}, {16, 16, 16}},
        // Code 7 at step 7: 7 * 15 >> 3 = 13 up, index 8 (step 16): then 16 * 15 >> 3 = 30.
        {"largest code grows the step", {0, 0, 0, 0, 0x77}, {0, 13, 43}},
        // The predictor clamps at the top and at the bottom.
        {"clamp high", {0xFF, 0x7F, 88, 0, 0x77}, {32767, 32767, 32767}},
        {"clamp low", {0x00, 0x80, 88, 0, 0xFF}, {-32768, -32768, -32768}},
        // An index byte above 88 is taken as 88: 32767 >> 3 = 4095 up, then
        // index 87 (step 29794): 29794 >> 3 = 3724 up.
        {"index clamped", {0, 0, 200, 0, 0x00}, {0, 4095, 7819}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 99, so a sample that the decoder left unwritten shows up in the
        // comparison.
        std::vector<int16_t> out(c.expected.size(), 99);
        sstage_decode_adpcm_block(c.block.data(), out.data(), static_cast<int>(out.size()));
        EXPECT_EQ(out, c.expected);
    }
}

// The header holds 0x1234 as its first sample, yet with a count of 1 even that one is not written
// and the 77 survives.
TEST_F(AdpcmTest, FewerThanTwoSamplesWriteNothing) {
    const uint8_t block[4] = {0x34, 0x12, 0, 0};
    int16_t out[1] = {77};
    sstage_decode_adpcm_block(block, out, 1);
    EXPECT_EQ(out[0], 77);
}

// 506 samples are one full block of 505 and a single sample alone in a second block. The decoder
// writes nothing for a count below two, so that place in the output reads 0.
TEST_F(AdpcmTest, LastBlockOfOneSampleIsSilent) {
    std::vector<int16_t> in = tone(506, 10000);
    // A value other than 0, so that the silence cannot be mistaken for the input's own sample.
    in[505] = 1234;
    SoundPcm pcm;
    ASSERT_EQ(read(soundkit::encode_adpcm_wav(in, 22050, 505), &pcm), 1);
    const std::vector<int16_t> out = samples(pcm);
    ASSERT_EQ(out.size(), 506u);
    EXPECT_EQ(out[505], 0);
    block_free_hdr(pcm.data);
}

TEST_F(AdpcmTest, RefusesEveryOtherLayout) {
    const std::string good = soundkit::encode_adpcm_wav(tone(1010, 5000), 22050);
    // Overwrites as many bytes as it is given, so all other fields keep their offsets.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string out = good;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    auto u32 = [](uint32_t v) {
        std::string s;
        soundkit::put_u32(s, v);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int bits;
    };
    // The header takes 60 bytes: the sample count is at 48, the data size at 56 and the blocks
    // start at 60, so a cut at 59 loses one header byte. The two-byte patches pass their length
    // because a plain literal would end at the zero byte. The 1010 samples fill the data exactly,
    // so a claim of 1011 needs one block more. A data size of 0xFFFFFFF0 plus 60 would wrap to 44
    // in 32 bits.
    const Case cases[] = {
        {"not RIFF", patched(0, "RIFX"), 16},
        {"not WAVEfmt", patched(8, "WAVEfnt"), 16},
        {"format chunk of 16", patched(16, u32(16)), 16},
        {"stereo", patched(22, std::string("\x02\x00", 2)), 16},
        {"8 bits", patched(34, std::string("\x08\x00", 2)), 16},
        {"16-bit PCM", patched(34, std::string("\x10\x00", 2)), 16},
        {"no samples per block", patched(38, std::string("\x00\x00", 2)), 16},
        {"another chunk before data", patched(40, "LIST"), 16},
        {"fact chunk of 8", patched(44, u32(8)), 16},
        {"no data tag", patched(52, "dat "), 16},
        {"output of 8 bits", good, 8},
        {"header cut short", good.substr(0, 59), 16},
        {"data shorter than it claims", good.substr(0, good.size() - 1), 16},
        {"blocks beyond the data", patched(48, u32(1011)), 16},
        {"gigabytes of samples", patched(48, u32(0x7FFFFFFF)), 16},
        {"gigabytes of data", patched(56, u32(0xFFFFFFF0)), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundPcm pcm;
        // A stale value, to show that a refused read still resets the description.
        pcm.rate = 1;
        EXPECT_EQ(read(c.bytes, &pcm, c.bits), 0);
        EXPECT_EQ(pcm.data, nullptr);
        EXPECT_EQ(pcm.rate, 0u) << "cleared first";
    }
}

// No samples: no block is decoded and the sound is empty, whatever the data
// chunk holds.
TEST_F(AdpcmTest, NoSamplesGiveAnEmptySound) {
    std::string leftover = soundkit::encode_adpcm_wav(tone(1010, 5000), 22050);
    // Offset 48 is the sample count; the data chunk and its size stay as they were.
    leftover.replace(48, 4, std::string(4, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"no data either", soundkit::encode_adpcm_wav({}, 11025)},
        {"data chunk not used", leftover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundPcm pcm;
        ASSERT_EQ(read(c.bytes, &pcm), 1);
        EXPECT_EQ(pcm.length, 0u);
        EXPECT_EQ(pcm.format_tag, 1);
        EXPECT_EQ(pcm.bits, 16);
        EXPECT_NE(pcm.rate, 0u);
        EXPECT_EQ(pcm.bytes_per_second, pcm.rate * 2);
        // Even an empty sound comes with a buffer, so the caller frees it without looking at the
        // length.
        EXPECT_NE(pcm.data, nullptr);
        block_free_hdr(pcm.data);
    }
}

TEST_F(AdpcmTest, MissingArgumentsAndFiles) {
    SoundPcm pcm;
    EXPECT_EQ(sstage_read_adpcm_wav(path_, "none.wav", &pcm, 16), 0);
    EXPECT_EQ(sstage_read_adpcm_wav(nullptr, "s.wav", &pcm, 16), 0);
    EXPECT_EQ(sstage_read_adpcm_wav(path_, nullptr, &pcm, 16), 0);
    EXPECT_EQ(sstage_read_adpcm_wav(path_, "s.wav", nullptr, 16), 0);
}

}  // namespace
