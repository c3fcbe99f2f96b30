// What the AI mode sources share: the widget's message names and the steps
// of the mode choice.
#pragma once

#include <cstdint>

#include "sim/ai/aimodes.h"

struct Symbol;

struct AiWidgetMessages {
    Symbol *aiwidget, *get_ai_params_and_orders, *are_engines_on, *start_engines, *setup_ai, *do_ai;
};
const AiWidgetMessages& ai_widget_messages();

// The highest score, the lowest index among equals; STAND_BY when no score
// is above 0.
int32_t ai_best_mode(const int32_t* scores);
// Whether the current mode stays against the best score, its own score
// counting the bonus (percent x 1024) more.
bool ai_keeps_mode(int32_t current_score, int32_t bonus, int32_t best_score);
// The bonus after elapsed_cs of the mode's linear decay, not below 0.
int32_t ai_decayed_bonus(int32_t bonus, const AiModeEntry& mode, int32_t elapsed_cs);
// The bonus a newly chosen mode starts with for the crew's skill.
int32_t ai_start_bonus(int32_t skill, const AiModeEntry& mode);
