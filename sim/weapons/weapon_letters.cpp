// The effect and projectile letters' receivers in network play's letter
// table.
#include "sim/network/letter_receivers.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/weapon.h"

void register_weapon_letter_receivers() {
    register_letter_receiver(EXPLOSION_LETTER, explode_object_handler);
    register_letter_receiver(FIRE_LETTER, fire_object_handler);
    register_letter_receiver(WEAPON_LETTER, new_weapon_ghost);
}
