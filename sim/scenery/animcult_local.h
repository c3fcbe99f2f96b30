// Shared by the animated cultural objects' sources: message names, the
// animation names, the picture chooser and the network handlers.
#pragma once

#include <cstdint>

#include "sim/scenery/animcult.h"

struct Matrix;
struct ShapeLOD;
struct Symbol;
struct ViewElement;

inline constexpr const char* ANIMCULT_NORMAL = "NORMAL";
inline constexpr const char* ANIMCULT_DYING = "DYING";
inline constexpr const char* ANIMCULT_NO_ANIMATION = "NULL";

struct AnimcultMessages {
    Symbol* inform;
    Symbol* outform;
    Symbol* kill_ghost;
    Symbol* is_cultural;
    Symbol* recalc_position;
    Symbol* do_self_lit;
    Symbol* who_killed_me;
    Symbol* terr_block_update;
    Symbol* dw_fd_read;
    Symbol* dw_save;
    Symbol* dw_load;
    Symbol* set_anim;
};
extern AnimcultMessages animcult_messages;

inline WorldData& animcult_world(AnimcultData& data) { return data.animate.amobile.mobile.world; }

// The instance to keep for this frame: none beyond the shape's reach, the
// current one while its level holds, else a new one (a polygon group when
// big).
ViewElement* update_cultural_instance(const ShapeLOD* shape, int32_t id, Matrix* matrix, ViewElement* current,
                                      int32_t big);

// The object message letter with that text to all players.
void send_object_message(int32_t id, const char* text);
intptr_t animcult_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t animcult_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
