// "GNDTEX.FTI" from outside: the ground texture index read as the set-up
// reads it, over a page C whose size the first two bytes choose. Any bytes
// either give records whose squares lie inside the page or end in the
// reader's fatal message.
//
// The fatal exit is replaced here: this file defines every function of the
// fatal module, so the engine's own is not linked, and `stop` throws back
// to the fuzzer instead of ending the process.
#include <cstdint>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/terrain/ground_textures.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct ReaderStopped {};

}  // namespace

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw ReaderStopped{}; }
void stop_titled(const char*, const char*, ...) { throw ReaderStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_symbols_and_files("gndtex");
    if (size < 2) return 0;
    const int width = 64 << (data[0] % 5), height = 64 << (data[1] % 5);
    if (!fuzz::write_file(files.dir + "GNDTEX.FTI", data + 2, size - 2)) return 0;
    FileHandle* file = sfopen(files.path, "GNDTEX.FTI", "r");
    if (file == nullptr) return 0;
    try {
        char word[64];
        int version = 0;
        if (sfread_token(file, word, sizeof word) && sfread_int(file, &version)) {
            for (const FtiEntry& e : read_ground_fti(file, "GNDTEX.FTI", width, height)) {
                if (e.id < 1 || e.id > GROUND_TEXTURE_MAX_ID || e.u < 0 || e.v < 0 || e.u + e.side > width ||
                    e.v + e.side > height)
                    std::abort();
            }
        }
    } catch (const ReaderStopped&) {
    }
    sfclose(file);
    return 0;
}
