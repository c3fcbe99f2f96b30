// The sound stage: samples known by handle, sound instances known by number,
// eight mixing channels shared out every frame by priority and distance, and
// the listener. Positions arrive in 1/1024 m, velocities in 1/1024 m per
// centisecond, vectors in 4096 = 1.0; the stage keeps metres and metres per
// second as floats. No operation of the stage stops the program: without a
// sound device it stays off and every operation returns 0.
#pragma once

#include <cstdint>

struct FilePath;

inline constexpr int SSTAGE_MAX_SAMPLES = 2048;   // handles 1..2047
inline constexpr int SSTAGE_MAX_INSTANCES = 64;   // numbers 1..63
inline constexpr int SSTAGE_CHANNELS = 8;
inline constexpr int SSTAGE_MESSAGE_SIZE = 256;
inline constexpr int SSTAGE_PATH_SIZE = 256;

// Instance flags.
inline constexpr int SSTAGE_NON_POSITIONAL = 1;  // full volume at the listener
inline constexpr int SSTAGE_OWNER_ONLY = 2;      // heard only while the listener is the owner
inline constexpr int SSTAGE_NOT_OWNER = 4;       // silent while the listener is the owner

// Sample open modes.
inline constexpr int SSTAGE_OPEN_DECODED = 8;
inline constexpr int SSTAGE_OPEN_FLAG1 = 1;   // GUI sounds
inline constexpr int SSTAGE_OPEN_FLAG16 = 16; // speech

inline constexpr int SSTAGE_PRIORITY_FIXED = 9;  // never lowered by distance

int sstage_init();
int sstage_open();
int sstage_close();

int sstage_set_sample_dir(const FilePath* path);
int sstage_open_decode_file(const char* name, int bits);
int sstage_open_file_replay(const char* name, int flags);
int sstage_open_file_flag16(const char* name);
int sstage_open_file_flag1(const char* name);
int sstage_free_handle(int handle);
// The file name part of the sample's path; none for an invalid handle.
const char* sstage_sample_name(int handle);

// position: three ints (1/1024 m) or none for the origin; loop 0 or -1.
int sstage_make_inst(int handle, int flags, int32_t owner, float volume, const int32_t* position,
                     int priority, int loop);
int sstage_play_inst(int number);
// Each vector may be none; the orientation has no effect.
int sstage_update_inst(int number, const int32_t* position, const int32_t* velocity,
                       const int32_t* orientation);
int sstage_sound_attenuation_shape(int number, uint32_t start, uint32_t end);
// 1 when the volume was taken (0.0 <= volume <= 1.0), else 0.
int sstage_set_inst_volume(int number, float volume);
int sstage_inst_exists(int number);
// Sound instances that exist now (a leak check between missions).
int sstage_instance_count();
int sstage_kill_inst(int number);

// front and up (4096 = 1.0) are used only when both are given.
int sstage_set_listener(int32_t listener, const int32_t* position, const int32_t* front,
                        const int32_t* up, const int32_t* velocity);
float sstage_set_master_volume(float volume);
void sstage_set_default_attenuation(uint32_t start, uint32_t end);
void sstage_update_replay();
// Non-zero while the stage's sound device is open for others (the movie
// player) to share.
int sstage_get_direct_sound();
// Copies up to n characters (terminated within n) of the last status
// message; returns the number of messages so far.
int sstage_last_message(char* buffer, int n);
