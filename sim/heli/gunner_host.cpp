// What the helicopter asks and forwards of its gunner.
#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/voice_messages.h"
#include "sim/heli/gunner.h"
#include "sim/heli/vortak_local.h"
#include "sim/objects/common.h"

namespace {

// Answers the messages a helicopter gets about its gunner. Nine pass straight on to the gunner
// through one template; the next-target and follow-target handlers add the crew's voice and the
// helicopter's own state, and a priority query scores how well a point lies for the nose and the
// weapons. declare_vortak_gunner_messages fills the shared symbols and hooks up the handlers, so
// it has to run before these messages are sent.
struct Messages {
    Symbol *get_gunners_next_target, *gunner_follow_target, *update_target, *sensor_follow_target,
        *get_wpn_suitability;
    Symbol* forwarded[9];
} msg;

constexpr const char* FORWARDED[9] = {"assign_target",     "have_you_got_assigned_target",
                                      "give_me_a_target",  "get_total_threat_level",
                                      "clear_attack_request_flags", "get_wpn_ranges",
                                      "can_you_fire_me",   "is_wpn_in_constraints",
                                      "gunner_fire_weapon"};
// The counts include the receiving object, so 2 means one argument after the id. The shared index
// ties this table to FORWARDED and to FORWARD_HANDLERS.
constexpr int FORWARDED_ARITY[9] = {2, 2, 2, 1, 1, 4, 2, 2, 2};

// A handler is not told which message called it, so N fixes the table row at compile time.
template <int N>
intptr_t forward(int32_t id, intptr_t a, intptr_t b, intptr_t c, intptr_t) {
    const VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    switch (FORWARDED_ARITY[N]) {
    case 1: return send1(v->gunner, msg.forwarded[N]);
    case 2: return send2(v->gunner, msg.forwarded[N], a);
    default: return send4(v->gunner, msg.forwarded[N], a, b, c);
    }
}

constexpr Handler FORWARD_HANDLERS[9] = {forward<0>, forward<1>, forward<2>, forward<3>, forward<4>,
                                         forward<5>, forward<6>, forward<7>, forward<8>};

bool speaks(int32_t id, const VortakData& v) { return vortak_is_player(id) && v.state_of_life == VORTAK_ALIVE; }

intptr_t vortak_next_target(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    // With no gunner the present target stands; no voice is queued and the weapon system is not
    // told.
    if (v->gunner == 0) return v->target;
    if (speaks(id, *v)) queue_voice_message(80, -1, 0, 0, 9, 0);
    v->target = static_cast<int32_t>(send2(v->gunner, msg.get_gunners_next_target, v->target));
    send2(v->weapon_system, msg.update_target, v->target);
    // The weapon system is told of a lost target as 0, but the sensor is left following what it
    // had.
    if (v->target != 0) send3(v->sensor, msg.sensor_follow_target, v->target, 1);
    return v->target;
}

intptr_t vortak_follow_target(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = vortak_data(id);
    if (v == nullptr || v->gunner == 0) return 0;
    if (speaks(id, *v)) queue_voice_message(81, -1, 0, 0, 9, 0);
    return send1(v->gunner, msg.gunner_follow_target);
}

// Weapon suitability in bits 8..11, the bearing score (15 dead ahead, 0 dead
// behind) in bits 12 and up.
intptr_t vortak_positional_priority(int32_t id, intptr_t object, intptr_t point, intptr_t, intptr_t) {
    const VortakData* v = vortak_data(id);
    const auto* p = reinterpret_cast<const int32_t*>(point);
    if (v == nullptr || p == nullptr) return 0;
    const auto suitability = static_cast<int32_t>(send2(v->weapon_system, msg.get_wpn_suitability, get_obtype(static_cast<int32_t>(object))));
    const WorldData& w = v->amobile.mobile.world;
    // The differences are taken in 64 bits and cut to eighths of a metre, with height left out.
    const Vector offset{static_cast<int32_t>((int64_t{p[0]} - w.base.x) / 128), 0,
                        static_cast<int32_t>((int64_t{p[2]} - w.base.z) / 128)};
    Vector local{};
    matrix_times_vector(offset, local, w.orientation != nullptr ? w.orientation : &w.matrix);
    int32_t bearing = atan2_angle(local.x, local.z);
    bearing = static_cast<int16_t>(bearing & 0xFFFF);
    // The sign is dropped, so left and right score alike: bearing 0 gives 15, a quarter turn
    // (16384) gives 7 and half a turn gives 0.
    const int32_t score = (0x8000 - std::abs(bearing)) * 15 / 0x8000;
    // Suitability has to stay within 0 to 15 or it runs into the score. A value of 3 with the
    // point dead ahead gives 768 + 61440 = 62208.
    return (suitability << 8) | (score << 12);
}

}  // namespace

void declare_vortak_gunner_messages(ClassRecord* c) {
    msg.get_gunners_next_target = getsym("get_gunners_next_target");
    msg.gunner_follow_target = getsym("gunner_follow_target");
    msg.update_target = getsym("update_target");
    msg.sensor_follow_target = getsym("sensor_follow_target");
    msg.get_wpn_suitability = getsym("get_wpn_suitability");
    declare_method(c, "get_gunners_next_target", 2, vortak_next_target);
    declare_method(c, "gunner_follow_target", 1, vortak_follow_target);
    declare_method(c, "get_positional_priority", 3, vortak_positional_priority);
    for (int i = 0; i < 9; ++i) {
        msg.forwarded[i] = getsym(FORWARDED[i]);
        declare_method(c, FORWARDED[i], FORWARDED_ARITY[i], FORWARD_HANDLERS[i]);
    }
}
