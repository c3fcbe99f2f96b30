/*
 * Keeps a short list of timed text lines and draws them down the screen. Adding a line asks the
 * handler's duration callback how long it should live, stamps an expiry from game_time and appends
 * it, pushing out the head line when the list is full. Drawing first removes expired lines, then
 * prints the rest. The handler owns its list and lines, and its count has to match the list, so
 * removals go through drop_line.
 */
#include "sim/common/event_messages.h"

#include <cstring>
#include <new>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/text_helpers.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"

// While this is 0, adding and drawing both return early; lines already listed stay until drawing
// resumes.
int32_t event_messages_on = 0;

namespace {

// Every line is drawn in this colour whatever colour it was given.
constexpr sColour MESSAGE_COLOUR = {0, 255, 255, 255};  // yellow
constexpr int TEXT_OFFSET = 27;
constexpr int LINE_HEIGHT = 12;

// Stands in when a handler is made without a callback, giving each message the same life.
int32_t default_duration(int32_t, const char*, int32_t) { return EVENT_MESSAGE_DEFAULT_DURATION; }

// Frees the message before its node, so a caller walking the list must have read the next node
// already.
void drop_line(Event_message_handler* handler, ListNode* node) {
    delete reinterpret_cast<Event_message*>(node->item);
    list_remove_node(node);
    --handler->count;
}

}  // namespace

Event_message_handler* new_event_message_handler(int32_t max_lines, EventDuration duration) {
    auto* handler = new (std::nothrow) Event_message_handler{};
    List* lines = list_new();
    if (!handler || !lines) stop("Unable to allocate Event_message_handler memory");
    handler->max_lines = max_lines;
    handler->count = 0;
    handler->lines = lines;
    handler->duration = duration ? duration : default_duration;
    return handler;
}

int32_t add_event_message(Event_message_handler* handler, int32_t number, const char* text,
                          int32_t colour) {
    if (!event_messages_on) return 0;
    const int32_t duration = handler->duration(number, text, colour);
    // A callback returns 0 to suppress a message; nothing is stored.
    if (duration == 0) return 0;
    auto* line = new (std::nothrow) Event_message{};
    if (!line) stop("Unable to allocate Event_message memory");
    line->number = number;
    // Null text becomes an empty line. Copying one byte less than the size leaves the zeroed last
    // byte as terminator.
    std::strncpy(line->text, text ? text : "", EVENT_MESSAGE_TEXT_SIZE - 1);
    line->colour = colour;
    line->expiry = game_time + duration;
    if (!list_append(reinterpret_cast<ListItem>(line), handler->lines)) {
        delete line;
        stop("Unable to allocate Event_message memory");
    }
    // With max_lines 5, the fifth line pushes out the head and four remain.
    if (++handler->count >= handler->max_lines) drop_line(handler, handler->lines->next);
    return duration;
}

int draw_event_messages(Event_message_handler* handler, int x, int y) {
    if (!event_messages_on) return y;
    for (ListNode* n = handler->lines->next; n != handler->lines;) {
        ListNode* next = n->next;
        // A line is still shown when game_time equals its expiry.
        if (reinterpret_cast<Event_message*>(n->item)->expiry < game_time) drop_line(handler, n);
        n = next;
    }
    for (ListNode* n = handler->lines->next; n != handler->lines; n = n->next) {
        const auto* line = reinterpret_cast<const Event_message*>(n->item);
        draw_number(x, y, line->number, &MESSAGE_COLOUR);
        draw_hud_text(x + TEXT_OFFSET, y, line->text, &MESSAGE_COLOUR);
        y += LINE_HEIGHT;
    }
    // Returns the y below the last line, so a caller can continue drawing there.
    return y;
}

void free_event_message_handler(Event_message_handler* handler) {
    if (!handler) return;
    while (handler->lines->next != handler->lines) drop_line(handler, handler->lines->next);
    list_free(handler->lines);
    delete handler;
}
