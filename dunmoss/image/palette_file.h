// Palette files: the system palette's colours from a text ".FCD" file and its
// inverse colour table from the ".FPI" file of the same base name.
// nearest_colour, which uses both, and the flag bytes of palette entries
// are declared with the palette record in surface.h.
#pragma once

#include "dunmoss/graphics/surface.h"

struct FilePath;


// Loads entries first..last (clamped to 0..255) of the system palette; 1, or
// 0 when the file cannot be opened (nothing is changed then). Entries the
// file does not list are left black with flag byte 0.
int load_palette_file(const FilePath* directory, const char* file_name, int first, int last);
