// Fires: flame explosions with the large flame shape and, when asked, a
// smoke column; letter 24 rebuilds them on the other machines. The class
// Fire is an Explode that is never mirrored.
#include <cstdint>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/common/mode_state.h"
#include "sim/network/network_placeholder.h"
#include "sim/weapons/explode.h"
#include "sim/weapons/explosion.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/weapon.h"
#include "sim/weapons/weapons_placeholder.h"

// Makes a fire as a flame explosion, on a local request through new_fire or on a received letter
// through fire_object_handler. Both go through make_flame and differ in what follows: new_fire can
// announce the fire by letter, while the handler sends no fire letter back. init_Fire_class needs
// class_explode to be set first, as it derives from it.
ClassRecord* class_fire = nullptr;

namespace {


constexpr int32_t LETTER_SEND_FLAGS = 1;
constexpr int32_t LETTER_SHARE = 2;


// The flame explosion with the large flame shape; 0 when none was made.
int32_t make_flame(const int32_t* position, const int32_t* velocity, float size) {
    const int32_t id = new_explosion(position, velocity, &size, EXPLOSION_FLAME, 0, 0);
    if (id == 0) return 0;
    if (WorldData* world = world_data(id)) {
        // When the shape cannot be found, the explosion keeps the one it already has.
        if (ShapeLOD* flame = find_effect_shape("FLAME.FSD")) world->shape = flame;
    }
    return id;
}

}  // namespace

int32_t new_fire(const int32_t* position, const int32_t* velocity, float size, int32_t smoke, int32_t duration,
                 int32_t announce) {
    const int32_t id = make_flame(position, velocity, size);
    // Without a flame there is no smoke and no letter, so the other machines hear nothing of a
    // fire that failed here.
    if (id == 0) return 0;
    if (smoke != 0) new_bsmoke(position, FIRE_SMOKE_SIZE, FIRE_SMOKE_TIME, 0, nullptr, 1, 0);
    if (network_game_flag != 0) {
        if (ExplodeData* data = explode_data(id)) data->amobile.ghost = 0;
        if (announce != 0) {
            uint8_t letter[EFFECT_LETTER_LENGTH];
            // The duration has no effect on the local fire; it just goes into the letter.
            fill_fire_letter(letter, id, position, velocity, size, smoke, duration);
            send_letter(0, FIRE_LETTER, letter, EFFECT_LETTER_LENGTH, LETTER_SEND_FLAGS, LETTER_SHARE);
        }
    }
    return id;
}

int fire_object_handler(const uint8_t* letter, int32_t length) {
    // Four bytes are needed before the type can be read. The full length is tested afterwards, so
    // a letter of another type passes without a trace. The result is 1 on every path, refused or
    // not.
    if (letter == nullptr || length < 4 || get32(letter) != FIRE_LETTER) return 1;
    if (length < EFFECT_LETTER_LENGTH) {
        debug_trace("NETWARN", "fire letter of %d bytes ignored", length);
        return 1;
    }
    const int32_t position[3] = {get32(letter + 10), get32(letter + 14), get32(letter + 18)};
    const int32_t velocity[3] = {get16s(letter + 22), get16s(letter + 24), get16s(letter + 26)};
    const auto word = static_cast<uint32_t>(get32(letter + 28));
    // The low six bits hold the size, 0 to 63, and bit 6 asks for smoke: a word of 84 is 64 + 20,
    // so size 20 with smoke.
    const int32_t id = make_flame(position, velocity, static_cast<float>(word & 63u));
    if (id == 0) return 1;
    if ((word & (1u << 6)) != 0) new_bsmoke(position, FIRE_SMOKE_SIZE, FIRE_SMOKE_TIME, 0, nullptr, 0, 0);
    if (network_game_flag != 0)
        if (ExplodeData* data = explode_data(id)) data->amobile.ghost = 0;
    return 1;
}

int init_Fire_class() {
    if (class_explode == nullptr) return 0;
    class_fire = create_class(sizeof(ClassRecord), "Fire", sizeof(ExplodeData), class_explode);
    ClassRecord* c = class_fire;
    declare_method(c, "update_ghost", 1, nullptr);
    declare_method(c, "update_letter", 3, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    return 1;
}
