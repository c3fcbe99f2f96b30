// sounddemo: the sound stage at work, rendered offline through the sound
// layer's loopback device into a stereo WAV file (and played aloud when a
// sound card is there and --play is given). An engine loop circles the
// listener twice while a rotor loop and bursts of one-shot effects compete
// for the eight channels: a burst of nine shots leaves some waiting, the
// waiting ones evict the low-priority rotor (which waits and comes back)
// or are dropped, and an explosion takes a channel by priority.
//
//   sounddemo [--seconds N] [--play] <sample directory> <output.wav>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage.h"
#include "platform/audio.h"
#include "platform/system.h"
#include "platform/wav.h"

namespace {

constexpr int RATE = 44100;
constexpr int FRAME_MS = 10;
// 441 frames, a whole number; a rate or tick length that does not divide evenly would leave the
// end of main's buffer silent.
constexpr int FRAMES_PER_TICK = RATE * FRAME_MS / 1000;
constexpr int32_t METRE = 1024;
constexpr double RADIUS = 15.0;    // metres
constexpr double REVOLUTION = 4.0;  // seconds a circle

int usage(const char* why) {
    std::fprintf(stderr, "sounddemo: %s\nusage: sounddemo [--seconds N] [--play] <sample directory> <output.wav>\n", why);
    return 2;
}

struct Samples {
    int engine, rotor, shot, explosion, click;
};

int count_existing(const std::vector<int>& numbers) {
    int alive = 0;
    for (int n : numbers) alive += sstage_inst_exists(n);
    return alive;
}

// The engine's position on its circle around the listener at time t
// (x to the right, z ahead; 1/1024 m), and its velocity (1/1024 m per cs).
void circle(double t, int32_t position[3], int32_t velocity[3]) {
    const double a = 2 * M_PI * t / REVOLUTION;
    // The velocity is the derivative of the position: 2 pi * 15 / 4 is about 23.6 m/s, or 241
    // units per centisecond. At t = 0 the engine is 15 m to the right and moving ahead.
    const double speed = 2 * M_PI * RADIUS / REVOLUTION;  // m/s
    position[0] = static_cast<int32_t>(RADIUS * std::cos(a) * METRE);
    position[1] = 0;
    position[2] = static_cast<int32_t>(RADIUS * std::sin(a) * METRE);
    velocity[0] = static_cast<int32_t>(-speed * std::sin(a) * METRE / 100);
    velocity[1] = 0;
    velocity[2] = static_cast<int32_t>(speed * std::cos(a) * METRE / 100);
}

// Holds the instance numbers between frames. frame must be called with ticks rising by one from 0:
// tick 0 creates the engine loop, and the later events are picked by exact tick numbers, so a
// skipped tick loses its event.
class Demo {
public:
    explicit Demo(const Samples& s) : s_(s) {}

    // One 10 ms frame of the story.
    void frame(int tick) {
        const double t = tick * FRAME_MS / 1000.0;
        const int32_t origin[3] = {0, 0, 0};
        const int32_t front[3] = {0, 0, 4096}, up[3] = {0, 4096, 0};
        sstage_set_listener(1, origin, front, up, nullptr);
        int32_t position[3], velocity[3];
        circle(t, position, velocity);
        if (tick == 0) start_loops(position);
        sstage_update_inst(engine_, position, velocity, nullptr);
        if (tick == 50) rotor_ = start(s_.rotor, SSTAGE_NON_POSITIONAL, 0.35f, nullptr, 2, -1, "rotor loop");
        // Ticks 100, 300, 500 and so on, thus at 1 s, 3 s and 5 s; explosions fall on the even
        // seconds from 2 s, and clicks on the half seconds from 1.5 s.
        if (tick % 100 == 0 && tick >= 100 && tick % 200 == 100) burst(t);
        if (tick % 200 == 0 && tick >= 200) explode(t);
        if (tick % 100 == 50 && tick >= 150) start(s_.click, SSTAGE_NON_POSITIONAL, 0.5f, nullptr, 1, 0, "click");
        sstage_update_replay();
        // Reported one tick late, after another update. The empty test matters at tick 0, where
        // burst_tick_ + 1 is also 0 although no burst has happened.
        if (!burst_.empty() && tick == burst_tick_ + 1) report_burst(t);
    }

private:
    int start(int sample, int flags, float volume, const int32_t* position, int priority, int loop,
              const char* what) {
        // The number is returned even when the instance does not start, because a waiting one can
        // still play later and the caller must be able to reach it. 0 means none was made, and
        // then nothing is played.
        const int n = sstage_make_inst(sample, flags, 0, volume, position, priority, loop);
        const int started = n ? sstage_play_inst(n) : 0;
        if (!started && n) std::printf("%s %d waits for a channel\n", what, n);
        return n;
    }
    void start_loops(const int32_t position[3]) {
        engine_ = start(s_.engine, 0, 1.0f, position, 9, -1, "engine loop");
        sstage_sound_attenuation_shape(engine_, 20 * METRE, 400 * METRE);
    }
    void burst(double t) {
        burst_.clear();
        // Gets the tick back from the time; the added 0.5 rounds, so a product just under 300
        // still gives 300.
        burst_tick_ = static_cast<int>(t * 1000 / FRAME_MS + 0.5);
        int started = 0;
        for (int i = 0; i < 9; ++i) {
            const int n = sstage_make_inst(s_.shot, SSTAGE_NON_POSITIONAL, 0, 0.8f, nullptr, 5, 0);
            // Nine shots are one more than the eight channels, so at least one cannot start here;
            // each that does not is counted as waiting.
            started += sstage_play_inst(n) != 0;
            burst_.push_back(n);
        }
        std::printf("t=%.2f burst of 9 shots: %d started at once, %d waiting\n", t, started, 9 - started);
    }
    void report_burst(double t) {
        std::printf("t=%.2f after the update: %d shots alive, rotor %s\n", t, count_existing(burst_),
                    sstage_inst_exists(rotor_) ? "kept (waiting or playing)" : "gone");
    }
    void explode(double t) {
        // 10 m to the left and 5 m ahead, in the axes of circle. The flags are 0 as for the
        // engine, since this sound has a position, unlike the shots and clicks.
        const int32_t near[3] = {-10 * METRE, 0, 5 * METRE};
        const int n = sstage_make_inst(s_.explosion, 0, 0, 1.0f, near, 8, 0);
        sstage_sound_attenuation_shape(n, 20 * METRE, 400 * METRE);
        std::printf("t=%.2f explosion %d %s\n", t, n, sstage_play_inst(n) ? "started" : "waits for the update");
    }

    Samples s_;
    int engine_ = 0, rotor_ = 0;
    std::vector<int> burst_;
    int burst_tick_ = -1;
};

bool write_file(const std::string& file, const std::vector<int16_t>& pcm) {
    const std::vector<uint8_t> wav = wav_make_pcm16(pcm.data(), pcm.size() / 2, 2, RATE);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    return static_cast<bool>(out);
}

// Plays the rendered sound on the machine's device, when it has one.
void play_aloud(const std::vector<int16_t>& pcm) {
    if (!audio_open()) return;
    if (!audio_is_heard()) {
        std::printf("no sound card: not played aloud\n");
        audio_close();
        return;
    }
    const int stream = audio_stream_open(RATE, 2);
    // The whole sound is queued at once; the loop then waits until the queue is empty, so that the
    // stream is not closed with sound still in it.
    audio_stream_queue(stream, pcm.data(), pcm.size() / 2);
    while (audio_stream_queued_ms(stream) > 0) plat_sleep_ms(50);
    audio_stream_close(stream);
    audio_close();
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 8;
    bool play = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A --seconds with nothing after it falls through to the file names.
        if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (a == "--play") {
            play = true;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2 || seconds < 1 || seconds > 600) return usage("give a sample directory and an output file");

    block_alloc_setup();
    setup_symbols();
    fileio_setup();
    if (!audio_open_loopback(RATE)) {
        std::fprintf(stderr, "sounddemo: no loopback sound device\n");
        return 1;
    }
    const std::string dir = std::filesystem::absolute(files[0]).string() + "/";
    FilePath* path = fileio_new_path(dir.c_str(), nullptr);
    // The order counts: the chain stops at the first failure, so the sample directory is set only
    // on a stage that was initialised and opened.
    if (!path || sstage_init() != 1 || sstage_open() != 1 || !sstage_set_sample_dir(path)) {
        std::fprintf(stderr, "sounddemo: the sound stage did not open\n");
        return 1;
    }
    fileio_free_path(path);
    // The five names are those that "sounddata effects" writes; a number of 0 marks a sample that
    // did not open.
    const Samples samples = {sstage_open_decode_file("engine.wav", 16), sstage_open_decode_file("rotor.wav", 16),
                             sstage_open_decode_file("shot.wav", 16), sstage_open_decode_file("explode.wav", 16),
                             sstage_open_decode_file("click.wav", 16)};
    if (!samples.engine || !samples.rotor || !samples.shot || !samples.explosion || !samples.click) {
        std::fprintf(stderr, "sounddemo: samples missing in %s\n", dir.c_str());
        return 1;
    }
    Demo demo(samples);
    // Filled exactly by the loop: 8 s give 800 ticks of 441 stereo frames, 705600 samples.
    std::vector<int16_t> pcm(static_cast<size_t>(RATE) * 2 * seconds);
    for (int tick = 0; tick < seconds * 1000 / FRAME_MS; ++tick) {
        // The frame runs before its 10 ms are rendered, so its changes can be heard in that same
        // slice.
        demo.frame(tick);
        audio_render(pcm.data() + static_cast<size_t>(tick) * FRAMES_PER_TICK * 2, FRAMES_PER_TICK);
    }
    // The stage closes before the device under it, and the loopback device is closed before
    // play_aloud opens the real one.
    sstage_close();
    audio_close();
    if (!write_file(files[1], pcm)) {
        std::fprintf(stderr, "sounddemo: cannot write %s\n", files[1].c_str());
        return 1;
    }
    std::printf("wrote %d s of stereo at %d Hz to %s\n", seconds, RATE, files[1].c_str());
    if (play) play_aloud(pcm);
    fileio_tidyup();
    return 0;
}
