// Explosion, fire and projectile letters from other players (the type is
// byte 0: 23, 24 or 26 as it stands, any other value by its value mod 3): any bytes of any length make an
// effect or a projectile, or are ignored; never a fatal stop, an overrun or
// a hang.
#include <vector>

#include "tests/fuzz/weapons_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    weapons_fuzz::set_up("weapons_letters");
    if (size == 0) return 0;
    static const int32_t types[] = {EXPLOSION_LETTER, FIRE_LETTER, WEAPON_LETTER};
    std::vector<uint8_t> letter(data, data + size);
    const int32_t first = letter[0];
    const int32_t type =
        first == EXPLOSION_LETTER || first == FIRE_LETTER || first == WEAPON_LETTER ? first : types[first % 3];
    if (size >= 4) {
        letter[0] = static_cast<uint8_t>(type);
        letter[1] = letter[2] = letter[3] = 0;
    }
    try {
        const auto length = static_cast<int32_t>(size);
        if (type == EXPLOSION_LETTER) explode_object_handler(letter.data(), length);
        else if (type == FIRE_LETTER) fire_object_handler(letter.data(), length);
        else if (size >= 4) new_weapon_ghost(letter.data(), length);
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
