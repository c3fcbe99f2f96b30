// The enemy helicopter's frame: its group's route, the target choice, the
// AI records it fills, its modes' scores and steering, and the attack run.
#include <algorithm>
#include <cstdlib>

#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/eniheli_local.h"
#include "sim/ai/los.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/vortak.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/terrain/terrain.h"

namespace {

constexpr int32_t BLIND_PRIORITY = 0;

Symbol* sym(const char* name) { return getsym(name); }

BaseData& at_of(EniheliData& e) { return e.amobile.mobile.world.base; }
const BaseData& at_of(const EniheliData& e) { return e.amobile.mobile.world.base; }

// Asks the live Threater object whether this helicopter's guidance can find the object;
// eniheli_choose_target takes 0 as not detected.
int32_t detect_distance(int32_t id, const EniheliData& e, int32_t object) {
    return static_cast<int32_t>(send5(live_object("Threater"), sym("can_scan_threat"), id, object, e.guidance, 1));
}

// An unlimited slot is armed whatever its ammunition count says.
bool slot_armed(const EniheliSlot& s) { return s.system >= 0 && (s.unlimited || s.ammunition > 0); }

// Works in steps of 128 units to match min_squared and max_squared, and ignores height. For 1000 m
// along x: 1024000 >> 7 = 8000, squared 64000000.
int64_t squared_xz(const BaseData& a, const BaseData& b) {
    const int64_t dx = (int64_t{b.x} - a.x) >> 7, dz = (int64_t{b.z} - a.z) >> 7;
    return dx * dx + dz * dz;
}

using Steer = AiHeliSteer;

intptr_t fly(int32_t id, const Steer& s) { return aiheli_fly(id, s); }

void set_point(int32_t* to, int32_t x, int32_t y, int32_t z) { to[0] = x, to[1] = y, to[2] = z; }

// The formation slot of a member and its facing point (false without a formation).
bool formation_steer(const EniheliData& e, const AiOrders& o, Steer& s) {
    // The clamp keeps the index valid for an ungrouped helicopter, whose -1 becomes group 0.
    const EniheliGroup& g = eniheli_group(std::clamp(e.group, 0, ENIHELI_GROUPS - 1));
    return aiheli_formation_steer(at_of(e), o, g.reference.leader, s);
}

// Flies to the ordered point while facing it. The height comes from o.height because the middle
// value of o.dest is filled with 0.
Steer route_steer(const AiOrders& o, int32_t speed, int32_t weave) {
    Steer s;
    s.has_dest = s.has_face = true;
    set_point(s.dest, o.dest[0], o.height, o.dest[2]);
    set_point(s.face, o.dest[0], o.height, o.dest[2]);
    s.speed = speed;
    s.weave = weave;
    return s;
}

// Object 0 means no target and is sorted out before the message is sent.
bool common_target(int32_t target) { return target != 0 && send1(target, sym("is_common")) != 0; }

int32_t engage_order(const AiParams& p, const AiOrders& o) {
    // One order for each of the five target classes; the clamp keeps an odd class inside the
    // array.
    return o.engagement[std::clamp(p.target_class, 0, 4)];
}

// ---- priorities

int32_t fly_to_priority(int32_t, const AiParams* params, const AiOrders* orders) {
    const AiParams& p = *params;
    const AiOrders& o = *orders;
    return o.kind == 0 && p.leader ? 1000 : 500;
}
int32_t formation_priority(int32_t, const AiParams* params, const AiOrders* orders) {
    const AiParams& p = *params;
    const AiOrders& o = *orders;
    return o.kind != 0 || p.leader ? 500 : 1000;
}
// 1300 beats flying the route or the formation but yields to a fight at 1500 and to missile
// avoidance at 1600.
int32_t suppress_priority(int32_t id, const AiParams* params, const AiOrders* orders) {
    const AiParams& p = *params;
    const AiOrders& o = *orders;
    const EniheliData* e = eniheli_data(id);
    if (e == nullptr || e->blind) return BLIND_PRIORITY;
    return common_target(p.target) && engage_order(p, o) >= ENGAGE_SUPPRESS ? 1300 : 0;
}
int32_t avoid_priority(int32_t id, const AiParams* params, const AiOrders* orders) {
    const AiParams& p = *params;
    (void)orders;
    const EniheliData* e = eniheli_data(id);
    if (e == nullptr || e->blind || p.incoming_missile == 0) return 0;
    const BaseData* m = base_data(p.incoming_missile);
    const AMobileData* mm = amobile_data(p.incoming_missile);
    if (m == nullptr) return 0;
    const BaseData& at = at_of(*e);
    const int32_t distance = approx_length_3d({m->x - at.x, m->y - at.y, m->z - at.z});
    const int32_t speed = mm != nullptr ? approx_length_3d({mm->mobile.words[MOBILE_VELOCITY_WORD],
                                                             mm->mobile.words[MOBILE_VELOCITY_WORD + 1],
                                                             mm->mobile.words[MOBILE_VELOCITY_WORD + 2]})
                                        : 0;
    // Also keeps the division below from dividing by zero.
    if (speed == 0) return 0;  // never arrives
    // Time to impact against a limit that shrinks with skill: 400 at skill 0, 300 at 50 and 200 at
    // 100. At skill 100, a distance of 100000 and a speed of 600 give 166, so the helicopter
    // evades.
    return distance / speed < (100 - p.skill) * 200 / 100 + 200 ? 1600 : 0;
}
// Needs a target, a full engage order and at least one armed slot. With both slots empty it scores
// 0, and suppression can still win.
int32_t fight_priority(int32_t id, const AiParams* params, const AiOrders* orders) {
    const AiParams& p = *params;
    const AiOrders& o = *orders;
    const EniheliData* e = eniheli_data(id);
    if (e == nullptr || e->blind || !common_target(p.target)) return 0;
    if (!slot_armed(e->slot[0]) && !slot_armed(e->slot[1])) return 0;
    return engage_order(p, o) == ENGAGE_ENGAGE ? 1500 : 0;
}

// ---- performs

intptr_t fly_to_perform(int32_t id) {
    const EniheliData* e = eniheli_data(id);
    return e != nullptr ? fly(id, route_steer(e->ai.orders, e->ai.orders.speed, 0)) : 0;
}

intptr_t formation_perform(int32_t id) {
    const EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    Steer s;
    formation_steer(*e, e->ai.orders, s);
    return fly(id, s);
}

// The slot chosen for a shot at the target, or -1.
int32_t fire_slot(const EniheliData& e, int64_t squared) {
    const EniheliSlot& missile = e.slot[1];
    if (slot_armed(missile) && squared > missile.min_squared && squared < missile.max_squared) return 1;
    return 0;
}

// Weaves along the way it would fly anyway, as leader or follower, and shoots when it can. It does
// not turn off towards the target.
intptr_t suppress_perform(int32_t id) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    const AiOrders& o = e->ai.orders;
    const EniheliGroup* g = e->group >= 0 ? &eniheli_group(e->group) : nullptr;
    Steer s;
    if (e->ai.params.leader && g != nullptr) {
        s = route_steer(o, o.speed, 1);
    } else if (formation_steer(*e, o, s)) {
        s.weave = 1;
    } else {
        // Holds its own position; the speed given is the type's own.
        const BaseData& at = at_of(*e);
        s.has_dest = s.has_face = true;
        set_point(s.dest, at.x, o.height, at.z);
        set_point(s.face, at.x, o.height, at.z);
        s.weave = 1;
    }
    const intptr_t answer = fly(id, s);
    // The target may have gone since it was chosen, so its base data is looked up again before the
    // shot.
    const BaseData* target = base_data(e->target);
    if (target != nullptr) eniheli_fire(id, *e, fire_slot(*e, squared_xz(at_of(*e), *target)), e->target);
    return answer;
}

// Runs the way the missile is flying, at the ordered height. Without a missile the default
// steering is used.
intptr_t avoid_perform(int32_t id) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    Steer s;
    if (const AMobileData* m = amobile_data(e->missile); m != nullptr) {
        const BaseData& at = at_of(*e);
        // A missile velocity of 300 puts the destination 300000 units, about 293 m, further along.
        // The sum is made in 64 bits and clamped before it is stored.
        const int64_t x = int64_t{at.x} + int64_t{m->mobile.words[MOBILE_VELOCITY_WORD]} * 1000;
        const int64_t z = int64_t{at.z} + int64_t{m->mobile.words[MOBILE_VELOCITY_WORD + 2]} * 1000;
        s.has_dest = s.has_face = true;
        set_point(s.dest, static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), e->ai.orders.height,
                  static_cast<int32_t>(std::clamp<int64_t>(z, INT32_MIN, INT32_MAX)));
        std::copy(s.dest, s.dest + 3, s.face);
        s.weave = 1;
    }
    return fly(id, s);
}

// Outside the chosen slot's range band it only flies to a stand-off point; inside the band it
// holds its place, faces the target and fires.
intptr_t fight_perform(int32_t id) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    const BaseData* target = base_data(e->target);
    if (target == nullptr) return fly(id, Steer{});
    BaseData& at = at_of(*e);
    const int64_t squared = squared_xz(at, *target);
    const int32_t slot = eniheli_attack_slot(*e, squared);
    const EniheliSlot& s = e->slot[slot];
    // A tenth of the band is used as a margin, so the helicopter aims for a place inside the band
    // and not on its edge. With 500 m to 3000 m the margin is 250 m: too close leads to 750 m, too
    // far to 2750 m.
    const int64_t spread = (int64_t{s.max_range} - s.min_range) / 10;
    Steer steer;
    int64_t stand_off = -1;
    bool stand = true;
    if (squared < s.min_squared)
        stand_off = (s.min_range + spread) >> 10;
    else if (squared > s.max_squared)
        stand_off = (s.max_range - spread) >> 10;
    else
        stand = false;
    if (stand) {
        // Horizontal direction from the target to the helicopter, so the stand-off point lies on
        // the helicopter's own side and it need not cross over the target.
        Vector away{at.x - target->x, 0, at.z - target->z};
        vector_normalise(away);
        // The stand-off is in metres and the direction has length 4096: 750 m straight along x
        // gives 4096 * 750 * 1024 / 4096 = 768000 units from the target.
        const int64_t x = int64_t{target->x} + int64_t{away.x} * stand_off * 1024 / 4096;
        const int64_t z = int64_t{target->z} + int64_t{away.z} * stand_off * 1024 / 4096;
        steer.has_dest = steer.has_face = true;
        set_point(steer.dest, static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), e->ai.orders.height,
                  static_cast<int32_t>(std::clamp<int64_t>(z, INT32_MIN, INT32_MAX)));
        std::copy(steer.dest, steer.dest + 3, steer.face);
        return fly(id, steer);
    }
    // In range: hold here, face the target, keep it in sight.
    const int32_t above_ground = at.y - e->ground;
    int32_t height = e->ai.orders.height;
    // A higher target: climb level with it. The heights given to the steering count from the
    // ground, so with ground 1000 and a target at 31720 the result is 30720.
    if (at.y < target->y) {
        height = target->y - at.y + above_ground;
    } else if (!terrain_line_of_sight({at.x, at.y, at.z}, {target->x, target->y, target->z})) {
        // The ground hides the target, so climb 10 m above the present height: from 20480 to
        // 30720. This repeats each time until the view is free.
        height = above_ground + ENIHELI_BLOCKED_RAISE;
    }
    steer.has_dest = steer.has_face = true;
    set_point(steer.dest, at.x, height, at.z);
    set_point(steer.face, target->x, target->y, target->z);
    steer.aim = 1;
    const intptr_t answer = fly(id, steer);
    eniheli_fire(id, *e, slot, e->target);
    return answer;
}

}  // namespace

// Indexed by AiMode, so the rows must stay in the order of the enum. A mode without a priority
// function scores 0 and is not chosen by score.
const AiModeEntry eniheli_modes[AI_MODES] = {
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // STAND_BY
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // TAKE_OFF
    {fly_to_priority, nullptr, fly_to_perform, nullptr, 10240, 1000},        // FLY_TO
    {formation_priority, nullptr, formation_perform, nullptr, 10240, 1000},  // FOLLOW_FORMATION
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // NORMAL_BYPASS
    {suppress_priority, nullptr, suppress_perform, nullptr, 10240, 1000},    // SUPPRESS_BYPASS
    {avoid_priority, nullptr, avoid_perform, nullptr, 10240, 1000},          // AVOID_MISSILE
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // WAIT
    {nullptr, nullptr, nullptr, nullptr, 10240, 1000},                       // LAND
    {fight_priority, nullptr, fight_perform, nullptr, 10240, 1000},          // FREE_FIGHT
};

// Both limits are exclusive. Slot 0 is the fallback and is not tested for ammunition here.
int32_t eniheli_attack_slot(const EniheliData& e, int64_t squared) {
    const EniheliSlot& missile = e.slot[1];
    return slot_armed(missile) && squared > missile.min_squared && squared < missile.max_squared ? 1 : 0;
}

// Fires at most one shot and answers how many were fired. The minimum range is not tested here, so
// callers pick the slot by distance first.
int32_t eniheli_fire(int32_t id, EniheliData& e, int32_t slot, int32_t target) {
    if (slot < 0 || slot >= ENIHELI_SLOTS) return 0;
    EniheliSlot& s = e.slot[slot];
    const GrWeaponSystem* system = gr_weapon_system(s.system);
    const BaseData* t = base_data(target);
    if (!slot_armed(s) || system == nullptr || t == nullptr) return 0;
    int32_t aim[3] = {};
    int32_t flight_time = 0;
    aim_gr_weapon(id, target, system->muzzle_speed, system->aim_at_ground, aim, &flight_time);
    const BaseData& at = at_of(e);
    const bool in_cone = in_view_cone({at.x, at.y, at.z}, {t->x, t->y, t->z}, e.amobile.mobile.world.orientation,
                                      ENIHELI_FIRE_CONE, s.max_range) != 0;
    // The order matters: the timers are asked, with the frame's time, only while the target is
    // inside the cone and the maximum range.
    if (!in_cone || !gr_weapon_ready(&s.timers, frame_delta)) return 0;
    int32_t missile = 0;
    fire_gr_weapon(&s.timers, s.system, id, target, aim, &missile, 0, e.guidance);
    if (!s.unlimited) --s.ammunition;
    return 1;
}

// The shift keeps the approximation's sums small; the price is a result in steps of 128 units, an
// eighth of a metre.
int32_t eniheli_route_distance(const BaseData& at, const EniheliAcp& point) {
    const Vector offset{(point.x - at.x) >> 7, 0, (point.z - at.z) >> 7};
    return approx_distance_xz(offset) << 7;
}

// Any member's first call starts the route; after that only the member in place 0 moves it on, so
// the wait is not counted down several times a frame.
void eniheli_route_step(int32_t id, EniheliData& e, int32_t cs) {
    if (e.group < 0 || e.group >= ENIHELI_GROUPS) return;
    EniheliGroup& g = eniheli_group(e.group);
    if (g.current < 0) {
        if (g.route.empty()) stop("No acps for eniheli group %d", e.group);
        g.current = 0;
        g.wait_timer = g.route[0].wait;
        return;
    }
    if (g.member_count == 0 || g.members[0] != id) return;
    e.route_distance = eniheli_route_distance(at_of(e), g.route[static_cast<size_t>(g.current)]);
    // The wait runs only near the point, so time spent on the way does not shorten it.
    if (e.route_distance >= ENIHELI_ROUTE_NEAR) return;
    g.wait_timer -= cs;
    // The timer must fall below 0: a wait of 500 with steps of 4 ends on the 126th step. At the
    // last point the index stays, and the group remains there.
    if (g.wait_timer < 0 && g.current + 1 < static_cast<int32_t>(g.route.size())) {
        ++g.current;
        g.wait_timer = g.route[static_cast<size_t>(g.current)].wait;
    }
}

// The attacker counts in the shared list tell the helicopters how many are on each target, so each
// change of target must lower one count and raise another.
void eniheli_choose_target(EniheliData& e, const std::function<int32_t(int32_t)>& detect) {
    std::vector<EniheliTarget>& list = eniheli_targets();
    e.previous_target = e.target;
    int32_t current = eniheli_target_entry(e.target);
    // A target no longer detected gives back its attacker count. One that has left the list has no
    // count to give back.
    if (current >= 0 && detect(e.target) == 0) {
        --list[static_cast<size_t>(current)].attackers;
        current = -1;
    }
    const int32_t best = choose_eniheli_target(list, detect);
    int32_t chosen = current;
    if (current >= 0 && best >= 0 && best != current) {
        EniheliTarget& c = list[static_cast<size_t>(current)];
        EniheliTarget& b = list[static_cast<size_t>(best)];
        // With different priorities, the better entry is taken if its priority is not 0. With
        // equal ones, the switch must leave the old target at least as many attackers as the new:
        // 3 against 1 becomes 2 and 2, but 2 against 1 stays, which prevents swapping to and fro.
        const bool take = b.priority != c.priority ? b.priority != 0 : c.attackers - 1 >= b.attackers + 1;
        if (take) {
            ++b.attackers;
            --c.attackers;
            chosen = best;
        }
    } else if (current < 0 && best >= 0) {
        ++list[static_cast<size_t>(best)].attackers;
        chosen = best;
    }
    // The object is stored and not its list index, which is looked up again at the next choice.
    e.target = chosen >= 0 ? list[static_cast<size_t>(chosen)].object : 0;
    if (e.target != 0 && e.target != e.previous_target) debug_trace("ENIHELI", "engages target=%d", e.target);
}

void eniheli_fill_params_and_orders(int32_t id, EniheliData& e, AiParams& p, AiOrders& o) {
    const BaseData& at = at_of(e);
    p.threat_pressure = 0;
    // At this skill avoid_priority uses its shortest limit, 200.
    p.skill = 100;
    p.height = at.y - e.ground;
    p.target = e.target;
    p.target_class = e.target != 0 ? THREAT : NO_SIGNIF;
    p.previous_target = e.previous_target;
    p.previous_class = e.previous_target != 0 ? THREAT : NO_SIGNIF;
    p.incoming_missile = e.missile;
    o.kind = 0;
    const EniheliGroup* g = e.group >= 0 && e.group < ENIHELI_GROUPS ? &eniheli_group(e.group) : nullptr;
    int32_t member = -1;
    if (g != nullptr)
        for (int32_t i = 0; i < g->member_count; ++i)
            if (g->members[static_cast<size_t>(i)] == id) member = i;
    // Not in a group, or its route not begun: hover over the present place at 25 m, free to
    // engage.
    if (member < 0 || g->current < 0) {
        set_point(o.dest, at.x, 0, at.z);
        o.height = ENIHELI_FREE_HEIGHT;
        o.speed = ENIHELI_FREE_SPEED;
        o.formation = 0;
        std::fill(o.engagement, o.engagement + 5, ENGAGE_ENGAGE);
        return;
    }
    const EniheliAcp& point = g->route[static_cast<size_t>(g->current)];
    p.leader = member == 0 ? 1 : 0;
    set_point(o.dest, point.x, 0, point.z);
    o.height = point.height;
    o.speed = point.speed;
    o.formation = member == 0 ? 0 : 1;
    // Followers get the trail point, its velocity and heading, and their own place; the leader
    // steers by the route point alone.
    if (member != 0) {
        std::copy(g->reference.trail, g->reference.trail + 3, o.reference);
        std::copy(g->reference.velocity, g->reference.velocity + 3, o.reference_velocity);
        o.heading = g->reference.heading;
        const auto& slot = g->formation[static_cast<size_t>(member)];
        std::copy(slot.begin(), slot.end(), o.slot);
    }
    // The point's attack mode decides for all five classes. With OFF, fight_priority gives 0 and
    // suppression is the most that is done to a target.
    std::fill(o.engagement, o.engagement + 5, point.attack ? ENGAGE_ENGAGE : ENGAGE_SUPPRESS);
}

// An answer of 0 tells the asker that nothing was filled in.
intptr_t eniheli_get_ai_params_and_orders(int32_t id, intptr_t params, intptr_t orders, intptr_t, intptr_t) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) stop("unsafe data at %s:%d\n", __FILE__, __LINE__);
    auto* p = reinterpret_cast<AiParams*>(params);
    auto* o = reinterpret_cast<AiOrders*>(orders);
    if (p == nullptr || o == nullptr) return 0;
    eniheli_fill_params_and_orders(id, *e, *p, *o);
    return 1;
}

intptr_t eniheli_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) stop("unsafe data at %s:%d\n", __FILE__, __LINE__);
    if (e->amobile.ghost) return 0;  // a ghost moves by its owner's letters only
    // Comes before the trail point and the AI, so that both work with the route point of this
    // frame.
    eniheli_route_step(id, *e, frame_delta);
    if (e->group >= 0) {
        EniheliGroup& g = eniheli_group(e->group);
        // The leader alone drags the trail point; the followers read it from the group.
        if (g.member_count > 0 && g.members[0] == id) update_formation_reference(id, g.reference);
    }
    eniheli_choose_target(*e, [id, e](int32_t object) { return detect_distance(id, *e, object); });
    BaseData& at = at_of(*e);
    const int32_t ground = get_terrain_height(at.x, at.z);
    // Ground height feeds the AI heights and the water clip, so a place without terrain counts as
    // height 0.
    e->ground = ground == NO_HEIGHT ? 0 : ground;
    // Forgets a missile that no longer exists, before avoid_priority looks at it.
    if (e->missile != 0 && object_record(e->missile) == nullptr) e->missile = 0;
    if (e->dying) {
        // While dying, this message takes the place of the AI; a nonzero answer means the fall is
        // over and the helicopter is removed.
        if (send1(id, sym("dying_routine")) != 0) send1(id, sym("kill"));
    } else {
        send1(id, sym("do_ai"));
        aiheli_engine_sound(id, e->body, at);
    }
    // After the AI step, so the drawn element gets the position reached in this frame.
    aiheli_move_element(e->body, e->amobile.mobile.world);
    // True when the low four bits of id and frame count agree: id 5 updates on frames 5, 21, 37.
    // This spreads the work of many helicopters over 16 frames.
    if (((id ^ clock_frames) & 15) == 0) send1(id, sym("terr_block_update"));
    send1(id, sym("update_objects_shadow"));
    return id;
}
