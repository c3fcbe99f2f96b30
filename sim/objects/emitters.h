// Object sound emitters: a sample of the sound stage tied to an object or a
// position, following the object, restarting its loop when its game mode
// returns, switched on by the listener's distance when range-gated, and
// playing queued samples one after the other. Distances are world units
// (1/1024 m) unless named metres. One list holds every emitter; the game
// updates it once per frame.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"

// Emitter flags.
inline constexpr int EMIT_LOOP = 1;
inline constexpr int EMIT_ONE_SHOT = 2;     // freed once its instance has ended
inline constexpr int EMIT_START_PENDING = 4;
inline constexpr int EMIT_MOVING = 8;       // the owner is a moving object

inline constexpr int SAMPLE_CACHE_SIZE = 256;
inline constexpr int SAMPLE_NAME_MAX = 19;  // characters of a cached file name
inline constexpr int SAMPLE_BASE_NAME_MAX = 8;
inline constexpr int SOUND_LETTER_TYPE = 55;
inline constexpr int SOUND_LETTER_SIZE = 48;
inline constexpr int32_t IN_FRONT_DISTANCE = 10240;  // 10 m ahead of the viewer

struct QueuedSound {
    int sample;
    float volume;
    int priority;
    int loop;
    int32_t position[3];
};

struct ObjectSound {
    int32_t owner;        // followed object; 0 = fixed position
    int32_t stage_owner;  // the stage's listener test object
    int instance;         // 0 = none
    int sample;
    int stage_flags;      // SSTAGE_NON_POSITIONAL, SSTAGE_OWNER_ONLY, SSTAGE_NOT_OWNER
    float volume;
    int priority;
    int flags;            // EMIT_*
    int32_t game_mode;    // the mode the emitter was made in
    List* queue;          // QueuedSound*, owned; none until first used
    int32_t position[3];
    int32_t attenuation_start;
    int32_t attenuation_end;  // 0 = not range-gated
    int32_t in_front;         // placed ahead of the viewer instead of at a position
};

void init_object_sounds();
// Frees every emitter and the list (shutdown and tests).
void free_all_object_sounds();
List* object_sound_list();

ObjectSound* new_object_sound(int32_t owner, int sample, int stage_flags, float volume, int priority,
                              const int32_t* position);
ObjectSound* play_object_sound(int32_t owner, int sample, int stage_flags, float volume, int priority,
                               const int32_t* position);
ObjectSound* play_local_object_sound(int32_t owner, int sample, int stage_flags, float volume,
                                     int priority, const int32_t* position);
ObjectSound* play_object_sound_ranged(int32_t owner, int sample, int stage_flags, float volume,
                                      int priority, const int32_t* position, int32_t start, int32_t end);
ObjectSound* set_object_sound(ObjectSound* sound, int32_t owner, int sample, int stage_flags, float volume,
                              int priority, const int32_t* position, int loop);
ObjectSound* new_ambient_sound(int32_t owner, int sample, float volume, int32_t start, int32_t end);
void set_object_sound_range(ObjectSound* sound, int32_t start, int32_t end);
void rebind_object_sound(ObjectSound* sound, int32_t object);
ObjectSound* queue_object_sound(ObjectSound* sound, int32_t owner, int sample, int stage_flags, float volume,
                                int priority, const int32_t* position, int loop, int force);
void stop_object_sound(ObjectSound* sound);
void free_object_sound(ObjectSound* sound);
void update_object_sound(ObjectSound* sound);
void update_object_sounds();

// The cached handle of a plain file name of the effects folder; 0 for a
// name that is not plain or does not fit the cache, or when the cache is
// full.
int get_sound_sample(const char* name);
// Forgets the cache (tests; the handles stay with the stage).
void clear_sound_sample_cache();
// The sample's file name without path up to its last '.', at most 8
// characters; empty without a '.'. `buffer` holds at least 9 characters.
void sound_sample_base_name(int sample, char* buffer);
// The 48 bytes of letter 55 for the emitter.
void make_sound_letter(const ObjectSound* sound, uint8_t* letter);
void send_sound_letter(const ObjectSound* sound);

// The effects folder ("wavs\fx") and the default sample folder ("wavs")
// that get_sound_sample switches between; set by register_sounds.
struct FilePath;
extern FilePath* effects_sample_path;
extern FilePath* default_sample_path;
