// Sound-effect files from outside: any bytes must decode within the data
// they hold or be refused. The first input byte chooses whether the fixed
// tags and chunk lengths are set to what the reader accepts (so the fuzzer
// spends its time on the sizes and the blocks); the rest is the file.
#include <cstdint>
#include <cstring>
#include <string>

#include "dunmoss/sound/adpcm.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void accept_tags(std::string& bytes) {
    if (bytes.size() < ADPCM_HEADER_SIZE) return;
    std::memcpy(&bytes[0], "RIFF", 4);
    std::memcpy(&bytes[8], "WAVEfmt", 7);
    std::memcpy(&bytes[16], "\x14\0\0\0", 4);
    std::memcpy(&bytes[40], "fact\x04\0\0\0", 8);
    std::memcpy(&bytes[52], "data", 4);
    bytes[22] = 1;
    bytes[23] = 0;
    bytes[34] = 4;
    bytes[35] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_files("adpcm");
    if (size < 1) return 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) accept_tags(bytes);
    if (!fuzz::write_file(files.dir + "fuzz.wav", bytes.data(), bytes.size())) return 0;
    SoundPcm pcm;
    if (sstage_read_adpcm_wav(files.path, "fuzz.wav", &pcm, 16)) {
        // Touch every sample the reader claims to have written.
        volatile int16_t sink = 0;
        for (uint32_t i = 0; i < pcm.length / 2; ++i) sink = static_cast<int16_t>(sink ^ pcm.data[i]);
        block_free_hdr(pcm.data);
    }
    return 0;
}
