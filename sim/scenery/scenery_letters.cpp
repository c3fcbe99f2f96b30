// The destructible scenery's letters' receivers in network play's letter
// table.
#include "sim/network/letter_receivers.h"
#include "sim/objects/wrecks.h"
#include "sim/scenery/animcult.h"
#include "sim/scenery/rearm_site.h"

namespace {

// Letter 45 to the object bound to its (object id, sender).
int32_t object_message(const uint8_t* letter, int32_t length) {
    const int32_t object = letter_object(letter, length);
    return object != 0 ? static_cast<int32_t>(animcult_object_message(object, letter, length)) : 0;
}

}  // namespace

void register_scenery_letter_receivers() {
    register_letter_receiver(NEW_ANIMCULT_GHOST_LETTER, new_animcult_ghost);
    register_letter_receiver(OBJECT_MESSAGE_LETTER, object_message);
    register_letter_receiver(NEW_REARM_SITE_GHOST_LETTER, new_rearm_site_ghost);
    register_letter_receiver(REARM_SITE_UPDATE_LETTER, update_letter_to_object);
    register_letter_receiver(DEBRIS_LETTER, debris_object_handler);
}
