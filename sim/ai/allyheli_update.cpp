// The allied helicopter's frame and its modes: standing by, flying to the
// route point (at half speed with a helicopter on the cable), keeping the
// formation and landing.
#include <algorithm>
#include <cstdlib>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/allyheli_local.h"
#include "sim/objects/emitters.h"
#include "sim/terrain/terrain.h"

namespace {

constexpr int32_t LAND_NEAR = 102400;  // 100 m in x and z: the facing point moves on
constexpr int32_t LAND_OVER = 5120;    // 5 m in x and z: the descent
constexpr int32_t MOST_DESCENT = 7168;  // a frame's order sinks at most 7 m

Symbol* sym(const char* name) { return getsym(name); }

// The order's destination at its flight height.
void order_point(const AiOrders& o, int32_t* to) { to[0] = o.dest[0], to[1] = o.height, to[2] = o.dest[2]; }

int32_t stand_by_priority(int32_t, const AiParams*, const AiOrders*) { return 100; }
int32_t fly_to_priority(int32_t, const AiParams* p, const AiOrders* o) {
    return o->kind == AI_ORDER_ROUTE && p->leader ? 1000 : 500;
}
int32_t formation_priority(int32_t, const AiParams* p, const AiOrders* o) {
    return o->kind != AI_ORDER_ROUTE || p->leader ? 500 : 1000;
}
int32_t land_priority(int32_t, const AiParams*, const AiOrders* o) { return o->kind == AI_ORDER_LAND ? 1000 : 500; }

intptr_t stand_by_perform(int32_t id) { return send1(id, sym("flier_idle")); }

intptr_t fly_to_perform(int32_t id) {
    const AllyheliData* a = allyheli_data(id);
    if (a == nullptr) return 0;
    const AiOrders& o = a->ai.orders;
    AiHeliSteer s;
    s.has_dest = s.has_face = true;
    order_point(o, s.dest);
    order_point(o, s.face);
    s.speed = o.speed;
    // A carrier with a helicopter on the cable flies at half speed.
    if (send1(allyheli_commander(), sym("get_carrier_id")) == id) s.speed /= 2;
    return aiheli_fly(id, s);
}

intptr_t formation_perform(int32_t id) {
    const AllyheliData* a = allyheli_data(id);
    if (a == nullptr) return 0;
    AiHeliSteer s;
    aiheli_formation_steer(a->amobile.mobile.world.base, a->ai.orders, a->ai.orders.reference, s);
    return aiheli_fly(id, s);
}

intptr_t land_perform(int32_t id) {
    const AllyheliData* a = allyheli_data(id);
    if (a == nullptr) return 0;
    const AiOrders& o = a->ai.orders;
    const BaseData& at = a->amobile.mobile.world.base;
    AiHeliSteer s;
    s.has_dest = s.has_face = true;
    order_point(o, s.dest);
    order_point(o, s.face);
    const int64_t dx = std::llabs(int64_t{at.x} - o.dest[0]), dz = std::llabs(int64_t{at.z} - o.dest[2]);
    if (dx < LAND_NEAR && dz < LAND_NEAR) s.face[2] = static_cast<int32_t>(std::min<int64_t>(int64_t{s.face[2]} + LAND_NEAR, INT32_MAX));
    if (dx < LAND_OVER && dz < LAND_OVER) {
        const int32_t above = static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.y} - a->crew.ground_height, INT32_MIN, INT32_MAX));
        s.dest[1] = std::max(0, above - std::min(above / 2, MOST_DESCENT));
        s.climb = 0;
    }
    s.speed = o.speed;
    return aiheli_fly(id, s);
}

}  // namespace

const AiModeEntry allyheli_modes[AI_MODES] = {
    {stand_by_priority, nullptr, stand_by_perform, nullptr, 10240, 1000},    // STAND_BY
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // TAKE_OFF
    {fly_to_priority, nullptr, fly_to_perform, nullptr, 10240, 1000},        // FLY_TO
    {formation_priority, nullptr, formation_perform, nullptr, 10240, 1000},  // FOLLOW_FORMATION
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // NORMAL_BYPASS
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // SUPPRESS_BYPASS
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // AVOID_MISSILE
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // WAIT
    {land_priority, nullptr, land_perform, nullptr, 10240, 1000},            // LAND
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // FREE_FIGHT
};

intptr_t allyheli_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AllyheliData* a = allyheli_data(id);
    if (a == nullptr) stop("unsafe data at %s:%d\n", __FILE__, __LINE__);
    if (a->amobile.ghost) return 0;  // a ghost moves by its owner's letters only
    BaseData& at = a->amobile.mobile.world.base;
    const int32_t ground = get_terrain_height(at.x, at.z);
    a->crew.ground_height = ground == NO_HEIGHT ? 0 : ground;
    const int32_t boss = allyheli_commander();
    if (a->crew.dying) {
        if (send1(id, sym("dying_routine")) != 0) {
            send1(id, sym("kill"));
            return id;
        }
    } else if (a->crew.downed) {
        // On the ground until the cable holds it; its engines are off.
        if (send1(boss, sym("is_cable_attached")) == 0) at.y = a->crew.ground_height;
        free_object_sound(a->body.rotor_sound);
        a->body.rotor_sound = nullptr;
    } else {
        send1(id, sym("do_ai"));
        aiheli_engine_sound(id, a->body, at);
    }
    send2(boss, sym("update_allyheli_info"), id);
    aiheli_move_element(a->body, a->amobile.mobile.world);
    if (((id ^ clock_frames) & 15) == 0) send1(id, sym("terr_block_update"));
    send1(id, sym("update_amobile"));
    send1(id, sym("update_objects_shadow"));
    return id;
}
