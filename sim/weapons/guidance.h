// Guidance systems: how far and how a unit detects, how long each step of an
// engagement takes and how long it stays suppressed. One table read from
// "guide.dat" at game start, addressed by index.
#pragma once

#include <cstdint>
#include <vector>

// A guidance system: times in centiseconds, ranges in world units.
struct GuidanceSystem {
    char name[32];
    int32_t scan_interval;
    int32_t acquire[2], track[2], launch[2];  // normal, suppressed
    int32_t night;                            // non-zero: works outside daylight
    int32_t range;
    int32_t elevation;
    int32_t technology;  // GUIDANCE_TECHNOLOGIES order
    int32_t suppression;
    int32_t radar;
};

inline constexpr int32_t TECH_MANUAL = 0, TECH_RADAR = 1, TECH_LASER = 2, TECH_OPTICAL = 3, TECH_INFR = 4,
                         TECH_PASSIVE_RDR = 5;

// The table by index; none outside it.
extern std::vector<GuidanceSystem> guidance_table;
const GuidanceSystem* guidance_system(int32_t index);

// Reads the file from the data directory; answers 1. Data errors are fatal.
int setup_guidance_systems(const char* file_name);
// Index of the system of that name (case-sensitive); fatal when none.
int32_t get_guidance_system(const char* name);
void free_guidance_systems();
