// Control of the sound layer's double: a recording mixer whose channels
// play until a test ends them, and streams whose queues a test drains.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

struct AudioDoubleChannel {
    int wave = 0;
    int loops = 0;
    int volume = 0;
    bool positional = false;
    bool playing = false;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    int plays = 0;             // audio_channel_play calls that started it
    int volume_calls = 0;      // audio_channel_volume calls
    int frequency_resets = 0;  // audio_channel_reset_frequency calls
};

struct AudioDoubleWave {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
    std::string path;  // for waves opened from a file
};

// Everything closed and forgotten; the device opens, play succeeds.
void audio_double_reset();
// Whether audio_open finds a device.
void audio_double_set_device(bool present);
// Whether audio_channel_play refuses (AUDIO_ERR_DEVICE).
void audio_double_fail_play(bool fail);
// The wave on a channel has ended by itself.
void audio_double_finish(int channel);
const AudioDoubleChannel& audio_double_channel(int channel);
const AudioDoubleWave* audio_double_wave(int wave);
int audio_double_wave_count();
void audio_double_listener(float front[3], float up[3]);
// "play <channel> <wave> <loops> <volume>", "flush <channel>", "volume <channel> <v>",
// "enable <channel> <0|1>", "free <wave>", ... in order.
const std::vector<std::string>& audio_double_log();
void audio_double_clear_log();
// Streams: frames queued so far in total, and what is still queued; a test
// plays `frames` of it.
int64_t audio_double_stream_total(int stream);
void audio_double_stream_play(int stream, int64_t frames);
bool audio_double_stream_paused(int stream);
int audio_double_stream_count();
