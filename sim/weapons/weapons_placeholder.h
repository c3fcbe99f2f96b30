// What the shell calls of the weapons and effects module.
#pragma once

#include <cstdint>

struct Matrix;
struct ShatterDesc;

int init_Explode_class();
int init_Fire_class();
int init_Rotor_class();
int init_Ashell_class();
int init_Sm_trail_class();
int init_Flashobj_class();
int init_BlstWave_class();
int init_Brownout_class();
int init_BSmoke_class();
int init_Rope_class();
int init_Winglite_class();
int init_Irwhiteout_class();
int init_Flare_class();
int init_weapon_classes();

// Guidance file and ground weapon-system file, by name.
void setup_guidance_systems(const char* file_name);
void free_guidance_systems();
void setup_gr_weapon_systems(const char* file_name);
void free_gr_weapon_systems();

// The rotor-wash dust shapes.
void load_brownout_shapes();
void free_shatter_files();

// Weapons and effects.
ShatterDesc* load_shatter_file(const char* name);
ShatterDesc* get_default_shatter(int32_t id);
void shatter_object(int32_t id, ShatterDesc* shatter);
// (position, matrix or none, size, piece list): the pieces thrown from a
// point as debris, not announced; recorded.
void throw_shatter_pieces(const int32_t* position, const Matrix* matrix, int32_t size, ShatterDesc* pieces);
extern int32_t shatter_switch;
void new_signal_flare(int32_t id, const int32_t* position, int32_t time1, int32_t time2, int announce);

struct Matrix;

// (position, velocity or none, size in metres, kind 0..5, duration in tenths
// of a second, broadcast flag): the explosion's id, 0 when none was made.
int32_t new_explosion(const int32_t* position, const int32_t* velocity, const float* size, int32_t kind,
                      int32_t duration, int32_t broadcast);
// (object, matrix, kind 0 torus or 1 sphere): a blast wave when blast
// effects are on.
int32_t new_blstwave(int32_t object, const Matrix* matrix, int32_t kind);
// (source object, spread radius, life in cs, size, fire flag): the Conflag's
// id or 0.
int32_t new_conflag(int32_t source, int32_t spread, int32_t life, int32_t size, int32_t fire);

// Dynamic lights: the class, its manager object (0 none), and
// (object, centiseconds) registers a self-lit object.
void register_lit_object(int32_t id, int32_t time_cs);
int init_vk_light_class();
int32_t dynamic_light_manager();

// ---- the shadow widget until it is built: the field only (no messages).
struct ClassRecord;
struct ShadowWidgetData {
    int32_t words[24];
};
void setup_shadwidg(ClassRecord* object_class, int32_t offset);
// Smoke columns attached to an object (size, value, flag, offset, duration).
int32_t new_bsmoke(int32_t object, int32_t size, int32_t value, int32_t flag, const int32_t* offset,
                   int32_t duration);
// A flying debris object (shape, position, matrix, velocity, spin, flags,
// disappear flag, announce); its id or 0.
int32_t new_debris(const char* shape, const int32_t* position, const Matrix* matrix, const int32_t* velocity,
                   const int32_t* spin, int32_t flags, int32_t disappear, int32_t announce);
// A 20 cs flash of the dynamic-light manager (a hit on the player).
void start_light_flash();
