// The ghost letters' receivers in network play's letter table.
#include "sim/network/letter_receivers.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/ghosts.h"

// Connects five letter types to the functions that handle them: two create ghosts, one passes
// updates on to an existing object, and two apply hits and rotor strikes.
void register_ghost_letter_receivers() {
    register_letter_receiver(NEW_MOBILE_GHOST_LETTER, new_mobile_ghost);
    register_letter_receiver(NEW_WORLD_GHOST_LETTER, new_world_ghost);
    register_letter_receiver(GHOST_UPDATE_LETTER, update_letter_to_object);
    register_letter_receiver(HIT_LETTER_TYPE, apply_hit_letter);
    register_letter_receiver(ROTOR_LETTER_TYPE, apply_rotor_letter);
}
