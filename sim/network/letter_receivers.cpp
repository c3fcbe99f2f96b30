// The table of letter types and their receivers.
#include "sim/network/letter_receivers.h"

#include <array>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/letter_bytes.h"

namespace {

// Dispatches a letter by its type through a fixed array of function pointers that starts out all
// null. Registration and lookup share one range check, so a type read from a letter cannot index
// outside the array. Letters about an object can take a second step, where the sender and object
// id in the header are resolved to a local object that then gets the letter as a message.
std::array<LetterReceiver, LETTER_TYPES> receivers{};

bool in_table(int32_t type) { return type >= 0 && type < LETTER_TYPES; }

}  // namespace

void register_letter_receiver(int32_t type, LetterReceiver receiver) {
    if (in_table(type)) receivers[static_cast<size_t>(type)] = receiver;
}

LetterReceiver letter_receiver(int32_t type) { return in_table(type) ? receivers[static_cast<size_t>(type)] : nullptr; }

int32_t registered_letter_types(int32_t* types, int32_t room) {
    int32_t n = 0;
    for (int32_t type = 0; type < LETTER_TYPES; ++type)
        if (receivers[static_cast<size_t>(type)] != nullptr) {
            // The count runs on past room: with three types registered and room 2, two are stored
            // and 3 is returned.
            if (types != nullptr && n < room) types[n] = type;
            ++n;
        }
    return n;
}

int32_t receive_letter(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < 4) return 0;
    const int32_t type = get32(letter);
    const LetterReceiver receive = letter_receiver(type);
    if (receive == nullptr) {
        debug_trace("NETWARN", "letter of type %d has no receiver", type);
        return 0;
    }
    return receive(letter, length);
}

int32_t letter_object(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < LETTER_HEADER_LENGTH) return 0;
    // The object id is the 16 bits at byte 8 and the sender the 32 bits at byte 4, so they are
    // passed in the reverse of their order in the letter.
    return remote_object(static_cast<int32_t>(get16(letter + 8)), get32(letter + 4));
}

int32_t update_letter_to_object(const uint8_t* letter, int32_t length) {
    const int32_t object = letter_object(letter, length);
    if (object == 0) return 0;
    return static_cast<int32_t>(
        send3(object, getsym("update_letter"), reinterpret_cast<intptr_t>(letter), static_cast<intptr_t>(length)));
}

void clear_letter_receivers() { receivers.fill(nullptr); }
