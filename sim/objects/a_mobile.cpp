// A_mobile, the base of every moving game object, and the handlers both
// game bases share: damage entry, rotor strike, collision query, detach,
// state save and load.
#include "sim/objects/a_mobile.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstring>

#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/world/world_local.h"
#include "sim/objects/emitters.h"
#include "sim/objects/ghosts.h"
#include "sim/common/mode_state.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/network/network_placeholder.h"
#include "sim/weapons/vk_light.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/common/geometry.h"

// Registers the A_mobile class and supplies handlers that work on objects of either game base,
// with ghost_fields giving one view over both layouts. Damage runs as a chain of messages:
// rotor_strike sends take_damage, which varies the amount and sends vk_hit, whose default forwards
// to hit. For a ghost in a network game a letter goes out instead and the chain stops. The message
// symbols must be interned before those sends, so init_a_mobile_class does that first. The field
// world_block ties an object to its terrain block and is kept up to date by terr_block_update.
ClassRecord* class_a_mobile = nullptr;
AMobileMessages amobile_messages{};

namespace {

constexpr int32_t SMOOTH_SHADING = 0x20;

// The base an object derives from shows in where its class keeps COMMON:
// right after the Mobile part or right after the World part. (Copies made
// with derive_class keep the engine class as their parent, so the parent
// chain cannot tell.)
template <typename T>
T* base_instance(int32_t id, size_t common_offset) {
    auto* common = reinterpret_cast<char*>(common_record(id));
    T* data = instance_as<T>(id);
    if (common == nullptr || data == nullptr) return nullptr;
    // The offset is the only test of the layout, so a class that keeps COMMON anywhere else is
    // taken for neither base and gets null.
    return common - reinterpret_cast<char*>(data) == static_cast<ptrdiff_t>(common_offset) ? data : nullptr;
}

bool is_networked_ghost(int32_t id, GhostFields& ghost) {
    // The game flag is tested first: outside a network game even an object marked as a ghost is
    // handled as a local one, and the caller's record stays unfilled.
    return network_game_flag && ghost_fields(id, ghost) && *ghost.ghost != 0;
}

intptr_t amobile_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

intptr_t amobile_sounds_tidyup(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AMobileData* data = amobile_data(id);
    if (data == nullptr) return 0;
    free_own_sound(id);
    // The value -1 means the object is in no block, so there is nothing to leave.
    if (data->world_block != -1) remove_obj_from_block(id, data->world_block, data->common.side);
    return id;
}

intptr_t amobile_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* world = world_data(id);
    if (world == nullptr || world->shape == nullptr) return 0;
    // Kept from before the draw, because world_draw_shape can give the instance another source
    // shape.
    const ShapeLOD* before = world->instance != nullptr ? world->instance->source : nullptr;
    world_draw_shape(id);
    // Normals are refreshed only when the draw changed the source shape or made the instance, in
    // which case before is null. Later draws of the same shape skip the work.
    if (world->instance != nullptr && world->instance->source != before && (world->render_flags & SMOOTH_SHADING))
        refresh_element_normals(world->instance);
    return 0;
}

intptr_t amobile_do_self_lit(int32_t id, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    if (kind == 0 || kind == 1) register_lit_object(id, SELF_LIT_TIME);
    return id;
}

intptr_t amobile_terr_block_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AMobileData* data = amobile_data(id);
    if (data == nullptr) return 0;
    const int32_t block = get_block_index(data->mobile.world.base.x, data->mobile.world.base.z);
    // With no block at the new position (-1), the object stays listed in its last one. A move from
    // block 12 to 13 passes this test, leaves 12, joins 13 and stores 13.
    if (block == data->world_block || block == -1) return id;
    if (data->world_block != -1) remove_obj_from_block(id, data->world_block, data->common.side);
    add_obj_to_block(id, block, data->common.side);
    data->world_block = block;
    return id;
}

intptr_t amobile_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_mobile, id);
    AMobileData* data = amobile_data(id);
    if (data == nullptr) return 0;
    // Must be set before the first terr_block_update: a 0 would be taken for a block already
    // joined, and the object would be removed from a list it never entered.
    data->world_block = -1;
    data->mobile.world.base.flags |= OBJ_WANTS_UPDATES;
    return id;
}

intptr_t amobile_hit_by(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    AMobileData* data = amobile_data(id);
    // A negative last_hit_time shuts out new hits, so last_hit_player keeps its value. Otherwise
    // the latest hit replaces the player and restarts the time.
    if (data == nullptr || data->last_hit_time < 0) return 0;
    data->last_hit_player = static_cast<int32_t>(player);
    data->last_hit_time = HIT_ATTRIBUTION_MS;
    return id;
}

}  // namespace

void intern_amobile_messages() {
    // The struct is filled by position, so this order must match the members of AMobileMessages; a
    // swapped pair would send the wrong messages.
    amobile_messages = {getsym("kill_ghost"), getsym("penetrating"),   getsym("is_mobile"),
                        getsym("is_world"),   getsym("terr_block_update"), getsym("vk_hit"),
                        getsym("who_killed_me"), getsym("take_damage"), getsym("hit"),
                        getsym("rotor_strike")};
}

AMobileData* amobile_data(int32_t id) { return base_instance<AMobileData>(id, offsetof(AMobileData, common)); }

AWorldData* aworld_data(int32_t id) { return base_instance<AWorldData>(id, offsetof(AWorldData, common)); }

bool ghost_fields(int32_t id, GhostFields& out) {
    // The pointers lead into the object's own record: writing through them changes the object, and
    // they must not be kept after it is gone. When neither base matches, out is left untouched.
    if (AMobileData* m = amobile_data(id)) {
        out = {&m->sound, &m->owning_player, &m->remote_id, &m->ghost};
        return true;
    }
    if (AWorldData* w = aworld_data(id)) {
        out = {&w->sound, &w->owning_player, &w->remote_id, &w->ghost};
        return true;
    }
    return false;
}

intptr_t take_damage(int32_t id, intptr_t weapon, intptr_t damage, intptr_t, intptr_t) {
    const int32_t r = next_random_value();
    // For a non-negative r the remainders 0, 1 and 2 add 1, 0 and -1, so a damage of 50 becomes
    // 51, 50 or 49. The sum is made in 64 bits and clamped, since adding 1 to the largest int32
    // would overflow.
    const int32_t changed = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{static_cast<int32_t>(damage)} + 1 - r % 3, INT32_MIN, INT32_MAX));
    const auto weapon_id = static_cast<int32_t>(weapon);
    // Weapon 0 means no weapon, as in a rotor strike, and counts as not penetrating.
    const auto penetrating = static_cast<int32_t>(weapon_id != 0 ? send1(weapon_id, amobile_messages.penetrating) : 0);
    GhostFields ghost{};
    // The amount is already varied at this point, so the letter carries the final number. The
    // ghost itself gets no vk_hit from here.
    if (is_networked_ghost(id, ghost)) {
        send_hit_letter(id, changed, weapon_id, penetrating);
        return id;
    }
    send4(id, amobile_messages.vk_hit, weapon, changed, penetrating);
    return id;
}

intptr_t default_vk_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t, intptr_t) {
    // The penetrating argument of vk_hit is not passed on, so a class that needs it must declare
    // its own vk_hit.
    send3(id, amobile_messages.hit, weapon, damage);
    return id;
}

intptr_t rotor_strike(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GhostFields ghost{};
    if (is_networked_ghost(id, ghost)) send_rotor_letter(id);
    else send3(id, amobile_messages.take_damage, 0, ROTOR_STRIKE_DAMAGE);
    return id;
}

intptr_t collide_check(int32_t id, intptr_t start, intptr_t direction, intptr_t length, intptr_t) {
    const WorldData* world = world_data(id);
    const auto* from = reinterpret_cast<const Vector*>(start);
    const auto* along = reinterpret_cast<const Vector*>(direction);
    if (world == nullptr || from == nullptr) return 0;
    // The ray test needs both an instance and a direction. Without either one, only the distance
    // from the start point counts, and the length is ignored.
    if (world->instance != nullptr && along != nullptr) {
        // Normalised in a copy, so the caller's direction vector stays as it was.
        Vector unit = *along;
        vector_normalise(unit);
        Vector hit{};
        return ray_test_element(world->instance, *from, unit, static_cast<int32_t>(length), hit, nullptr, 0);
    }
    // Widened to 64 bits before subtracting, because two int32 coordinates can lie further apart
    // than an int32 holds.
    int64_t d[3] = {std::llabs(int64_t{world->base.x} - from->x), std::llabs(int64_t{world->base.y} - from->y),
                    std::llabs(int64_t{world->base.z} - from->z)};
    std::sort(d, d + 3);
    // After the sort d[2] is the largest offset, and the sum estimates the distance without a
    // square root: offsets of 300, 400 and 0 give 400 + 75 + 0 = 475, where the exact distance is
    // 500.
    return d[2] + d[1] / 4 + d[0] / 4 < COLLIDE_NEAR ? 1 : 0;
}

intptr_t base_detach(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* world = world_data(id);
    // An object that is not attached is left alone and answered with 0, so a second detach has no
    // effect.
    if (world == nullptr || (world->base.flags & OBJ_ATTACHED) == 0) return 0;
    leave_world_lists(id, (world->base.flags & OBJ_WANTS_UPDATES) != 0);
    world->base.flags &= ~(OBJ_ATTACHED | OBJ_DYING);
    GhostFields ghost{};
    // Local id 0 unbinds the ghost, so a later letter with its remote id no longer resolves to
    // this object.
    if (ghost_fields(id, ghost) && *ghost.ghost) bind_remote_id(*ghost.remote_id, *ghost.owning_player, 0);
    return 1;
}

void free_own_sound(int32_t id) {
    GhostFields fields{};
    if (!ghost_fields(id, fields)) return;
    free_object_sound(*fields.sound);
    *fields.sound = nullptr;
}

intptr_t is_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GhostFields ghost{};
    return ghost_fields(id, ghost) ? *ghost.ghost : 0;
}

intptr_t owning_player(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GhostFields ghost{};
    return ghost_fields(id, ghost) ? *ghost.owning_player : 0;
}

intptr_t answer_true(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

intptr_t bases_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ClassRecord* parent = amobile_data(id) != nullptr ? class_mobile : class_world;
    // The parent's part comes first and the common state second, and bases_load_state reads in the
    // same order, so a change to one needs the same change in the other. A 0 from the parent ends
    // the save before the common state is written.
    if (class_chain_send2(parent, id, file) == 0) return 0;
    common_record(0);  // interns the widget's names
    return send2(id, common_messages.save_common_state, file);
}

intptr_t bases_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ClassRecord* parent = amobile_data(id) != nullptr ? class_mobile : class_world;
    if (class_chain_send2(parent, id, file) == 0) return 0;
    common_record(0);  // interns the widget's names
    return send2(id, common_messages.load_common_state, file);
}

int init_a_mobile_class() {
    intern_amobile_messages();
    class_a_mobile = create_class(sizeof(ClassRecord), "A_mobile", sizeof(AMobileData), class_mobile);
    ClassRecord* c = class_a_mobile;
    // The number after each name counts the arguments with the object id included: take_damage has
    // 3, for the id, the weapon and the damage.
    declare_method(c, "is_mobile", 1, answer_true);
    declare_method(c, "update_amobile", 1, amobile_update);
    declare_method(c, "sounds_tidyup", 1, amobile_sounds_tidyup);
    declare_method(c, "save_state", 2, bases_save_state);
    declare_method(c, "load_state", 2, bases_load_state);
    declare_method(c, "update_ghost", 1, ghost_update_ghost);
    declare_method(c, "update_letter", 3, ghost_update_letter);
    declare_method(c, "kill_ghost", 1, ghost_kill_ghost);
    declare_method(c, "broadcast_ghost_update", 2, ghost_broadcast_update);
    declare_method(c, "inform_new_object", 2, ghost_inform_new_object);
    declare_method(c, "is_ghost", 1, is_ghost);
    declare_method(c, "draw", 1, amobile_draw);
    declare_method(c, "do_self_lit", 2, amobile_do_self_lit);
    declare_method(c, "terr_block_update", 1, amobile_terr_block_update);
    declare_method(c, "create", 1, amobile_create);
    declare_method(c, "rotor_strike", 1, rotor_strike);
    declare_method(c, "take_damage", 3, take_damage);
    declare_method(c, "vk_hit", 4, default_vk_hit);
    declare_method(c, "hit_by", 2, amobile_hit_by);
    declare_method(c, "owning_player", 1, owning_player);
    declare_method(c, "collide_check", 4, collide_check);
    // base_instance recognises the class by this offset, so it must remain that of common in
    // AMobileData.
    add_common_widget(c, static_cast<int32_t>(offsetof(AMobileData, common)));
    declare_method(c, "colln_elem", 1, common_mobile_colln_elem);
    declare_method(c, "detach", 1, base_detach);
    return 1;
}
