// The sun: a textured square at a fixed distance in the sun's direction,
// facing the viewer, cut at the horizon as it sets.
#include <algorithm>
#include <cmath>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"

namespace {

// Keeps the sun in the view as a one-polygon shape that follows the viewer. setup_sun loads the
// texture, builds the square and puts an instance of it into the view. update_sun then works out
// how much of the square stands above the horizon, trims the polygon to that part and moves the
// instance. These steps share sun_disc, and update_sun does nothing while it holds no instance or
// the sun is disabled.
constexpr int32_t SUN_FIT_LIMIT = 262144;
constexpr int32_t FULL = 65536;
// Opaque white: a red byte of 252 or more on a face selects a translucency
// mode, so the sun's red stops just below.
const sColour sun_white = {255, 255, 251, 255};

template <class T>
T* alloc_or_stop(size_t count, const char* failure, const char* name) {
    auto* p = static_cast<T*>(block_alloc_zeroed(sizeof(T) * count));
    if (p == nullptr) stop(failure, name);
    return p;
}

// The square faces the viewer, so its normal points back from the sun's direction. The routine is
// given the opposite normal, which points out along that direction.
void sun_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    VertexLightRoutine routine = vertex_lighting.vertex_routine != nullptr ? vertex_lighting.vertex_routine : light_vertex;
    routine(point, {-normal.x, -normal.y, -normal.z}, vertex);
}

void remove_sun_instance() {
    remove_view_element(sun_disc.instance);
    sun_disc.instance = nullptr;
}

void set_hidden(bool hidden) {
    if (sun_disc.instance == nullptr) return;
    if (hidden) {
        sun_disc.instance->flags |= ELEMENT_HIDDEN;
    } else {
        sun_disc.instance->flags &= ~ELEMENT_HIDDEN;
    }
}

ViewShape* build_sun_shape() {
    return build_sky_square(sun_disc.size, sun_disc.distance, 2, sun_disc.texture, &sun_white, "sun");
}

// The polygon takes the record's pairs; its first two points (the left
// edge) sit at x in the shape's units.
void cut_sun(int32_t v, int32_t left_x) {
    // Points 0 and 1 keep v = 0 and slide towards points 2 and 3, whose v falls by the same share,
    // so the texture is cropped and not squeezed.
    GPolygon* polygon = sun_disc.instance->instance->polygons;
    sun_disc.texture->uv[2].v = v;
    sun_disc.texture->uv[3].v = v;
    if (polygon == nullptr) return;
    polygon->uv = sun_disc.texture->uv;
    for (int i = 0; i < 2; ++i) {
        if (polygon->points[static_cast<size_t>(i)] != nullptr) polygon->points[static_cast<size_t>(i)]->local.x = left_x;
    }
}

int32_t divided_by_shift(int64_t value, int32_t shift) {
    return view_saturate(value / (int64_t{1} << std::clamp(shift, 0, 62)));
}

}  // namespace

ViewShape* build_sky_square(int32_t size, int32_t distance, int32_t extra_shift, ShapeTextureRecord* texture,
                            const sColour* colour, const char* name) {
    const int32_t shift = sky_shift_to_fit(distance, SUN_FIT_LIMIT) + extra_shift;
    // With size 819200 and distance 5120000, five halvings bring the distance to 160000. An
    // extra_shift of 2 makes the shift 7, so s is 6400.
    const int32_t s = size >> std::min(shift, 31);
    auto* shape = alloc_or_stop<ViewShape>(1, "No memory for %s_shape", name);
    shape->points = alloc_or_stop<Vector>(4, "No memory for %s_shape points", name);
    auto* polygon = alloc_or_stop<ShapePolygon>(1, "No memory for %s_shape polygons", name);
    shape->polygons = alloc_or_stop<ShapePolygon*>(1, "No memory for sky_shape polygon pointers%s", "");
    polygon->point_indices = alloc_or_stop<int32_t>(4, "No memory for %s poly points", name);
    const std::array<Vector, 4> corners = {{{-s, -s, 0}, {-s, s, 0}, {s, s, 0}, {s, -s, 0}}};
    for (int32_t i = 0; i < 4; ++i) {
        shape->points[i] = corners[static_cast<size_t>(i)];
        polygon->point_indices[i] = i;
    }
    polygon->point_count = 4;
    polygon->normal = {0, 0, -4096};
    // Only the address is kept, and new_gpolygon reads the colour when an instance is made, so the
    // colour must live as long as the shape.
    polygon->colour = colour;
    polygon->texture = texture;
    shape->polygons[0] = polygon;
    shape->point_count = 4;
    shape->polygon_count = 1;
    shape->texture_surface = texture->surface;
    shape->bounds_min = {-s, -s, 0};
    shape->bounds_max = {s, s, 0};
    shape->shift = shift;
    // One halving fewer than s gives twice the half-side, enough to reach past the corners, which
    // lie about 1.41 half-sides out.
    shape->radius = size >> std::clamp(shift - 1, 0, 31);
    return shape;
}

void free_sky_square(ViewShape*& shape) {
    if (shape == nullptr) return;
    // Freed from the inside out, since the indices are reached through the polygon and the polygon
    // through the pointer array. The sizes match those in build_sky_square.
    block_free(shape->polygons[0]->point_indices, sizeof(int32_t) * 4);
    block_free(shape->polygons[0], sizeof(ShapePolygon));
    block_free(shape->polygons, sizeof(ShapePolygon*));
    block_free(shape->points, sizeof(Vector) * 4);
    block_free(shape, sizeof(ViewShape));
    shape = nullptr;
}

SunState sun_disc = {819200, 5120000, true, nullptr, nullptr, nullptr, identity_matrix};

void setup_sun(int32_t size, int32_t distance, const char* texture_name) {
    if (size != 0) sun_disc.size = size;
    sun_disc.distance = distance;
    // A texture already loaded is kept, so a new texture_name has no effect until free_sun has
    // run.
    if (sun_disc.texture == nullptr) {
        sun_disc.texture = load_sky_texture_record(nullptr, texture_name, SURFACE_TEXTURE, 1,
                                                   "Could not load / create %s sun texture file");
    }
    // A second set-up replaces the first sun: its instance and shape go.
    remove_sun_instance();
    free_sky_square(sun_disc.shape);
    sun_disc.shape = build_sun_shape();

    // new_shape_instance takes these flags and clears them, so they are set right before the call.
    view_state.next_element_flags = SUN_FLAGS;
    sun_disc.instance = new_shape_instance(sun_disc.shape, {0, 0, 0}, &view_state.viewer_matrix, sun_disc.size, 0);
    if (sun_disc.instance == nullptr) return;
    sun_disc.instance->vertex_light = sun_vertex_light;
    // The instance is already in its bucket here, so this value counts from its next placement on.
    sun_disc.instance->sort_radius = sun_disc.distance >> 1;
    if (!sun_disc.enabled) set_hidden(true);
}

void update_sun(const Vector& viewer) {
    if (sun_disc.instance == nullptr || !sun_disc.enabled) return;
    // A sun nearer than 64 units has no size on the sky to cut by.
    const int64_t distance_64ths = sun_disc.distance >> 6;
    if (distance_64ths <= 0) {
        set_hidden(true);
        return;
    }
    const Vector& d = sun_state().direction;
    const int64_t k = sun_disc.distance >> 12;
    const int64_t a = int64_t{sun_disc.size} * 64 / distance_64ths;
    const int32_t shift = sun_disc.shape->shift;
    int64_t height = 0;
    // a is the half-side in the direction's 4096ths: 655 for the default sun. At d.y = -a the
    // upper edge has reached the horizon and nothing is left to show.
    if (d.y + a <= 0) {
        set_hidden(true);
        return;
    }
    if (d.y > a) {
        cut_sun(FULL, -divided_by_shift(sun_disc.size, shift));
        height = viewer.y + d.y * k;
    } else {
        set_hidden(false);
        // This branch is reached only with -a < d.y <= a, so a is above 0 here. For the default
        // sun at d.y = 0, f is 327 / 655, g is 817949, the left edge goes to 1251 / 128 = 9 and v
        // to 32717.
        const double f = static_cast<double>((d.y + a) >> 1) / static_cast<double>(a);
        const auto g = static_cast<int64_t>(static_cast<double>(sun_disc.size) * 2.0 * f);
        cut_sun(static_cast<int32_t>(f * FULL), divided_by_shift(sun_disc.size - g, shift));
        // While it is being cut, the square's centre stays about one half-side above the viewer,
        // and only the moving edge shows the sun sinking.
        height = viewer.y + a * k;
    }
    const Vector at = {view_saturate(viewer.x + d.x * k), view_saturate(height), view_saturate(viewer.z + d.z * k)};
    Angles angles{};
    angles_from_matrix(&view_state.viewer_matrix, angles);
    // Replacing the viewer's roll keeps the sun upright when the viewer banks. The quarter turn
    // stands the shape's x axis upright, so moving the left edge changes the height.
    angles.roll = ANGLE_QUARTER;
    sun_disc.matrix = identity_matrix;
    matrix_from_angles(&sun_disc.matrix, angles);
    // The element keeps this pointer, so the matrix lives in sun_disc and not on the stack.
    move_view_element(sun_disc.instance, at, &sun_disc.matrix);
}

int enable_sun(int on) {
    const int previous = sun_disc.enabled ? 1 : 0;
    sun_disc.enabled = on != 0;
    set_hidden(!sun_disc.enabled);
    return previous;
}

void free_sun(int remove_instance) {
    if (remove_instance != 0) remove_sun_instance();
    sun_disc.instance = nullptr;
    free_sky_square(sun_disc.shape);
    free_sky_texture_record(sun_disc.texture);
}
