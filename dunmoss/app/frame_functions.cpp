// Periodic functions run once per active pass of the main loop, each when its
// period (in frames or in centiseconds of game time) has passed.
#include "dunmoss/app/framework.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"

namespace {

// Keeps a list of callbacks and calls the ones that are due whenever run_frame_functions runs.
// setup_frame_functions must come first, since add_frame_function drops entries while there is no
// list. An entry is measured on one counter, frames or game time, chosen by its flags, and after
// its call it is either rescheduled or freed.
enum : int32_t { FRAME_FN_COUNT_FRAMES = 1, FRAME_FN_ONE_SHOT = 2 };

struct FrameFunction {
    void (*function)(intptr_t argument, int32_t elapsed);
    intptr_t argument;
    int32_t last_call;  // game time, centiseconds
    int32_t next_due;
    int32_t period;
    int32_t flags;
};

List* frame_functions = nullptr;

int32_t count_for(const FrameFunction& entry) {
    return (entry.flags & FRAME_FN_COUNT_FRAMES) ? clock_frames : game_time;
}

}  // namespace

int setup_frame_functions() {
    if (frame_functions) {
        debug_trace("WARNING", "Setup frame functions called when already setup");
        return 1;
    }
    frame_functions = list_new();
    return 1;
}

void add_frame_function(void (*function)(intptr_t, int32_t), intptr_t argument, int32_t period,
                        int32_t flags) {
    if (!frame_functions) return;
    auto* entry = static_cast<FrameFunction*>(block_alloc(sizeof(FrameFunction)));
    if (!entry) stop("add_frame_function: out of memory");
    *entry = {function, argument, game_time, 0, period, flags};
    // The first call waits a full period: a period of 10 added at count 100 falls due at 110.
    entry->next_due = count_for(*entry) + period;
    list_append(reinterpret_cast<ListItem>(entry), frame_functions);
}

void run_frame_functions() {
    if (!frame_functions) {
        debug_trace("WARNING", "Update frame functions called when module not setup");
        return;
    }
    ListNode* node = frame_functions->next;
    while (node != frame_functions) {
        // Taken before the call, because a one-shot entry's node is removed below.
        ListNode* const next = node->next;
        auto* entry = reinterpret_cast<FrameFunction*>(node->item);
        const int32_t count = count_for(*entry);
        if (count >= entry->next_due) {
            // The callback is given elapsed game time even when its period counts frames.
            entry->function(entry->argument, game_time - entry->last_call);
            if (entry->flags & FRAME_FN_ONE_SHOT) {
                list_remove_node(node);
                block_free(entry, sizeof(FrameFunction));
            } else {
                entry->last_call = game_time;
                // Counted from this pass and not from the old due value: due at 110 but run at 113
                // with period 10 gives 123, so missed periods are not made up.
                entry->next_due = count + entry->period;
            }
        }
        node = next;
    }
}
