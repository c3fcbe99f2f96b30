// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/weapons/weapons_placeholder.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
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

int32_t placeholder_rocket = 0;
int32_t placeholder_rocket_flight = 300;
int32_t placeholder_rocket_elevation = 0;
int32_t placeholder_hellfire = 0;

int32_t launch_rocket(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                      const int32_t* aim) {
    if (position == nullptr || matrix == nullptr) return 0;
    if (aim != nullptr)
        placeholder_call("launch_rocket %d %d %d %d %d", firer, weapon_index, aim[0], aim[1], aim[2]);
    else
        placeholder_call("launch_rocket %d %d none", firer, weapon_index);
    return placeholder_rocket;
}

int32_t launch_submunition_rocket(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                                  int32_t time, const int32_t* aim) {
    if (position == nullptr || matrix == nullptr) return 0;
    placeholder_call("launch_submunition_rocket %d %d %d %s", firer, weapon_index, time, aim != nullptr ? "aim" : "none");
    return placeholder_rocket;
}

int32_t predict_rocket_impact(int32_t firer, int32_t* impact, int32_t) {
    const WorldData* w = world_data(firer);
    if (w == nullptr || impact == nullptr) return 1;
    const int32_t* forward = w->orientation != nullptr ? w->orientation->m.data() + 6 : nullptr;
    for (int i = 0; i < 3; ++i)
        impact[i] = (i == 0 ? w->base.x : i == 1 ? w->base.y : w->base.z) +
                    (forward != nullptr ? static_cast<int32_t>(int64_t{forward[i]} * 1024000 / 4096) : 0);
    return placeholder_rocket_flight;
}

int32_t rocket_elevation(int32_t, const int32_t*, const Matrix*) { return placeholder_rocket_elevation; }

int32_t launch_hellfire(int32_t firer, int32_t designator, const int32_t* position, const Matrix* matrix,
                        int32_t target, int32_t mode) {
    if (position == nullptr || matrix == nullptr) return 0;
    placeholder_call("launch_hellfire %d %d %d %d", firer, designator, target, mode);
    return placeholder_hellfire;
}
