// The flight frame (game mode 2): one frame of flight in a fixed order — keys,
// view, drawing of the world before its update, simulation, overlays, the
// page flip — and the abort box that Escape raises over it.
#pragma once

#include <cstdint>

#include "sim/heli/overlays.h"  // the frame's drawing_3d and panel_drawn

void do_flight_frame();
// Copies the abort box ("abort.sur" of the gui directory, loaded once and
// kept) to the middle of the back buffer.
void draw_abort_box();
// Frees the kept abort box (before the graphics system goes down).
void free_abort_box();
// Reads one typed character while the abort question is up: "N"/"n" closes
// it, the yes letter of the game's language ends the mission (kind 4).
void answer_abort_question();
// The cockpit layout index for the cockpit drawing: -1 none, 3 with the 2D
// panel, 4 in cockpit view mode 1, in mode 2 0/1/2 for screens 512/640/800
// pixels wide, else -1.
int32_t cockpit_layout_for_screen();

// Flight frame state read by the cockpit (cockpit_layout_index: overlays.h).
extern int32_t flight_frame_counter;  // +1 a frame; the helicopter may reset it
extern int32_t last_glance_frame;     // frame of the last hat glance
