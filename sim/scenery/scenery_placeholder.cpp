// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/scenery/scenery_placeholder.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "sim/common/placeholder_log.h"
#include "sim/weapons/debris.h"

int init_minimal_class() { return 1; }
int init_animcult_class() { return 1; }
int init_groundob_class() { return 1; }
int init_wpt_class() { return 1; }
int init_road_class() { return 1; }
int init_rock_class() { return 1; }
int init_target_class() { return 1; }
int init_dead_class() { return 1; }
int init_dieing_class() { return 1; }
int init_colt_class() { return 1; }
int init_debris_class() { return 1; }
int init_citylite_class() { return 1; }
int init_runway_lights_class() { return 1; }
int init_clearing_class() { return 1; }
int init_rearm_site_class() { return 1; }

// Stand-in for flying debris: nothing is made; each call is recorded.
int32_t new_debris(const char* shape, const Vector& position, const Matrix&, const Vector& velocity,
                   const Vector& spin, int32_t flags, int32_t disappear, int32_t announce) {
    placeholder_call("new_debris %s %d %d %d %d %d %d %d %d %d %d %d %d", shape, position.x, position.y, position.z,
                     velocity.x, velocity.y, velocity.z, spin.x, spin.y, spin.z, flags, disappear, announce);
    return 0;
}
