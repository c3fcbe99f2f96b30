// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/weapons/weapons_placeholder.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/common/placeholder_log.h"

int init_Rotor_class() { return 1; }
int init_Sm_trail_class() { return 1; }
int init_BlstWave_class() { return 1; }
int init_Brownout_class() { return 1; }
int init_BSmoke_class() { return 1; }
int init_Rope_class() { return 1; }
int init_Winglite_class() { return 1; }
int init_Irwhiteout_class() { return 1; }
int init_Flare_class() { return 1; }

void load_brownout_shapes() {}

// Stand-in for weapons and effects: no flares.
void new_signal_flare(int32_t, const int32_t*, int32_t, int32_t, int) {}
int32_t new_flare(int32_t owner, const int32_t* position, const int32_t* velocity, int32_t type, int32_t broadcast) {
    static int32_t serial = 0;
    placeholder_call("new_flare %d %d %d %d %d %d %d %d %d", owner, position[0], position[1], position[2],
                     velocity[0], velocity[1], velocity[2], type, broadcast);
    return ++serial;
}
int32_t get_flare_decoy_pos(int32_t serial, int32_t*) {
    placeholder_call("get_flare_decoy_pos %d", serial);
    return 0;
}

// Stand-in for heat sources, smoke columns and blast waves: nothing is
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
int32_t new_bsmoke(const int32_t* position, int32_t size, int32_t duration, int32_t attached, const int32_t*,
                   int32_t announce, int32_t style) {
    const int32_t zero[3] = {};
    const int32_t* p = position != nullptr ? position : zero;
    placeholder_call("new_bsmoke %d %d %d %d %d %d %d %d", p[0], p[1], p[2], size, duration, attached, announce,
                     style);
    return 0;
}

// Stand-in for the shadow widget: its field only.
void setup_shadwidg(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    if (!declare_field(object_class, "SHADWIDG", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "SHADWIDG", object_class->name, __FILE__,
             __LINE__);
}

int32_t placeholder_guided_missile = 0;

int32_t launch_guided(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                      int32_t seeker_row, int32_t target, int32_t accuracy) {
    if (position == nullptr || matrix == nullptr) return 0;
    placeholder_call("launch_guided %d %d %d %d %d", firer, weapon_index, seeker_row, target, accuracy);
    return placeholder_guided_missile;
}
