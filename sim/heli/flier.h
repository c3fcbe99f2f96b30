// The FLIER widget: the autopilot flight shared by the player's autopilot,
// the wingmen and the AI helicopters. For now its record and `have_I_landed`;
// the rest of its messages come with the autopilot.
#pragma once

#include <cstdint>

struct ClassRecord;

struct FlierData {
    int32_t position[3];  // world units x 1024
    int32_t velocity[3];
    int32_t rates[3];
    int32_t speed;
    int32_t angles[3];
    int32_t clearance;  // ground clearance of the type (0 until the type file is read)
    int32_t registered;
    int32_t words[48];
};

inline constexpr int32_t FLIER_LANDED_REACH = 10239;         // horizontal, AI helicopters
inline constexpr int32_t FLIER_LANDED_REACH_VIEWER = 204799; // the viewpoint helicopter
inline constexpr int32_t FLIER_LANDED_HEIGHT = 2048;         // above terrain + clearance + 200

// Installs the field FLIER (fatal for a missing class or a taken name) and
// `have_I_landed`.
void setup_flier_widget(ClassRecord* object_class, int32_t offset);
FlierData* flier_data(int32_t id);
