// Shared by the infantry's sources: message names and the handlers spread
// over them.
#pragma once

#include <cstdint>

#include "sim/ai/man.h"

struct ObjectSound;
struct Symbol;

// The object sound a ghost letter 19 or 21 names (sample base name at 74,
// distances in metres at 70 and 72); none when it names none or no sample.
ObjectSound* ai_ghost_sound(int32_t id, const uint8_t* letter);

struct ManMessages {
    Symbol* update;
    Symbol* am_i_vortak;
    Symbol* is_alive;
    Symbol* kill_ghost;
    Symbol* terr_block_update;
};
extern ManMessages man_msg;
void intern_man_messages();

intptr_t man_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t);
intptr_t man_read_parameter(int32_t id, intptr_t file, intptr_t keyword, intptr_t, intptr_t);
intptr_t man_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t man_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t man_detail_debug_overlay(int32_t id, intptr_t x, intptr_t y, intptr_t, intptr_t);
intptr_t man_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t man_update_letter_handler(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t);
intptr_t man_broadcast_ghost_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
intptr_t man_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
