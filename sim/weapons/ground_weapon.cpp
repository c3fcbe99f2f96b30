// The engagement cycle of a ground unit, its weapon timers and the fire
// routines of the ground weapon systems.
#include "sim/weapons/ground_weapon.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/guided.h"
#include "sim/weapons/weapon.h"
#include "sim/weapons/weapons_placeholder.h"

// Takes a ground unit from search through tracking to fire, one step per call of run_engagement.
// The Engagement record holds the state and its deadline in game time; fire_gr_weapon picks the
// fire routine from the weapon's table row, and its result becomes the next state. Guns and
// artillery stay in TRACK, guided missiles go to GUIDE, and rockets go to LOST and track again.
// Shot and reload times are kept apart in GrWeaponTimers, set by count_shot and run down by
// gr_weapon_ready.
const char* const engage_state_names[7] = {"OFF", "SEARCH", "FOUND", "TRACK", "LOCK", "GUIDE", "LOST"};
// The fire routines launch through this table and not by direct calls, so changing an entry
// redirects the shots of every routine that uses it.
GrLaunchers gr_launchers = {new_bullet, new_ashell, launch_guided};

namespace {

constexpr int32_t SCAN_PERIOD = 10;    // cs between scans while tracking
constexpr int32_t RETRY_WAIT = 100;    // cs after losing the target or a launch
constexpr int32_t SEEKER_ROW = 5;      // seeker of ground-launched missiles
// The gun multiplies this by 91 and then by 4, which gives 381681664; artillery multiplies it by
// 1024, which gives 2 to the power 30. Both fit in 32 bits, and a larger limit has to be checked
// against both.
constexpr int32_t ACCURACY_MAX = 1 << 20;  // keeps the spreads within 32 bits

struct EngageMessages {
    Symbol *can_scan_threat, *radar_inform, *change_anim, *how_hittable, *ineptitude;
};

const EngageMessages& msg() {
    // A local static, so the symbols are looked up at the first use and not while the program is
    // still loading.
    static const EngageMessages m{getsym("can_scan_threat"), getsym("radar_inform"), getsym("change_anim"),
                                  getsym("how_hittable"), getsym("ineptitude")};
    return m;
}

// Game time plus a span, held within 32 bits (records come from saved files).
int32_t later(int64_t time, int64_t span) {
    const int64_t t = time + span;
    return static_cast<int32_t>(t < INT32_MIN ? INT32_MIN : t > INT32_MAX ? INT32_MAX : t);
}

// T spread by +-1/6 at random.
int32_t spread(int32_t t) {
    // For 300 the third is 100: the draw adds up to about 100 and 50 is taken off, so the result
    // lies between about 250 and 350.
    const int32_t third = t / 3;
    return static_cast<int32_t>(int64_t{t} + random_int(third) - third / 2);
}

void debug_line(int32_t unit, const char* text) { squad_debug_line(unit, text); }

const GrWeaponSystem& system_or_stop(int32_t system) {
    const GrWeaponSystem* s = gr_weapon_system(system);
    // The dereference below relies on stop not returning.
    if (s == nullptr) stop("get_acc %d", system);
    return *s;
}

int32_t accuracy_of(const GrWeaponSystem& s, int32_t suppressed) {
    const int32_t a = s.accuracy[suppressed != 0 ? 1 : 0];
    // A table value of 0 counts as 1 and a negative one as 0, so the two are not the same.
    if (a == 0) return 1;
    return a < 0 ? 0 : a > ACCURACY_MAX ? ACCURACY_MAX : a;
}

void sound_at(int32_t unit, int sample) {
    const BaseData* at = base_data(unit);
    if (at == nullptr) return;
    const int32_t position[3] = {at->x, at->y, at->z};
    play_object_sound(unit, sample, 4, sfx_master_volume, 4, position);
}

// The unit's quality factor: the float its `ineptitude` writes through the
// pointer it is given (the units' skill), 1.0 from units that keep none.
float quality_of(int32_t unit) {
    if (!responds_to(unit, msg().ineptitude)) return 1.0f;
    // The receiver writes through the pointer, and the bits are then copied into a float. If it
    // answers but writes nothing, the zero left here leads to the stop below.
    uint32_t bits = 0;
    if (send2(unit, msg().ineptitude, reinterpret_cast<intptr_t>(&bits)) == 0) return 1.0f;
    float q = 0;
    std::memcpy(&q, &bits, sizeof q);
    // Zero would remove the delay between shots, and a value that is not finite would spoil it, so
    // both end the program.
    if (q == 0.0f || !std::isfinite(q)) stop("failed fire_gr_weapon %d", unit);
    return q;
}

// The shot count, the delay to the next shot and, after a burst, the reload.
void count_shot(GrWeaponTimers* timers, const GrWeaponSystem& s, int32_t unit) {
    const double delay = static_cast<double>(s.interval) * enemy_quality() * quality_of(unit);
    timers->shots = later(timers->shots, 1);
    // The limits are applied while the value is still a double, as converting one that does not
    // fit in 32 bits is undefined.
    timers->shot_delay = static_cast<int32_t>(delay < INT32_MIN ? INT32_MIN : delay > INT32_MAX ? INT32_MAX : delay);
    // With a burst of 3 the third shot clears the count and starts the reload. The shot delay has
    // been set as well, and gr_weapon_ready runs it down after the reload, so the two waits add
    // up.
    if (timers->shots >= s.burst) {
        timers->shots = 0;
        timers->reload = spread(s.reload);
    }
}

// Seen or not, the scan every SCAN_PERIOD; an unseen target holds the
// deadline back when `hold` is set.
void scan_step(int32_t unit, int32_t target, Engagement* e, int32_t guidance, bool hold) {
    e->scan_countdown = later(e->scan_countdown, -int64_t{frame_delta});
    if (e->scan_countdown < 0) {
        e->seen = static_cast<int32_t>(
            send5(live_object("Threater"), msg().can_scan_threat, unit, target, guidance, 1) != 0);
        // The period is added to the negative rest, so the overshoot is not lost: 3 with a frame
        // of 5 gives -2, and the next count starts at 8. There is one scan per call at the most,
        // however long the frame.
        e->scan_countdown = later(e->scan_countdown, SCAN_PERIOD);
    }
    // Moving the deadline on by the frame time stops the clock while the target is out of sight.
    // An ai_override of 1 turns this off.
    if (hold && e->seen == 0 && ai_override != 1) e->deadline = later(e->deadline, frame_delta);
}

void to_state(Engagement* e, const GuidanceSystem& g, int32_t unit, int32_t state, int32_t deadline) {
    set_engage_state(e, g.technology, unit, state);
    e->deadline = deadline;
}

void launch_step(int32_t unit, int32_t target, Engagement* e, GrWeaponTimers* timers, const GuidanceSystem& g,
                 int32_t guidance, int32_t system, int32_t* missile, int32_t* aim) {
    debug_line(unit, "launching ");
    // Firing changes aim in place for guns and artillery and sets the timers, which are read again
    // below.
    const int32_t next =
        fire_gr_weapon(timers, system, unit, target, aim, missile, e->suppressed, guidance);
    // The state has to be set before get_task_time is called below, since that picks its time by
    // the state in the record.
    set_engage_state(e, g.technology, unit, next);
    send4(unit, msg().change_anim, 5, 1, 1);
    debug_line(unit, "launched ");
    // A reload above 0 here means the burst is over, so a new launch time is set; it is spread a
    // second time and varies more than the others. Within a burst the old deadline stays in the
    // past, and the next shot waits just for may_fire.
    if (next == ENGAGE_TRACK && timers->reload > 0) e->deadline = later(game_time, spread(get_task_time(guidance, e)));
    else if (next == ENGAGE_LOST) e->deadline = later(game_time, RETRY_WAIT);
}

}  // namespace

int32_t get_task_time(int32_t guidance, const Engagement* record) {
    const GuidanceSystem* g = guidance_system(guidance);
    if (g == nullptr) stop("get_task_time %d", guidance);
    const int32_t* times = nullptr;
    // The time belongs to the work done in the state, which is what leads out of it. States
    // without such a time end the program, so callers must not ask for OFF, GUIDE or LOST.
    switch (record->state) {
    case ENGAGE_SEARCH: times = g->acquire; break;
    case ENGAGE_FOUND: times = g->track; break;
    case ENGAGE_TRACK: times = g->launch; break;
    default: stop("get_task_time  B %d", record->state);
    }
    return spread(times[record->suppressed != 0 ? 1 : 0]);
}

void set_engage_state(Engagement* record, int32_t technology, int32_t unit, int32_t state) {
    // Radar units alone report their state, and they do so before the record changes.
    if (technology == TECH_RADAR) send3(live_object("Threater"), msg().radar_inform, unit, state);
    record->state = state;
}

int32_t run_engagement(int32_t unit, int32_t target, Engagement* e, GrWeaponTimers* timers, int32_t guidance,
                       int32_t system, int32_t may_fire, int32_t* missile, int32_t* aim) {
    const GuidanceSystem* gp = guidance_system(guidance);
    if (gp == nullptr) stop("get_task_time %d", guidance);
    const GuidanceSystem& g = *gp;
    const int32_t now = game_time;
    const auto deadline_for = [&](int32_t state) {
        // A temporary record carries the coming state, because e still holds the old one while the
        // new deadline is worked out.
        const Engagement next{state, 0, e->suppressed, 0, 0};
        return later(now, get_task_time(guidance, &next));
    };
    switch (e->state) {
    case ENGAGE_OFF: to_state(e, g, unit, ENGAGE_SEARCH, deadline_for(ENGAGE_SEARCH)); return 0;
    case ENGAGE_SEARCH:
        if (now <= e->deadline) return 0;
        debug_line(unit, "aquired target ");
        to_state(e, g, unit, ENGAGE_FOUND, deadline_for(ENGAGE_FOUND));
        e->scan_countdown = SCAN_PERIOD;
        // The target counts as seen until the first scan, so the deadline is not held back before
        // there is a result. The 1 returned below marks this one step; the other paths return 0.
        e->seen = 1;
        return 1;
    case ENGAGE_FOUND:
    case ENGAGE_TRACK:
        // Without a target the unit searches again after a fixed 100 cs, not after the usual
        // acquire time.
        if (target == 0) {
            to_state(e, g, unit, ENGAGE_SEARCH, later(now, RETRY_WAIT));
            return 0;
        }
        // Before the deadline test, because an unseen target moves the deadline on in this same
        // call.
        scan_step(unit, target, e, guidance, true);
        if (now <= e->deadline) return 0;
        if (e->state == ENGAGE_FOUND) {
            debug_line(unit, "tracking ");
            to_state(e, g, unit, ENGAGE_TRACK, deadline_for(ENGAGE_TRACK));
        } else if (may_fire) {
            launch_step(unit, target, e, timers, g, guidance, system, missile, aim);
        }
        return 0;
    case ENGAGE_GUIDE:
        // GUIDE lasts while the caller's missile id is not 0, so that id has to be cleared when
        // the missile is gone. A launch that made no missile leaves at the next call.
        if (missile != nullptr && *missile != 0) {
            scan_step(unit, target, e, guidance, false);
            return 0;
        }
        debug_line(unit, "finished guiding ");
        // The deadline is left as it was, already past at the launch, so the unit can fire again
        // as soon as may_fire allows.
        set_engage_state(e, g.technology, unit, ENGAGE_TRACK);
        return 0;
    case ENGAGE_LOST:
        // After the wait the unit goes back to FOUND and has to spend the tracking time again
        // before it can launch.
        if (now > e->deadline) to_state(e, g, unit, ENGAGE_FOUND, deadline_for(ENGAGE_FOUND));
        return 0;
    default: stop("illegal sp.action <%d>\n", e->state);
    }
}

int32_t fire_gr_weapon(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                       int32_t* missile, int32_t suppressed, int32_t guidance) {
    switch (system_or_stop(system).fire) {
    case GrFireRoutine::gun: return fire_gr_gun(timers, system, unit, target, aim, missile, suppressed, guidance);
    case GrFireRoutine::rocket:
        return fire_gr_rocket(timers, system, unit, target, aim, missile, suppressed, guidance);
    case GrFireRoutine::guided:
        return fire_gr_guided(timers, system, unit, target, aim, missile, suppressed, guidance);
    case GrFireRoutine::artillery:
        return fire_gr_artillery(timers, system, unit, target, aim, missile, suppressed, guidance);
    // The result is OFF, so the next run_engagement starts a search again.
    default: return fire_gr_none(timers, system, unit, target, aim, missile, suppressed, guidance);
    }
}

int32_t fire_gr_gun(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                    int32_t* missile, int32_t suppressed, int32_t) {
    const GrWeaponSystem& s = system_or_stop(system);
    // Without a target a middle value of 50 is used.
    const int64_t hittable = target != 0 ? static_cast<int32_t>(send1(target, msg().how_hittable)) : 50;
    // The division comes before the factor 91, so small products are cut to whole steps: hittable
    // 50 and accuracy 40 give 50 * 40 / 100 = 20, then 1820. The turn below is then within about
    // 36 angle units either way.
    const int64_t scaled = (100 - hittable) * accuracy_of(s, suppressed) / 100 * 91;
    const int32_t a = static_cast<int32_t>(scaled < 0 ? 0 : scaled > ACCURACY_MAX * 91LL ? ACCURACY_MAX * 91LL : scaled);
    // Angles wrap: the sum is taken modulo 2^32.
    aim[0] = static_cast<int32_t>(aim[0] + (int64_t{random_int(4 * a)} - 2 * int64_t{a}) / 100);
    aim[1] = static_cast<int32_t>(aim[1] + (int64_t{random_int(4 * a)} - 2 * int64_t{a}) / 100);
    Matrix turn{};
    matrix_from_angles(&turn, Angles{aim[0], aim[1], aim[2]});
    // If the unit has no position there is no bullet, but the shot still counts and sounds.
    if (const BaseData* at = base_data(unit)) {
        const int32_t position[3] = {at->x, at->y, at->z};
        gr_launchers.bullet(unit, position, &turn, s.weapon_index);
    }
    random_percent();
    sound_at(unit, effect_samples.cannon);
    count_shot(timers, s, unit);
    if (missile != nullptr) *missile = 0;
    return ENGAGE_TRACK;
}

int32_t fire_gr_artillery(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t, int32_t* aim,
                          int32_t* missile, int32_t suppressed, int32_t) {
    const GrWeaponSystem& s = system_or_stop(system);
    const int32_t a = static_cast<int32_t>(int64_t{accuracy_of(s, suppressed)} * 1024 > INT32_MAX
                                               ? INT32_MAX
                                               : int64_t{accuracy_of(s, suppressed)} * 1024);
    // Here aim is a world position, not a set of angles, and x and z are scattered while the
    // height stays. An accuracy of 10 gives a = 10240 and a scatter of up to 512 units either way.
    aim[0] = static_cast<int32_t>(aim[0] + (int64_t{random_int(a)} - a / 2) / 10);
    aim[2] = static_cast<int32_t>(aim[2] + (int64_t{random_int(a)} - a / 2) / 10);
    const BaseData* at = base_data(unit);
    int64_t d = 0;
    if (at != nullptr) {
        const int64_t dx = std::llabs(int64_t{aim[0]} - at->x), dz = std::llabs(int64_t{aim[2]} - at->z);
        d = dx > dz ? dx + dz / 4 : dz + dx / 4;
    }
    // Has to precede the division by the speed below.
    if (s.muzzle_speed == 0) stop("bullet got zero speed!");
    // The shell gets its time of impact: 1024000 units at a speed of 800 take 1280 cs. A unit
    // without a position has distance 0, so the shell is due at once.
    const int64_t impact = game_time + d / s.muzzle_speed;
    gr_launchers.shell(aim, static_cast<int32_t>(impact > INT32_MAX ? INT32_MAX : impact < INT32_MIN ? INT32_MIN : impact),
               s.damage, 0);
    random_percent();
    sound_at(unit, effect_samples.cannon);
    count_shot(timers, s, unit);
    if (missile != nullptr) *missile = 0;
    return ENGAGE_TRACK;
}

int32_t fire_gr_rocket(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t*,
                       int32_t* missile, int32_t suppressed, int32_t) {
    const GrWeaponSystem& s = system_or_stop(system);
    const WorldData* w = world_data(unit);
    int32_t fired = 0;
    if (w != nullptr) {
        const int32_t position[3] = {w->base.x, w->base.y, w->base.z};
        // The rocket leaves along the unit's own orientation, which is why aim is not used; the
        // unit's matrix serves when no orientation is set.
        fired = gr_launchers.missile(unit, position, w->orientation != nullptr ? w->orientation : &w->matrix,
                                     s.weapon_index, SEEKER_ROW, target, accuracy_of(s, suppressed));
    }
    if (missile != nullptr) *missile = fired;
    sound_at(unit, effect_samples.missile_fire[0]);
    count_shot(timers, s, unit);
    return ENGAGE_LOST;
}

int32_t fire_gr_guided(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                       int32_t* missile, int32_t suppressed, int32_t) {
    const GrWeaponSystem& s = system_or_stop(system);
    Matrix turn{};
    matrix_from_angles(&turn, Angles{aim[0], aim[1], aim[2]});
    int32_t fired = 0;
    if (const BaseData* at = base_data(unit)) {
        const int32_t position[3] = {at->x, at->y, at->z};
        // The angles are not scattered as for a gun; the accuracy goes to the missile instead.
        fired = gr_launchers.missile(unit, position, &turn, s.weapon_index, SEEKER_ROW, target,
                                     accuracy_of(s, suppressed));
    }
    if (missile != nullptr) *missile = fired;
    sound_at(unit, effect_samples.missile_fire[0]);
    count_shot(timers, s, unit);
    return ENGAGE_GUIDE;
}

int32_t fire_gr_none(GrWeaponTimers*, int32_t, int32_t, int32_t, int32_t*, int32_t* missile, int32_t, int32_t) {
    if (missile != nullptr) *missile = 0;
    return ENGAGE_OFF;
}

int32_t gr_weapon_ready(GrWeaponTimers* timers, int32_t dt) {
    // One timer runs per call, the reload first, and a timer that runs out still gives 0 in that
    // call: with 3 left and dt 5 it falls to -2, and the rest is not passed on. Two calls in a
    // frame would run the timers at double speed.
    if (timers->reload > 0) {
        timers->reload -= dt;
        return 0;
    }
    if (timers->shot_delay > 0) {
        timers->shot_delay -= dt;
        return 0;
    }
    return 1;
}
