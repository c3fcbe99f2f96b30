// Reading a mission's route file ("ACP FILE MK2") into the flight's route,
// and the tables of route actions and engagement orders it names.
#pragma once

#include <cstdint>

struct FilePath;

inline constexpr int32_t ACP_ACTION_COUNT = 8;
inline constexpr int32_t ACP_ENGAGEMENT_COUNT = 5;  // entry 0 is empty

// The action table (index: name; "TRANSIT" .. "PUTDOWN_VORTAK") and the
// engagement orders (1 "BYPASS" .. 4 "IGNORE", 0 the empty entry); none
// outside the tables.
const char* acp_action_name(int32_t index);
const char* acp_engagement_name(int32_t value);
// The engagement order of a name (exact match), 1..4; -1 when unknown.
int32_t get_acp_engagement_index(const char* name);

// Reads the route file `file_name` from `directory`, replacing the route:
// every malformed file is a fatal stop naming it. Then the leg times and
// corridors are computed, the state copy "acps.dat" is written to
// `state_directory` and both standard formation names become "TRANSIT".
// Answers 1.
int init_mission_acps(const char* file_name, const FilePath* directory, const FilePath* state_directory);

// The route's name from its file (at most 31 characters) and its number of
// legs (one per point once a route file has been read).
extern char route_name[32];
extern int32_t num_legs;
