// The class Allyheli_Command: members and their slots, the route step and
// completion per action, AI parameters and orders, the cable lift and
// put-down of a downed helicopter, and the radio's position report.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/acps.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/allyheli_local.h"
#include "sim/ai/squad_orders.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/matrix_angles.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/weapons/weapons_placeholder.h"

// Runs the shared state of a group of allied helicopters. A member joins through init_allyheli;
// its update_allyheli_info calls measure the distance to the current point, test whether its
// action is complete and advance the route once the others are done too. give_me_some_orders
// builds the flying orders for that same point and also does the action's work, such as unloading
// squads or working the cable. Downed and carrier ids, cable state and formation reference live in
// AllyCommandData, while landing spots and done flags live in ally_route, both indexed by the
// member's slot. Slot 0 leads.
ClassRecord* class_allyheli_command = nullptr;

namespace {

constexpr const char* COMMANDER = "Allyheli_Commander";
constexpr int32_t SPEAKER_TYPE = 2;
constexpr int32_t VOICE_KIND = 9;
// World distances run at 1024 units to the metre, so 204800 / 1024 = 200 m.
constexpr int32_t LEADER_CLOSE = 204800;      // 200 m
constexpr int32_t LEADER_LEAVING = 512000;    // 500 m
constexpr int32_t FLIGHT_NEAR = 512000;       // a flight helicopter this near ends a wait
constexpr int32_t WAIT_START = 102399;        // within 100 m the wait begins
constexpr int32_t OVER_POINT = 1024;
constexpr int32_t PUTDOWN_NEAR = 51200;       // 50 m
constexpr int32_t CABLE_HEIGHT = 20480;       // 20 m
constexpr int32_t CABLE_SPEED = 50;
constexpr int32_t SLING_BACK = 3072;          // the hanging helicopter's hook behind its origin
// The drop has to pass 10 m below zero before the ropes are let go, which gives their upper ends
// time to sink past the helicopter on the ground.
constexpr int32_t RELEASE_DROP = -10240;
constexpr int32_t FULL_TURN = 65536;
constexpr int32_t SWAY_PERIOD = 3000;         // cs
// Angle units with 65536 to the turn: 364 is about 2 degrees and 727 about 4.
constexpr int32_t SWAY_LOW = 364, SWAY_HIGH = 727;
// A twelfth of a turn is 5461.33, cut here to 5460, so twelve sectors end at 65520 and the last 16
// units fall in a thirteenth.
constexpr int32_t SECTOR = 5460;              // 30 degrees

struct Messages {
    Symbol *any_vortaks_within_range, *have_I_landed, *external_event, *is_sarge, *kill, *dangle_from_pt;
};
// Filled by init_Allyheli_Command_class; the handlers send through these symbols, so that must run
// before an object of the class is used.
Messages msg{};

void default_voice(int32_t message, int32_t follow_up, int32_t slot) {
    queue_voice_message(message, follow_up, SPEAKER_TYPE, slot, VOICE_KIND, 0);
}

Vector position_of(int32_t id) {
    const BaseData* b = base_data(id);
    return b != nullptr ? Vector{b->x, b->y, b->z} : Vector{0, 0, 0};
}

// Larger difference plus a quarter of the smaller, without a square root: 4096 and 3072 give 4096
// + 768 = 4864, where the true length is 5120. The sums are 64-bit so far-apart points cannot
// overflow, and the result is capped at INT32_MAX.
int32_t approx_xz(const Vector& a, int32_t x, int32_t z) {
    const int64_t dx = std::llabs(int64_t{a.x} - x), dz = std::llabs(int64_t{a.z} - z);
    return static_cast<int32_t>(std::min<int64_t>(std::max(dx, dz) + std::min(dx, dz) / 4, INT32_MAX));
}

// Gives the index that also selects the member's formation place, landing spot and done flag. Id 0
// means nobody and yields -1, so an unset downed or carrier id never matches a slot.
int32_t slot_of(const AllyCommandData& c, int32_t id) {
    if (id == 0) return -1;
    for (int32_t i = 0; i < c.count; ++i)
        if (c.members[static_cast<size_t>(i)] == id) return i;
    return -1;
}

// Where the grid reports no ground the height counts as 0, so the marker value never enters the
// height sums.
int32_t terrain_under(int32_t x, int32_t z) {
    const int32_t h = get_grid_height(x, z);
    return h == NO_GROUND_HEIGHT ? 0 : h;
}

// A point of an object's own frame in the world.
Vector local_point(int32_t id, const Vector& local) {
    // The offset is turned by the object's orientation before its position is added. Without an
    // orientation the offset is added unturned.
    const WorldData* w = world_data(id);
    Vector turned{0, 0, 0};
    if (w != nullptr && w->orientation != nullptr) vector_times_matrix(local, turned, w->orientation);
    else turned = local;
    const Vector at = position_of(id);
    return Vector{at.x + turned.x, at.y + turned.y, at.z + turned.z};
}

// ---- ropes ----------------------------------------------------------------------------

void kill_ropes(AllyCommandData& c) {
    for (int32_t& rope : c.rope) {
        // A rope may have gone already, so its record is looked up before the message is sent. The
        // id is zeroed either way, which makes set_ropes create a new rope next time.
        if (rope != 0 && object_record(rope) != nullptr) send1(rope, msg.kill);
        rope = 0;
    }
}

// Puts the cable back to its unused state. The downed and carrier ids stay, so a lift can begin
// again with the same pair.
void clear_cable(AllyCommandData& c) {
    c.paid_out = 0;
    c.drop = 0;
    c.drop_taken = 0;
    c.lowering = 0;
    c.attached = 0;
    kill_ropes(c);
}

// Rope 1 to the sling point, rope 2 to the tail; their lower ends at the
// hanging helicopter's origin height until the carrier is over its point.
void set_ropes(AllyCommandData& c, int32_t carrier, bool over) {
    const Vector hook = local_point(carrier, Vector{0, 1300, 0});
    const Vector sling[2] = {local_point(c.downed, Vector{0, 3650, -1024}), local_point(c.downed, Vector{0, 2500, -5120})};
    const int32_t tautness = c.paid_out / 5;
    for (int r = 0; r < 2; ++r) {
        int32_t top[3] = {hook.x, hook.y, hook.z};
        int32_t bottom[3] = {sling[r].x, sling[r].y, sling[r].z};
        if (!over) bottom[1] = position_of(c.downed).y;
        // While lowering, the upper ends no longer follow the carrier. They hang off the tail
        // point by the shrinking drop, so the ropes sink to the ground as the drop goes below
        // zero.
        if (c.lowering) top[1] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sling[1].y} + c.drop, INT32_MIN, INT32_MAX));
        // A zero id means the rope does not exist yet, so the first call creates it and later
        // calls move its ends.
        if (c.rope[r] == 0) c.rope[r] = new_rope(top, bottom, tautness);
        else set_rope_ends(c.rope[r], top, bottom, tautness);
    }
}

// The hanging helicopter below the carrier, swaying.
void hang(AllyCommandData& c, int32_t carrier) {
    // Both swings share this base angle, which makes a full turn in 65536 / 100, about 655 clock
    // units. The product is 64-bit because 100 times the clock could outgrow 32 bits.
    const auto base = static_cast<int32_t>((int64_t{100} * game_time) % FULL_TURN);
    // Adds a slow extra phase to the swing about x: a frame of 4 cs adds 4 * 65536 / 3000 = 87,
    // and a full lap takes about 30 s.
    c.sway_phase += static_cast<int32_t>(int64_t{frame_delta} * FULL_TURN / SWAY_PERIOD);
    if (c.sway_phase >= FULL_TURN) c.sway_phase = 0;
    // Sines are scaled so that 4096 stands for 1, hence the division. The result is a tilt angle
    // no larger than the amplitude, and with an amplitude of 0 the load hangs straight down.
    const int32_t about_x = static_cast<int32_t>(int64_t{sin_angle(base + c.sway_phase)} * c.sway_amplitude[0] / 4096);
    const int32_t about_z = static_cast<int32_t>(int64_t{sin_angle(base + c.sway_offset[1])} * c.sway_amplitude[1] / 4096);
    const int64_t d = c.drop;
    const int64_t cos_x = cos_angle(about_x), sin_x = sin_angle(about_x);
    const int64_t cos_z = cos_angle(about_z), sin_z = sin_angle(about_z);
    // (0, -d, 0) about x, then about z.
    const int64_t y1 = -d * cos_x / 4096, z1 = -d * sin_x / 4096;
    // With both tilts at zero the sines vanish and the cosines are 4096, leaving x2 = 0, y2 = -d
    // and z1 = 0: the point lies exactly d below the carrier.
    const int64_t x2 = -y1 * sin_z / 4096, y2 = y1 * cos_z / 4096;
    Vector sling{0, 0, 0};
    // The cable holds the hook, which lies behind the origin, so the origin is shifted forward by
    // the same 3 m. cable_lift uses the opposite offset to find the hook.
    if (const WorldData* w = world_data(c.downed); w != nullptr && w->orientation != nullptr)
        vector_times_matrix(Vector{0, 0, SLING_BACK}, sling, w->orientation);
    const Vector at = position_of(carrier);
    int32_t point[3] = {static_cast<int32_t>(at.x + x2 + sling.x), static_cast<int32_t>(at.y + y2 + sling.y),
                        static_cast<int32_t>(at.z + z1 + sling.z)};
    send2(c.downed, msg.dangle_from_pt, reinterpret_cast<intptr_t>(point));
    AMobileData* hanging = amobile_data(c.downed);
    const AMobileData* lifter = amobile_data(carrier);
    // The hanging helicopter takes over the carrier's velocity words, so its stored velocity
    // agrees with the motion the carrier gives it.
    if (hanging != nullptr && lifter != nullptr)
        for (int i = 0; i < 3; ++i)
            hanging->mobile.words[MOBILE_VELOCITY_WORD + i] = lifter->mobile.words[MOBILE_VELOCITY_WORD + i];
    set_ropes(c, carrier, true);
}

// ---- completion -----------------------------------------------------------------------

bool squads_recovered(AllyheliCrew& crew) {
    bool cleared = false;
    for (int32_t& squad : crew.recover) {
        if (squad != 0 && send1(squad, msg.is_sarge) == 0) {
            squad = 0;
            cleared = true;
        }
    }
    const bool none = crew.recover[0] == 0 && crew.recover[1] == 0;
    if (cleared && none) allyheli_voice(34, -1, 0);
    return none;
}

// Decides whether a member has finished the current action. It relies on crew.distance being
// fresh, so ally_measure_distance must run first, and some cases have effects of their own, such
// as clearing recovered squads.
bool completed(AllyCommandData& c, int32_t id, int32_t slot, AllyheliCrew& crew, const AllyAcp& p) {
    const bool carrying = id == c.carrier && c.downed != 0;
    switch (p.action) {
    case ACP_TRANSIT:
        if (slot == 0)
            return crew.distance < LEADER_CLOSE || (crew.distance < LEADER_LEAVING && crew.prev_distance < crew.distance);
        // The others are judged by their distance to the leader, not to the point. With 50 in the
        // formation table the member must be within 100 m.
        return approx_xz(position_of(id), position_of(c.members[0]).x, position_of(c.members[0]).z) / 1024 <
               2 * ally_route.formation[static_cast<size_t>(slot)][1];
    case ACP_LAND: {
        int32_t at[2] = {ally_route.active_landing[static_cast<size_t>(slot)][0],
                         ally_route.active_landing[static_cast<size_t>(slot)][1]};
        // The distance is tested first, so a member still outside the radius is not asked whether
        // it has landed.
        return crew.distance < ally_route.active_radius && send2(id, msg.have_I_landed, reinterpret_cast<intptr_t>(at)) != 0;
    }
    case ACP_WAIT_FOR_MEN: return squads_recovered(crew);
    // Holds from ALLYHELI_WAIT_TIME upwards, which is the value command_update sets to end the
    // wait early.
    case ACP_WAIT_FOR_VORTAK: return c.action_timer > ALLYHELI_WAIT_TIME - 1;
    // Helicopters other than the carrier have nothing to do here and count as done. So does a
    // carrier with no downed helicopter, which keeps the route from stalling.
    case ACP_PICKUP_VORTAK: return !carrying || c.attached;
    case ACP_PUTDOWN_VORTAK: return !carrying || !c.attached;
    // Also the test for ACP_DEPLOY_MEN: deploy_men zeroes the transport slots once the squads have
    // been told.
    default: return crew.transport[0] == 0 && crew.transport[1] == 0;
    }
}

// ---- orders ---------------------------------------------------------------------------

std::string event_text(int32_t id, const char* what) {
    const BaseData* b = base_data(id);
    const char* name = b != nullptr && b->symbolic_name != nullptr && b->symbolic_name->name != nullptr
                           ? b->symbolic_name->name : "unnamed";
    return std::string(name) + what;
}

void land_at_point(AiOrders& o, const AllyAcp& p) {
    o.kind = AI_ORDER_LAND;
    o.dest[0] = p.x, o.dest[1] = 0, o.dest[2] = p.z;
    o.height = 0;
}

bool landed_at(int32_t id, const AllyAcp& p) {
    int32_t at[2] = {p.x, p.z};
    return send2(id, msg.have_I_landed, reinterpret_cast<intptr_t>(at)) != 0;
}

// Orders the landing on each call, but unloads only after the helicopter reports it is down on the
// point. Zeroing the squad ids both completes the action and keeps later calls from repeating the
// event and the voice.
void deploy_men(AllyCommandData& c, int32_t id, AllyheliCrew& crew, AiOrders& o, const AllyAcp& p) {
    land_at_point(o, p);
    if (!landed_at(id, p)) return;
    const std::string text = event_text(id, "_landed");
    bool any = false;
    for (int32_t& squad : crew.transport) {
        if (squad == 0) continue;
        send3(squad, msg.external_event, CONTINGENCY_MESSAGE, reinterpret_cast<intptr_t>(text.c_str()));
        squad = 0;
        any = true;
    }
    if (!any) return;
    // Looks two points past the current one, since the choice of message depends on whether a
    // cable pickup follows there. The size check covers a route that ends sooner.
    const size_t two_on = static_cast<size_t>(c.current) + 2;
    const bool pickup_next = two_on < ally_route.points.size() && ally_route.points[two_on].action == ACP_PICKUP_VORTAK;
    // Voice slots count from 1 for members, so the leader in slot 0 speaks as 1; calls not tied to
    // one member pass 0.
    allyheli_voice(pickup_next ? 30 : 33, -1, slot_of(c, id) + 1);
}

void wait_for_men(int32_t id, AllyheliCrew& crew, AiOrders& o, const AllyAcp& p) {
    land_at_point(o, p);
    if (!landed_at(id, p)) return;
    const std::string text = event_text(id, "_rescue");
    for (int i = 0; i < 2; ++i) {
        // The told flag limits the rescue event to one per squad, while the id stays set until
        // squads_recovered finds the squad has been picked up.
        if (crew.recover[i] == 0 || crew.told[i]) continue;
        send3(crew.recover[i], msg.external_event, CONTINGENCY_MESSAGE, reinterpret_cast<intptr_t>(text.c_str()));
        crew.told[i] = 1;
    }
}

// Lifts in stages: fly over the hook, pay out the cable, shorten the drop, then mark the load
// attached. Progress is kept in AllyCommandData, so a carrier that drifts off the hook pauses and
// resumes instead of starting over.
void cable_lift(AllyCommandData& c, int32_t id, AiOrders& o) {
    // With no downed helicopter left the ropes and all cable progress are dropped; otherwise they
    // would refer to an object that is gone.
    if (c.downed == 0 || object_record(c.downed) == nullptr) {
        clear_cable(c);
        return;
    }
    const Vector hook = local_point(c.downed, Vector{0, 0, -SLING_BACK});
    o.dest[0] = hook.x, o.dest[1] = 0, o.dest[2] = hook.z;
    o.height = CABLE_HEIGHT;
    o.speed = CABLE_SPEED;
    const bool over = approx_xz(position_of(id), hook.x, hook.z) < OVER_POINT;
    if (over && !c.attached) {
        // Grows by frame time and stops exactly at ALLYHELI_CABLE_OUT, which the equality test
        // below depends on.
        c.paid_out = std::min(ALLYHELI_CABLE_OUT, c.paid_out + frame_delta);
        if (c.paid_out == ALLYHELI_CABLE_OUT) {
            // The height gap is measured once, when the cable is fully out. Measuring it again on
            // later frames would undo the winding in.
            if (!c.drop_taken) {
                c.drop = position_of(id).y - position_of(c.downed).y;
                c.drop_taken = 1;
            }
            if (c.drop > ALLYHELI_ATTACH_DROP) {
                // Winds in at 1 m per second: a frame of 4 cs takes off 4 * 1024 / 100 = 40 units.
                // The load is rehung each time so that it rises with the drop.
                c.drop -= static_cast<int32_t>(int64_t{frame_delta} * 1024 / 100);
                hang(c, id);
            }
            if (c.drop <= ALLYHELI_ATTACH_DROP) {
                c.attached = 1;
                // Each axis draws its own swing, so the two differ from one lift to the next.
                for (int32_t& a : c.sway_amplitude) a = SWAY_LOW + random_int(SWAY_HIGH - SWAY_LOW + 1);
            }
        }
    }
    set_ropes(c, id, over);
}

// Carries the load to the landing spot of the downed helicopter's own slot, so that helicopter
// must still be a member. Over the spot the drop grows until the load meets the ground, then the
// cable is let down and released.
void put_down(AllyCommandData& c, int32_t id, AiOrders& o) {
    const int32_t slot = slot_of(c, c.downed);
    if (c.downed == 0 || slot < 0) {
        clear_cable(c);
        return;
    }
    const auto& at = ally_route.active_landing[static_cast<size_t>(slot)];
    o.dest[0] = at[0], o.dest[1] = 0, o.dest[2] = at[1];
    set_ropes(c, id, true);
    const int32_t distance = approx_xz(position_of(id), at[0], at[1]);
    // Farther out than 50 m the height and speed from the route point stay in force.
    if (distance < PUTDOWN_NEAR) {
        o.height = CABLE_HEIGHT;
        o.speed = CABLE_SPEED;
    }
    if (distance >= OVER_POINT || !c.attached) return;
    const Vector me = position_of(id);
    // The load is down once its origin is at or below the terrain under the carrier. The lowering
    // flag then keeps this branch chosen, even if the carrier's height changes.
    if (position_of(c.downed).y <= terrain_under(me.x, me.z) || c.lowering) {
        c.lowering = 1;
        // Twenty metres per second. From a drop of 20480 to below -10240 is 30720 units, about 1.5
        // s.
        c.drop -= static_cast<int32_t>(int64_t{frame_delta} * 20480 / 100);
        c.paid_out = std::max(0, c.paid_out - 5 * frame_delta);
        if (c.drop < RELEASE_DROP) {
            // Clearing attached is what completes ACP_PUTDOWN_VORTAK for the carrier.
            c.drop = 0;
            c.lowering = 0;
            c.attached = 0;
            record_heli_pickups();
            kill_ropes(c);
        }
    } else {
        // Lets the load down at 1 m per second; the move itself happens when hang next runs with
        // the longer drop.
        c.drop += static_cast<int32_t>(int64_t{frame_delta} * 1024 / 100);
    }
}

bool player_started(const AllyCommandData&) {
    const int32_t player = live_object("Vortak1");
    const VortakData* v = vortak_data(player);
    return v != nullptr && (v->engine_state == 2 || v->state_of_life != 0);
}

// Aims at the helicopter's own x and z with height 0, replacing the route destination already in
// the orders.
void hold_in_place(int32_t id, AiOrders& o) {
    const Vector at = position_of(id);
    o.dest[0] = at.x, o.dest[1] = 0, o.dest[2] = at.z;
    o.height = 0;
}

void fill_route_orders(const AllyCommandData& c, int32_t slot, const AllyAcp& p, AiOrders& o) {
    o.kind = AI_ORDER_ROUTE;
    o.dest[0] = p.x, o.dest[1] = 0, o.dest[2] = p.z;
    o.height = p.height;
    o.speed = p.speed;
    // The leader flies to the point by itself. The others also get the leader's reference
    // position, velocity and heading plus their own place in the formation.
    if (slot > 0) {
        o.formation = 1;
        for (int i = 0; i < 3; ++i) {
            o.reference[i] = c.reference.leader[i];
            o.reference_velocity[i] = c.reference.velocity[i];
            o.slot[i] = ally_route.formation[static_cast<size_t>(slot)][static_cast<size_t>(i)];
        }
        o.heading = c.reference.heading;
    }
    // The last significance class is bypassed and the rest are ignored.
    for (int k = 0; k < AI_SIGNIFICANCE_CLASSES; ++k) o.engagement[k] = k == AI_SIGNIFICANCE_CLASSES - 1 ? ENGAGE_BYPASS : ENGAGE_IGNORE;
}

// Starts from the route orders already filled in and overrides what the action needs, so a case
// that changes nothing leaves the helicopter flying to the point.
void action_orders(AllyCommandData& c, int32_t id, int32_t slot, AllyheliCrew& crew, const AllyAcp& p, AiOrders& o) {
    switch (p.action) {
    case ACP_TRANSIT: break;
    case ACP_LAND:
        // Until the member is inside the active radius and a landing is active, it keeps flying
        // the route orders.
        if (crew.distance < ally_route.active_radius && ally_route.active) {
            o.kind = AI_ORDER_LAND;
            o.dest[0] = ally_route.active_landing[static_cast<size_t>(slot)][0];
            o.dest[2] = ally_route.active_landing[static_cast<size_t>(slot)][1];
            o.height = 0;
        }
        break;
    case ACP_DEPLOY_MEN: deploy_men(c, id, crew, o, p); break;
    case ACP_WAIT_FOR_MEN: wait_for_men(id, crew, o, p); break;
    case ACP_WAIT_FOR_VORTAK:
        // The first member to come within 100 m starts the wait for the whole group; the waiting
        // flag keeps others from resetting the timer.
        if (!c.waiting && crew.distance <= WAIT_START) {
            c.waiting = 1;
            c.action_timer = 0;
            allyheli_voice(31, -1, slot + 1);
        }
        break;
    case ACP_PICKUP_VORTAK:
        if (id == c.carrier) cable_lift(c, id, o);
        break;
    case ACP_PUTDOWN_VORTAK:
        if (id == c.carrier) put_down(c, id, o);
        break;
    default: stop("Incorrect acp action <%d> in should_I_be_performing_allyheli_acp_action", p.action);
    }
}

// ---- handlers -------------------------------------------------------------------------

AllyCommandData* data_of(int32_t id) { return ally_command_data(id); }

// Runs the clock of a wait and does nothing at other times. A flight helicopter within 500 m of
// the point sets the timer to its limit, which completed then accepts.
intptr_t command_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AllyCommandData* c = data_of(id);
    if (c == nullptr || !c->waiting) return 0;
    c->action_timer += frame_delta;
    if (c->current < 0) advance_ally_route(*c);
    const AllyAcp* p = ally_current_point(*c);
    if (p == nullptr) return 1;
    int32_t at[3] = {p->x, p->y, p->z};
    if (send3(live_object("Commander"), msg.any_vortaks_within_range, reinterpret_cast<intptr_t>(at), FLIGHT_NEAR) != 0)
        c->action_timer = ALLYHELI_WAIT_TIME;
    return 1;
}

intptr_t give_downed_id(int32_t id, intptr_t heli, intptr_t, intptr_t, intptr_t) {
    AllyCommandData* c = data_of(id);
    // A second helicopter is refused while one is recorded, but 0 is accepted at any time to clear
    // the entry. give_carrier_id follows the same rule.
    if (c == nullptr || (c->downed != 0 && heli != 0)) return 0;
    c->downed = static_cast<int32_t>(heli);
    return 1;
}

intptr_t give_carrier_id(int32_t id, intptr_t heli, intptr_t, intptr_t, intptr_t) {
    AllyCommandData* c = data_of(id);
    if (c == nullptr || (c->carrier != 0 && heli != 0)) return 0;
    c->carrier = static_cast<int32_t>(heli);
    return 1;
}

intptr_t get_downed_heli_id(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const AllyCommandData* c = data_of(id);
    return c != nullptr ? c->downed : 0;
}

// Adds a helicopter at the end, refusing 0, a duplicate or a full group. The downed one is kept
// last so that it does not lead: A, D with B joining becomes A, D, B and is swapped to A, B, D.
// Whenever slot 0 changes hands the formation reference is started afresh.
intptr_t init_allyheli(int32_t id, intptr_t heli_arg, intptr_t, intptr_t, intptr_t) {
    AllyCommandData* c = data_of(id);
    const auto heli = static_cast<int32_t>(heli_arg);
    if (c == nullptr || heli == 0 || c->count >= ALLYHELI_MEMBERS || slot_of(*c, heli) >= 0) return 0;
    c->members[static_cast<size_t>(c->count++)] = heli;
    if (c->count == 1) init_formation_reference(heli, c->reference);
    const int32_t downed = slot_of(*c, c->downed);
    if (downed >= 0 && downed != c->count - 1) {
        std::swap(c->members[static_cast<size_t>(downed)], c->members[static_cast<size_t>(c->count - 1)]);
        if (downed == 0) init_formation_reference(c->members[0], c->reference);
    }
    return 1;
}

intptr_t kill_allyheli(int32_t id, intptr_t heli_arg, intptr_t, intptr_t, intptr_t) {
    AllyCommandData* c = data_of(id);
    const auto heli = static_cast<int32_t>(heli_arg);
    if (c == nullptr) return 0;
    const int32_t slot = slot_of(*c, heli);
    if (slot < 0) return 0;
    // Closes the gap so that slots stay contiguous and slot 1 becomes the leader if slot 0 is
    // lost.
    for (int32_t i = slot; i + 1 < c->count; ++i) c->members[static_cast<size_t>(i)] = c->members[static_cast<size_t>(i + 1)];
    c->members[static_cast<size_t>(--c->count)] = 0;
    if (slot == 0 && c->count > 0) init_formation_reference(c->members[0], c->reference);
    if (heli == c->downed) {
        c->downed = 0;
        c->attached = 0;
    }
    if (heli == c->carrier) {
        c->carrier = 0;
        // Losing the carrier while it holds a load kills the load too. The flag is cleared before
        // the message goes out, so the cable state is settled if its handling leads back here.
        if (c->attached) {
            c->attached = 0;
            send1(c->downed, msg.kill);
        }
    }
    return 1;
}

intptr_t update_allyheli_info(int32_t id, intptr_t heli_arg, intptr_t, intptr_t, intptr_t) {
    AllyCommandData* c = data_of(id);
    const auto heli = static_cast<int32_t>(heli_arg);
    AllyheliCrew* crew = allyheli_crew(heli);
    if (c == nullptr || crew == nullptr) return 0;
    const int32_t slot = slot_of(*c, heli);
    if (slot < 0) return 0;
    if (c->current < 0) advance_ally_route(*c);
    const AllyAcp* p = ally_current_point(*c);
    if (p == nullptr) stop("Error in check_current_allyheli_acp");
    // Must precede completed, which reads this distance and the previous one.
    ally_measure_distance(heli, *p);
    auto& done = ally_route.done;
    if (completed(*c, heli, slot, *crew, *p)) {
        done[static_cast<size_t>(slot)] = 1;
        bool all = true;
        // The downed helicopter is left out, as it cannot fly the route and would hold everyone
        // back. A member that no longer meets the test loses its mark below, so the flags must all
        // be set together.
        for (int32_t i = 0; i < c->count; ++i)
            if (!done[static_cast<size_t>(i)] && c->members[static_cast<size_t>(i)] != c->downed) all = false;
        if (all) advance_ally_route(*c);
    } else {
        done[static_cast<size_t>(slot)] = 0;
    }
    if (slot == 0) update_formation_reference(heli, c->reference);
    // Swings the load on each carrier update after attachment. Once lowering has begun it is left
    // where it touched down.
    if (heli == c->carrier && c->downed != 0 && c->attached && !c->lowering) hang(*c, heli);
    return 1;
}

intptr_t give_me_some_ai_params(int32_t id, intptr_t heli_arg, intptr_t params_arg, intptr_t, intptr_t) {
    const AllyCommandData* c = data_of(id);
    const auto heli = static_cast<int32_t>(heli_arg);
    auto* params = reinterpret_cast<AiParams*>(params_arg);
    if (c == nullptr || params == nullptr) return 0;
    const int32_t slot = slot_of(*c, heli);
    if (slot < 0) return 0;
    *params = AiParams{};
    params->skill = 100;
    params->leader = slot == 0 ? 1 : 0;
    const Vector at = position_of(heli);
    // Height above the terrain, not above zero; the subtraction is 64-bit and clamped so it cannot
    // wrap.
    params->height = static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.y} - terrain_under(at.x, at.z), INT32_MIN, INT32_MAX));
    return 1;
}

intptr_t give_me_some_orders(int32_t id, intptr_t heli_arg, intptr_t orders_arg, intptr_t, intptr_t) {
    AllyCommandData* c = data_of(id);
    const auto heli = static_cast<int32_t>(heli_arg);
    auto* o = reinterpret_cast<AiOrders*>(orders_arg);
    if (c == nullptr || o == nullptr) return 0;
    if (c->current < 0) advance_ally_route(*c);
    const AllyAcp* p = ally_current_point(*c);
    // With no current point the caller's orders are left untouched.
    if (p == nullptr) return 1;
    const int32_t slot = slot_of(*c, heli);
    AllyheliCrew* crew = allyheli_crew(heli);
    *o = AiOrders{};
    // A missing slot counts as 0 here because -1 would index outside the formation table.
    fill_route_orders(*c, std::max(slot, 0), *p, *o);
    if (slot < 0 || crew == nullptr) {
        // A helicopter beyond the six members has no slot: it waits where it is.
        hold_in_place(heli, *o);
        return 1;
    }
    // Everyone holds position until the startup time has run; a network game also waits for the
    // started flag.
    if (c->startup_timer < ALLYHELI_STARTUP_HOLD || (network_game_flag && !c->started)) {
        // Only the leader advances the timer; if each member did, it would run faster with a
        // bigger group.
        if (slot == 0) {
            c->startup_timer += frame_delta;
            if (player_started(*c) || ally_route.finished) c->started = 1;
        }
        hold_in_place(heli, *o);
        return 1;
    }
    action_orders(*c, heli, slot, *crew, *p, *o);
    return 1;
}

intptr_t is_cable_attached(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const AllyCommandData* c = data_of(id);
    return c != nullptr ? c->attached : 0;
}

intptr_t get_carrier_id(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const AllyCommandData* c = data_of(id);
    // Reports the carrier only while it holds the load, so a carrier on its way to the pickup
    // gives 0.
    return c != nullptr && c->attached ? c->carrier : 0;
}

// The ropes are separate objects and are killed here first. The global symbol is cleared only if
// it still names this commander, so a newer one is not lost.
intptr_t command_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (AllyCommandData* c = data_of(id)) kill_ropes(*c);
    Symbol* s = getsym(COMMANDER);
    if (s->value.tag == TAG_OBJECT && static_cast<int32_t>(s->value.payload) == id) s->value = make_int_value(0);
    return class_chain_send1(class_a_world, id);
}

intptr_t command_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    if (AllyCommandData* c = data_of(id)) {
        // The parent's part has just been reset and is saved across the blanking of the rest. A
        // current of -1 marks a route not yet begun, and the first handler that needs a point
        // advances it.
        const AWorldData keep = c->aworld;
        *c = AllyCommandData{};
        c->aworld = keep;
        c->current = -1;
    }
    return id;
}

}  // namespace

// Voice calls go through this pointer, so another sink can be put in place of the queue.
AllyheliVoice allyheli_voice = default_voice;

const AllyAcp* ally_current_point(const AllyCommandData& c) {
    // Also null when the index has run past the last point.
    if (c.current < 0 || static_cast<size_t>(c.current) >= ally_route.points.size()) return nullptr;
    return &ally_route.points[static_cast<size_t>(c.current)];
}

// Call once per update for each member: a second call would make both distances equal and hide
// that the leader is moving away.
void ally_measure_distance(int32_t member, const AllyAcp& point) {
    AllyheliCrew* crew = allyheli_crew(member);
    if (crew == nullptr) return;
    const Vector at = position_of(member);
    // Differences are cut to steps of 128 units, 1/8 m, before the distance is taken and scaled
    // back after: 204800 becomes 1600 and returns as 204800. This keeps the sums within 32 bits.
    const auto dx = static_cast<int32_t>((int64_t{point.x} - at.x) >> 7);
    const auto dz = static_cast<int32_t>((int64_t{point.z} - at.z) >> 7);
    crew->prev_distance = crew->distance;
    crew->distance = static_cast<int32_t>(std::min<int64_t>(int64_t{approx_distance_xz(Vector{dx, 0, dz})} << 7, INT32_MAX));
}

AllyheliCrew* allyheli_crew(int32_t id) {
    static Symbol* const field = getsym(ALLYHELI_CREW_FIELD);
    return static_cast<AllyheliCrew*>(get_field(id, field));
}

// The class is checked before the cast, so the id of some other object gives null instead of
// misread data.
AllyCommandData* ally_command_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_allyheli_command == nullptr || !class_is_a(record->object_class, class_allyheli_command))
        return nullptr;
    return instance_as<AllyCommandData>(id);
}

int32_t allyheli_commander() { return live_object(COMMANDER); }

// Keeps a single commander: a live one is returned as it is. A new one is stored in the symbol
// that allyheli_commander reads, and it needs the update flag for its wait timer to run.
int32_t new_allyheli_commander() {
    if (const int32_t live = allyheli_commander(); live != 0) return live;
    const int32_t id = class_allyheli_command != nullptr ? new_object(class_allyheli_command) : 0;
    if (ally_command_data(id) == nullptr) return 0;
    base_data(id)->flags |= OBJ_WANTS_UPDATES;
    ally_route.finished = 0;
    getsym(COMMANDER)->value = make_object_value(id);
    return id;
}

int32_t find_allyheli_member(int32_t id) {
    const AllyCommandData* c = ally_command_data(allyheli_commander());
    return c != nullptr ? slot_of(*c, id) : -1;
}

// Cuts the cable when either helicopter on it is lost. Ropes and progress go even if the load was
// not yet attached, but a kill is recorded only for an attached load that loses its carrier.
void release_cable(int32_t id, int32_t attacker) {
    AllyCommandData* c = ally_command_data(allyheli_commander());
    if (c == nullptr || id == 0 || (id != c->carrier && id != c->downed)) return;
    // Read before clear_cable, which zeroes the attached flag.
    const bool was_attached = c->attached != 0;
    const int32_t hanging = c->downed;
    clear_cable(*c);
    if (!was_attached || object_record(hanging) == nullptr) return;
    static Symbol* const who_killed_me = getsym("who_killed_me");
    // The attacker is asked who is behind it, and the kill is credited to that id; with no
    // attacker it is credited to 0.
    const int32_t killer = attacker != 0 ? static_cast<int32_t>(send1(attacker, who_killed_me)) : 0;
    if (hanging != id) {
        record_kill(hanging, killer);
        if (AllyheliCrew* crew = allyheli_crew(hanging)) crew->dying = 1;
    }
}

// Counts from the moment a rope exists, so it holds during the approach as well as after
// attachment.
int32_t is_cable_helicopter(int32_t id) {
    const AllyCommandData* c = ally_command_data(allyheli_commander());
    if (c == nullptr || id == 0 || (c->rope[0] == 0 && c->rope[1] == 0)) return 0;
    return id == c->downed || id == c->carrier ? 1 : 0;
}

void radio_allyheli_position() {
    if (instant_action_flag != 0) return;
    allyheli_voice(73, -1, 0);
    const AllyCommandData* c = ally_command_data(allyheli_commander());
    const int32_t player = live_object("Vortak1");
    if (c == nullptr || c->count == 0 || player == 0) return;
    const Vector from = position_of(player), to = position_of(c->members[0]);
    int32_t angles[3] = {};
    const WorldData* w = world_data(player);
    matrix_to_angles(w != nullptr ? w->orientation : nullptr, angles);
    // The mask wraps the difference into 0 to 65535, so a bearing just left of the nose becomes a
    // large positive angle.
    const auto relative = static_cast<int32_t>(static_cast<uint32_t>(bearing_to(from, to) - angles[1]) & 0xFFFFu);
    // Pairs of sectors form six directions, with sectors 11 and 0 joined around straight ahead. A
    // relative angle of 20000 / 5460 gives sector 3 and message 37; the thirteenth entry serves
    // 65520 to 65535.
    static constexpr int32_t by_sector[13] = {35, 36, 36, 37, 37, 38, 38, 39, 39, 40, 40, 35, 35};
    const int32_t direction = by_sector[std::min(relative / SECTOR, 12)];
    const int64_t d[3] = {std::llabs(int64_t{to.x} - from.x), std::llabs(int64_t{to.y} - from.y),
                          std::llabs(int64_t{to.z} - from.z)};
    const int64_t top = std::max({d[0], d[1], d[2]});
    // Largest difference plus a quarter of the other two: 800 m, 400 m and 0 give 900 m and
    // message 42. At 200 m or less no distance is added.
    const int64_t metres = (top + (d[0] + d[1] + d[2] - top) / 4) / 1024;
    const int32_t distance = metres > 2500 ? 44 : metres > 1500 ? 43 : metres > 750 ? 42 : metres > 200 ? 41 : -1;
    allyheli_voice(direction, distance, 0);
}

int init_Allyheli_Command_class() {
    if (class_a_world == nullptr) stop("Unable to create Allyheli_Command");
    msg = {getsym("any_vortaks_within_range"), getsym("have_I_landed"), getsym("external_event"), getsym("is_sarge"),
           getsym("kill"), getsym("dangle_from_pt")};
    class_allyheli_command =
        create_class(sizeof(ClassRecord), "Allyheli_Command", sizeof(AllyCommandData), class_a_world);
    ClassRecord* c = class_allyheli_command;
    // The number counts the object itself, so a method taking one helicopter id is declared with
    // 2.
    declare_method(c, "update", 1, command_update);
    declare_method(c, "give_downed_id", 2, give_downed_id);
    declare_method(c, "give_carrier_id", 2, give_carrier_id);
    declare_method(c, "get_downed_heli_id", 1, get_downed_heli_id);
    declare_method(c, "init_allyheli", 2, init_allyheli);
    declare_method(c, "kill_allyheli", 2, kill_allyheli);
    declare_method(c, "update_allyheli_info", 2, update_allyheli_info);
    declare_method(c, "give_me_some_ai_params", 3, give_me_some_ai_params);
    declare_method(c, "give_me_some_orders", 3, give_me_some_orders);
    declare_method(c, "is_cable_attached", 1, is_cable_attached);
    declare_method(c, "get_carrier_id", 1, get_carrier_id);
    declare_method(c, "draw", 1, nullptr);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    declare_method(c, "reset", 1, command_reset);
    declare_method(c, "destroy", 1, command_destroy);
    return 1;
}
