// Text helpers for the HUD and the flight screens.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"

struct sFont;

// A text centred on (x, y), drawn only when it keeps 20 pixels from the
// left and right screen edges and 10 from the top and bottom; its width, 0
// when not drawn.
int draw_K_string(int x, int y, const char* text, const sColour* colour);
int draw_K_number(int x, int y, int number, const sColour* colour);
void draw_number(int x, int y, int number, const sColour* colour);
void push_font(sFont* font);
void pop_font();

// The HUD's text routine (screen position, shifted by the HUD's shake): the
// helicopter's HUD defines it (sim/heli/); declared here because the text
// helpers and the sky's readouts draw with it.
void draw_hud_text(int x, int y, const char* text, const sColour* colour);
