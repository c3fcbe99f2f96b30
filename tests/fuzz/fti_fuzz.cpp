// Texture indexes from outside: any bytes as the index of a shape whose
// polygons use texture ids 1 to 3 either load, with every texture record's
// pairs within the four it holds, or end in the fatal message of the index
// or shape reader. Images named by the input resolve inside the work
// directory (t.SUR and t.PCX exist there) or not at all.
#include <cstdint>

#include "tests/fuzz/shape_fuzz.h"

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw shape_fuzz::ShapeStopped{}; }
void stop_titled(const char*, const char*, ...) { throw shape_fuzz::ShapeStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

namespace {

fuzz::Files set_up() {
    fuzz::Files files = shape_fuzz::set_up("fti", false);
    shapekit::ShapeLevel level;
    level.range = 10;
    level.points = {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}};
    for (uint16_t id = 1; id <= 3; ++id) level.polygons.push_back({static_cast<uint16_t>(id << 8 | 0x20), {0, 1, 2}});
    shapekit::ShapeModel model;
    model.levels.push_back(level);
    shape_fuzz::save(files, "fuzz.FSD", shapekit::write_fsd(model));
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    return shape_fuzz::run_input(files, "fuzz.FTI", data, size);
}
