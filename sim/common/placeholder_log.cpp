// The record the stand-ins keep of their calls.
#include "sim/common/placeholder_log.h"

#include <cstdarg>
#include <cstdio>

PlaceholderWorld placeholder_world{};

std::vector<std::string>& placeholder_calls() {
    // Built on first use, so a call during static initialisation finds it ready.
    static std::vector<std::string> calls;
    return calls;
}

void placeholder_call(const char* format, ...) {
    // A logged line keeps at most 127 characters; vsnprintf cuts the rest.
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    placeholder_calls().emplace_back(line);
}

void reset_placeholders() {
    placeholder_calls().clear();
    placeholder_world = PlaceholderWorld{};
}
