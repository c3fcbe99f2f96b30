// Escape, the window's close request, back navigation of the front end and
// the view zoom.
#pragma once

#include <cstdint>

intptr_t escape_pressed(intptr_t data, int32_t state);
void game_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
// Takes the front end back from the current screen by its type; 1 when it
// acted.
int gui_back();

void set_game_zoom(float zoom);
void set_view_zoom_range(float zoom, float limit);
float get_game_zoom();
void update_view_zoom();

// Set while a text field has the keyboard (the text entry widget's).
extern int32_t text_entry_active;
