// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/weapons/weapons_placeholder.h"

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

// Stand-in for the guidance-system table: empty unless a test fills it.
std::vector<GuidanceSystem> guidance_table;

const GuidanceSystem* guidance_system(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= guidance_table.size()) return nullptr;
    return &guidance_table[static_cast<size_t>(index)];
}

// Stand-in for weapons and effects: no flares.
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
