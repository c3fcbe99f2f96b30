// What the shell calls of the weapons and effects module.
#pragma once

#include <cstdint>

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
