// The AIWIDGET widget: its installer, its messages and the mode choice.
#include "sim/ai/aimodes.h"

#include <algorithm>
#include <cstring>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/aimodes_local.h"

namespace {

// Runs an AI helicopter's mode machine: do_ai has the host refresh its parameters and orders,
// scores the modes, settles on one, calls exit and enter routines on a change, then performs the
// mode. A class installs the field and messages with setup_aiwidget, and each object needs a mode
// table through setup_ai before do_ai has any effect. Scores, mode and bonus stay in the object's
// AIWIDGET record from one update to the next.
AiWidgetMessages widget_msg{};

// Stores the table's address, not a copy, so the table must outlive the object. A zero address
// leaves the present table in place.
intptr_t setup_ai_handler(int32_t id, intptr_t table, intptr_t, intptr_t, intptr_t) {
    AiWidgetData* ai = ai_widget_data(id);
    if (ai != nullptr && table != 0) set_ai_mode_table(*ai, reinterpret_cast<const AiModeEntry*>(table));
    return id;
}

intptr_t do_ai_handler(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return do_ai(id); }

intptr_t get_ai_data_handler(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return reinterpret_cast<intptr_t>(ai_widget_data(id));
}

intptr_t in_fly_to_mode(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const AiWidgetData* ai = ai_widget_data(id);
    return ai != nullptr && ai->current_mode == FLY_TO ? 1 : 0;
}

int32_t clamp_to_int32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

const AiWidgetMessages& ai_widget_messages() {
    // Interned on first use. The braces fill the fields by position, so the names must keep the
    // order of the struct's members.
    if (widget_msg.aiwidget == nullptr) {
        widget_msg = {getsym("AIWIDGET"), getsym("get_ai_params_and_orders"), getsym("are_engines_on"),
                      getsym("start_engines"), getsym("setup_ai"), getsym("do_ai")};
    }
    return widget_msg;
}

const AiModeEntry* ai_mode_table(const AiWidgetData& ai) {
    const AiModeEntry* table = nullptr;
    // Copied bytewise because the two words are aligned only for 32-bit integers, which may be too
    // little for a direct pointer read.
    std::memcpy(&table, ai.table_words, sizeof table);
    return table;
}

void set_ai_mode_table(AiWidgetData& ai, const AiModeEntry* table) {
    std::memcpy(ai.table_words, &table, sizeof table);
}

intptr_t return_self(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

void setup_aiwidget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    ai_widget_messages();
    if (!declare_field(object_class, "AIWIDGET", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "AIWIDGET", object_class->name, __FILE__,
             __LINE__);
    declare_method(object_class, "save_aiwidget", 2, return_self);
    declare_method(object_class, "load_aiwidget", 2, return_self);
    declare_method(object_class, "setup_ai", 2, setup_ai_handler);
    declare_method(object_class, "do_ai", 1, do_ai_handler);
    declare_method(object_class, "get_ai_data", 1, get_ai_data_handler);
    declare_method(object_class, "are_you_in_fly_to_mode", 1, in_fly_to_mode);
}

AiWidgetData* ai_widget_data(int32_t id) {
    return static_cast<AiWidgetData*>(get_field(id, ai_widget_messages().aiwidget));
}

// The strict comparison gives a tie to the lower mode number: scores 0, 5, 9, 9 choose mode 2.
// When nothing scores above 0 the answer is STAND_BY.
int32_t ai_best_mode(const int32_t* scores) {
    int32_t best = STAND_BY;
    for (int32_t i = 1; i < AI_MODES; ++i)
        if (scores[i] > scores[best]) best = i;
    return scores[best] > 0 ? best : STAND_BY;
}

bool ai_keeps_mode(int32_t current_score, int32_t bonus, int32_t best_score) {
    // The bonus is percent x 1024, so 102400 is 100%. A score of 50 with a bonus of 20480 (20%)
    // gives 60: a rival at 60 is held off and one at 61 takes over.
    const int64_t threshold = int64_t{current_score} + int64_t{current_score} * bonus / 102400;
    return best_score <= threshold;
}

// Takes off a linear share for the time passed: weight 20480 over 200 cs loses 512 in 5 cs, so a
// full bonus is gone after 40 such updates. A duration below 1 counts as 1, which avoids a
// division by zero.
int32_t ai_decayed_bonus(int32_t bonus, const AiModeEntry& mode, int32_t elapsed_cs) {
    const int64_t duration = std::max<int32_t>(mode.bonus_duration, 1);
    const int64_t decay = int64_t{mode.bonus_weight} * std::max<int32_t>(elapsed_cs, 0) / duration;
    return clamp_to_int32(std::max<int64_t>(int64_t{bonus} - decay, 0));
}

// The better the skill, the smaller the bonus and the readier the switch: with weight 20480, skill
// 75 starts at 5120, and skill 100 at 0.
int32_t ai_start_bonus(int32_t skill, const AiModeEntry& mode) {
    const int64_t unskilled = 100 - std::clamp<int32_t>(skill, 0, 100);
    return clamp_to_int32(unskilled * mode.bonus_weight / 100);
}

intptr_t do_ai(int32_t id) {
    AiWidgetData* ai = ai_widget_data(id);
    if (ai == nullptr) return 0;
    const AiModeEntry* table = ai_mode_table(*ai);
    if (table == nullptr) return 0;
    const AiWidgetMessages& m = ai_widget_messages();
    // The host writes straight into the record; an answer of 0 ends the update with the mode and
    // bonus untouched.
    if (send3(id, m.get_ai_params_and_orders, reinterpret_cast<intptr_t>(&ai->params),
              reinterpret_cast<intptr_t>(&ai->orders)) == 0)
        return 0;
    // A record loaded or written with a mode outside the table starts over.
    if (ai->current_mode < 0 || ai->current_mode >= AI_MODES) {
        debug_trace("AIWIDGET", "helicopter %d: mode %d is not a mode; back to STAND_BY", id, ai->current_mode);
        ai->current_mode = STAND_BY;
        ai->bonus = 0;
    }

    for (int32_t i = 0; i < AI_MODES; ++i)
        ai->scores[i] = table[i].priority != nullptr ? table[i].priority(id, &ai->params, &ai->orders) : 0;
    const int32_t best = ai_best_mode(ai->scores);

    const int32_t current = ai->current_mode;
    ai->bonus = ai_decayed_bonus(ai->bonus, table[current], frame_delta);
    int32_t choice = ai_keeps_mode(ai->scores[current], ai->bonus, ai->scores[best]) ? current : best;

    // Overrides the scores: without engines the mode is STAND_BY whatever won, and a helicopter
    // standing by with engines on goes through TAKE_OFF first, even if FLY_TO scored best.
    if (send1(id, m.are_engines_on) != 0) {
        if (current == STAND_BY && choice != STAND_BY) choice = TAKE_OFF;
    } else {
        choice = STAND_BY;
    }

    if (choice != current) {
        // The old mode's exit runs while the record still names it, and the new mode's enter runs
        // after mode and bonus are set, so each routine sees its own mode as current.
        if (table[current].exit != nullptr) table[current].exit(id);
        ai->current_mode = choice;
        ai->bonus = ai_start_bonus(ai->params.skill, table[choice]);
        if (table[choice].enter != nullptr) table[choice].enter(id);
        ai->mode_changed = 1;
    } else {
        ai->mode_changed = 0;
    }

    // Reads the record again instead of `choice`, so a mode set by an enter routine is the one
    // performed.
    const AiModeRoutine perform = table[ai->current_mode].perform;
    return perform != nullptr ? perform(id) : 0;
}
