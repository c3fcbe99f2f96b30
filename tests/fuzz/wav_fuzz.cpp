// Plain PCM WAV files from outside (the waves the mixer opens by name): any
// bytes are parsed within the image or refused.
#include <cstdint>

#include "platform/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WavPcm pcm;
    if (wav_parse_pcm(data, size, &pcm)) {
        volatile int sink = pcm.channels * pcm.rate;
        for (int16_t s : pcm.samples) sink = sink ^ s;
    }
    return 0;
}
