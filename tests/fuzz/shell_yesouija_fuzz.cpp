// The language file "yesouija.dat": any bytes choose a language or end in
// its fatal message.
//
// The fatal exit is replaced here: this file defines every function of the
// fatal module, so the engine's own is not linked, and `stop` throws back to
// the fuzzer instead of ending the process.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dunmoss/runtime/fatal.h"
#include "sim/common/gui_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
struct ReaderStopped {};
char stop_message[256];
}  // namespace

void add_exit_handler(ExitHandler) {}
void stop(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(stop_message, sizeof stop_message, format, args);
    va_end(args);
    throw ReaderStopped{};
}
void stop_titled(const char*, const char*, ...) { throw ReaderStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_symbols_and_files("shell_yesouija");
    const int32_t parsed = parse_language(data, size);
    if (!fuzz::write_file(files.dir + "yesouija.dat", data, size)) return 0;
    game_language = -5;
    try {
        read_language_file(files.path);
    } catch (const ReaderStopped&) {
        if (parsed != LANGUAGE_UNKNOWN && size <= 4096) {  // a good word refused
            std::fprintf(stderr, "a good word refused (%zu bytes): %s\n", size, stop_message);
            std::abort();
        }
        return 0;
    }
    if (game_language < LANGUAGE_ENGLISH || game_language > LANGUAGE_GERMAN) std::abort();
    return 0;
}
