// The view detail file ("t_lev_s.dat") from outside: any bytes either fill
// the table within bounds or end in the reader's fatal message. The fatal
// exit throws back to the fuzzer instead of ending the process.
#include <cstdint>

#include "dunmoss/runtime/fatal.h"
#include "sim/environment/view_detail.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct ReaderStopped {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_symbols_and_files("view_detail");
    if (!fuzz::write_file(files.dir + "t_lev_s.dat", data, size)) return 0;
    try {
        read_view_detail_file("t_lev_s.dat", files.path);
    } catch (const ReaderStopped&) {
    }
    return 0;
}

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw ReaderStopped{}; }
void stop_titled(const char*, const char*, ...) { throw ReaderStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}
