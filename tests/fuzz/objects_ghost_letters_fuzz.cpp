// Ghost letters from other players: the first byte picks a receiver from a
// small table, the rest is the letter, of any bytes and length. A letter
// makes or moves a ghost or is refused; never a fatal stop (a peer must not
// end the game), an overrun, signed overflow or a hang. A few ghost steps
// follow so that what a letter left behind is used.
#include <cstring>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "sim/common/mode_state.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/ghosts.h"
#include "tests/fuzz/objects_anim_fuzz.h"

namespace {

// A moving and a standing ghost, made from good letters, for the update
// letters to land on.
struct Ghosts {
    int32_t mobile = 0, world = 0;
};

Ghosts make_ghosts() {
    uint8_t letter[NEW_GHOST_LETTER_LENGTH] = {};
    letter[0] = NEW_MOBILE_GHOST_LETTER;
    letter[4] = 7;  // sender
    letter[8] = 1;  // its object id
    for (int i = 0; i < 3; ++i) letter[22 + 16 * i + 1] = 0x10;  // identity rotation, 4096 on the diagonal
    std::memcpy(letter + 82, "crate.fsd", 10);
    Ghosts g;
    g.mobile = new_mobile_ghost(letter, sizeof letter);
    letter[0] = NEW_WORLD_GHOST_LETTER;
    letter[8] = 2;
    g.world = new_world_ghost(letter, sizeof letter);
    return g;
}

int32_t to_mobile(const Ghosts& g, const uint8_t* l, int32_t n) {
    return static_cast<int32_t>(send3(g.mobile, getsym("update_letter"), reinterpret_cast<intptr_t>(l), n));
}
int32_t to_world(const Ghosts& g, const uint8_t* l, int32_t n) {
    return static_cast<int32_t>(send3(g.world, getsym("update_letter"), reinterpret_cast<intptr_t>(l), n));
}
int32_t mobile_creator(const Ghosts&, const uint8_t* l, int32_t n) { return new_mobile_ghost(l, n); }
int32_t world_creator(const Ghosts&, const uint8_t* l, int32_t n) { return new_world_ghost(l, n); }
int32_t hit(const Ghosts&, const uint8_t* l, int32_t n) { return apply_hit_letter(l, n); }
int32_t rotor(const Ghosts&, const uint8_t* l, int32_t n) { return apply_rotor_letter(l, n); }

using Receiver = int32_t (*)(const Ghosts&, const uint8_t*, int32_t);
constexpr Receiver receivers[] = {mobile_creator, world_creator, to_mobile, to_world, hit, rotor};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    objects_fuzz::set_up_animated("objects_ghost_letters");
    network_game_flag = 1;
    // The letter's own bytes, so that a read past them is caught.
    const std::vector<uint8_t> letter(data + 1, data + size);
    try {
        const Ghosts ghosts = make_ghosts();
        const Receiver receive = receivers[data[0] % (sizeof receivers / sizeof receivers[0])];
        receive(ghosts, letter.data(), static_cast<int32_t>(letter.size()));
        frame_delta = 50;
        for (int frame = 0; frame < 3; ++frame) {
            ++clock_frames;
            for (ListNode* n = world_list()->next; n != world_list(); n = n->next)
                send1(static_cast<int32_t>(reinterpret_cast<intptr_t>(n->item)), getsym("update_ghost"));
            draw_world_objects();
            update_world_objects();
            flush_world_lists();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
        __builtin_trap();  // a letter stopped the game
    }
    clear_remote_ids();
    objects_fuzz::clear_animated();
    return 0;
}
