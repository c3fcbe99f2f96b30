// Sound output on OpenAL Soft: eight sources are the eight channels, a wave
// is a buffer, a stream is a source with a queue of buffers. OpenAL's own
// distance model is off (the caller attenuates). The mixer's axes are
// right-handed like OpenAL's, so vectors pass unchanged.
//
// Devices: the machine's default device; failing that (or on a headless run,
// SDL_AUDIODRIVER=dummy as for the rest of the platform), a loopback device
// that audio_poll mixes (and discards) at the pace of the tick clock, so
// sources end on time on a machine without sound; and, on request, a
// loopback device that only audio_render advances (offline rendering). With
// sound capture asked for (platform/audio_capture.h), a loopback device that
// audio_poll mixes at the pace of the clock into the capture, written out at
// the last close.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/system.h"
#include "platform/wav.h"

namespace {

// The audio_* calls run on one AudioState, and the DeviceKind chosen at open decides what moves
// sound forward: the system device runs by itself, silent and capture advance in audio_poll,
// offline in audio_render. finish_open makes the context current and sets up the channel sources,
// which the later calls depend on. Wave buffers belong to the waves map and channels merely borrow
// them, while a stream owns its source and its buffers. Opens are counted, and the last
// audio_close releases everything. The state has no lock, so calls must not overlap.
enum class DeviceKind { none, system, silent, offline, capture };

struct Stream {
    ALuint source = 0;
    int rate = 0;
    int channels = 0;
    // Oldest first, in the same order as the source's own queue; reclaim_processed relies on that
    // when it pops the front for a buffer it unqueues. The frame counts let audio_stream_queued_ms
    // add up what is left.
    std::deque<std::pair<ALuint, size_t>> queued;  // buffer and its frames
    bool paused = false;
};

struct AudioState {
    DeviceKind kind = DeviceKind::none;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int rate = 44100;
    // Clock reading at the open or the last audio_poll; the next poll mixes the time since then.
    uint32_t last_tick = 0;
    std::array<ALuint, AUDIO_CHANNELS> sources{};
    // One entry per repeat, naming a buffer that belongs to waves, so clearing a list deletes
    // nothing. It is empty while a channel loops endlessly.
    std::array<std::vector<ALuint>, AUDIO_CHANNELS> channel_queue;  // finite loops
    std::map<int, ALuint> waves;
    std::map<int, Stream> streams;
    int users = 0;  // audio_open calls not yet closed
    // Shared by waves and streams and not reset at close, so an old id does not match something
    // made after a reopen. Zero is left to mean failure.
    int next_id = 1;
    int last_error = AUDIO_OK;
    // Looked up by open_loopback, so it is set before a silent, offline or capture device is in
    // use.
    LPALCRENDERSAMPLESSOFT render = nullptr;
    AudioCapture capture;
    int64_t capture_ms = 0;      // clock time since the capture began
    int64_t capture_frames = 0;  // frames mixed into it
};

AudioState& state() {
    static AudioState s;
    return s;
}

// Returns the code it stores, so functions returning a code can return it directly; those
// returning an id write "fail(code), 0".
int fail(int code) {
    state().last_error = code;
    return code;
}

bool channel_ok(int channel) {
    return state().kind != DeviceKind::none && channel >= 0 && channel < AUDIO_CHANNELS;
}

void to_al(const float in[3], ALfloat out[3]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// On success the caller holds a device and a context that is not yet current, and hands both to
// finish_open. On failure it returns null and leaves no device open.
ALCdevice* open_loopback(int rate, ALCcontext** context) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    state().render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !state().render) return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device) return nullptr;
    // Pairs of name and value, ended by 0. The output is stereo 16-bit, which is why audio_poll
    // reserves two int16_t per frame; a change here must be matched there.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT, ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    *context = alcCreateContext(device, attributes);
    if (!*context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return device;
}

bool finish_open(DeviceKind kind, ALCdevice* device, ALCcontext* context, int rate) {
    AudioState& s = state();
    // AL calls act on the current context, so this has to succeed before the sources are made. If
    // it fails, device and context are both released here and the caller must not close them
    // again.
    if (!alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    s.kind = kind;
    // Counts the open in progress; audio_open adds one for each later call that finds the device
    // open.
    s.users = 1;
    s.device = device;
    s.context = context;
    s.rate = rate;
    // Starts the clock at the open, so the first poll does not mix time from before it.
    s.last_tick = plat_tick_count();
    alDistanceModel(AL_NONE);
    alGenSources(AUDIO_CHANNELS, s.sources.data());
    const ALfloat origin[3] = {0, 0, 0};
    alListenerfv(AL_POSITION, origin);
    s.last_error = AUDIO_OK;
    return alGetError() == AL_NO_ERROR;
}

// Detaches whatever the source holds, a single buffer or a whole queue. The stop must come first,
// because AL refuses to change the buffer of a playing source. No buffer is deleted: a channel's
// belong to waves, and callers working on a stream pass null and delete its buffers afterwards.
void unqueue_all(ALuint source, std::vector<ALuint>* owned) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    if (owned) owned->clear();
}

// Frees the buffers the source has finished with. AL hands them back oldest first, so each one
// matches the front of the queue.
void reclaim_processed(Stream& stream) {
    ALint processed = 0;
    alGetSourcei(stream.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !stream.queued.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(stream.source, 1, &buffer);
        alDeleteBuffers(1, &buffer);
        stream.queued.pop_front();
    }
}

// Returns null for an unknown id or when nothing is open. The pointer lasts until the stream is
// erased.
Stream* find_stream(int stream) {
    auto it = state().streams.find(stream);
    return it == state().streams.end() || state().kind == DeviceKind::none ? nullptr : &it->second;
}

}  // namespace

bool audio_open() {
    AudioState& s = state();
    if (s.kind != DeviceKind::none) {
        ++s.users;
        return true;
    }
    // Checked before the system device and the headless setting. A capture that cannot get its
    // loopback device fails the open instead of falling back to another device.
    if (std::string path = audio_capture_path(); !path.empty()) {
        ALCcontext* context = nullptr;
        ALCdevice* device = open_loopback(AUDIO_CAPTURE_RATE, &context);
        if (!device || !finish_open(DeviceKind::capture, device, context, AUDIO_CAPTURE_RATE)) return false;
        s.capture = AudioCapture{};
        s.capture.path = std::move(path);
        s.capture_ms = s.capture_frames = 0;
        // The capture's time 0 on the clock, for runs that match events to it.
        std::fprintf(stderr, "AUDIO: sound capture from %u ms\n", s.last_tick);
        return true;
    }
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const bool headless = driver && std::strcmp(driver, "dummy") == 0;
    // A headless run skips the default device, and so does a machine where it cannot be opened;
    // both go on to the silent loopback below.
    if (ALCdevice* device = headless ? nullptr : alcOpenDevice(nullptr)) {
        if (ALCcontext* context = alcCreateContext(device, nullptr)) {
            ALCint rate = 44100;
            alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
            if (finish_open(DeviceKind::system, device, context, rate)) return true;
        } else {
            alcCloseDevice(device);
        }
    }
    ALCcontext* context = nullptr;
    ALCdevice* device = open_loopback(22050, &context);
    return device && finish_open(DeviceKind::silent, device, context, 22050);
}

bool audio_open_loopback(int rate) {
    // Refuses when a device is already open, rather than counting another user. An audio_open made
    // afterwards joins the offline device.
    if (state().kind != DeviceKind::none || rate < 8000 || rate > 192000) return false;
    ALCcontext* context = nullptr;
    ALCdevice* device = open_loopback(rate, &context);
    return device && finish_open(DeviceKind::offline, device, context, rate);
}

void audio_close() {
    AudioState& s = state();
    // A close with nothing open returns before the decrement, so users cannot go below zero.
    if (s.kind == DeviceKind::none || --s.users > 0) return;
    if (s.kind == DeviceKind::capture) {
        // Mixes the time since the last poll into the capture. It has to happen while the sources
        // still play and the device is open.
        audio_poll();
        if (!audio_capture_write(s.capture)) {
            std::fprintf(stderr, "AUDIO: cannot write the sound capture %s\n", s.capture.path.c_str());
        }
        s.capture = AudioCapture{};
    }
    // Sources let go of their buffers before those are deleted, since AL refuses to delete a
    // buffer in use. The streams and channels therefore go before the waves, and the context goes
    // last because the AL calls need it current.
    for (auto& [id, stream] : s.streams) {
        unqueue_all(stream.source, nullptr);
        alDeleteSources(1, &stream.source);
        for (auto& [buffer, frames] : stream.queued) alDeleteBuffers(1, &buffer);
    }
    s.streams.clear();
    for (int i = 0; i < AUDIO_CHANNELS; ++i) unqueue_all(s.sources[i], &s.channel_queue[i]);
    alDeleteSources(AUDIO_CHANNELS, s.sources.data());
    for (auto& [id, buffer] : s.waves) alDeleteBuffers(1, &buffer);
    s.waves.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.kind = DeviceKind::none;
    s.device = nullptr;
    s.context = nullptr;
}

bool audio_is_open() { return state().kind != DeviceKind::none; }
bool audio_is_heard() { return state().kind == DeviceKind::system; }

bool audio_render(int16_t* out, int frames) {
    AudioState& s = state();
    if (s.kind != DeviceKind::offline || !out || frames <= 0) return false;
    // The mix is stereo, so out must have room for frames * 2 samples.
    s.render(s.device, out, frames);
    return true;
}

void audio_poll() {
    AudioState& s = state();
    if (s.kind != DeviceKind::silent && s.kind != DeviceKind::capture) return;
    // The unsigned differences below survive a wrap of the 32-bit counter: now 5 and last_tick
    // 4294967290 give 11 ms.
    const uint32_t now = plat_tick_count();
    int64_t frames = 0;
    if (s.kind == DeviceKind::capture) {
        // The capture's timeline is the clock's: everything since the open
        // is mixed, however long the stall.
        s.capture_ms += now - s.last_tick;
        // Takes the total owed less what is already mixed, so rounding does not add up. At 44100
        // with a poll each millisecond, nine polls mix 396 frames and the tenth 441 - 396 = 45;
        // rounding each poll by itself would give 440 instead of 441.
        frames = s.capture_ms * s.rate / 1000 - s.capture_frames;
    } else {
        // After a long stall, skip ahead at most a second.
        frames = static_cast<int64_t>(std::min<uint32_t>(now - s.last_tick, 1000)) * s.rate / 1000;
    }
    s.last_tick = now;
    // Static, so its memory is reused from poll to poll.
    static std::vector<int16_t> scratch;
    while (frames > 0) {
        // At most one second per piece, which bounds the scratch buffer however much a capture
        // owes: 100000 frames at 44100 go as 44100, 44100 and 11800.
        const int piece = static_cast<int>(std::min<int64_t>(frames, s.rate));
        scratch.resize(static_cast<size_t>(piece) * 2);
        s.render(s.device, scratch.data(), piece);
        if (s.kind == DeviceKind::capture) {
            audio_capture_append(&s.capture, scratch.data(), static_cast<size_t>(piece));
            s.capture_frames += piece;
        }
        frames -= piece;
    }
}

int audio_last_error() { return state().last_error; }

std::string audio_error_text(int code) {
    switch (code) {
        case AUDIO_OK: return "No error";
        case AUDIO_ERR_NO_DEVICE: return "No sound device is open";
        case AUDIO_ERR_BAD_CHANNEL: return "Invalid channel";
        case AUDIO_ERR_BAD_WAVE: return "Invalid wave";
        case AUDIO_ERR_DEVICE: return "The sound device refused the request";
        case AUDIO_ERR_FILE: return "The wave file is missing or not a PCM WAV file";
        case AUDIO_ERR_MEMORY: return "Out of memory";
        default: return "Unknown error";
    }
}

int audio_wave_from_pcm(const int16_t* samples, size_t frames, int channels, int rate) {
    AudioState& s = state();
    if (s.kind == DeviceKind::none) return fail(AUDIO_ERR_NO_DEVICE), 0;
    if (!samples || frames == 0 || (channels != 1 && channels != 2) || rate <= 0 ||
        frames > WAV_PCM_MAX_BYTES) {
        return fail(AUDIO_ERR_BAD_WAVE), 0;
    }
    // Clears an error left by an earlier call, which the check below would otherwise blame on this
    // buffer.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // AL copies the samples, so the caller may release them on return. The size is in bytes: 10
    // stereo frames are 10 * 2 * 2 = 40.
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
                 static_cast<ALsizei>(frames * channels * 2), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return fail(AUDIO_ERR_DEVICE), 0;
    }
    const int id = s.next_id++;
    s.waves[id] = buffer;
    s.last_error = AUDIO_OK;
    return id;
}

int audio_wave_from_file(const char* path) {
    // Checked before the file is read, so a closed device reports AUDIO_ERR_NO_DEVICE rather than
    // a file error.
    if (state().kind == DeviceKind::none) return fail(AUDIO_ERR_NO_DEVICE), 0;
    WavPcm pcm;
    if (!wav_read_pcm_file(path, &pcm)) return fail(AUDIO_ERR_FILE), 0;
    // The samples are interleaved, so dividing by the channels gives frames: 200 stereo samples
    // are 100 frames.
    return audio_wave_from_pcm(pcm.samples.data(), pcm.samples.size() / pcm.channels, pcm.channels,
                               pcm.rate);
}

void audio_wave_free(int wave) {
    AudioState& s = state();
    auto it = s.waves.find(wave);
    if (it == s.waves.end()) return;
    // A buffer still attached to a source cannot be deleted: detach it.
    for (int i = 0; i < AUDIO_CHANNELS; ++i) {
        ALint current = 0;
        alGetSourcei(s.sources[i], AL_BUFFER, &current);
        // An endless loop holds the wave as its one buffer and shows up in AL_BUFFER; a finite
        // loop holds it in a queue, found through channel_queue. The entries of one queue are the
        // same buffer, so looking at the front is enough.
        const bool queued = !s.channel_queue[i].empty() && s.channel_queue[i].front() == it->second;
        if (static_cast<ALuint>(current) == it->second || queued) {
            // This stops the channel, so freeing a wave silences it wherever it is playing.
            unqueue_all(s.sources[i], &s.channel_queue[i]);
        }
    }
    alDeleteBuffers(1, &it->second);
    s.waves.erase(it);
}

void audio_channel_enable(int channel, bool positional) {
    if (!channel_ok(channel)) return;
    const ALuint source = state().sources[channel];
    // Without positional sound the source's place is taken relative to the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
    if (!positional) {
        // A position left from positional use would now act as an offset from the listener, so it
        // goes back to zero and the sound stays centred.
        const ALfloat origin[3] = {0, 0, 0};
        alSourcefv(source, AL_POSITION, origin);
        alSourcefv(source, AL_VELOCITY, origin);
    }
}

int audio_channel_play(int channel, int wave, int loops, int volume) {
    AudioState& s = state();
    if (s.kind == DeviceKind::none) return fail(AUDIO_ERR_NO_DEVICE);
    if (!channel_ok(channel)) return fail(AUDIO_ERR_BAD_CHANNEL);
    auto it = s.waves.find(wave);
    if (it == s.waves.end()) return fail(AUDIO_ERR_BAD_WAVE);
    // A capture mixes up to now first, so that the wave starts where the
    // clock started it rather than at the last poll.
    if (s.kind == DeviceKind::capture) audio_poll();
    const ALuint source = s.sources[channel];
    // Ends whatever the channel was playing. The source must be empty before it takes a buffer or
    // a queue.
    unqueue_all(source, &s.channel_queue[channel]);
    alGetError();
    if (loops == AUDIO_LOOP_ENDLESS) {
        alSourcei(source, AL_LOOPING, AL_TRUE);
        // One attached buffer with AL_LOOPING repeats without end, so nothing is recorded in
        // channel_queue.
        alSourcei(source, AL_BUFFER, static_cast<ALint>(it->second));
    } else {
        // A finite loop count plays the buffer loops + 1 times in a row.
        const int plays = loops < 0 ? 1 : (loops > 255 ? 256 : loops + 1);
        alSourcei(source, AL_LOOPING, AL_FALSE);
        std::vector<ALuint>& queue = s.channel_queue[channel];
        // With loops 2 the buffer is queued three times; a negative count queues it once, and
        // counts above 255 stop at 256 entries.
        queue.assign(static_cast<size_t>(plays), it->second);
        alSourceQueueBuffers(source, plays, queue.data());
    }
    // Linear scale: half of AUDIO_VOLUME_MAX is a gain of 0.5.
    alSourcef(source, AL_GAIN, static_cast<float>(volume) / AUDIO_VOLUME_MAX);
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR) {
        // Leaves the channel empty after a failure, so audio_channel_done reports it as done.
        unqueue_all(source, &s.channel_queue[channel]);
        return fail(AUDIO_ERR_DEVICE);
    }
    return s.last_error = AUDIO_OK;
}

void audio_channel_position(int channel, const float position[3]) {
    if (!channel_ok(channel)) return;
    ALfloat p[3];
    to_al(position, p);
    alSourcefv(state().sources[channel], AL_POSITION, p);
}

void audio_channel_velocity(int channel, const float velocity[3]) {
    if (!channel_ok(channel)) return;
    ALfloat v[3];
    to_al(velocity, v);
    alSourcefv(state().sources[channel], AL_VELOCITY, v);
}

void audio_channel_volume(int channel, int volume) {
    if (!channel_ok(channel)) return;
    alSourcef(state().sources[channel], AL_GAIN, static_cast<float>(volume) / AUDIO_VOLUME_MAX);
}

void audio_channel_reset_frequency(int channel) {
    if (channel_ok(channel)) alSourcef(state().sources[channel], AL_PITCH, 1.0f);
}

bool audio_channel_done(int channel) {
    if (!channel_ok(channel)) return true;
    ALint playing = 0;
    alGetSourcei(state().sources[channel], AL_SOURCE_STATE, &playing);
    // A paused source still counts as busy. On a silent or capture device the state moves on when
    // audio_poll mixes, so a caller that waits here must keep polling.
    return playing != AL_PLAYING && playing != AL_PAUSED;
}

void audio_channel_flush(int channel) {
    if (channel_ok(channel)) unqueue_all(state().sources[channel], &state().channel_queue[channel]);
}

int audio_listener_orientation(const float front[3], const float up[3]) {
    if (state().kind == DeviceKind::none) return fail(AUDIO_ERR_NO_DEVICE);
    // AL_ORIENTATION takes six floats, the front vector followed by the up vector.
    ALfloat orientation[6];
    to_al(front, orientation);
    to_al(up, orientation + 3);
    alGetError();
    alListenerfv(AL_ORIENTATION, orientation);
    return alGetError() == AL_NO_ERROR ? AUDIO_OK : fail(AUDIO_ERR_DEVICE);
}

int audio_stream_open(int rate, int channels) {
    AudioState& s = state();
    if (s.kind == DeviceKind::none) return fail(AUDIO_ERR_NO_DEVICE), 0;
    if ((channels != 1 && channels != 2) || rate < 1000 || rate > 192000) return fail(AUDIO_ERR_BAD_WAVE), 0;
    Stream stream;
    stream.rate = rate;
    stream.channels = channels;
    alGetError();
    alGenSources(1, &stream.source);
    if (alGetError() != AL_NO_ERROR) return fail(AUDIO_ERR_DEVICE), 0;
    // Relative to the listener and left at its initial position of zero, so a stream sounds the
    // same whichever way the listener faces.
    alSourcei(stream.source, AL_SOURCE_RELATIVE, AL_TRUE);
    const int id = s.next_id++;
    // Stored once the source exists, so a failed open leaves no entry behind.
    s.streams[id] = std::move(stream);
    return id;
}

bool audio_stream_queue(int id, const int16_t* samples, size_t frames) {
    Stream* stream = find_stream(id);
    if (!stream || !samples || frames == 0) return false;
    // Frees played buffers on each call, so a stream fed for a long time does not pile them up.
    reclaim_processed(*stream);
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, stream->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
                 static_cast<ALsizei>(frames * stream->channels * 2), stream->rate);
    alSourceQueueBuffers(stream->source, 1, &buffer);
    // One check covers making, filling and queueing the buffer. On failure the list is not changed
    // and goes on matching the source's queue.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return false;
    }
    stream->queued.emplace_back(buffer, frames);
    ALint playing = 0;
    alGetSourcei(stream->source, AL_SOURCE_STATE, &playing);
    // A stream that ran dry stopped; it starts again with new sound.
    if (!stream->paused && playing != AL_PLAYING) alSourcePlay(stream->source);
    return true;
}

int audio_stream_queued_ms(int id) {
    Stream* stream = find_stream(id);
    if (!stream) return 0;
    // AL_SAMPLE_OFFSET counts from the start of the source's queue, so finished buffers must leave
    // both the source and the list before the two are compared.
    reclaim_processed(*stream);
    int64_t frames = 0;
    for (const auto& [buffer, count] : stream->queued) frames += static_cast<int64_t>(count);
    ALint offset = 0;
    alGetSourcei(stream->source, AL_SAMPLE_OFFSET, &offset);
    frames -= offset;
    // Two buffers of 11025 frames at rate 22050 with an offset of 2205 leave 19845 frames, which
    // is 900 ms.
    return frames <= 0 ? 0 : static_cast<int>(frames * 1000 / stream->rate);
}

void audio_stream_pause(int id, bool paused) {
    Stream* stream = find_stream(id);
    // Returning on an unchanged state matters: alSourcePlay on a source that is already playing
    // starts it again from the beginning.
    if (!stream || stream->paused == paused) return;
    stream->paused = paused;
    if (paused) {
        alSourcePause(stream->source);
    } else if (!stream->queued.empty()) {
        // Resumes where the pause left off. With an empty queue nothing starts here, and
        // audio_stream_queue plays the source when sound arrives.
        alSourcePlay(stream->source);
    }
}

void audio_stream_flush(int id) {
    Stream* stream = find_stream(id);
    if (!stream) return;
    unqueue_all(stream->source, nullptr);
    // The list still holds buffers that were played but not yet reclaimed, so this frees those as
    // well. The paused flag stays as it was.
    for (auto& [buffer, frames] : stream->queued) alDeleteBuffers(1, &buffer);
    stream->queued.clear();
}

void audio_stream_volume(int id, float gain) {
    // The gain goes to AL unscaled, with 1.0 as full level, unlike a channel's volume.
    if (Stream* stream = find_stream(id)) alSourcef(stream->source, AL_GAIN, gain);
}

void audio_stream_close(int id) {
    Stream* stream = find_stream(id);
    if (!stream) return;
    // Must come before the erase, because the entry holds the only record of the stream's buffers.
    audio_stream_flush(id);
    alDeleteSources(1, &stream->source);
    state().streams.erase(id);
}
