// The shadow widget: its messages on the host class and the three modes.
#include "sim/heli/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/heli/vortak.h"
#include "sim/terrain/terrain.h"

// Gives a host object a shadow made of view elements, kept in a widget embedded in the object's
// data. setup_shadwidg adds the widget's field and messages to a class; creation, record reading
// or loading then fills in the shapes. On update_objects_shadow the global mode picks the work:
// remove the elements, lay a flat blob on the ground, or project the object's shape. The projected
// path finds the ground point, fade and tilt, rescales the instance's points, then paints and
// moves it. The widget keeps the last scale used, which the next rescale needs to recover the
// unscaled radius.
int32_t shadow_mode = SHADOW_NONE;
int32_t shadow_frame_count = 0;

namespace {

struct ShadowMessages {
    Symbol* field;
    Symbol* am_i_vortak;
};
ShadowMessages msg{};

// Called from both shadow_data and setup_shadwidg, so either may come first; a field symbol
// already set ends it at once.
void intern_messages() {
    if (msg.field != nullptr) return;
    msg = {getsym("SHADWIDG"), getsym("am_i_vortak")};
    for (const char* name :
         {"update_objects_shadow", "tidyup_shadow", "load_shadows", "save_shadows", "shadow_fd_read"})
        getsym(name);
}

constexpr uint32_t SHADOW_RENDER_FLAGS = 3u << 8;
constexpr uint8_t SHADOW_TRANSLUCENT_RED = 253;
// Two quarter turns are in use here: the rotor folding takes 16384, while the squash works in
// steps of 16380, four of which make the 65520 of FULL_TURN_WRAP.
constexpr int32_t QUARTER_TURN = 16384;
// Serves shadow_offset as a bound on distances, multiplied by 4096, rather than as an angle.
constexpr int32_t HALF_TURN_WRAP = 32760;
constexpr int32_t FULL_TURN_WRAP = 65520;

// Takes the pointer by reference so that the widget's own field becomes null. The update routines
// read a null field as no instance yet.
void drop(ViewElement*& element) {
    if (element != nullptr) remove_view_element(element);
    element = nullptr;
}

void set_unit_scale(float* scale) { scale[0] = scale[1] = scale[2] = 1.0f; }

ShapeLOD* shape_or_blob(intptr_t name) {
    const char* text = reinterpret_cast<const char*>(name);
    return get_shape(text != nullptr ? text : SHADOW_BLOB_SHAPE);
}

// A missing matrix gives heading 0.
int32_t heading_of(const Matrix* m) {
    Angles angles{};
    if (m != nullptr) angles_from_matrix(m, angles);
    return angles.heading;
}

// The shadow look for every polygon of an instance: green with the alpha
// (the vertex and line routines blacken it) and the shadow routines. The
// red byte is the view's code for a translucent polygon (mode 1): with red
// 0 the polygon would be drawn opaque, its alpha never counting, and a
// faded shadow (alpha 0 at 200 m) would still lie on the ground in black.
void paint(ViewElement* e, int32_t owner, uint8_t alpha) {
    // The old render bits are cleared first, so that none of them mixes with the shadow's.
    e->flags = (e->flags & ~ELEMENT_RENDER_BITS) | SHADOW_RENDER_FLAGS;
    e->owner = owner;
    if (e->kind != E_SHAPE || e->instance == nullptr) return;
    e->vertex_light = shadow_vertex_light;
    e->line_light = shadow_line_light;
    for (GPolygon* p = e->instance->polygons; p != nullptr; p = p->next)
        p->colour = {0, 255, SHADOW_TRANSLUCENT_RED, alpha};
}

Vector vec(int32_t x, int32_t y, int32_t z) { return {x, y, z}; }

// ---- mode 0 and mode 2

void update_none(ShadowWidgetData& w) {
    drop(w.main_instance);
    drop(w.blob_instance);
    drop(w.rotor_instance);
}

// The blob lies flat at the object's x and z, with no regard to the sun. Instances left from the
// projected mode are removed first, so the two kinds do not show together.
void update_blob(int32_t id, ShadowWidgetData& w) {
    if (w.blob_shape == nullptr) return;
    drop(w.main_instance);
    drop(w.rotor_instance);
    WorldData* o = instance_as<WorldData>(id);
    if (o == nullptr) return;
    const BaseData& at = o->base;
    w.blob_instance = update_shape_instance_own_points(w.blob_shape, vec(at.x, at.y, at.z), &w.blob_matrix,
                                                       w.blob_instance);
    if (w.blob_instance == nullptr) return;
    TerrainNormal n{};
    const int32_t g = get_terrain_height_normal(at.x, at.z, 0, &n);
    if (g == NO_HEIGHT) return;
    w.blob_matrix = identity_matrix;
    // Elements 3 to 5 are the matrix's Y axis. Putting the ground normal there skews the matrix,
    // so it is made orthonormal before the heading is applied; the blob then lies along the slope
    // and faces the way the object does.
    w.blob_matrix.m[3] = n.x, w.blob_matrix.m[4] = n.y, w.blob_matrix.m[5] = n.z;
    matrix_orthonormalise(&w.blob_matrix);
    matrix_rotate_y(&w.blob_matrix, heading_of(o->orientation));
    move_view_element(w.blob_instance, vec(at.x, g + SHADOW_LIFT, at.z), &w.blob_matrix);
}

// ---- mode 1

// The shadow matrix: the object's own, turned so that its Y axis stands on
// the ground normal; the two turns (a about Z, b about X) come back.
void tilt_to_ground(Matrix& m, const TerrainNormal& n, int32_t& a, int32_t& b) {
    // The normal is brought into the object's frame, where the turn about Z removes its x part.
    // The second angle has to be measured again after that turn, because the y part has changed. A
    // level object over flat ground has the normal at (0, 4096, 0) and gets a = b = 0; the more it
    // banks or pitches against the ground, the larger the angles that later squash the shadow.
    const Vector world{n.x, n.y, n.z};
    Vector local{};
    matrix_times_vector(world, local, &m);
    a = atan2_angle(local.x, local.y);
    matrix_rotate_z(&m, a);
    matrix_times_vector(world, local, &m);
    b = atan2_angle(int64_t{local.z}, local.y);
    matrix_rotate_x(&m, b);
}

// Expects main_matrix already tilted to the ground and alpha already set for this update, as it
// builds on both.
void rotor_shadow(int32_t id, ShadowWidgetData& w, const Vector& point, const float* work) {
    VortakData* v = vortak_data(id);
    if (v == nullptr || w.rotor_shape == nullptr) return;
    const int32_t q = fold_rotor_angle(v->main_rotor_attitude[1]);
    w.rotor_matrix = w.main_matrix;
    matrix_rotate_y(&w.rotor_matrix, q);
    // Bit 0 of broken_parts takes the rotor's shadow away.
    if ((v->broken_parts & 1) != 0) {
        drop(w.rotor_instance);
        return;
    }
    const bool fresh = w.rotor_instance == nullptr;
    ViewElement* before = w.rotor_instance;
    w.rotor_instance = update_shape_instance_own_points(w.rotor_shape, point, &w.rotor_matrix, w.rotor_instance);
    if (w.rotor_instance == nullptr) return;
    // A new or replaced instance has the shape's own points, so its recorded scale must return to
    // 1; otherwise the rescale would divide the radius by a scale that was not applied to it.
    if (fresh || w.rotor_instance != before) set_unit_scale(w.rotor_scale);
    const float X = work[0], Z = work[2];
    // The squash is measured along the body's axes while the rotor's points turn against them, so
    // the two factors are blended by the rotor angle. With X = 1, Z = 0.5 and q = 4096 the scale
    // is 0.875 along x and 0.625 along z; at q = 0 it is X and Z, at a full quarter turn they have
    // changed places.
    const float scale[3] = {(X * static_cast<float>(QUARTER_TURN - q) + Z * static_cast<float>(q)) / QUARTER_TURN,
                            1.0f,
                            (X * static_cast<float>(q) + Z * static_cast<float>(QUARTER_TURN - q)) / QUARTER_TURN};
    rescale_shadow_instance(w.rotor_instance, w.rotor_scale, scale);
    std::copy(scale, scale + 3, w.rotor_scale);
    paint(w.rotor_instance, 0, w.alpha);
    w.rotor_instance->owner = 0;
    move_view_element(w.rotor_instance, point, &w.rotor_matrix);
}

// Projects the object's shape onto the ground. The order matters: offset, ground height and
// normal, fade, tilt, then scale, as each step uses what the one before it found.
void update_projected(int32_t id, ShadowWidgetData& w) {
    const bool helicopter = send1(id, msg.am_i_vortak) != 0;
    if (w.main_shape == nullptr) return;
    drop(w.blob_instance);
    WorldData* o = instance_as<WorldData>(id);
    if (o == nullptr || o->orientation == nullptr) return;
    const BaseData& at = o->base;
    const int32_t h0 = get_terrain_height_normal(at.x, at.z, 1, nullptr);
    if (h0 == NO_HEIGHT) return;

    const Vector& s = sun_state().direction;
    const int64_t px = s.x * SHADOW_SUN_DISTANCE, py = s.y * SHADOW_SUN_DISTANCE,
                  pz = s.z * SHADOW_SUN_DISTANCE;
    const int64_t rx = at.x - px, ry = py - at.y, rz = at.z - pz;
    // The squares are summed as doubles because these distances could overflow 64-bit integers.
    // The lower bound of 1 keeps the division below from dividing by zero.
    const int64_t length = std::max<int64_t>(1, std::llround(std::sqrt(static_cast<double>(rx) * rx +
                                                                      static_cast<double>(ry) * ry +
                                                                      static_cast<double>(rz) * rz)));
    // Brings the three parts to a direction of length 4096.
    const auto d = [length](int64_t c) { return static_cast<int32_t>(c * 4096 / length); };
    int32_t t = 0, v = 0;
    const bool lit = shadow_offset(int64_t{at.y} - h0, d(rx), d(ry), d(rz), t, v);

    const int32_t sx = at.x - t, sz = at.z - v;
    // Straight up is the starting normal, in case no lookup fills one in.
    TerrainNormal n{0, 4096, 0};
    int32_t g = get_terrain_height_normal(sx, sz, 1, &n);
    // Where the terrain has no height at the shadow's point, the height and normal under the
    // object stand in, but the shadow keeps its shifted x and z.
    if (g == NO_HEIGHT) {
        g = h0;
        get_terrain_height_normal(at.x, at.z, 1, &n);
    }
    const Vector point{sx, g + SHADOW_LIFT, sz};
    const int64_t separation = std::max({std::llabs(t), std::llabs(int64_t{at.y} - g), std::llabs(v)});
    const int64_t sum = std::llabs(t) + std::llabs(int64_t{at.y} - g) + std::llabs(v);
    // Estimates the distance from object to shadow without a square root: the largest part plus a
    // quarter of the other two. For parts 3000, 4000 and 0 it gives 4000 + 3000 / 4 = 4750, where
    // the true length is 5000.
    const int64_t approx = separation + (sum - separation) / 4;
    ShadowFade fade = shadow_fade(static_cast<int32_t>(std::min<int64_t>(approx, INT32_MAX)));
    // Without a usable sun direction the shadow turns fully transparent, but its instance stays in
    // place for the next update.
    if (!lit) fade.alpha = 0;
    w.alpha = static_cast<uint8_t>(fade.alpha);

    // This normalises the object's own orientation in place; the tilt below works on a copy, so
    // the object itself is not turned.
    matrix_normalise(o->orientation);
    w.main_matrix = *o->orientation;
    int32_t a = 0, b = 0;
    tilt_to_ground(w.main_matrix, n, a, b);
    // The fade's size widens the shadow with distance, and the squash narrows x by the turn about
    // Z and z by the turn about X. Height stays at 1.
    const float work[3] = {fade.size * shadow_squash(a), 1.0f, fade.size * shadow_squash(b)};

    w.main_instance = update_shape_instance_own_points(w.main_shape, point, &w.main_matrix, w.main_instance);
    if (w.main_instance == nullptr) return;
    // In the first two frames the points keep the shape's own size, and the recorded scales are
    // set to 1 to agree with that.
    if (shadow_frame_count < 2) {
        set_unit_scale(w.main_scale);
        set_unit_scale(w.rotor_scale);
    } else {
        rescale_shadow_instance(w.main_instance, w.main_scale, work);
        if (helicopter) rotor_shadow(id, w, point, work);
        // Stored after the rescale, which still needs the previous scale as its starting value.
        std::copy(work, work + 3, w.main_scale);
    }
    paint(w.main_instance, id, w.alpha);
    move_view_element(w.main_instance, point, &w.main_matrix);
}

// ---- messages

intptr_t update_objects_shadow(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ShadowWidgetData* w = shadow_data(id);
    if (w == nullptr) return id;
    switch (shadow_mode) {
    case SHADOW_PROJECTED: update_projected(id, *w); break;
    case SHADOW_BLOB: update_blob(id, *w); break;
    // A mode other than projected or blob also ends here and removes the three instances.
    default: update_none(*w); break;
    }
    return id;
}

intptr_t shadow_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    ShadowWidgetData* w = shadow_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    // A record without the key or with an empty name returns 0 and leaves the shapes as they were.
    // The blob is the standard one here, as the record names just the main shape.
    if (w == nullptr || body == nullptr || !reader_find_key(body, ":Shadow")) return 0;
    char name[SHAPE_NAME_SIZE + 32] = {};
    reader_read_token(body, name, sizeof name);
    if (name[0] == '\0') return 0;
    w->main_shape = get_shape(name);
    w->blob_shape = get_shape(SHADOW_BLOB_SHAPE);
    return 1;
}

intptr_t new_shadow(int32_t id, intptr_t name1, intptr_t name2, intptr_t, intptr_t) {
    ShadowWidgetData* w = shadow_data(id);
    if (w == nullptr) return 0;
    w->main_shape = shape_or_blob(name1);
    w->blob_shape = shape_or_blob(name2);
    set_unit_scale(w->main_scale);
    set_unit_scale(w->rotor_scale);
    return 1;
}

intptr_t tidyup_shadow(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ShadowWidgetData* w = shadow_data(id);
    // The view elements go; the shapes and scales stay in the widget.
    if (w != nullptr) update_none(*w);
    return 1;
}

// A missing shape is written under the blob's name, so that loading has a name to look up.
const char* shape_name(const ShapeLOD* shape) { return shape != nullptr ? shape->name : SHADOW_BLOB_SHAPE; }

intptr_t save_shadows(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ShadowWidgetData* w = shadow_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (w == nullptr || out == nullptr) return 0;
    const char* main = shape_name(w->main_shape);
    const char* blob = shape_name(w->blob_shape);
    // Two names with their closing zero, three scales, the flag and a line end. The chain stops at
    // the first failed write, and load_shadows depends on this order.
    const bool ok = sfwrite_string(out, main, static_cast<int>(std::strlen(main)) + 1) != 0 &&
                    sfwrite_string(out, blob, static_cast<int>(std::strlen(blob)) + 1) != 0 &&
                    sfwrite_float(out, w->main_scale[0]) != 0 && sfwrite_float(out, w->main_scale[1]) != 0 &&
                    sfwrite_float(out, w->main_scale[2]) != 0 && sfwrite_int(out, w->saved_flag) != 0 &&
                    sfwrite_newline(out) != 0;
    return ok ? 1 : 0;
}

intptr_t load_shadows(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ShadowWidgetData* w = shadow_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (w == nullptr || in == nullptr) return 0;
    char main[SHAPE_NAME_SIZE + 32] = {}, blob[SHAPE_NAME_SIZE + 32] = {};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    int flag = 0;
    // Everything is read into locals before the widget is touched, so a short file changes
    // nothing. The scales have to be read to reach the flag behind them.
    if (!sfread_string(in, main, sizeof main) || !sfread_string(in, blob, sizeof blob) ||
        !sfread_float(in, &scale[0]) || !sfread_float(in, &scale[1]) || !sfread_float(in, &scale[2]) ||
        !sfread_int(in, &flag))
        return 0;
    for (float& f : scale)
        if (!std::isfinite(f) || f < 0.0f || f > 64.0f) f = 1.0f;
    // These instances were built from the old shapes, so they go before the shapes are replaced.
    drop(w->main_instance);
    drop(w->rotor_instance);
    w->main_shape = get_shape(main);
    w->blob_shape = get_shape(blob);
    std::copy(scale, scale + 3, w->main_scale);
    // The instances are made again, from the shape's own points.
    set_unit_scale(w->main_scale);
    set_unit_scale(w->rotor_scale);
    w->saved_flag = flag;
    return 1;
}

intptr_t set_shadow(int32_t id, intptr_t name, intptr_t, intptr_t, intptr_t) {
    ShadowWidgetData* w = shadow_data(id);
    if (w == nullptr) return 0;
    // The next projected update then builds an instance from the new shape, and the scale of 1 set
    // below matches its fresh points.
    drop(w->main_instance);
    w->main_shape = shape_or_blob(name);
    set_unit_scale(w->main_scale);
    return 1;
}

intptr_t add_rotor(int32_t id, intptr_t name, intptr_t, intptr_t, intptr_t) {
    ShadowWidgetData* w = shadow_data(id);
    if (w == nullptr) return 0;
    // A null name keeps the present rotor shape and still returns 1.
    if (name != 0) w->rotor_shape = get_shape(reinterpret_cast<const char*>(name));
    return 1;
}

intptr_t draw_shadow(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t nearest(float f) { return static_cast<int32_t>(std::lround(f)); }

}  // namespace

// The chosen setting counts only with the sun up and the sensor view off; otherwise there are no
// shadows.
int32_t shadow_mode_for(int32_t setting, int32_t sun_up, int32_t sensor_view) {
    return sun_up != 0 && sensor_view == 0 ? setting : SHADOW_NONE;
}

// The symbols must exist before the lookup. The handlers test the result for null before using it.
ShadowWidgetData* shadow_data(int32_t id) {
    intern_messages();
    return static_cast<ShadowWidgetData*>(get_field(id, msg.field));
}

void setup_shadwidg(ClassRecord* object_class, int32_t offset) {
    intern_messages();
    // A null class or a field name already taken stops the program, so the messages are declared
    // only once the widget has its place at the offset.
    if (object_class == nullptr) stop("unable to setup widget %s:%d", "Sim\\Shadwidg", __LINE__);
    if (!declare_field(object_class, "SHADWIDG", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "SHADWIDG", object_class->name,
             "Sim\\Shadwidg", __LINE__);
    declare_method(object_class, "update_objects_shadow", 1, update_objects_shadow);
    declare_method(object_class, "shadow_fd_read", 2, shadow_fd_read);
    declare_method(object_class, "new_shadow", 3, new_shadow);
    declare_method(object_class, "tidyup_shadow", 1, tidyup_shadow);
    declare_method(object_class, "load_shadows", 2, load_shadows);
    declare_method(object_class, "save_shadows", 2, save_shadows);
    declare_method(object_class, "set_shadow", 2, set_shadow);
    declare_method(object_class, "add_rotor", 2, add_rotor);
    declare_method(object_class, "draw_shadow", 1, draw_shadow);
}

ShadowFade shadow_fade(int32_t separation) {
    const int64_t d = std::max(0, separation);
    if (d >= SHADOW_FAR) return {0, 4.0f};
    // Alpha drops in two straight pieces that change slope at SHADOW_NEAR; beyond it, 163840 units
    // cost 108 steps. Multiplying before dividing keeps the fraction, and 64 bits give the product
    // room.
    const int64_t alpha = d < SHADOW_NEAR ? SHADOW_ALPHA_MAX - d * 360 / SHADOW_FAR
                                          : SHADOW_ALPHA_NEAR + (SHADOW_NEAR - d) * 108 / 163840;
    // Size grows evenly from 1 to 4, so halfway to SHADOW_FAR it is 2.5, and it meets the 4.0
    // returned from there on.
    return {static_cast<int32_t>(alpha), 1.0f + static_cast<float>(d) * 3.0f / SHADOW_FAR};
}

float shadow_squash(int32_t angle) {
    if (angle < 0) angle += FULL_TURN_WRAP;
    const float a = static_cast<float>(angle);
    if (angle < 16380) return 1.0f - a / 18200.0f;
    if (angle < 32760) return 0.1f + (a - 16380.0f) / 18200.0f;
    if (angle < 49140) return 1.0f - (a - 32760.0f) / 18200.0f;
    return 0.1f + (a - 49140.0f) / 18200.0f;
}

int32_t fold_rotor_angle(int32_t angle) {
    int32_t q = angle % 65536;
    // Folds into 0 to 16384 with both ends possible, as the q - 1 lets an exact quarter stay
    // 16384. 40000 loses two quarters and gives 7232; -20000 gains two in the loop and gives
    // 12768.
    if (q > QUARTER_TURN) q -= ((q - 1) / QUARTER_TURN) * QUARTER_TURN;
    while (q < 0) q += QUARTER_TURN;
    return q;
}

bool shadow_offset(int64_t height, int32_t dx, int32_t dy, int32_t dz, int32_t& t, int32_t& v) {
    // A level direction does not meet the ground, so there is no offset to compute; the caller
    // answers false with alpha 0.
    if (dy == 0) {
        t = v = 0;
        return false;
    }
    // 64 bits: the height times the direction overflows above about 512 m.
    const int64_t tt = height * dx / dy / 4, vv = height * dz / dy / 4;
    // The bound of 32760 * 4096 = 134184960 fits 32 bits, so a nearly level direction gives a far
    // offset rather than a wrapped one.
    t = static_cast<int32_t>(std::clamp<int64_t>(tt, -HALF_TURN_WRAP * 4096LL, HALF_TURN_WRAP * 4096LL));
    v = static_cast<int32_t>(std::clamp<int64_t>(vv, -HALF_TURN_WRAP * 4096LL, HALF_TURN_WRAP * 4096LL));
    return true;
}

// Points are computed afresh from the source shape, so rounding does not build up in them. The
// radius has no such source here: it is divided by the old scale and multiplied by the new one,
// which is why from must be the scale last applied.
void rescale_shadow_instance(ViewElement* e, const float* from, const float* to) {
    if (e == nullptr || e->kind != E_SHAPE || e->instance == nullptr || e->source == nullptr ||
        e->source->geometry == nullptr)
        return;
    const ViewShape* shape = e->source->geometry;
    ViewInstance& in = *e->instance;
    if (in.point_table != nullptr) {
        // The smaller count keeps the loop inside both the instance's table and the shape's
        // points.
        const int32_t count = std::min(in.point_count, shape->point_count);
        for (int32_t i = 0; i < count; ++i) {
            ViewPoint* p = in.point_table[i];
            if (p == nullptr) continue;
            const Vector& s = shape->points[i];
            p->local = {nearest(static_cast<float>(s.x) * to[0]), nearest(static_cast<float>(s.y) * to[1]),
                        nearest(static_cast<float>(s.z) * to[2])};
        }
    }
    // The largest axis decides, so that the sphere still covers the stretched shape: radius 200
    // with scale 2 going to 3 becomes 300. The tiny lower bound avoids dividing by zero.
    const float old_max = std::max({from[0], from[1], from[2], 1e-6f});
    const float new_max = std::max({to[0], to[1], to[2]});
    e->radius = nearest(new_max * static_cast<float>(nearest(static_cast<float>(e->radius) / old_max)));
    // The sphere's centre is the shape's: an instance's lies on the shape's
    // origin, so it scales from there rather than from last frame's value.
    e->offset = {0, 0, 0};
}

void shadow_vertex_light(ViewPoint*, const Vector&, DriverVertex* vertex) {
    // Colour goes to black whatever the light, and the alpha that paint gave the polygon is kept
    // as the fade.
    vertex->colour = {0, 0, 0, vertex->colour.alpha};
    vertex->fog = FOG_WORD_CLEAR;
}

// Both ends of a line get the same treatment as a polygon's vertex; the light direction passed in
// has no effect.
void shadow_line_light(ViewPoint* first, ViewPoint* second, const Vector& direction, DriverVertex* first_vertex,
                       DriverVertex* second_vertex) {
    shadow_vertex_light(first, direction, first_vertex);
    shadow_vertex_light(second, direction, second_vertex);
}
