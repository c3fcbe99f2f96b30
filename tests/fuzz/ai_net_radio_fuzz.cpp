// A network letter's radio sample name: any bytes, taken eight at a time as
// the name field of successive letters, either play a sample of the effects
// folder on the radio or are refused (not a plain name, no such file); never
// a read outside the field or a path outside the folder. The sound stage
// and its samples are set up anew for each input, so every input starts
// from the same state.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dunmoss/sound/sstage.h"
#include "dunmoss/sound/sstage_local.h"
#include "platform/audio_double.h"
#include "sim/ai/voice_messages.h"
#include "sim/objects/emitters.h"
#include "tests/fuzz/objects_fuzz.h"
#include "tools/soundkit/adpcm_encode.h"

namespace {

constexpr size_t NAME_FIELD = 8;
constexpr size_t MOST_LETTERS = 32;

const fuzz::Files& sample_files() {
    static const fuzz::Files made = [] {
        const fuzz::Files& f = objects_fuzz::files("ai_net_radio");
        const std::string fx = f.dir + "fx/";
        std::filesystem::create_directories(fx);
        const std::string speech = soundkit::encode_adpcm_wav(std::vector<int16_t>(1500, 900), 22050);
        for (const char* name : {"mayday.wav", "gp12o.wav", "12345678.wav"})
            fuzz::write_file(fx + name, speech.data(), speech.size());
        const std::string broken = "RIFF\x10\0\0\0WAVEfmt ";
        fuzz::write_file(fx + "broken.wav", broken.data(), broken.size());
        effects_sample_path = fileio_new_path(fx.c_str(), nullptr);
        default_sample_path = f.path;
        return f;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sample_files();
    audio_double_reset();
    sstage_reset();
    if (sstage_init() != 1 || sstage_open() != 1) return 0;
    sstage_set_sample_dir(default_sample_path);
    init_object_sounds();
    try {
        // Each letter's field is copied out, so a read past it is a read
        // past the fuzzer's own buffer of that size.
        for (size_t at = 0, letters = 0; at < size && letters < MOST_LETTERS; at += NAME_FIELD, ++letters) {
            std::vector<uint8_t> field(data + at, data + std::min(size, at + NAME_FIELD));
            field.resize(NAME_FIELD, 0);
            play_net_radio_sample(field.data());
            if (field[0] & 0x80) flush_voice_messages();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    flush_voice_messages();
    free_all_object_sounds();
    clear_sound_sample_cache();
    sstage_close();
    sstage_reset();
    return 0;
}
