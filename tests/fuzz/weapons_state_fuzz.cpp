// Saved states of Weapon, Bullet, Ashell, Bomb, Explode, Fire, the steered
// missiles Guided and Hellfire, the Rocket, the Rotor and the BlstWave: the first byte picks the
// class, the rest is load_state text; either the object is filled or the
// load is refused, then it is drawn and updated a few frames (a missile
// seeks, steers, lofts and dives; a rocket trails smoke; a rotor spins on
// whatever owner it names, a blast wave rebuilds its parts and spreads)
// without an overrun.
#include <iterator>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/weapons/blstwave.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/rotor.h"
#include "tests/fuzz/weapons_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = weapons_fuzz::set_up("weapons_state");
    static Symbol* load_state = getsym("load_state");
    static Symbol* special_update = getsym("special_update");
    if (size == 0) return 0;
    ClassRecord* const classes[] = {class_weapon,  class_bullet, class_ashell, class_bomb,
                                    class_explode, class_fire, class_guided, class_hellfire, class_rocket, class_rotor,
                                    class_blstwave};
    const int32_t id = new_object(classes[data[0] % std::size(classes)]);
    try {
        if (fuzz::write_file(f.dir + "fuzz.state", data + 1, size - 1)) {
            FileHandle* in = sfopen(f.path, "fuzz.state", "r");
            if (in != nullptr) {
                try {
                    send2(id, load_state, reinterpret_cast<intptr_t>(in));
                } catch (...) {
                    sfclose(in);
                    throw;
                }
                sfclose(in);
            }
        }
        attach_object(id);
        for (int frame = 0; frame < 3; ++frame) {
            draw_world_objects();
            update_world_objects();
            send1(id, special_update);
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
