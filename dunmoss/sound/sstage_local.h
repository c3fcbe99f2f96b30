// The sound stage's own state, shared by its source files and read by its
// tests.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/runtime/lists.h"
#include "dunmoss/sound/adpcm.h"
#include "dunmoss/sound/sstage.h"

struct sSound_handle {
    int handle;
    int use_count;
    int open_mode;
    char* path;  // sample directory + name, owned
    int wave;    // the mixer's wave; 0 none
    SoundPcm pcm;  // decoded samples (none for file-opened ones), owned
};

struct sSound_instance {
    int number;
    int flags;
    int32_t owner;
    int sample;
    int loop;
    int base_priority;
    float position[3];  // metres
    float velocity[3];  // metres per second
    float volume;
    float attenuation_start, attenuation_end;  // metres
    float offset[3];
    float distance;
    int priority;  // effective
    float effective_volume;
    int last_volume;  // last sent to the mixer, -1 none
    int playing;
    int channel;  // 0..7, -1 none
};

// A table slot holds a record while used and the next free number while
// free; free numbers are handed out first in, first out.
template <typename Record, int Size>
struct FreeChainTable {
    std::array<Record*, Size> records{};
    std::array<int, Size> next_free{};
    int head = 0, tail = 0;

    void reset() {
        records.fill(nullptr);
        for (int i = 1; i < Size; ++i) next_free[i] = i + 1 < Size ? i + 1 : 0;
        head = 1;
        tail = Size - 1;
    }
    int take() {
        if (head == 0) return 0;
        const int number = head;
        head = next_free[number];
        if (head == 0) tail = 0;
        next_free[number] = 0;
        return number;
    }
    void give_back(int number) {
        records[number] = nullptr;
        next_free[number] = 0;
        if (tail) next_free[tail] = number; else head = number;
        tail = number;
    }
    Record* find(int number) const {
        return number > 0 && number < Size ? records[number] : nullptr;
    }
};

struct SstageChannel {
    int mixer_channel;
    int instance;  // 0 none
};

struct SstageState {
    int initialised = 0;
    int on = 0;
    int mixer = 0;  // 1 while the mixer (sound device) is held
    char sample_dir[SSTAGE_PATH_SIZE] = "wavs\\";
    float default_start = 1.0f, default_end = 10000.0f;
    float master_volume = 1.0f;
    int32_t listener = 0;
    float listener_position[3] = {0, 0, 0};
    float listener_velocity[3] = {0, 0, 0};
    float front[3] = {0, 1, 0};  // mixer axes
    float up[3] = {0, 0, 1};
    char message[SSTAGE_MESSAGE_SIZE] = "";
    int message_count = 0;
    FreeChainTable<sSound_handle, SSTAGE_MAX_SAMPLES> samples;
    FreeChainTable<sSound_instance, SSTAGE_MAX_INSTANCES> instances;
    int instances_made = 0;  // the instance table exists
    std::array<SstageChannel, SSTAGE_CHANNELS> channels{};
    List* pending = nullptr;
    List* playing = nullptr;
    List* deferred_free = nullptr;
};

extern SstageState sstage;

void sstage_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "%s %d %s": the source name, the line and the mixer's error text.
void sstage_mixer_message(int line, int code);
void sstage_release_sample(sSound_handle* record);
void sstage_release_inst(sSound_instance* instance);
void sstage_calc_inst(sSound_instance* instance);
// Largest absolute component plus a quarter of each of the other two.
float sstage_approx_length(const float v[3]);
// Forgets every sample, instance and setting (tests).
void sstage_reset();
