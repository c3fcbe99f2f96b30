// The radar mix-in: messages a class with a search radar installs so that it
// can be asked whether it may lock onto a target, which the target's jammer
// can deny. The host keeps the radar record and answers `get_radar_addr`.
#pragma once

#include <cstdint>

struct ClassRecord;

struct RadarRecord {
    int32_t active;
    int32_t first;
    int32_t second;
    int32_t second_again;
    int32_t last_flag;
};

// Installs save_radar_state, load_radar_state, initialise_radar, update_radar
// and can_get_radar_lock into the class.
void setup_radar(ClassRecord* object_class);
// Game start: the mix-in's message symbols and the radar display list.
int init_radar_symbols();
// The player-side helicopters of the radar display (nothing reads them).
void add_radar_heli(int32_t helicopter);
void free_radar_helis();
int32_t radar_heli_count();
