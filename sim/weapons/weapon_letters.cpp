// The effect and projectile letters' receivers in network play's letter
// table.
#include "sim/network/letter_receivers.h"
#include "sim/network/network_placeholder.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/flare.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/weapon.h"

namespace {

// A flare letter goes to the local ghost of the helicopter that released it.
int32_t flare_letter_to_owner(const uint8_t* letter, int32_t length) {
    FlareLetter in{};
    if (!unpack_flare_letter(letter, length, in)) return 0;
    return receive_flare_letter(letter, length, remote_object(in.owner, in.sender));
}

}  // namespace

void register_weapon_letter_receivers() {
    register_letter_receiver(EXPLOSION_LETTER, explode_object_handler);
    register_letter_receiver(FIRE_LETTER, fire_object_handler);
    register_letter_receiver(WEAPON_LETTER, new_weapon_ghost);
    register_letter_receiver(ROCKET_LETTER, new_rocket_ghost);
    register_letter_receiver(FLARE_LETTER, flare_letter_to_owner);
}
