// voicedata: the radio voice samples of the demo data, written into a data
// tree's voice folders:
//   wavs/tower      the tower's take-off clearance and landing call
//   wavs/cpg1       the player's co-pilot: master arm off and on, a sighting
//                   and the type that follows it
//   wavs/apr        the radar warning voice's missile call and the gun
//                   radar's search and lock calls
// Each line is spoken by espeak-ng (our own words), trimmed of the silence
// around it and ADPCM encoded. Without espeak-ng (or when it fails) the tool
// writes no sample, says so, and still succeeds: the game plays those
// messages silent.
//
//   voicedata <data tree directory> [<speech program>]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/wav.h"
#include "tools/soundkit/adpcm_encode.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Line {
    const char* folder;
    const char* file;
    const char* words;
};

// The messages the demo flight plays (voice folder, sample, what is said).
constexpr Line LINES[] = {
    {"tower", "trpull.wav", "Vortak one, tower. You are cleared to lift. Good hunting."},
    {"tower", "trland.wav", "Vortak one, tower. Cleared to land on the pad."},
    {"cpg1", "marmc.wav", "Master arm safe."},
    {"cpg1", "marmh.wav", "Master arm hot. Weapons live."},
    {"cpg1", "tally.wav", "Tally ho!"},
    {"cpg1", "chop.wav", "Helicopter, low, twelve o'clock."},
    {"apr", "misl.wav", "Missile! Missile!"},
    {"apr", "zs.wav", "Gun radar, searching."},
    {"apr", "zt.wav", "Gun radar lock!"},
};

// Samples quieter than this (of 32767) count as silence at either end.
constexpr int SILENCE = 300;

bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The spoken line as mono 16-bit samples and their rate; empty on failure.
std::vector<int16_t> speak(const std::string& program, const fs::path& scratch, const char* words, int* rate) {
    std::error_code error;
    fs::remove(scratch, error);
    if (!run({program, "-v", "en", "-s", "165", "-w", scratch.string(), words})) return {};
    WavPcm pcm;
    if (!wav_read_pcm_file(scratch.string().c_str(), &pcm)) return {};
    fs::remove(scratch, error);
    std::vector<int16_t> mono;
    for (size_t i = 0; i < pcm.samples.size(); i += static_cast<size_t>(pcm.channels)) {
        mono.push_back(pcm.samples[i]);
    }
    size_t first = 0, last = mono.size();
    while (first < last && std::abs(mono[first]) < SILENCE) ++first;
    while (last > first && std::abs(mono[last - 1]) < SILENCE) --last;
    *rate = pcm.rate;
    return {mono.begin() + static_cast<std::ptrdiff_t>(first), mono.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Through a temporary file renamed into place, so a reader never sees half.
bool write_file(const fs::path& file, const std::string& bytes) {
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << bytes;
        if (!out) return false;
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: voicedata <data tree directory> [<speech program>]\n");
        return 2;
    }
    const fs::path wavs = fs::path(argv[1]) / "wavs";
    const std::string program = argc == 3 ? argv[2] : "espeak-ng";
    std::error_code error;
    fs::create_directories(wavs, error);
    if (error) {
        std::fprintf(stderr, "voicedata: cannot make %s\n", wavs.string().c_str());
        return 1;
    }
    const fs::path scratch = wavs / ("voicedata." + std::to_string(getpid()) + ".wav");
    int written = 0;
    for (const Line& line : LINES) {
        int rate = 0;
        const std::vector<int16_t> samples = speak(program, scratch, line.words, &rate);
        if (samples.empty()) {
            std::printf("voicedata: %s not spoken (no %s): %s/%s stays silent\n", line.words, program.c_str(),
                        line.folder, line.file);
            continue;
        }
        const fs::path folder = wavs / line.folder;
        fs::create_directories(folder, error);
        if (!write_file(folder / line.file, soundkit::encode_adpcm_wav(samples, static_cast<uint32_t>(rate)))) {
            std::fprintf(stderr, "voicedata: cannot write %s/%s\n", line.folder, line.file);
            return 1;
        }
        ++written;
    }
    const std::string stamp = std::to_string(written) + " of " + std::to_string(std::size(LINES)) + " spoken\n";
    if (!write_file(wavs / "voices.stamp", stamp)) return 1;
    std::printf("voicedata: %s", stamp.c_str());
    return 0;
}
