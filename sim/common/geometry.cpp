/*
 * Does the fixed-point arithmetic for directions, rotation, damping, height lookup and screen
 * projection, and deals out random numbers from a table. Sines, cosines and matrix rotations count
 * 4096 as one, and angles are 16-bit with 65536 to the full turn. The routines mostly stand alone
 * and work on their arguments. The two projection functions also read the current view and
 * graphics state, so these must be set up for the frame. build_random_table has to run before
 * next_random_value gives useful numbers.
 */
#include "sim/common/geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/rt_random.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"
#include "sim/terrain/terrain.h"

std::array<int32_t, RANDOM_TABLE_SIZE> random_table;
int32_t random_table_built = 0;
int32_t random_table_index = 0;

namespace {

// Fixed-point products come back by a shift of 12 that truncates toward
// zero, so that negative values mirror positive ones.
int32_t shr12(int64_t value) {
    // -5000 gives -1, as 5000 gives 1; a plain shift would round down to -2.
    return static_cast<int32_t>(value < 0 ? -((-value) >> 12) : value >> 12);
}

// Keeps the low 16 bits as a signed angle, so 40000 becomes -25536, the same direction.
int32_t wrap16(int64_t angle) { return static_cast<int16_t>(static_cast<uint16_t>(angle & 0xFFFF)); }

// Stops at zero instead of crossing it: 100 less 150 gives 0, so friction cannot reverse a motion.
int32_t toward_zero(int32_t value, int64_t amount) {
    if (value > 0) return static_cast<int32_t>(std::max<int64_t>(0, value - amount));
    if (value < 0) return static_cast<int32_t>(std::min<int64_t>(0, value + amount));
    return 0;
}

// A factor of 1024 is one. The division truncates, so small values do reach zero under a lower
// factor.
int32_t scaled(int32_t value, int64_t factor) { return static_cast<int32_t>(value * factor / 1024); }

// A negative maximum would give std::clamp a lower bound above its upper one, which is undefined.
void check_maximum(int64_t maximum) {
    if (maximum < 0) stop("negative max %d ", static_cast<int>(maximum));
}

}  // namespace

int32_t saturating_scale(int32_t value, int32_t factor) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} * factor, INT32_MIN, INT32_MAX));
}

// Adds half the shorter side to the longer, avoiding a square root: 300 and 400 give 550 where the
// true length is 500. The result is up to about 12 percent too long, and y is ignored.
int32_t approx_distance_xz(const Vector& v) {
    const int32_t x = std::abs(v.x);
    const int32_t z = std::abs(v.z);
    if (x > z) return x + (z >> 1);
    return z + (x >> 1);
}

// The difference runs from a to b and includes y, while the returned distance covers x and z only.
int32_t distance_between(const Vector& a, const Vector& b, Vector* difference) {
    const Vector d = {b.x - a.x, b.y - a.y, b.z - a.z};
    if (difference) *difference = d;
    return approx_distance_xz(d);
}

int32_t bearing_to(const Vector& a, const Vector& b) {
    // The x difference is taken from b to a, against z from a to b, because a positive heading
    // turns +z toward -x, as in rotate_about_y.
    return atan2_angle(int64_t{a.x} - b.x, int64_t{b.z} - a.z);
}

void move_along_heading(Vector& point, int32_t distance, int32_t heading) {
    Matrix turn;
    matrix_from_angles(&turn, Angles{0, heading, 0});
    Vector direction;
    vector_times_matrix(Vector{0, 0, FIXED_ONE}, direction, &turn);
    auto gain = [&](int32_t component) -> int32_t {
        if (std::abs(int64_t{distance}) <= MOVE_EXACT_LIMIT)
            return static_cast<int32_t>(int64_t{distance} * component / FIXED_ONE);
        // Beyond the limit the distance is divided first, which keeps the product in 32 bits but
        // drops the remainder below FIXED_ONE.
        return component * (distance / FIXED_ONE);
    };
    point.x += gain(direction.x);
    point.y += gain(direction.y);
    point.z += gain(direction.z);
}

void rotate_about_y(const Vector& in, Vector& out, int32_t angle) {
    const int64_t s = sin_angle(angle), c = cos_angle(angle);
    // The copy lets `in` and `out` be the same vector, since z is computed after out.x is written.
    const Vector v = in;
    out.x = shr12(v.x * c - v.z * s);
    out.z = shr12(v.z * c + v.x * s);
    out.y = v.y;
}

// A positive angle turns +z toward +y.
void rotate_about_x(const Vector& in, Vector& out, int32_t angle) {
    const int64_t s = sin_angle(angle), c = cos_angle(angle);
    const Vector v = in;
    out.y = shr12(v.z * s + v.y * c);
    out.z = shr12(v.z * c - v.y * s);
    out.x = v.x;
}

// m holds three rows of three factors and then the translation in m[9..11]. The sums are not
// shifted down, so the factors are whole numbers, not 4096ths.
void transform_point(const Vector& point, Vector& out, const int32_t* m) {
    const Vector p = point;
    for (int j = 0; j < 3; ++j) {
        const int64_t sum = int64_t{p.x} * m[j] + int64_t{p.y} * m[3 + j] + int64_t{p.z} * m[6 + j] +
                            m[9 + j];
        (&out.x)[j] = static_cast<int32_t>(sum);
    }
}

// Turns about x by the elevation and then about y by the heading. Either output may be null, and
// the input vector is left as it was.
void aim_matrix_at(const Vector& vector, Vector* unit, Matrix* matrix) {
    Vector n = vector;
    vector_normalise(n);
    if (unit) *unit = n;
    if (!matrix) return;
    *matrix = identity_matrix;
    const int32_t a = atan2_angle(n.y, n.z);
    matrix_rotate_x(matrix, a);
    int32_t z = n.z;
    // Below 30 degrees n.z stands in for the length of the y-z part, which is at most about 15
    // percent greater. A vector toward -z has an angle beyond a quarter turn and so takes the
    // exact way.
    if (std::abs(a) >= 5461) {  // 30 degrees: the elevation matters to z
        Vector turned;
        matrix_times_vector(n, turned, matrix);
        z = turned.z;
    }
    matrix_rotate_y(matrix, atan2_angle(-int64_t{n.x}, z));
}

// Turns rates about the body's own axes into changes of pitch, heading and roll. The rates are
// added as they are, so they must already be the angle covered in this step.
void rotate_euler_angles(Angles& angles, const Vector& rates) {
    const int64_t w0 = rates.x, w1 = rates.y, w2 = rates.z;
    const int32_t p = wrap16(angles.pitch);
    const int64_t sr = sin_angle(angles.roll), cr = cos_angle(angles.roll);
    const int32_t pitch_rate = shr12(cr * w0 + sr * w1);
    int64_t roll_rate, heading_rate;
    if (std::abs(p) > 16198) {  // about 89 degrees: the tangent is useless
        roll_rate = w2 - 7 * w1;
        heading_rate = 0;
    } else {
        const int64_t t = tan_angle(p);
        roll_rate = w2 + shr12(sr * shr12(t * w0)) - shr12(cr * shr12(t * w1));
        const int64_t cp = cos_angle(p);
        // Both products and cp carry the factor 4096, so the division cancels it and no shift is
        // needed.
        heading_rate = cp != 0 ? (cr * w1 - sr * w0) / cp : 0;
    }
    int32_t pitch = wrap16(int64_t{p} + pitch_rate);
    int32_t heading = wrap16(int64_t{angles.heading} + heading_rate);
    int32_t roll = wrap16(int64_t{angles.roll} + roll_rate);
    // Pitch stays within a quarter turn either way. A pitch of 17000 becomes 32768 - 17000 = 15768
    // with heading and roll each turned by half, which is the same attitude.
    if (std::abs(pitch) > ANGLE_QUARTER) {  // over the vertical: fold
        pitch = wrap16(pitch > 0 ? ANGLE_HALF - pitch : -ANGLE_HALF - pitch);
        heading = wrap16(int64_t{heading} + ANGLE_HALF);
        roll = wrap16(int64_t{roll} + ANGLE_HALF);
    }
    angles = Angles{pitch, heading, roll};
}

// Friction takes off a fixed amount per centisecond, then damping scales what is left. With
// damping 16 and 10 centiseconds, 1000 goes through two full steps to 937 and 878, and the last 2
// centiseconds make it 850.
void decay_vector(Vector& vector, int32_t damping, int32_t friction, int32_t time_cs) {
    int32_t* c[3] = {&vector.x, &vector.y, &vector.z};
    if (friction != 0) {
        for (int32_t* v : c) *v = toward_zero(*v, int64_t{friction} * time_cs);
    }
    if (damping == 0) return;
    // Damping must not exceed 256, or this factor turns negative and flips the vector at each
    // step.
    const int64_t per_step = 1024 - 4 * int64_t{damping};
    for (int32_t step = 0; step < time_cs / 4; ++step)
        for (int32_t* v : c) *v = scaled(*v, per_step);
    const int32_t rest = time_cs % 4;
    if (rest != 0)
        for (int32_t* v : c) *v = scaled(*v, 1024 - int64_t{damping} * rest);
}

// The maximum limits the step, not the sum: value 100, step 30 and maximum 10 give 110.
int32_t add_clamped(int32_t value, int32_t step, int32_t maximum) {
    check_maximum(maximum);
    return value + std::clamp(step, -maximum, maximum);
}

// Returns 1 once the value equals the target. From 0 to 25 with maximum 10 the calls give 10, 20
// and 25, returning 0, 0 and 1.
int step_toward(int32_t* value, int32_t target, int32_t maximum) {
    check_maximum(maximum);
    // Taken in 64 bits, as two 32-bit values can lie further apart than 32 bits hold.
    const int64_t gap = int64_t{target} - *value;
    if (gap > maximum) {
        *value += maximum;
        return 0;
    }
    if (gap < -int64_t{maximum}) {
        *value -= maximum;
        return 0;
    }
    *value = target;
    return 1;
}

int step_toward_float(float* value, float target, float maximum) {
    // Tested here as a float, since check_maximum would cut -0.5 to 0 and let it pass.
    if (maximum < 0) stop("negative max %d ", static_cast<int>(maximum));
    if (target - *value > maximum) {
        *value += maximum;
        return 0;
    }
    if (*value - target > maximum) {
        *value -= maximum;
        return 0;
    }
    *value = target;
    return 1;
}

// Runs straight from (x0, y0) to (x1, y1) and stays flat outside: for 0, 10, 100, 200 and x = 3 it
// gives (600 + 700) / 10 = 130. With x0 equal to x1 one of the early returns applies, so the
// divisor is not zero.
int32_t one_slope_graph(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t x) {
    if (x <= x0) return y0;
    if (x >= x1) return y1;
    const int64_t sum = int64_t{x - x0} * y1 + int64_t{y0} * (x1 - x);
    return static_cast<int32_t>(sum / (int64_t{x1} - x0));
}

int32_t hms_to_centiseconds(int32_t hours, int32_t minutes, int32_t seconds) {
    return ((hours * 60 + minutes) * 60 + seconds) * 100;
}

// Type 0 counts as no ground here, while get_grid_height rejects only negative types.
int32_t get_height_checked(int32_t x, int32_t z) {
    if (get_terrain_type(x, z) == 0) return NO_GROUND_HEIGHT;
    return get_terrain_height(x, z);
}

int32_t get_grid_height(int32_t x, int32_t z) {
    if (get_terrain_type(x, z) < 0) return NO_GROUND_HEIGHT;
    return get_terrain_sample_height(x, z);
}

// On a 0 result `out` is unchanged. The object's data must begin with its x, y and z.
int get_object_position(const Symbol* symbol, Vector& out) {
    if (!symbol || symbol->value.tag != TAG_OBJECT) return 0;
    const auto* position = static_cast<const int32_t*>(
        object_data(static_cast<int32_t>(symbol->value.payload)));
    if (!position) return 0;
    out = Vector{position[0], position[1], position[2]};
    return 1;
}

// The walk ends at the record without a parent before comparing it, so asking for that root class
// gives 0.
int class_is_a(const ClassRecord* object_class, const ClassRecord* ancestor) {
    for (const ClassRecord* c = object_class; c && c->parent; c = c->parent)
        if (c == ancestor) return 1;
    return 0;
}

// Returns 1 only for a point in front of the viewer and at least 80 pixels inside the screen
// edges. The distance is written in any case; x and y are also written for a point outside that
// margin, but not for one too near.
int get_screen_coord(const Vector& point, int32_t* x, int32_t* y, int32_t* distance) {
    Vector d;
    *distance = vector_delta_length(view_state.viewer_position, point, d) / 1024;
    d = Vector{d.x / 16, d.y / 16, d.z / 16};
    Vector view;
    matrix_times_vector(d, view, &view_state.viewer_matrix);  // the transposed matrix's product
    if (view.z <= graphics_state.near_distance) return 0;
    const int32_t divisor = view_projection.zoom1024;
    if (divisor == 0) stop("get screen coord zero pdiv");
    if (view.z / divisor <= 0) return 0;
    // As the view projects: the divisor gives quarter pixels over the whole
    // depth, placed from the middle of the centre pixel.
    const auto quarter = [&](int32_t across) {
        // The clamp keeps the sum with the centre, shifted down by 2, within 32 bits however far
        // to the side the point lies.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{across} * divisor / view.z, -(int64_t{1} << 28),
                                                        int64_t{1} << 28));
    };
    *x = static_cast<int32_t>((int64_t{view_projection.centre_qx} + quarter(view.x)) >> 2);
    *y = static_cast<int32_t>((int64_t{view_projection.centre_qy} - quarter(view.y)) >> 2);
    const int32_t width = graphics_state.config.width, height = graphics_state.config.height;
    return *x >= 80 && *x <= width - 80 && *y >= 80 && *y <= height - 80;
}

// Returns 1 only when no clip bit is set. A point before the near plane leaves x and y alone; one
// clipped elsewhere gets its coordinates but returns 0.
int project_point(const Vector& point, int32_t* x, int32_t* y) {
    const int s = view_state.coordinate_shift;
    const Vector& viewer = view_state.viewer_position;
    auto view_saturate = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    matrix_push();
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    // The viewer is subtracted in 64 bits and the result saturated, so a distant point cannot wrap
    // round to the other side.
    matrix_set_translation(view_saturate((int64_t{point.x} - viewer.x) >> s),
                           view_saturate((int64_t{point.y} - viewer.y) >> s),
                           view_saturate((int64_t{point.z} - viewer.z) >> s));
    const int32_t near_scaled = view_saturate(
        (int64_t{graphics_state.near_distance} << (view_projection.zoom_class + 12)) >> s);
    const int32_t far_scaled =
        view_saturate((int64_t{graphics_state.far_distance} >> (s + 8)) << 12);
    set_projection_depth_limits(near_scaled, far_scaled);
    // The point goes in as zero because the matrix translation already carries its position.
    ViewPoint p{};
    project_view_point(&p);
    // Popped before the near test so that both ways out restore the matrix stack.
    matrix_pop();
    if (p.clip_code & CLIP_NEAR) return 0;
    *x = p.screen_x >> 2;
    *y = p.screen_y >> 2;
    return p.clip_code == 0;
}

// Moves a screen point along its direction from the centre onto a circle 30 pixels inside the
// shorter side. On 640 by 480 the radius is 210, so (620, 640) lies 500 away and becomes (446,
// 408).
int place_on_screen_ring(int32_t* x, int32_t* y) {
    const int32_t width = graphics_state.config.width, height = graphics_state.config.height;
    const int32_t cx = width / 2, cy = height / 2;
    const int32_t radius = std::min(width, height) / 2 - 30;
    const double dx = *x - cx, dy = *y - cy;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        *y = cy - radius;  // no direction: straight up
        return 1;
    }
    *x = cx + static_cast<int32_t>(std::lround(dx * radius / length));
    *y = cy + static_cast<int32_t>(std::lround(dy * radius / length));
    return 1;
}

// Fills the table once with values 0..65535; a repeated call draws nothing more from rt_rand.
void build_random_table() {
    if (random_table_built) return;
    for (int32_t& entry : random_table) {
        // Separate statements fix the order of the two draws, and with it the table a given seed
        // produces.
        const int high = rt_rand() & 0xFF;
        const int low = rt_rand() & 0xFF;
        entry = (high << 8) | low;
    }
    random_table_built = 1;
}

// Steps through the table and starts over at its end. The mask works only while RANDOM_TABLE_SIZE
// is a power of two.
int32_t next_random_value() {
    const int32_t value = random_table[static_cast<size_t>(random_table_index & (RANDOM_TABLE_SIZE - 1))];
    random_table_index = (random_table_index + 1) & (RANDOM_TABLE_SIZE - 1);
    return value;
}

// Sets a symbol to nil when its object number lies past the end of the object table; a number
// inside the table is kept without looking at its entry.
void unbind_stale_object_symbol(Symbol* symbol, void*) {
    if (symbol->value.tag == TAG_OBJECT && symbol->value.payload >= object_table_size())
        symbol->value = sym_nil->value;
}
