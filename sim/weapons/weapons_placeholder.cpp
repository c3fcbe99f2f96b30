// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/weapons/weapons_placeholder.h"

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/common/placeholder_log.h"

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
int init_weapon_classes() { return 1; }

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
void throw_shatter_pieces(const int32_t* position, const Matrix*, int32_t size, ShatterDesc* pieces) {
    if (position == nullptr) return;
    placeholder_call("throw_shatter_pieces %d %d %d %d %s", position[0], position[1], position[2], size,
                     pieces != nullptr ? "pieces" : "none");
}
void new_signal_flare(int32_t, const int32_t*, int32_t, int32_t, int) {}

// Stand-in for explosions, blast waves and conflags: nothing is made.
int32_t new_explosion(const int32_t*, const int32_t*, const float*, int32_t, int32_t, int32_t) { return 0; }
int32_t new_blstwave(int32_t, const Matrix*, int32_t) { return 0; }
int32_t new_conflag(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

// Stand-in for the dynamic light manager: self-lit objects are not lit.
void register_lit_object(int32_t, int32_t) {}

// The dynamic lights' class and manager: none.
int init_vk_light_class() { return 1; }
int32_t dynamic_light_manager() { return 0; }

// Stand-ins for the shadow widget (its field only), smoke columns, debris and
// the light flash: recorded.
void setup_shadwidg(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    if (!declare_field(object_class, "SHADWIDG", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "SHADWIDG", object_class->name, __FILE__,
             __LINE__);
}
int32_t new_bsmoke(int32_t object, int32_t size, int32_t value, int32_t flag, const int32_t* offset,
                   int32_t duration) {
    placeholder_call("new_bsmoke %d %d %d %d %d %d %d %d", object, size, value, flag, offset[0], offset[1], offset[2],
                     duration);
    return 0;
}
int32_t new_debris(const char* shape, const int32_t* position, const Matrix*, const int32_t* velocity,
                   const int32_t* spin, int32_t flags, int32_t disappear, int32_t announce) {
    placeholder_call("new_debris %s %d %d %d %d %d %d %d %d %d %d %d %d", shape, position[0], position[1], position[2],
                     velocity[0], velocity[1], velocity[2], spin[0], spin[1], spin[2], flags, disappear, announce);
    return 0;
}
void start_light_flash() { placeholder_call("start_light_flash"); }
