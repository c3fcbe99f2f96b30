// The class Man: reset, hits and the death throw, the frame (transit, the
// fall while dying, the body), the animation changes by code and the fight.
#include "sim/ai/man.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/grunit_local.h"
#include "sim/ai/man_local.h"
#include "sim/ai/sarge.h"
#include "sim/common/geometry.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/wrecks.h"

// Adds to the ground unit what a single soldier needs: animation by pose, death with a thrown
// body, and aiming and firing. Handlers are registered in init_Man_class and run the class_grunit
// version where the shared behaviour is wanted. A fatal hit in man_vk_hit starts the death
// animation and sets a delay; from then on man_update runs dying_step in place of the normal frame
// until leave_body puts down the body. Sending a message can change or remove the man, so handlers
// fetch man_data again afterwards instead of keeping the old pointer.
ClassRecord* class_man = nullptr;
ManMessages man_msg{};

// Indexed by the animation number, so the order must match the MAN_ANIM values. Two codes joined
// name a transition, such as STAWAL from stand to walk, and one alone names the steady pose.
const char* const man_anim_codes[MAN_ANIM_COUNT] = {"NUL", "STA", "WAL", "RUN", "LIE", "KNE", "DIE"};

namespace {

constexpr int32_t MAN_MAX_SPEED = 50;
constexpr int32_t MAN_DAMAGE_VALUE = 5;
constexpr int32_t LONG_TRACK = 2500;  // cs in state 3 unable to fire before a rescan
constexpr int32_t THROW_PER_DAMAGE = 20;

bool own_frame(int32_t id) { return ((static_cast<uint32_t>(id) ^ graphics_state.frame_counter) & 15u) == 0; }

int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

intptr_t man_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_grunit, id);
    // The string belongs to this man and is freed in man_destroy. The parent's create runs first.
    if (ManData* m = man_data(id)) m->anim_set = new std::string;
    return id;
}

intptr_t man_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (ManData* m = man_data(id)) {
        // Freed before the parent's destroy runs, while the instance data can still be reached.
        delete m->anim_set;
        m->anim_set = nullptr;
    }
    return class_chain_send1(class_grunit, id);
}

intptr_t man_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The parent's reset goes first, because the lines below replace values of the shared unit
    // data such as guidance and top speed.
    class_chain_send1(class_grunit, id);
    ManData* m = man_data(id);
    if (m == nullptr) return id;
    m->weapon = get_gr_weapon_system("mangun");
    m->anim = MAN_ANIM_STAND;
    m->sent_anim = 0;
    reset_gr_weapon_timers(&m->aim);
    m->target = 0;
    m->missile = 0;
    m->in_transit = 0;
    m->sent_in_transit = 0;
    m->dist_levels = 0;
    m->update_countdown = 0;
    m->last_target = 0;
    // Starting from the current time gives the first target the full LONG_TRACK period before a
    // rescan.
    m->track_since = game_time;
    GrunitData& unit = m->grunit;
    unit.guidance = get_guidance_system("manguide");
    unit.max_speed = MAN_MAX_SPEED;
    grunit_damage_value(unit) = MAN_DAMAGE_VALUE;
    unit.move_turn = 0;
    return id;
}

// The body, instant action's report and the kill.
void leave_body(int32_t id, ManData& m) {
    GrunitData& unit = m.grunit;
    // Marked dead before the messages below go out, so that man_vk_hit and man_update turn away if
    // they are called in the meantime.
    unit.dead = 1;
    const WorldData& world = grunit_world(unit);
    const int32_t body = new_dead(id, world.orientation, unit.widget.dead_shape);
    if (instant_action_flag != 0) remove_instant_enemy(id, body);
    // The kill comes last because the lines above still read the unit. Callers do not touch the
    // man's data after this returns.
    send1(id, grunit_msg.kill);
}

// Away from the weapon and upward, harder for a heavier hit.
void throw_man(int32_t id, ManData& m, int32_t weapon, int32_t damage) {
    const BaseData* from = base_data(weapon);
    // With the weapon object already gone there is no direction to throw in, so the man keeps the
    // velocity he had.
    if (from == nullptr) return;
    const BaseData& at = grunit_world(m.grunit).base;
    const int32_t heading = bearing_to(Vector{from->x, from->y, from->z}, Vector{at.x, at.y, at.z});
    // The result is in units per cs, each full 20 points of damage adding about 1 m/s. Damage 100
    // gives (5 + 1) * 1024 / 100 = 61, about 6 m/s, used both upward and along the ground, so he
    // leaves at 45 degrees.
    const int32_t v = clamp32((int64_t{damage / THROW_PER_DAMAGE} + 1) * 1024 / 100);
    int32_t* velocity = &m.grunit.animate.amobile.mobile.words[MOBILE_VELOCITY_WORD];
    velocity[0] = clamp32(int64_t{v} * sin_angle(heading) / 4096);
    velocity[1] = v;
    velocity[2] = clamp32(int64_t{v} * cos_angle(heading) / 4096);
    // The walking speed is cleared, since the flight runs on the velocity alone.
    grunit_speed(m.grunit) = 0;
    (void)id;
}

intptr_t man_vk_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t penetrating, intptr_t) {
    ManData* m = man_data(id);
    if (m == nullptr || m->grunit.dead) return 0;
    send2(id, grunit_msg.do_self_lit, 1);
    m = man_data(id);
    // A man already in his death animation takes no further hits, so the kill is recorded and the
    // live count lowered once only.
    if (m == nullptr || m->anim == MAN_ANIM_DIE) return 0;
    GrunitData& unit = m->grunit;
    int32_t& strength = object_strength(grunit_world(unit));
    if (strength >= GRUNIT_INVULNERABLE) return 1;
    const auto hit = static_cast<int32_t>(damage);
    const int32_t armour = unit.widget.armour;
    int64_t loss = hit;
    // Armour takes a fixed amount off each hit unless the weapon penetrates: a hit of 30 on armour
    // 10 costs 20, and a hit of 8 costs nothing.
    if (armour != 0 && penetrating == 0) loss = hit > armour ? int64_t{hit} - armour : 0;
    strength = clamp32(int64_t{strength} - loss);
    if (strength > 0) return 1;
    const auto attacker = static_cast<int32_t>(weapon);
    // The attacker is asked who gets the credit, but only if its object still exists; otherwise
    // the kill is recorded with killer 0.
    const int32_t killer = object_record(attacker) != nullptr
                               ? static_cast<int32_t>(send1(attacker, grunit_msg.who_killed_me)) : 0;
    record_kill(id, killer);
    m = man_data(id);
    if (m == nullptr) return 1;
    if (m->grunit.animate.animated) {
        const auto length = static_cast<int32_t>(send4(id, grunit_msg.change_anim, MAN_ANIM_DIE, 0, 1));
        m = man_data(id);
        // The length of the death animation becomes the time until dying_step leaves the body. If
        // no such animation is found the length is 0, and the body is left at the next dying step.
        m->grunit.animate.delay = length;
        throw_man(id, *m, attacker, hit);
    } else {
        // Without animation there is no fall to show, so the body is left at once. The throw comes
        // first, as leave_body ends with the kill.
        throw_man(id, *m, attacker, hit);
        leave_body(id, *m);
    }
    --grunit_live_count;
    return 1;
}

intptr_t man_obituary(int32_t id, intptr_t dead_arg, intptr_t, intptr_t, intptr_t) {
    ManData* m = man_data(id);
    const auto dead = static_cast<int32_t>(dead_arg);
    debug_trace("MAN", "recieved obit t <%d>", dead);
    if (m == nullptr) return 0;
    // A target that has died is forgotten here, so that man_defend does not go on aiming at its
    // id.
    if (dead != 0 && m->target == dead) m->target = 0;
    if (dead != 0 && m->missile == dead) {
        debug_trace("MAN", "clearing missile ");
        m->missile = 0;
    }
    return 0;
}

// The body falls under gravity, kept above the ground; at the end of the
// death animation the body is left.
void dying_step(int32_t id, ManData& m) {
    MobileData& mobile = m.grunit.animate.amobile.mobile;
    int32_t* velocity = &mobile.words[MOBILE_VELOCITY_WORD];
    BaseData& base = mobile.world.base;
    // Gravity of 1 unit per cs squared is 10000 units per second squared, about 9.8 m/s2. A man
    // thrown up at 61 is back at his starting height after about 122 cs.
    velocity[1] = clamp32(int64_t{velocity[1]} - frame_delta);
    // This indexes from x to reach y and z, so the three must stay next to each other, in that
    // order, in BaseData.
    for (int i = 0; i < 3; ++i) (&base.x)[i] = clamp32((&base.x)[i] + int64_t{frame_delta} * velocity[i]);
    const int32_t ground = grunit_ground_height(base.x, base.z, 0);
    // Where the terrain has no height, 0 serves as the floor, so the body cannot fall without end.
    base.y = std::max(base.y, ground == GRUNIT_NO_HEIGHT ? 0 : ground);
    if (m.grunit.animate.delay <= 0) leave_body(id, m);
}

intptr_t man_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ManData* m = man_data(id);
    if (m == nullptr) return 0;
    if (m->grunit.animate.amobile.ghost) return id;  // moved by update_ghost
    // A man in transit is held at a fixed height and gets no animation, task or movement. Only the
    // ghost test comes before this.
    if (m->in_transit) {
        grunit_world(m->grunit).base.y = MAN_TRANSIT_HEIGHT;
        return id;
    }
    if (m->grunit.dead) return id;
    // The animation part runs for the living and the dying alike, so it must stay ahead of the
    // death test below.
    class_send1(class_animate, id, man_msg.update);
    m = man_data(id);
    if (m == nullptr) return id;
    // A dying man never gets to the grunit frame, so he takes no task steps, and his throw
    // velocity is not overwritten by move_step.
    if (m->anim == MAN_ANIM_DIE) {
        dying_step(id, *m);
        return id;
    }
    return class_chain_send1(class_grunit, id);
}

// Starts the link of that name once or looping; its length (cs), 0 when
// the man has no such animation.
int32_t start_link(AnimateData& a, const std::string& name, int32_t loop, int32_t cut_in, bool first) {
    AnimLink* link = find_animation(&a, name.c_str());
    if (link == nullptr) {
        debug_trace("MAN", "%s no", name.c_str());
        return 0;
    }
    debug_trace("MAN", "%s got", name.c_str());
    // Rewound first, since the link may have been played before and would otherwise go on from
    // where it stopped.
    if (link->playing != nullptr) set_animation_time(link->playing, 0);
    const AnimSlot slot{link, loop, cut_in};
    // The first slot replaces what is playing now; a later one waits in the queue until its turn.
    if (first) *a.current = slot;
    else queue_animation(&a, slot);
    // The factor 10 turns the animation's length into cs. A link with nothing to play gives 0
    // although its slot has been set, so 0 alone does not mean that the link is missing.
    return link->playing != nullptr ? static_cast<int32_t>(std::min<int64_t>(10 * int64_t{animation_length(link->playing)},
                                                                               std::numeric_limits<int32_t>::max()))
                                    : 0;
}

intptr_t man_change_anim(int32_t id, intptr_t anim_arg, intptr_t mode_arg, intptr_t value_arg, intptr_t) {
    ManData* m = man_data(id);
    // A man without animation returns here with his anim unchanged, so he never gets to
    // MAN_ANIM_DIE and man_vk_hit has to leave the body itself.
    if (m == nullptr || !m->grunit.animate.animated) return 0;
    const auto b = static_cast<int32_t>(anim_arg);
    if (b < 0 || b >= MAN_ANIM_COUNT) return 0;
    const int32_t a = m->anim >= 0 && m->anim < MAN_ANIM_COUNT ? m->anim : MAN_ANIM_NONE;
    // The new pose is stored before the links are looked up, so it counts as current even if the
    // man has no animation for it.
    m->anim = b;
    AnimateData& animate = m->grunit.animate;
    reset_animation_queue(&animate);
    // Death is reached from the standing code whatever the pose was, so one transition, STADIE,
    // serves all of them.
    const std::string transition =
        std::string(b == MAN_ANIM_DIE ? man_anim_codes[MAN_ANIM_STAND] : man_anim_codes[a]) + man_anim_codes[b];
    debug_trace("MAN", "%s requested", transition.c_str());
    int32_t length = start_link(animate, transition, 0, static_cast<int32_t>(value_arg), true);
    // The second test catches a transition that exists but has length 0. When there is none at
    // all, the steady animation below takes the current slot instead of waiting in the queue.
    const bool started = length > 0 || find_animation(&animate, transition.c_str()) != nullptr;
    // Mode 0 plays the transition alone, as for death, mode 2 adds the steady pose in a loop, and
    // other values play it once. Walk to run in mode 2 plays WALRUN, then repeats RUN.
    if (mode_arg != 0) {
        const std::string steady = man_anim_codes[b];
        debug_trace("MAN", "%s .Loop %s ", steady.c_str(), mode_arg == 2 ? "yes" : "no");
        const int32_t more = start_link(animate, steady, mode_arg == 2 ? 1 : 0, 0, !started);
        length = clamp32(int64_t{length} + more);
    }
    return length;
}

intptr_t man_get_anim(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const ManData* m = man_data(id);
    return m != nullptr ? m->anim : 0;
}

intptr_t man_is_man(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// A gone or dying target, or a player helicopter that is no longer alive.
bool target_lost(int32_t target) {
    const BaseData* base = base_data(target);
    // The missing-object test must come first, as the messages below need an object to go to.
    if (base == nullptr || (base->flags & OBJ_DYING) != 0) return true;
    return send1(target, man_msg.am_i_vortak) != 0 && send1(target, man_msg.is_alive) == 0;
}

bool band_allows(const GrWeaponSystem& w, int32_t target) {
    const BaseData* base = base_data(target);
    if (base == nullptr) return false;
    const int32_t ground = grunit_ground_height(base->x, base->z, 0);
    const int64_t above = int64_t{base->y} - (ground == GRUNIT_NO_HEIGHT ? 0 : ground);
    // Both bounds are exclusive and measured from the ground under the target, or from 0 where
    // there is none. With a lower bound of 0, a target exactly at ground level is refused.
    return above > w.lower_bound && above < w.upper_bound;
}

// Points the body at the target; whether he may fire at it.
bool aim_at_target(int32_t id, ManData& m, const GrWeaponSystem* w) {
    GrunitData& unit = m.grunit;
    const BaseData* target = base_data(m.target);
    if (target == nullptr || w == nullptr) return false;
    int32_t flight_time = 0;
    const int32_t distance =
        aim_gr_weapon(id, m.target, w->muzzle_speed, w->aim_at_ground, m.aim_angles, &flight_time);
    contact_seen(unit.sarge, m.target, distance, 1);
    const int32_t point[3] = {target->x, target->y, target->z};
    // Steering is done before the range and height tests, so he goes on turning towards a target
    // he may not fire at yet.
    const bool pointing = grunit_steer(id, unit, point) != 0;
    int32_t position[3];
    grunit_position(unit, position);
    return pointing && grunit_approx(position, point) < w->max_range && band_allows(*w, m.target);
}

intptr_t man_defend(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ManData* m = man_data(id);
    if (m == nullptr) return 0;
    GrunitData& unit = m->grunit;
    const GuidanceSystem* guidance = guidance_system(unit.guidance);
    const int32_t technology = guidance != nullptr ? guidance->technology : 0;
    bool lost = false;
    if (m->target != 0 && target_lost(m->target)) {
        // The loss is handled before aiming, so that no aim is taken at an object that is gone,
        // and the engagement goes back to searching.
        m->target = 0;
        lost = true;
        squad_debug_line(id, "target lost");
        set_engage_state(&unit.engage, technology, id, ENGAGE_SEARCH);
    }
    const GrWeaponSystem* w = gr_weapon_system(m->weapon);
    const bool may_fire = m->target != 0 && aim_at_target(id, *m, w);
    // Asked on each call, even without a target, because it is handed the time of this frame.
    const bool ready = gr_weapon_ready(&m->aim, frame_delta) != 0;
    const int32_t acquired = run_engagement(id, m->target, &unit.engage, &m->aim, unit.guidance, m->weapon,
                                            may_fire && ready ? 1 : 0, &m->missile, m->aim_angles);
    m = man_data(id);
    if (m == nullptr) return 0;
    // track_since is moved along with the clock outside the track state, so the difference below
    // measures time spent tracking. Tracking since 7400 at time 10000 makes 2600, over the limit,
    // and forces a rescan if the weapon is ready but he may not fire.
    if (m->grunit.engage.state != ENGAGE_TRACK) m->track_since = game_time;
    const bool long_track = game_time - m->track_since > LONG_TRACK && ready && !may_fire;
    // The rescan waits for the man's own frame, one in sixteen. A loss on another frame is not
    // forgotten, since the target stays 0 until then.
    if ((acquired == 1 || lost || m->target == 0 || long_track) && own_frame(id)) {
        const int32_t range = guidance != nullptr ? guidance->range : 0;
        sarge_update_contacts(m->grunit.sarge, id, range, m->grunit.animate.amobile.common.side);
        m = man_data(id);
        if (m == nullptr) return 0;
        m->target = get_targets_for_sarge(m->grunit.sarge, id, m->grunit.ideal_tt, m->target);
        // A rescan restarts the period even if the same target comes back.
        m->track_since = game_time;
    }
    return 1;
}

}  // namespace

void intern_man_messages() {
    // Filled by position, so the names must keep the order of the fields in ManMessages.
    man_msg = {getsym("update"), getsym("am_i_vortak"), getsym("is_alive"), getsym("kill_ghost"),
               getsym("terr_block_update")};
}

ManData* man_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || record->object_class == nullptr || class_man == nullptr) return nullptr;
    // The class is checked before the instance is read as ManData, so an id of another kind of
    // object gives null instead of foreign memory. Before init_Man_class has run, class_man is
    // null and no id passes.
    if (!class_is_a(record->object_class, class_man)) return nullptr;
    return instance_as<ManData>(id);
}

void man_set_in_transit(int32_t unit, int32_t in_transit) {
    ManData* m = man_data(unit);
    if (m == nullptr) {
        debug_trace("MAN", "man_set_in_transit: %d is no man", unit);
        return;
    }
    // Any non-zero value is stored as 1. Clearing the flag does not itself change his height,
    // which man_update had fixed while it was set.
    m->in_transit = in_transit != 0 ? 1 : 0;
}

int init_Man_class() {
    intern_grunit_messages();
    intern_man_messages();
    // class_grunit is the parent, so it must have been created before this runs.
    class_man = create_class(sizeof(ClassRecord), "Man", sizeof(ManData), class_grunit);
    ClassRecord* c = class_man;
    // The number is the handler's argument count with the id included: vk_hit takes the id, the
    // weapon, the damage and the penetrating flag.
    declare_method(c, "vk_hit", 4, man_vk_hit);
    declare_method(c, "obituary", 2, man_obituary);
    declare_method(c, "fd_read", 2, man_fd_read);
    declare_method(c, "read_parameter", 3, man_read_parameter);
    declare_method(c, "check_collide", 1, nullptr);
    declare_method(c, "update", 1, man_update);
    declare_method(c, "save_state", 2, man_save_state);
    declare_method(c, "load_state", 2, man_load_state);
    declare_method(c, "reset", 1, man_reset);
    // Only clears the object entry; unlike create, destroy and reset, it does not call the
    // parent's handler.
    declare_method(c, "remove", 1, [](int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
        return clear_object_entry(id);
    });
    declare_method(c, "defend", 1, man_defend);
    declare_method(c, "change_anim", 4, man_change_anim);
    declare_method(c, "get_anim", 1, man_get_anim);
    declare_method(c, "is_man", 1, man_is_man);
    declare_method(c, "update_ghost", 1, man_update_ghost);
    declare_method(c, "update_letter", 3, man_update_letter_handler);
    declare_method(c, "broadcast_ghost_update", 2, man_broadcast_ghost_update);
    declare_method(c, "inform_new_object", 2, man_inform_new_object);
    declare_method(c, "detail_debug_overlay", 3, man_detail_debug_overlay);
    declare_method(c, "create", 1, man_create);
    declare_method(c, "destroy", 1, man_destroy);
    return 1;
}
