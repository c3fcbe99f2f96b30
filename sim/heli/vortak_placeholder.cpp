// Stand-ins for the cockpit, cameras, HUD, IR view and force feedback of the
// player's helicopter.
#include "sim/heli/vortak_placeholder.h"

#include <algorithm>
#include <cstddef>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/common/flight_axes.h"
#include "sim/environment/view_detail.h"
#include "sim/terrain/terrain.h"

// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.

int32_t cockpit_drawing_flag = 0;

int32_t hat_glance_option = 0;
int32_t ir_draw_routines = 0;
int32_t own_view_overlays = 0;

// Stand-in for the player helicopter and cockpit module: its switches and
// the calls the keys make, recorded.

// Stand-in for the cockpit's infrared view: off.
int32_t ir_view = 0;

