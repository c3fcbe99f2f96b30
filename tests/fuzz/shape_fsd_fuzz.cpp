// Shapes from outside, in the text form: any bytes as fuzz.FSD either load
// (and are given back) or end in the shape reader's fatal message, never
// outside their buffers. Textured polygons find a version 4 index.
#include <cstdint>

#include "tests/fuzz/shape_fuzz.h"

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw shape_fuzz::ShapeStopped{}; }
void stop_titled(const char*, const char*, ...) { throw shape_fuzz::ShapeStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = shape_fuzz::set_up("shape_fsd", true);
    return shape_fuzz::run_input(files, "fuzz.FSD", data, size);
}
