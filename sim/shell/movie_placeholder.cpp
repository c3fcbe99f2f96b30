// Stand-in for the movie player until the engine's video module exists: no
// movie can be opened, so none plays.
#include "sim/shell/shell_links.h"

Movie* movie_open(const FilePath*, const char*, int) { return nullptr; }
int movie_set_output(Movie*, sSurface*, int, int, int, int, int, int) { return 0; }
int movie_update(Movie*) { return 0; }
void movie_close(Movie*) {}
void set_movie_drawing(int) {}
