// Flares, chaff, missile warnings, kill calls, the parts' ray test and rearming.
#include "sim/heli/countermeasures.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/drawbits.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/vortak_views.h"
#include "sim/heli/cockpit.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/common.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/weapons_placeholder.h"

namespace {

// Gives a helicopter its decoys, its reactions to missiles and kills, its ray test and its
// rearming. Flares and chaff released here are recorded in VortakData, where the flare_info and
// have_i_been_chaffed methods look them up. rearm_vortak works directly on a helicopter of this
// machine; for a ghost it sends a letter, and rearm_letter_handler on the owner's side calls
// rearm_vortak again. declare_vortak_countermeasures must run before any kill is reported, since
// it fills the symbols the kill method sends.
constexpr float CHAFF_SIZE = 8.0f;
constexpr int32_t CHAFF_DURATION = 10;
constexpr int32_t COLLIDE_FALLBACK = 8192;  // 8 m without a tested part

// Filled once by intern_messages; both pointers are null until then.
struct Messages {
    Symbol *is_common, *friendly_fire;
} msg;

const Matrix& orientation_of(const VortakData& v) {
    // The world data may point to a shared orientation; without one its own matrix is used, so
    // callers get a valid reference either way.
    const WorldData& w = v.amobile.mobile.world;
    return w.orientation != nullptr ? *w.orientation : w.matrix;
}

// A point of the helicopter's frame in the world.
Vector world_offset(const VortakData& v, const Vector& local) {
    // vector_times_matrix turns from the helicopter's frame to the world. matrix_times_vector,
    // used for incoming missiles, goes the other way, so the two must not be swapped.
    Vector turned{};
    vector_times_matrix(local, turned, &orientation_of(v));
    const BaseData& at = v.amobile.mobile.world.base;
    return {at.x + turned.x, at.y + turned.y, at.z + turned.z};
}

// The ghost mark counts only during a network game; outside one it is ignored here.
bool is_ghost_of_network(const VortakData& v) { return network_game_flag != 0 && v.amobile.ghost != 0; }

// ---- kill calls

constexpr int32_t KILL_NONE = 1;
constexpr int32_t KILL_KINDS = 7;

// Picks one of several calls for a kind: kind 2 with r = 13 gives 27 + 3 = 30. r is unsigned so
// that the remainder cannot be negative and fall below the first call of the range.
int32_t kill_call(int32_t kind, uint32_t r) {
    switch (kind) {
    case 2: return 27 + r % 5;
    case 3: return 74 + r % 5;
    case 4: return 79 + r % 3;
    case 5: return 32;
    case 6: return 83;
    case 7: return 82;
    default: return -1;
    }
}

intptr_t vortak_player_killed_someone(int32_t id, intptr_t victim_arg, intptr_t, intptr_t, intptr_t) {
    const VortakData* h = vortak_data(id);
    const auto victim = static_cast<int32_t>(victim_arg);
    // A victim that does not answer this message with a nonzero value is not treated as a kill at
    // all, and the method returns 0.
    if (send1(victim, msg.is_common) == 0) return 0;
    const int32_t side = get_side(victim);
    if (h != nullptr && object_data(victim) != nullptr) {
        // Drawn before the kind is known, so each reported kill of an existing object by a
        // helicopter uses up one random value, even when no call follows.
        const auto r = static_cast<uint32_t>(next_random_value());
        const int32_t kind = get_kill_message_type(victim);
        if (kind > KILL_KINDS) {
            const BaseData* base = base_data(victim);
            stop("vortak_player_killed_someone: incorrect kill message for object <%s>",
                 base != nullptr && base->symbolic_name != nullptr && base->symbolic_name->name != nullptr
                     ? base->symbolic_name->name
                     : "Nothing");
        }
        // Kinds up to 1 stay silent.
        if (kind > KILL_NONE) queue_voice_message(kill_call(kind, r), -1, 1, 0, 8, victim);
    }
    if (tutorial_running && side != 1) send1(tutor_object, msg.friendly_fire);
    // Both of these returns only skip the cockpit gesture: for a side 2 victim of a side 2
    // helicopter, and for a side 0 victim unless a network game of kind 1 is running. Voice call
    // and tutor message have been sent by then.
    if (side == 2 && h != nullptr && h->amobile.common.side == 2) return 1;
    if (side == 0 && !(network_game_flag && network_game_kind == 1)) return 1;
    if (h != nullptr && h->cockpit != 0) set_cockpit_gesture(h->cockpit);
    return 1;
}

// ---- missiles and decoys

intptr_t vortak_inform_of_incoming_missile(int32_t id, intptr_t missile_arg, intptr_t warning, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    const auto missile = static_cast<int32_t>(missile_arg);
    if (v == nullptr || is_ghost_of_network(*v) || v->state_of_life != VORTAK_ALIVE || missile == 0) return 0;
    // The first missile reported keeps the slot while it is nonzero. Later ones do not replace it,
    // but still lead to the voice calls below.
    if (v->incoming_missile == 0) {
        if (warning != 0) {
            v->incoming_missile = missile;
            v->incoming_warned = 1;
        } else if (const BaseData* m = base_data(missile)) {
            const BaseData& at = v->amobile.mobile.world.base;
            // Subtracting in 64 bits and dividing by 128 brings any distance back into int32_t
            // with room for the matrix products. Differences under 128 become 0.
            const Vector relative{static_cast<int32_t>((int64_t{m->x} - at.x) / 128),
                                  static_cast<int32_t>((int64_t{m->y} - at.y) / 128),
                                  static_cast<int32_t>((int64_t{m->z} - at.z) / 128)};
            Vector local{};
            matrix_times_vector(relative, local, &orientation_of(*v));
            // Without a warning, a missile is recorded only if it lies ahead or behind along the
            // body's z axis; one exactly abeam at this coarse scale is left for a later report.
            if (local.z != 0) {
                v->incoming_missile = missile;
                v->incoming_warned = 0;
            }
        }
    }
    const bool player = vortak_is_player(id);
    // This warning has its own call and returns at once, so the player does not hear the call by
    // missile type as well.
    if (warning == 3 && player) {
        queue_voice_message(14, -1, 4, 0, 9, missile);
        return 1;
    }
    const int32_t type = get_obtype(missile);
    // Both ends belong to the range. The player hears call 25, while for another helicopter call
    // 98 goes out with its flight slot.
    if (type >= 63 && type <= 74) {
        if (player) queue_voice_message(25, -1, 1, 0, 9, missile);
        else queue_voice_message(98, -1, 0, flight_slot(id), 6, missile);
    }
    return 1;
}

intptr_t vortak_flare_info(int32_t id, intptr_t flare, intptr_t mode, intptr_t point, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    if (mode == 0) {
        if (v->flare_list != nullptr) {
            list_remove(flare, v->flare_list);
            // The list is freed with its last flare and the pointer cleared, so dispense_flare
            // knows to make a new one.
            if (list_count(v->flare_list) == 0) {
                list_free(v->flare_list);
                v->flare_list = nullptr;
            }
        }
        return 0;
    }
    if (mode == 1) {
        if (v->flare_list == nullptr || list_count(v->flare_list) == 0) return 0;
        // Flares are appended as they are launched, so the last entry is the newest one still
        // listed.
        return get_flare_decoy_pos(static_cast<int32_t>(list_last(v->flare_list)), reinterpret_cast<int32_t*>(point));
    }
    return id;
}

intptr_t vortak_have_i_been_chaffed(int32_t id, intptr_t point, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    // Answers with the first active slot in array order, which need not be the latest release. The
    // caller may pass a null point to learn only whether there is one.
    for (const VortakChaff& c : v->chaff)
        if (c.state == 1) {
            if (auto* out = reinterpret_cast<int32_t*>(point)) out[0] = c.x, out[1] = c.y, out[2] = c.z;
            return 1;
        }
    return 0;
}

intptr_t vortak_how_hittable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // A better pilot is harder to hit: skill 80 gives 20.
    return 100 - get_pilot_skill(id);
}

// The ray against the parts of draw order 0; without any part drawn, a
// start within 8 m of the helicopter counts as a hit.
intptr_t vortak_collide_check(int32_t id, intptr_t start, intptr_t direction, intptr_t length, intptr_t) {
    const VortakData* v = vortak_data(id);
    const auto* from = reinterpret_cast<const Vector*>(start);
    const auto* along = reinterpret_cast<const Vector*>(direction);
    if (v == nullptr || from == nullptr || along == nullptr) return 0;
    // Normalises a copy, so the caller's direction keeps its length.
    Vector unit = *along;
    vector_normalise(unit);
    const DrawbitsData* d = drawbits_data(id);
    bool tested = false;
    int32_t result = 0;
    for (int32_t part : vortak_draw_orders[0]) {
        // The first number outside the part range ends the draw order.
        if (part < 0 || part >= VORTAK_PARTS) break;
        ViewElement* element = d != nullptr ? d->parts[part].element : nullptr;
        if (element == nullptr) continue;
        // Once a single part has been tested, the result of the rays is final, and a miss does not
        // fall back to the distance check.
        tested = true;
        Vector hit{};
        result = ray_test_element(element, *from, unit, static_cast<int32_t>(length), hit, nullptr, 0);
        // Stops at the first part hit in draw order, which is not necessarily the nearest along
        // the ray.
        if (result != 0) break;
    }
    if (tested) return result;
    const BaseData& at = v->amobile.mobile.world.base;
    int64_t c[3] = {std::llabs(int64_t{at.x} - from->x), std::llabs(int64_t{at.y} - from->y),
                    std::llabs(int64_t{at.z} - from->z)};
    std::sort(c, c + 3);
    // Approximate distance, the largest axis plus a quarter of each other one: 6000, 4000 and 2000
    // give 7500, which is under 8192 and counts as a hit.
    return c[2] + c[1] / 4 + c[0] / 4 < COLLIDE_FALLBACK ? 1 : 0;
}

void intern_messages() {
    msg = {getsym("is_common"), getsym("friendly_fire")};
}

}  // namespace

void dispense_flare() {
    const int32_t id = vortak_player();
    VortakData* v = vortak_data(id);
    if (v == nullptr || v->flares_left <= 0) return;
    // The flare is spent even if new_flare returns 0; in that case it is merely not listed.
    --v->flares_left;
    const int32_t launch = VORTAK_CHAFF_SLOTS - v->flares_left;  // 1 for the first
    // Odd launches go to one side and even ones to the other, by changing the sign of the x
    // velocity alone.
    const int32_t sign = launch % 2 != 0 ? 1 : -1;
    const Vector position = world_offset(
        *v, Vector{FLARE_LAUNCH_POSITION[0], FLARE_LAUNCH_POSITION[1], FLARE_LAUNCH_POSITION[2]});
    Vector velocity{};
    // A velocity is only turned into world axes. Using world_offset here would wrongly add the
    // helicopter's position.
    vector_times_matrix(Vector{sign * FLARE_LAUNCH_VELOCITY[0], FLARE_LAUNCH_VELOCITY[1], FLARE_LAUNCH_VELOCITY[2]},
                        velocity, &orientation_of(*v));
    const int32_t p[3] = {position.x, position.y, position.z};
    const int32_t u[3] = {velocity.x, velocity.y, velocity.z};
    const int32_t serial = new_flare(id, p, u, 0, 1);
    if (serial != 0) {
        if (v->flare_list == nullptr) v->flare_list = list_new();
        list_append(serial, v->flare_list);
    }
    queue_voice_message(83, -1, 0, 0, 9, 0);
}

// Releases one chaff cloud at point, or at a random spot beside the helicopter when point is null.
// A helicopter that is not alive releases none.
void dispense_chaff(int32_t helicopter, int32_t side, const int32_t* point) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr || v->state_of_life != VORTAK_ALIVE) return;
    const bool ghost = vortak_is_ghost(helicopter) != 0;
    int32_t slot = 0;
    if (ghost) {
        // A ghost's slot comes from its count of releases so far, which may run past the array,
        // hence the range check.
        slot = v->chaff_active;
        if (slot < 0 || slot >= VORTAK_CHAFF_SLOTS) {
            debug_trace("VORTAK", "chaff of ghost %d in slot %d ignored", helicopter, slot);
            return;
        }
    } else {
        if (v->chaff_left <= 0) return;
        // Slots are used in rising order as the stock falls, so chaff_left must not exceed
        // VORTAK_CHAFF_SLOTS or the index would be negative.
        slot = VORTAK_CHAFF_SLOTS - v->chaff_left;
    }
    VortakChaff& c = v->chaff[slot];
    c.release_time = game_time;
    Vector at{};
    if (point != nullptr) {
        at = {point[0], point[1], point[2]};
    } else {
        const int32_t k = random_int(20);
        // Both sides cover the same distances: k = 5 gives -25600 or 25600. The spot is then
        // lifted to ground height if it lies lower, whereas a given point is taken as it is.
        const int32_t x = side != 0 ? -(20480 + k * 1024) : (20 + k) * 1024;
        at = world_offset(*v, Vector{x, 0, 0});
        at.y = std::max(at.y, v->ground_height);
    }
    // State 1 marks the slot as active for have_i_been_chaffed.
    c.state = 1;
    c.x = at.x, c.y = at.y, c.z = at.z;
    const int32_t position[3] = {at.x, at.y, at.z};
    const int32_t carrier[3] = {helicopter, 0, 0};
    const float size = CHAFF_SIZE;
    new_explosion(position, carrier, &size, EXPLOSION_CHAFF, CHAFF_DURATION, ghost ? 0 : 1);
    // A ghost gets here without a check of its stock, so the count is held at zero.
    v->chaff_left = std::max(v->chaff_left - 1, 0);
    ++v->chaff_active;
    if (vortak_is_player(helicopter)) queue_voice_message(82, -1, 0, 0, 9, 0);
    const int32_t slot_of_flight = flight_slot(helicopter);
    if (slot_of_flight >= 0 && slot_of_flight <= 5) queue_voice_message(99, -1, 0, slot_of_flight, 6, 0);
}

// letter must have room for REARM_LETTER_LENGTH bytes. The repair flag goes directly behind the
// header, where rearm_letter_handler reads it.
void fill_rearm_letter(uint8_t* letter, int32_t sender, int32_t remote_id, int32_t repair) {
    put_letter_header(letter, REARM_LETTER, sender, remote_id);
    put32(letter + LETTER_HEADER_LENGTH, repair != 0 ? 1u : 0u);
}

int32_t rearm_letter_handler(const uint8_t* letter, int32_t length) {
    // Length is tested before anything is read. A return of 0 means the letter was not acted on.
    if (letter == nullptr || length < REARM_LETTER_LENGTH || get32(letter) != REARM_LETTER) return 0;
    const auto id = static_cast<int32_t>(get16(letter + 8));
    const VortakData* v = vortak_data(id);
    // A ghost must be refused here, since rearm_vortak would send the request on to another player
    // instead of carrying it out.
    if (v == nullptr || v->amobile.ghost != 0) {
        debug_trace("NETWARN", "rearm letter for %d: no helicopter of ours", id);
        return 0;
    }
    rearm_vortak(id, static_cast<int32_t>(get32(letter + LETTER_HEADER_LENGTH) & 1));
    return id;
}

// Reloads the weapons, and with repair also restores all parts. A helicopter that is not alive is
// left as it is.
void rearm_vortak(int32_t helicopter, int32_t repair) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr || v->state_of_life != VORTAK_ALIVE) return;
    if (v->amobile.ghost != 0) {
        // Without a network game there is no owner to ask, so nothing happens.
        if (network_game_flag == 0) return;
        uint8_t letter[REARM_LETTER_LENGTH] = {};
        fill_rearm_letter(letter, local_player_id, v->amobile.remote_id, repair);
        send_ghost_letter(v->amobile.owning_player, letter, REARM_LETTER_LENGTH, OWNER_LETTER_FLAGS,
                          OWNER_LETTER_SHARE);
        return;
    }
    // Called from the rearm sites and the network too: the names are looked up here.
    send2(v->gunner, getsym("enable_gunner"), 1);
    send3(v->weapon_system, getsym("initarm"), mission_weapon_load[0], mission_weapon_load[1]);
    // Everything above applies to a plain rearm too; from here on damage is undone.
    if (!repair) return;
    Symbol* set_pos_contact = getsym("set_pos_contact");
    Symbol* set_shape = getsym("drawbits_set_shape");
    clear_component_damage(helicopter);
    v->broken_parts = 0;
    const bool spinning = v->engine_level >= VORTAK_SPIN_LEVEL;
    for (int part = 0; part < VORTAK_PARTS; ++part) send3(helicopter, set_pos_contact, part, 0);
    for (int row = 0; row < VORTAK_PART_ROWS; ++row) {
        const VortakPartRow& r = vortak_part_rows[row];
        // Only rows for whole parts are used, so each broken part gets its intact shape back.
        if (r.broken != 0) continue;
        const bool rotor = r.part == 1 || r.part == 2 || r.part == 3;
        // Parts 1 to 3 have a second shape for turning rotors. The choice follows the engine
        // level, so a repair with the engine running does not show them standing still.
        ShapeLOD* shape = vortak_part_shapes[row][rotor && spinning ? 1 : 0];
        send3(helicopter, set_shape, r.part, reinterpret_cast<intptr_t>(shape));
    }
    // The whole helicopter stands again, so its shadow is the whole one too.
    if (v->shadow_variant != 0) {
        // Cleared along with the message, so a later repair of an undamaged helicopter does not
        // set the shadow again.
        v->shadow_variant = 0;
        send2(helicopter, getsym("set_shadow"), reinterpret_cast<intptr_t>("vkshad00.fsd"));
    }
}

// The number given with each method matches the arguments it uses, id included: flare_info has 4,
// for id, flare, mode and point.
void declare_vortak_countermeasures(ClassRecord* c) {
    intern_messages();
    declare_method(c, "how_hittable", 1, vortak_how_hittable);
    declare_method(c, "flare_info", 4, vortak_flare_info);
    declare_method(c, "inform_of_incoming_missile", 3, vortak_inform_of_incoming_missile);
    declare_method(c, "player_killed_someone", 2, vortak_player_killed_someone);
    declare_method(c, "have_i_been_chaffed", 2, vortak_have_i_been_chaffed);
    declare_method(c, "collide_check", 4, vortak_collide_check);
}
