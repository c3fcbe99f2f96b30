// Input maps (.iom files): named inputs bound to keys and buttons with a
// modifier condition, joystick axes and joystick hats; binding a name turns
// its records into virtual-button slots and channel registrations.
#pragma once

#include <cstdint>
#include <list>

#include "dunmoss/input/vbutton.h"

struct FilePath;
struct Symbol;

struct ButtonMap {
    Symbol* input;
    Symbol* map_name;  // the file name as it was given to load_map
    int32_t key;       // key code
    int32_t slot;      // virtual-button slot while bound, -1 while unbound
    int32_t shift_mask;
    int32_t shift_state;
};

// An axis (analog channel 0-11) or hat (POV channel 0-3) record.
struct ChannelMap {
    Symbol* input;
    Symbol* map_name;
    int32_t channel;
    int32_t registration;  // while bound, -1 while unbound
};

int setup_map();
void tidyup_map();
// 0 when the file cannot be opened, else 1; anything wrong inside the file
// is fatal, naming it.
int load_map(const FilePath* path, const char* file_name);
void unload_map(Symbol* map_name);
void unload_map_by_name(const char* map_name);

void map_button(int32_t kind, const char* input, VButtonCallback callback, intptr_t data);
void unmap_button(const char* input);
// The slot of the next bound record of the input after *iterator (none: from
// the start), moving *iterator on to it; -1 when none is left.
int32_t find_mapped_button(const char* input, const ButtonMap** iterator);

// Registration numbers, or -1 when nothing was bound.
int32_t map_analog(const char* input, int32_t* address);
void unmap_analog(const char* input);
int32_t map_pov(const char* input, int32_t* address);
void unmap_pov(const char* input);

// The records of every loaded map, newest first.
const std::list<ButtonMap>& map_button_records();
const std::list<ChannelMap>& map_analog_records();
const std::list<ChannelMap>& map_pov_records();

// The key code of a key name of the map files (case ignored), or -1.
int32_t map_key_code(const char* name);
