// Escape, the window's close request, back navigation of the front end and
// the view zoom.
#pragma once

#include <cstdint>

#include "sim/controls/controls.h"
#include "sim/screens/mission_start.h"

void game_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
// Takes the front end back from the current screen by its type; 1 when it
// acted.
int gui_back();

void set_game_zoom(float zoom);
float get_game_zoom();
void update_view_zoom();
