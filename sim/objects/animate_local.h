// Shared by Animate's source files: the step of update, the state text and
// debug handlers.
#pragma once

#include <cstdint>

#include "sim/objects/animate.h"

struct AnimationNode;

// The animation's length in the units of its playing time (tenths of a key).
int32_t animate_length(const AnimationNode* node);
// One update of `ft` centiseconds: 1 while the current animation plays or
// loops, 0 when it ended (holding its last frame) or there is none.
int32_t animate_step(AnimateData& data, int32_t ft);

intptr_t animate_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t animate_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t animate_video_record(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t animate_video_replay(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t animate_draw_debug(int32_t id, intptr_t x, intptr_t y, intptr_t, intptr_t);
intptr_t animate_detail_debug_overlay(int32_t id, intptr_t x, intptr_t y, intptr_t, intptr_t);
