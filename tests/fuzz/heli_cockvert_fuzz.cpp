// The cockpit's vertex tables "cockvert.dat": any text is read into the five
// tables or refused with the fatal message; every number read lies inside
// the model's points.
#include <cstddef>
#include <cstdlib>
#include <string>

#include "sim/heli/cockpit.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the model's point count, so that the bound moves.
    const int32_t points = size > 0 ? 64 + data[0] * 2 : 420;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const CockpitVertexTables t = read_cockpit_vertices(text, points);
        const auto inside = [points](const auto& table) {
            for (const int32_t v : table)
                if (v < 0 || v >= points) std::abort();
        };
        inside(t.glass);
        inside(t.compass);
        inside(t.lights);
        inside(t.horizon[0]);
        inside(t.horizon[1]);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    return 0;
}
