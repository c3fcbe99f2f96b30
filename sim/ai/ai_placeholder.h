// The AI forces and the threat model until they are built:
// class inits succeed, tables are empty, commands are logged.
#pragma once

#include <cstdint>
#include <vector>

struct Matrix;

#include "sim/ai/voice_messages.h"  // the radio voice queue, for its callers
#include "sim/ai/eniheli.h"         // the enemy helicopters, their tables and target list
#include "sim/ai/radio.h"           // the radio commands and the commander, for their callers
#include "sim/ai/aircraft.h"        // aircraft, fly-bys and bombers, for their callers
#include "sim/ai/bomber.h"

struct Symbol;

#include "sim/ai/pathnet.h"  // the road path network, for the road code and the mission set-up

// A unit's kill time (centiseconds, at least 1) kept on its name unless it
// has one; defined with the unit groups (sim/campaign/groups.cpp).
void kill_unit(Symbol* name, int32_t kill_time);

// ---- AI forces ----------------------------------------------------------------------
// The mission is told that an air strike's bomber finished its runs.
void bomb_run_completed(int32_t bomber);

// The AI override setting (0 IGNORE, 1 SEE, 2 NONE).
extern int32_t ai_override;

// ---- what the co-pilot/gunner asks of a ground unit or enemy helicopter
// until the units are built: the longest range of its weapons (world units,
// from the ground weapon table) and whether it is engaging. The stand-ins
// answer the values a test set (0 at start).
int32_t unit_weapon_range(int32_t unit);
int32_t unit_is_engaging(int32_t unit);
extern int32_t placeholder_unit_range;
extern int32_t placeholder_engaging_unit;

// Infantry (init_Man_class) and the allied helicopters (init_Allyheli_class)
// with their commander, for their callers.
#include "sim/ai/allyheli.h"
#include "sim/ai/man.h"
struct FileHandle;
// The squad leader's services and debug stepping (sim/ai/sarge.h).
#include "sim/ai/sarge_services.h"
#include "sim/ai/grall.h"  // armed vehicles, their parts and artillery, for their callers
