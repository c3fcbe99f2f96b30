// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/ai/ai_placeholder.h"

#include <algorithm>

#include "dunmoss/runtime/symbols.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/grunit.h"
#include "sim/common/placeholder_log.h"
#include "sim/objects/a_mobile.h"

int init_Allyheli_Command_class() { return 1; }
int init_Man_class() { return 1; }
int init_Allyheli_class() { return 1; }

void read_allyheli_data() {}
void free_allyheli_types() {}
void free_allyheli_acps() {}

void draw_threat_debug_overlay() { placeholder_call("draw_threat_debug_overlay"); }



// Stand-in for the AI forces' debug services, recorded.
void radio_allyheli_position() { placeholder_call("radio_allyheli_position"); }
int32_t new_allyheli_commander() {
    placeholder_call("new_allyheli_commander");
    return 0;
}

// The AI override setting starts NONE.
int32_t ai_override = 2;

// Stand-ins for the units' weapon range and engagement: what a test set.
int32_t placeholder_unit_range = 0;
int32_t placeholder_engaging_unit = 0;
int32_t unit_weapon_range(int32_t) { return placeholder_unit_range; }
int32_t unit_is_engaging(int32_t unit) { return unit != 0 && unit == placeholder_engaging_unit ? 1 : 0; }

// Stand-in for infantry's transit: recorded.
void man_set_in_transit(int32_t unit, int32_t in_transit) {
    placeholder_call("man_set_in_transit %d %d", unit, in_transit);
}
