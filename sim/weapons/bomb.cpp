// Bombs: free fall with a horizontal steer onto the aim point; the release
// of a stick of bombs and the bombers' release test.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/geometry.h"
#include "sim/weapons/bomb.h"

// Drops bombs whose fall gathers speed while their horizontal velocity is set anew at each step to
// bring them to an aim point. release_bombs makes the stick and gives each bomb its own aim and a
// shared flight time, and bomb_update uses that time to turn the distance left into a velocity.
// check_bomb_release tells whether a bomber is at the right distance from its target; it relies on
// bomb_fall_distance, whose table follows the same fall as bomb_update. Velocities are in world
// units per unit of frame_delta.
ClassRecord* class_bomb = nullptr;

namespace {

constexpr int FALL_ENTRIES = 256;

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Estimates a length without a square root: the longer side plus half the shorter. Sides of 300
// and 400 give 550 where the true length is 500; the excess is at most about an eighth.
int64_t horizontal(int64_t x, int64_t z) {
    const int64_t ax = std::llabs(x), az = std::llabs(z);
    return std::max(ax, az) + std::min(ax, az) / 2;
}

intptr_t bomb_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BombData* data = bomb_data(id);
    if (data == nullptr) return 0;
    const int32_t dt = frame_delta;
    WeaponData& weapon = data->weapon;
    int32_t* w = weapon_words(weapon);
    int32_t* v = w + WEAPON_VELOCITY_WORD;
    WorldData& world = weapon.amobile.mobile.world;
    BaseData& base = world.base;
    v[1] = saturate(int64_t{v[1]} - dt);
    // The time over which the rest of the way is spread. With a flight time of 100 and 40 elapsed
    // it is 80, so a bomb 8000 short in x gets a speed of 100. The floor of two frames limits a
    // step to half the distance left, so the bomb does not overshoot its aim.
    const int64_t g = std::max<int64_t>(int64_t{data->flight_time} - data->elapsed / 2, 2 * int64_t{dt});
    if (g != 0) {
        v[0] = saturate((int64_t{data->aim[0]} - base.x) / g);
        v[2] = saturate((int64_t{data->aim[2]} - base.z) / g);
    }
    if (world.orientation == nullptr) world.orientation = &world.matrix;
    // Speed and attitude are refreshed only when the low four bits of the id and the frame counter
    // agree, which staggers bombs with different ids: id 21 takes its turn when the counter modulo
    // 16 is 5. Velocity and position change at every update.
    if (((static_cast<uint32_t>(id) ^ static_cast<uint32_t>(weapon_frame_counter())) & 15u) == 0) {
        w[WEAPON_SPEED_WORD] = saturate(view_approx_length(v[0], v[1], v[2]));
        if (w[WEAPON_SPEED_WORD] != 0) aim_along(world.matrix, v);
    }
    for (int i = 0; i < 3; ++i) {
        // The old place is stored before the move, axis by axis. The indexing needs x, y and z to
        // lie next to each other in base.
        weapon.amobile.last_position[i] = (&base.x)[i];
        (&base.x)[i] = saturate((&base.x)[i] + int64_t{v[i]} * dt);
    }
    if (world.instance != nullptr) move_view_element(world.instance, Vector{base.x, base.y, base.z}, world.orientation);
    weapon.lifetime = saturate(int64_t{weapon.lifetime} - dt);
    if (weapon.lifetime < 0) send1(id, weapon_messages.timed_out);
    data->elapsed = saturate(int64_t{data->elapsed} + dt);
    return id;
}

intptr_t bomb_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return bomb_data(id) != nullptr ? weapon_kill(id, 0, 0, 0, 0) : 0;
}

intptr_t bomb_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    BombData* data = bomb_data(id);
    if (data == nullptr || class_chain_send2(class_weapon, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    return world_printf(out, "%ld %ld %ld\n%ld\n%ld\n", long{data->aim[0]}, long{data->aim[1]}, long{data->aim[2]},
                        long{data->elapsed}, long{data->flight_time})
               ? 1
               : 0;
}

intptr_t bomb_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    BombData* data = bomb_data(id);
    if (data == nullptr || class_chain_send2(class_weapon, id, file) == 0) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int values[5] = {};
    for (int& value : values)
        if (!sfread_int(in, &value)) return 0;
    for (int i = 0; i < 3; ++i) data->aim[i] = values[i];
    data->elapsed = values[3];
    data->flight_time = values[4];
    return 1;
}

// One step of the one-sided spread: 0 .. spread - 1, 0 for no spread.
int32_t spread_step(int32_t spread) {
    // Drawn even when there is no spread, so each bomb takes two values from the random sequence
    // whatever the spread is.
    const int32_t r = next_random_value();
    return spread > 0 ? r % spread : 0;
}

}  // namespace

BombData* bomb_data(int32_t id) {
    BombData* data = instance_as<BombData>(id);
    const ObjectRecord* record = object_record(id);
    return data != nullptr && record != nullptr && class_bomb != nullptr && record->object_class == class_bomb
               ? data
               : nullptr;
}

int init_bomb_class() {
    class_bomb = create_class(sizeof(ClassRecord), "Bomb", sizeof(BombData), class_weapon);
    declare_method(class_bomb, "update", 1, bomb_update);
    declare_method(class_bomb, "kill", 1, bomb_kill);
    declare_method(class_bomb, "load_state", 2, bomb_load_state);
    declare_method(class_bomb, "save_state", 2, bomb_save_state);
    return 1;
}

int32_t release_bombs(int32_t firer, const int32_t* position, const int32_t* target, int32_t spread, int32_t count,
                      int32_t index) {
    if (position == nullptr || target == nullptr || count <= 0 || weapon_row(index) == nullptr || class_bomb == nullptr)
        return 0;
    int64_t flight = BOMB_DEFAULT_FLIGHT;
    if (const MobileData* bomber = mobile_data(firer)) {
        const int32_t* v = bomber->words + MOBILE_VELOCITY_WORD;
        const int64_t speed = std::max<int64_t>(horizontal(v[0], v[2]), BOMB_MIN_SPEED);
        // The time to cover the distance at the bomber's present speed: 64000 at a speed of 400
        // gives 160. A bomb thus sets off at about the bomber's own horizontal speed. The floor on
        // the speed also keeps the divisor from being 0.
        flight = horizontal(int64_t{target[0]} - position[0], int64_t{target[2]} - position[2]) / speed;
    }
    for (int32_t n = 0; n < count; ++n) {
        const int32_t id = new_object(class_bomb);
        BombData* data = bomb_data(id);
        // With no object free the stick ends early, and the result is the number of bombs already
        // released.
        if (data == nullptr) return n;
        WorldData& world = data->weapon.amobile.mobile.world;
        world.shape = find_effect_shape(BOMB_SHAPE);
        release_weapon(&data->weapon, firer, position, &identity_matrix, index);
        set_object_extents(id);
        attach_object(id);
        video_record_object(id);
        data->aim[0] = saturate(int64_t{target[0]} + spread_step(spread));
        data->aim[1] = target[1];
        data->aim[2] = saturate(int64_t{target[2]} + spread_step(spread));
        data->flight_time = saturate(flight);
        send1(id, world_messages.check_collide);
    }
    return count;
}

int32_t bomb_fall_distance(int32_t height, int32_t speed) {
    static const std::array<int64_t, FALL_ENTRIES> fall = [] {
        std::array<int64_t, FALL_ENTRIES> t{};
        // The fall after i + 1 steps of 8 time units, when each step first adds 8 to the speed and
        // then moves: 64, 192, 384, 640 and so on.
        for (int i = 0; i < FALL_ENTRIES; ++i) t[static_cast<size_t>(i)] = 32LL * (i + 1) * (i + 2);
        return t;
    }();
    // Finds the last entry not above the height. A height of 500 lies between 384 and 640, so lo
    // is 2 and a speed of 100 gives 2 * 100 * 8 = 1600. Heights below 192, negative ones included,
    // give 0, and lo goes no higher than 254.
    int lo = 0, hi = FALL_ENTRIES - 1;
    while (lo + 1 < hi) {
        const int mid = (lo + hi) / 2;
        if (height < fall[static_cast<size_t>(mid)])
            hi = mid;
        else
            lo = mid;
    }
    return saturate(int64_t{lo} * speed * 8);
}

int32_t check_bomb_release(int32_t bomber, const int32_t* target, int32_t tolerance) {
    const MobileData* data = mobile_data(bomber);
    if (data == nullptr || target == nullptr) return 0;
    const BaseData& base = data->world.base;
    const int64_t d = horizontal(int64_t{target[0]} - base.x, int64_t{target[2]} - base.z);
    const int32_t* v = data->words + MOBILE_VELOCITY_WORD;
    const int64_t speed = horizontal(v[0], v[2]);
    if (speed == 0) return 0;  // standing still: no bombing run
    const int64_t f = bomb_fall_distance(saturate(int64_t{base.y} - target[1]), saturate(speed));
    // The right moment is at half the fall distance. For a fall distance of 1600 and a target 850
    // away the error is 50; with a tolerance of 100 and a speed of 100 the result is 800 / 100 =
    // 8. A result of 0 means no release.
    const int64_t e = d - f / 2;
    if (std::llabs(e) >= tolerance) return 0;
    return saturate(f / 2 / speed);
}
