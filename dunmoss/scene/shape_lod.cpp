// Detail levels: the instance of a shape that suits its distance from the
// viewer, rebuilt only when the level changes.
#include <cstdint>
#include <cstdlib>

#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"

namespace {

// Keeps one view element per object in step with the detail level that suits its distance. The
// three public update functions differ only in the kind they pass to update_instance, which asks
// choose_shape_level for a level and compares it with the element's source. The caller must store
// the returned pointer each time, because the element it passed in may have been removed.
enum class InstanceKind { shared_points, own_points, group };

int64_t magnitude(int64_t v) {
    return v < 0 ? -v : v;
}

ViewElement* update_instance(const ShapeLOD* shape, const Vector& position, Matrix* matrix,
                             ViewElement* current, InstanceKind kind) {
    const ShapeLOD* level = choose_shape_level(shape, position);
    if (level == nullptr) {
        if (current != nullptr) remove_view_element(current);
        return nullptr;
    }
    if (current != nullptr && current->source == level) return current;

    // Saved before the removal, as the old element must not be read afterwards.
    const int32_t sort_radius = current != nullptr ? current->sort_radius : 0;
    if (current != nullptr) remove_view_element(current);
    ViewElement* element = nullptr;
    switch (kind) {
        case InstanceKind::shared_points:
            element = new_shape_instance(level->geometry, position, matrix, level->range, 0);
            break;
        case InstanceKind::own_points:
            element = new_shape_instance(level->geometry, position, matrix, level->range, 1);
            break;
        case InstanceKind::group:
            element = new_polygon_group(level->geometry, position, matrix, level->range, 1);
            break;
    }
    if (element == nullptr) return nullptr;
    element->source = level;
    // Carries the sort radius over a level change for shared points only; the other kinds keep
    // what their constructor set.
    if (kind == InstanceKind::shared_points && current != nullptr) element->sort_radius = sort_radius;
    return element;
}

}  // namespace

const ShapeLOD* choose_shape_level(const ShapeLOD* shape, const Vector& position) {
    if (shape == nullptr || shape->geometry == nullptr) return nullptr;
    const Vector& viewer = view_state.viewer_position;
    const int64_t reach = shape->range;
    // Widened because the difference of two 32-bit coordinates can need 33 bits.
    const int64_t dx = magnitude(int64_t{position.x} - viewer.x);
    const int64_t dz = magnitude(int64_t{position.z} - viewer.z);
    const int64_t dy = magnitude(int64_t{position.y} - viewer.y);
    if (dx > reach || dz > reach || dy > reach) return nullptr;

    int64_t distance = view_approx_length(dx, dy, dz);
    // Zoom class 4 shifts by 2, so a distance of 4000 counts as 1000 and later levels are chosen
    // from farther away. The reach test above uses unzoomed distances.
    if (view_projection.zoom_class >= 2) distance >>= view_projection.zoom_class >> 1;
    // With ranges 1000, 400 and 100, a distance of 250 passes 400 but not 100 and gives the second
    // level. The walk stops at the first failure, so ranges should fall along the chain.
    const ShapeLOD* level = shape;
    while (level->next != nullptr && distance < level->next->range) level = level->next;
    return level;
}

ViewElement* update_shape_instance(const ShapeLOD* shape, const Vector& position, Matrix* matrix,
                                   ViewElement* current) {
    return update_instance(shape, position, matrix, current, InstanceKind::shared_points);
}

ViewElement* update_shape_instance_own_points(const ShapeLOD* shape, const Vector& position,
                                              Matrix* matrix, ViewElement* current) {
    return update_instance(shape, position, matrix, current, InstanceKind::own_points);
}

ViewElement* update_shape_group(const ShapeLOD* shape, const Vector& position, Matrix* matrix,
                                ViewElement* current) {
    return update_instance(shape, position, matrix, current, InstanceKind::group);
}
