// What the shell calls of the player helicopter and cockpit module.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"

struct FilePath;

int init_chasecam_class();
int init_track_class();
int init_rotate_class();
int init_cockpit_class();
int init_vrtkwpns_class();
int init_vortak_class();
int init_sensor_class();
int init_head_class();
int init_gunner_class();
int init_dial_class();
int init_dropcam_class();

// Start-up of the HUD, cockpit pictures, damage messages and frame-rate digits.
void init_hud();
void init_cockpit();
void init_scockpit();
void init_component_damage();
void init_frame_counter();
void free_frame_counter();
void new_read_heli_data();
void free_heli_data();
// The HUD's colours, filled at start-up with the current drawing colour.
inline constexpr int HUD_COLOUR_COUNT = 28;
extern sColour hud_colour_table[HUD_COLOUR_COUNT];
// Cleared at start-up: the cockpit draws nothing until a flight starts.
extern int32_t cockpit_drawing_flag;
// Set when the cockpit must choose its shapes again for the display.
extern int32_t cockpit_shape_reselect;

// The cockpit compass needle's shape.
void load_needle_shape();
