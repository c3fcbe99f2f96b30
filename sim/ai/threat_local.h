// What the threat model's own files share: the grid's life with its Threat
// and the world threat lists' set-up.
#pragma once

#include <cstdint>

// The grid for the settings in force, made once by the first Threat and
// freed with it (nothing without settings).
void make_world_blocks(int32_t owner);
void free_world_blocks(int32_t owner);
// Makes the four world threat lists, or empties them when they exist.
void make_threat_lists();
void empty_threat_lists();
// The source file named by the module's fatal texts.
inline constexpr const char* THREAT_SOURCE = "sim/ai/threat.cpp";

struct ThreatResults;

// Every counter of the six rows (not the row values) and the activity time
// to 0, the active squad list empty; the header keeps what it held.
void init_threat_results(ThreatResults& results);
// The snapshot handlers: the A_world part, then the Threat's own values.
intptr_t threat_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t threat_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
