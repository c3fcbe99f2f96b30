// The shape cache: shapes loaded from their files by name, with their
// textures and detail levels.
#pragma once

// Start-up with the directory shapes are read from ("" until the game sets
// its shape directory).
void setup_shape(const char* directory);
