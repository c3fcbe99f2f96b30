// What the shell calls of the sky and lens flare modules.
#pragma once

#include <cstdint>

struct FilePath;

// The sky data and colour files, from a directory.
void read_sky_params(const char* file_name, FilePath* path);
void read_sky_colours(const char* file_name, FilePath* path);
// The sun's lens flare.
void build_flare_falloff();
void setup_lens_flare(int32_t count, int32_t type);
