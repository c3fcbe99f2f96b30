// Shatter files through their reader: any text gives a piece list or ends
// in a fatal message, without a fault or a leak, and a file read once comes
// from the cache.
#include <cstddef>
#include <cstdint>

#include "sim/weapons/shatter.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::files("weapons_shatter");
    shatter_path = f.path;
    if (!fuzz::write_file(f.dir + "fuzz.sha", data, size)) return 0;
    try {
        const ShatterDesc* d = load_shatter_file("fuzz.sha");
        if (d == nullptr || load_shatter_file("fuzz.sha") != d) __builtin_trap();
        for (const ShatterPiece& piece : d->pieces)
            if ((piece.top | piece.disappear) > 1) __builtin_trap();
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_shatter_files();
    return 0;
}
