// Shape animation files from outside: any bytes either load or end in the
// reader's fatal message, and whatever loaded evaluates, moves an
// instance's points, copies, saves and loads its state and frees within
// bounds.
//
// The fatal exit is replaced here: this file defines every function of the
// fatal module, so the engine's own is not linked, and `stop` throws back to
// the fuzzer instead of ending the process.
#include <array>
#include <cstdint>
#include <cstdio>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct AnimationStopped {};

constexpr int POINTS = 64;

// A level of 64 points in 16 quads, so that an instance has a view point
// for each.
struct Level {
    std::array<Vector, POINTS> points{};
    std::array<std::array<int32_t, 4>, POINTS / 4> indices{};
    std::array<ShapePolygon, POINTS / 4> polygons{};
    std::array<ShapePolygon*, POINTS / 4> table{};
    ViewShape geometry{};
    ShapeLOD level{};

    Level() {
        for (int i = 0; i < POINTS; ++i) points[i] = {i * 37 - 900, (i % 7) * 100, (i % 5) * -80};
        for (int q = 0; q < POINTS / 4; ++q) {
            indices[q] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3};
            polygons[q] = {nullptr, 4, indices[q].data(), {0, 0, 4096}, nullptr};
            table[q] = &polygons[q];
        }
        geometry = {POINTS, points.data(), POINTS / 4, table.data(), nullptr, {-1000, 0, -400}, {1500, 600, 0}, 0,
                    2000};
        level.geometry = &geometry;
    }
};

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_symbols_and_files("animation");
    setup_trig_tables();
    init_view();
    set_shape_dir(files.path);
    return files;
}

void exercise(AnimationNode* first, Level& shape) {
    ViewElement* e = create_shape_instance(&shape.geometry, {0, 0, 0}, nullptr, 0, 1);
    if (e != nullptr) e->source = &shape.level;
    for (int32_t t : {0, 7, 35, 1000, -55, 2147483647, -2147483647}) {
        set_animation_time(first, t);
        update_animation_points(first, e);
    }
    AnimationNode* shared = copy_animation(first, 1, 0);
    AnimationNode* own = copy_animation(first, 0, 1);
    if (FILE* state = std::tmpfile()) {
        save_animation_state(first, state);
        std::rewind(state);
        load_animation_state(own, state);
        std::fclose(state);
    }
    free_animation(first);
    set_animation_frame(shared, 3);
    free_animation(shared);
    free_animation(own);
    if (e != nullptr) remove_view_element(e);
}

}  // namespace

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw AnimationStopped{}; }
void stop_titled(const char*, const char*, ...) { throw AnimationStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    static Level shape;
    if (!fuzz::write_file(files.dir + "fuzz.fkf", data, size)) return 0;
    AnimationNode* first = nullptr;
    try {
        first = load_shape_animation(&shape.level, "fuzz.fkf");
    } catch (const AnimationStopped&) {
        // The reader freed what it had made.
        return 0;
    }
    if (first != nullptr) exercise(first, shape);
    return 0;
}
