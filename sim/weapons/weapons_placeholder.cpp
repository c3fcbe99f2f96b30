// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/weapons/weapons_placeholder.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/placeholder_log.h"

int init_Rotor_class() { return 1; }
int init_BlstWave_class() { return 1; }
int init_Brownout_class() { return 1; }
int init_Rope_class() { return 1; }
int init_Winglite_class() { return 1; }
int init_Irwhiteout_class() { return 1; }

void load_brownout_shapes() {}

// Stand-in for heat sources and blast waves: nothing is
// made; each call is logged.
void add_heat_source(const int32_t* position, ShapeLOD*, float size) {
    const int32_t zero[3] = {};
    const int32_t* p = position != nullptr ? position : zero;
    placeholder_call("add_heat_source %d %d %d %g", p[0], p[1], p[2], static_cast<double>(size));
}
int32_t new_blstwave(int32_t object, const Matrix*, int32_t kind) {
    placeholder_call("new_blstwave %d %d", object, kind);
    return 0;
}

