// Class Allyheli: the allied AI helicopter. The class init, its world-file
// record (type, downed, carrier, squads to carry and to recover), the type
// applied, the frame, hits, kill, hanging from a carrier and the snapshot.
// Its route, orders and cable work come from the commander.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/allyheli_local.h"
#include "sim/ai/eniheli_local.h"
#include "sim/ai/sarge.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/emitters.h"
#include "sim/objects/wrecks.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/explosion.h"

// Implements the allied AI helicopter as a set of message handlers that init_Allyheli_class
// attaches to a class derived from class_a_mobile. The world-file record names a type, whose side,
// shape and body are applied before the helicopter's roles are reported to the commander. Hits add
// up in the crew record until they reach the object's strength, which marks it dying; a separate
// kill message then ends the squads aboard and leaves an explosion and a wreck. Handlers reach
// their data through allyheli_data, which gives null for a foreign id. Saving and loading must go
// through the state in the same order.
ClassRecord* class_allyheli = nullptr;

namespace {

constexpr int32_t SHADING_FLAG = 0x20;
constexpr int32_t GOOD_SIDE = 2;
constexpr float EXPLOSION_SIZE = 5.0f;
constexpr int32_t EXPLOSION_DURATION = 4;
constexpr int32_t VOICES_PER_SLOT = 5;

// The squads claimed while the world file loads: each is carried or
// recovered by one helicopter only.
std::vector<int32_t> claimed_transport, claimed_recover;

Symbol* sym(const char* name) { return getsym(name); }
// Gives a reference into the object's own record, so writing x, y or z through it moves the
// helicopter itself.
BaseData& at_of(AllyheliData& a) { return a.amobile.mobile.world.base; }

int32_t commander() { return allyheli_commander(); }

// An unnamed helicopter gives an empty string, so the fatal messages still get something to print.
const char* name_of(AllyheliData& a) {
    const Symbol* symbol = at_of(a).symbolic_name;
    return symbol != nullptr ? symbol->name : "";
}

// Two squad names (or "nil") after the key; a squad some helicopter already
// claimed is fatal.
void read_squads(RecordBody* body, const char* key, int32_t* squads, std::vector<int32_t>& claimed, const char* fatal) {
    if (!reader_find_key(body, key)) return;
    for (int i = 0; i < 2; ++i) {
        char name[256];
        // A record with fewer than two names ends the reading here and keeps a slot that was
        // already filled.
        if (!reader_read_token(body, name, sizeof name)) return;
        const int32_t squad = std::strcmp(name, "nil") == 0 ? 0 : find_sarge_by_name(name);
        // "nil" and a name that finds no squad are passed over alike, and the slot keeps what it
        // had. "nil" followed by a known name therefore fills squads[1], not squads[0].
        if (squad == 0) continue;
        // The check comes before the claim is added, so naming one squad twice in the same record
        // is fatal too. Carrying and recovering have separate lists, so one helicopter may carry a
        // squad that another recovers.
        for (const int32_t c : claimed)
            if (c == squad) stop(fatal, name);
        claimed.push_back(squad);
        squads[i] = squad;
    }
}

void read_roles(int32_t id, AllyheliData& a, RecordBody* body) {
    const int32_t boss = commander();
    if (reader_find_key(body, ":Downed")) {
        a.crew.downed = 1;
        // An answer of 0 is a refusal and is fatal. With no commander the downed flag is still
        // set, and the helicopter still leaves the avoidance handler that create entered it in.
        if (boss != 0 && send2(boss, sym("give_downed_id"), id) == 0)
            stop("allyheli_fd_read: can only have one downed heli per mission");
        send1(id, sym("remove_from_avoidance_handler"));
    }
    // Without a commander the key has no effect, because the crew record holds no carrier flag of
    // its own.
    if (reader_find_key(body, ":Carrier") && boss != 0 && send2(boss, sym("give_carrier_id"), id) == 0)
        stop("allyheli_fd_read: can only have one carrier heli per mission");
    read_squads(body, ":TransportSarges", a.crew.transport, claimed_transport, "More than one allyheli transporting %s");
    read_squads(body, ":RecoverSarges", a.crew.recover, claimed_recover, "More than one allyheli recovering %s");
}

// Returns the id, or 0 when the object or the reader is not there. The superclass reads its part
// of the record first, because the level and the height below start from the angle and position
// held in its data.
intptr_t allyheli_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_mobile, id, reader);
    AllyheliData* a = allyheli_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (a == nullptr || body == nullptr) return 0;
    char name[256];
    if (!reader_find_key(body, ":AllyheliType") || !reader_read_token(body, name, sizeof name))
        stop("No (:AllyheliType ??] in fd_read for Allyheli <%s>", name_of(*a));
    // Type names have at most 8 characters; a longer one is kept only when
    // it fits the record (and is then never announced).
    aiheli_set_type_name(a->type_name, sizeof a->type_name, name);
    aiheli_set_level(a->amobile, a->amobile.mobile.words[MOBILE_ANGLE_WORD + 1]);
    // The type is looked up by a->type_name, so the name must be stored before this call. It also
    // sets the side that decides on add_mission_heli at the end.
    if (!apply_allyheli_type(id)) stop("No Allyheli type <%s> in allyheli.dat for <%s>", name, name_of(*a));
    send2(id, sym("dw_fd_read"), reader);
    if (a->data_widget.category_given) register_with_mission_god(id);
    send2(id, sym("shadow_fd_read"), reader);
    const int32_t ground = get_terrain_height(at_of(*a).x, at_of(*a).z);
    // The height read so far counts from the ground: 2048 over terrain at 5000 becomes 7048. Where
    // the terrain has no height, y stays as it was.
    if (ground != NO_HEIGHT) at_of(*a).y += ground;
    // The roles are given before init_allyheli, so the commander already has the id of a downed or
    // carrier helicopter when that message arrives.
    read_roles(id, *a, body);
    if (const int32_t boss = commander(); boss != 0) send2(boss, sym("init_allyheli"), id);
    if (a->amobile.common.side == GOOD_SIDE) add_mission_heli(id);
    return id;
}

intptr_t allyheli_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    if (AllyheliData* a = allyheli_data(id)) a->amobile.mobile.world.render_flags |= SHADING_FLAG;
    send2(id, sym("setup_ai"), reinterpret_cast<intptr_t>(allyheli_modes));
    send1(id, sym("inform_avoidance_handler"));
    return id;
}

// Takes down what create and the type set up. The superclass gets the message last, while the
// body, shadow and commander still need the object's data or id before that.
intptr_t allyheli_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (AllyheliData* a = allyheli_data(id)) {
        aiheli_remove_body(a->body);
        send1(id, sym("tidyup_shadow"));
        if (const int32_t boss = commander(); boss != 0) send2(boss, sym("kill_allyheli"), id);
        send1(id, sym("remove_from_avoidance_handler"));
    }
    // Both lists are emptied as a whole, whichever helicopter goes, so that squads can be claimed
    // afresh by a later load. Swapping with an empty vector also gives the memory back, which
    // clear() does not promise.
    std::vector<int32_t>().swap(claimed_transport);
    std::vector<int32_t>().swap(claimed_recover);
    return class_chain_send1(class_a_mobile, id);
}

// Speaker slot s + 1 for member slot s; a helicopter outside the six says nothing.
void hit_voice(int32_t id, bool fatal) {
    const int32_t s = find_allyheli_member(id);
    if (s < 0) return;
    // Each member slot owns five messages in a row, the first for the fatal hit and the other four
    // for lesser ones. Slot 2 says 10 when it is lost and, with a non-negative random value, one
    // of 11 to 14 when it is damaged.
    const int32_t message = VOICES_PER_SLOT * s + (fatal ? 0 : 1 + static_cast<int32_t>(next_random_value() % 4));
    allyheli_voice(message, -1, s + 1);
}

// Returns 1 for the hit that brings the helicopter down and 0 for the others, so a caller can
// count the loss once.
intptr_t allyheli_vk_hit(int32_t id, intptr_t attacker_arg, intptr_t damage, intptr_t, intptr_t) {
    AllyheliData* a = allyheli_data(id);
    if (a == nullptr) return 0;
    send2(id, sym("do_self_lit"), 1);
    const int32_t strength = object_strength(a->amobile.mobile.world);
    if (a->crew.dying || a->crew.damage >= strength) return 0;
    // The sum is made in 64 bits and capped, so a huge hit cannot wrap round to a negative damage.
    // With strength 100, damage 70 and a hit of 20 give 90 and a voice; a further 20 gives 110 and
    // is fatal.
    a->crew.damage = static_cast<int32_t>(std::min<int64_t>(int64_t{a->crew.damage} + damage, INT32_MAX));
    if (a->crew.damage < strength) {
        hit_voice(id, false);
        return 0;
    }
    const auto attacker = static_cast<int32_t>(attacker_arg);
    release_cable(id, attacker);
    // Set before the smoke, the kill record and the voice, so a later hit stops at the test above
    // and none of these is repeated.
    a->crew.dying = 1;
    aiheli_smoke_columns(id, at_of(*a));
    // The attacker may be a weapon or other object, so it is asked who is to be credited. With
    // attacker 0 nobody is asked, and the kill is recorded against 0.
    const int32_t killer = attacker != 0 ? static_cast<int32_t>(send1(attacker, sym("who_killed_me"))) : 0;
    record_kill(id, killer);
    hit_voice(id, true);
    return 1;
}

intptr_t allyheli_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AllyheliData* a = allyheli_data(id);
    if (a == nullptr) return 0;
    // The men aboard die with the helicopter.
    for (const int32_t squad : a->crew.transport)
        if (squad != 0 && object_record(squad) != nullptr) send1(squad, sym("kill_members"));
    if (a->crew.downed) {
        // The commander is cleared only while it still names this helicopter; otherwise the entry
        // for another one would be wiped.
        if (const int32_t boss = commander(); boss != 0 && send1(boss, sym("get_downed_heli_id")) == id)
            send2(boss, sym("give_downed_id"), 0);
    }
    remove_from_threat_lists(id);
    const BaseData& at = at_of(*a);
    // The explosion and the wreck take their place, orientation and shape from the object, so both
    // must be made before kill_object ends it.
    const int32_t position[3] = {at.x, at.y, at.z};
    new_explosion(position, nullptr, &EXPLOSION_SIZE, 0, EXPLOSION_DURATION, 1);
    new_dead(id, a->amobile.mobile.world.orientation, a->data_widget.dead_shape);
    class_chain_send1(class_a_mobile, id);
    kill_object(id);
    return id;
}

intptr_t allyheli_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    AllyheliData* a = allyheli_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (a == nullptr || out == nullptr) return 0;
    // These three values, then the flier, data widget and shadows, must keep the order load_state
    // uses. If the values fail to write, the widgets still get their turn but the answer is 0.
    const bool ok = aiheli_save_values(out, {a->crew.damage, a->crew.ground_height, a->crew.downed});
    send2(id, sym("save_flier"), file);
    send2(id, sym("dw_save"), file);
    send2(id, sym("save_shadows"), file);
    return ok ? id : 0;
}

intptr_t allyheli_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    AllyheliData* a = allyheli_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (a == nullptr || in == nullptr) return 0;
    // Reading into locals leaves the crew record as it was when a value is missing. With strength
    // 100, a saved damage of 130 loads as 100 and one of -5 as 0; a negative strength is raised to
    // 0, since std::clamp needs an upper bound no lower than its lower one.
    int32_t damage = 0, ground = 0, downed = 0;
    if (!aiheli_load_values(in, {&damage, &ground, &downed})) return 0;
    // Damage beyond the strength or below 0 is not a state the helicopter can be in.
    a->crew.damage = std::clamp(damage, 0, std::max(object_strength(a->amobile.mobile.world), 0));
    a->crew.ground_height = ground;
    a->crew.downed = downed != 0 ? 1 : 0;
    send2(id, sym("load_flier"), file);
    send2(id, sym("dw_load"), file);
    send2(id, sym("load_shadows"), file);
    return id;
}

intptr_t allyheli_collide_check(int32_t id, intptr_t start, intptr_t direction, intptr_t length, intptr_t) {
    AllyheliData* a = allyheli_data(id);
    return a != nullptr ? aiheli_collide_check(a->body, at_of(*a), start, direction, length) : 0;
}

intptr_t allyheli_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (AllyheliData* a = allyheli_data(id)) aiheli_draw(id, a->amobile.mobile.world, a->body, a->crew.ground_height);
    return 0;
}

// The commander is asked for the parameters first and the orders second. Its answers are ignored,
// and 1 comes back either way.
intptr_t allyheli_get_ai_params_and_orders(int32_t id, intptr_t params, intptr_t orders, intptr_t, intptr_t) {
    const int32_t boss = commander();
    send3(boss, sym("give_me_some_ai_params"), id, params);
    send3(boss, sym("give_me_some_orders"), id, orders);
    return 1;
}

// Put at the point (never below the terrain there) while it hangs.
intptr_t allyheli_dangle_from_pt(int32_t id, intptr_t point, intptr_t, intptr_t, intptr_t) {
    AllyheliData* a = allyheli_data(id);
    const auto* p = reinterpret_cast<const int32_t*>(point);
    if (a == nullptr || p == nullptr) return 0;
    BaseData& at = at_of(*a);
    at.x = p[0], at.y = p[1], at.z = p[2];
    const int32_t ground = get_terrain_height(at.x, at.z);
    if (ground != NO_HEIGHT && at.y < ground) at.y = ground;
    // Follows the terrain correction, so the body and the shadow are moved to the final position
    // and not to a point under the ground.
    aiheli_move_element(a->body, a->amobile.mobile.world);
    send1(id, sym("update_objects_shadow"));
    return id;
}

intptr_t allyheli_rotor_strike(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AllyheliData* a = allyheli_data(id);
    if (a == nullptr || !rotor_strikes) return 0;
    // In a network game a ghost does not take the damage here; the message goes on to the
    // superclass.
    if (network_game_flag && a->amobile.ghost) return class_chain_send1(class_a_mobile, id);
    // The damage equals the full strength, an amount vk_hit counts as fatal even for an undamaged
    // helicopter. The attacker is 0, so nobody is credited by this call.
    send3(id, sym("take_damage"), 0, object_strength(a->amobile.mobile.world));
    return id;
}

// A helicopter on a rope does not react to blasts.
intptr_t allyheli_accept_blast(int32_t id, intptr_t offer, intptr_t, intptr_t, intptr_t) {
    if (is_cable_helicopter(id)) return 0;
    return send2(id, sym("special_accept_blast"), offer);
}

intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

}  // namespace

AllyheliData* allyheli_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // The class test must precede the cast, as ids of other objects are passed in too. Before the
    // class is created the answer is null as well.
    if (record == nullptr || class_allyheli == nullptr || !class_is_a(record->object_class, class_allyheli)) return nullptr;
    return static_cast<AllyheliData*>(object_data(id));
}

// An unknown type gives false and leaves the choice to the caller, which for fd_read is a fatal
// stop. A type whose shape cannot be found is fatal here.
bool apply_allyheli_type(int32_t id) {
    AllyheliData* a = allyheli_data(id);
    const AllyheliType* t = a != nullptr ? find_allyheli_type(a->type_name) : nullptr;
    if (t == nullptr) return false;
    if (get_shape(t->shape.c_str()) == nullptr) stop("failed allyheli shape %s", t->shape.c_str());
    a->amobile.common.side = t->side;
    aiheli_apply_type(id, *t, a->amobile, a->data_widget, a->body, a->has_rotor);
    return true;
}

// class_a_mobile must exist before this runs, since the new class is built on it. The number
// beside each method counts the object itself: fd_read's 2 stands for the id and the reader.
int init_Allyheli_class() {
    class_allyheli = create_class(sizeof(ClassRecord), "Allyheli", sizeof(AllyheliData), class_a_mobile);
    ClassRecord* c = class_allyheli;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "update", 1, allyheli_update);
    declare_method(c, "fd_read", 2, allyheli_fd_read);
    declare_method(c, "save_state", 2, allyheli_save_state);
    declare_method(c, "load_state", 2, allyheli_load_state);
    declare_method(c, "draw", 1, allyheli_draw);
    declare_method(c, "kill", 1, allyheli_kill);
    declare_method(c, "create", 1, allyheli_create);
    declare_method(c, "vk_hit", 4, allyheli_vk_hit);
    declare_method(c, "collide", 2, nullptr);
    declare_method(c, "destroy", 1, allyheli_destroy);
    declare_method(c, "collide_check", 4, allyheli_collide_check);
    declare_method(c, "get_ai_params_and_orders", 3, allyheli_get_ai_params_and_orders);
    declare_method(c, "are_engines_on", 1, answer_one);
    declare_method(c, "dangle_from_pt", 2, allyheli_dangle_from_pt);
    declare_method(c, "rotor_strike", 1, allyheli_rotor_strike);
    // Widgets and fields are found by their offset inside AllyheliData, so each offset must name
    // the member of the matching type.
    add_data_widget(c, static_cast<int32_t>(offsetof(AllyheliData, data_widget)));
    declare_method(c, "inform_new_object", 2, allyheli_inform_new_object);
    // The ghost updates are shared with the enemy helicopter, while inform_new_object is this
    // class's own.
    declare_method(c, "update_ghost", 1, eniheli_update_ghost);
    declare_method(c, "update_letter", 3, eniheli_update_letter);
    declare_method(c, "broadcast_ghost_update", 2, eniheli_broadcast_ghost_update);
    setup_flier_widget(c, static_cast<int32_t>(offsetof(AllyheliData, flier)));
    setup_shadwidg(c, static_cast<int32_t>(offsetof(AllyheliData, shadow)));
    declare_method(c, "accept_blast", 2, allyheli_accept_blast);
    setup_aiwidget(c, static_cast<int32_t>(offsetof(AllyheliData, ai)));
    declare_field(c, ALLYHELI_CREW_FIELD, static_cast<int32_t>(offsetof(AllyheliData, crew)));
    declare_aiheli_body(c, static_cast<int32_t>(offsetof(AllyheliData, body)));
    return 1;
}
