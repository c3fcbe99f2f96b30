// What the stand-ins for later subsystems (sim/<room>/*_placeholder.cpp) were
// asked, and the little state they keep, so that a run can be checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Symbol;

// The tutorial's binding record (sim/missions/) lives here, below its owner,
// because the stand-ins' one world holds it. The helicopter's key fields are
// declared here too, for the keys of sim/controls/.

// Fields of the player's helicopter the keys use, pointing into its record.
struct HeliKeyFields {
    int32_t* crew_state;            // the co-pilot/gunner's damage level; 3 = killed
    int32_t* emergency_hydraulics;  // the switch
    int32_t* emergency_supply;      // cs, starts 6000
    int32_t* hydraulics_damage;     // the hydraulics' damage level
    int32_t* killer;                // the last-hit timer; -1 after the death was reported in network play
    int32_t* x;
    int32_t* y;
    int32_t* z;
};

// The tutorial's registry of bindings (24 bytes in the original layout).
struct ControlBinding {
    int32_t type;  // 1 button, 2 axis, 3 hat
    Symbol* control;
    int32_t enabled;
    int32_t kind;          // buttons
    intptr_t (*handler)(intptr_t, int32_t);
    intptr_t argument;
    int32_t* variable;     // axes and hats
};

// One line per call: the function's name and its arguments, blank-separated.
std::vector<std::string>& placeholder_calls();
void placeholder_call(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct PlaceholderWorld {
    int32_t chasecam, commander;
    std::vector<std::string> chat_lines;
    int32_t route_number, route_point[3];  // the player's current route point (number 0: none)
    std::vector<ControlBinding> bindings;  // the tutorial's registry
};
extern PlaceholderWorld placeholder_world;

// Back to an empty world with no calls logged.
void reset_placeholders();
