// What the two missile classes share inside the weapons room: their message
// symbols, the flight step, the launch steps and the letter.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sim/weapons/guided.h"

struct Symbol;

// Held to the int32 range: states and letters can carry anything.
inline int32_t guided_saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

struct GuidedMessages {
    Symbol* get_target_pos;
    Symbol* how_hittable;
    Symbol* inform_of_incoming_missile;
    Symbol* can_get_radar_lock;
    Symbol* initialise_radar;
    Symbol* update_radar;
    Symbol* flare_info;
    Symbol* have_i_been_chaffed;
    Symbol* obituary;
    Symbol* update_amobile;
    Symbol* save_radar_state;
    Symbol* load_radar_state;
    Symbol* set_lock;
};
extern GuidedMessages guided_messages;

// One frame of flight; `laser` turns the heading by a quarter step when the
// error is beyond one step and draws no trail of the laser row.
intptr_t guided_flight_step(int32_t id, bool laser);
// After release: sound, extents, launch point, exhaust.
void start_missile(int32_t id, GuidedData& data);
// The launch flash on the firer.
void announce_missile(const GuidedData& data);
// Letter 25 for the missile announced to `player` (0 all); false when it
// cannot be described.
bool fill_guided_letter(int32_t id, int32_t player, uint8_t* letter);
int init_hellfire_class();
