// Debris letters from other players: any bytes of any length make a piece
// or are ignored; never a fatal stop (a peer must not end the game), an
// overrun or a hang.
#include <vector>

#include "tests/fuzz/objects_anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::set_up_animated("scenery_debris_letter");
    // The letter's own bytes, so that a read past them is caught.
    const std::vector<uint8_t> letter(data, data + size);
    try {
        debris_object_handler(letter.data(), static_cast<int32_t>(size));
        for (int frame = 0; frame < 3; ++frame) {
            draw_world_objects();
            update_world_objects();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
        __builtin_trap();  // a letter stopped the game
    }
    objects_fuzz::clear_animated();
    return 0;
}
