// objectsdata: the game objects' demo data, written into a data tree:
//   data/obj_list.dat, data/grthreat.dat, data/amb_snd.dat, data/utahsnds.dat
//   wavs/fx/*.wav   the shared effect samples (the jets' roar among them),
//                   the ambient samples and the area ambience, synthesised
//                   here and ADPCM encoded
//   wavs/pilot1..12, wavs/cpg1..13, wavs/allyheli, wavs/tower, wavs/apr,
//   wavs/instructor  the voice folders (empty until voice samples exist)
//
//   objectsdata <data tree directory>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/soundkit/adpcm_encode.h"
#include "tools/soundkit/synth.h"

namespace {

namespace fs = std::filesystem;
using soundkit::EFFECT_RATE;

// Also writes the WAV files, whose encoded bytes arrive as a string; binary mode keeps them, and
// the line ends of the text tables, unchanged. An existing file is replaced. False when the file
// could not be opened or the stream reports a failed write.
bool write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A sound made of a tone with a little noise under an envelope: the
// partials are whole cycles of the length, so a loop joins without a click.
struct Voice {
    // Sets the sample count, and with it how many whole cycles of pitch and wobble fit.
    double seconds;
    double pitch;       // Hz
    // The share of noise in the mix; the tone gets the rest, so 1 is noise alone and 0 a pure
    // tone.
    double noise;       // 0..1
    double wobble;      // Hz of amplitude modulation, 0 none
    bool fade;          // decays to silence (one-shots); else steady (loops)
    // Start state of the noise generator: the same seed gives the same noise on every run, and
    // each table entry below has its own.
    uint32_t seed;
};

// Mixes a sine with smoothed noise, then applies the wobble and the fade. Everything but the noise
// and the short attack follows from the phase, so it scales with the length of the sound.
std::vector<int16_t> synthesise(const Voice& v) {
    const int n = static_cast<int>(v.seconds * EFFECT_RATE);
    std::vector<int16_t> out(static_cast<size_t>(n));
    soundkit::Noise noise;
    noise.state = v.seed;
    // Rounded to whole cycles over the entire sound, and at least one, since zero cycles would
    // leave the sine silent throughout.
    const double cycles = std::max(1.0, std::round(v.pitch * v.seconds));
    // A wobble of 1 Hz over 2.5 seconds gives 2.5, rounded to 3 cycles, so the real rate is 1.2
    // Hz. A result of 0 turns the modulation off.
    const double wobble_cycles = std::round(v.wobble * v.seconds);
    double low = 0;
    for (int i = 0; i < n; ++i) {
        // Runs from 0 to just under 1. Phase 1 would equal phase 0 for the sines, so a loop goes
        // from its last sample to its first without repeating one.
        const double phase = static_cast<double>(i) / n;
        // A simple low-pass filter: the value moves a fifth of the way towards each new noise
        // sample. That shrinks the swings, and the factor 2.0 in the mix raises them again.
        low += 0.2 * (noise.next() - low);
        double s = (1.0 - v.noise) * std::sin(soundkit::tau() * cycles * phase) + v.noise * low * 2.0;
        // The gain swings between 0.2 and 1.0, so the sound never drops out completely.
        if (wobble_cycles > 0) s *= 0.6 + 0.4 * std::sin(soundkit::tau() * wobble_cycles * phase);
        // The decay depends on phase, not on time: long or short, a sound ends near exp(-4), about
        // 2 % of its level. The ramp over the first 60 samples starts it from zero, without a
        // click.
        if (v.fade) s *= std::exp(-4.0 * phase) * std::min(1.0, i / 60.0);
        out[static_cast<size_t>(i)] = soundkit::to_pcm(0.7 * s);
    }
    return out;
}

// A file name in wavs/fx and the recipe for its sound; used for both the effects and the area
// samples.
struct Sample {
    const char* name;
    Voice voice;
};

// The shared effect samples the game loads at start.
const Sample effects[] = {
    {"hit000.wav", {0.25, 900, 0.6, 0, true, 11}},  {"hit001.wav", {0.25, 800, 0.6, 0, true, 12}},
    {"hit002.wav", {0.25, 700, 0.6, 0, true, 13}},  {"hit003.wav", {0.25, 1000, 0.6, 0, true, 14}},
    {"hit004.wav", {0.25, 1100, 0.6, 0, true, 15}}, {"hit005.wav", {0.25, 600, 0.6, 0, true, 16}},
    {"hit006.wav", {0.25, 1200, 0.6, 0, true, 17}}, {"missfire.wav", {1.2, 220, 0.8, 0, true, 18}},
    {"cannon.wav", {0.4, 120, 0.7, 0, true, 19}},   {"me.wav", {0.5, 440, 0.1, 0, true, 20}},
    {"rotors_e.wav", {1.0, 23, 0.5, 5, false, 21}}, {"explode1.wav", {1.5, 50, 0.9, 0, true, 22}},
    {"explode2.wav", {1.8, 40, 0.9, 0, true, 23}},  {"explode3.wav", {2.0, 35, 0.9, 0, true, 24}},
    {"rotors_i.wav", {1.0, 19, 0.4, 5, false, 25}}, {"wu_int.wav", {3.0, 150, 0.3, 2, false, 26}},
    {"wu_ext.wav", {3.0, 160, 0.4, 2, false, 27}},  {"wd_int.wav", {3.0, 110, 0.3, 2, true, 28}},
    {"wd_ext.wav", {3.0, 120, 0.4, 2, true, 29}},   {"fire2.wav", {1.0, 60, 0.95, 3, false, 30}},
    {"rotsnap.wav", {0.3, 300, 0.7, 0, true, 31}},  {"cavit.wav", {0.8, 70, 0.6, 8, true, 32}},
    {"rain.wav", {1.0, 2000, 1.0, 0, false, 33}},   {"thunder.wav", {2.5, 30, 0.95, 1, true, 34}},
    {"hithard.wav", {0.3, 200, 0.7, 0, true, 35}},  {"hitsoft.wav", {0.3, 400, 0.5, 0, true, 36}},
    {"land1.wav", {0.4, 90, 0.6, 0, true, 37}},     {"splash.wav", {0.8, 1500, 0.9, 0, true, 38}},
    {"machgun.wav", {0.5, 300, 0.7, 20, true, 39}}, {"tankfire.wav", {0.9, 60, 0.85, 0, true, 40}},
    {"aa_lock.wav", {0.5, 1200, 0.0, 8, false, 42}},
    {"bang1.wav", {0.6, 80, 0.9, 0, true, 43}},     {"bang3.wav", {0.8, 70, 0.9, 0, true, 44}},
};

// The ambient sounds: loops, one per entry of amb_snd.dat.
struct Ambient {
    // Goes into amb_snd.dat as it stands, quoted, so it must not contain a quote mark.
    const char* label;
    const char* file;
    // Attenuation range for amb_snd.dat; it has no influence on the synthesised sample.
    int start, end;  // metres
    Voice voice;
};
// This one table feeds both amb_snd_text and the sample loop in main, so each file named in
// amb_snd.dat is also written. The rows come out in this order.
const Ambient ambients[] = {
    {"Propellor_Engine", "amb_prop.wav", 20, 1200, {1.0, 90, 0.3, 12, false, 51}},
    {"Jet_Engine", "amb_jet.wav", 30, 2000, {1.0, 700, 0.6, 0, false, 52}},
    {"Jeep", "amb_jeep.wav", 5, 250, {1.0, 75, 0.4, 6, false, 53}},
    {"Tank", "amb_tank.wav", 10, 400, {1.0, 45, 0.5, 9, false, 54}},
    {"Boat", "amb_boat.wav", 10, 400, {1.0, 55, 0.5, 4, false, 55}},
    {"Cow", "amb_cow.wav", 2, 120, {1.0, 160, 0.1, 1, false, 56}},
    {"Car", "amb_car.wav", 5, 200, {1.0, 95, 0.3, 3, false, 57}},
    {"Dinosaur", "amb_dino.wav", 10, 500, {1.0, 60, 0.3, 1, false, 58}},
    {"Wind_Generator", "amb_windg.wav", 10, 300, {1.0, 30, 0.5, 2, false, 59}},
    {"Nodding_Donkey", "amb_donky.wav", 5, 200, {1.0, 40, 0.3, 1, false, 60}},
    {"Power_Station", "amb_power.wav", 10, 400, {1.0, 50, 0.2, 0, false, 61}},
    {"Oil_Rig", "amb_oilrg.wav", 10, 400, {1.0, 65, 0.6, 2, false, 62}},
    {"Church", "amb_bells.wav", 20, 900, {1.0, 330, 0.0, 1, false, 63}},
    {"Football_Stadium", "amb_crowd.wav", 20, 900, {1.0, 250, 0.9, 1, false, 64}},
    {"Dying_Man", "amb_dyman.wav", 5, 150, {1.0, 210, 0.2, 3, true, 65}},
    {"Dying_Cow", "amb_dycow.wav", 5, 150, {1.0, 140, 0.2, 2, true, 66}},
};

// The area ambience of the demo area, by terrain type.
const Sample area_samples[] = {
    {"ter_wind.wav", {1.0, 40, 0.95, 1, false, 71}},
    {"ter_birds.wav", {1.0, 2500, 0.3, 7, false, 72}},
    {"ter_water.wav", {1.0, 800, 0.9, 2, false, 73}},
};

// Runs the whole path of one sound: synthesise to 16-bit samples, encode as an ADPCM WAV, write.
// The encoder is given the same rate that synthesise used to turn seconds into samples.
bool write_sample(const fs::path& dir, const char* name, const Voice& voice) {
    return write_text(dir / name, soundkit::encode_adpcm_wav(synthesise(voice), EFFECT_RATE));
}

// Every type the demo worlds place gets a row.
std::string obj_list_text() {
    // The fields stand in the order in which the snprintf below prints them, long range threat
    // before short.
    struct Row {
        const char* type;
        int importance, long_threat, short_threat;
        const char *first, *second;
    };
    // The weapon columns are always filled, with "NONE" where there is no weapon, so every line
    // has six fields.
    const Row rows[] = {{"NO_TYPE", 0, 0, 0, "NONE", "NONE"},     {"VORTAK", 90, 60, 80, "HELLFIRE", "GUN"},
                        {"C130", 40, 0, 0, "AA", "GUN"},          {"F15", 70, 50, 30, "AA", "GUN"},
                        {"T72", 60, 40, 70, "HELLFIRE", "ROCKET"}, {"M1", 60, 40, 70, "HELLFIRE", "ROCKET"},
                        {"TRUCK", 20, 0, 10, "GUN", "ROCKET"},     {"CAR", 5, 0, 0, "GUN", "NONE"},
                        {"SA8", 80, 90, 60, "HELLFIRE", "ROCKET"}, {"ZSU", 75, 40, 90, "ROCKET", "GUN"},
                        {"BOAT", 30, 0, 20, "ROCKET", "GUN"},      {"COW", 0, 0, 0, "NONE", "NONE"},
                        {"CHURCH", 0, 0, 0, "NONE", "NONE"},       {"WIND_FARM", 10, 0, 0, "ROCKET", "NONE"},
                        {"OIL_PUMP", 15, 0, 0, "ROCKET", "NONE"},  {"POWER_STATION", 50, 0, 0, "HELLFIRE", "NONE"},
                        {"TARGET", 10, 0, 0, "GUN", "ROCKET"},
                        // The weapons range's targets.
                        {"CUTOUT", 5, 0, 0, "GUN", "ROCKET"},      {"SM_BUILD", 30, 0, 10, "ROCKET", "HELLFIRE"},
                        {"T80", 60, 40, 70, "HELLFIRE", "ROCKET"}, {"MI24", 70, 50, 60, "AA", "GUN"},
                        {"BTR", 40, 10, 40, "ROCKET", "GUN"}};
    std::string text = "# Target importance, long and short range threat, attack weapons\n\"OBJECT_LIST\"\n";
    // The row count comes before the rows and is taken from the array, so a new row needs no other
    // change here.
    text += std::to_string(std::size(rows)) + "\n";
    for (const Row& r : rows) {
        char line[160];
        // The T72 row becomes "T72" 60 40 70 "HELLFIRE" "ROCKET". A line longer than the buffer
        // would be cut and lose its line end; the present rows are far shorter.
        std::snprintf(line, sizeof line, "\"%s\" %d %d %d \"%s\" \"%s\"\n", r.type, r.importance, r.long_threat,
                      r.short_threat, r.first, r.second);
        text += line;
    }
    return text;
}

// The count 6 is written by hand here and must change with the rows. In the first row SA8 has the
// value 90 at 1000 m and 20 at 6000 m, with 30 as the extra. All six types also have a row in
// obj_list_text.
std::string grthreat_text() {
    return "# Ground threat: near range m, near value, far range m, far value, extra\n"
           "\"GR_THREAT_LIST\"\n6\n"
           "\"SA8\" 1000 90 6000 20 30\n"
           "\"ZSU\" 500 80 2500 10 20\n"
           "\"T72\" 300 40 2000 5 10\n"
           "\"M1\" 300 40 2000 5 10\n"
           "\"BTR\" 300 30 1500 5 10\n"
           "\"TRUCK\" 100 5 500 0 0\n";
}

// Two lines for each entry, and no count in front, unlike the other three tables.
std::string amb_snd_text() {
    std::string text = "# Ambient sounds: label, sample, attenuation range\n";
    for (const Ambient& a : ambients) {
        char line[200];
        std::snprintf(line, sizeof line, "\"%s\" \"%s\"\n\"Attenuation range (start and end) in m:\" %d %d\n",
                      a.label, a.file, a.start, a.end);
        text += line;
    }
    return text;
}

// The count 5 is written by hand as well. The five terrain types share three samples, types 1 and
// 5 the wind and 2 and 3 the birds; each name used here must have an entry in area_samples for its
// file to be written.
std::string area_text() {
    return "# Terrain type and its ambience\n5\n1 \"ter_wind.wav\"\n2 \"ter_birds.wav\"\n3 \"ter_birds.wav\"\n"
           "4 \"ter_water.wav\"\n5 \"ter_wind.wav\"\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: objectsdata <data tree directory>\n");
        return 2;
    }
    const fs::path top = argv[1];
    const fs::path data = top / "data", fx = top / "wavs" / "fx";
    std::error_code error;
    // The error codes are not tested: if data or wavs/fx cannot be made, the first write into it
    // fails and is reported below.
    fs::create_directories(data, error);
    fs::create_directories(fx, error);
    std::vector<std::string> folders = {"allyheli", "tower", "apr", "instructor"};
    // Numbered from 1 without leading zeros: pilot1 to pilot12, then cpg1 to cpg13.
    for (int i = 1; i <= 12; ++i) folders.push_back("pilot" + std::to_string(i));
    for (int i = 1; i <= 13; ++i) folders.push_back("cpg" + std::to_string(i));
    for (const std::string& f : folders) fs::create_directories(top / "wavs" / f, error);
    // The chain stops at the first table that cannot be written.
    bool ok = write_text(data / "obj_list.dat", obj_list_text()) && write_text(data / "grthreat.dat", grthreat_text()) &&
              write_text(data / "amb_snd.dat", amb_snd_text()) && write_text(data / "utahsnds.dat", area_text());
    // Testing ok first means that after a failure the remaining sounds are neither synthesised nor
    // written, here and in the loops below.
    for (const Sample& s : effects) ok = ok && write_sample(fx, s.name, s.voice);
    // The fly-by jets' roar.
    ok = ok && write_text(fx / "f15.wav", soundkit::encode_adpcm_wav(soundkit::jet_roar(), EFFECT_RATE));
    for (const Ambient& a : ambients) ok = ok && write_sample(fx, a.file, a.voice);
    for (const Sample& s : area_samples) ok = ok && write_sample(fx, s.name, s.voice);
    // Files written before the failure stay in the tree; another run writes them again.
    if (!ok) {
        std::fprintf(stderr, "objectsdata: cannot write into %s\n", top.c_str());
        return 1;
    }
    return 0;
}
