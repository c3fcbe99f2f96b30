// Object sound emitters and the sample cache.
#include "sim/objects/emitters.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/world.h"
#include "sim/objects/a_mobile.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"

// Keeps a list of sound emitters, each tying a sample to an owner or a position, and drives the
// sound stage from it. Callers create or retarget emitters through the play, set, queue and
// ambient functions; update_object_sounds then walks the list, follows moving owners, starts
// pending sounds, advances queues and frees finished one-shots. An emitter holds at most one stage
// instance, with 0 meaning none, and owns its queue entries. Samples come from a name cache that
// loads each file on first request, and a played sound can be packed into a letter for the other
// players in a network game.
FilePath* effects_sample_path = nullptr;
// The directory get_sound_sample puts back after loading from effects_sample_path.
FilePath* default_sample_path = nullptr;

namespace {

// Null until init_object_sounds runs, and again after free_all_object_sounds. The list holds the
// emitters' addresses as items.
List* emitters = nullptr;

// A handle of 0 records a load that failed, so the same name is not tried again.
struct CachedSample {
    char name[SAMPLE_NAME_MAX + 1];
    int handle;
};
CachedSample sample_cache[SAMPLE_CACHE_SIZE];
// Entries below this count are valid; the rest of the array is stale or unused.
int cached_samples = 0;

constexpr float PLAYER_VIEW_SHARE = 0.33333334f;
constexpr int32_t VIEWER_SPEED_LIMIT = 500;

// Estimates length without a square root: the longest component plus a quarter of each other one.
// For (300, -400, 0) that is 400 + 75 + 0 = 475, where the exact length is 500. The 64-bit values
// keep the absolute value of INT32_MIN and the sum from overflowing.
int32_t approx_length(const int32_t v[3]) {
    int64_t a[3] = {std::llabs(v[0]), std::llabs(v[1]), std::llabs(v[2])};
    std::sort(a, a + 3);
    return static_cast<int32_t>(std::min<int64_t>(a[2] + a[1] / 4 + a[0] / 4, INT32_MAX));
}

// Differences are taken in 64 bits and clamped, so points at opposite ends of the range give a
// very large distance instead of wrapping to a small one.
int32_t approx_distance(const int32_t a[3], const int32_t b[3]) {
    const int32_t d[3] = {static_cast<int32_t>(std::clamp<int64_t>(int64_t{a[0]} - b[0], -INT32_MAX, INT32_MAX)),
                          static_cast<int32_t>(std::clamp<int64_t>(int64_t{a[1]} - b[1], -INT32_MAX, INT32_MAX)),
                          static_cast<int32_t>(std::clamp<int64_t>(int64_t{a[2]} - b[2], -INT32_MAX, INT32_MAX))};
    return approx_length(d);
}

// An explicit position wins over the owner's. With neither available, out is left as it was.
void copy_position(int32_t* out, const int32_t* position, int32_t owner) {
    if (position != nullptr) {
        std::copy_n(position, 3, out);
    } else if (const BaseData* base = base_data(owner)) {
        out[0] = base->x, out[1] = base->y, out[2] = base->z;
    }
}

bool owner_is_mobile(int32_t owner) { return owner != 0 && send1(owner, amobile_messages.is_mobile) != 0; }

// A scaled-down copy of a velocity longer than the stage takes.
void limit_speed(int32_t* velocity) {
    // The estimate serves as the length, so the result is approximate: (800, 0, 600) measures 950
    // and becomes (421, 0, 315). Past the early return the length exceeds 500, so the division
    // cannot be by zero.
    const int32_t length = approx_length(velocity);
    if (length <= VIEWER_SPEED_LIMIT) return;
    for (int i = 0; i < 3; ++i)
        velocity[i] = static_cast<int32_t>(int64_t{velocity[i]} * VIEWER_SPEED_LIMIT / length);
}

// A nonzero handle is not enough: the stage may have dropped the instance since it was started.
bool instance_live(const ObjectSound* sound) { return sound->instance != 0 && sstage_inst_exists(sound->instance); }

void kill_instance(ObjectSound* sound) {
    if (sound->instance != 0) sstage_kill_inst(sound->instance);
    sound->instance = 0;
}

// The list stores bare pointers, so the entries are deleted one by one before the list itself
// goes.
void free_queue(ObjectSound* sound) {
    if (sound->queue == nullptr) return;
    while (list_first(sound->queue) != 0) delete reinterpret_cast<QueuedSound*>(list_pop_first(sound->queue));
    list_free(sound->queue);
    sound->queue = nullptr;
}

// The viewer's place: 10 m ahead of it, with its velocity when it moves.
void in_front_of_viewer(int32_t* position, int32_t* velocity) {
    const int32_t viewer = viewer_object();
    const WorldData* data = world_data(viewer);
    velocity[0] = velocity[1] = velocity[2] = 0;
    if (data == nullptr) {
        position[0] = position[1] = position[2] = 0;
        return;
    }
    // A separate orientation matrix, where the object has one, takes precedence over the built-in
    // one.
    const Matrix* m = data->orientation != nullptr ? data->orientation : &data->matrix;
    // The third row is the viewer's forward axis (4096 = 1.0).
    position[0] = data->base.x + static_cast<int32_t>(int64_t{m->m[6]} * IN_FRONT_DISTANCE / 4096);
    position[1] = data->base.y + static_cast<int32_t>(int64_t{m->m[7]} * IN_FRONT_DISTANCE / 4096);
    position[2] = data->base.z + static_cast<int32_t>(int64_t{m->m[8]} * IN_FRONT_DISTANCE / 4096);
    // mobile_data alone does not decide it; the object must also answer is_mobile before its
    // velocity words are used.
    if (const MobileData* mobile = mobile_data(viewer); mobile != nullptr && owner_is_mobile(viewer)) {
        std::copy_n(mobile->words + MOBILE_VELOCITY_WORD, 3, velocity);
        limit_speed(velocity);
    }
}

int start_instance(ObjectSound* sound, const int32_t* position) {
    // A loop count of -1 is passed for looping emitters and 0 for the others. Returns 0 with no
    // instance held if the stage refuses.
    sound->instance = sstage_make_inst(sound->sample, sound->stage_flags, sound->stage_owner, sound->volume,
                                       position, sound->priority, (sound->flags & EMIT_LOOP) ? -1 : 0);
    if (sound->instance == 0) return 0;
    // An attenuation_end of 0 means no range was set. The shape is applied before playing so that
    // the sound does not begin at the wrong loudness.
    if (sound->attenuation_end != 0)
        sstage_sound_attenuation_shape(sound->instance, static_cast<uint32_t>(sound->attenuation_start),
                                       static_cast<uint32_t>(sound->attenuation_end));
    sstage_play_inst(sound->instance);
    return sound->instance;
}

// Returns an emitter already linked into the list, or null if allocation or linking fails. It
// remembers the current game mode, which update_object_sound later compares.
ObjectSound* make_emitter(bool front) {
    if (emitters == nullptr) init_object_sounds();
    auto* sound = new (std::nothrow) ObjectSound{};
    if (sound == nullptr) return nullptr;
    sound->game_mode = game_update;
    const bool added = front ? list_prepend(reinterpret_cast<ListItem>(sound), emitters) != nullptr
                             : list_append(reinterpret_cast<ListItem>(sound), emitters) != nullptr;
    if (!added) {
        delete sound;
        return nullptr;
    }
    return sound;
}

// Caches the is_mobile answer in a flag, so that updates need not send the message again. It must
// be called again whenever the owner changes.
void set_moving(ObjectSound* sound, int32_t owner) {
    if (owner_is_mobile(owner)) sound->flags |= EMIT_MOVING; else sound->flags &= ~EMIT_MOVING;
}

// The owner's position (and velocity when it moves), else the emitter's.
void source_of(ObjectSound* sound, int32_t* velocity) {
    velocity[0] = velocity[1] = velocity[2] = 0;
    if (const BaseData* base = base_data(sound->owner); sound->owner != 0 && base != nullptr) {
        sound->position[0] = base->x, sound->position[1] = base->y, sound->position[2] = base->z;
        if (const MobileData* mobile = mobile_data(sound->owner);
            mobile != nullptr && (sound->flags & EMIT_MOVING))
            std::copy_n(mobile->words + MOBILE_VELOCITY_WORD, 3, velocity);
    }
}

// With no viewer data the distance is measured from the world origin.
int32_t viewer_distance(const int32_t* source) {
    const BaseData* viewer = base_data(viewer_object());
    const int32_t at[3] = {viewer ? viewer->x : 0, viewer ? viewer->y : 0, viewer ? viewer->z : 0};
    return approx_distance(at, source);
}

// Clears the request whether or not the sound starts, so range is judged once per request. With an
// end of 20480, a viewer at 20480 or beyond hears nothing; an end of 0 skips the test.
void start_pending(ObjectSound* sound) {
    sound->flags &= ~EMIT_START_PENDING;
    if (sound->attenuation_end != 0 && viewer_distance(sound->position) >= sound->attenuation_end) {
        kill_instance(sound);
        return;
    }
    kill_instance(sound);
    start_instance(sound, sound->position);
}

// Moves on in two cases: a looping sound gives way as soon as something is queued, since it would
// not end by itself, and a finished instance has its handle cleared. A one-time sound still
// playing is left to finish.
void play_next_queued(ObjectSound* sound) {
    const bool cut_loop = (sound->flags & EMIT_LOOP) && sound->queue != nullptr && list_first(sound->queue) != 0;
    if (cut_loop) {
        kill_instance(sound);
    } else if (sound->instance != 0 && !sstage_inst_exists(sound->instance)) {
        sound->instance = 0;
    } else {
        return;
    }
    if (sound->queue == nullptr || list_first(sound->queue) == 0) return;
    auto* next = reinterpret_cast<QueuedSound*>(list_pop_first(sound->queue));
    sound->sample = next->sample;
    sound->volume = next->volume;
    sound->priority = next->priority;
    if (next->loop) sound->flags |= EMIT_LOOP; else sound->flags &= ~EMIT_LOOP;
    delete next;
    int32_t velocity[3];
    int32_t front[3];
    // velocity and front are filled only for in_front emitters; the call below picks the stored
    // position otherwise.
    if (sound->in_front) in_front_of_viewer(front, velocity);
    start_instance(sound, sound->in_front ? front : sound->position);
}

// The instance and queue are released while the emitter is still intact, and it leaves the list
// before being deleted. The pointer is dead afterwards, so a caller walking the list must already
// have stepped past it.
void unlink_and_free(ObjectSound* sound) {
    kill_instance(sound);
    free_queue(sound);
    if (emitters != nullptr) list_remove(reinterpret_cast<ListItem>(sound), emitters);
    delete sound;
}

// Accepts a bare file name only: no separators, drive colon or "..", and short enough to fit a
// cache entry uncut.
bool plain_sample_name(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const size_t length = std::strlen(name);
    if (length > SAMPLE_NAME_MAX) return false;
    if (std::strpbrk(name, "/\\:") != nullptr || std::strstr(name, "..") != nullptr) return false;
    return true;
}

// The loop stops at the first terminator, so the last comparison succeeds only when both names end
// together: "Horn.wav" equals "HORN.WAV" but not "horn".
bool same_name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}  // namespace

void init_object_sounds() {
    if (emitters == nullptr) emitters = list_new();
}

void free_all_object_sounds() {
    // Each pass frees the current first item, and unlink_and_free takes it off the list, which is
    // what ends the loop.
    if (emitters == nullptr) return;
    while (list_first(emitters) != 0) unlink_and_free(reinterpret_cast<ObjectSound*>(list_first(emitters)));
    list_free(emitters);
    emitters = nullptr;
}

List* object_sound_list() { return emitters; }

// Makes a one-shot emitter that frees itself: once its instance is gone, or if none could be made,
// the next update deletes it. Callers must not hold the pointer beyond that.
ObjectSound* new_object_sound(int32_t owner, int sample, int stage_flags, float volume, int priority,
                              const int32_t* position) {
    ObjectSound* sound = make_emitter(true);
    if (sound == nullptr) return nullptr;
    sound->owner = sound->stage_owner = owner;
    sound->sample = sample;
    sound->stage_flags = stage_flags;
    sound->volume = volume;
    sound->priority = priority;
    sound->flags = EMIT_ONE_SHOT;
    set_moving(sound, owner);
    copy_position(sound->position, position, owner);
    // The stage starts it with its next update, as channels allow.
    sound->instance = sstage_make_inst(sample, stage_flags, owner, volume, sound->position, priority, 0);
    return sound;
}

ObjectSound* play_object_sound(int32_t owner, int sample, int stage_flags, float volume, int priority,
                               const int32_t* position) {
    if (sound_effects_level == 0) return nullptr;
    ObjectSound* sound = new_object_sound(owner, sample, stage_flags, volume, priority, position);
    // Sent after creation because the letter is built from the emitter's fields, including a
    // position taken from the owner.
    if (sound != nullptr) send_sound_letter(sound);
    return sound;
}

// The same as play_object_sound, but the other players are not told.
ObjectSound* play_local_object_sound(int32_t owner, int sample, int stage_flags, float volume,
                                     int priority, const int32_t* position) {
    if (sound_effects_level == 0) return nullptr;
    return new_object_sound(owner, sample, stage_flags, volume, priority, position);
}

ObjectSound* play_object_sound_ranged(int32_t owner, int sample, int stage_flags, float volume,
                                      int priority, const int32_t* position, int32_t start, int32_t end) {
    ObjectSound* sound = new_object_sound(owner, sample, stage_flags, volume, priority, position);
    if (sound != nullptr) set_object_sound_range(sound, start, end);
    return sound;
}

// Can be called repeatedly with the same emitter: position, volume and flags are refreshed while
// the sound plays on, and it restarts only when the sample changes or the instance has ended.
// Passing null makes a new emitter.
ObjectSound* set_object_sound(ObjectSound* sound, int32_t owner, int sample, int stage_flags, float volume,
                              int priority, const int32_t* position, int loop) {
    if (sound_effects_level == 0) return nullptr;
    if (sound == nullptr) sound = make_emitter(false);
    if (sound == nullptr) return nullptr;
    // A third of the volume when the view is from the player's own helicopter, so 0.9 becomes 0.3.
    if (const int32_t player = player_helicopter(); player != 0 && viewer_object() == player) volume *= PLAYER_VIEW_SHARE;
    sound->owner = sound->stage_owner = owner;
    sound->priority = priority;
    sound->stage_flags = stage_flags;
    sound->volume = volume;
    copy_position(sound->position, position, owner);
    set_moving(sound, owner);
    if (loop) sound->flags |= EMIT_LOOP; else sound->flags &= ~EMIT_LOOP;
    if (sound->instance != 0) sstage_set_inst_volume(sound->instance, volume);
    const bool restart = sample != sound->sample || !instance_live(sound);
    // While a start is pending, update_object_sound does the starting, after its range check.
    if (restart && !(sound->flags & EMIT_START_PENDING)) {
        kill_instance(sound);
        sound->sample = sample;
        start_instance(sound, sound->position);
    }
    return sound;
}

ObjectSound* new_ambient_sound(int32_t owner, int sample, float volume, int32_t start, int32_t end) {
    // Ambient sounds exist only at effects level 2, so callers must expect null at the lower
    // settings.
    if (sound_effects_level != 2) return nullptr;
    ObjectSound* sound = make_emitter(true);
    if (sound == nullptr) return nullptr;
    sound->owner = sound->stage_owner = owner;
    sound->sample = sample;
    sound->volume = volume;
    sound->priority = 1;
    // No instance is made here; the next update in this game mode starts it if the viewer is
    // within range.
    sound->flags = EMIT_LOOP | EMIT_START_PENDING;
    set_moving(sound, owner);
    copy_position(sound->position, nullptr, owner);
    sound->attenuation_start = start;
    sound->attenuation_end = end;
    return sound;
}

// The values are stored for later instances and also applied to the one already held.
void set_object_sound_range(ObjectSound* sound, int32_t start, int32_t end) {
    if (sound == nullptr) return;
    sound->attenuation_start = start;
    sound->attenuation_end = end;
    if (sound->instance != 0)
        sstage_sound_attenuation_shape(sound->instance, static_cast<uint32_t>(start), static_cast<uint32_t>(end));
}

// Changes the stage's owner but leaves the emitter's own owner, so the position still follows the
// original object. A running instance is not touched; the new settings apply from the next start.
void rebind_object_sound(ObjectSound* sound, int32_t object) {
    if (sound == nullptr) return;
    sound->stage_owner = object;
    sound->stage_flags = SSTAGE_NOT_OWNER;
    sound->game_mode = game_update;
    sound->volume = sfx_master_volume;
}

ObjectSound* queue_object_sound(ObjectSound* sound, int32_t owner, int sample, int stage_flags, float volume,
                                int priority, const int32_t* position, int loop, int force) {
    if (sound == nullptr) sound = make_emitter(false);
    if (sound == nullptr) return nullptr;
    // Without force, a sample that is already playing or waiting is not added twice, so repeated
    // requests do not pile up.
    if (!force) {
        if (sound->sample == sample && instance_live(sound)) return sound;
        if (sound->queue != nullptr)
            for (ListNode* n = sound->queue->next; n != sound->queue; n = n->next)
                if (reinterpret_cast<QueuedSound*>(n->item)->sample == sample) return sound;
    }
    // Something is playing, so the request waits in the queue and play_next_queued takes it up
    // during an update. Otherwise it starts at once below.
    if (instance_live(sound)) {
        if (sound->queue == nullptr) sound->queue = list_new();
        auto* queued = new (std::nothrow) QueuedSound{sample, volume, priority, loop, {0, 0, 0}};
        if (queued == nullptr || sound->queue == nullptr) {
            // Deleting null is harmless, so this covers failure of either the entry or the list.
            delete queued;
            return sound;
        }
        copy_position(queued->position, position, owner);
        if (list_append(reinterpret_cast<ListItem>(queued), sound->queue) == nullptr) delete queued;
        return sound;
    }
    sound->owner = sound->stage_owner = owner;
    sound->sample = sample;
    sound->volume = volume;
    sound->priority = priority;
    sound->stage_flags = stage_flags;
    copy_position(sound->position, position, owner);
    set_moving(sound, owner);
    if (loop) sound->flags |= EMIT_LOOP; else sound->flags &= ~EMIT_LOOP;
    kill_instance(sound);
    start_instance(sound, sound->position);
    return sound;
}

// Silences the emitter and drops what was queued, but leaves it in the list for reuse;
// free_object_sound is what releases it.
void stop_object_sound(ObjectSound* sound) {
    if (sound == nullptr) return;
    kill_instance(sound);
    sound->sample = 0;
    free_queue(sound);
}

void free_object_sound(ObjectSound* sound) {
    if (sound != nullptr) unlink_and_free(sound);
}

// May delete the emitter, so it must not be used after this call unless it is known to survive.
// Position comes first because the pending start measures range from it, then the queue, then the
// stage update for whatever instance is left.
void update_object_sound(ObjectSound* sound) {
    if ((sound->flags & EMIT_ONE_SHOT) && !instance_live(sound)) {
        unlink_and_free(sound);
        return;
    }
    if (sound->game_mode != game_update) {
        // In another game mode a live loop is stopped and marked to start again when its own mode
        // returns. Sounds that do not loop are left to play out.
        if ((sound->flags & EMIT_LOOP) && instance_live(sound)) {
            kill_instance(sound);
            sound->flags |= EMIT_START_PENDING;
        }
        return;
    }
    int32_t velocity[3];
    source_of(sound, velocity);
    if (sound->flags & EMIT_START_PENDING) start_pending(sound);
    play_next_queued(sound);
    if (sound->instance == 0) return;
    if (sound->in_front) {
        int32_t front[3], front_velocity[3];
        in_front_of_viewer(front, front_velocity);
        sstage_update_inst(sound->instance, front, front_velocity, nullptr);
    } else if (!(sound->stage_flags & SSTAGE_NON_POSITIONAL) && instance_live(sound)) {
        sstage_update_inst(sound->instance, sound->position, velocity, nullptr);
    }
}

void update_object_sounds() {
    update_voice_messages();
    if (emitters == nullptr) return;
    // An emitter may free itself: step on before updating it.
    for (ListNode* n = emitters->next; n != emitters;) {
        auto* sound = reinterpret_cast<ObjectSound*>(n->item);
        n = n->next;
        // Overwrites the emitter's volume before the update, so a pending start uses the current
        // master volume.
        sound->volume = sfx_master_volume;
        update_object_sound(sound);
    }
}

// Returns the sample's handle, or 0 for a rejected name, a failed load or a full cache. Lookup
// ignores case.
int get_sound_sample(const char* name) {
    if (!plain_sample_name(name)) return 0;
    for (int i = 0; i < cached_samples; ++i)
        if (same_name(sample_cache[i].name, name)) return sample_cache[i].handle;
    if (cached_samples >= SAMPLE_CACHE_SIZE) return 0;
    // The sample directory is shared stage state, so it is switched just for this load and put
    // back before anything else can open a file.
    sstage_set_sample_dir(effects_sample_path);
    const int handle = sstage_open_decode_file(name, 16);
    sstage_set_sample_dir(default_sample_path);
    if (handle > SSTAGE_MAX_SAMPLES) stop("Too many sounds!!! (sound no %d)", handle);
    CachedSample& entry = sample_cache[cached_samples++];
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.handle = std::max(handle, 0);
    return entry.handle;
}

// Only forgets the names; the stage's samples are not released here.
void clear_sound_sample_cache() { cached_samples = 0; }

// Gives the name without directory or extension, cut to SAMPLE_BASE_NAME_MAX: "fx\horn.wav" gives
// "horn". A sample with no name, or a name with no dot, gives an empty string.
void sound_sample_base_name(int sample, char* buffer) {
    buffer[0] = '\0';
    const char* name = sstage_sample_name(sample);
    if (name == nullptr) return;
    const char* slash = std::max(std::strrchr(name, '\\'), std::strrchr(name, '/'));
    if (slash != nullptr) name = slash + 1;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) return;
    const size_t length = std::min<size_t>(static_cast<size_t>(dot - name), SAMPLE_BASE_NAME_MAX);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

namespace {

// Writes the low byte first on any machine: 0x01020304 goes out as 04 03 02 01.
void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
// At 1024 units to the metre, 5120 becomes 5. Negative ranges become 0 and large ones stop at
// 65535 rather than wrapping in the 16-bit field.
uint32_t metres16(int32_t units) { return static_cast<uint32_t>(std::clamp(units / 1024, 0, 65535)); }

}  // namespace

void make_sound_letter(const ObjectSound* sound, uint8_t* letter) {
    // Clears the whole letter first, so bytes that no field fills go out as zero.
    std::memset(letter, 0, SOUND_LETTER_SIZE);
    put32(letter + 0, SOUND_LETTER_TYPE);
    put32(letter + 4, static_cast<uint32_t>(local_player_id));
    put16(letter + 8, static_cast<uint32_t>(sound->owner));
    put16(letter + 10, static_cast<uint32_t>(sound->owner));
    // Packs two four-bit values: stage flags 3 and priority 5 give 0x53.
    put32(letter + 12, static_cast<uint32_t>((sound->stage_flags & 0xF) | ((sound->priority & 0xF) << 4)));
    uint32_t volume_bits = 0;
    static_assert(sizeof volume_bits == sizeof sound->volume);
    // The float travels as its raw bit pattern; the assertion above guards the size.
    std::memcpy(&volume_bits, &sound->volume, sizeof volume_bits);
    put32(letter + 16, volume_bits);
    for (int i = 0; i < 3; ++i) put32(letter + 20 + 4 * i, static_cast<uint32_t>(sound->position[i]));
    put16(letter + 32, metres16(sound->attenuation_start));
    put16(letter + 34, metres16(sound->attenuation_end));
    char base[SAMPLE_BASE_NAME_MAX + 1];
    sound_sample_base_name(sound->sample, base);
    // Copied without its terminator; a name shorter than the field is followed by the zeros
    // already there.
    std::memcpy(letter + 36, base, std::strlen(base));
    put32(letter + 44, (sound->flags & EMIT_LOOP) ? 1u : 0u);
}

void send_sound_letter(const ObjectSound* sound) {
    // Does nothing outside a network game, so callers need not test for one.
    if (!network_game_flag || sound == nullptr) return;
    uint8_t letter[SOUND_LETTER_SIZE];
    make_sound_letter(sound, letter);
    send_letter(0, SOUND_LETTER_TYPE, letter, SOUND_LETTER_SIZE, 4, 3);
}
