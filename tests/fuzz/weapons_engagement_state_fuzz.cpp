// A unit's saved engagement and weapon timers through their loaders: any
// text loads records that save again, or is refused, without a fault.
#include <cstddef>
#include <cstdint>

#include "dunmoss/files/tokens.h"
#include "sim/weapons/ground_weapon.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("weapons_engagement_state", "state.txt", data, size, [](FileHandle* in) {
        Engagement e{};
        GrWeaponTimers t{};
        if (!load_engagement(in, &e) || !load_gr_weapon_timers(in, &t)) return;
        if (e.state < ENGAGE_OFF || e.state > ENGAGE_LOST || e.state == ENGAGE_LOCK) __builtin_trap();
        const fuzz::Files& f = objects_fuzz::files("weapons_engagement_state");
        FileHandle* out = sfopen(f.path, "again.txt", "w");
        save_engagement(out, &e);
        save_gr_weapon_timers(out, &t);
        sfclose(out);
    });
    return 0;
}
