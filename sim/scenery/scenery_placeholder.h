// The scenery classes and the terrain's start-up switches until they are
// built: class inits succeed.
#pragma once

#include <cstdint>

int init_minimal_class();
int init_animcult_class();
int init_groundob_class();
int init_wpt_class();
int init_road_class();
int init_target_class();
int init_colt_class();
int init_citylite_class();
int init_runway_lights_class();
int init_clearing_class();
int init_rearm_site_class();
