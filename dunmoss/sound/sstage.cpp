// The sound stage's instances, listener and per-frame channel scheduling.
#include <cmath>

#include "dunmoss/sound/sstage_local.h"
#include "platform/audio.h"

namespace {

// Manages sound instances from creation to release and shares a fixed set of mixer channels among
// them. sstage_make_inst puts an instance on the pending list; sstage_play_inst or the per-frame
// sstage_update_replay moves it to the playing list and a channel slot. Distance to the listener
// sets its effective volume and priority, and the priority decides who gets a slot when none is
// free. Setters mostly just store values, which reach the mixer at the next update. Instances are
// named by number, and a slot may hold the number of one already released, so slots are read
// through occupant.
constexpr float UNITS_PER_METRE = 1024.0f;
// 1/1024 m per centisecond to metres per second.
constexpr float VELOCITY_SCALE = 100.0f / 1024.0f;

sSound_instance* find_inst(int number) {
    return sstage.on && sstage.instances_made ? sstage.instances.find(number) : nullptr;
}

// Volumes accepted: 0.0 to 1.0; -0.0 counts as 0.
bool volume_ok(float volume) { return volume >= 0.0f && volume <= 1.0f; }

// Engine (x, y, z) to mixer (x, z, y).
void to_mixer(const float in[3], float out[3]) {
    out[0] = in[0];
    out[1] = in[2];
    out[2] = in[1];
}

int mixer_volume(const sSound_instance* instance) {
    // The product is cut to a whole number: instance volume 0.5 with master volume 0.5 gives a
    // quarter of AUDIO_VOLUME_MAX.
    return static_cast<int>(instance->effective_volume * sstage.master_volume * AUDIO_VOLUME_MAX);
}

// Sends an occupied channel its position, velocity and (when changed) volume.
void apply_inst(sSound_instance* instance) {
    const int channel = instance->channel;
    if (channel < 0 || channel >= SSTAGE_CHANNELS) return;
    const int mixer_channel = sstage.channels[channel].mixer_channel;
    if (instance->flags & SSTAGE_NON_POSITIONAL) {
        const float origin[3] = {0, 0, 0};
        audio_channel_position(mixer_channel, origin);
    } else {
        // Dividing by the attenuation end makes 1.0 the distance at which the sound fades out: an
        // offset of 10 with an end of 20 is sent as 0.5.
        const float end = instance->attenuation_end;
        const float scaled[3] = {instance->offset[0] / end, instance->offset[1] / end,
                                 instance->offset[2] / end};
        float position[3];
        to_mixer(scaled, position);
        audio_channel_position(mixer_channel, position);
        // The mixer gets velocity relative to the listener, in keeping with the position, which is
        // relative as well.
        const float relative[3] = {instance->velocity[0] - sstage.listener_velocity[0],
                                   instance->velocity[1] - sstage.listener_velocity[1],
                                   instance->velocity[2] - sstage.listener_velocity[2]};
        float velocity[3];
        to_mixer(relative, velocity);
        audio_channel_velocity(mixer_channel, velocity);
    }
    const int volume = mixer_volume(instance);
    if (volume != instance->last_volume) {
        audio_channel_volume(mixer_channel, volume);
        instance->last_volume = volume;
    }
}

// Starts an instance on a channel slot; 1 when it plays.
int play_channel(sSound_instance* instance, int slot) {
    // Set before apply_inst, which finds the mixer channel through it and does nothing for -1.
    instance->channel = slot;
    instance->playing = 1;
    sstage_calc_inst(instance);
    const int volume = mixer_volume(instance);
    // Recorded in advance so that apply_inst sends no separate volume; the play call below carries
    // it.
    instance->last_volume = volume;
    apply_inst(instance);
    const int mixer_channel = sstage.channels[slot].mixer_channel;
    const sSound_handle* sample = sstage.samples.find(instance->sample);
    audio_channel_enable(mixer_channel, !(instance->flags & SSTAGE_NON_POSITIONAL));
    // A loop of -1 becomes 65535.
    const int loops = instance->loop & 0xFFFF;  // the mixer takes a 16-bit count
    const int error = audio_channel_play(mixer_channel, sample ? sample->wave : 0, loops, volume);
    if (error != AUDIO_OK) {
        sstage_mixer_message(__LINE__, error);
        sstage.channels[slot].instance = 0;
        instance->channel = -1;
        instance->playing = 0;
        return 0;
    }
    // The slot is claimed only after the mixer accepts the sound, so a refused start leaves it
    // free.
    sstage.channels[slot].instance = instance->number;
    audio_channel_reset_frequency(mixer_channel);
    list_append(instance->number, sstage.playing);
    return 1;
}

// The instance occupying a slot, when the slot's number still names it.
sSound_instance* occupant(int slot) {
    sSound_instance* instance = sstage.instances.find(sstage.channels[slot].instance);
    // A released number can be given to a new instance that sits on another slot or on none;
    // comparing the channel tells the two apart.
    return instance && instance->channel == slot ? instance : nullptr;
}

int free_slot() {
    for (int slot = 0; slot < SSTAGE_CHANNELS; ++slot) {
        if (sstage.channels[slot].instance == 0) return slot;
    }
    return -1;
}

// A free slot, else the slot of the lowest effective priority strictly below
// `priority` (the lower slot on a tie), else -1.
int choose_slot(int priority) {
    const int slot = free_slot();
    if (slot >= 0) return slot;
    // Starting from the caller's own priority makes an equal one safe from eviction. With slots at
    // 40, 20 and 20, a priority of 30 takes slot 1, and a priority of 20 gets -1.
    int best = -1, lowest = priority;
    for (int s = 0; s < SSTAGE_CHANNELS; ++s) {
        const sSound_instance* other = occupant(s);
        const int value = other ? other->priority : -1;  // a stale number counts as free
        if (value < lowest) {
            lowest = value;
            best = s;
        }
    }
    return best;
}

// Empties the slot in every case. An endless sound goes back to pending to resume later, while one
// with a finite loop count is released for good.
void evict(int slot) {
    sSound_instance* other = sstage.instances.find(sstage.channels[slot].instance);
    sstage.channels[slot].instance = 0;
    if (!other || !list_contains(other->number, sstage.playing)) return;
    audio_channel_flush(sstage.channels[slot].mixer_channel);
    if (other->loop == -1) {
        list_remove(other->number, sstage.playing);
        other->playing = 0;
        other->channel = -1;
        // Put at the front, behind the walk in start_pending, so it is not tried again in the same
        // update.
        list_prepend(other->number, sstage.pending);
    } else {
        sstage_release_inst(other);
    }
}

void release_finished_channels() {
    for (int slot = 0; slot < SSTAGE_CHANNELS; ++slot) {
        SstageChannel& channel = sstage.channels[slot];
        if (!channel.instance || !audio_channel_done(channel.mixer_channel)) continue;
        // A number freed by a kill may already belong to a new instance.
        if (sSound_instance* instance = occupant(slot)) sstage_release_inst(instance);
        // The slot is cleared even when its number is stale, otherwise it would never count as
        // free.
        channel.instance = 0;
    }
}

void start_pending() {
    ListNode* node = sstage.pending->next;
    while (node != sstage.pending) {
        // Saved first, because starting or releasing the instance removes the current node from
        // the list.
        ListNode* next = node->next;
        sSound_instance* instance = sstage.instances.find(static_cast<int>(node->item));
        if (instance && !instance->playing) {
            const int slot = choose_slot(instance->priority);
            if (slot < 0) {
                // Without a slot, an endless sound waits and has its priority refreshed for the
                // next update. Any other is dropped, so that it does not start late.
                if (instance->loop == -1) {
                    sstage_calc_inst(instance);
                } else {
                    sstage_release_inst(instance);
                }
            } else {
                evict(slot);
                list_remove(instance->number, sstage.pending);
                if (!play_channel(instance, slot)) sstage_release_inst(instance);
            }
        }
        node = next;
    }
}

void feed_channels() {
    for (int slot = 0; slot < SSTAGE_CHANNELS; ++slot) {
        if (sSound_instance* instance = occupant(slot)) {
            // The offset and effective volume must be fresh before apply_inst sends them.
            sstage_calc_inst(instance);
            apply_inst(instance);
        }
    }
}

void release_deferred_samples() {
    if (!sstage.deferred_free) return;
    ListNode* node = sstage.deferred_free->next;
    while (node != sstage.deferred_free) {
        ListNode* next = node->next;
        const int handle = static_cast<int>(node->item);
        sSound_handle* record = sstage.samples.find(handle);
        // A sample still used by an instance stays on the list and is looked at again in the next
        // update.
        if (record && record->use_count <= 0) {
            sstage_release_sample(record);
            list_remove_node(node);
        }
        node = next;
    }
}

void set_vector(float out[3], const int32_t* in, float scale) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(in[i]) * scale;
}

}  // namespace

// Avoids a square root: the largest component plus a quarter of the other two. For (3, 4, 0) the
// result is 4 + 3 / 4 = 4.75, where the true length is 5.
float sstage_approx_length(const float v[3]) {
    float a = std::fabs(v[0]), b = std::fabs(v[1]), c = std::fabs(v[2]);
    if (a < b) std::swap(a, b);
    if (a < c) std::swap(a, c);
    return a + (b + c) / 4.0f;
}

// Refreshes distance, priority and effective volume from the present positions. It touches no
// channel, so pending instances can be evaluated as well.
void sstage_calc_inst(sSound_instance* instance) {
    if (instance->flags & SSTAGE_NON_POSITIONAL) {
        instance->distance = 0;
        instance->priority = instance->base_priority;
        instance->effective_volume = instance->volume;
    } else {
        for (int i = 0; i < 3; ++i) instance->offset[i] = instance->position[i] - sstage.listener_position[i];
        const float distance = sstage_approx_length(instance->offset);
        instance->distance = distance;
        const float start = instance->attenuation_start, end = instance->attenuation_end;
        float t = 0.0f;
        // t runs from 0 at the start distance to 1 at the end: start 10, end 20 and distance 15
        // give 0.5, which turns volume 0.8 into 0.4. When end is not above start, there is no
        // fade, only a cut beyond end.
        if (distance > end) {
            t = 1.0f;
        } else if (distance >= start && end > start) {
            t = (distance - start) / (end - start);
        }
        // A base priority at or above the fixed level does not fall with distance, although the
        // volume still does.
        instance->priority = instance->base_priority >= SSTAGE_PRIORITY_FIXED
                                 ? SSTAGE_PRIORITY_FIXED
                                 : static_cast<int>((1.0f - t) * static_cast<float>(instance->base_priority));
        instance->effective_volume = (1.0f - t) * instance->volume;
    }
    const bool is_owner = sstage.listener == instance->owner;
    if (((instance->flags & SSTAGE_OWNER_ONLY) && !is_owner) ||
        ((instance->flags & SSTAGE_NOT_OWNER) && is_owner)) {
        // Only the volume is silenced; the priority stays, so a muted instance can still hold a
        // channel.
        instance->effective_volume = 0.0f;
    }
}

// Ends the instance, so the caller's pointer is dead afterwards. The channel slot is not cleared
// here: callers clear it or leave a stale number for occupant to detect. Lowering the use count is
// what lets a deferred sample go.
void sstage_release_inst(sSound_instance* instance) {
    if (sSound_handle* sample = sstage.samples.find(instance->sample)) --sample->use_count;
    list_remove(instance->number, sstage.playing);
    list_remove(instance->number, sstage.pending);
    sstage.instances.give_back(instance->number);
    delete instance;
}

int sstage_make_inst(int handle, int flags, int32_t owner, float volume, const int32_t* position,
                     int priority, int loop) {
    if (!sstage.on) return 0;
    sSound_handle* sample = sstage.samples.find(handle);
    if (!sample) {
        sstage_message("Attempted to create instance with non-existant Sound handle %d", handle);
        return 0;
    }
    const int number = sstage.instances.take();
    if (!number) return 0;
    // Counted only after a number was obtained, so a failed creation leaves the sample's count as
    // it was.
    ++sample->use_count;
    sSound_instance* instance = new sSound_instance{};
    instance->number = number;
    instance->flags = flags;
    instance->owner = owner;
    instance->sample = handle;
    instance->loop = loop;
    instance->base_priority = priority;
    instance->volume = volume;
    if (position) set_vector(instance->position, position, 1.0f / UNITS_PER_METRE);
    instance->attenuation_start = sstage.default_start;
    instance->attenuation_end = sstage.default_end;
    instance->last_volume = -1;
    // Zero would name a real slot, so no channel is written as -1.
    instance->channel = -1;
    sstage.instances.records[number] = instance;
    sstage_calc_inst(instance);
    // The newest instance goes first, so start_pending considers it before older ones.
    list_prepend(number, sstage.pending);
    return number;
}

int sstage_play_inst(int number) {
    sSound_instance* instance = find_inst(number);
    if (!instance || instance->playing || !list_contains(number, sstage.pending)) return 0;
    // Only a free slot is used here; taking one from another sound is left to the update.
    const int slot = free_slot();
    if (slot < 0) return 0;
    // A start the mixer refuses leaves the instance pending, so the next
    // update tries again (and releases it when that fails too).
    if (!play_channel(instance, slot)) return 0;
    list_remove(number, sstage.pending);
    return number;
}

// Stores the values for the next update to send; a null pointer leaves that vector unchanged. The
// last argument is ignored.
int sstage_update_inst(int number, const int32_t* position, const int32_t* velocity, const int32_t*) {
    sSound_instance* instance = find_inst(number);
    if (!instance) return 0;
    if (position) set_vector(instance->position, position, 1.0f / UNITS_PER_METRE);
    if (velocity) set_vector(instance->velocity, velocity, VELOCITY_SCALE);
    return 1;
}

int sstage_sound_attenuation_shape(int number, uint32_t start, uint32_t end) {
    sSound_instance* instance = sstage.instances_made ? sstage.instances.find(number) : nullptr;
    if (!instance) return 0;
    // The shift keeps whole metres only: 1535 units become 1. The default distances keep their
    // fraction.
    instance->attenuation_start = static_cast<float>(start >> 10);
    instance->attenuation_end = static_cast<float>(end >> 10);
    return 1;
}

int sstage_set_inst_volume(int number, float volume) {
    sSound_instance* instance = find_inst(number);
    if (!instance || !volume_ok(volume)) return 0;
    instance->volume = volume;
    return 1;
}

int sstage_inst_exists(int number) { return find_inst(number) ? 1 : 0; }

int sstage_instance_count() {
    if (!sstage.instances_made) return 0;
    int count = 0;
    for (const sSound_instance* instance : sstage.instances.records) count += instance != nullptr ? 1 : 0;
    return count;
}

int sstage_kill_inst(int number) {
    sSound_instance* instance = sstage.instances_made ? sstage.instances.find(number) : nullptr;
    if (!instance) return 0;
    if (list_contains(number, sstage.playing) && instance->channel >= 0) {
        // The channel is silenced while the instance still exists, because its slot is known only
        // through it.
        audio_channel_flush(sstage.channels[instance->channel].mixer_channel);
    }
    sstage_release_inst(instance);
    return 1;
}

int sstage_set_listener(int32_t listener, const int32_t* position, const int32_t* front,
                        const int32_t* up, const int32_t* velocity) {
    if (!sstage.on || !sstage.mixer) return 0;
    sstage.listener = listener;
    if (position) set_vector(sstage.listener_position, position, 1.0f / UNITS_PER_METRE);
    if (velocity) set_vector(sstage.listener_velocity, velocity, VELOCITY_SCALE);
    // Front and up are replaced only as a pair; otherwise the previous orientation is sent again.
    // Components are scaled so that 4096 is 1.0.
    if (front && up) {
        float f[3], u[3];
        set_vector(f, front, 1.0f / 4096.0f);
        set_vector(u, up, 1.0f / 4096.0f);
        to_mixer(f, sstage.front);
        to_mixer(u, sstage.up);
    }
    return audio_listener_orientation(sstage.front, sstage.up);
}

// A volume out of range changes nothing, so passing one just reads the present value.
float sstage_set_master_volume(float volume) {
    const float previous = sstage.master_volume;
    if (volume_ok(volume)) sstage.master_volume = volume;
    return previous;
}

// Applies to instances made afterwards; existing ones keep the distances they were given.
void sstage_set_default_attenuation(uint32_t start, uint32_t end) {
    sstage.default_start = static_cast<float>(start) / UNITS_PER_METRE;
    sstage.default_end = static_cast<float>(end) / UNITS_PER_METRE;
}

// The order matters: finished channels are freed first so that pending sounds can use them, new
// sounds are started before positions are sent, and samples go last, once this update's releases
// have lowered their use counts.
void sstage_update_replay() {
    if (!sstage.on) return;
    audio_poll();
    release_finished_channels();
    start_pending();
    feed_channels();
    release_deferred_samples();
}
