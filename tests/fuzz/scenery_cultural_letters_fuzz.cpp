// The destructible scenery's letters from other players: the first byte
// chooses the receiver (animcult ghost, animation switch, rearm site ghost,
// rearm site update), the rest is the letter, of any length. Each makes a
// ghost, changes one or is refused; never a fatal stop (a peer must not end
// the game), an overrun or a hang.
#include <vector>

#include "dunmoss/runtime/symbols.h"
#include "tests/fuzz/scenery_cultural_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    cultural_fuzz::set_up("scenery_cultural_letters");
    // The letter's own bytes, so that a read past them is caught.
    const std::vector<uint8_t> letter(data + 1, data + size);
    const auto length = static_cast<int32_t>(letter.size());
    try {
        switch (data[0] % 4) {
        case 0:
            new_animcult_ghost(letter.data(), length);
            break;
        case 1: {
            const int32_t ghost = new_object(class_cultural);
            animcult_object_message(ghost, letter.data(), length);
            break;
        }
        case 2:
            new_rearm_site_ghost(letter.data(), length);
            break;
        default: {
            const int32_t ghost = new_object(class_rearm_site);
            rearm_site_data(ghost)->aworld.ghost = 1;
            attach_object(ghost);
            send3(ghost, getsym("update_letter"), reinterpret_cast<intptr_t>(letter.data()), length);
            send1(ghost, getsym("update_ghost"));
            break;
        }
        }
        for (int frame = 0; frame < 3; ++frame) {
            draw_world_objects();
            update_world_objects();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
        __builtin_trap();  // a letter stopped the game
    }
    cultural_fuzz::clear();
    return 0;
}
