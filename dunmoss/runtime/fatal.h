// The fatal exit, message boxes and the trace channel.
#pragma once

using ExitHandler = void (*)();

inline constexpr int FATAL_TEXT_MAX = 255;  // longer messages are cut
inline constexpr int FATAL_EXIT_CODE = 1;

void add_exit_handler(ExitHandler handler);

[[noreturn]] void stop(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void stop_titled(const char* caption, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// severity: 1 error, 2 warning, 3 information, 4 question; others warning.
int message_box(int severity, const char* caption, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Warnings and module traces ("WARNING", "FIOWARN", ...). Silent unless the
// environment variable VORTAK_TRACE is set, then written to standard error.
void debug_trace(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
