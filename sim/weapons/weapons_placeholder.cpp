// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/weapons/weapons_placeholder.h"

#include "sim/common/placeholder_log.h"
#include "sim/weapons/conflag.h"

int init_Explode_class() { return 1; }
int init_Fire_class() { return 1; }
int init_Rotor_class() { return 1; }
int init_Ashell_class() { return 1; }
int init_Sm_trail_class() { return 1; }
int init_Flashobj_class() { return 1; }
int init_BlstWave_class() { return 1; }
int init_Brownout_class() { return 1; }
int init_BSmoke_class() { return 1; }
int init_Rope_class() { return 1; }
int init_Winglite_class() { return 1; }
int init_Irwhiteout_class() { return 1; }
int init_Flare_class() { return 1; }
// The weapon classes are not built; the fires they own are.
int init_weapon_classes() { return init_conflag_class(); }

void setup_guidance_systems(const char*) {}
void free_guidance_systems() {}
void setup_gr_weapon_systems(const char*) {}
void free_gr_weapon_systems() {}

void load_brownout_shapes() {}

void free_shatter_files() { placeholder_call("free_shatter_files"); }

// Stand-in for weapons and effects: no shatter descriptions, no flares.
int32_t shatter_switch = 1;

ShatterDesc* load_shatter_file(const char*) { return nullptr; }
ShatterDesc* get_default_shatter(int32_t) { return nullptr; }
void shatter_object(int32_t, ShatterDesc*) {}
void new_signal_flare(int32_t, const int32_t*, int32_t, int32_t, int) {}

// Stand-in for explosions, blast waves, fires and smoke: nothing is made.
int32_t new_explosion(const int32_t*, const int32_t*, const float*, int32_t, int32_t, int32_t) { return 0; }
int32_t new_blstwave(int32_t, const Matrix*, int32_t) { return 0; }
int32_t new_fire(const int32_t* p, const int32_t*, float size, int32_t smoke, int32_t duration, int32_t announce) {
    placeholder_call("new_fire %d %d %d %g %d %d %d", p[0], p[1], p[2], static_cast<double>(size), smoke, duration,
                     announce);
    return 0;
}
int32_t new_bsmoke(const int32_t* p, int32_t size, int32_t duration, int32_t attached, const int32_t*,
                   int32_t announce, int32_t style) {
    placeholder_call("new_bsmoke %d %d %d %d %d %d %d %d", p[0], p[1], p[2], size, duration, attached, announce,
                     style);
    return 0;
}
