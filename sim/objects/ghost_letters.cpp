// The ghost letters' receivers in network play's letter table.
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/network/letter_receivers.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/ghosts.h"

namespace {

// Letter 12 to the ghost bound to its (object id, sender); 0 when none is
// (network play then asks the sender to announce the object again).
int32_t ghost_update(const uint8_t* letter, int32_t length) {
    const int32_t ghost = letter_object(letter, length);
    if (ghost == 0) return 0;
    return static_cast<int32_t>(
        send3(ghost, getsym("update_letter"), reinterpret_cast<intptr_t>(letter), static_cast<intptr_t>(length)));
}

}  // namespace

void register_ghost_letter_receivers() {
    register_letter_receiver(NEW_MOBILE_GHOST_LETTER, new_mobile_ghost);
    register_letter_receiver(NEW_WORLD_GHOST_LETTER, new_world_ghost);
    register_letter_receiver(GHOST_UPDATE_LETTER, ghost_update);
    register_letter_receiver(HIT_LETTER_TYPE, apply_hit_letter);
    register_letter_receiver(ROTOR_LETTER_TYPE, apply_rotor_letter);
}
