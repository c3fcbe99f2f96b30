// Plain PCM WAV reading and writing, bounded by the image's own size.
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/wav.h"

namespace {

uint32_t get_u32(const uint8_t* p) {
    // Built byte by byte, so the host's byte order does not matter. The top byte is widened first
    // because shifting a value of 128 or more by 24 would overflow int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Tags must have four characters; the terminator is not written.
void put_tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

struct Format {
    int channels = 0, rate = 0, bits = 0;
};

bool read_format(const uint8_t* p, uint32_t length, Format* format) {
    // 16 bytes reach just past the bit depth at offset 14, the last field read here.
    if (length < 16 || get_u16(p) != 1) return false;
    format->channels = get_u16(p + 2);
    // A rate beyond the limit becomes 0, which the final test refuses, so no large unsigned value
    // is forced into an int.
    format->rate = static_cast<int>(get_u32(p + 4) > 192000 ? 0 : get_u32(p + 4));
    format->bits = get_u16(p + 14);
    return (format->channels == 1 || format->channels == 2) && format->rate >= 1 &&
           (format->bits == 8 || format->bits == 16);
}

void copy_samples(const uint8_t* p, size_t bytes, const Format& format, WavPcm* out) {
    const size_t frame_bytes = static_cast<size_t>(format.channels) * (format.bits / 8);
    // Dividing first drops an incomplete last frame: 10 bytes of 16-bit stereo hold 2 whole
    // frames, hence 4 samples.
    const size_t count = bytes / frame_bytes * format.channels;
    out->samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // 8-bit WAV sound is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        out->samples[i] = format.bits == 8 ? static_cast<int16_t>((p[i] - 128) * 256)
                                           : static_cast<int16_t>(get_u16(p + 2 * i));
    }
}

}  // namespace

bool wav_parse_pcm(const uint8_t* bytes, size_t size, WavPcm* out) {
    if (!bytes || !out || size < 12) return false;
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    Format format;
    bool have_format = false;
    size_t at = 12;
    // at stays at or below size throughout, which keeps this unsigned subtraction from wrapping.
    while (size - at >= 8) {
        const uint32_t length = get_u32(bytes + at + 4);
        const uint8_t* body = bytes + at + 8;
        const size_t left = size - at - 8;
        if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
            if (length > left || !read_format(body, length, &format)) return false;
            have_format = true;
        } else if (std::memcmp(bytes + at, "data", 4) == 0) {
            // The format must come before the data, since it is needed to interpret the bytes.
            // Chunks after the data are not looked at.
            if (!have_format) return false;
            const size_t data = length < left ? length : left;
            if (data > WAV_PCM_MAX_BYTES) return false;
            out->channels = format.channels;
            out->rate = format.rate;
            copy_samples(body, data, format, out);
            // Data too short for one whole frame counts as a failure, although out has been
            // written by then.
            return !out->samples.empty();
        }
        if (length > left) return false;
        // A chunk of length 5 advances by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);  // chunks are padded to even lengths
        // The padding byte may be absent at the very end, which would put at one past size.
        if (at > size) return false;
    }
    return false;
}

bool wav_read_pcm_file(const char* path, WavPcm* out) {
    if (!path) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return false;
    std::vector<uint8_t> bytes;
    // The extra 4096 bytes leave room for headers and other chunks around the largest payload.
    const size_t limit = WAV_PCM_MAX_BYTES + 4096;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Tested before the bytes are added, so the buffer does not grow past the limit.
        if (bytes.size() + got > limit) return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return wav_parse_pcm(bytes.data(), bytes.size(), out);
}

std::vector<uint8_t> wav_make_pcm16(const int16_t* samples, size_t frames, int channels, int rate) {
    const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + data);
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 44 header bytes less 8 make 36.
    put_u32(out, 36 + data);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, static_cast<uint16_t>(channels));
    put_u32(out, static_cast<uint32_t>(rate));
    // Bytes per second: 44100 Hz stereo gives 176400. The next field is the size of one frame,
    // here 4.
    put_u32(out, static_cast<uint32_t>(rate * channels * 2));
    put_u16(out, static_cast<uint16_t>(channels * 2));
    put_u16(out, 16);
    put_tag(out, "data");
    put_u32(out, data);
    for (size_t i = 0; i < frames * channels; ++i) put_u16(out, static_cast<uint16_t>(samples[i]));
    return out;
}
