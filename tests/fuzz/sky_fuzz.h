// The sky's text files from outside: "skytex.dat" and "gamecol.dat" read
// by the sky data readers. Any bytes either read within bounds or end in
// the reader's fatal message.
//
// The fatal exit is replaced here: the including file defines every
// function of the fatal module, so the engine's own is not linked, and
// `stop` throws back to the fuzzer instead of ending the process.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/fatal.h"
#include "sim/environment/sky_data.h"
#include "tests/fuzz/fuzz_support.h"

namespace sky_fuzz {

struct ReaderStopped {};

inline void run(bool colours, const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_symbols_and_files("sky");
    const char* name = colours ? "gamecol.dat" : "skytex.dat";
    if (!fuzz::write_file(files.dir + name, data, size)) return;
    try {
        if (colours) {
            read_sky_colours(name, files.path);
        } else {
            read_sky_params(name, files.path);
        }
    } catch (const ReaderStopped&) {
    }
}

}  // namespace sky_fuzz

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw sky_fuzz::ReaderStopped{}; }
void stop_titled(const char*, const char*, ...) { throw sky_fuzz::ReaderStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}
