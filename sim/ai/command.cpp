// The wingman commander `Command`: the flight's slots and pairs, the
// formation references, the route walk of every helicopter and the answers
// to the wingmen's AI and the player's autopilot.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/command_local.h"
#include "sim/ai/formations.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/network/network_placeholder.h"

// Keeps the flight as slots in pairs, the even slot leading and the odd one its wingman, with one
// pair leading the whole flight. Helicopters register, report through update_vortak_info and ask
// for orders or AI parameters, which are written into integer arrays they supply. Reports move the
// route and the timers forward, and the order functions turn that state into a destination, a
// formation reference and engagement rules. A loss promotes the wingman or passes the lead on.
// init_commander must publish the object under the symbol "Commander" before the lookup functions
// can find it.
ClassRecord* class_command = nullptr;
CommandMessages command_msg{};
// Voice calls go through this pointer, so another sink can take the place of the queue.
CommandVoiceSink command_voice = command_voice_to_queue;
// May stay null; route_height then uses the route point's own height.
CityLightTest command_city_light_near = nullptr;

namespace {

constexpr const char* COMMAND_SOURCE = "command.cpp";
// Must stay a multiple of FIXED_ONE: update_formation_reference scales a vector of length 4096 by
// 20480 / 4096 = 5, and a remainder would shorten the trail.
constexpr int32_t TRAIL_DISTANCE = 20480;      // 20 m
constexpr int32_t AIRBORNE_HEIGHT = 20480;     // 20 m above the ground
constexpr int32_t CLIMB_HEIGHT = 25600;        // 25 m: straight up first
constexpr int32_t CITY_LIGHT_HEIGHT = 204800;  // 200 m
constexpr int32_t TRANSIT_NEAR = 204800;       // 200 m
constexpr int32_t TRANSIT_FAR = 512000;        // 500 m
constexpr int32_t ATTACK_REACH = 768000;       // 750 m
constexpr int32_t ATTACK_DONE = 500;           // cs
constexpr int32_t TARGET_NEAR_POINT = 2048000; // 2000 m
constexpr int32_t LANDING_MARGIN = 512000;     // 500 m beyond the landing radius
constexpr int32_t LEADER_REACH = 2048000;      // 2000 m: wingmen take the leader's point
constexpr int32_t FRIEND_REACH = 2048000;      // friends that ease the threat pressure
constexpr int32_t OVERRIDES_KEPT_MS = 20000;
constexpr int32_t SUPPRESS_TIME = 6000;        // cs

// Which formation slot a helicopter takes: [lead pair][slot index].
constexpr int32_t FORMATION_SLOT_MAP[COMMAND_PAIRS][COMMAND_SLOTS] = {
    {0, 1, 2, 3, 4, 5},
    {4, 5, 0, 1, 2, 3},
    {2, 3, 4, 5, 0, 1},
};

int32_t object_arg(intptr_t value) { return static_cast<int32_t>(value); }

// Id 0 marks an empty slot and is answered without sending a message.
bool is_alive(int32_t helicopter) { return helicopter != 0 && send1(helicopter, command_msg.is_alive) != 0; }

// Can be 0 when the lead pair has lost its leader, so callers test it.
int32_t lead_leader(const CommandData& c) { return c.slots[2 * c.lead_pair]; }

// A missing object reads as the world origin, so callers must test the id when the difference
// matters.
Vector position_of(int32_t id) {
    const BaseData* b = base_data(id);
    return b != nullptr ? Vector{b->x, b->y, b->z} : Vector{0, 0, 0};
}

// Larger plus a quarter of the smaller of the coarse horizontal offsets,
// back in world units.
int32_t route_distance(int32_t helicopter, const Acp& point) {
    const Vector at = position_of(helicopter);
    // Works in steps of 128 units and ignores height. Offsets of 300000 and 100000 become 2343 and
    // 781, then 2343 + 195 = 2538, which is 324864 units against a true 316228.
    const int64_t dx = std::llabs((int64_t{point.x} - at.x) >> 7);
    const int64_t dz = std::llabs((int64_t{point.z} - at.z) >> 7);
    const int64_t d = (std::max(dx, dz) + std::min(dx, dz) / 4) << 7;
    return static_cast<int32_t>(std::min<int64_t>(d, INT_MAX));
}

// The same estimate at full precision. It runs from about 12 percent short on a diagonal to 3
// percent long, close enough for the range tests that use it.
int64_t horizontal_approx(int64_t dx, int64_t dz) {
    dx = std::llabs(dx);
    dz = std::llabs(dz);
    return std::max(dx, dz) + std::min(dx, dz) / 4;
}

// Sorting puts the largest offset last; a quarter of the other two is then added to it.
int64_t approx_3d(const Vector& a, const Vector& b) {
    int64_t d[3] = {std::llabs(int64_t{a.x} - b.x), std::llabs(int64_t{a.y} - b.y), std::llabs(int64_t{a.z} - b.z)};
    std::sort(d, d + 3);
    return d[2] + (d[0] + d[1]) / 4;
}

bool flight_ended() { return mission_result != 0; }

bool head_to_head() { return network_game_flag != 0 && network_game_kind == 1; }
// In a cooperative network game only local player 0 walks the route and runs the timers; the
// others stop early in update_vortak_info.
bool coop_guest() { return network_game_flag != 0 && network_game_kind != 1 && local_player_id != 0; }

// Looks the slot up by its number and falls back on the entry at that position when none carries
// the number. A null formation gives zero offsets, and the third value is always 0.
void copy_slot_offset(const Formation* f, int32_t formation_slot, int32_t out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (f == nullptr) return;
    const FormationSlot* chosen = &f->slots[formation_slot];
    for (const FormationSlot& s : f->slots)
        if (s.slot == formation_slot) chosen = &s;
    out[0] = chosen->angle;
    out[1] = chosen->distance;
}

// A formation by name; one missing from the list flies as "TRANSIT".
const Formation* formation_or_transit(const char* name) {
    // The name field may be full with no terminator, so the buffer is one byte longer and starts
    // zeroed.
    char bounded[sizeof Acp::formation + 1] = {};
    std::memcpy(bounded, name, sizeof Acp::formation);
    if (const Formation* f = find_formation(bounded)) return f;
    return find_formation("TRANSIT");
}

// ---- per-helicopter state

CommandHeli* heli_state(CommandData& c, int32_t helicopter) {
    // Null for a helicopter outside the flight, so callers test it before using the state.
    const int32_t s = command_slot_of(c, helicopter);
    return s >= 0 ? &c.heli[s] : nullptr;
}

// Overwrites the target slot and empties the source. Player orders are not moved; they belong to
// the slot, not to the helicopter.
void move_slot(CommandData& c, int32_t from, int32_t to) {
    c.slots[to] = c.slots[from];
    c.heli[to] = c.heli[from];
    c.airborne[to] = c.airborne[from];
    c.slots[from] = 0;
    c.heli[from] = CommandHeli{};
    c.airborne[from] = 0;
}

// Stores a copy of the point. On a change of number the kept distance goes back to INT_MAX, or the
// short distance to the old point could make the new one look already passed. The commander may be
// null, and then only the copy is made.
void set_current_point(CommandData* c, int32_t helicopter, const Acp& point) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return;
    const bool changed = v->current_acp.id != point.id;
    v->current_acp = point;
    if (changed && c != nullptr)
        if (CommandHeli* h = heli_state(*c, helicopter)) h->distance = INT_MAX;
}

// The lock is what ends the route: walk_route returns at once while it is set.
void finish_route(int32_t helicopter, bool returned) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return;
    v->engine_start_lock = 1;
    if (returned) set_heli_returned(0, helicopter);
}

}  // namespace

// ---- formation references

namespace {

// The leader's own motion (world units a centisecond), as its flight writes
// it each frame; the network copy is only filled for remote helicopters.
void take_leader_velocity(int32_t leader, FormationReference& r) {
    const MobileData* m = mobile_data(leader);
    for (int i = 0; i < 3; ++i) r.velocity[i] = m != nullptr ? m->words[MOBILE_VELOCITY_WORD + i] : 0;
}

}  // namespace

// Sets the trail point straight behind the leader's nose by turning a vector of TRAIL_DISTANCE
// through its orientation. It is used when a pair gets a new leader, when an older trail would
// belong to another helicopter. A missing object leaves the reference unchanged.
void init_formation_reference(int32_t leader, FormationReference& r) {
    const WorldData* w = world_data(leader);
    const BaseData* b = base_data(leader);
    if (w == nullptr || b == nullptr) return;
    Vector behind{0, 0, TRAIL_DISTANCE};
    Vector turned{};
    matrix_times_vector(behind, turned, w->orientation != nullptr ? w->orientation : &w->matrix);
    r.trail[0] = b->x - turned.x;
    r.trail[1] = b->y - turned.y;
    r.trail[2] = b->z - turned.z;
    r.heading = -atan2_angle(turned.x, turned.z);
    take_leader_velocity(leader, r);
    r.leader[0] = b->x;
    r.leader[1] = b->y;
    r.leader[2] = b->z;
}

// Drags the trail point behind the leader like a weight on a 20 m rope. The heading comes from the
// line between them, so it follows the path flown and not the nose.
void update_formation_reference(int32_t leader, FormationReference& r) {
    const BaseData* b = base_data(leader);
    if (b == nullptr) return;
    Vector offset{static_cast<int32_t>(std::clamp<int64_t>(int64_t{b->x} - r.trail[0], INT_MIN, INT_MAX)),
                  static_cast<int32_t>(std::clamp<int64_t>(int64_t{b->y} - r.trail[1], INT_MIN, INT_MAX)),
                  static_cast<int32_t>(std::clamp<int64_t>(int64_t{b->z} - r.trail[2], INT_MIN, INT_MAX))};
    // While the leader is within 20 m of the trail point, position and heading stay as they were
    // and only the velocity is cleared. Small movements in a hover therefore do not swing the
    // formation around.
    if (approx_length_3d(offset) < TRAIL_DISTANCE) {
        r.velocity[0] = r.velocity[1] = r.velocity[2] = 0;
        return;
    }
    vector_normalise(offset);  // length 4096
    // Multiplies the normalised offset by 5, which puts the trail point back at 20 m from the
    // leader.
    const int32_t step[3] = {offset.x * (TRAIL_DISTANCE / FIXED_ONE), offset.y * (TRAIL_DISTANCE / FIXED_ONE),
                             offset.z * (TRAIL_DISTANCE / FIXED_ONE)};
    r.trail[0] = b->x - step[0];
    r.trail[1] = b->y - step[1];
    r.trail[2] = b->z - step[2];
    r.heading = -atan2_angle(offset.x, offset.z);
    take_leader_velocity(leader, r);
    r.leader[0] = b->x;
    r.leader[1] = b->y;
    r.leader[2] = b->z;
}

// ---- lookups

CommandData* command_data(int32_t id) {
    // Checks the class as well as the id, since ids arrive through messages and a symbol that
    // could name another kind of object.
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_command == nullptr || !class_is_a(record->object_class, class_command))
        return nullptr;
    return static_cast<CommandData*>(object_data(id));
}

int32_t command_slot_of(const CommandData& c, int32_t helicopter) {
    // Empty slots hold 0, so without this test id 0 would match the first empty slot.
    if (helicopter == 0) return -1;
    for (int32_t s = 0; s < COMMAND_SLOTS; ++s)
        if (c.slots[s] == helicopter) return s;
    return -1;
}

// Turns a flight slot into a formation slot so that the lead pair comes first. With pair 1
// leading, slot 2 takes formation slot 0 and slot 0 takes 4. Arguments out of range give 0.
int32_t command_formation_slot(int32_t lead, int32_t slot) {
    if (lead < 0 || lead >= COMMAND_PAIRS || slot < 0 || slot >= COMMAND_SLOTS) return 0;
    return FORMATION_SLOT_MAP[lead][slot];
}

// Null past either end of the route; advance_route_point uses this to recognise the last point.
const Acp* command_route_point_record(int32_t i) { return i >= 0 && i < num_acps ? acp_at(i) : nullptr; }

int32_t wingman_commander() {
    const Symbol* s = getsym("Commander");
    // The symbol may hold something other than an object, as it does after command_destroy, so the
    // tag is tested before the payload is used.
    if (s->value.tag != TAG_OBJECT) return 0;
    const int32_t id = static_cast<int32_t>(s->value.payload);
    return command_data(id) != nullptr ? id : 0;
}

// Prefers the leader of the lead pair, then the first living helicopter in slot order, and returns
// 0 when none is alive.
int32_t designated_helicopter() {
    const CommandData* c = command_data(wingman_commander());
    if (c == nullptr) return 0;
    if (is_alive(lead_leader(*c))) return lead_leader(*c);
    for (int32_t id : c->slots)
        if (is_alive(id)) return id;
    return 0;
}

int32_t commander_route_length() { return wingman_commander() != 0 ? num_acps : 0; }

const int32_t* commander_route_point(int32_t i) {
    if (wingman_commander() == 0) return nullptr;
    const Acp* p = command_route_point_record(i);
    // Hands out the record as plain integers, so readers depend on the field layout of Acp.
    return p != nullptr ? reinterpret_cast<const int32_t*>(p) : nullptr;
}

void command_voice_to_queue(int32_t message, int32_t value, int32_t type, int32_t slot, int32_t kind) {
    queue_voice_message(message, value, type, slot, kind, 0);
}

// ---- the route

int32_t advance_route_point(int32_t helicopter) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return 0;
    // Relies on a point's id being its index in the route.
    const Acp* next = command_route_point_record(v->current_acp.id + 1);
    if (next == nullptr) {
        // At the end the last point is stored again and 0 returned, which tells the caller that
        // the route is over.
        if (const Acp* last = command_route_point_record(num_acps - 1))
            set_current_point(command_data(wingman_commander()), helicopter, *last);
        return 0;
    }
    set_current_point(command_data(wingman_commander()), helicopter, *next);
    return 1;
}

namespace {

// True when either the helicopter or the flight's leader is within the landing radius plus 500 m,
// so wingmen turn to landing along with their leader.
bool near_landing(const CommandData& c, int32_t helicopter, const Acp& point) {
    const int64_t reach = int64_t{point.landing_radius} + LANDING_MARGIN;
    for (int32_t id : {helicopter, lead_leader(c)}) {
        if (id == 0) continue;
        const Vector at = position_of(id);
        if (horizontal_approx(int64_t{point.x} - at.x, int64_t{point.z} - at.z) < reach) return true;
    }
    return false;
}

// A point whose landing places all have both coordinates 0 counts as having none, and then the
// route point itself stays the destination.
bool has_landing_positions(const Acp& point) {
    for (const auto& p : point.landing)
        if (p[0] != 0 || p[1] != 0) return true;
    return false;
}

void landing_position(const Acp& point, int32_t helicopter, int32_t out[2]) {
    // Helicopters beyond the last listed place share that last place.
    const int32_t slot = std::min(flight_slot(helicopter), ACP_LANDING_SLOTS - 1);
    out[0] = point.landing[slot][0];
    out[1] = point.landing[slot][1];
}

// Answers 1 when the helicopter's own target lies within 2000 m of an attack point, 2 when it is
// time to land and 0 otherwise. Orders, autopilot and voice calls all rest on this answer, and an
// unknown action stops the program.
int32_t status_for(const CommandData& c, int32_t helicopter, const VortakData& v) {
    const Acp& point = v.current_acp;
    switch (point.action) {
    case ACP_ATTACK: {
        const BaseData* t = base_data(v.target);
        if (v.target == 0 || t == nullptr) return 0;
        return horizontal_approx(int64_t{t->x} - point.x, int64_t{t->z} - point.z) < TARGET_NEAR_POINT ? 1 : 0;
    }
    case ACP_LAND: return near_landing(c, helicopter, point) ? 2 : 0;
    case ACP_TRANSIT:
    case ACP_DEPLOY_MEN:
    case ACP_WAIT_FOR_MEN:
    case ACP_WAIT_FOR_VORTAK:
    case ACP_PICKUP_VORTAK:
    case ACP_PUTDOWN_VORTAK: return 0;
    default: stop("Incorrect acp action <%d> in have_I_completed_acp", point.action);
    }
}

}  // namespace

int32_t route_point_status(int32_t helicopter) {
    const CommandData* c = command_data(wingman_commander());
    const VortakData* v = vortak_data(helicopter);
    // Without a route the stored point's action means nothing, so it must not reach the switch in
    // status_for.
    if (c == nullptr || v == nullptr || num_acps <= 0) return 0;
    return status_for(*c, helicopter, *v);
}

// Judges the current point by its action and, when it is done, records its number in
// completed_route_point. It does not move on; the caller does that with advance_route_point.
int32_t have_I_completed_acp(int32_t helicopter) {
    CommandData* c = command_data(wingman_commander());
    VortakData* v = vortak_data(helicopter);
    if (c == nullptr || v == nullptr || num_acps <= 0) return 0;
    const CommandHeli* h = heli_state(*c, helicopter);
    const Acp& point = v->current_acp;
    bool done = false;
    switch (point.action) {
    case ACP_TRANSIT: {
        const int32_t d = route_distance(helicopter, point);
        const int32_t kept = h != nullptr ? h->distance : INT_MAX;
        // Done inside 200 m, or inside 500 m when the distance exceeds the one kept: with 300000
        // kept, 301000 passes. A helicopter without a slot has INT_MAX as its kept distance, so
        // only the first test can succeed.
        done = d < TRANSIT_NEAR || (d < TRANSIT_FAR && d > kept);
        break;
    }
    // The timer is kept by update_attack_timer, so the report has to run for this to come true.
    case ACP_ATTACK: done = h != nullptr && h->attack_timer >= ATTACK_DONE; break;
    case ACP_LAND: {
        int32_t place[2];
        landing_position(point, helicopter, place);
        // The helicopter is asked only when near. It receives the address of a local array, valid
        // just for the length of the call.
        done = near_landing(*c, helicopter, point) &&
               send2(helicopter, command_msg.have_I_landed, reinterpret_cast<intptr_t>(place)) != 0;
        break;
    }
    // These actions are not completed here, so walk_route does not carry a leader past such a
    // point.
    case ACP_DEPLOY_MEN:
    case ACP_WAIT_FOR_MEN:
    case ACP_WAIT_FOR_VORTAK:
    case ACP_PICKUP_VORTAK:
    case ACP_PUTDOWN_VORTAK: break;
    default: stop("Incorrect acp action <%d> in have_I_completed_acp", point.action);
    }
    if (done) completed_route_point = point.id;
    return done ? 1 : 0;
}

// Jumps straight to point n. A number past the end finishes the route, counting as a return only
// when the route has more than one point; a negative one is ignored.
void set_leader_acp(int32_t helicopter, int32_t commander, int32_t n) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr || n < 0 || num_acps <= 0) return;
    if (n >= num_acps) {
        finish_route(helicopter, num_acps > 1);
        return;
    }
    set_current_point(command_data(commander), helicopter, *acp_at(n));
}

// ---- the commander's questions

namespace {

// Algorithms: registration of a helicopter of the flight.
void register_helicopter(CommandData& c, int32_t helicopter) {
    const int32_t flight = flight_slot(helicopter);
    if (flight == 0) {
        // A leader registering again keeps its place and its route progress.
        if (c.slots[0] == helicopter) return;
        // A leader already present steps down to slot 1: if slot 0 holds 40 and 52 registers as
        // first, 52 takes slot 0 and 40 becomes its wingman.
        if (c.slots[0] != 0) move_slot(c, 0, 1);
        c.slots[0] = helicopter;
        c.heli[0] = CommandHeli{};
        c.airborne[0] = 0;
        c.lead_pair = 0;
        init_formation_reference(helicopter, c.pair_references[0]);
    } else if (flight < COMMAND_SLOTS) {
        const int32_t old = command_slot_of(c, helicopter);
        // Clears the earlier slot so that the same helicopter is not counted twice.
        if (old >= 0 && old != flight) c.slots[old] = 0;
        c.slots[flight] = helicopter;
        c.heli[flight] = CommandHeli{};
        c.airborne[flight] = 0;
        // Slots 2 and 4 lead their pairs, so a new arrival there needs a fresh reference.
        if (flight == 2 || flight == 4) init_formation_reference(helicopter, c.pair_references[flight / 2]);
    }
    if (VortakData* v = vortak_data(helicopter)) {
        v->engine_start_lock = 0;
        if (const Acp* first = command_route_point_record(0)) v->current_acp = *first;
        if (CommandHeli* h = heli_state(c, helicopter)) {
            h->distance = INT_MAX;
            // Taking the first point's number as already seen keeps player_calls from announcing
            // it as a change.
            h->last_number = v->current_acp.id;
        }
    }
}

// 0 means the player has given no override, and bad indices answer the same.
int32_t override_for(const CommandData& c, int32_t slot, int32_t significance) {
    if (slot < 0 || significance < 0 || significance >= COMMAND_CLASSES) return 0;
    return c.player_orders[slot].overrides[significance];
}

// Counts centiseconds at an attack point with nothing to engage; at ATTACK_DONE the point is
// complete. It restarts when the helicopter is 750 m or more away, or when it can fire at a target
// it is meant to engage. With frames of 4 centiseconds, 125 quiet frames reach 500.
void update_attack_timer(const CommandData& c, int32_t slot, int32_t helicopter, const VortakData& v,
                         CommandHeli& h) {
    if (v.current_acp.action != ACP_ATTACK) {
        h.attack_timer = 0;
        return;
    }
    bool reset = route_distance(helicopter, v.current_acp) >= ATTACK_REACH;
    if (!reset && v.target != 0 && send2(helicopter, command_msg.can_you_fire_me, v.target) != 0) {
        const int32_t own = override_for(c, slot, v.target_priority_level);
        // No override counts as engage. If the player has ordered otherwise for this class of
        // target, the timer runs on even with that target in reach.
        reset = (own != 0 ? own : command_values::ORDER_ENGAGE) == command_values::ORDER_ENGAGE;
    }
    h.attack_timer = reset ? 0 : h.attack_timer + frame_delta;
}

// Advances one helicopter along the route in one of three ways: as a leader by its own progress,
// near a living leader by copying its point, or alone by its own progress.
void walk_route(CommandData& c, int32_t helicopter, VortakData& v) {
    if (v.engine_start_lock != 0 || num_acps <= 0) return;
    // In a network game the local player's helicopter walks for itself; otherwise the leader of
    // the lead pair does.
    const bool own_leader = network_game_flag != 0 ? helicopter == player_helicopter()
                                                   : helicopter == lead_leader(c);
    if (own_leader) {
        if (have_I_completed_acp(helicopter) && advance_route_point(helicopter) == 0)
            finish_route(helicopter, num_acps > 1);
        return;
    }
    const int32_t leader = lead_leader(c);
    if (leader != 0 && leader != helicopter && is_alive(leader) &&
        approx_3d(position_of(leader), position_of(helicopter)) < LEADER_REACH) {
        if (const VortakData* lv = vortak_data(leader)) set_current_point(&c, helicopter, lv->current_acp);
        // Wingmen do not advance the route, but each ends it for itself once it has landed, and is
        // told to stop its engines.
        if (v.current_acp.action == ACP_LAND && have_I_completed_acp(helicopter)) {
            finish_route(helicopter, true);
            send1(helicopter, command_msg.stop_engines);
        }
        return;
    }
    // The order of these tests matters: advancing past the end stores the last point again, so the
    // action tested is that of the final point. Only a landing there ends the route for a
    // helicopter flying alone.
    if (have_I_completed_acp(helicopter) && advance_route_point(helicopter) == 0 &&
        v.current_acp.action == ACP_LAND) {
        finish_route(helicopter, num_acps > 1);
        send1(helicopter, command_msg.stop_engines);
    }
}

// Speaks on changes only: the last number and status are remembered, so a call is made when the
// point changes or landing begins and not on each report.
void player_calls(CommandData& c, int32_t helicopter, const VortakData& v, CommandHeli& h) {
    if (helicopter != player_helicopter()) return;
    if (v.current_acp.id != h.last_number && !flight_ended()) command_voice(26, -1, 1, 0, 9);
    h.last_number = v.current_acp.id;
    const int32_t status = num_acps > 0 ? status_for(c, helicopter, v) : 0;
    if (status == 2 && h.last_status != 2) command_voice(1, -1, 3, 0, 9);
    h.last_status = status;
}

void update_pairs(CommandData& c, int32_t slot) {
    const int32_t helicopter = c.slots[slot];
    const int32_t pair = slot / 2;
    CommandSlotOrder& o = c.player_orders[slot];
    if (slot % 2 == 0) {
        update_formation_reference(helicopter, c.pair_references[pair]);
        const VortakData* wing = vortak_data(c.slots[slot + 1]);
        // A target held by the wingman counts for the pair, so the leader's overrides are not
        // dropped while the wingman is engaged.
        if (wing != nullptr && wing->target != 0) c.heli[slot].no_target_ms = 0;
    }
    // A timer of 0 means the order has no time limit; only a running timer can end it.
    if (o.timer > 0) {
        o.timer -= frame_delta;
        if (o.timer <= 0) {
            o.timer = 0;
            o.order = PLAYER_ORDER_NONE;
        }
    }
    if (o.order == PLAYER_ORDER_HELP_PAIR) {
        if (pair != c.helped_pair) {
            // A helper takes its target and overrides from the leader of the pair it helps. If
            // that slot is empty or gives no target, the order lapses.
            const int32_t helped = c.slots[2 * c.helped_pair];
            if (helped != 0 && send2(helped, command_msg.give_me_a_target, helicopter) != 0)
                std::copy_n(c.player_orders[2 * c.helped_pair].overrides, COMMAND_CLASSES, o.overrides);
            else o.order = PLAYER_ORDER_NONE;
        }
    } else if (slot % 2 == 1) {
        const int32_t leader = c.slots[slot - 1];
        if (leader != 0) {
            // A wingman not helping another pair takes both target and overrides from its own
            // leader, so orders given to the leader reach the pair.
            send2(leader, command_msg.give_me_a_target, helicopter);
            std::copy_n(c.player_orders[slot - 1].overrides, COMMAND_CLASSES, o.overrides);
        }
    }
    // After 20 seconds without a target a leader's overrides lapse, and its wingman then copies
    // the cleared values.
    if (slot % 2 == 0 && c.heli[slot].no_target_ms > OVERRIDES_KEPT_MS)
        std::fill_n(o.overrides, COMMAND_CLASSES, 0);
}

// The flight as the program's trace shows it: each helicopter's engine
// changes, each wingman's height above the ground, AI mode, order kind and
// distance from its formation slot (-1 without one) once a second, and each
// route point completed. Trace only; nothing of it is saved.
struct FlightTrace {
    int32_t helicopter[COMMAND_SLOTS];
    int32_t engine_state[COMMAND_SLOTS];
    int32_t since_report[COMMAND_SLOTS];  // ms
    int32_t completed = -1;
};
FlightTrace flight_trace{};

void trace_flight(int32_t slot, int32_t helicopter, const VortakData& v) {
    FlightTrace& t = flight_trace;
    // A new helicopter in the slot starts a fresh row. The engine state of -1 makes its first
    // state count as a change, and taking over the completed number avoids reporting an old one.
    if (t.helicopter[slot] != helicopter) {
        t.helicopter[slot] = helicopter, t.engine_state[slot] = -1, t.since_report[slot] = 0;
        t.completed = completed_route_point;
    }
    if (v.engine_state != t.engine_state[slot])
        debug_trace("WING", "slot=%d helicopter=%d engines=%d", slot, helicopter, v.engine_state);
    t.engine_state[slot] = v.engine_state;
    if (completed_route_point != t.completed) debug_trace("WING", "completed=%d", completed_route_point);
    t.completed = completed_route_point;
    const AiWidgetData* ai = ai_widget_data(helicopter);
    t.since_report[slot] += frame_ms;
    // The player's helicopter and those without AI data report engine changes and completed points
    // but not the once-a-second line.
    if (ai == nullptr || helicopter == player_helicopter() || t.since_report[slot] < 1000) return;
    t.since_report[slot] = 0;
    const Vector at = position_of(helicopter);
    int32_t place[3];
    formation_slot_of(ai->orders, place);
    const double error = std::hypot(static_cast<double>(at.x) - place[0], static_cast<double>(at.z) - place[2]) / 1024;
    debug_trace("WING", "slot=%d height=%d mode=%d order=%d slot_error=%.0f", slot,
                static_cast<int32_t>((int64_t{at.y} - v.ground_height) / 1024), ai->current_mode, ai->orders.kind,
                ai->orders.formation != 0 ? error : -1.0);
}

// One helicopter's report. The attack timer must come before walk_route, which reads it to decide
// whether an attack point is done. Head-to-head games stop before any route work, cooperative
// guests after the distance, and pair orders are handled only outside network games.
void update_vortak_info(CommandData& c, int32_t helicopter) {
    VortakData* v = vortak_data(helicopter);
    const int32_t slot = command_slot_of(c, helicopter);
    if (v == nullptr || slot < 0) return;
    CommandHeli& h = c.heli[slot];
    h.no_target_ms = v->target != 0 ? 0 : h.no_target_ms + frame_ms;
    trace_flight(slot, helicopter, *v);
    if (head_to_head()) return;
    if (num_acps > 0) h.distance = route_distance(helicopter, v->current_acp);
    if (coop_guest()) return;
    if (v->engine_start_lock == 0) update_attack_timer(c, slot, helicopter, *v, h);
    walk_route(c, helicopter, *v);
    // The walk may have promoted or moved nothing; the slot stays the same.
    player_calls(c, helicopter, *v, h);
    if (network_game_flag == 0) update_pairs(c, slot);
}

int32_t route_height(const VortakData& v, int32_t helicopter) {
    // Tested at the helicopter's own position, not the route point's, so the height changes as it
    // flies in and out of the area.
    const Vector at = position_of(helicopter);
    if (command_city_light_near != nullptr && command_city_light_near(at.x, at.y, at.z) != 0)
        return CITY_LIGHT_HEIGHT;
    return v.current_acp.y;
}

// The slot offset of formation slot k in the current formation; false (and
// traced) when the route point number cannot name a route formation.
bool formation_offset(const CommandData& c, const VortakData& v, int32_t k, int32_t out[3]) {
    // 0 takes the formation of the current route point; 1 and 2 take the two alternative ones,
    // stored at index 0 and 1.
    switch (c.current_formation) {
    case 0: {
        const int32_t n = v.current_acp.id;
        if (n < 0 || n >= COMMAND_ROUTE_POINTS) {
            debug_trace("COMMAND", "route point number %d has no formation", n);
            return false;
        }
        std::copy_n(c.route_formations[k][n], 3, out);
        return true;
    }
    case 1:
    case 2: std::copy_n(c.alt_formations[c.current_formation - 1][k], 3, out); return true;
    default: stop("Incorrect value for curr_form <%d> in commander_give_me_some_orders", c.current_formation);
    }
}

// Positions are relative to the leader itself, while the heading comes from its trail, so wingmen
// hold their places along the path flown.
void put_formation(int32_t* o, const FormationReference& r, const int32_t offset[3]) {
    o[ORDER_FORMATION] = 1;
    std::copy_n(r.leader, 3, o + ORDER_REF_X);
    std::copy_n(r.velocity, 3, o + ORDER_REF_VX);
    o[ORDER_HEADING] = r.heading;
    std::copy_n(offset, 3, o + ORDER_OFFSET);
}

void clear_formation(int32_t* o) {
    o[ORDER_FORMATION] = 0;
    // Clears from the reference position up to, but not including, the engagement rules, which
    // lets rules already written survive. This depends on the order of the record's indices.
    std::fill(o + ORDER_REF_X, o + ORDER_ENGAGEMENT, 0);
}

// The basic order: fly to the current point at its speed and height, in the place the formation
// gives this slot. Later steps in give_orders overwrite parts of it.
void route_order(const CommandData& c, int32_t helicopter, int32_t slot, const VortakData& v, int32_t* o) {
    o[ORDER_KIND] = KIND_ROUTE;
    o[ORDER_DEST_X] = v.current_acp.x;
    o[ORDER_DEST_Y] = v.current_acp.y;
    o[ORDER_DEST_Z] = v.current_acp.z;
    o[ORDER_HEIGHT] = route_height(v, helicopter);
    o[ORDER_SPEED] = v.current_acp.speed;
    int32_t offset[3];
    if (formation_offset(c, v, command_formation_slot(c.lead_pair, slot), offset))
        put_formation(o, c.pair_references[c.lead_pair], offset);
    else clear_formation(o);
}

// Sets the default for each class of target; two of them come from the route point, so a mission
// can vary them along the way.
void engagement_orders(const VortakData& v, int32_t* o) {
    using namespace command_values;
    int32_t* e = o + ORDER_ENGAGEMENT;
    e[CLASS_NO_SIGNIF] = ORDER_IGNORE;
    e[CLASS_TGT_OF_OP] = v.current_acp.target_order;
    e[CLASS_M_PRIME] = ORDER_ENGAGE;
    e[CLASS_ATTACK] = ORDER_ENGAGE;
    e[CLASS_THREAT] = v.current_acp.threat_order;
}

// Applied last, so what the player has ordered replaces the route's order.
void player_order(CommandData& c, int32_t slot, const VortakData& v, int32_t* o) {
    CommandSlotOrder& p = c.player_orders[slot];
    int32_t offset[3];
    switch (p.order) {
    case PLAYER_ORDER_NONE: break;
    case PLAYER_ORDER_FOLLOW_ME:
        // Only the first leader's wingman can follow this order; for other slots it is cancelled
        // and the route order stands.
        if (slot != 1) {
            p.order = PLAYER_ORDER_NONE;
            break;
        }
        if (formation_offset(c, v, 1, offset)) put_formation(o, c.pair_references[0], offset);
        else clear_formation(o);
        break;
    case PLAYER_ORDER_HELP_PAIR:
        if (formation_offset(c, v, command_formation_slot(c.helped_pair, slot), offset))
            put_formation(o, c.pair_references[c.helped_pair], offset);
        else clear_formation(o);
        break;
    case PLAYER_ORDER_WAIT: o[ORDER_KIND] = KIND_WAIT; break;
    case PLAYER_ORDER_SUPPRESS:
        o[ORDER_KIND] = KIND_BYPASS;
        // Restarts at 6000 centiseconds as long as there is a target, so the order runs out a
        // minute after the last one is gone.
        if (v.target != 0) p.timer = SUPPRESS_TIME;
        break;
    default: stop("Incorrect player order <%d> in command", p.order);
    }
    for (int k = 0; k < COMMAND_CLASSES; ++k)
        if (p.overrides[k] != 0) o[ORDER_ENGAGEMENT + k] = p.overrides[k];
}

// Builds the order in layers: route, engagement rules, the special cases of attack and landing,
// then the player's wishes. A helicopter outside the flight gets nothing written.
void give_orders(CommandData& c, int32_t helicopter, int32_t* o) {
    const int32_t slot = command_slot_of(c, helicopter);
    const VortakData* v = vortak_data(helicopter);
    if (slot < 0 || v == nullptr || o == nullptr) return;
    const Vector at = position_of(helicopter);
    // Once set, this mark stays until the slot is cleared, moved or registered again, so dipping
    // below 20 m later does not bring the take-off order back.
    if (c.airborne[slot] == 0 && int64_t{at.y} - v->ground_height > AIRBORNE_HEIGHT) c.airborne[slot] = 1;
    if (c.airborne[slot] == 0) {
        o[ORDER_KIND] = KIND_ROUTE;
        // The destination is the helicopter's own position, so it climbs straight up before
        // turning to the route. This early return leaves the engagement rules untouched.
        o[ORDER_DEST_X] = at.x;
        o[ORDER_DEST_Y] = 0;
        o[ORDER_DEST_Z] = at.z;
        o[ORDER_HEIGHT] = CLIMB_HEIGHT;
        o[ORDER_SPEED] = v->current_acp.speed;
        clear_formation(o);
        return;
    }
    route_order(c, helicopter, slot, *v, o);
    engagement_orders(*v, o);
    const int32_t status = num_acps > 0 ? status_for(c, helicopter, *v) : 0;
    // With its target close to the attack point, the helicopter engages all classes unless the
    // player's overrides say otherwise.
    if (status == 1) std::fill_n(o + ORDER_ENGAGEMENT, COMMAND_CLASSES, command_values::ORDER_ENGAGE);
    if (status == 2) {
        o[ORDER_KIND] = KIND_LAND;
        if (has_landing_positions(v->current_acp)) {
            int32_t place[2];
            landing_position(v->current_acp, helicopter, place);
            o[ORDER_DEST_X] = place[0];
            o[ORDER_DEST_Y] = 0;
            o[ORDER_DEST_Z] = place[1];
        }
    }
    player_order(c, slot, *v, o);
}

// Total threat divided by a factor that starts at 1000 and grows with friends inside 2000 m, in
// proportion to their distance. A threat of 300 stays 300 alone; with one friend 1000 m away the
// factor is 1500 and the result 200. It is 0 in the tutorial.
int32_t threat_pressure(const CommandData& c, int32_t helicopter) {
    if (tutorial_running != 0) return 0;
    const int64_t threat = send1(helicopter, command_msg.get_total_threat_level);
    int64_t b = 1000;
    const Vector at = position_of(helicopter);
    for (int32_t other : c.slots) {
        if (other == 0 || other == helicopter) continue;
        const Vector there = position_of(other);
        const int64_t d = horizontal_approx(int64_t{there.x} - at.x, int64_t{there.z} - at.z);
        if (d < FRIEND_REACH) b += d * 1000 / FRIEND_REACH;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(threat * 1000 / b, INT_MIN, INT_MAX));
}

void give_params(CommandData& c, int32_t helicopter, int32_t* p) {
    const int32_t slot = command_slot_of(c, helicopter);
    const VortakData* v = vortak_data(helicopter);
    if (slot < 0 || v == nullptr || p == nullptr) return;
    p[PARAM_THREAT] = threat_pressure(c, helicopter);
    p[PARAM_SKILL] = get_crew_skill(helicopter);
    p[PARAM_LEADER] = slot == 2 * c.lead_pair ? 1 : 0;
    p[PARAM_HEIGHT] = position_of(helicopter).y - v->ground_height;
    p[PARAM_TARGET] = v->target;
    p[PARAM_PREVIOUS_TARGET] = v->previous_target;
    p[PARAM_CLASS] = v->target_priority_level;
    p[PARAM_PREVIOUS_CLASS] = v->previous_priority;
    p[PARAM_MISSILE] = v->incoming_missile;
    // The old value must be read before the next line replaces it. Each call reports the missile
    // seen by the call before, so an extra call would hide a change from the AI.
    p[PARAM_PREVIOUS_MISSILE] = c.heli[slot].previous_missile;
    c.heli[slot].previous_missile = v->incoming_missile;
}

// Expects the leader of the pair after any promotion. The loss is spoken differently when that
// leader is the player, and nothing is said once the mission has a result.
void report_loss(int32_t leader) {
    if (leader == 0 || flight_ended()) return;
    if (leader == player_helicopter()) {
        message_to_player(leader, 21, 0, 0);
        command_voice(71, -1, 0, 0, 10);
    } else {
        command_voice(88, -1, 0, flight_slot(leader), 10);
    }
}

// Looks for another pair whose wingman slot is filled, trying pairs 1 and 2 and then, unless it
// came from there, 0. If none qualifies the lead stays where it is.
void pass_lead(CommandData& c, int32_t from) {
    static constexpr int32_t FROM_FIRST[] = {1, 2};
    static constexpr int32_t FROM_OTHER[] = {1, 2, 0};
    const int32_t* order = from == 0 ? FROM_FIRST : FROM_OTHER;
    const int count = from == 0 ? 2 : 3;
    for (int i = 0; i < count; ++i)
        if (c.slots[2 * order[i] + 1] != 0) {
            c.lead_pair = order[i];
            return;
        }
}

// Losing a wingman only empties its slot. Losing a leader moves its wingman up and rebuilds the
// pair's reference: if slot 2 is lost, slot 3 becomes slot 2. The lead passes on only when the
// lead pair's leader falls with no wingman behind it.
void kill_helicopter(CommandData& c, int32_t helicopter) {
    const int32_t slot = command_slot_of(c, helicopter);
    if (slot < 0) return;
    c.slots[slot] = 0;
    c.heli[slot] = CommandHeli{};
    c.airborne[slot] = 0;
    const int32_t pair = slot / 2;
    if (slot % 2 == 1) {
        report_loss(c.slots[slot - 1]);
        return;
    }
    if (c.slots[slot + 1] != 0) {
        move_slot(c, slot + 1, slot);
        init_formation_reference(c.slots[slot], c.pair_references[pair]);
        report_loss(c.slots[slot]);
    } else if (pair == c.lead_pair) {
        pass_lead(c, pair);
    }
}

// The same destination as a route order, written for the player's autopilot, without engagement
// rules or player orders. The kind stays a route order even when landing; only the destination
// changes to the landing place.
void autopilot_info(CommandData& c, int32_t helicopter, int32_t* r) {
    const int32_t slot = command_slot_of(c, helicopter);
    const VortakData* v = vortak_data(helicopter);
    if (slot < 0 || v == nullptr || r == nullptr) return;
    r[ORDER_KIND] = KIND_ROUTE;
    r[ORDER_DEST_X] = v->current_acp.x;
    r[ORDER_DEST_Y] = v->current_acp.y;
    r[ORDER_DEST_Z] = v->current_acp.z;
    r[ORDER_HEIGHT] = route_height(*v, helicopter);
    r[ORDER_SPEED] = v->current_acp.speed;
    clear_formation(r);
    int32_t offset[3];
    const int32_t leader = lead_leader(c);
    // A formation is given only outside the lead pair, and only while the flight's leader is
    // itself flying to a point; otherwise the autopilot heads for the route point alone.
    if (slot / 2 != c.lead_pair && leader != 0 && send1(leader, command_msg.are_you_in_fly_to_mode) != 0 &&
        formation_offset(c, *v, command_formation_slot(c.lead_pair, slot), offset))
        put_formation(r, c.pair_references[c.lead_pair], offset);
    if (num_acps > 0 && status_for(c, helicopter, *v) == 2 && has_landing_positions(v->current_acp)) {
        int32_t place[2];
        landing_position(v->current_acp, helicopter, place);
        r[ORDER_DEST_X] = place[0];
        r[ORDER_DEST_Y] = 0;
        r[ORDER_DEST_Z] = place[1];
    }
}

// ---- handlers

intptr_t command_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    send1(player_helicopter(), command_msg.update_avoidance_handler);
    return id;
}

intptr_t command_update_vortak_info(int32_t id, intptr_t helicopter, intptr_t, intptr_t, intptr_t) {
    if (CommandData* c = command_data(id)) update_vortak_info(*c, object_arg(helicopter));
    return id;
}

// Empties the slots and leaves the per-helicopter state, which register_helicopter renews for the
// slot it fills.
intptr_t command_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    CommandData* c = command_data(id);
    if (c == nullptr) return 0;
    c->reserved2 = 0;
    std::fill_n(c->slots, COMMAND_SLOTS, 0);
    return id;
}

intptr_t command_init_vortak(int32_t id, intptr_t helicopter, intptr_t, intptr_t, intptr_t) {
    if (CommandData* c = command_data(id)) register_helicopter(*c, object_arg(helicopter));
    return id;
}

intptr_t command_kill_vortak(int32_t id, intptr_t helicopter, intptr_t, intptr_t, intptr_t) {
    if (CommandData* c = command_data(id)) kill_helicopter(*c, object_arg(helicopter));
    return id;
}

// The superclass reads its part first, because init_commander then replaces the position and
// orientation.
intptr_t command_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_world, id, reader);
    init_commander(id);
    return id;
}

// Returns 1 even when nothing was written, so the answer does not show that orders were given.
intptr_t command_give_me_some_orders(int32_t id, intptr_t helicopter, intptr_t orders, intptr_t, intptr_t) {
    if (CommandData* c = command_data(id))
        give_orders(*c, object_arg(helicopter), reinterpret_cast<int32_t*>(orders));
    return 1;
}

intptr_t command_give_me_some_ai_params(int32_t id, intptr_t helicopter, intptr_t params, intptr_t, intptr_t) {
    if (CommandData* c = command_data(id))
        give_params(*c, object_arg(helicopter), reinterpret_cast<int32_t*>(params));
    return 1;
}

// Tests a square, not a circle: both the x and the z offset must be below range, so a helicopter
// near a corner counts at up to about 1.4 times the range.
intptr_t command_any_vortaks_within_range(int32_t id, intptr_t position, intptr_t range, intptr_t, intptr_t) {
    const CommandData* c = command_data(id);
    const auto* p = reinterpret_cast<const int32_t*>(position);
    if (c == nullptr || p == nullptr) return 0;
    for (int32_t h : c->slots) {
        if (h == 0) continue;
        const Vector at = position_of(h);
        if (std::llabs(int64_t{at.x} - p[0]) < range && std::llabs(int64_t{at.z} - p[2]) < range) return 1;
    }
    return 0;
}

intptr_t command_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    Symbol* s = getsym("Commander");
    // Clears the symbol only when it still names this object, so destroying an old commander does
    // not unhook its successor.
    if (s->value.tag == TAG_OBJECT && static_cast<int32_t>(s->value.payload) == id) s->value = make_int_value(0);
    return class_chain_send1(class_a_world, id);
}

intptr_t command_give_me_auto_pilot_info(int32_t id, intptr_t helicopter, intptr_t record, intptr_t, intptr_t) {
    if (CommandData* c = command_data(id))
        autopilot_info(*c, object_arg(helicopter), reinterpret_cast<int32_t*>(record));
    return 1;
}

void intern_command_messages() {
    auto s = [](const char* name) { return getsym(name); };
    // Filled by position, so the names must stay in the order of the fields in CommandMessages.
    command_msg = {s("reset"),          s("give_me_a_target"),
                   s("clear_attack_request_flags"), s("assign_target"),
                   s("select_tgt"),     s("get_total_threat_level"),
                   s("are_you_in_fly_to_mode"), s("is_alive"),
                   s("have_I_landed"),  s("start_engines"),
                   s("stop_engines"),   s("are_engines_on"),
                   s("do_you_want_help"), s("can_you_fire_me"),
                   s("update_avoidance_handler")};
}

}  // namespace

void command_read_formations(CommandData& c) {
    // Works out the offsets once, so orders need only copy them. Numbers beyond the end of the
    // route get zero offsets, and the table is indexed by slot first, then by route point.
    for (int32_t n = 0; n < COMMAND_ROUTE_POINTS; ++n) {
        const Acp* point = command_route_point_record(n);
        const Formation* f = point != nullptr ? formation_or_transit(point->formation) : nullptr;
        for (int32_t k = 0; k < COMMAND_SLOTS; ++k) copy_slot_offset(f, k, c.route_formations[k][n]);
    }
    const char* names[2] = {sop_formation, alt_sop_formation};
    for (int a = 0; a < 2; ++a) {
        char bounded[sizeof sop_formation + 1] = {};
        std::memcpy(bounded, names[a], sizeof sop_formation);
        const Formation* f = find_formation(bounded);
        if (f == nullptr) f = find_formation("TRANSIT");
        for (int32_t k = 0; k < COMMAND_SLOTS; ++k) copy_slot_offset(f, k, c.alt_formations[a][k]);
    }
}

// Places the object at the origin, loads the formation tables and publishes it under "Commander"
// last, when it is ready to answer. The slots are not touched here.
void init_commander(int32_t id) {
    CommandData* c = command_data(id);
    if (c == nullptr) return;
    WorldData& w = c->aworld.world;
    w.base.x = w.base.y = w.base.z = 0;
    w.orientation = &w.matrix;
    w.matrix = identity_matrix;
    command_read_formations(*c);
    c->current_formation = 0;
    c->reserved1 = c->reserved2 = c->reserved3 = 0;
    getsym("Commander")->value = make_object_value(id);
}

int32_t new_commander() {
    const int32_t id = class_command != nullptr ? new_object(class_command) : 0;
    // Covers both a missing class and a failed creation, since command_data gives null for id 0.
    if (command_data(id) == nullptr) stop("Unable to create Command %s:%d", COMMAND_SOURCE, __LINE__);
    // Without this flag the new object would not ask for updates.
    base_data(id)->flags |= OBJ_WANTS_UPDATES;
    init_commander(id);
    return id;
}

// Needs the parent class to exist already, and interns the messages before any handler can send
// them.
int init_Command_class() {
    if (class_a_world == nullptr) stop("Unable to create Command %s:%d", COMMAND_SOURCE, __LINE__);
    intern_command_messages();
    class_command = create_class(sizeof(ClassRecord), "Command", sizeof(CommandData), class_a_world);
    ClassRecord* c = class_command;
    declare_method(c, "update", 1, command_update);
    declare_method(c, "update_vortak_info", 2, command_update_vortak_info);
    declare_method(c, "draw", 1, nullptr);
    declare_method(c, "save_state", 2, command_save_state);
    declare_method(c, "load_state", 2, command_load_state);
    declare_method(c, "reset", 1, command_reset);
    declare_method(c, "init_vortak", 2, command_init_vortak);
    declare_method(c, "kill_vortak", 2, command_kill_vortak);
    declare_method(c, "fd_read", 2, command_fd_read);
    declare_method(c, "give_me_some_orders", 3, command_give_me_some_orders);
    declare_method(c, "give_me_some_ai_params", 3, command_give_me_some_ai_params);
    declare_method(c, "any_vortaks_within_range", 3, command_any_vortaks_within_range);
    declare_method(c, "destroy", 1, command_destroy);
    declare_method(c, "give_me_auto_pilot_info", 3, command_give_me_auto_pilot_info);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}
