// Shared by the game objects' fuzz targets: the fatal exit replaced so that
// `stop` throws back to the fuzzer (this header defines every function of
// the fatal module, so the engine's own is not linked; include it from one
// source file only), and a reader run over the input written as a file.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/game_setup.h"
#include "tests/fuzz/fuzz_support.h"

namespace objects_fuzz {

struct ReaderStopped {};

inline const fuzz::Files& files(const char* target) {
    static const fuzz::Files made = [&] {
        fuzz::Files f = fuzz::set_up_symbols_and_files(target);
        data_path = f.path;
        return f;
    }();
    return made;
}

// Writes the input as `name` and runs the reader over the opened file; a
// fatal message ends the run.
template <typename Reader>
void run_reader(const char* target, const char* name, const uint8_t* data, size_t size, Reader reader) {
    const fuzz::Files& f = files(target);
    if (!fuzz::write_file(f.dir + name, data, size)) return;
    FileHandle* file = sfopen(f.path, name, "r");
    if (file == nullptr) return;
    try {
        reader(file);
    } catch (const ReaderStopped&) {
    }
    sfclose(file);
}

}  // namespace objects_fuzz

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw objects_fuzz::ReaderStopped{}; }
void stop_titled(const char*, const char*, ...) { throw objects_fuzz::ReaderStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}
