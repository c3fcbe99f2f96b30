// sounddata: writes the demo data's sounds, music tracks and movies.
//   sounddata effects <directory>           ADPCM effects and a PCM voice line
//   sounddata music <directory> [seconds]   music tracks 02.flac to 04.flac
//   sounddata movie <file> <W>x<H> [seconds] a demo movie with a sound track
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media.h"
#include "platform/wav.h"
#include "tools/soundkit/adpcm_encode.h"
#include "tools/soundkit/synth.h"

namespace {

namespace fs = std::filesystem;

int usage() {
    std::fprintf(stderr,
                 "usage: sounddata effects <directory>\n"
                 "       sounddata music <directory> [seconds]\n"
                 "       sounddata movie <file> <W>x<H> [seconds]\n");
    return 2;
}

bool write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

int effects(const fs::path& dir) {
    fs::create_directories(dir);
    struct Effect {
        const char* name;
        std::vector<int16_t> samples;
    };
    const Effect list[] = {{"engine.wav", soundkit::engine_loop()}, {"rotor.wav", soundkit::rotor_beat()},
                           {"shot.wav", soundkit::shot()},          {"explode.wav", soundkit::explosion()},
                           {"click.wav", soundkit::click()}};
    for (const Effect& e : list) {
        // The first failed write ends the run with status 1 and leaves the later files unwritten.
        if (!write_bytes(dir / e.name, soundkit::encode_adpcm_wav(e.samples, soundkit::EFFECT_RATE))) return 1;
    }
    const std::vector<int16_t> voice = soundkit::voice_line();
    const std::vector<uint8_t> wav = wav_make_pcm16(voice.data(), voice.size(), 1, soundkit::VOICE_RATE);
    return write_bytes(dir / "voice.wav", std::string(wav.begin(), wav.end())) ? 0 : 1;
}

int music(const fs::path& dir, int seconds) {
    fs::create_directories(dir);
    for (int track = 2; track <= 4; ++track) {
        const std::vector<int16_t> pcm = soundkit::music_track(track, seconds);
        char name[16];
        std::snprintf(name, sizeof name, "%02d.flac", track);
        // The samples are interleaved stereo, two to a frame, hence the halved size.
        if (!media_write_flac((dir / name).string().c_str(), pcm.data(), pcm.size() / 2, 2, soundkit::MUSIC_RATE)) {
            std::fprintf(stderr, "sounddata: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}

// Passed to movie_frame through the untyped data pointer. frames must be above zero, as the
// callback divides by it; main's lower bound of one second gives at least 15.
struct MovieScene {
    int frames;
};

// A flight over hills: sky and ground bands, a rotor disc crossing the
// picture and a progress bar. Half way the colours switch from day to a
// thermal-sight look, as a palette change would.
void movie_frame(int frame, int width, int height, uint8_t* rgb, void* data) {
    const MovieScene& scene = *static_cast<MovieScene*>(data);
    // Of 60 frames, 0 to 29 use the day colours and 30 to 59 the thermal ones.
    const bool thermal = frame >= scene.frames / 2;
    const double progress = static_cast<double>(frame) / scene.frames;
    const int cx = static_cast<int>(width * (0.1 + 0.8 * progress));
    const int cy = height * 2 / 5 + static_cast<int>(height / 10.0 * std::sin(progress * 6.0));
    const int radius = height / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The horizon stays between 0.56 and 0.68 of the height; the frame term shifts the
            // wave's phase, so the hills scroll.
            const double hill = height * (0.62 + 0.06 * std::sin(x * 0.02 + frame * 0.05));
            const bool ground = y > hill;
            const int dx = x - cx, dy = y - cy;
            // A disc plus a thin boom to the right of its centre. At height 240 the radius is 30
            // and the boom covers dy from -4 to 4; below height 48, radius / 6 is 0 and only the
            // disc is left.
            const bool craft = dx * dx + dy * dy < radius * radius || (std::abs(dy) < radius / 6 && dx > 0 && dx < 2 * radius);
            // frame + 1 makes the bar reach the full width in the last frame: at 320 wide and 60
            // frames it grows from 5 pixels to 320.
            const bool bar = y > height - height / 24 && x < width * (frame + 1) / scene.frames;
            int r, g, b;
            // The order of the tests is the drawing order: bar over craft over ground over sky.
            if (bar) {
                r = 240, g = 240, b = 240;
            } else if (craft) {
                r = thermal ? 250 : 30, g = thermal ? 250 : 30, b = thermal ? 250 : 40;
            } else if (ground) {
                const int shade = static_cast<int>(40 * (y - hill) / height);
                r = thermal ? 10 : 60 - shade, g = thermal ? 70 + shade : 120 - shade, b = thermal ? 10 : 40;
            } else {
                // Sky pixels reach down to 0.68 of the height at most, so sky stays at or below
                // 173 and the sums fit a byte.
                const int sky = 255 * y / height;
                r = thermal ? 0 : 90 + sky / 3, g = thermal ? 30 + sky / 8 : 140 + sky / 4, b = thermal ? 0 : 230;
            }
            uint8_t* p = rgb + 3 * (static_cast<size_t>(y) * width + x);
            p[0] = static_cast<uint8_t>(r);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(b);
        }
    }
}

int movie(const fs::path& file, int width, int height, int seconds) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    // 15 frames a second, the same figure as spec.fps below; the two must change together or
    // picture and sound differ in length.
    MovieScene scene{seconds * 15};
    // The rotor beat under the whole movie, a shot at the colour change.
    std::vector<int16_t> sound;
    // The loop below needs a beat of at least one sample, since each pass must lengthen the track.
    const std::vector<int16_t> beat = soundkit::rotor_beat(), crack = soundkit::shot();
    while (sound.size() < static_cast<size_t>(soundkit::EFFECT_RATE) * seconds) sound.insert(sound.end(), beat.begin(), beat.end());
    sound.resize(static_cast<size_t>(soundkit::EFFECT_RATE) * seconds);
    const size_t middle = sound.size() / 2;
    for (size_t i = 0; i < crack.size() && middle + i < sound.size(); ++i) {
        // The beat is halved under the shot, and the sum is held in int and clamped before
        // narrowing: 20000 / 2 + 30000 = 40000 becomes 32000.
        sound[middle + i] = static_cast<int16_t>(std::clamp(sound[middle + i] / 2 + crack[i], -32000, 32000));
    }
    MediaMovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.fps = 15;
    spec.frames = scene.frames;
    spec.fill = movie_frame;
    // spec holds plain pointers to scene and to the samples, so both must stay alive and in place
    // until media_write_movie returns.
    spec.data = &scene;
    spec.sound = sound.data();
    spec.sound_frames = sound.size();
    spec.sound_rate = soundkit::EFFECT_RATE;
    if (!media_write_movie(file.string().c_str(), spec)) {
        std::fprintf(stderr, "sounddata: cannot write %s\n", file.string().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string what = argv[1];
    if (what == "effects") return effects(argv[2]);
    // atoi gives 0 for text that is no number, which the lower bound turns into 2 seconds.
    if (what == "music") return music(argv[2], argc > 3 ? std::max(2, std::atoi(argv[3])) : 12);
    if (what == "movie" && argc >= 4) {
        int width = 0, height = 0;
        // Both numbers must convert: "320x240" yields 2, while "320" yields 1 and ends in the
        // usage text.
        if (std::sscanf(argv[3], "%dx%d", &width, &height) != 2) return usage();
        return movie(argv[2], width, height, argc > 4 ? std::max(1, std::atoi(argv[4])) : 4);
    }
    return usage();
}
