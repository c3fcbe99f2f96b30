// What the stand-ins for later modules (sim/controls/*_placeholder.cpp) were
// asked, and the little state they keep, so that a run can be checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/controls/controls_links.h"

// One line per call: the function's name and its arguments, blank-separated.
std::vector<std::string>& placeholder_calls();
void placeholder_call(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct PlaceholderWorld {
    int32_t chasecam, dropcam, ai_aircraft, commander;
    int32_t heli_id;  // the helicopter whose key fields `heli` holds
    HeliKeyFields heli;
    int32_t rain_in_use, rain_allocated;
    std::vector<std::string> chat_lines;
    int32_t ticker_saved, ticker_current;
    std::vector<ControlBinding> bindings;  // the tutorial's registry
};
extern PlaceholderWorld placeholder_world;

// Back to an empty world with no calls logged.
void reset_placeholders();
