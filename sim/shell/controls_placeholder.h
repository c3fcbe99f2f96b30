// What the shell calls of the controls and options modules.
#pragma once

#include <cstdint>

// Unloads the map remove_name and loads load_name from the input-map
// directory; either may be null. "flight.iom" stands for "player.iom" when
// the player's own map exists. A map that cannot be loaded is fatal.
void change_io_map(const char* remove_name, const char* load_name);
void bind_flight_controls();
int init_Optscr_class();
// The options summary written when the user quits.
int write_ini_options();
