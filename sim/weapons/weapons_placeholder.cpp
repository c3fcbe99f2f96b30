// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/weapons/weapons_placeholder.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/placeholder_log.h"
#include "sim/objects/a_mobile.h"

int init_BlstWave_class() { return 1; }
int init_Brownout_class() { return 1; }
int init_BSmoke_class() { return 1; }

void load_brownout_shapes() {}

// Stand-in for smoke columns and blast waves: nothing is made; each call
// is logged.
int32_t new_blstwave(int32_t object, const Matrix*, int32_t kind) {
    placeholder_call("new_blstwave %d %d", object, kind);
    return 0;
}
int32_t new_bsmoke(const int32_t* position, int32_t size, int32_t duration, int32_t attached, const int32_t*,
                   int32_t announce, int32_t style) {
    const int32_t zero[3] = {};
    const int32_t* p = position != nullptr ? position : zero;
    placeholder_call("new_bsmoke %d %d %d %d %d %d %d %d", p[0], p[1], p[2], size, duration, attached, announce,
                     style);
    return 0;
}

