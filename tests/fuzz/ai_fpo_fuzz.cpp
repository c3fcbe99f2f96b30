// ".fpo" flight plans: any bytes give a plan of known point types whose fly
// and bomb points have an altitude to divide by, bomb levels 0..3, weapon
// rows of the table, waits not below 0 and every take-off and landing
// paired, or the reader's fatal message.
#include <cstdlib>

#include "sim/ai/aircraft.h"
#include "sim/weapons/weapon.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        const fuzz::Files& f = objects_fuzz::files("ai_fpo");
        const char table[] = "2\nNothing NO_WEAPON_WT 0 0 1 FALSE FALSE 0 NO_BLAST SUN_LIT\n"
                             "Iron_bomb CHARGE_WT 0 80 60 TRUE TRUE 4 BOMB_BLAST SUN_LIT\n";
        fuzz::write_file(f.dir + "weaponry.dat", table, sizeof table - 1);
        read_weaponry();
        return true;
    }();
    (void)ready;
    objects_fuzz::run_reader("ai_fpo", "test.fpo", data, size, [](FileHandle* file) {
        const FlightPlan plan = read_flight_plan(file, "test.fpo");
        for (size_t i = 0; i < plan.size(); ++i) {
            const FlightOrder& o = plan[i];
            if (o.kind < 0 || o.kind >= FLIGHT_POINT_TYPES) std::abort();
            if ((o.kind == FLY_POINT || o.kind == BOMB_POINT) && o.altitude == 0) std::abort();
            if (o.kind == BOMB_POINT && (o.bombs < 0 || o.bombs > 3 || weapon_row(o.weapon) == nullptr)) std::abort();
            if (o.wait < 0) std::abort();
            const bool last = i + 1 == plan.size();
            if (o.kind == START_TAKE_OFF_POINT && (last || plan[i + 1].kind != TAKE_OFF_POINT)) std::abort();
            if (o.kind == LAND_POINT && (last || plan[i + 1].kind != END_LAND_POINT)) std::abort();
        }
    });
    return 0;
}
