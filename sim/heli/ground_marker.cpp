// The stored-coordinate ground marker: placing it on the slope, keeping its
// instance in the view and drawing it while the point is in sight.
#include "sim/heli/ground_marker.h"

#include <algorithm>
#include <limits>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/world.h"
#include "sim/common/mode_state.h"
#include "sim/objects/letter_bytes.h"
#include "sim/terrain/terrain.h"

GroundMarker ground_marker = {{0, 0, 0}, identity_matrix, 0, nullptr, 0, nullptr};

namespace {

int32_t offset(int32_t value, int32_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + by, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The lowest ground (shapes left out) at the point and 37.5 m to three
// sides; places outside the terrain are left out, none inside gives 0.
int32_t lowest_ground(int32_t x, int32_t z) {
    const int32_t places[4][2] = {{x, z},
                                  {x, offset(z, GROUND_MARKER_REACH)},
                                  {offset(x, GROUND_MARKER_REACH), z},
                                  {x, offset(z, -GROUND_MARKER_REACH)}};
    int32_t lowest = std::numeric_limits<int32_t>::max();
    for (const auto& p : places) {
        const int32_t h = get_terrain_height_normal(p[0], p[1], 0, nullptr);
        if (h != NO_HEIGHT) lowest = std::min(lowest, h);
    }
    return lowest == std::numeric_limits<int32_t>::max() ? 0 : lowest;
}

// The marker's frame starts as the identity, so the ground normal needs no
// turning into it.
void lay_on_slope(Matrix& m, int32_t x, int32_t z) {
    m = identity_matrix;
    TerrainNormal n{};
    if (get_terrain_height_normal(x, z, 1, &n) == NO_HEIGHT) return;
    matrix_rotate_x(&m, atan2_angle(-int64_t{n.z}, n.y));
    matrix_rotate_z(&m, atan2_angle(n.x, n.y));
}

int draw_nothing(ViewElement*, int32_t, int32_t) { return 0; }

// The line from the marker to the viewer clears the terrain. It starts no
// lower than the height sample of the marker's own cell: on a slope the
// marker lies below that corner, which would otherwise always hide it.
bool in_sight() {
    const GroundMarker& g = ground_marker;
    TerrainPoint from{g.point[0], g.point[1], g.point[2]};
    const int i = sample_index(from.x, terrain.spacing), j = sample_index(from.z, terrain.spacing);
    if (terrain.window.heights != nullptr && in_window(i, j))
        from.y = std::max(from.y, window_height(i, j) * 1024);
    const Vector& eye = view_state.viewer_position;
    return terrain_line_of_sight(from, TerrainPoint{eye.x, eye.y, eye.z}) != 0;
}

bool have_shape() {
    GroundMarker& g = ground_marker;
    if (g.shape != nullptr) return true;
    if (g.shape_missing != 0) return false;
    if (!letter_shape_exists(GROUND_MARKER_SHAPE)) {
        g.shape_missing = 1;
        return false;
    }
    g.shape = get_shape(GROUND_MARKER_SHAPE);
    return g.shape != nullptr;
}

void remove_instance() {
    if (ground_marker.instance != nullptr) remove_view_element(ground_marker.instance);
    ground_marker.instance = nullptr;
}

}  // namespace

void place_ground_marker(const int32_t* point) {
    GroundMarker& g = ground_marker;
    const int32_t x = point[0], z = point[2];
    g.point[0] = x, g.point[1] = lowest_ground(x, z), g.point[2] = z;
    lay_on_slope(g.matrix, x, z);
    g.enabled = 1;
    debug_trace("MARKER", "laid at %d %d %d", g.point[0], g.point[1], g.point[2]);
}

void update_ground_markers() {
    GroundMarker& g = ground_marker;
    if (g.enabled == 0) {
        remove_instance();
        return;
    }
    if (!have_shape()) return;
    g.instance = update_shape_instance(g.shape, {g.point[0], g.point[1], g.point[2]}, &g.matrix, g.instance);
    ViewElement* e = g.instance;
    if (e == nullptr) return;
    move_view_element(e, {g.point[0], g.point[1], g.point[2]}, &g.matrix);
    e->draw = draw_nothing;
    e->vertex_light = nullptr;
    e->owner = player_helicopter();
    e->flags = (e->flags & ~0xFFu) | GROUND_MARKER_VIEW_FLAGS;
}

int32_t draw_ground_marker() {
    const GroundMarker& g = ground_marker;
    const int32_t player = player_helicopter();
    if (player == 0 || viewer_object() != player) return 0;
    if (g.enabled == 0 || g.instance == nullptr || !in_sight()) return 0;
    draw_view_element(g.instance, draw_shape_instance);
    return 1;
}

int32_t ground_marker_owner() { return ground_marker.instance != nullptr ? ground_marker.instance->owner : 0; }

void remove_ground_markers() {
    remove_instance();
    ground_marker.enabled = 0;
    ground_marker.shape = nullptr;  // the shape cache may be emptied before the next flight
    ground_marker.shape_missing = 0;
}
