// The destructible scenery's letters' receivers in network play's letter
// table.
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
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

// Letter 17 to the rearm site ghost bound to it.
int32_t rearm_site_update(const uint8_t* letter, int32_t length) {
    const int32_t site = letter_object(letter, length);
    if (site == 0) return 0;
    return static_cast<int32_t>(
        send3(site, getsym("update_letter"), reinterpret_cast<intptr_t>(letter), static_cast<intptr_t>(length)));
}

}  // namespace

void register_scenery_letter_receivers() {
    register_letter_receiver(NEW_ANIMCULT_GHOST_LETTER, new_animcult_ghost);
    register_letter_receiver(OBJECT_MESSAGE_LETTER, object_message);
    register_letter_receiver(NEW_REARM_SITE_GHOST_LETTER, new_rearm_site_ghost);
    register_letter_receiver(REARM_SITE_UPDATE_LETTER, rearm_site_update);
    register_letter_receiver(DEBRIS_LETTER, debris_object_handler);
}
