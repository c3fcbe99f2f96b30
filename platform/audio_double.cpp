// The sound layer's double: records what the engine asks of the mixer.
#include <array>
#include <map>

#include "platform/audio_double.h"
#include "platform/wav.h"

namespace {

// The audio_* functions write into one AudioDouble reached through dbl(), and the audio_double_*
// functions read it back or set how later calls answer. Nothing is mixed and no clock runs, so a
// channel keeps playing until audio_double_finish, a flush, the last audio_close or a reset ends
// it. A stream's queue is just a frame count, lowered by audio_double_stream_play. Waves, streams
// and channels need audio_open first, and the last close drops them while the log stays readable.
struct DoubleStream {
    int rate = 0;
    int channels = 0;
    int64_t total = 0;
    int64_t queued = 0;
    bool paused = false;
};

struct AudioDouble {
    bool device_present = true;
    bool open = false;
    // Opens not yet matched by a close; the close that brings this to zero clears waves, streams
    // and channels.
    int users = 0;
    bool fail_play = false;
    int last_error = AUDIO_OK;
    // Shared by waves and streams. It starts at 1 so that 0 can mean failure, and audio_close
    // leaves it alone, so an id from before a close does not match a wave made after the next
    // open.
    int next_id = 1;
    std::array<AudioDoubleChannel, AUDIO_CHANNELS> channels{};
    std::map<int, AudioDoubleWave> waves;
    std::map<int, DoubleStream> streams;
    float front[3] = {0, 0, 0};
    float up[3] = {0, 0, 0};
    std::vector<std::string> log;
};

AudioDouble& dbl() {
    static AudioDouble d;
    return d;
}

// A closed double has no valid channel. audio_channel_play therefore tests open by itself first,
// to tell AUDIO_ERR_NO_DEVICE from AUDIO_ERR_BAD_CHANNEL.
bool channel_ok(int channel) { return dbl().open && channel >= 0 && channel < AUDIO_CHANNELS; }

void note(const std::string& line) { dbl().log.push_back(line); }

std::string num(int value) { return std::to_string(value); }

}  // namespace

// Assigns in place, so references to the log or a channel stay valid and see the cleared values,
// while wave pointers taken earlier dangle.
void audio_double_reset() { dbl() = AudioDouble{}; }
void audio_double_set_device(bool present) { dbl().device_present = present; }
void audio_double_fail_play(bool fail) { dbl().fail_play = fail; }
// Clears just the playing flag; wave, loops, volume and the counters stay for a test to inspect. A
// bad number is ignored here, whereas audio_double_channel throws through at().
void audio_double_finish(int channel) {
    if (channel >= 0 && channel < AUDIO_CHANNELS) dbl().channels[channel].playing = false;
}
const AudioDoubleChannel& audio_double_channel(int channel) { return dbl().channels.at(channel); }
// The pointer stays good while other waves come and go, since map nodes do not move. It ends with
// the wave's own free, the last close or a reset.
const AudioDoubleWave* audio_double_wave(int wave) {
    auto it = dbl().waves.find(wave);
    return it == dbl().waves.end() ? nullptr : &it->second;
}
int audio_double_wave_count() { return static_cast<int>(dbl().waves.size()); }
void audio_double_listener(float front[3], float up[3]) {
    for (int i = 0; i < 3; ++i) {
        front[i] = dbl().front[i];
        up[i] = dbl().up[i];
    }
}
const std::vector<std::string>& audio_double_log() { return dbl().log; }
void audio_double_clear_log() { dbl().log.clear(); }
int64_t audio_double_stream_total(int stream) {
    auto it = dbl().streams.find(stream);
    return it == dbl().streams.end() ? 0 : it->second.total;
}
void audio_double_stream_play(int stream, int64_t frames) {
    auto it = dbl().streams.find(stream);
    // Clamped at zero: playing 150 frames of a queue of 100 leaves 0. The running total is not
    // touched.
    if (it != dbl().streams.end()) it->second.queued = std::max<int64_t>(0, it->second.queued - frames);
}
bool audio_double_stream_paused(int stream) {
    auto it = dbl().streams.find(stream);
    return it != dbl().streams.end() && it->second.paused;
}
int audio_double_stream_count() { return static_cast<int>(dbl().streams.size()); }

bool audio_open() {
    // Tested before the open state, so once the device is set absent even a nested open fails.
    if (!dbl().device_present) return false;
    if (!dbl().open) note("open");
    dbl().open = true;
    ++dbl().users;
    return true;
}
bool audio_open_loopback(int) { return false; }
void audio_close() {
    // The order of the two tests matters: a close on a closed double returns before the decrement,
    // so users cannot go negative. After two opens the first close goes from 2 to 1 and returns,
    // the second reaches 0 and tears down.
    if (!dbl().open || --dbl().users > 0) return;
    note("close");
    dbl().open = false;
    dbl().waves.clear();
    dbl().streams.clear();
    // The play, volume and frequency counters go with the channels, so a test has to read them
    // before the last close.
    dbl().channels = {};
}
bool audio_is_open() { return dbl().open; }
bool audio_is_heard() { return false; }
bool audio_render(int16_t*, int) { return false; }
void audio_poll() {}
int audio_last_error() { return dbl().last_error; }
std::string audio_error_text(int code) { return "double error " + num(code); }

int audio_wave_from_pcm(const int16_t* samples, size_t frames, int channels, int rate) {
    // Assignment binds tighter than the comma, so this stores the error and returns 0.
    if (!dbl().open) return dbl().last_error = AUDIO_ERR_NO_DEVICE, 0;
    if (!samples || frames == 0 || (channels != 1 && channels != 2) || rate <= 0) {
        return dbl().last_error = AUDIO_ERR_BAD_WAVE, 0;
    }
    const int id = dbl().next_id++;
    // Copies frames * channels values, so 100 stereo frames store 200 samples and the caller may
    // release its buffer.
    dbl().waves[id] = {channels, rate, std::vector<int16_t>(samples, samples + frames * channels), ""};
    dbl().last_error = AUDIO_OK;
    note("wave " + num(id));
    return id;
}

int audio_wave_from_file(const char* path) {
    if (!dbl().open) return dbl().last_error = AUDIO_ERR_NO_DEVICE, 0;
    WavPcm pcm;
    if (!wav_read_pcm_file(path, &pcm)) return dbl().last_error = AUDIO_ERR_FILE, 0;
    const int id = audio_wave_from_pcm(pcm.samples.data(), pcm.samples.size() / pcm.channels,
                                       pcm.channels, pcm.rate);
    // Without the test, operator[] would create a wave under id 0 after a failure.
    if (id) dbl().waves[id].path = path;
    return id;
}

void audio_wave_free(int wave) {
    // erase returns the number removed, so an unknown id logs nothing. Channels that were playing
    // the wave keep its id and their playing flag.
    if (dbl().waves.erase(wave)) note("free " + num(wave));
}

void audio_channel_enable(int channel, bool positional) {
    if (!channel_ok(channel)) return;
    dbl().channels[channel].positional = positional;
    note("enable " + num(channel) + " " + num(positional));
}

int audio_channel_play(int channel, int wave, int loops, int volume) {
    if (!dbl().open) return dbl().last_error = AUDIO_ERR_NO_DEVICE;
    if (!channel_ok(channel)) return dbl().last_error = AUDIO_ERR_BAD_CHANNEL;
    if (!dbl().waves.count(wave)) return dbl().last_error = AUDIO_ERR_BAD_WAVE;
    // Comes after the argument checks, so a bad channel or wave still reports its own code. A
    // refused play leaves the channel and the log unchanged.
    if (dbl().fail_play) return dbl().last_error = AUDIO_ERR_DEVICE;
    AudioDoubleChannel& c = dbl().channels[channel];
    c.wave = wave;
    c.loops = loops;
    c.volume = volume;
    c.playing = true;
    ++c.plays;
    note("play " + num(channel) + " " + num(wave) + " " + num(loops) + " " + num(volume));
    return dbl().last_error = AUDIO_OK;
}

void audio_channel_position(int channel, const float position[3]) {
    if (!channel_ok(channel)) return;
    for (int i = 0; i < 3; ++i) dbl().channels[channel].position[i] = position[i];
}

void audio_channel_velocity(int channel, const float velocity[3]) {
    if (!channel_ok(channel)) return;
    for (int i = 0; i < 3; ++i) dbl().channels[channel].velocity[i] = velocity[i];
}

void audio_channel_volume(int channel, int volume) {
    if (!channel_ok(channel)) return;
    dbl().channels[channel].volume = volume;
    // Counts calls to this function; the volume given to audio_channel_play sets the field without
    // counting.
    ++dbl().channels[channel].volume_calls;
    note("volume " + num(channel) + " " + num(volume));
}

void audio_channel_reset_frequency(int channel) {
    if (channel_ok(channel)) ++dbl().channels[channel].frequency_resets;
}

// An invalid channel or a closed double counts as done, so a caller waiting for the end is not
// held up.
bool audio_channel_done(int channel) { return !channel_ok(channel) || !dbl().channels[channel].playing; }

void audio_channel_flush(int channel) {
    if (!channel_ok(channel)) return;
    dbl().channels[channel].playing = false;
    note("flush " + num(channel));
}

int audio_listener_orientation(const float front[3], const float up[3]) {
    if (!dbl().open) return AUDIO_ERR_NO_DEVICE;
    for (int i = 0; i < 3; ++i) {
        dbl().front[i] = front[i];
        dbl().up[i] = up[i];
    }
    return AUDIO_OK;
}

int audio_stream_open(int rate, int channels) {
    // The lower bound on rate also keeps the division in audio_stream_queued_ms away from zero.
    if (!dbl().open || (channels != 1 && channels != 2) || rate < 1000) return 0;
    const int id = dbl().next_id++;
    dbl().streams[id] = {rate, channels, 0, 0, false};
    note("stream " + num(id));
    return id;
}

bool audio_stream_queue(int stream, const int16_t* samples, size_t frames) {
    auto it = dbl().streams.find(stream);
    if (it == dbl().streams.end() || !samples || frames == 0) return false;
    it->second.total += static_cast<int64_t>(frames);
    it->second.queued += static_cast<int64_t>(frames);
    return true;
}

int audio_stream_queued_ms(int stream) {
    auto it = dbl().streams.find(stream);
    // Multiplies before dividing, in 64 bits: 11025 frames at 22050 give 500 ms, where dividing
    // first would give 0.
    return it == dbl().streams.end() ? 0 : static_cast<int>(it->second.queued * 1000 / it->second.rate);
}

void audio_stream_pause(int stream, bool paused) {
    auto it = dbl().streams.find(stream);
    if (it != dbl().streams.end()) it->second.paused = paused;
}

void audio_stream_flush(int stream) {
    auto it = dbl().streams.find(stream);
    if (it != dbl().streams.end()) it->second.queued = 0;
}

void audio_stream_volume(int, float) {}

void audio_stream_close(int stream) {
    if (dbl().streams.erase(stream)) note("stream_close " + num(stream));
}
