// The game's sound material and the sounds built on the emitters: the
// ambient sound table ("amb_snd.dat"), the voice and effect folders, the
// shared effect samples, default ambient and dead sounds by object type,
// the listener, the player helicopter's engine, rotor, cavitation and fire
// sounds, and the terrain ambience of an area's sound set.
#pragma once

#include <array>
#include <cstdint>

struct CommonRecord;
struct FileHandle;
struct FilePath;
struct ObjectSound;

inline constexpr int AMBIENT_SOUND_COUNT = 16;
inline constexpr int AMBIENT_NAME_SIZE = 32;
inline constexpr int AREA_SOUND_COUNT = 32;
inline constexpr int VOICE_FOLDER_COUNT = 26;  // "wavs", pilots 1..12, crews 1..13
inline constexpr int32_t WIND_UP_LIMIT_MS = 12500;

struct AmbientSoundEntry {
    char sample[AMBIENT_NAME_SIZE];
    int32_t start, end;  // world units
};

enum AmbientSoundKind : int {
    AMB_PROPELLOR_ENGINE, AMB_JET_ENGINE, AMB_JEEP, AMB_TANK, AMB_BOAT, AMB_COW, AMB_CAR, AMB_DINOSAUR,
    AMB_WIND_GENERATOR, AMB_NODDING_DONKEY, AMB_POWER_STATION, AMB_OIL_RIG, AMB_CHURCH, AMB_FOOTBALL_STADIUM,
    AMB_DYING_MAN, AMB_DYING_COW,
};

extern const std::array<const char*, AMBIENT_SOUND_COUNT> ambient_sound_labels;
extern std::array<AmbientSoundEntry, AMBIENT_SOUND_COUNT> ambient_sounds;
extern std::array<int, AREA_SOUND_COUNT> area_sounds;

// Sample folders, made once by register_sounds.
struct SoundFolders {
    std::array<FilePath*, VOICE_FOLDER_COUNT> voices;  // [0] is "wavs"
    FilePath *ally_heli, *tower, *apr, *instructor, *effects;
};
extern SoundFolders sound_folders;

// The shared effect samples, in load order.
struct EffectSamples {
    int hits[7];
    int missile_fire[2];
    int cannon, me, rotors_e_once, explode[3];
    int rotors_interior, rotors_exterior;
    int wind_up_interior, wind_up_exterior, wind_down_interior, wind_down_exterior;
    int fire, rotor_snap, cavitation, rain, thunder, hit_hard, hit_soft, land, splash, machine_gun, tank_fire,
        f15, aa_lock, bang1, bang3;
};
extern EffectSamples effect_samples;

// The player helicopter's sound fields, embedded in its data.
struct VortakSoundFields {
    ObjectSound* interior;
    ObjectSound* exterior;
    ObjectSound* fire;
    int32_t fire_time;  // cs
    int32_t engine_sound_state;  // 0 off, 1 winding up, 2 running, 3 winding down
    int32_t wind_up_time;  // ms
    int32_t rotor_sound_level;  // 10 normal, 0 main rotor destroyed
    int32_t engine_mode;  // 0 off, 1 starting, 2 running, 3 stopping
    int32_t fire_state;   // 2 burning
    ObjectSound* cavitation;
};
// The helicopter's fields; set by the helicopter's module (none: no data).
extern VortakSoundFields* (*vortak_sound_fields)(int32_t id);

void register_sounds();
// Forgets that register_sounds ran (tests).
void reset_game_sounds();
void read_ambient_sounds(FileHandle* file);
void read_area_sound_set(FileHandle* file);
void set_default_ambient_sound(int32_t id);
void set_ambient_sound_record(int32_t id, CommonRecord* common, int entry);
void set_default_dead_sound(int32_t id);
void set_sound_listener(int32_t viewer);
void cavitation_sound(int32_t helicopter);
void set_sound_damage_vortak_main_rotor(int32_t helicopter, int32_t damage_level);
void update_vortak_sound(int32_t helicopter);
void stop_vortak_engine_sounds(int32_t helicopter);
int object_has_data(int32_t id);
void load_area_sound_set(int32_t area);
void update_terrain_ambient_sound();
// The terrain emitter and the sample it plays (tests and shutdown).
ObjectSound* terrain_ambient_emitter();
void free_terrain_ambient_sound();
// Volume 0..1 of the terrain ambience at `point` heard from `viewer`.
float terrain_ambient_volume(const int32_t* viewer, const int32_t* point);
// The centre of the 800 m cell holding a coordinate.
int32_t terrain_cell_centre(int32_t value);
