// The classes Shell and Rocket: launching, the rocket's millisecond flight
// model, its per-frame update with exhaust and trail, the burst with its
// submunitions, its state text and the missile camera.
#include "sim/weapons/rocket.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/rocket_local.h"
#include "sim/weapons/sm_trail.h"
#include "sim/weapons/vk_light.h"

namespace {

constexpr float BURST_SIZE = 6.0f;
constexpr int32_t BURST_FRAME_TIME = 4;
constexpr int32_t BURST_FLASH_HEIGHT = 30720;  // 30 m over the burst
constexpr int32_t BURST_FLASH_SIZE = 10;
constexpr int32_t BURST_SPREAD[3] = {200, 200, 120};
constexpr int32_t DEFAULT_SPREAD[3] = {50, 50, 100};
constexpr int32_t SUBMUNITION_TIME_BASE = 1000;
constexpr int32_t TRAIL_EARLY_MS = 50;

// Flight sums run in 64 bits. A result outside the 32-bit range sticks at the limit instead of
// wrapping to the far side of the world.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

WorldData& world_of(RocketData& r) { return r.weapon.amobile.mobile.world; }
// Velocity in whole units per millisecond, kept in the weapon's own words. The flight model works
// on `fine_velocity`, 1024 times finer, and `rocket_update` copies it back here.
int32_t* coarse_velocity(RocketData& r) { return weapon_words(r.weapon) + WEAPON_VELOCITY_WORD; }

// Terrain under a point without the ground shapes; NO_HEIGHT outside.
int64_t ground_at(int64_t x, int64_t z) {
    return get_terrain_height_normal(saturate(x), saturate(z), 0, nullptr);
}

// The (x, y, z) of the thrust: ROCKET_THRUST along the nose.
void thrust_of(const Matrix& m, int64_t a[3]) {
    // Matrix entries 6 to 8 are the nose direction with 4096 standing for 1, hence the shift by
    // 12. A nose of (0, 0, 4096) gives a thrust of (0, 0, 1000).
    for (int i = 0; i < 3; ++i) a[i] = (int64_t{m.m[static_cast<size_t>(6 + i)]} * ROCKET_THRUST) >> 12;
}

// The forward (z) component of a world vector in the rocket's frame.
int64_t forward_of(const Matrix& m, const int64_t v[3]) {
    return (v[0] * m.m[6] + v[1] * m.m[7] + v[2] * m.m[8]) >> 12;
}

// Clamped to the ground crossing between start and end, with H the ground
// at the start and G at the end.
void back_to_crossing(const int64_t start[3], int64_t end[3], int64_t h, int64_t g) {
    // `above` is the height over the ground at the start and `g - end[1]` the depth under it at
    // the end, so `above / k` is the part of the step flown before the crossing. Starting 2000
    // over and ending 6000 under gives 2000 / 8000, a quarter of the step.
    const int64_t above = start[1] - h;
    const int64_t k = above + (g - end[1]);
    // No fraction can be formed from a zero divisor, so only the height is put on the ground.
    if (k == 0) {
        end[1] = g;
        return;
    }
    // Dividing by 128 first keeps the products small, at the price of a result in steps of 128
    // units. A move of 12800 with the quarter above becomes 100 * 2000 / 8000 = 25, then 3200.
    for (int i = 0; i < 3; ++i) end[i] = start[i] + (end[i] - start[i]) / 128 * above / k * 128;
}

// True when the step crossed the plane through the aim point across the
// nose; `end` is then put on that plane.
bool onto_aim_plane(const RocketData& r, const Matrix& m, const int64_t start[3], int64_t end[3]) {
    int64_t a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        // `a` and `b` lead from each end of the step to the aim point, in 128-unit steps; their
        // difference is the step itself.
        a[i] = (int64_t{r.aim[i]} - start[i]) / 128;
        b[i] = (int64_t{r.aim[i]} - end[i]) / 128;
    }
    const int64_t az = forward_of(m, a), bz = forward_of(m, b);
    // The aim point must lie ahead at the start and behind at the end. A rocket already past it,
    // or not yet there, keeps its end point.
    if (!(az > 0 && bz < 0)) return false;
    // With the plane 30 ahead at the start and 10 behind at the end, the fraction is 30 / 40, so
    // the rocket stops three quarters of the way along the step.
    for (int i = 0; i < 3; ++i) end[i] = start[i] + (a[i] - b[i]) * az / (az - bz) * 128;
    return true;
}

void motor_phase(RocketData& r, const Matrix& m, int64_t p[3], int64_t v[3], int32_t& t) {
    if (r.motor_time == 0 || t == 0) return;
    // Burns for the shorter of the remaining motor time and the step, and takes that off both.
    // With 20 ms of motor left in a 50 ms step, 20 ms burn here and `coast_phase` gets the other
    // 30.
    const int64_t b = std::min(r.motor_time, t);
    r.motor_time -= static_cast<int32_t>(b);
    t -= static_cast<int32_t>(b);
    int64_t a[3];
    thrust_of(m, a);
    for (int i = 0; i < 3; ++i) {
        // The position must be advanced before the velocity, since the formula takes the speed at
        // the start of the burn. Gravity plays no part while the motor runs. A full 500 ms burn
        // along an axis adds 500000 to the fine velocity, about 488 units per ms.
        p[i] += (b * v[i] + (b * b / 2) * a[i]) / 1024;
        v[i] += b * a[i];
    }
}

void coast_phase(int64_t p[3], int64_t v[3], int32_t t) {
    while (t > 0) {
        // Long times are cut into pieces: 1200 ms runs as 500, 500 and 200. Each piece starts from
        // the vertical speed the last one left.
        const int64_t s = std::min(t, ROCKET_COAST_STEP);
        t -= static_cast<int32_t>(s);
        p[0] += (s * v[0]) / 1024;
        // Only the vertical axis accelerates; there is no drag, so x and z keep their speed. A 500
        // ms piece falls 1250000 / 1024 = 1220 units more than straight flight and takes 5000 off
        // the vertical fine velocity.
        p[1] += (s * v[1] - (s * s / 2) * ROCKET_COAST_GRAVITY) / 1024;
        p[2] += (s * v[2]) / 1024;
        v[1] -= ROCKET_COAST_GRAVITY * s;
    }
}

intptr_t rocket_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    if (r == nullptr) return 0;
    WorldData& world = world_of(*r);
    const int32_t dt = frame_ms;
    // Must precede the flight step, which overwrites the position.
    for (int i = 0; i < 3; ++i) r->weapon.amobile.last_position[i] = (&world.base.x)[i];
    const int32_t result = rocket_flight_step(*r, dt);
    if (world.orientation == nullptr) world.orientation = &world.matrix;
    const int32_t* v = coarse_velocity(*r);
    // The nose holds its launch direction under thrust and follows the path only once the motor is
    // out. The coarse velocity is still the previous frame's here, as it is refreshed further
    // down. A zero velocity has no direction, so the matrix is then left alone.
    if (r->motor_time == 0 && (v[0] != 0 || v[1] != 0 || v[2] != 0)) aim_along(world.matrix, v);
    if (world.instance != nullptr) move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
    const int32_t here[3] = {world.base.x, world.base.y, world.base.z};
    // The age is taken before this frame is deducted from the lifetime, so the first update counts
    // as 0 ms after launch.
    spawn_trail_puffs(here, r->launch_point,
                      rocket_trail_width(saturate(int64_t{r->launch_lifetime} - r->weapon.lifetime),
                                         get_effects_detail(), is_software_renderer()));
    // Flight goes on only if the step did not stop at ground or aim plane and the lifetime covers
    // the whole frame. A lifetime equal to `dt` drops to 0 and the rocket ends at the next frame
    // of nonzero length.
    if (result != 0 && r->weapon.lifetime >= dt) {
        r->weapon.lifetime -= dt;
        int32_t* coarse = coarse_velocity(*r);
        for (int i = 0; i < 3; ++i) coarse[i] = r->fine_velocity[i] / 1024;
        // Times 10 turns units per millisecond into units per centisecond: the launch speed of 50
        // matches `ROCKET_SPEED_FIELD`, 500.
        weapon_words(r->weapon)[WEAPON_SPEED_WORD] =
            saturate(view_approx_length(coarse[0], coarse[1], coarse[2]) * 10);
    } else {
        send1(id, world_messages.kill);
    }
    return id;
}

void drop_exhaust(RocketData& r) {
    if (r.exhaust_element != nullptr) remove_view_element(r.exhaust_element);
    // The cleared pointer lets kill and destroy both come through here without removing the
    // element twice.
    r.exhaust_element = nullptr;
}

// The missile camera hands the view back to the player's helicopter.
void release_view(int32_t id) {
    if (viewer_object() != id) return;
    if (const int32_t player = player_helicopter()) send1(player, getsym("become_viewer"));
}

intptr_t rocket_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    if (r == nullptr) return 0;
    WorldData& world = world_of(*r);
    // A rocket already marked as dying stops here, so a repeated kill sets off no second burst.
    if ((world.base.flags & OBJ_DYING) != 0) return 0;
    // Both fields must be nonzero, so row 0 cannot serve as a load. The shells take over the
    // rocket's firer and start from its present position.
    if (r->submunition_count != 0 && r->submunition_index != 0)
        release_submunitions(id, r->submunition_index, BURST_SPREAD, r->submunition_count, r->weapon.firer);
    const int32_t at[3] = {world.base.x, world.base.y, world.base.z};
    const float size = BURST_SIZE;
    new_explosion(at, nullptr, &size, EXPLOSION_LARGE, BURST_FRAME_TIME, 1);
    play_object_sound(0, effect_samples.explode[random_int(3)], 0, sfx_master_volume, 4, at);
    add_flash_light(Vector{at[0], saturate(int64_t{at[1]} + BURST_FLASH_HEIGHT), at[2]}, BURST_FLASH_SIZE);
    drop_exhaust(*r);
    release_view(id);
    return weapon_kill(id, 0, 0, 0, 0);
}

intptr_t rocket_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Also covers a rocket destroyed without a kill: its exhaust goes and the view returns to the
    // player before the Shell chain takes over.
    if (RocketData* r = rocket_data(id)) drop_exhaust(*r);
    release_view(id);
    return class_chain_send1(class_shell, id);
}

// The exhaust sprite's points: the shape's, x and y times the factor, z flat.
void scale_exhaust(ViewElement* element, float factor) {
    if (element == nullptr || element->instance == nullptr || element->source == nullptr) return;
    const ViewShape* shape = element->source->geometry;
    ViewInstance* instance = element->instance;
    if (shape == nullptr || instance->point_table == nullptr) return;
    // The smaller count bounds the loop, so neither point table is read past its end.
    const int32_t n = std::min(shape->point_count, instance->point_count);
    for (int32_t i = 0; i < n; ++i) {
        ViewPoint* point = instance->point_table[i];
        if (point == nullptr) continue;
        // Scaled from the shape's original points, not from the instance's last ones; otherwise
        // the random factors would multiply up from frame to frame.
        point->local.x = static_cast<int32_t>(static_cast<float>(shape->points[i].x) * factor);
        point->local.y = static_cast<int32_t>(static_cast<float>(shape->points[i].y) * factor);
        point->local.z = 0;
    }
}

void draw_exhaust(int32_t id, RocketData& r) {
    WorldData& world = world_of(r);
    ShapeLOD* shape = find_effect_shape(ROCKET_EXHAUST_SHAPE);
    if (shape == nullptr) return;
    face_camera(r.exhaust_matrix);
    const Matrix& m = world.orientation != nullptr ? *world.orientation : world.matrix;
    // The offset is negative, so the point lies behind the rocket: a nose of (0, 0, 4096) gives
    // (0, 0, -2500).
    const Vector behind{saturate((int64_t{m.m[6]} * ROCKET_EXHAUST_OFFSET) >> 12),
                        saturate((int64_t{m.m[7]} * ROCKET_EXHAUST_OFFSET) >> 12),
                        saturate((int64_t{m.m[8]} * ROCKET_EXHAUST_OFFSET) >> 12)};
    const Vector at{saturate(int64_t{world.base.x} + behind.x), saturate(int64_t{world.base.y} + behind.y),
                    saturate(int64_t{world.base.z} + behind.z)};
    // The element is handed back in each time and the result kept. `scale_exhaust` rewrites its
    // points, so the instance needs points of its own.
    r.exhaust_element = update_shape_instance_own_points(shape, at, &r.exhaust_matrix, r.exhaust_element);
    if (r.exhaust_element == nullptr) return;
    r.exhaust_element->owner = id;
    // Only the low byte of the flags is replaced; the higher bits survive.
    r.exhaust_element->flags = (r.exhaust_element->flags & ~0xFFu) | WEAPON_SELF_LIT_FLAGS;
    // A new factor at each draw makes the glow flicker; 1000 gives the shape's own size before
    // `exhaust_scale` is applied.
    const float factor = static_cast<float>(random_int(2001)) / 1000.0f;
    scale_exhaust(r.exhaust_element, factor * r.exhaust_scale);
    move_view_element(r.exhaust_element, at, &r.exhaust_matrix);
}

intptr_t rocket_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    if (r == nullptr) return 0;
    world_draw_shape(id);
    if (r->exhaust_flag != 0) draw_exhaust(id, *r);
    return 0;
}

intptr_t rocket_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    // The inherited state goes first. `rocket_load_state` reads in the same order, so a field
    // added to one must be added to the other at the same place.
    if (r == nullptr || class_chain_send2(class_shell, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    return world_printf(out, "%ld\n%ld\n%ld\n", long{r->motor_time}, long{r->submunition_count},
                        long{r->submunition_index})
               ? 1
               : 0;
}

intptr_t rocket_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    if (r == nullptr || class_chain_send2(class_shell, id, file) == 0) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int values[3] = {};
    // All three numbers are read before one is stored, so a file that ends early leaves these
    // rocket fields untouched.
    for (int& value : values)
        if (!sfread_int(in, &value)) return 0;
    // The motor never runs longer than a launch gives it.
    r->motor_time = std::clamp(values[0], 0, ROCKET_MOTOR_MS);
    r->submunition_count = std::max(values[1], 0);
    r->submunition_index = values[2];
    // A row missing from the weapon table clears the whole load, and the rocket then bursts
    // without submunitions.
    if (weapon_row(r->submunition_index) == nullptr) r->submunition_count = r->submunition_index = 0;
    return 1;
}

intptr_t rocket_update_viewpos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    if (r == nullptr) return 0;
    WorldData& world = world_of(*r);
    // Works on a copy, so turning the camera along the flight path does not turn the rocket
    // itself.
    Matrix view = world.matrix;
    aim_along(view, r->fine_velocity);
    move_viewer(Vector{world.base.x, world.base.y, world.base.z}, &view);
    return id;
}

intptr_t rocket_become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (rocket_data(id) == nullptr) return 0;
    set_viewer_object(id);
    return id;
}

intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

intptr_t shell_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return weapon_kill(id, 0, 0, 0, 0); }

// Step 2 of a launch: along the nose at the launch speed.
void start_flight(RocketData& r, const int32_t* position, const Matrix& m) {
    // Position and velocity are set from the arguments, not added to, so
    // `launch_submunition_rocket` can run this a second time. The rocket starts one millisecond of
    // travel, 50 units, ahead of the given point.
    WorldData& world = world_of(r);
    int32_t* v = coarse_velocity(r);
    for (int i = 0; i < 3; ++i) v[i] = saturate((int64_t{m.m[static_cast<size_t>(6 + i)]} * ROCKET_LAUNCH_SPEED) >> 12);
    weapon_words(r.weapon)[WEAPON_SPEED_WORD] = ROCKET_SPEED_FIELD;
    for (int i = 0; i < 3; ++i) {
        (&world.base.x)[i] = saturate(int64_t{position[i]} + v[i]);
        r.fine_velocity[i] = saturate(int64_t{v[i]} * 1024);
    }
    // The lifetime must be final by now, since the trail takes the rocket's age as the difference
    // from this value.
    r.launch_lifetime = r.weapon.lifetime;
}

}  // namespace

RocketData* rocket_data(int32_t id) {
    RocketData* data = instance_as<RocketData>(id);
    const ObjectRecord* record = object_record(id);
    if (data == nullptr || record == nullptr || class_rocket == nullptr) return nullptr;
    // Objects of other classes give null, because their instance data need not have the
    // `RocketData` layout. The handlers rely on this check before touching a field.
    return record->object_class == class_rocket || class_is_a(record->object_class, class_rocket) ? data : nullptr;
}

int32_t rocket_trail_width(int32_t elapsed, int32_t effects_detail, int software) {
    // Higher detail means narrower puffs, and software rendering doubles the width. In hardware,
    // level 1 gives 5120 in the first 50 ms and 11264 later; level 5 gives 1024 and 3072.
    const int32_t level = std::clamp(effects_detail, 1, 5);
    if (elapsed < TRAIL_EARLY_MS) return (6 - level) * (software != 0 ? 2048 : 1024);
    return software != 0 ? 26624 - 4096 * level : 13312 - 2048 * level;
}

int32_t rocket_flight_step(RocketData& r, int32_t ms) {
    WorldData& world = world_of(r);
    const Matrix& m = world.orientation != nullptr ? *world.orientation : world.matrix;
    const int64_t start[3] = {world.base.x, world.base.y, world.base.z};
    int64_t p[3] = {start[0], start[1], start[2]};
    int64_t v[3] = {r.fine_velocity[0], r.fine_velocity[1], r.fine_velocity[2]};
    // A negative time counts as zero, so the rocket never flies backwards.
    int32_t t = std::max(ms, 0);
    motor_phase(r, m, p, v, t);
    coast_phase(p, v, t);
    const int64_t g = ground_at(p[0], p[2]);
    bool stopped = false;
    // The sign is that of the vertical speed after the step. A climbing rocket ignores the aim
    // plane, flies on where there is no terrain, and is not pulled back to the surface when it
    // stops.
    if (v[1] >= 0) {
        stopped = g != NO_HEIGHT && p[1] < g - ROCKET_GROUND_TOLERANCE;
    } else if (g == NO_HEIGHT) {
        // A descending rocket outside the terrain has no ground left to hit, so it ends here.
        stopped = true;
    } else {
        if (r.aim[0] != ROCKET_NO_AIM || r.aim[1] != ROCKET_NO_AIM || r.aim[2] != ROCKET_NO_AIM)
            stopped = onto_aim_plane(r, m, start, p);
        // The end point may be up to 5120 units, 5 m, under the ground before it counts as an
        // impact.
        if (p[1] < g - ROCKET_GROUND_TOLERANCE) {
            const int64_t h = ground_at(start[0], start[2]);
            // Without terrain under the start, the ground height at the end serves for both.
            back_to_crossing(start, p, h == NO_HEIGHT ? g : h, g);
            stopped = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        (&world.base.x)[i] = saturate(p[i]);
        r.fine_velocity[i] = saturate(v[i]);
    }
    return stopped ? 0 : ROCKET_FLYING;
}

int32_t launch_rocket(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index,
                      const int32_t* aim) {
    // Everything is checked before the object is created, so a refused launch leaves nothing to
    // undo.
    if (position == nullptr || matrix == nullptr || class_rocket == nullptr || weapon_row(index) == nullptr) return 0;
    const int32_t id = new_object(class_rocket);
    RocketData* r = rocket_data(id);
    if (r == nullptr) return 0;
    r->motor_time = ROCKET_MOTOR_MS;
    WorldData& world = world_of(*r);
    world.shape = find_effect_shape(ROCKET_SHAPE);
    set_object_extents(id);
    // Must come before `start_flight`, which records the lifetime as the launch lifetime.
    release_weapon(&r->weapon, firer, position, matrix, index);
    start_flight(*r, position, *matrix);
    for (int i = 0; i < 3; ++i) {
        r->aim[i] = aim != nullptr ? aim[i] : ROCKET_NO_AIM;
        r->launch_point[i] = position[i];
    }
    r->exhaust_scale = 1.0f;
    r->exhaust_flag = 1;
    r->exhaust_matrix = identity_matrix;
    video_record_object(id);
    // Attached only once flight data, aim and exhaust are filled in; the messages that follow
    // concern a complete rocket.
    attach_object(id);
    if (firer != 0) send2(firer, weapon_messages.do_self_lit, 0);
    if (network_game_flag != 0) send2(id, weapon_messages.inform_new_object, 0);
    send1(id, world_messages.check_collide);
    return id;
}

int32_t launch_submunition_rocket(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index,
                                  int32_t time, const int32_t* aim) {
    const int32_t id = launch_rocket(firer, position, matrix, index, aim);
    RocketData* r = rocket_data(id);
    // A failed launch passes its 0 on to the caller.
    if (r == nullptr) return id;
    WorldData& world = world_of(*r);
    world.shape = find_effect_shape(SUBMUNITION_ROCKET_SHAPE);
    r->submunition_count = ROCKET_SUBMUNITIONS;
    r->submunition_index = ROCKET_SUBMUNITION_ROW;
    // Replaces the lifetime of the ordinary launch: a `time` of 200 gives 12000 ms. The flight is
    // then started again so that the launch lifetime agrees. When the time runs out,
    // `rocket_update` sends the kill that releases the load.
    r->weapon.lifetime = saturate((int64_t{time} + SUBMUNITION_TIME_BASE) * 10);
    start_flight(*r, position, *matrix);
    return id;
}

int32_t release_submunitions(int32_t object, int32_t index, const int32_t* spread, int32_t count, int32_t firer) {
    const BaseData* base = base_data(object);
    if (base == nullptr || class_shell == nullptr || weapon_row(index) == nullptr) return 0;
    const int32_t* s = spread != nullptr ? spread : DEFAULT_SPREAD;
    const int32_t at[3] = {base->x, base->y, base->z};
    int32_t made = 0;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t id = new_object(class_shell);
        WeaponData* shell = weapon_instance(id);
        // A shell that cannot be made is skipped and not counted, so the result may be below
        // `count`.
        if (shell == nullptr) continue;
        shell->amobile.mobile.world.shape = find_effect_shape(SUBMUNITION_SHAPE);
        int32_t* v = weapon_words(*shell) + WEAPON_VELOCITY_WORD;
        // Subtracting a random part of twice the spread scatters x and z to both sides of zero: a
        // spread of 200 gives roughly -200 to 200. The vertical speed is not subtracted, so shells
        // do not start downwards.
        v[0] = saturate(int64_t{s[0]} - random_int(saturate(2 * int64_t{s[0]})));
        v[1] = random_int(s[1]);
        v[2] = saturate(int64_t{s[2]} - random_int(saturate(2 * int64_t{s[2]})));
        init_weapon(shell, firer, at, index);
        attach_object(id);
        video_record_object(id);
        ++made;
    }
    return made;
}

int init_shell_class() {
    // Must run before `init_rocket_class`, which uses this class as the parent.
    class_shell = create_class(sizeof(ClassRecord), "Shell", sizeof(WeaponData), class_weapon);
    // State text: the Weapon's handlers, inherited.
    declare_method(class_shell, "kill", 1, shell_kill);
    return class_shell != nullptr ? 1 : 0;
}

int init_rocket_class() {
    // `RocketData` begins with its `WeaponData`, so inherited weapon code finds its fields at the
    // same place in a rocket.
    class_rocket = create_class(sizeof(ClassRecord), "Rocket", sizeof(RocketData), class_shell);
    ClassRecord* c = class_rocket;
    // The number matches the form of send: 1 for messages sent with `send1`, 2 for those that
    // carry an argument through `send2`.
    declare_method(c, "kill", 1, rocket_kill);
    declare_method(c, "update", 1, rocket_update);
    declare_method(c, "save_state", 2, rocket_save_state);
    declare_method(c, "load_state", 2, rocket_load_state);
    declare_method(c, "draw", 1, rocket_draw);
    declare_method(c, "destroy", 1, rocket_destroy);
    declare_method(c, "update_ghost", 1, rocket_update_ghost);
    declare_method(c, "inform_new_object", 2, rocket_inform_new_object);
    declare_method(c, "kill_ghost", 1, rocket_kill_ghost);
    declare_method(c, "update_viewpos", 1, rocket_update_viewpos);
    declare_method(c, "is_rocket", 1, answer_one);
    declare_method(c, "become_viewer", 1, rocket_become_viewer);
    return 1;
}
