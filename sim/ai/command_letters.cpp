// The commander's letter (46): the host of a co-operative game tells a
// player the route point number it sees for that player's helicopter; the
// receiver moves its own helicopter's route there.
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/command_local.h"
#include "sim/common/mode_state.h"
#include "sim/network/letter_receivers.h"
#include "sim/objects/letter_bytes.h"

// Ten bytes: type, sender, and the route point number (int16) where other
// letters carry their object id.
void pack_command_letter(uint8_t* letter, int32_t sender, int32_t route_point) {
    put32(letter, static_cast<uint32_t>(COMMAND_LETTER));
    put32(letter + 4, static_cast<uint32_t>(sender));
    put16(letter + 8, static_cast<uint32_t>(route_point) & 0xFFFFu);
}

int32_t command_letter_handler(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < COMMAND_LETTER_LENGTH || get32(letter) != COMMAND_LETTER) {
        debug_trace("NETWARN", "commander letter refused (%d bytes)", length);
        return 0;
    }
    const int32_t commander = wingman_commander();
    const int32_t helicopter = player_helicopter();
    if (commander == 0 || helicopter == 0) return 0;
    set_leader_acp(helicopter, commander, get16s(letter + 8));
    return 1;
}

void register_command_letter_receivers() { register_letter_receiver(COMMAND_LETTER, command_letter_handler); }
