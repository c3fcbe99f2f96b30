// Functions the shell helpers call that belong to other game modules (the
// HUD's text, the GUI objects). Each is
// defined by its own module; until that module exists a stand-in in
// *_placeholder.cpp answers as an empty world would.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"

// The HUD's text routine (screen position, shifted by the HUD's shake).
void draw_hud_text(int x, int y, const char* text, const sColour* colour);

// The GUI manager and the GUI controller objects; 0 while there are none.
int32_t gui_manager_object();
int32_t gui_controller_object();  // sim/screens/gui_controller.cpp


// The run time's quoted text lines (the world-file module's): read_quoted
// gives the length, or -1 when no complete quoted text of at most n
// characters stands on the line; write_quoted_line writes "text" and a line
// feed.
int read_quoted(char* buffer, int n, std::FILE* stream);
void write_quoted_line(const char* text, std::FILE* stream);

// The renderer's movie drawing mode: 1 while a movie draws into the screen.
void set_movie_drawing(int on);

// Start-up and game-mode state (the start-up and game-mode modules').
extern int32_t use_640_videos;       // the 640-wide story videos, at natural size
extern int32_t pending_story_video;  // a story video waiting for the CD
