// The fatal exit, message boxes and the trace channel.
#include "dunmoss/runtime/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "dunmoss/runtime/lists.h"
#include "platform/system.h"

namespace {

List* exit_handlers = nullptr;  // newest first; never shrinks
bool stopping = false;          // set by the first fatal exit, never reset

// Every message is formatted into a buffer of this size; vsnprintf cuts a
// longer text at FATAL_TEXT_MAX characters and always terminates it.
using TextBuffer = char[FATAL_TEXT_MAX + 1];

void format_text(TextBuffer& text, const char* fallback, const char* format, va_list args) {
    if (format == nullptr) format = fallback;
    std::vsnprintf(text, sizeof text, format, args);
}

// Handlers run once: a fatal error raised inside one of them comes back here
// with the flag set and goes straight on to its own box.
void run_exit_handlers() {
    if (stopping) return;
    stopping = true;
    if (exit_handlers == nullptr) return;
    for (ListNode* node = exit_handlers->next; node != exit_handlers; node = node->next) {
        reinterpret_cast<ExitHandler>(node->item)();
    }
}

// Static destructors are skipped on purpose: after a fatal error the state
// they would tear down is not to be trusted. Buffered output is still
// written, as a normal exit would.
[[noreturn]] void fatal_exit(const char* caption, const char* text) {
    plat_message_box(PlatBoxIcon::warning, caption, text);
    debug_trace("STOP", "Terminated by call to stop");
    std::fflush(nullptr);
    std::_Exit(FATAL_EXIT_CODE);
}

// The one way both fatal exits go. The text is formatted before the
// handlers run, so that a handler freeing what the arguments point to cannot
// spoil the message; what the handlers wrote is flushed before the box waits.
[[noreturn]] void stop_with(const char* caption, const char* format, va_list args) {
    TextBuffer text;
    format_text(text, "No Message", format, args);
    va_end(args);
    run_exit_handlers();
    std::fflush(nullptr);
    fatal_exit(caption, text);
}

PlatBoxIcon icon_for(int severity) {
    switch (severity) {
        case 1: return PlatBoxIcon::error;
        case 3: return PlatBoxIcon::information;
        case 4: return PlatBoxIcon::question;
        default: return PlatBoxIcon::warning;
    }
}

}  // namespace

void add_exit_handler(ExitHandler handler) {
    if (exit_handlers == nullptr) exit_handlers = list_new();
    if (exit_handlers == nullptr) return;
    list_prepend(reinterpret_cast<ListItem>(handler), exit_handlers);
}

void stop(const char* format, ...) {
    va_list args;
    va_start(args, format);
    stop_with("Fatal Error", format, args);
}

void stop_titled(const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    stop_with(caption != nullptr ? caption : "Fatal Error", format, args);
}

int message_box(int severity, const char* caption, const char* format, ...) {
    TextBuffer text;
    va_list args;
    va_start(args, format);
    format_text(text, "", format, args);
    va_end(args);
    return plat_message_box(icon_for(severity), caption, text);
}

void debug_trace(const char* tag, const char* format, ...) {
    if (std::getenv("VORTAK_TRACE") == nullptr || format == nullptr) return;
    std::fprintf(stderr, "%s: ", tag != nullptr ? tag : "");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}
