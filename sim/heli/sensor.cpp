// Class Sensor: the helicopter's nose turret, its view, zoom and damage.
#include "sim/heli/sensor.h"

#include <algorithm>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/vortak_placeholder.h"

// Keeps a turret object fixed to the helicopter whose id it holds and turns that object into the
// 3D viewpoint. special_update copies the owner's position and matrix, adds the mounting offset
// and the two clamped angles, and leaves the result in the sensor's own world data. update_viewpos
// then reads that data, so it needs special_update to have run first. Damage records pushed in by
// update_sensor_damage drive recalc_damage, which sets the global picture flag and failure timer.
// Those globals and the zoom delay are single values shared by whatever sensors exist.
ClassRecord* class_sensor = nullptr;
int32_t sensor_picture_flag = 1;
int32_t sensor_failure_timer = -1;
int32_t sensor_display_dead = 0;
int32_t sensor_last_zoom_time = 0;
int32_t thermal_display_levels[2] = {0, 0};

namespace {

constexpr int32_t THERMAL_LEVEL_LOW = 112;
constexpr int32_t THERMAL_LEVEL_HIGH = 144;

SensorData* data_of(int32_t id) { return sensor_data(id); }

// An object without an orientation pointer is read through the matrix stored in its own data.
const Matrix* matrix_of(const WorldData& w) { return w.orientation != nullptr ? w.orientation : &w.matrix; }

// The sensor of the player's helicopter when there is one, else `sensor`.
const SensorData* asked_sensor(int32_t sensor) {
    // The player's helicopter wins over the argument. If it exists but its sensor id finds
    // nothing, the answer is null, with no fall back to the sensor asked for.
    if (const int32_t player = player_helicopter())
        if (const VortakData* v = vortak_data(player)) return sensor_data(v->sensor);
    return sensor_data(sensor);
}

// ---- handlers

intptr_t sensor_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    SensorData* s = data_of(id);
    const VortakData* owner = s != nullptr ? vortak_data(s->owner) : nullptr;
    if (owner == nullptr) return 0;
    const WorldData& heli = owner->amobile.mobile.world;
    const Vector mount{SENSOR_MOUNT[0], SENSOR_MOUNT[1], SENSOR_MOUNT[2]};
    Vector turned{};
    // The mount is given in the helicopter's frame, so it is turned by the helicopter's matrix
    // before being added to its world position.
    vector_times_matrix(mount, turned, matrix_of(heli));
    s->eye[0] = heli.base.x + turned.x, s->eye[1] = heli.base.y + turned.y, s->eye[2] = heli.base.z + turned.z;
    // The limits apply to the sensor's copies; the angles held by the helicopter stay as they
    // were.
    s->elevation = std::clamp(owner->sensor_elevation, SENSOR_ELEVATION_MIN, SENSOR_ELEVATION_MAX);
    s->azimuth = std::clamp(owner->sensor_azimuth, -SENSOR_AZIMUTH_LIMIT, SENSOR_AZIMUTH_LIMIT);
    s->roll = 0;
    WorldData& w = s->amobile.mobile.world;
    // Start from a fresh copy of the helicopter's matrix, or the turns would pile up from call to
    // call. Elevation goes before azimuth, and swapping them would give a different view.
    w.matrix = *matrix_of(heli);
    matrix_rotate_x(&w.matrix, s->elevation);
    matrix_rotate_y(&w.matrix, s->azimuth);
    w.orientation = &w.matrix;
    w.base.x = s->eye[0], w.base.y = s->eye[1], w.base.z = s->eye[2];
    return id;
}

intptr_t sensor_cycle(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    SensorData* s = data_of(id);
    if (s == nullptr) return 0;
    s->view = s->view != 0 ? 0 : 1;
    if (s->view != 0) {
        thermal_display_levels[0] = THERMAL_LEVEL_LOW;
        thermal_display_levels[1] = THERMAL_LEVEL_HIGH;
    }
    ir_view = s->view;
    // The zoom falls back to 1 whether the display is being switched on or off.
    s->zoom = 1;
    return id;
}

intptr_t sensor_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    // The parent class's part comes first in the file, then owner and view; sensor_load_state
    // reads them back in this order.
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    const SensorData* s = data_of(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (s == nullptr || out == nullptr) return 0;
    return world_printf(out, "%ld\n%ld\n", long{s->owner}, long{s->view}) != 0 ? id : 0;
}

intptr_t sensor_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    SensorData* s = data_of(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (s == nullptr || in == nullptr) return 0;
    int owner = 0, view = 0;
    // Both numbers are read into locals first, so a short file leaves owner and view unchanged,
    // although the parent's part has been loaded by then.
    if (!sfread_int(in, &owner) || !sfread_int(in, &view)) return 0;
    s->owner = owner;
    s->view = view != 0 ? 1 : 0;
    return id;
}

intptr_t sensor_update_damage(int32_t id, intptr_t record, intptr_t slot, intptr_t, intptr_t) {
    SensorData* s = data_of(id);
    const auto* r = reinterpret_cast<const VortakComponentRecord*>(record);
    if (s == nullptr || r == nullptr || slot < 0 || slot > 1) return 0;
    // The record is copied whole, so the sender's record need not outlive the call.
    s->damage[slot] = *r;
    return id;
}

intptr_t sensor_update_viewpos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    SensorData* s = data_of(id);
    if (s == nullptr || s->view == 0) return 0;
    // Zoom steps 1 to 32 become view zooms of 2 to 64.
    set_view_zoom(2.0f * static_cast<float>(s->zoom));
    WorldData& w = s->amobile.mobile.world;
    move_viewer(Vector{w.base.x, w.base.y, w.base.z}, &w.matrix);
    ir_view = 1;
    return id;
}

// A destroyed sensor runs the failure timer and, once the view window has
// collapsed its picture, blanks it; a damaged one flickers, deciding every
// 100 ms whether the picture shows.
intptr_t sensor_recalc_damage(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    SensorData* s = data_of(id);
    if (s == nullptr) return 0;
    // The picture shows unless this call decides otherwise, so a 0 set below lasts until the next
    // call.
    sensor_picture_flag = 1;
    const VortakComponentRecord& d = s->damage[0];
    if (d.level >= 4) {
        // The first call after destruction turns -1 into 0 and later calls add the frame time:
        // with 40 ms frames the timer runs 0, 40, 80.
        sensor_failure_timer = sensor_failure_timer < 0 ? 0 : sensor_failure_timer + frame_ms;
        if (sensor_display_dead != 0 && s->view != 0) sensor_picture_flag = 0;
    } else if (d.level >= 1 && (s->view != 0 || cockpit_panel_shown != 0)) {
        s->flicker_time += frame_ms;
        // With 40 ms frames the sum goes 40, 80, 120, so the third call decides, and the 20 ms
        // left over are dropped by the reset to 0.
        if (s->flicker_time > SENSOR_FLICKER_WINDOW) {
            // The fewer points on the record, the likelier the picture shows: 5 points give (25 -
            // 5) * 4 = 80 percent, 20 points give 20.
            const int64_t chance = (int64_t{25} - d.points) * 4;
            sensor_picture_flag = random_percent() < chance ? 1 : 0;
            s->flicker_time = 0;
        }
    }
    return id;
}

intptr_t sensor_follow_target(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

intptr_t sensor_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    // Cleared after the parent's create has run, so the flag ends up off whatever that step set.
    if (WorldData* w = world_data(id)) w->base.flags &= ~OBJ_WANTS_UPDATES;
    return id;
}

}  // namespace

SensorData* sensor_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // The class is checked before the cast, so the id of another kind of object gives null, as
    // does a call before init_sensor_class.
    if (record == nullptr || class_sensor == nullptr || !class_is_a(record->object_class, class_sensor)) return nullptr;
    return static_cast<SensorData*>(object_data(id));
}

int32_t new_sensor(int32_t owner) {
    if (class_sensor == nullptr) return 0;
    const int32_t id = new_object(class_sensor);
    SensorData* s = sensor_data(id);
    if (s == nullptr) return 0;
    WorldData& w = s->amobile.mobile.world;
    w.matrix = identity_matrix;
    w.orientation = &w.matrix;
    w.shape = nullptr;
    s->owner = owner;
    s->view = 0;
    s->zoom = 1;
    s->flicker_time = s->spare = 0;
    // Attached last, once owner, view, zoom and matrix hold their starting values.
    attach_object(id);
    return id;
}

int32_t get_sensor_view(int32_t sensor) {
    const SensorData* s = asked_sensor(sensor);
    return s != nullptr ? s->view : 0;
}

int32_t get_sensor_zoom(int32_t sensor) {
    const SensorData* s = asked_sensor(sensor);
    return s != nullptr ? s->zoom : 1;
}

int32_t zoom_sensor(int32_t sensor, int32_t direction) {
    // This works on the sensor given, unlike the two getters above, which prefer the player's.
    SensorData* s = sensor_data(sensor);
    if (s == nullptr || game_time < sensor_last_zoom_time) return 1;
    if (direction != 0 && s->zoom < SENSOR_ZOOM_MAX) s->zoom *= 2;
    if (direction == 0 && s->zoom > 1) s->zoom /= 2;
    // Holds the time the next step is allowed: a step at 1000 stores 1025, so 1024 is refused and
    // 1025 accepted. A request at either end of the zoom range restarts the wait too.
    sensor_last_zoom_time = game_time + SENSOR_ZOOM_DELAY;
    return 1;
}

void reset_sensor_failure() {
    // The damage record is left alone; while its level is still 4 or more, the next recalc_damage
    // starts the timer again at 0.
    sensor_failure_timer = -1;
    sensor_display_dead = 0;
}

int init_sensor_class() {
    class_sensor = create_class(sizeof(ClassRecord), "Sensor", sizeof(SensorData), class_a_mobile);
    ClassRecord* c = class_sensor;
    if (c == nullptr) stop("no superclass");
    // The number counts the arguments with the object id included: update_sensor_damage takes id,
    // record and slot, hence 3.
    declare_method(c, "special_update", 1, sensor_special_update);
    declare_method(c, "cycle_sensors_symbol", 1, sensor_cycle);
    declare_method(c, "load_state", 2, sensor_load_state);
    declare_method(c, "save_state", 2, sensor_save_state);
    declare_method(c, "update_sensor_damage", 3, sensor_update_damage);
    declare_method(c, "update_viewpos", 1, sensor_update_viewpos);
    declare_method(c, "recalc_damage", 1, sensor_recalc_damage);
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "sensor_follow_target", 3, sensor_follow_target);
    declare_method(c, "create", 1, sensor_create);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}
