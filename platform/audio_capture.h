// Sound capture: when the environment variable VORTAK_SOUND_CAPTURE names a
// WAV file, audio_open opens no device of the machine but an offline one
// that audio_poll mixes at the pace of the tick clock, and everything mixed
// is kept; the last audio_close writes it as a 16-bit stereo PCM WAV file
// (through a temporary file beside it, renamed into place). Runs point it
// into the user directory; the data tree is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int AUDIO_CAPTURE_RATE = 22050;
// At most ten minutes are kept; later sound is mixed and dropped.
inline constexpr size_t AUDIO_CAPTURE_MAX_FRAMES = static_cast<size_t>(AUDIO_CAPTURE_RATE) * 600;

struct AudioCapture {
    std::string path;              // empty: no capture
    std::vector<int16_t> samples;  // interleaved stereo
    bool truncated = false;        // the limit was reached
};

// The file VORTAK_SOUND_CAPTURE names; empty when unset or empty.
std::string audio_capture_path();
// Keeps `frames` stereo frames, up to AUDIO_CAPTURE_MAX_FRAMES in all.
void audio_capture_append(AudioCapture* capture, const int16_t* frames, size_t count);
// Writes the kept frames as a WAV file at capture.path, replacing any file
// there only once the whole new one is on disk. False (no file changed,
// no temporary left) when it cannot.
bool audio_capture_write(const AudioCapture& capture);
