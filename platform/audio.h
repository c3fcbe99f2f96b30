// Sound output: a mixer of eight channels playing waves at positions around
// one listener, and streams that a caller keeps fed (movie sound, music).
//
// Vectors cross this interface in the mixer's own axes: right-handed (with
// the default listener, x right, y ahead, z up), the listener's front and up
// given explicitly, positions already scaled so that
// the caller's attenuation end lies at 1.0. The mixer applies no distance
// attenuation of its own; the caller sets each channel's volume.
//
// Every function is safe to call while no device is open: it does nothing
// and reports failure (or "done" for a channel), so a machine without sound
// runs silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int AUDIO_CHANNELS = 8;
inline constexpr int AUDIO_VOLUME_MAX = 32767;
inline constexpr int AUDIO_LOOP_ENDLESS = 65535;  // a 16-bit loop count of -1

// Error codes the channel and wave functions report (0: none).
enum : int {
    AUDIO_OK = 0,
    AUDIO_ERR_NO_DEVICE = 1,
    AUDIO_ERR_BAD_CHANNEL = 2,
    AUDIO_ERR_BAD_WAVE = 3,
    AUDIO_ERR_DEVICE = 4,    // the device refused the request
    AUDIO_ERR_FILE = 5,      // a wave file missing, unreadable or malformed
    AUDIO_ERR_MEMORY = 6,
};

// Opens the machine's sound device. Without one (no sound card, no server),
// a silent device stands in whose channels run at the pace of the clock, so
// that played waves end as they would when heard. False when not even that
// can be had. The device is shared: each successful audio_open is matched
// by one audio_close, and the last close closes it.
bool audio_open();
// Opens an offline device that plays nothing by itself: audio_render mixes
// the next frames into a buffer. For demos and tests.
bool audio_open_loopback(int rate);
void audio_close();
bool audio_is_open();
// True when what plays is heard: the machine's own device is open.
bool audio_is_heard();
// Offline device only: mixes `frames` stereo frames (interleaved 16-bit)
// into `out`; the channels advance by that much. False on another device.
bool audio_render(int16_t* out, int frames);
// Lets a silent stand-in device advance to the clock; does nothing on the
// other devices, which run by themselves.
void audio_poll();

// The last error code and its text.
int audio_last_error();
std::string audio_error_text(int code);

// Waves: 16-bit PCM held by the mixer. A wave id is positive; 0 is none.
int audio_wave_from_pcm(const int16_t* samples, size_t frames, int channels, int rate);
// A plain PCM WAV file (8 or 16 bits, mono or stereo) opened by the mixer.
int audio_wave_from_file(const char* path);
void audio_wave_free(int wave);

// Channels 0..7. A positional channel is placed by audio_channel_position
// relative to the listener; a non-positional one sounds at the listener.
void audio_channel_enable(int channel, bool positional);
// Starts a wave; loops 0 plays once, n plays n + 1 times, AUDIO_LOOP_ENDLESS
// for ever. Volume 0..32767. Returns an error code.
int audio_channel_play(int channel, int wave, int loops, int volume);
void audio_channel_position(int channel, const float position[3]);
void audio_channel_velocity(int channel, const float velocity[3]);
void audio_channel_volume(int channel, int volume);
// Back to the wave's own sample rate.
void audio_channel_reset_frequency(int channel);
// True once the channel has nothing left to play.
bool audio_channel_done(int channel);
// Stops the channel at once.
void audio_channel_flush(int channel);
// Returns an error code.
int audio_listener_orientation(const float front[3], const float up[3]);

// Streams: 16-bit PCM queued in pieces; a stream starts playing with its
// first piece and plays what is queued. A stream id is positive; 0 is none.
int audio_stream_open(int rate, int channels);
// Queues `frames` frames; false when the stream cannot take them.
bool audio_stream_queue(int stream, const int16_t* samples, size_t frames);
// Milliseconds of queued sound not yet played.
int audio_stream_queued_ms(int stream);
void audio_stream_pause(int stream, bool paused);
// Drops everything queued.
void audio_stream_flush(int stream);
void audio_stream_volume(int stream, float gain);
void audio_stream_close(int stream);
