// Game sounds: sample set-up, default object sounds, the listener, the
// player helicopter's sounds and the terrain ambience.
#include "sim/objects/game_sounds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/world.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/objects/emitters.h"
#include "sim/common/mode_state.h"
#include "sim/common/geometry.h"
#include "sim/common/game_setup.h"
#include "sim/common/readers.h"
#include "sim/common/user_config.h"
#include "sim/terrain/terrain.h"

// Loads the game's sound samples and keeps four kinds of sound going through the emitters: default
// object sounds, the listener, helicopter engines and fire, and a terrain ambience.
// register_sounds comes first; it reads the ambient table, defines the folders and then fills the
// sample handles the other functions play. The update functions hold no playback of their own:
// they compute a state, volume and position and hand them to set_object_sound, storing the emitter
// it returns for the next call. Helicopter state lives in a record reached through a hook, terrain
// state in variables here.
const std::array<const char*, AMBIENT_SOUND_COUNT> ambient_sound_labels = {
    "Propellor_Engine", "Jet_Engine", "Jeep",   "Tank",   "Boat",   "Cow",    "Car",        "Dinosaur",
    "Wind_Generator", "Nodding_Donkey", "Power_Station", "Oil_Rig", "Church", "Football_Stadium", "Dying_Man",
    "Dying_Cow"};
// Filled by read_ambient_sounds in the order of the labels, and indexed by the AMB_ constants.
// Labels, constants and data file must therefore keep the same order.
std::array<AmbientSoundEntry, AMBIENT_SOUND_COUNT> ambient_sounds{};
// Indexed by terrain type. 0 means the type has no sound of its own.
std::array<int, AREA_SOUND_COUNT> area_sounds{};
SoundFolders sound_folders{};
EffectSamples effect_samples{};
// Hook that maps a helicopter id to its sound record. While it is null, fields_of finds no record
// and update_vortak_sound does nothing.
VortakSoundFields* (*vortak_sound_fields)(int32_t id) = nullptr;

namespace {

constexpr char RANGE_LABEL[] = "Attenuation range (start and end) in m:";
constexpr int32_t CELL_SIZE = 819200;   // 800 m
constexpr int32_t CELL_HALF = 409600;
// The ranges fit the cell: full volume up to 307199, then a fade of 102400 that reaches zero at
// 409600, half a cell. The sound is thus silent at the cell's edge, where its point jumps to the
// next centre.
constexpr int32_t FULL_RANGE = 307199;  // within 300 m
constexpr int32_t SILENT_RANGE = 409599;
constexpr int32_t FADE_SPAN = 102400;   // 100 m
constexpr int32_t LISTENER_SPEED_LIMIT = 500;

int sounds_registered = 0;
// The viewer last passed to set_sound_listener. -1 makes the first viewer count as a change.
int32_t last_listener = -1;

ObjectSound* terrain_emitter = nullptr;
int terrain_sample = 0;
// Centre of the last cell whose terrain had a sound, with y at ground height. It stays put while
// the viewer is over terrain without one.
int32_t terrain_point[3] = {0, 0, 0};

FilePath* make_folder(const char* name) {
    FilePath* path = fileio_new_path(name, fileio_current_root);
    if (path == nullptr) stop("Cannot define path <%s>", name);
    return path;
}

// Slot 0 of voices is the plain folder, 1 to 12 are the pilot folders and 13 to 25 the cpg
// folders, so the array needs 26 entries. The last two assignments give get_sound_sample the
// folders it switches between, so this must run before samples are loaded.
void make_folders() {
    char name[32];
    sound_folders.voices[0] = make_folder("wavs");
    for (int i = 1; i <= 12; ++i) {
        std::snprintf(name, sizeof name, "wavs\\pilot%d", i);
        sound_folders.voices[static_cast<size_t>(i)] = make_folder(name);
    }
    for (int i = 1; i <= 13; ++i) {
        std::snprintf(name, sizeof name, "wavs\\cpg%d", i);
        sound_folders.voices[static_cast<size_t>(12 + i)] = make_folder(name);
    }
    sound_folders.ally_heli = make_folder("wavs\\allyheli");
    sound_folders.tower = make_folder("wavs\\tower");
    sound_folders.apr = make_folder("wavs\\apr");
    sound_folders.instructor = make_folder("wavs\\instructor");
    sound_folders.effects = make_folder("wavs\\fx");
    effects_sample_path = sound_folders.effects;
    default_sample_path = sound_folders.voices[0];
}

// The seven hit samples fall back to the last one that loaded; any other
// sample that cannot be loaded stays 0 (silent).
void load_effect_samples() {
    EffectSamples& e = effect_samples;
    int last_hit = 0;
    for (int i = 0; i < 7; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "hit00%d.wav", i);
        e.hits[i] = get_sound_sample(name);
        // If hit002 loads and hit003 does not, slot 3 repeats hit002. Failures before the first
        // success have nothing to repeat and stay 0.
        if (e.hits[i] != 0) last_hit = e.hits[i];
        else e.hits[i] = last_hit;
    }
    e.missile_fire[0] = e.missile_fire[1] = get_sound_sample("missfire.wav");
    e.cannon = get_sound_sample("cannon.wav");
    e.me = get_sound_sample("me.wav");
    e.rotors_e_once = get_sound_sample("rotors_e.wav");
    e.explode[0] = get_sound_sample("explode1.wav");
    e.explode[1] = get_sound_sample("explode2.wav");
    e.explode[2] = get_sound_sample("explode3.wav");
    e.rotors_interior = get_sound_sample("rotors_i.wav");
    e.rotors_exterior = get_sound_sample("rotors_e.wav");
    e.wind_up_interior = get_sound_sample("wu_int.wav");
    e.wind_up_exterior = get_sound_sample("wu_ext.wav");
    e.wind_down_interior = get_sound_sample("wd_int.wav");
    e.wind_down_exterior = get_sound_sample("wd_ext.wav");
    e.fire = get_sound_sample("fire2.wav");
    e.rotor_snap = get_sound_sample("rotsnap.wav");
    e.cavitation = get_sound_sample("cavit.wav");
    e.rain = get_sound_sample("rain.wav");
    e.thunder = get_sound_sample("thunder.wav");
    e.hit_hard = get_sound_sample("hithard.wav");
    e.hit_soft = get_sound_sample("hitsoft.wav");
    e.land = get_sound_sample("land1.wav");
    e.splash = get_sound_sample("splash.wav");
    e.machine_gun = get_sound_sample("machgun.wav");
    e.tank_fire = get_sound_sample("tankfire.wav");
    e.f15 = get_sound_sample("f15.wav");
    e.aa_lock = get_sound_sample("aa_lock.wav");
    e.bang1 = get_sound_sample("bang1.wav");
    e.bang3 = get_sound_sample("bang3.wav");
}


// Returns an index into ambient_sounds, or -1 for no default sound. For the aircraft and vehicle
// ranges the type number is not enough: the object must also answer the matching message, and a
// zero reply ends the search with -1.
int ambient_entry_for(int32_t id, int32_t type) {
    const bool aircraft = type >= 8 && type <= 25;
    const bool vehicle = type >= 84 && type <= 91;
    if (aircraft) {
        if (send1(id, common_messages.is_aircraft) == 0) return -1;
        return type == OBTYPE_C130 || type == OBTYPE_CESSNA ? AMB_PROPELLOR_ENGINE : AMB_JET_ENGINE;
    }
    if (vehicle) {
        if (send1(id, common_messages.is_grall) == 0) return -1;
        return type == OBTYPE_CAR ? AMB_CAR : AMB_JEEP;
    }
    if (type >= 55 && type <= 62) return AMB_TANK;
    if (type >= 107 && type <= 113) return AMB_BOAT;
    switch (type) {
    case OBTYPE_WIND_FARM: return AMB_WIND_GENERATOR;
    case OBTYPE_COW: return AMB_COW;
    case OBTYPE_DINOSAUR: return AMB_DINOSAUR;
    case OBTYPE_CHURCH: return AMB_CHURCH;
    case OBTYPE_STADIUM: return AMB_FOOTBALL_STADIUM;
    case OBTYPE_OIL_RIG: return AMB_OIL_RIG;
    case OBTYPE_OIL_PUMP: return AMB_NODDING_DONKEY;
    case OBTYPE_POWER_STATION: return AMB_POWER_STATION;
    default: return -1;
    }
}

bool holds(const ObjectSound* sound, int sample) { return sound != nullptr && sound->sample == sample; }

// No emitter, no instance, or an instance the stage no longer knows all count as ended, so a sound
// that could not start does not hold up the engine states.
bool sound_ended(const ObjectSound* sound) {
    return sound == nullptr || sound->instance == 0 || !sstage_inst_exists(sound->instance);
}

// The engine sound state's next value (step 3 of the helicopter update).
void next_engine_state(VortakSoundFields& f, const ObjectSound* lead) {
    // Without a lead emitter there is no sound to wait for, so the state takes the engine mode
    // directly. A helicopter first met with its engine in mode 2 starts on the running loop,
    // without a wind-up.
    if (lead == nullptr) {
        if (f.engine_mode < 0 || f.engine_mode > 3) stop("Bad engine mode <%d> in update_vortak_sound", f.engine_mode);
        f.engine_sound_state = f.engine_mode;
        if (f.engine_mode == 2) f.wind_up_time = 0;
        return;
    }
    const bool ended = sound_ended(lead);
    if (f.engine_mode == 1 || f.engine_mode == 2) {
        switch (f.engine_sound_state) {
        case 0: f.engine_sound_state = 1; f.wind_up_time = 0; break;
        case 1: if (ended) { f.engine_sound_state = 2; f.wind_up_time = 0; } break;
        case 2: break;
        // An engine restarted during wind-down lets that sample finish before winding up.
        case 3: if (ended) f.engine_sound_state = 1; break;
        default: stop("Bad sound to play <%d> 1", f.engine_sound_state);
        }
        return;
    }
    switch (f.engine_sound_state) {
    case 0: break;
    case 1: if (ended) { f.engine_sound_state = 3; f.wind_up_time = 0; } break;
    case 2: f.engine_sound_state = 3; break;
    case 3: if (ended) { f.engine_sound_state = 0; f.wind_up_time = 0; } break;
    default: stop("Bad sound to play <%d> 2", f.engine_sound_state);
    }
}

struct EngineMix {
    bool player;
    float interior_volume, exterior_volume;
    int priority;
};

// The interior emitter is handled for the player's helicopter alone; the exterior one for any
// helicopter. The returned pointers must be stored, since they are passed back in on the next
// call.
void play_engine_pair(int32_t id, VortakSoundFields& f, const EngineMix& mix, int interior, int exterior, int loop) {
    if (mix.player)
        f.interior = set_object_sound(f.interior, id, interior, SSTAGE_OWNER_ONLY, mix.interior_volume, mix.priority,
                                      nullptr, loop);
    f.exterior = set_object_sound(f.exterior, id, exterior, SSTAGE_NOT_OWNER, mix.exterior_volume, mix.priority,
                                  nullptr, loop);
}

// Lets a wind-down sample play out after the state has reached 0, while any other engine sample is
// cut.
void stop_unless_winding_down(VortakSoundFields& f) {
    if (!holds(f.interior, effect_samples.wind_down_interior)) stop_object_sound(f.interior);
    if (!holds(f.exterior, effect_samples.wind_down_exterior)) stop_object_sound(f.exterior);
}

void play_engine_state(int32_t id, VortakSoundFields& f, const EngineMix& mix) {
    const EffectSamples& e = effect_samples;
    switch (f.engine_sound_state) {
    case 0: stop_unless_winding_down(f); break;
    case 1:
        play_engine_pair(id, f, mix, e.wind_up_interior, e.wind_up_exterior, 0);
        f.wind_up_time += frame_ms;
        // The wind-up also ends by time, not just when its sample ends. The running loop then
        // starts in the same frame, after the wind-up emitters are stopped, so no frame is left
        // without an engine sound.
        if (f.wind_up_time > WIND_UP_LIMIT_MS) {
            f.engine_sound_state = 2;
            f.wind_up_time = 0;
            stop_unless_winding_down(f);
            play_engine_pair(id, f, mix, e.rotors_interior, e.rotors_exterior, 1);
        }
        break;
    case 2: play_engine_pair(id, f, mix, e.rotors_interior, e.rotors_exterior, 1); break;
    // Reached for state 3; next_engine_state has already rejected values outside 0 to 3.
    default: play_engine_pair(id, f, mix, e.wind_down_interior, e.wind_down_exterior, 0); break;
    }
}

// Plays while fire_state is 2 and time remains, counting fire_time down by the frame. Any other
// case clears the time and stops the emitter.
void update_fire_sound(int32_t id, VortakSoundFields& f, int priority) {
    if (f.fire_state == 2 && f.fire_time > 0) {
        f.fire_time -= frame_delta;
        float volume = sfx_master_volume;
        // Fades over the last 1000 of fire_time: 250 left gives a quarter of the master volume.
        // The max is needed because the subtraction above can take the time below zero in the
        // final frame.
        if (f.fire_time < 1000) volume *= static_cast<float>(std::max(f.fire_time, 0)) / 1000.0f;
        f.fire = set_object_sound(f.fire, id, effect_samples.fire, SSTAGE_NOT_OWNER, volume, priority, nullptr, 1);
        return;
    }
    f.fire_time = 0;
    stop_object_sound(f.fire);
}

VortakSoundFields* fields_of(int32_t id) { return vortak_sound_fields != nullptr ? vortak_sound_fields(id) : nullptr; }

// Scales the vector in place, keeping its direction. Length is estimated as the largest component
// plus a quarter of each of the others: (600, 400, 0) gives 700, above 500, so it becomes (428,
// 285, 0). The 64-bit product keeps large velocities from overflowing.
void limit_speed(int32_t* v) {
    int64_t a[3] = {std::llabs(v[0]), std::llabs(v[1]), std::llabs(v[2])};
    std::sort(a, a + 3);
    const int64_t length = a[2] + a[1] / 4 + a[0] / 4;
    if (length <= LISTENER_SPEED_LIMIT) return;
    for (int i = 0; i < 3; ++i) v[i] = static_cast<int32_t>(int64_t{v[i]} * LISTENER_SPEED_LIMIT / length);
}

}  // namespace

// Entries must follow the order of ambient_sound_labels, as each label is checked before its data.
// Ranges are in metres in the file and stored in world units; a number that cannot be read leaves
// 0.
void read_ambient_sounds(FileHandle* file) {
    for (int i = 0; i < AMBIENT_SOUND_COUNT; ++i) {
        AmbientSoundEntry& entry = ambient_sounds[static_cast<size_t>(i)];
        expect_word(file, ambient_sound_labels[static_cast<size_t>(i)], "amb_snd.dat");
        if (!sfread_string(file, entry.sample, AMBIENT_NAME_SIZE)) entry.sample[0] = '\0';
        expect_word(file, RANGE_LABEL, "amb_snd.dat");
        int start = 0, end = 0;
        sfread_int(file, &start);
        sfread_int(file, &end);
        entry.start = metres_to_units(start);
        entry.end = metres_to_units(end);
    }
}

// May run once until reset_game_sounds clears the guard. Folders come before samples because the
// loader needs them. The default attenuation is 1 m to 1000 m in world units, and the last call
// leaves the stage on the plain sample folder.
void register_sounds() {
    if (sounds_registered) stop("register_sounds has already been called!");
    sounds_registered = 1;
    FileHandle* file = sfopen(data_path, "amb_snd.dat", "r");
    if (file == nullptr) stop("cannot open file <amb_snd>");
    read_ambient_sounds(file);
    sfclose(file);
    make_folders();
    init_object_sounds();
    sstage_set_default_attenuation(1024, 1024000);
    load_effect_samples();
    sstage_set_sample_dir(sound_folders.voices[0]);
}

// Forgets the terrain emitter without freeing it; it belongs to the emitter list, which
// free_all_object_sounds empties.
void reset_game_sounds() {
    sounds_registered = 0;
    last_listener = -1;
    terrain_emitter = nullptr;
    terrain_sample = 0;
    area_sounds.fill(0);
}

// Replaces the object's ambient emitter, freeing the old one first so that the two do not play
// together. A null record or an entry outside the table changes nothing.
void set_ambient_sound_record(int32_t id, CommonRecord* common, int entry) {
    if (common == nullptr || entry < 0 || entry >= AMBIENT_SOUND_COUNT) return;
    const AmbientSoundEntry& e = ambient_sounds[static_cast<size_t>(entry)];
    free_object_sound(common->ambient);
    common->ambient = new_ambient_sound(id, get_sound_sample(e.sample), 1.0f, e.start, e.end);
}

void set_default_ambient_sound(int32_t id) {
    CommonRecord* common = common_record(id);
    if (common == nullptr) return;
    const int entry = ambient_entry_for(id, common->type);
    if (entry >= 0) set_ambient_sound_record(id, common, entry);
}

// Applies to cows alone. It stores the sample and range in the record and starts no sound.
void set_default_dead_sound(int32_t id) {
    CommonRecord* common = common_record(id);
    if (common == nullptr || common->type != OBTYPE_COW) return;
    const AmbientSoundEntry& e = ambient_sounds[AMB_DYING_COW];
    common->dead_sound = get_sound_sample(e.sample);
    // World units are stored as whole metres, so 51200 becomes 50. Clamping before the cast keeps
    // a long range from wrapping to a negative 16-bit value.
    common->dead_start = static_cast<int16_t>(std::clamp(e.start / 1024, 0, 32767));
    common->dead_end = static_cast<int16_t>(std::clamp(e.end / 1024, 0, 32767));
}

// Uses the separate orientation when the object has one, otherwise its own matrix; the third row
// is the front and the second the up direction.
void set_sound_listener(int32_t viewer) {
    const WorldData* world = world_data(viewer);
    if (world == nullptr) return;
    const Matrix& m = world->orientation != nullptr ? *world->orientation : world->matrix;
    const int32_t front[3] = {m.m[6], m.m[7], m.m[8]};
    const int32_t up[3] = {m.m[3], m.m[4], m.m[5]};
    const int32_t position[3] = {world->base.x, world->base.y, world->base.z};
    const MobileData* mobile = mobile_data(viewer);
    if (mobile != nullptr && send1(viewer, amobile_messages.is_mobile) != 0) {
        int32_t velocity[3];
        std::copy_n(mobile->words + MOBILE_VELOCITY_WORD, 3, velocity);
        limit_speed(velocity);
        sstage_set_listener(viewer, position, front, up, velocity);
    } else if (viewer != last_listener) {
        const int32_t still[3] = {0, 0, 0};
        sstage_set_listener(viewer, position, front, up, still);
    }
    // Recorded for mobile viewers too, so that going from a fixed viewer to a helicopter and back
    // sends the fixed one again.
    last_listener = viewer;
}

int object_has_data(int32_t id) { return object_data(id) != nullptr ? 1 : 0; }

void cavitation_sound(int32_t helicopter) {
    VortakSoundFields* f = fields_of(helicopter);
    // A missing record is fatal here, whereas the update and stop functions return quietly.
    if (f == nullptr) stop("error in cavitation_sound");
    f->cavitation = set_object_sound(f->cavitation, helicopter, effect_samples.cavitation, SSTAGE_OWNER_ONLY, 0.8f,
                                     1, nullptr, 0);
}

void set_sound_damage_vortak_main_rotor(int32_t helicopter, int32_t damage_level) {
    VortakSoundFields* f = fields_of(helicopter);
    if (damage_level < 0 || damage_level > 4)
        stop("Incorrect damage_level <%d> parameter passed into set_sound_damage_vortak_main_rotor", damage_level);
    // Level 4 silences the rotor down to the small floor in update_vortak_sound. Lower levels give
    // 10, which the factor 0.1 there turns into full master volume.
    if (f != nullptr) f->rotor_sound_level = damage_level == 4 ? 0 : 10;
}

// The order matters: the state is advanced from the sounds as the last frame left them, then
// played, then the fire is updated with the same priority.
void update_vortak_sound(int32_t helicopter) {
    VortakSoundFields* f = fields_of(helicopter);
    if (f == nullptr) return;
    // The floor keeps the base volume above zero even with a rotor level or master volume of 0.
    const float v = std::max(static_cast<float>(f->rotor_sound_level) * sfx_master_volume * 0.1f, 0.001f);
    EngineMix mix{helicopter == player_helicopter() && helicopter != 0, 0.0f, v, 8};
    const ObjectSound* lead = f->exterior;
    if (mix.player) {
        mix.priority = 10;
        // Seen from inside, the interior emitter leads the state machine and the exterior one is
        // muted but kept updated. Interior volume is three times the base, capped at 1: a base of
        // 0.2 gives 0.6, and 0.5 gives 1. The engine noise setting can mute it.
        if (viewer_object() == helicopter) {
            lead = f->interior;
            mix.exterior_volume = 0.0f;
            mix.interior_volume = user_settings[CFG_ENGINE_NOISE] ? std::min(3.0f * v, 1.0f) : 0.0f;
        }
    }
    next_engine_state(*f, lead);
    play_engine_state(helicopter, *f, mix);
    update_fire_sound(helicopter, *f, mix.priority);
}

// Leaves the fire and cavitation emitters alone. With the state at 0 and the emitters kept, a
// later update in engine mode 1 or 2 begins again with the wind-up.
void stop_vortak_engine_sounds(int32_t helicopter) {
    VortakSoundFields* f = fields_of(helicopter);
    if (f == nullptr) return;
    stop_object_sound(f->interior);
    stop_object_sound(f->exterior);
    f->engine_sound_state = 0;
}

// Reads a count, then pairs of terrain type and file name. A short file keeps the pairs read so
// far, and a repeated type takes the later one.
void read_area_sound_set(FileHandle* file) {
    area_sounds.fill(0);
    int count = 0;
    if (!sfread_int(file, &count)) return;
    int last_loaded = 0;
    for (int i = 0; i < count; ++i) {
        int type = 0;
        char name[AMBIENT_NAME_SIZE];
        if (!sfread_int(file, &type) || !sfread_string(file, name, sizeof name)) return;
        // Skipped before loading, so an unknown type cannot become the fallback for later entries.
        if (type < 0 || type >= AREA_SOUND_COUNT) continue;
        const int sample = get_sound_sample(name);
        if (sample != 0) last_loaded = sample;
        // A sample that fails to load borrows the last one that did; before any success the entry
        // stays 0.
        area_sounds[static_cast<size_t>(type)] = sample != 0 ? sample : last_loaded;
    }
}

// Areas other than 1 and 3 use the Utah set. Clearing first means a missing file leaves no area
// sounds instead of those of the previous area.
void load_area_sound_set(int32_t area) {
    const char* name = area == 1 ? "colsnds.dat" : area == 3 ? "russsnds.dat" : "utahsnds.dat";
    area_sounds.fill(0);
    FileHandle* file = sfopen(data_path, name, "r");
    if (file == nullptr) return;
    read_area_sound_set(file);
    sfclose(file);
}

// Division truncates towards zero, so the half cell takes the sign of the value: 1000000 lies in
// cell 1 and gives 1228800, while -1000 gives -409600.
int32_t terrain_cell_centre(int32_t value) {
    const int32_t sign = value < 0 ? -1 : 1;
    return sign * CELL_HALF + (value / CELL_SIZE) * CELL_SIZE;
}

void update_terrain_ambient_sound() {
    const int32_t viewer = viewer_object();
    const BaseData* view = base_data(viewer);
    if (view == nullptr) return;
    const int32_t type = get_terrain_type(view->x, view->z);
    // Terrain without a sound skips this block, so the previous sample keeps playing from its old
    // point and fades as the viewer moves away.
    if (type >= 0 && type < AREA_SOUND_COUNT && area_sounds[static_cast<size_t>(type)] != 0) {
        const int sample = area_sounds[static_cast<size_t>(type)];
        // A new sample gets a new emitter; with the same sample the existing one is just moved to
        // the new point.
        if (sample != terrain_sample) {
            free_object_sound(terrain_emitter);
            terrain_emitter = nullptr;
        }
        terrain_point[0] = terrain_cell_centre(view->x);
        terrain_point[2] = terrain_cell_centre(view->z);
        const int32_t ground = get_terrain_height(terrain_point[0], terrain_point[2]);
        terrain_point[1] = ground == NO_HEIGHT ? 0 : ground;
        terrain_sample = sample;
    }
    if (terrain_sample == 0) return;
    const int32_t at[3] = {view->x, view->y, view->z};
    float volume = terrain_ambient_volume(at, terrain_point);
    // When the viewer is the player's helicopter the ambience drops to a quarter of the master
    // volume; for other viewers the master volume is not applied here.
    if (const int32_t player = player_helicopter(); player != 0 && viewer == player) volume *= sfx_master_volume * 0.25f;
    terrain_emitter = set_object_sound(terrain_emitter, 0, terrain_sample, SSTAGE_NOT_OWNER, volume, 4, terrain_point, 1);
}

// Multiplies a distance fade by a height fade. Offsets of 300000 and 80000 give a distance of
// 320000 and a factor of 0.875; a viewer 51200 above the point halves that to 0.4375. From 102400
// up it is silent. Widening to 64 bits before subtracting avoids overflow for points far apart.
float terrain_ambient_volume(const int32_t* viewer, const int32_t* point) {
    const int64_t dx = std::llabs(int64_t{viewer[0]} - point[0]);
    const int64_t dz = std::llabs(int64_t{viewer[2]} - point[2]);
    const int64_t d = std::max(dx, dz) + std::min(dx, dz) / 4;
    const float factor =
        d <= FULL_RANGE ? 1.0f : d > SILENT_RANGE ? 0.0f : static_cast<float>(CELL_HALF - d) / FADE_SPAN;
    // Below the point's ground the sound is no louder than on it.
    const int64_t h = std::max<int64_t>(int64_t{viewer[1]} - point[1], 0);
    return h > FADE_SPAN - 1 ? 0.0f : factor * (1.0f - static_cast<float>(h) / FADE_SPAN);
}

ObjectSound* terrain_ambient_emitter() { return terrain_emitter; }

// Clearing the sample as well keeps update_terrain_ambient_sound from recreating the emitter until
// the viewer is over terrain with a sound.
void free_terrain_ambient_sound() {
    free_object_sound(terrain_emitter);
    terrain_emitter = nullptr;
    terrain_sample = 0;
}
