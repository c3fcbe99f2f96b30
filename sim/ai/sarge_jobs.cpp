// Shouting a squad's orders to its members (basic, formation, charge and
// scout jobs and the squad's hari-kari), the members' next charge, spoke and
// dodge points, and the popup of a squad waiting in transit.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/grunit_local.h"
#include "sim/ai/sarge_local.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/placeholder_log.h"
#include "sim/objects/common.h"
#include "sim/heli/vortak_placeholder.h"

namespace {

// Turns a squad's current order into tasks for its members and gives single members their next
// point while a task runs. shout_current_order picks a shout by order type; the shout works out
// task points, writes them into the members' ground data and banks the task with its follow-up.
// charge_step, scout_step and dodge_step later replace that point. They build on what the shout
// left behind: the charge target, the adjusted first_spoke and the noise kept in each unit.
// sarge_put_in_transit and sarge_do_popup are the two ends of a squad's wait below ground.
constexpr int32_t METRE = 1024;
constexpr int32_t CHARGE_AHEAD = 51200;   // 50 m
constexpr int32_t CHARGE_STEP = 102400;   // 100 m
// 150 m a step. That is more than DODGE_NEAR (100 m), so before noise a unit already near its
// saved point is sent past it, not onto it.
constexpr int32_t DODGE_DISTANCE = 153600;
constexpr int32_t DODGE_NEAR = 102400;
constexpr int32_t TRANSIT_DEPTH = -102400;

// Saturates instead of wrapping: callers add points and offsets in 64 bits, and a sum beyond the
// 32-bit range stays at the limit rather than changing sign.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Spread in metres of the order's NOISE (stored times 100).
int32_t noise_metres(const SquadOrder& order) { return order.when / 100; }
// A scout order keeps its spoke count in facing, scaled like an angle: 8 * SQUAD_UNITS_PER_DEGREE
// means 8 spokes.
int32_t spoke_count(const SquadOrder& order) { return order.facing / SQUAD_UNITS_PER_DEGREE; }
// A scout order's rotation is likewise a radius in metres, scaled like an angle. 200 *
// SQUAD_UNITS_PER_DEGREE gives 200, which times 1024 is 204800 world units.
int32_t radius_units(const SquadOrder& order) {
    return clamp32(int64_t{order.rotation / SQUAD_UNITS_PER_DEGREE} * METRE);
}

// Returns the record itself, not a copy, so what a shout writes into it (point, rotation,
// first_spoke) is still there for the later steps. An index outside the records falls back to
// record 0.
SquadOrder& current_order(SargeData& s) {
    const int32_t at = s.orders.current >= 0 && s.orders.current < SQUAD_ORDER_RECORDS ? s.orders.current : 0;
    return s.orders.orders[at];
}

// Slot 0 of the bank takes the task and slot 1 the follow-up; bank_index is left at the
// follow-up's slot.
void start_member(GrunitData& u, int32_t first_task, int32_t follow_up, int32_t speed) {
    u.t.new_command = 1;
    u.t.bank_index = 1;
    u.t.bank[0] = first_task;
    u.t.bank[1] = follow_up;
    u.t.task_speed = speed;
}

// Has to run before any spoke arithmetic: the count is a divisor in spoke_point and in the modulo
// of both scout functions, so 0 would divide by zero.
void check_spokes(int32_t count) {
    if (count < 1 || count > 16) stop("stupid snum spoke_pos <%d> ", count);
}

// A spoke's point: RADIUS along the spoke's heading from the order's point.
void spoke_point(const SquadOrder& order, int32_t spoke, int32_t count, int32_t* out) {
    int32_t x = 0, z = 0;
    // With 8 spokes, spoke 2 lies 2 / 8 of a full turn, a quarter turn, from spoke 0. Multiplying
    // before dividing rounds only once, and the 64-bit product cannot overflow.
    turn_by_heading(0, radius_units(order), static_cast<int32_t>(int64_t{spoke} * GRUNIT_FULL_TURN / count), &x, &z);
    out[0] = clamp32(int64_t{x} + order.point[0]);
    out[1] = 0;
    out[2] = clamp32(int64_t{z} + order.point[2]);
}

// The old noise is cleared first, so a spread under 2 m leaves none behind. A spread of 20 gives a
// remainder of 0 to 19 and so an offset of -10 to 9 whole metres on each axis.
void scout_noise(GrunitData& u, int32_t spread) {
    u.t.noise[0] = u.t.noise[1] = u.t.noise[2] = 0;
    if (spread < 2) return;
    u.t.noise[0] = (random_percent() % spread - spread / 2) * METRE;
    u.t.noise[2] = (random_percent() % spread - spread / 2) * METRE;
}

// The formation places of the members, in list order; fatal for a member
// that fits no category.
template <typename OnMember>
void assign_places(int32_t id, SargeData& s, const SquadFormation& f, bool charge, OnMember&& on_member) {
    if (f.category_count < 0 || f.category_count > SQUAD_FORMATIONS_MAX)
        stop("i dont think thats right. reset_formation_count %d", f.category_count);
    // Places already taken in each category during this one pass; each shout deals the places out
    // afresh.
    int32_t used[SQUAD_FORMATION_CATEGORIES] = {};
    // The cap keeps c inside the used array whatever count the check above let through.
    const int32_t categories = std::min(f.category_count, SQUAD_FORMATION_CATEGORIES);
    for_each_member(s, [&](int32_t m) {
        GrunitData* u = grunit_data(m);
        const int32_t type = get_obtype(m);
        int32_t place = -1, before = 0;
        for (int32_t c = 0; c < categories; ++c) {
            const SquadFormationCategory& cat = f.categories[c];
            if (type >= cat.lowest && type <= cat.highest && used[c] < cat.max_count) {
                // Places are numbered through the categories in turn. With maxima of 2 and 4, the
                // first member to land in the second category gets place 2 + 0 = 2. A member whose
                // category is full goes on to the next one that accepts its type.
                place = before + used[c]++;
                break;
            }
            before += cat.max_count;
        }
        // Fatal when no matching category has room, when the member has no ground data, or when
        // the formation has fewer offsets than its categories promise. The charge flag changes
        // only the message.
        if (place < 0 || u == nullptr || place >= static_cast<int32_t>(f.offsets.size())) {
            if (charge) stop("Illegal Formation thingie \ntype:%s, formation:%s \n", obtype_name(type), f.name);
            stop("Illegal Formation selected Sarge <%d,%s> Formation <%s> unit type <%s> ", id, s.squad_name, f.name,
                 obtype_name(type));
        }
        u->spare1 = place;  // the member's formation place
        on_member(*u, f.offsets[static_cast<size_t>(place)]);
    });
}

// Sends the whole squad to one shared point, without formation places. Members without ground data
// are skipped here, whereas assign_places stops on them.
void shout_basic(int32_t id, SargeData& s, SquadOrder& order) {
    sarge_log(id, "shouting <%s>", order.name);
    if (first_member(s) == 0) stop("no leadcar 0");
    // The symbol's position is written into the order record, so the copy to each member below
    // picks it up.
    symbol_position(order.where_symbol, order.point);
    for_each_member(s, [&](int32_t m) {
        GrunitData* u = grunit_data(m);
        if (u == nullptr) return;
        start_member(*u, order.type, order.follow_up, sarge_speed(s));
        std::copy(order.point, order.point + 3, u->t.task_point);
        u->t.spoke = order.first_spoke;
        // Here when is a plain timer; the charge, scout and dodge code reads the same field as a
        // spread in hundredths of a metre.
        u->t.timer = order.when;
        u->t.face_at_end = order.type == ORDER_TREK_EXACT ? 1 : 0;
    });
}

void shout_formation(int32_t id, SargeData& s, SquadOrder& order) {
    sarge_log(id, "shouting <%s>", order.name);
    const SquadFormation* f = squad_formation(order.formation);
    if (f == nullptr) stop("bad formation type <%s> <%d>", order.name, order.formation);
    int32_t task = 0;
    // Translates the order type into the task the units run. GOTO_FORMATION and GOTO_HARI_KARI
    // both become TASK_GOTO_POINT, so they differ only in what the order's follow_up brings.
    switch (order.type) {
        case ORDER_LIMITED_GOTO: task = TASK_LIMITED_GOTO; break;
        case ORDER_TREK_FORMATION: task = TASK_TREK_FORMATION; break;
        case ORDER_GOTO_FORMATION:
        case ORDER_GOTO_HARI_KARI: task = TASK_GOTO_POINT; break;
        case ORDER_TREK_EXACT_FORMATION: task = TASK_TREK_EXACT; break;
        default: stop("bad task0 in shout_formation <%d>", order.type);
    }
    if (symbol_position(order.where_symbol, order.point)) sarge_log(id, "setting sym pos over order B");
    assign_places(id, s, *f, false, [&](GrunitData& u, const Vector& offset) {
        int32_t x = 0, z = 0;
        // The formation is laid out around the origin, so each place is turned by the order's
        // rotation first and then moved to the order's point. The height is the place's own y, not
        // the order's.
        turn_by_heading(offset.x, offset.z, order.rotation, &x, &z);
        u.t.task_point[0] = clamp32(int64_t{x} + order.point[0]);
        u.t.task_point[1] = offset.y;
        u.t.task_point[2] = clamp32(int64_t{z} + order.point[2]);
        u.t.final_facing = order.facing;
        u.t.facing_tolerance = GRUNIT_HALF_TURN;
        u.t.face_at_end = order.type == ORDER_TREK_FORMATION ? 0 : 1;
        start_member(u, task, order.follow_up, sarge_speed(s));
    });
}

// The squad's contact of highest threat (the first on ties), 0 none.
int32_t strongest_contact(const SargeData& s) {
    int32_t best = 0, best_threat = 0;
    if (s.contacts == nullptr) return 0;
    for (ListNode* n = s.contacts->next; n != s.contacts; n = n->next) {
        const auto* c = reinterpret_cast<const SargeContact*>(n->item);
        // The best == 0 test lets the first contact in even when its threat is 0 or negative.
        // Threats 5, 9, 9 pick the second, as only a strictly greater one replaces it.
        if (best == 0 || c->threat > best_threat) best = c->enemy, best_threat = c->threat;
    }
    return best;
}

// The squad charges along the heading from its first member to the target.
void charge_bearing(SargeData& s) {
    object_position(s.charge_target, s.charge_pos);
    int32_t first[3];
    s.charge_heading = object_position(first_member(s), first) && grunit_data(first_member(s)) != nullptr
                           ? sarge_heading_between(first, s.charge_pos)
                           : 0;
}

void shout_charge(int32_t id, SargeData& s, SquadOrder& order) {
    // With no contacts the previous target stays, so a squad can go on charging what it was
    // already after. If that target is not live the members keep the tasks they have.
    if (const int32_t strongest = strongest_contact(s)) s.charge_target = strongest;
    if (!live(s.charge_target)) return;
    charge_bearing(s);
    const int32_t index = find_squad_formation(CHARGE_FORMATION_NAME);
    const SquadFormation* f = squad_formation(index);
    if (f == nullptr) stop("didnt find charge_formation. is it formation file?");
    // The order record is overwritten with the charge formation and heading; its when field is
    // left alone because charge_step still reads the noise spread from it.
    order.formation = index;
    order.rotation = order.facing = s.charge_heading;
    int32_t first[3] = {};
    object_position(first_member(s), first);
    int32_t ax = 0, az = 0;
    // The formation is centred 50 m ahead of the first member, not on the target. With heading 0
    // and that member at x 0, z 0 the point is x 0, z 51200.
    turn_by_heading(0, CHARGE_AHEAD, s.charge_heading, &ax, &az);
    order.point[0] = clamp32(int64_t{first[0]} + ax);
    order.point[1] = first[1];
    order.point[2] = clamp32(int64_t{first[2]} + az);
    sarge_log(id, "shouting <%s>", order.name);
    assign_places(id, s, *f, true, [&](GrunitData& u, const Vector& offset) {
        // -25 to 24 whole metres on each axis. The noise is added before the turn, in the squad's
        // own frame, and stays in the unit so that charge_step can take it off again.
        u.t.noise[0] = (random_percent() % 50 - 25) * METRE;
        u.t.noise[1] = 0;
        u.t.noise[2] = (random_percent() % 50 - 25) * METRE;
        int32_t x = 0, z = 0;
        turn_by_heading(clamp32(int64_t{offset.x} + u.t.noise[0]), clamp32(int64_t{offset.z} + u.t.noise[2]),
                        s.charge_heading, &x, &z);
        u.t.task_point[0] = clamp32(int64_t{x} + order.point[0]);
        u.t.task_point[1] = order.point[1];
        u.t.task_point[2] = clamp32(int64_t{z} + order.point[2]);
        u.t.face_at_end = 0;
        u.t.final_facing = s.charge_heading;
        u.t.facing_tolerance = GRUNIT_HALF_TURN;
        // The charge point is passed at the squad's speed, as each later
        // one is (charge_step): a corner speed left over from the unit's
        // last task (0 for a unit that never moved) would brake it to a
        // stop short of its point, where it would wait for ever.
        u.course.corner_speed = sarge_speed(s);
        start_member(u, TASK_CHARGE_E, order.follow_up, sarge_speed(s));
    });
}

void shout_scout(int32_t id, SargeData& s, SquadOrder& order) {
    sarge_log(id, "shouting <%s>", order.name);
    const int32_t n = s.members != nullptr ? list_count(s.members) : 0;
    if (n == 0) stop("empty squad scout");
    const int32_t count = spoke_count(order);
    check_spokes(count);
    // Besides the first spoke this is the step scout_step adds each time. 1 goes up through the
    // spokes; count - 1 is one step back modulo count, so with 8 spokes adding 7 turns spoke 3
    // into 2.
    if (order.first_spoke != 1) order.first_spoke = count - 1;
    const int32_t spread = noise_metres(order);
    int32_t k = 0;
    for_each_member(s, [&](int32_t m) {
        GrunitData* u = grunit_data(m);
        const int32_t index = k++;
        if (u == nullptr) return;
        // Spreads the members evenly round the circle. With 3 members, 8 spokes and first_spoke 1
        // they get 0 + 1 = 1, 2 + 1 = 3 and 5 + 1 = 6.
        const int32_t spoke = static_cast<int32_t>((int64_t{index} * count / n + order.first_spoke) % count);
        u->t.spoke = spoke < 0 ? spoke + count : spoke;
        spoke_point(order, u->t.spoke, count, u->t.task_point);
        scout_noise(*u, spread);
        u->t.task_point[0] = clamp32(int64_t{u->t.task_point[0]} + u->t.noise[0]);
        u->t.task_point[2] = clamp32(int64_t{u->t.task_point[2]} + u->t.noise[2]);
        u->t.face_at_end = 0;
        u->t.final_facing = 0;
        u->t.facing_tolerance = GRUNIT_HALF_TURN;
        u->course.corner_speed = 0;
        start_member(*u, TASK_SCOUT, order.follow_up, sarge_speed(s));
    });
}

// The squad leaves the threat list and its pickup is recorded before any member is started on its
// end. for_each_member reads the next node before each call, so a handler may take its member off
// the list.
void squad_hari_kari(int32_t id, SargeData& s, const SquadOrder& order) {
    sarge_log(id, "sarge kill. doing <%s>", order.name);
    threat_remove_active_squad(id);
    record_squad_pickup(id);
    for_each_member(s, [](int32_t m) {
        if (GrunitData* u = grunit_data(m)) grunit_start_handlers[TASK_HARI_KARI](m, *u);
    });
}

// The average distance of the members from the point; fatal without any.
int32_t average_distance(const SargeData& s, const int32_t* point) {
    int64_t sum = 0;
    int32_t n = 0;
    for_each_member(s, [&](int32_t m) {
        int32_t at[3];
        if (!object_position(m, at)) return;
        sum += grunit_approx(at, point);
        ++n;
    });
    if (n == 0) stop("empty squad get_av");
    return static_cast<int32_t>(sum / n);
}

}  // namespace

// Passes the order record by reference to the shout for its type. Does nothing when the object has
// no squad data or the type has no case here.
void shout_current_order(int32_t id) {
    SargeData* sp = sarge_data(id);
    if (sp == nullptr) return;
    SargeData& s = *sp;
    SquadOrder& order = current_order(s);
    switch (order.type) {
        case ORDER_STOP:
        case ORDER_GOTO_POINT:
        case ORDER_TREK:
        case ORDER_TREK_EXACT:
        case ORDER_DEFEND:
        case ORDER_FIRE_AT:
        case ORDER_LIMITED_STOP:
        case ORDER_HARI_KARI: shout_basic(id, s, order); break;
        case ORDER_CHARGE_E: shout_charge(id, s, order); break;
        case ORDER_SCOUT: shout_scout(id, s, order); break;
        case ORDER_LIMITED_GOTO:
        case ORDER_GOTO_FORMATION:
        case ORDER_GOTO_HARI_KARI:
        case ORDER_TREK_FORMATION: shout_formation(id, s, order); break;
        case ORDER_TREK_EXACT_FORMATION: squad_hari_kari(id, s, order); break;
        default: break;
    }
}

// Moves the unit's existing task point 100 m on along a fresh bearing, so the unit's actual
// position affects only its speed. Once the target is not live the point stays as it was.
void charge_step(int32_t sarge, int32_t unit) {
    SargeData* sp = sarge_data(sarge);
    if (sp == nullptr) {
        placeholder_call("charge_step %d %d", sarge, unit);  // a leader that is no squad leader
        return;
    }
    SargeData& s = *sp;
    if (!live(s.charge_target)) return;
    GrunitData* u = grunit_data(unit);
    if (u == nullptr) stop("unsafe data at %s:%d\n", __FILE__, __LINE__);
    charge_bearing(s);
    const int32_t spread = noise_metres(current_order(s));
    // Takes the old noise off while stepping ahead, so offsets do not pile up from step to step.
    // With old z noise of 5 m and new noise of 3 m the point moves 100 - 5 + 3 = 98 m, that is
    // 100352 units.
    int64_t ox = -int64_t{u->t.noise[0]};
    int64_t oz = int64_t{CHARGE_STEP} - u->t.noise[2];
    u->t.noise[0] = u->t.noise[2] = 0;
    if (spread >= 2) {
        u->t.noise[0] = -(random_percent() % spread) * METRE;
        u->t.noise[2] = (random_percent() % spread - spread / 2) * METRE;
    }
    ox += u->t.noise[0];
    oz += u->t.noise[2];
    int32_t x = 0, z = 0;
    turn_by_heading(clamp32(ox), clamp32(oz), s.charge_heading, &x, &z);
    u->t.task_point[0] = clamp32(int64_t{u->t.task_point[0]} + x);
    u->t.task_point[2] = clamp32(int64_t{u->t.task_point[2]} + z);
    u->course.corner_speed = sarge_speed(s);
    const int32_t a = average_distance(s, s.charge_pos);
    int32_t at[3];
    grunit_position(*u, at);
    const int32_t d = grunit_approx(at, s.charge_pos);
    // Keeps the squad together: those behind the average hurry, those ahead hold back. With an
    // average of 300 m to the target, a unit at 350 m gets at least its own maximum, one at 250 m
    // 80% of squad speed and one at 150 m 60%.
    if (d > a)
        u->t.task_speed = std::max(u->max_speed, sarge_speed(s));
    else if (int64_t{d} > int64_t{a} - CHARGE_STEP)
        u->t.task_speed = sarge_speed(s) * 8 / 10;
    else
        u->t.task_speed = sarge_speed(s) * 6 / 10;
}

void scout_step(int32_t sarge, int32_t unit) {
    SargeData* sp = sarge_data(sarge);
    GrunitData* u = grunit_data(unit);
    if (sp == nullptr || u == nullptr) {
        placeholder_call("scout_step %d %d", sarge, unit);  // a leader that is no squad leader
        return;
    }
    const SquadOrder& order = current_order(*sp);
    const int32_t count = spoke_count(order);
    check_spokes(count);
    // Steps round by the first_spoke that shout_scout settled. With 8 spokes and a step of 1,
    // spoke 7 becomes 8 % 8 = 0. The remainder of a negative sum is negative in C++, hence the
    // correction below.
    int32_t spoke = static_cast<int32_t>((int64_t{u->t.spoke} + order.first_spoke) % count);
    if (spoke < 0) spoke += count;
    u->t.spoke = spoke;
    int32_t point[3];
    // Worked out anew from the order's point each time, so unlike in charge_step no old noise has
    // to be taken off.
    spoke_point(order, spoke, count, point);
    scout_noise(*u, noise_metres(order));
    u->t.task_point[0] = clamp32(int64_t{point[0]} + u->t.noise[0]);
    u->t.task_point[1] = 0;
    u->t.task_point[2] = clamp32(int64_t{point[2]} + u->t.noise[2]);
    u->course.corner_speed = sarge_speed(*sp) / 2;
}

// Picks a point 150 m from where the unit stands now, at a random heading for a limited stop and
// otherwise towards its saved point. A limited stop answers 0 in every case.
int32_t dodge_step(int32_t sarge, int32_t unit) {
    SargeData* sp = sarge_data(sarge);
    GrunitData* u = grunit_data(unit);
    if (sp == nullptr || u == nullptr) {
        placeholder_call("dodge_step %d %d", sarge, unit);  // a leader that is no squad leader
        return 0;
    }
    sarge_log(unit, "next_dodge <%d>", unit);
    int32_t at[3];
    grunit_position(*u, at);
    int32_t heading = 0, result = 0;
    if (u->t.task == TASK_LIMITED_STOP) {
        heading = random_int(GRUNIT_FULL_TURN);
    } else {
        heading = sarge_heading_between(at, u->t.saved_point);
        result = grunit_approx(at, u->t.saved_point) < DODGE_NEAR ? 1 : 0;
    }
    int32_t dx = 0, dz = 0;
    turn_by_heading(0, DODGE_DISTANCE, heading, &dx, &dz);
    // The spread is in world units here, not whole metres as for scouts: 40 m gives 40960, and
    // each axis gets about -20480 to 20479.
    const int32_t spread = clamp32(int64_t{noise_metres(current_order(*sp))} * METRE);
    u->t.noise[0] = spread > 0 ? random_int(spread) - spread / 2 : 0;
    u->t.noise[2] = spread > 0 ? random_int(spread) - spread / 2 : 0;
    u->t.task_point[0] = clamp32(int64_t{at[0]} + dx + u->t.noise[0]);
    u->t.task_point[2] = clamp32(int64_t{at[2]} + dz + u->t.noise[2]);
    // Five eighths to just under seven eighths of the maximum: 80 gives 0 to 19 plus 60 minus 10,
    // so 50 to 69. The test against 3 keeps a zero range from random_int.
    const int32_t speed = (u->max_speed > 3 ? random_int(u->max_speed / 4) : 0) + u->max_speed * 3 / 4 - u->max_speed / 8;
    u->course.corner_speed = speed;
    u->t.task_speed = speed;
    return result;
}

void sarge_do_popup(int32_t id, SargeData& s) {
    int32_t point[3] = {s.pop_pos[0], s.pop_pos[1], s.pop_pos[2]};
    if (s.pop_symbol != nullptr) {
        // A popup symbol takes precedence over pop_pos. When it yields no position, the members
        // are sent kill instead of appearing.
        if (!symbol_position(s.pop_symbol, point)) {
            sarge_log(id, "cant find popsym <%s> killing squad", s.pop_symbol->name);
            for_each_member(s, [](int32_t m) { send1(m, getsym("kill")); });
            return;
        }
        s.pop_object = static_cast<int32_t>(s.pop_symbol->value.payload);
    }
    int32_t ox = 0, oz = 0;
    // The middle value of pop_offset is a heading, not a height; the outer two are the x and z it
    // turns.
    turn_by_heading(s.pop_offset[0], s.pop_offset[2], s.pop_offset[1], &ox, &oz);
    point[0] = clamp32(int64_t{point[0]} + ox);
    point[2] = clamp32(int64_t{point[2]} + oz);
    // The height always comes from the ground at the final x and z, so the y of pop_pos or of the
    // symbol is dropped. Where there is no ground height, 0 is used.
    const int32_t height = grunit_ground_height(point[0], point[2], 1);
    point[1] = height == GRUNIT_NO_HEIGHT ? 0 : height;
    ClassRecord* man = class_by_name("Man");
    for_each_member(s, [&](int32_t m) {
        const ObjectRecord* record = object_record(m);
        if (man == nullptr || record == nullptr || !class_is_a(record->object_class, man))
            stop("only men can be in_transit do_popup");
        BaseData* base = base_data(m);
        // All the men appear at the same point. They are moved before the transit flag is cleared,
        // so none leaves transit while still at TRANSIT_DEPTH.
        base->x = point[0], base->y = point[1], base->z = point[2];
        man_set_in_transit(m, 0);
    });
}

// Puts a man of a squad in transit: out of sight below the ground.
void sarge_put_in_transit(int32_t unit) {
    // Only y changes; x and z stay until sarge_do_popup sets all three.
    if (BaseData* base = base_data(unit)) base->y = TRANSIT_DEPTH;
    man_set_in_transit(unit, 1);
}
