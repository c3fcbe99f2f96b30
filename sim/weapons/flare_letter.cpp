// Letter 29: a new flare (form 0) or flare emitter (form 1) announced to the
// other players, and its checked receipt. A received flare is always a
// decoy flare, whatever the sender launched, and is never announced again.
#include <cstring>

#include "dunmoss/runtime/fatal.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/flare.h"

namespace {

// Packs a new flare or emitter into a fixed-length letter and turns a received one back into a
// local flare or emitter. Both forms share the header, owner, form and position, and then use the
// same bytes for different fields, so the form has to be read before the rest. The fill functions
// run on the sender; receive_flare_letter checks through unpack_flare_letter before it creates
// something.
constexpr int OWNER_AT = 10;
constexpr int FORM_AT = 12;
constexpr int POSITION_AT = 14;
constexpr int VELOCITY_AT = 26;
// Overlaps the velocity: bytes 26 to 31 hold three 16-bit speeds in form 0, or a 32-bit time and a
// 16-bit interval in form 1.
constexpr int SECOND_TIME_AT = 26;
constexpr int INTERVAL_AT = 30;
constexpr int32_t FORM_FLARE = 0;
constexpr int32_t FORM_EMITTER = 1;

void fill_common(uint8_t* letter, int32_t owner, int32_t form, const int32_t* position) {
    // Clearing first gives the bytes that neither form fills a fixed value of 0.
    std::memset(letter, 0, FLARE_LETTER_LENGTH);
    put_letter_header(letter, FLARE_LETTER, local_player_id, flare_object());
    put16(letter + OWNER_AT, static_cast<uint32_t>(owner));
    put16(letter + FORM_AT, static_cast<uint32_t>(form));
    for (int i = 0; i < 3; ++i) put32(letter + POSITION_AT + 4 * i, static_cast<uint32_t>(position[i]));
}

}  // namespace

void fill_flare_letter(uint8_t* letter, const FlareRecord& flare) {
    fill_common(letter, flare.owner, FORM_FLARE, flare.position);
    // Speeds travel as 16 bits and are read back signed: -300 goes out as 0xFED4. Values beyond
    // that range do not arrive intact.
    for (int i = 0; i < 3; ++i) put16(letter + VELOCITY_AT + 2 * i, static_cast<uint32_t>(flare.velocity[i]));
}

void fill_emitter_letter(uint8_t* letter, const FlareEmitter& emitter) {
    fill_common(letter, emitter.owner, FORM_EMITTER, emitter.position);
    put32(letter + SECOND_TIME_AT, static_cast<uint32_t>(emitter.second_time));
    // Read back unsigned, so an interval from 0 to 65535 cs arrives unchanged.
    put16(letter + INTERVAL_AT, static_cast<uint32_t>(emitter.interval));
}

bool unpack_flare_letter(const uint8_t* letter, int32_t length, FlareLetter& out) {
    if (letter == nullptr || length < 4 || get32(letter) != FLARE_LETTER) return false;
    if (length < FLARE_LETTER_LENGTH) {
        debug_trace("NETWARN", "flare letter of %d bytes ignored", length);
        return false;
    }
    // Clearing the record leaves the fields of the other form at 0. Callers may use out just when
    // the result is true, since a refused form has already overwritten it.
    out = FlareLetter{};
    out.form = static_cast<int32_t>(get16(letter + FORM_AT));
    if (out.form != FORM_FLARE && out.form != FORM_EMITTER) {
        debug_trace("NETWARN", "flare letter of form %d ignored", out.form);
        return false;
    }
    out.sender = get32(letter + 4);
    out.flare_object = static_cast<int32_t>(get16(letter + 8));
    out.owner = static_cast<int32_t>(get16(letter + OWNER_AT));
    for (int i = 0; i < 3; ++i) out.position[i] = get32(letter + POSITION_AT + 4 * i);
    if (out.form == FORM_FLARE) {
        for (int i = 0; i < 3; ++i) out.velocity[i] = get16s(letter + VELOCITY_AT + 2 * i);
    } else {
        out.second_time = get32(letter + SECOND_TIME_AT);
        out.interval = static_cast<int32_t>(get16(letter + INTERVAL_AT));
    }
    return true;
}

int32_t receive_flare_letter(const uint8_t* letter, int32_t length, int32_t owner) {
    FlareLetter in{};
    if (!unpack_flare_letter(letter, length, in)) return 0;
    // The owner comes from the caller, because the number in the letter is an object on the
    // sender.
    if (in.form == FORM_FLARE) return new_flare(owner, in.position, in.velocity, FLARE_DECOY, 0);
    return new_signal_flare(owner, in.position, in.interval, in.second_time, 0);
}
