// Weapon-system snapshot text: any text loaded into the weapon system of a
// helicopter read from a plain record loads or is refused (0); what it
// loads keeps its weapon, burst positions and stations within range, and a
// few frames of firing with it run clean.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "sim/heli/vrtkwpns.h"
#include "tests/fuzz/heli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_vrtkwpns_state"), init_vrtkwpns_class(), true);
    (void)ready;
    static Symbol* load_state = getsym("load_state");
    static Symbol* fire_weapon = getsym("fire_weapon");
    static Symbol* special_update = getsym("special_update");
    const fuzz::Files& f = objects_fuzz::files("heli_vrtkwpns_state");
    // A fatal message throws out of a load: the open file is closed all the same.
    struct Open {
        FileHandle* file;
        ~Open() {
            if (file != nullptr) sfclose(file);
        }
    };
    try {
        const char body[] = ":Type VORTAK 2 ";
        const int32_t heli = heli_fuzz::read_vortak("Vortak1", body, sizeof body - 1);
        const int32_t id = vortak_data(heli)->weapon_system;
        if (fuzz::write_file(f.dir + "state.txt", data, size)) {
            Open in{sfopen(f.path, "state.txt", "r")};
            if (in.file != nullptr) {
                if (send2(id, load_state, reinterpret_cast<intptr_t>(in.file)) != 0) {
                    const VrtkwpnsData* w = vrtkwpns_data(id);
                    if (w->current < 0 || w->current >= WPN_COUNT) std::abort();
                    for (int k = 0; k < WPN_COUNT; ++k)
                        if (vrtk_burst_table[k][w->burst_index[k]] == VRTK_BURST_SKIP) std::abort();
                    for (const VrtkStation& s : w->stations)
                        if (s.kind < 0 || s.kind >= WPN_COUNT) std::abort();
                    for (int i = 0; i < 4; ++i) {
                        send1(id, fire_weapon);
                        send1(id, special_update);
                    }
                }
            }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    heli_fuzz::clear();
    return 0;
}
