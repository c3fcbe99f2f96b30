// Radio voice messages: crew speech and radio calls requested by number,
// kept in one priority queue and played one at a time on the radio emitter.
// Speaker types: 0 a flight member's pilot, 1 its co-pilot/gunner, 2 allied
// helicopters, 3 the tower, 4 the radar warning voice; slots 0..5 are the
// flight's helicopters Vortak1..Vortak6.
#pragma once

#include <cstdint>

struct ObjectSound;

inline constexpr int VOICE_SPEAKER_TYPES = 5;
inline constexpr int VOICE_SLOTS = 6;
inline constexpr int VOICE_QUEUE_LIMIT = 30;
inline constexpr int PILOT_MESSAGES = 115;
inline constexpr int COPILOT_MESSAGES = 84;
inline constexpr int ALLY_MESSAGES = 45;
inline constexpr int TOWER_MESSAGES = 2;
inline constexpr int WARNING_MESSAGES = 15;
inline constexpr int VOICE_RADIO_PRIORITY = 9;
inline constexpr int VOICE_RADIO_STAGE_FLAGS = 1;

struct VoiceRow {
    const char* sample;
    int32_t priority;
    int32_t lifetime;      // cs it may wait
    int32_t repeat_block;  // cs it is refused after it played
    int32_t delay;         // cs after queueing before it may play
    int32_t network_off;
    int32_t essential;
};

struct VoiceRecord {
    int32_t message;
    int32_t follow_up;  // -1 none
    int32_t type;
    int32_t slot;
    int32_t priority;
    int32_t lifetime;
    int32_t repeat_block;
    int32_t subject;  // object id, 0 none
    int32_t queued;   // game time, cs
};

struct SpeakerSlot {
    int32_t pilot_voice;    // 1..12, -1 silent
    int32_t copilot_voice;  // 13..25, -1 silent
    int32_t helicopter;     // object id
};

// The row of (type, message); none outside the tables.
const VoiceRow* voice_row(int32_t type, int32_t message);

void queue_voice_message(int32_t message, int32_t follow_up, int32_t speaker_type, int32_t slot,
                         int32_t kind, int32_t subject);
void update_voice_messages();
void add_message_to_chain(int32_t message, int32_t speaker_type, int32_t slot);
void reset_pilot_messages(int32_t assigned);
void flush_voice_messages();
void free_voice_messages();
int is_radio_playing();
// The 8-byte sample base name of a network letter (not necessarily ended).
void play_net_radio_sample(const uint8_t* name);

// What the queue holds, for the frame's overlays and tests.
int voice_queue_length();
const VoiceRecord* voice_queue_entry(int index);  // from the front
int voice_played_length();
const SpeakerSlot& voice_speaker(int slot);
ObjectSound* voice_radio_emitter();
// The voice samples' cache entries released since start (tests).
int32_t voice_samples_released();

// The radio-messages switch (on at start); the tutorial turns it off and on.
extern int32_t radio_messages_on;

// ---- from the rooms above (defined there, declared here for the queue)
// The tutorial: 1 while it runs, and its instructor object (answers
// playing_sound while it speaks; 0 none).
extern int32_t tutorial_running;
extern int32_t tutor_object;
// The crew assignment table of the campaign's crews.
extern SpeakerSlot crew_assignments[VOICE_SLOTS];
