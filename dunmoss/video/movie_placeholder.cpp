// Stand-in for the renderer's movie drawing mode: the software renderer
// draws movies through the screen surface like any other picture, so the
// switch has nothing to change yet.
#include "dunmoss/video/movie.h"

void set_movie_drawing(int) {}
