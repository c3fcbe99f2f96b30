// Stand-in for the world-file module's quoted text lines until it exists.
#include <cstdio>

#include "dunmoss/world/worldfile.h"

// Reads a quoted text from a stdio stream and writes one as a line; reading yields the length, or
// -1 for a missing quote, a broken line or over n characters, and terminates the buffer only on
// success.
int read_quoted(char* buffer, int n, std::FILE* stream) {
    int c = std::fgetc(stream);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = std::fgetc(stream);
    if (c != '"') return -1;
    int length = 0;
    for (c = std::fgetc(stream); c != '"'; c = std::fgetc(stream)) {
        if (c == EOF || c == '\n' || c == '\r' || c == '\0' || length >= n) return -1;
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return length;
}

void write_quoted_line(const char* text, std::FILE* stream) { std::fprintf(stream, "\"%s\"\n", text); }
