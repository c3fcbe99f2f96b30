// On-screen event message lists: numbered lines that expire after a time
// their handler's duration function gives.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"

inline constexpr int EVENT_MESSAGE_TEXT_SIZE = 128;  // 127 characters and the terminator
inline constexpr int32_t EVENT_MESSAGE_DEFAULT_DURATION = 500;  // centiseconds

// number, text, colour -> centiseconds to show the line (0: not at all).
using EventDuration = int32_t (*)(int32_t number, const char* text, int32_t colour);

struct Event_message {
    int32_t number;
    char text[EVENT_MESSAGE_TEXT_SIZE];
    int32_t colour;
    int32_t expiry;  // game time, centiseconds
};

struct Event_message_handler {
    int32_t max_lines;
    int32_t count;
    List* lines;  // of Event_message*, oldest first
    EventDuration duration;
};

extern int32_t event_messages_on;  // the debug switch for adding and drawing

Event_message_handler* new_event_message_handler(int32_t max_lines, EventDuration duration);
int32_t add_event_message(Event_message_handler* handler, int32_t number, const char* text,
                          int32_t colour);
int draw_event_messages(Event_message_handler* handler, int x, int y);
// Frees the handler with its lines.
void free_event_message_handler(Event_message_handler* handler);
