/*
 * Keeps one moon in the 3D view, a textured square and a light, both reached through a single
 * global record. setup_moon builds them, and the colour and direction setters only store values
 * for later. update_moon then works out from the viewer's position where the square stands, how
 * much of it the horizon cuts off and where the light shines from. It has to run again when the
 * viewer moves or turns, because the position and matrix hold for one viewpoint.
 */
#include "sim/environment/moon.h"

#include <algorithm>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/environment/time_of_day.h"

MoonState moon = {5120000, 819200, {0, 4096, 0}, 255, 1, nullptr, nullptr, nullptr, 0, identity_matrix, {}};

namespace {

constexpr int32_t FULL = 65536;
constexpr uint32_t MOON_RENDER_FLAGS = 19;
constexpr int32_t MOON_LIGHT_RANGE_SHIFT = 20;
const sColour moon_white = {255, 255, 251, 255};

// Renderer mode bits under which the moon may show by day.
constexpr int32_t DAY_MOON_NEEDS = 0x80 | 0x40 | 0x80000;
constexpr int32_t DAY_MOON_REFUSES = 0x20000;

// Does nothing before the square exists, so setup_moon applies the enabled switch again once it
// has built one.
void set_hidden(bool hidden) {
    if (moon.instance == nullptr) return;
    if (hidden) {
        moon.instance->flags |= ELEMENT_HIDDEN;
    } else {
        moon.instance->flags &= ~ELEMENT_HIDDEN;
    }
}

// The texture's lower corners at height v (16.16) and the quad's points 0
// and 1 at x in shape units. The quarter roll that turns the square to the
// camera makes its x axis the vertical one, pointing down: points 0 and 1
// (x = -s) are its top edge, which comes down as the moon sets while the
// bottom edge stays on the horizon.
void cut_moon(int32_t v, int32_t top_x) {
    moon.texture->uv[2].v = v;
    moon.texture->uv[3].v = v;
    GPolygon* polygon = moon.instance->instance->polygons;
    if (polygon == nullptr) return;
    polygon->uv = moon.texture->uv;
    for (size_t i : {size_t{0}, size_t{1}}) {
        if (polygon->points[i] != nullptr) polygon->points[i]->local.x = top_x;
    }
}

int32_t shape_units(int64_t value) {
    // The clamp keeps the 64-bit shift below defined; with a shift of 4, -819200 becomes -51200.
    const int32_t shift = std::clamp(moon.shape->shift, 0, 62);
    return view_saturate(value / (int64_t{1} << shift));
}

}  // namespace

void setup_moon(int32_t size, int32_t distance, const char* texture_name) {
    if (size != 0) moon.size = size;
    moon.distance = distance;
    if (texture_name != nullptr) {
        // A new mission's moon (another phase, size or distance) replaces
        // the last one whole.
        if (moon.instance != nullptr) remove_view_element(moon.instance);
        // The element goes before the shape and texture it draws from are freed.
        moon.instance = nullptr;
        free_sky_square(moon.shape);
        free_sky_texture_record(moon.texture);
        moon.texture = load_sky_texture_record(nullptr, texture_name, SURFACE_TEXTURE, 1,
                                               "Could not load / create %s moon texture file");
        moon.shape = build_sky_square(moon.size, moon.distance, 0, moon.texture, &moon_white, "moon");
        view_state.next_element_flags = MOON_RENDER_FLAGS;
        moon.instance = new_shape_instance(moon.shape, {0, 0, 0}, &moon.matrix, moon.size, 0);
        if (moon.instance != nullptr) moon.instance->vertex_light = moon_poly_colour;
        set_hidden(!moon.enabled);
    }
    // Drops the light of an earlier setup, so repeated calls do not pile up lights.
    if (moon.light != 0) remove_light(moon.light);
    moon.light = add_light({0, 0, 0}, moon.colour, MOON_LIGHT_RANGE_SHIFT, nullptr);
}

void update_moon(const Vector& viewer) {
    // Fallback when the square is missing, disabled or nearer than 64 units: the light then stands
    // 5000 m straight above the viewer.
    Vector at{viewer.x, view_saturate(int64_t{viewer.y} + 5120000), viewer.z};
    if (moon.instance != nullptr && moon.enabled && moon.distance >= 64) {
        const int32_t caps = graphics_state.capability_flags;
        const bool day_ok = (caps & DAY_MOON_NEEDS) == DAY_MOON_NEEDS && !(caps & DAY_MOON_REFUSES);
        // Directions have length 4096, so direction times k spans the distance: 5120000 >> 12 =
        // 1250, and 4096 x 1250 = 5120000.
        const int64_t k = moon.distance >> 12;
        // The half-width in direction units, 819200 x 64 / 80000 = 655 for the initial moon. The
        // distance test above keeps the divisor from being zero.
        const int64_t a = int64_t{moon.size} * 64 / (moon.distance >> 6);
        const int64_t y = moon.direction.y;
        int64_t height = 0;
        bool hidden = tod.daylight && !day_ok;
        if (y <= -a) {
            hidden = true;
            height = viewer.y + y * k;
        } else if (y > a) {
            cut_moon(FULL, shape_units(-int64_t{moon.size}));
            height = viewer.y + y * k;
        } else {
            // The visible fraction. With a = 655 and y = 0 it is 327 / 655, about 0.499, so v is
            // cut to 32717 and the top edge to 1251 before the shift. If a is 0 the two branches
            // above take every y, so this never divides by zero.
            const double f = static_cast<double>((a + y) / 2) / static_cast<double>(a);
            cut_moon(static_cast<int32_t>(f * FULL),
                     shape_units(moon.size - static_cast<int64_t>(2.0 * moon.size * f)));
            // The centre is held one half-width above the horizon; at y = a this meets the uncut
            // case without a jump.
            height = viewer.y + a * k;
        }
        set_hidden(hidden);
        at = {view_saturate(viewer.x + moon.direction.x * k), view_saturate(height),
              view_saturate(viewer.z + moon.direction.z * k)};
        Angles angles{};
        angles_from_matrix(&view_state.viewer_matrix, angles);
        angles.roll = ANGLE_QUARTER;
        moon.matrix = identity_matrix;
        matrix_from_angles(&moon.matrix, angles);
        move_view_element(moon.instance, at, &moon.matrix);
    }
    // Stored before the light test, so the position stays current even without a light.
    moon.position = at;
    if (moon.light == 0) return;
    const int64_t dx = std::abs(int64_t{at.x} - viewer.x);
    const int64_t dz = std::abs(int64_t{at.z} - viewer.z);
    // Approximates the horizontal distance without a square root: 4000 and 3000 give 4750 where
    // the exact value is 5000.
    const int64_t d = std::max(dx, dz) + std::min(dx, dz) / 4;
    Angles angles{};
    angles.pitch = atan2_angle(int64_t{viewer.y} - at.y, d);
    int32_t heading = atan2_angle(int64_t{viewer.z} - at.z, int64_t{viewer.x} - at.x) - 16384;
    // Taking off the quarter turn can leave the 16-bit range; -36384 wraps to 29152.
    if (heading > 32768) heading -= 65536;
    if (heading < -32768) heading += 65536;
    angles.heading = heading;
    Matrix turn = identity_matrix;
    matrix_from_angles(&turn, angles);
    const Vector direction{turn.m[6], turn.m[7], turn.m[8]};
    move_light_direction(moon.light, at, direction);
    set_light_colour(moon.light, moon.colour);
}

// The element pointer is dropped even when remove_instance is 0, so later updates no longer touch
// the element.
void free_moon(int remove_instance) {
    if (remove_instance && moon.instance != nullptr) remove_view_element(moon.instance);
    moon.instance = nullptr;
    free_sky_square(moon.shape);
    free_sky_texture_record(moon.texture);
    if (moon.light != 0) remove_light(moon.light);
    moon.light = 0;
}

// Returns the old switch so that a caller can restore it. Enabling shows the square at once; the
// next update_moon decides again by horizon and daylight.
int set_moon_enabled(int on) {
    const int previous = moon.enabled;
    moon.enabled = on ? 1 : 0;
    set_hidden(!moon.enabled);
    return previous;
}

// Reaches the light at the next update_moon, which sends the colour each time.
void set_moon_colour(uint32_t colour) { moon.colour = colour; }

void set_moon_direction(int32_t angle, int32_t azimuth) {
    Angles angles{};
    angles.pitch = angle;
    angles.heading = azimuth;
    Matrix turn = identity_matrix;
    matrix_from_angles(&turn, angles);
    // (0, 0, 4096) times the matrix is its third row.
    moon.direction = {turn.m[6], turn.m[7], turn.m[8]};
}
