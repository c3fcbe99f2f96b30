// Letter 25: a rocket or missile announced to the other players, the ghost
// a receiver makes of it, and the ghost's update and end (a trail behind
// it while it is heard).
#include <cstring>
#include <string>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/rocket_local.h"
#include "sim/weapons/sm_trail.h"

namespace {

// Carries a rocket from the machine that owns it to the others: one side packs a live rocket into
// a letter of fixed length, the other checks such a letter and builds a ghost object from it. The
// byte offsets below serve writer and reader alike, so a field has to move for both together.
// fill_weapon_letter fills the letter first, and the rocket's own code, target and flags are then
// written over it. The ghost's update and end pass on to the shell class and add the trail.
constexpr int32_t LETTER_SEND_FLAGS = 4;
constexpr int32_t LETTER_SHARE = 1;
// Byte offsets into the letter. The flags word at 111 is the last one read and ends at byte 115,
// so ROCKET_LETTER_LENGTH must not drop below that.
constexpr int LETTER_SIDE = 95;
constexpr int LETTER_INDEX = 103;
constexpr int LETTER_TARGET = 107;
constexpr int LETTER_FLAGS = 111;
constexpr uint32_t FLAG_OWN_HELICOPTER = 1;
constexpr uint32_t FLAG_EXHAUST = 2;
constexpr uint32_t FLAG_RADAR = 4;
constexpr int32_t ENGINE_NEAR = 10240;    // 10 m
constexpr int32_t ENGINE_FAR = 204800;    // 200 m
constexpr int32_t ENGINE_PRIORITY = 4;

// The laser-guided row leaves no trail behind its ghost.
bool leaves_trail(const RocketData& r) { return r.weapon.weapon_index != LASER_MISSILE_ROW; }

void ghost_trail(RocketData& r) {
    if (!leaves_trail(r)) return;
    const BaseData& base = r.weapon.amobile.mobile.world.base;
    const int32_t here[3] = {base.x, base.y, base.z};
    spawn_trail_puffs(here, r.launch_point, ROCKET_TRAIL_GHOST);
}

void start_engine_sound(int32_t id, RocketData& r) {
    const BaseData& base = r.weapon.amobile.mobile.world.base;
    const int32_t at[3] = {base.x, base.y, base.z};
    r.weapon.amobile.sound =
        set_object_sound(nullptr, id, effect_samples.me, 0, sfx_master_volume, ENGINE_PRIORITY, at, 1);
    if (r.weapon.amobile.sound != nullptr) set_object_sound_range(r.weapon.amobile.sound, ENGINE_NEAR, ENGINE_FAR);
}

// The checks a letter passes before anything is made; the terminated name.
bool letter_acceptable(const uint8_t* letter, int32_t length, char* name) {
    // The length comes first, since the reads below go to fixed offsets without a check of their
    // own.
    if (length < ROCKET_LETTER_LENGTH) {
        debug_trace("NETWARN", "rocket letter of %d bytes ignored", length);
        return false;
    }
    // The two low bits alone count: 6 is taken as side 2, while 7 becomes 3 and is refused. The
    // weapon row must exist because new_rocket_ghost later reads its render_flags without a null
    // test.
    const int32_t side = get32(letter + LETTER_SIDE) & 3;
    const int32_t index = get32(letter + LETTER_INDEX);
    if (side == 3 || weapon_row(index) == nullptr) {
        debug_trace("NETWARN", "rocket letter with side %d, weapon %d ignored", side, index);
        return false;
    }
    if (!get_name(letter + 82, WEAPON_LETTER_NAME_SIZE, name) || !letter_shape_exists(name)) {
        debug_trace("NETWARN", "rocket letter with an unknown shape ignored");
        return false;
    }
    return true;
}

}  // namespace

bool fill_rocket_letter(int32_t id, uint8_t* letter, int32_t target_player, int32_t radar) {
    RocketData* r = rocket_data(id);
    if (r == nullptr || !fill_weapon_letter(id, letter)) return false;
    put32(letter, ROCKET_LETTER);
    put32(letter + LETTER_TARGET, static_cast<uint32_t>(target_player));
    // Of the flags already in the letter just bit 1 is kept, then this rocket's bits are added: 9
    // with exhaust and radar set gives 1, then 3, then 7.
    uint32_t flags = static_cast<uint32_t>(get32(letter + LETTER_FLAGS)) & FLAG_OWN_HELICOPTER;
    if (r->exhaust_flag != 0) flags |= FLAG_EXHAUST;
    if (radar != 0) flags |= FLAG_RADAR;
    put32(letter + LETTER_FLAGS, flags);
    return true;
}

intptr_t rocket_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    // Ghosts are not announced, otherwise a receiver would send the rocket on as if it were its
    // own.
    if (r == nullptr || r->weapon.amobile.ghost != 0) return 0;
    r->weapon.amobile.update_count = 0;
    uint8_t letter[ROCKET_LETTER_LENGTH] = {};
    // Target 0 stands for nobody: new_rocket_ghost gives its missile warning just when
    // local_player_id is not 0.
    if (!fill_rocket_letter(id, letter, 0, 0)) {
        debug_trace("NETWARN", "rocket %d not announced: its shape name does not fit", id);
        return 0;
    }
    send_letter(static_cast<int32_t>(player), ROCKET_LETTER, letter, ROCKET_LETTER_LENGTH, LETTER_SEND_FLAGS,
                LETTER_SHARE);
    return 1;
}

int32_t new_rocket_ghost(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < 4 || get32(letter) != ROCKET_LETTER) return 0;
    char name[WEAPON_LETTER_NAME_SIZE] = {};
    // The letter is judged before new_object, so a refused one leaves no half-made object to
    // remove.
    if (!letter_acceptable(letter, length, name) || class_rocket == nullptr) return 0;
    const int32_t id = new_object(class_rocket);
    RocketData* r = rocket_data(id);
    if (r == nullptr) return 0;
    const int32_t sender = get32(letter + 4);
    const int32_t remote = static_cast<int32_t>(get16(letter + 8));
    AMobileData& amobile = r->weapon.amobile;
    amobile.ghost = 1;
    amobile.owning_player = sender;
    amobile.remote_id = remote;
    amobile.update_count = 0;
    WorldData& world = amobile.mobile.world;
    for (int i = 0; i < 3; ++i) {
        (&world.base.x)[i] = get32(letter + 10 + 4 * i);
        r->launch_point[i] = (&world.base.x)[i];
        r->aim[i] = ROCKET_NO_AIM;
    }
    // The twelve matrix words fill bytes 22 to 69, straight after the position in 10 to 21.
    for (int i = 0; i < 12; ++i) world.matrix.m[static_cast<size_t>(i)] = get32(letter + 22 + 4 * i);
    world.orientation = &world.matrix;
    const uint32_t flags = static_cast<uint32_t>(get32(letter + LETTER_FLAGS));
    // Senders 0 to 5 map to the objects Vortak1 to Vortak6. Another sender leaves firer as
    // new_object made it.
    if ((flags & FLAG_OWN_HELICOPTER) != 0 && sender >= 0 && sender < 6) {
        const std::string heli = "Vortak" + std::to_string(sender + 1);
        r->weapon.firer = live_object(heli.c_str());
    }
    start_engine_sound(id, *r);
    world.shape = get_shape(name);
    amobile.common.side = get32(letter + LETTER_SIDE) & 3;
    r->weapon.weapon_index = get32(letter + LETTER_INDEX);
    r->exhaust_flag = (flags & FLAG_EXHAUST) != 0 ? 1 : 0;
    r->exhaust_matrix = identity_matrix;
    r->exhaust_scale = 1.0f;
    world.render_flags = static_cast<uint32_t>(weapon_row(r->weapon.weapon_index)->render_flags);
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    amobile.silence_time = WEAPON_GHOST_SILENCE;
    bind_remote_id(remote, sender, id);
    // The warning goes out last, when the ghost is attached and bound, so whoever handles it can
    // look up a finished object by its id.
    if (get32(letter + LETTER_TARGET) == local_player_id && local_player_id != 0)
        if (const int32_t player = player_helicopter())
            send3(player, getsym("inform_of_incoming_missile"), id, (flags & FLAG_RADAR) != 0 ? 1 : 0);
    return id;
}

intptr_t rocket_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    if (r == nullptr || r->weapon.amobile.ghost == 0) return 0;
    // The trail follows the shell update, so it uses the position and silence_time which that call
    // left; at a silence_time of 0 or below no more puffs are laid.
    class_chain_send1(class_shell, id);
    if (r->weapon.amobile.silence_time > 0 && object_record(id) != nullptr) ghost_trail(*r);
    return id;
}

intptr_t rocket_kill_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RocketData* r = rocket_data(id);
    if (r == nullptr) return 0;
    ghost_trail(*r);
    if (r->exhaust_element != nullptr) remove_view_element(r->exhaust_element);
    r->exhaust_element = nullptr;
    return class_chain_send1(class_shell, id);
}
