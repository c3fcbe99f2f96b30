// The armed vehicle's fight: target checks, the weapon choice, turret and
// barrel slewing, the engagement cycle and rescans; artillery fire of a
// vehicle and of an artillery unit; the parts following their host.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world.h"
#include "sim/ai/grall_local.h"
#include "sim/ai/grunit_local.h"
#include "sim/ai/sarge.h"
#include "sim/common/geometry.h"
#include "sim/common/text_helpers.h"
#include "sim/objects/common.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/guidance.h"
#include "sim/weapons/weapon_hits.h"

namespace {

// Lower than a score of zero, so a system with no expected damage can still be picked when nothing
// in range scores higher.
constexpr int32_t NO_CHOICE = -5000;
// Clears the low seven bits, so a distance of 1000 counts as 896 and only steps of 128 matter to
// the weapon choice.
constexpr int32_t COARSE = ~int32_t{127};

int32_t technology_of(const GrunitData& u) {
    const GuidanceSystem* g = guidance_system(u.guidance);
    return g != nullptr ? g->technology : 0;
}

// A target that still has data and is not dying counts as gone only if it answers am_i_vortak with
// nonzero and is_alive with zero. One that answers zero to the first question stays a target.
bool target_gone(int32_t target) {
    const BaseData* base = base_data(target);
    if (base == nullptr || (base->flags & OBJ_DYING) != 0) return true;
    return send1(target, grall_msg.am_i_vortak) != 0 && send1(target, grall_msg.is_alive) == 0;
}

// The target's height above the terrain below it.
int32_t height_above_ground(const BaseData& target) {
    // Where the terrain gives no height, the ground is taken as zero and the target's own y is the
    // result.
    const int32_t ground = grunit_ground_height(target.x, target.z, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{target.y} - (ground == GRUNIT_NO_HEIGHT ? 0 : ground),
                                                    INT32_MIN, INT32_MAX));
}

const GrWeaponSystem* selected_system(const GrallData& g) {
    // Keeps the index inside the weapons array whatever was stored in it; the result can still be
    // null, which callers check.
    const int32_t index = std::clamp(g.weapon_index, 0, GRALL_WEAPONS - 1);
    return gr_weapon_system(g.weapons[index]);
}

}  // namespace

// Scores each system that fits by expected damage times fire rate: 40 at rate 3 gives 120 and
// beats 50 at rate 2. Artillery is passed over here because grall_fire_at handles it.
void grall_choose_weapon(int32_t id, GrallData& g) {
    if (const int32_t threater = grunit_threater()) send2(threater, grall_msg.inform, id);
    const BaseData* target = base_data(g.target);
    if (target == nullptr) return;
    const int32_t d = object_delta_distance(id, g.target, nullptr) & COARSE;
    const int32_t h = height_above_ground(*target);
    int64_t best = NO_CHOICE;
    for (int i = 0; i < GRALL_WEAPONS; ++i) {
        const GrWeaponSystem* s = gr_weapon_system(g.weapons[i]);
        if (s == nullptr || s->weapon_type == ARTILLERY_WEAPON_TYPE || s->max_range <= d) continue;
        if (!(s->lower_bound < h && h < s->upper_bound)) continue;
        const int64_t score = int64_t{estimated_damage(g.target, s->weapon_index)} * s->fire_rate;
        // Strictly greater, so on equal scores the lower slot wins. If no system fits,
        // weapon_index keeps its previous value.
        if (score > best) {
            best = score;
            g.weapon_index = i;
        }
    }
    // The delay restarts even when no system fitted, but not when the target has no data, since
    // that case returned earlier.
    g.think_timer = g.think_delay;
}

namespace {

// Moves `value` toward `goal` by at most `step`; the difference left.
int32_t slew(int32_t& value, int32_t goal, int32_t step) {
    // Wrapping the difference to 16 bits picks the shorter way round. From 32000 to -32000 the raw
    // difference is -64000, which wraps to 1536; with a step of 1000 the value becomes -32536 and
    // 536 is returned.
    const int32_t wanted = static_cast<int16_t>(static_cast<uint16_t>(goal - value));
    const int32_t moved = std::clamp(wanted, -step, step);
    value = static_cast<int16_t>(static_cast<uint16_t>(value + moved));
    return wanted - moved;
}

}  // namespace

// Slews turret and barrel as a side effect and returns true only when a shot could be let go now:
// both axes nearly on the aim, the barrel within its limits, and the target inside the range and
// height band. The aim is left in angles for run_engagement.
bool grall_aim_at_target(int32_t id, GrallData& g, int32_t* angles, int32_t dt) {
    const GrWeaponSystem* s = selected_system(g);
    const BaseData* target = base_data(g.target);
    if (s == nullptr || target == nullptr) return false;
    int32_t flight = 0;
    const int32_t distance = aim_gr_weapon(id, g.target, s->muzzle_speed, s->aim_at_ground, angles, &flight);
    angles[0] = std::clamp(angles[0], GRALL_AIM_ELEV_MIN, GRALL_AIM_ELEV_MAX);
    GrunitData& u = g.grunit;
    contact_seen(u.sarge, g.target, distance, u.engage.seen);
    // The lower bound of zero matters because slew clamps between -step and step, which needs a
    // step that is not negative. A zero step also makes the result false, as nothing is less than
    // it.
    const int32_t step = static_cast<int32_t>(std::clamp<int64_t>(int64_t{dt} * g.turret_speed, 0, 32767));
    // turret_angle is relative to the hull, so the heading comes off the aim bearing: bearing
    // 10000 on heading 8000 gives a goal of 2000.
    const int32_t turn_left = slew(g.turret_angle, static_cast<int32_t>(int64_t{angles[1]} - u.heading), step);
    const int32_t lift_left = slew(g.elevation, angles[0], step);
    // Tested before the clamp below. With a limit of 8190 and an aim of 8400 the slew may reach
    // its goal and leave no difference; only this flag then stops a shot from a barrel pinned at
    // its limit.
    const bool held = g.elevation > g.elev_max || g.elevation < g.elev_min;
    g.elevation = std::clamp(g.elevation, g.elev_min, g.elev_max);
    const int32_t h = height_above_ground(*target);
    return !held && std::abs(turn_left) < step && std::abs(lift_left) < step && distance < s->max_range &&
           s->lower_bound <= h && h < s->upper_bound;
}

// The point's bearing from the hull's heading.
int32_t hull_error(GrunitData& u, const int32_t* point) {
    int32_t position[3];
    grunit_position(u, position);
    int64_t delta[3];
    for (int i = 0; i < 3; ++i) delta[i] = int64_t{point[i]} - position[i];
    // Halving all three together keeps the direction while bringing each into 16-bit range: 100000
    // and 40000 become 25000 and 10000 after two rounds. Only the bearing is needed, so the lost
    // length does not matter.
    while (std::any_of(delta, delta + 3, [](int64_t v) { return v < -32767 || v > 32767; }))
        for (int64_t& v : delta) v /= 2;
    Vector local{};
    matrix_times_vector(Vector{static_cast<int32_t>(delta[0]), static_cast<int32_t>(delta[1]),
                               static_cast<int32_t>(delta[2])},
                        local, grunit_world(u).orientation);
    return grunit_wrap(bearing_to(Vector{0, 0, 0}, local));
}

namespace {

// True on one frame in sixteen, when the low four bits of the id match the frame counter's. Id 37
// gets frames 5, 21, 37 and so on, which spreads the rescans of many vehicles over different
// frames.
bool own_frame(int32_t id) { return ((static_cast<uint32_t>(id) ^ graphics_state.frame_counter) & 15u) == 0; }

void rescan(int32_t id, GrallData& g) {
    GrunitData& u = g.grunit;
    const GuidanceSystem* guide = guidance_system(u.guidance);
    // Contacts are brought up to date before the target is picked. Without a guidance system the
    // range passed is zero.
    sarge_update_contacts(u.sarge, id, guide != nullptr ? guide->range : 0, u.animate.amobile.common.side);
    g.target = get_targets_for_sarge(u.sarge, id, u.ideal_tt, g.target);
}

void move_element(int32_t id, WorldData& w) {
    if (w.instance == nullptr) return;
    move_view_element(w.instance, Vector{w.base.x, w.base.y, w.base.z}, w.orientation);
    (void)id;
}

// Turns the offset from the carrier's frame into the world's and adds it to the carrier's
// position. The sums are 64-bit and clamped, so a position at the edge of the range stops there
// instead of wrapping.
void place_on(WorldData& part, const WorldData& carrier, const int32_t* offset) {
    Vector turned{};
    vector_times_matrix(Vector{offset[0], offset[1], offset[2]}, turned, carrier.orientation);
    part.base.x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{carrier.base.x} + turned.x, INT32_MIN, INT32_MAX));
    part.base.y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{carrier.base.y} + turned.y, INT32_MIN, INT32_MAX));
    part.base.z = static_cast<int32_t>(std::clamp<int64_t>(int64_t{carrier.base.z} + turned.z, INT32_MIN, INT32_MAX));
}

}  // namespace

// One frame of the fight, in a fixed order: drop a lost target, advance the weapon timers, choose
// a weapon, aim, run the engagement, then rescan if due. Later steps use the target and weapon
// settled by earlier ones.
intptr_t grall_defend(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GrallData* gp = grall_data(id);
    if (gp == nullptr) return 0;
    GrallData& g = *gp;
    GrunitData& u = g.grunit;
    const int32_t dt = frame_delta;
    bool lost = false;
    if (g.target != 0 && target_gone(g.target)) {
        g.target = 0;
        lost = true;
        set_engage_state(&u.engage, technology_of(u), id, ENGAGE_SEARCH);
    }
    const int32_t ready = gr_weapon_ready(&g.aim, dt);
    g.think_timer -= dt;
    // The choice waits until the weapon is ready and aim.shots is zero, so the index does not
    // change while shots are still counted against the current system.
    if (g.think_timer < 0 && ready && g.aim.shots == 0 && g.target != 0) grall_choose_weapon(id, g);
    int32_t angles[3] = {};
    // Called whether or not the weapon is ready, because the call also slews the turret; readiness
    // is only joined in when the engagement runs.
    const bool may_fire = g.target != 0 && grall_aim_at_target(id, g, angles, dt);
    const int32_t system = g.weapons[std::clamp(g.weapon_index, 0, GRALL_WEAPONS - 1)];
    const int32_t acquired = run_engagement(id, g.target, &u.engage, &g.aim, u.guidance, system,
                                            may_fire && ready ? 1 : 0, &g.missile, angles);
    // Zero stands for not tracking. The time is noted on the first tracking frame and kept until
    // the state changes, so the test below measures one unbroken spell.
    if (u.engage.state != ENGAGE_TRACK) g.track_since = 0;
    else if (g.track_since == 0) g.track_since = game_time;
    // Tracking since 10000 counts as stuck from 12501 on, and only if the weapon is ready but the
    // aim gives no shot; a reload alone does not trigger it.
    const bool stuck = u.engage.state == ENGAGE_TRACK && game_time - g.track_since > GRALL_TRACK_GIVE_UP && ready &&
                       !may_fire;
    // lost is true for a single frame, since the target is cleared at once, so the request has to
    // be stored until own_frame comes round.
    if (acquired == 1 || lost || stuck) g.rescan_due = 1;
    if (g.rescan_due != 0 && own_frame(id)) {
        g.rescan_due = 0;
        rescan(id, g);
    }
    return 0;
}

// Needs artillery in the first weapon slot; the other slots are not looked at. Returns 1 once that
// holds, even on frames when nothing is fired, and 0 otherwise.
intptr_t grall_fire_at(int32_t id, intptr_t point_arg, intptr_t, intptr_t, intptr_t) {
    GrallData* gp = grall_data(id);
    const auto* point = reinterpret_cast<const int32_t*>(point_arg);
    if (gp == nullptr || point == nullptr) return 0;
    GrallData& g = *gp;
    const GrWeaponSystem* first = gr_weapon_system(g.weapons[0]);
    if (first == nullptr || first->weapon_type != ARTILLERY_WEAPON_TYPE) return 0;
    GrunitData& u = g.grunit;
    const int32_t dt = frame_delta;
    const int32_t ready = gr_weapon_ready(&g.aim, dt);
    const int32_t step = static_cast<int32_t>(std::clamp<int64_t>(int64_t{dt} * g.turret_speed, 0, 32767));
    // The turret is brought straight ahead and the barrel toward 45 degrees, because here the
    // whole hull is steered onto the point. What slew leaves over is not used: firing depends on
    // the hull's bearing and the weapon being ready.
    slew(g.turret_angle, 0, step);
    slew(g.elevation, GRALL_ELEV_MAX, step);
    grunit_steer(id, u, point);
    if (std::abs(hull_error(u, point)) <= dt * GRUNIT_TURN_PER_CS && ready) {
        int32_t aim[3] = {point[0], point[1], point[2]};
        const int32_t state = fire_gr_weapon(&g.aim, g.weapons[0], id, 0, aim, &g.missile, u.suppressed, u.guidance);
        set_engage_state(&u.engage, technology_of(u), id, state);
        debug_trace("GRALL", "fire_at ing ");
    }
    return 1;
}

intptr_t grall_detail_debug_overlay(int32_t id, intptr_t x_arg, intptr_t y_arg, intptr_t, intptr_t) {
    const GrallData* gp = grall_data(id);
    if (gp == nullptr) return grunit_detail_debug_overlay(id, x_arg, y_arg, 0, 0);
    const GrallData& g = *gp;
    const GuidanceSystem* guide = guidance_system(g.grunit.guidance);
    const GrWeaponSystem* s = selected_system(g);
    const auto name_of = [](int32_t object) {
        const BaseData* b = base_data(object);
        return b != nullptr && b->symbolic_name != nullptr && b->symbolic_name->name != nullptr ? b->symbolic_name->name
                                                                                                : "nil";
    };
    // Clamped for the name lookup only; the status line prints the raw state beside it.
    const int32_t state = std::clamp(g.grunit.engage.state, 0, 6);
    // Seven of the eight lines get filled, as target and missile each write one line either way. A
    // further line would use the last slot.
    char lines[8][128];
    int n = 0;
    std::snprintf(lines[n++], 128, "ID %d", id);
    std::snprintf(lines[n++], 128, "guide, wpn %s %s", guide != nullptr ? guide->name : "-", s != nullptr ? s->name : "-");
    if (g.target != 0) std::snprintf(lines[n++], 128, "Target %d %s", g.target, name_of(g.target));
    else std::snprintf(lines[n++], 128, "No target");
    if (g.missile != 0) std::snprintf(lines[n++], 128, "Missile %d %s", g.missile, name_of(g.missile));
    else std::snprintf(lines[n++], 128, "No missile");
    std::snprintf(lines[n++], 128, "aim r e %d %d", g.turret_angle / GRALL_DEGREE, g.elevation / GRALL_DEGREE);
    std::snprintf(lines[n++], 128, "status %s %d", engage_state_names[state], g.grunit.engage.state);
    std::snprintf(lines[n++], 128, "gtime ltime  %d %d", (g.grunit.scan_timer - game_time) / 100,
                  (g.aim.shot_delay + g.aim.reload) / 100);
    int y = static_cast<int>(y_arg);
    for (int i = 0; i < n; ++i, y += 12) draw_hud_text(static_cast<int>(x_arg), y, lines[i], nullptr);
    // Passes on the y reached after the last line, so the ground unit's own overlay continues
    // below this one.
    return grunit_detail_debug_overlay(id, x_arg, intptr_t{y}, 0, 0);
}

// Rebuilds the part's pose from its host rather than moving it step by step, so no error builds
// up. A part whose host is missing, dying or out of strength sends itself the kill message.
intptr_t grartic_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GrarticData* p = grartic_data(id);
    if (p == nullptr) return 0;
    WorldData& part = p->amobile.mobile.world;
    if ((part.base.flags & OBJ_DYING) != 0) return 0;
    GrallData* host = grall_data(p->host);
    if (host == nullptr || (grunit_world(host->grunit).base.flags & OBJ_DYING) != 0 ||
        object_strength(grunit_world(host->grunit)) <= 0) {
        send1(id, grunit_msg.kill);
        return 0;
    }
    WorldData& hull = grunit_world(host->grunit);
    if (p->follows_hull != 0) {
        // The hull's matrix is copied into the part's own before turning, and the orientation then
        // points at that copy; turning through the hull's pointer would rotate the hull.
        part.matrix = hull.orientation != nullptr ? *hull.orientation : hull.matrix;
        matrix_rotate_y(&part.matrix, host->turret_angle);
        part.orientation = &part.matrix;
        place_on(part, hull, host->turret_offset);
    } else {
        const GrarticData* turret = grartic_data(host->turret_part);
        // The barrel hangs on the turret, so without a live turret it stays where it was.
        if (turret == nullptr || (turret->amobile.mobile.world.base.flags & OBJ_DYING) != 0) return 0;
        const WorldData& t = turret->amobile.mobile.world;
        // The turret's matrix already contains the hull's pose and the turret angle, so only
        // elevation is added. A turret not yet updated this frame hands on its previous pose.
        part.matrix = t.orientation != nullptr ? *t.orientation : t.matrix;
        matrix_rotate_x(&part.matrix, host->elevation);
        part.orientation = &part.matrix;
        place_on(part, t, host->barrel_offset);
    }
    move_element(id, part);
    return 0;
}

intptr_t grartic_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    // Cleared after the parent class has run, so the flag is off even if that creation set it.
    if (BaseData* base = base_data(id)) base->flags &= ~OBJ_WANTS_UPDATES;
    return result;
}

intptr_t grartil_fire_at(int32_t id, intptr_t point_arg, intptr_t, intptr_t, intptr_t) {
    GrartilData* a = grartil_data(id);
    const auto* point = reinterpret_cast<const int32_t*>(point_arg);
    if (a == nullptr || point == nullptr) return 0;
    // The reload runs down only on calls to this method, and the call that ends it does not fire:
    // a timer of 3 with a frame of 4 goes to -1, and the next call shoots.
    if (a->reload_timer > 0) {
        a->reload_timer -= frame_delta;
        return 0;
    }
    BaseData& base = grunit_world(a->grunit).base;
    const int32_t from[3] = {base.x, base.y, base.z};
    const int32_t flight = get_proj(from, point, GRARTIL_SHELL_SPEED, 0);
    int32_t aim[3] = {point[0], point[1], point[2]};
    // Scatter is applied to x and z, and the height stays as given. With a spread of 51200, an r
    // of -16384 shifts the axis by -25600; the product is 64-bit so it cannot overflow.
    for (const int axis : {0, 2}) {
        const int64_t r = next_random_value() % 65535 - 32768;
        aim[axis] = static_cast<int32_t>(std::clamp<int64_t>(aim[axis] + r * a->spread / 32768, INT32_MIN, INT32_MAX));
    }
    // The shell's time is the present plus the flight time to the unscattered point.
    new_ashell(aim, static_cast<int32_t>(std::clamp<int64_t>(int64_t{game_time} + flight, 0, INT32_MAX)), 50, 0);
    a->reload_timer = a->reload_time;
    // Each shot lifts the unit itself. The start point was copied earlier, so this shot's flight
    // is reckoned from the height before the hop.
    base.y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{base.y} + GRARTIL_HOP, INT32_MIN, INT32_MAX));
    return 0;
}
