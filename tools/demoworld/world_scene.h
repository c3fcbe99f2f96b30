// The demo world's scene: the engine's object and world set-up, the demo
// shapes read from their directory, World objects made in code to fill a
// field, the viewer's flight past every crate and one drawn frame. Shared by
// the demoworld program and the world drawing benchmark, which both set up
// the graphics system first. Header only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"

namespace demoworld {

inline constexpr int32_t METRE = 1024;  // world units
inline constexpr int32_t EYE_HEIGHT = 3 * METRE / 2;
inline const char* const FIELD_SHAPES[] = {"crate.fsd", "pallet.fsd", "sign.fsd", "pane.fsd", "wire.fsd"};

// Symbols, trigonometry, the object system, the world classes and the
// caller's own classes (`more_classes`, or none); once a run, since class
// records live for the whole run.
inline void set_up_world_engine(void (*more_classes)() = nullptr) {
    static const bool done = [more_classes] {
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        setup_objects();
        setup_world();
        if (more_classes != nullptr) more_classes();
        return true;
    }();
    (void)done;
}

// Both shape directories made `directory` (absolute, ending in '/'); the
// path, which the caller frees after the last shape is read.
inline FilePath* use_shape_directory(const std::string& directory) {
    FilePath* path = fileio_new_path(directory.c_str(), nullptr);
    if (path == nullptr) return nullptr;
    set_shape_dir(path);
    set_shape_texture_dir(path);
    return path;
}

// A World object of the shape at the position (world units), turned by
// `heading` (engine angle units), attached; its id.
inline int32_t add_object(const char* shape, const Vector& position, int32_t heading) {
    const int32_t id = new_object(class_world);
    WorldData* data = world_data(id);
    if (data == nullptr) return 0;
    data->base.x = position.x;
    data->base.y = position.y;
    data->base.z = position.z;
    matrix_from_angles(&data->matrix, {0, heading, 0});
    data->shape = get_shape(shape);
    set_object_extents(id);
    attach_object(id);
    return id;
}

// Attached World objects up to `count`, on a square grid 6 m apart ahead of
// the origin (z from 10 m on), their shapes in turn.
inline void fill_field(int32_t count) {
    const int32_t side = 32;
    for (int32_t i = list_count(world_list()); i < count; ++i) {
        const int32_t column = i % side - side / 2;
        const int32_t row = i / side;
        add_object(FIELD_SHAPES[i % 5], {column * 6 * METRE, 0, 10 * METRE + row * 6 * METRE}, i * 700);
    }
}

// The attached objects whose shape is `shape`.
inline std::vector<int32_t> objects_of(const ShapeLOD* shape) {
    std::vector<int32_t> ids;
    const List* list = world_list();
    for (const ListNode* n = list->next; n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const WorldData* data = world_data(id);
        if (data != nullptr && data->shape == shape) ids.push_back(id);
    }
    return ids;
}

// Waypoints of a flight that starts `lead` before the first crate (along
// -z) and passes 6 m to the side of every crate in turn, at eye height.
inline std::vector<Vector> flight_waypoints(const std::vector<Vector>& crates, int32_t lead) {
    std::vector<Vector> sorted = crates;
    std::sort(sorted.begin(), sorted.end(), [](const Vector& a, const Vector& b) { return a.z < b.z; });
    std::vector<Vector> points;
    if (sorted.empty()) return {{0, EYE_HEIGHT, -lead}, {0, EYE_HEIGHT, 0}};
    points.push_back({sorted[0].x, EYE_HEIGHT, sorted[0].z - lead});
    for (const Vector& c : sorted) {
        points.push_back({c.x - 6 * METRE, EYE_HEIGHT, c.z - 4 * METRE});
        points.push_back({c.x - 6 * METRE, EYE_HEIGHT, c.z + 2 * METRE});
    }
    return points;
}

// Position of frame i of `frames` along the waypoints, evenly in time per
// leg; the viewer looks along its direction of travel.
inline void place_viewer_on_flight(const std::vector<Vector>& points, int frame, int frames) {
    const int legs = static_cast<int>(points.size()) - 1;
    const int64_t t = frames > 1 ? int64_t{frame} * legs * 4096 / (frames - 1) : 0;
    const int leg = std::min<int>(static_cast<int>(t / 4096), legs - 1);
    const int64_t f = t - int64_t{leg} * 4096;
    const Vector& a = points[static_cast<size_t>(leg)];
    const Vector& b = points[static_cast<size_t>(leg) + 1];
    const Vector at{static_cast<int32_t>(a.x + (b.x - a.x) * f / 4096), static_cast<int32_t>(a.y + (b.y - a.y) * f / 4096),
                    static_cast<int32_t>(a.z + (b.z - a.z) * f / 4096)};
    Matrix m = identity_matrix;
    // Heading turns +z toward -x.
    const int32_t heading = atan2_angle(-(int64_t{b.x} - a.x), int64_t{b.z} - a.z);
    matrix_from_angles(&m, {300, heading, 0});
    move_viewer(at, &m);
}

// The world's draw pass, then the view drawn over the sky; the frame is
// left unpresented.
inline void draw_world_frame() {
    const sColour sky = {235, 200, 160, 255};
    draw_world_objects();
    set_view_background(1, &sky);
    draw_view(nullptr, nullptr);
}

}  // namespace demoworld
