// The laser-guided missile Hellfire: launched locked on a target or before
// lock-on, it follows the designating helicopter's laser spot, lofts above
// the target and dives on it; fired without a target it climbs toward a
// point 4000 m ahead and 560 m up until it is told one.
#include <algorithm>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "sim/heli/vrtkwpns.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/game_settings.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/weapons/guided_local.h"
#include "sim/weapons/weapons_placeholder.h"

namespace {

constexpr int32_t LOCK_CHECK_DELAY = 10;     // cs before the spot is checked
// Both limits are 16-bit angles measured from straight down: 12740 of 65536 is 70 degrees, which
// leaves 20 below the horizontal.
constexpr int32_t DIVE_ANGLE_LOCKED = 12740;  // 20 degrees below the horizontal
constexpr int32_t DIVE_ANGLE_LOAL = 8190;     // 45 degrees
constexpr int32_t LOAL_REACH = 40;            // times the 100 m nose: 4000 m
constexpr int32_t NOSE_LENGTH = 102400;

// The spot's realism: how good a designation must be never to lose it.
int32_t spot_realism() {
    switch (game_settings[GS_WEAPON_ACCURACY]) {
    case GS_FIREFORGET: return 0;
    case GS_EASY: return 400;
    default: return 800;
    }
}

void copy3(int32_t* to, const int32_t* from) { std::copy(from, from + 3, to); }

intptr_t hellfire_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return hellfire_data(id) != nullptr ? guided_flight_step(id, true) : 0;
}

// The kill is handed to class_rocket, whereas save and load go to class_guided.
intptr_t hellfire_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return hellfire_data(id) != nullptr ? class_chain_send1(class_rocket, id) : 0;
}

intptr_t hellfire_set_lock(int32_t id, intptr_t mode, intptr_t target, intptr_t, intptr_t) {
    HellfireData* data = hellfire_data(id);
    if (data == nullptr) return 0;
    // Until now aim[1] could hold the climb point's height. A nonzero value counts as chosen, so
    // without this reset the loft would keep that height instead of working one out for the new
    // target. The phase is left alone.
    if (data->mode == LOCK_AFTER_LAUNCH && mode == LOCK_ON_TARGET) data->aim[1] = 0;
    data->mode = static_cast<int32_t>(mode);
    data->guided.target = static_cast<int32_t>(target);
    return 1;
}

// The point 4000 m along the nose at 560 m over the launch height, chosen once.
void choose_loal_point(HellfireData& data) {
    const WorldData& world = data.guided.rocket.weapon.amobile.mobile.world;
    const Matrix* m = world.orientation != nullptr ? world.orientation : &world.matrix;
    // The matrix is fixed point with 4096 as 1, and its entries 6 to 8 are the nose. Pointing
    // fully along x, 4096 * 102400 >> 12 gives 102400, and 40 times that is 4096000 units, or 4000
    // m. The sums are 64-bit because they can pass the int32 range.
    data.aim[0] = guided_saturate(int64_t{world.base.x} + int64_t{LOAL_REACH} * (int64_t{m->m[6]} * NOSE_LENGTH >> 12));
    data.aim[1] = guided_saturate(int64_t{data.launch_position[1]} + LOAL_CLIMB);
    data.aim[2] = guided_saturate(int64_t{world.base.z} + int64_t{LOAL_REACH} * (int64_t{m->m[8]} * NOSE_LENGTH >> 12));
}

}  // namespace

DesignationSource designation_source = designation_time;

namespace {

// Whether the designator's laser holds the spot this frame. Only a
// player-side helicopter's designation can waver.
bool spot_held(HellfireData& data) {
    const int32_t dt = frame_delta;
    // The timer settles at or below 10 cs: a frame that would pass it is taken back off and the
    // spot is tested instead. At 4 cs a frame it goes 4, 8, then 12 and back to 8, so the third
    // frame and each later one are tested.
    data.lock_timer = guided_saturate(int64_t{data.lock_timer} + dt);
    if (data.lock_timer <= LOCK_CHECK_DELAY) return true;
    data.lock_timer = guided_saturate(int64_t{data.lock_timer} - dt);
    if (data.designator == 0 || send1(data.designator, weapon_messages.am_i_vortak) == 0) return true;
    const int32_t f = spot_realism();
    if (f == 0) return true;
    return !laser_spot_lost(designation_source(data.designator), f, next_random_value());
}

intptr_t hellfire_get_target_pos(int32_t id, intptr_t answer, intptr_t, intptr_t, intptr_t) {
    HellfireData* data = hellfire_data(id);
    auto* out = reinterpret_cast<int32_t*>(answer);
    if (data == nullptr || out == nullptr) return 0;
    const BaseData& self = data->guided.rocket.weapon.amobile.mobile.world.base;
    // set_lock changes mode but not launch_mode, so this branch serves a missile fired before
    // lock-on that is still in that mode.
    if (data->mode == LOCK_AFTER_LAUNCH && data->launch_mode == LOCK_AFTER_LAUNCH) {
        if (data->aim[1] == 0) choose_loal_point(*data);
        copy3(out, data->aim);
        return 1;
    }
    if (data->mode != LOCK_ON_TARGET) return 0;
    const BaseData* target = data->guided.target != 0 ? base_data(data->guided.target) : nullptr;
    if (target == nullptr || !spot_held(*data)) return 0;
    // The call that first sees elapsed above 1 only changes the phase and still gives no position;
    // the loft starts on the next one.
    if (data->phase == PHASE_LAUNCHED) {
        if (data->guided.elapsed > 1) data->phase = PHASE_LOFT;
        return 0;
    }
    if (data->phase == PHASE_LOFT) {
        data->aim[0] = target->x;
        data->aim[2] = target->z;
        if (data->aim[1] != 0) {
            const int64_t dx = std::llabs(int64_t{target->x} - self.x), dz = std::llabs(int64_t{target->z} - self.z);
            // Horizontal distance without a square root, the longer side plus a quarter of the
            // shorter: 4000 m and 2000 m give 4500 against a true 4472.
            const int64_t u = std::max(dx, dz) + std::min(dx, dz) / 4;
            const int32_t angle = atan2_angle(u, int64_t{self.y} - target->y);
            const int32_t dive = data->launch_mode == LOCK_ON_TARGET ? DIVE_ANGLE_LOCKED : DIVE_ANGLE_LOAL;
            // The angle shrinks as the missile closes in. From 1000 m above the target, a missile
            // launched locked on dives within about 2750 m, one fired before lock-on within about
            // 1000 m.
            if (angle < dive) data->phase = PHASE_DIVE;
        } else {
            const Vector to{guided_saturate(int64_t{target->x} - self.x), guided_saturate(int64_t{target->y} - self.y),
                            guided_saturate(int64_t{target->z} - self.z)};
            const int64_t d = approx_length_3d(to);
            const int64_t share = data->launch_mode == LOCK_ON_TARGET ? 34 : 17;
            // The share is a percentage of the distance at this moment, and the height is then
            // kept while x and z go on following the target. Launched at 100 m with 3000 m to go,
            // the loft height is 1120 m at 34 and 610 m at 17.
            data->aim[1] = guided_saturate(int64_t{data->launch_position[1]} + d * share / 100);
        }
    }
    // Kept apart from the loft branch so that the call which turns to the dive already answers
    // with the target's own position. The copy reads three values from x on, so y and z must
    // follow it in BaseData.
    if (data->phase == PHASE_DIVE) copy3(data->aim, &target->x);
    copy3(out, data->aim);
    return 1;
}

intptr_t hellfire_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const HellfireData* data = hellfire_data(id);
    if (data == nullptr || class_chain_send2(class_guided, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // hellfire_load_state reads these back by position, seven values and then the three of aim, so
    // both must change together.
    return world_printf(out, "%ld\n%ld\n%ld\n%ld\n%ld\n%ld\n%ld\n", long{data->designator}, long{data->mark},
                        long{data->reserved}, long{data->launch_time}, long{data->range}, long{data->mode},
                        long{data->phase}) &&
                   world_printf(out, "%ld %ld %ld\n", long{data->aim[0]}, long{data->aim[1]}, long{data->aim[2]})
               ? 1
               : 0;
}

intptr_t hellfire_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    HellfireData* data = hellfire_data(id);
    if (data == nullptr || class_chain_send2(class_guided, id, file) == 0) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int values[10] = {};
    // All ten are read before any is stored, so a short file leaves these fields as they were,
    // though the Guided part has already been loaded.
    for (int& value : values)
        if (!sfread_int(in, &value)) return 0;
    data->designator = values[0];
    data->mark = values[1];
    data->reserved = values[2];
    data->launch_time = values[3];
    data->range = values[4];
    data->mode = values[5];
    data->phase = values[6];
    copy3(data->aim, values + 7);
    return 1;
}

}  // namespace

HellfireData* hellfire_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_hellfire == nullptr) return nullptr;
    // The null for other classes is what lets the methods above ignore an id that is not a
    // Hellfire.
    if (record->object_class != class_hellfire && !class_is_a(record->object_class, class_hellfire)) return nullptr;
    return instance_as<HellfireData>(id);
}

bool laser_spot_lost(int32_t q, int32_t f, int32_t r) {
    if (f <= 0) return false;  // fire and forget: no spot to lose, and no modulo by 0
    // With quality 300 and realism 400, r = 750 leaves 350 and the spot is lost, while r = 1000
    // leaves 200 and it is held.
    return q < f && q < r % f;
}

int32_t launch_hellfire(int32_t firer, int32_t designator, const int32_t* position, const Matrix* matrix,
                        int32_t target, int32_t mode) {
    if (position == nullptr || matrix == nullptr || class_hellfire == nullptr ||
        weapon_row(LASER_MISSILE_ROW) == nullptr)
        return 0;
    const int32_t id = new_object(class_hellfire);
    HellfireData* data = hellfire_data(id);
    if (data == nullptr) return 0;
    GuidedData& guided = data->guided;
    guided.rocket.weapon.lifetime = HELLFIRE_GUIDANCE_TIME;
    guided.rocket.motor_time = HELLFIRE_GUIDANCE_TIME;
    guided.rocket.weapon.amobile.mobile.world.shape = find_effect_shape(HELLFIRE_SHAPE);
    data->mark = HELLFIRE_MARK;
    data->range = HELLFIRE_RANGE;
    data->launch_time = game_time;
    guided.target = target;
    data->designator = designator;
    data->mode = data->launch_mode = mode;
    data->phase = PHASE_LAUNCHED;
    guided.seeker_row = HELLFIRE_SEEKER_ROW;
    data->lock_timer = 0;
    copy3(data->launch_position, position);
    guided.elapsed = 0;
    release_weapon(&guided.rocket.weapon, firer, position, matrix, LASER_MISSILE_ROW);
    start_missile(id, guided);
    attach_object(id);
    video_record_object(id);
    announce_missile(guided);
    if (network_game_flag != 0) send2(id, weapon_messages.inform_new_object, 0);
    send1(id, world_messages.check_collide);
    return id;
}

int init_hellfire_class() {
    // class_guided must exist by now, as the parent. The numbers below count a method's arguments
    // including the id: set_lock takes id, mode and target, hence 3.
    class_hellfire = create_class(sizeof(ClassRecord), "Hellfire", sizeof(HellfireData), class_guided);
    ClassRecord* c = class_hellfire;
    declare_method(c, "update", 1, hellfire_update);
    declare_method(c, "kill", 1, hellfire_kill);
    declare_method(c, "set_lock", 3, hellfire_set_lock);
    declare_method(c, "get_target_pos", 2, hellfire_get_target_pos);
    declare_method(c, "save_state", 2, hellfire_save_state);
    declare_method(c, "load_state", 2, hellfire_load_state);
    return 1;
}
