// Gunner snapshot text: any text loaded into a helicopter's gunner loads or
// is refused (0); a loaded gunner keeps its switch 0 or 1 and then runs its
// frames, whatever helicopter the text named, without undefined behaviour.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "sim/heli/gunner.h"
#include "sim/heli/head.h"
#include "sim/weapons/guidance.h"
#include "tests/fuzz/heli_fuzz.h"

// A new Vortak2 is read for each input, and its gunner gets the bytes as state.txt through
// load_state. Only a nonzero answer leads to the checks and frames; a refusal or a ReaderStopped
// goes straight to the shared clean-up at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_gunner_state"), init_gunner_class(), init_head_class(), true);
    (void)ready;
    static Symbol* load_state = getsym("load_state");
    static Symbol* special_update = getsym("special_update");
    static Symbol* choose = getsym("get_gunners_target");
    const fuzz::Files& f = objects_fuzz::files("heli_gunner_state");
    frame_ms = 20;
    frame_delta = 2;
    // The table outlives one input, so the sight is added only while it is empty and repeated
    // inputs do not pile up copies.
    if (guidance_table.empty()) {
        GuidanceSystem sight{};
        std::strcpy(sight.name, "vkcpg");
        sight.range = GUNNER_SCAN_RANGE;
        guidance_table.push_back(sight);
    }
    // Declared outside the try so that the file can still be closed after a throw.
    FileHandle* in = nullptr;
    try {
        const char body[] = ":Type VORTAK 2 ";
        const int32_t heli = heli_fuzz::read_vortak("Vortak2", body, sizeof body - 1);
        const int32_t gunner = vortak_data(heli)->gunner;
        if (fuzz::write_file(f.dir + "state.txt", data, size)) in = sfopen(f.path, "state.txt", "r");
        if (gunner != 0 && in != nullptr && send2(gunner, load_state, reinterpret_cast<intptr_t>(in)) != 0) {
            const GunnerData* g = gunner_data(gunner);
            if (g->enabled != 0 && g->enabled != 1) std::abort();
            // The gunner is looked up again before each round, so the loop ends once it has no
            // data.
            for (int i = 0; i < 3 && gunner_data(gunner) != nullptr; ++i) {
                int32_t level = 0;
                send1(gunner, special_update);
                send3(gunner, choose, 0, reinterpret_cast<intptr_t>(&level));
                // level starts at 0, so a choice that leaves it unwritten passes.
                if (level < 0 || level > 4) std::abort();
            }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    if (in != nullptr) sfclose(in);
    getsym("Vortak2")->value = make_int_value(0);
    heli_fuzz::clear();
    return 0;
}
