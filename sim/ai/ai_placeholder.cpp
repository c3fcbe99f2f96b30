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

// The AI override setting starts NONE.
int32_t ai_override = 2;

// Stand-ins for the units' weapon range and engagement: what a test set.
int32_t placeholder_unit_range = 0;
int32_t placeholder_engaging_unit = 0;
int32_t unit_weapon_range(int32_t) { return placeholder_unit_range; }
int32_t unit_is_engaging(int32_t unit) { return unit != 0 && unit == placeholder_engaging_unit ? 1 : 0; }
