// The cockpit, cameras, HUD, IR view and force feedback of the player's
// helicopter until they are built.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "sim/common/force_feedback.h"  // the forces, for their callers
#include "sim/common/placeholder_log.h"

struct ClassRecord;
struct FilePath;
struct Matrix;

// ---- the cockpit, cameras and HUD until they are built (their calls are logged)
struct FilePath;


// Cleared at start-up: the cockpit draws nothing until a flight starts.
extern int32_t cockpit_drawing_flag;

// The hat-glance option (glances instead of head moves).
extern int32_t hat_glance_option;
// The draw-routine switch of the effects (1 while the IR view is on) and the
// overlays' flag for the player's own view in split cockpit view.
extern int32_t ir_draw_routines;
extern int32_t own_view_overlays;


#include "sim/heli/cockpit2d.h"  // the 2D panel, its screen mode and the view window, for the frame and keys
#include "sim/heli/dials.h"      // the instrument dials, for the start-up and the frame
#include "sim/heli/drawbits.h"  // the widget, for the helicopter's record
#include "sim/heli/warning_lights.h"  // the warning lights, for the flight start
#include "sim/heli/dropcam.h"   // the drop camera, for the keys
#include "sim/heli/scockpit.h"  // the split cockpit and the horizon ball, for the start-up and the frame
#include "sim/heli/ground_marker.h"  // the stored-coordinate marker, for the flight frame
#include "sim/heli/track.h"     // the track cameras' classes, for the start-up
// Mission and campaign calls made from this floor, declared here below their
// owners; the stand-ins in sim/missions/ and sim/campaign/ record each call.
void register_with_mission_god(int32_t object);
// A strike the mission calls on a point; kind 1 is artillery.
void call_strike(int32_t kind, const int32_t* point);
void add_mission_heli(int32_t helicopter);
void record_kill(int32_t object, int32_t killer);
// A ground unit listed in a reach-point end criterion, checked where it
// stands; a unit the mission takes away (picked up).
void check_reach_point(int32_t unit);
void record_unit_pickup(int32_t unit);
void record_squad_pickup(int32_t squad);
// The allied helicopters: the downed one put down (its rescue records
// completed); every allied helicopter of the mission's list returned.
void record_heli_pickups();
void set_allies_returned();
// Instant action and the tutorial, for the scenery's destructible objects
// and the ground units: set while an instant-action mission runs; the live
// instant-action enemies (the kill of an enemy cultural object takes one
// off); a target of a tutorial target group (object, group 0..4); the
// object leaving the enemy list, its wreck taking its place (object, wreck).
extern int32_t instant_action_flag;
extern int32_t instant_live_enemies;
void add_tutorial_target(int32_t object, int32_t group);
void remove_instant_enemy(int32_t object, int32_t wreck);
void assign_crew_stats(int32_t helicopter);
// The crew's abilities 1..100 into (gunner, pilot, combined); all 100 for a
// helicopter without an assigned crew.
void get_crew_abilities(int32_t helicopter, int32_t* abilities);
// The skill 0..100 of a helicopter's pilot (100 outside a campaign).
int32_t get_pilot_skill(int32_t helicopter);
// The mission object's time of day (cs), or mission_start_time without one
// (the cockpit clock reads it).
int32_t get_time_of_day();
void record_crew_downed(int32_t helicopter, int32_t pilot_killed, int32_t gunner_killed);
// The crew rating 0..100 of a helicopter (100 outside a campaign).
int32_t get_crew_skill(int32_t helicopter);
// The number of the flight's last completed route point, -1 before the first.
extern int32_t completed_route_point;
// (unused, helicopter): the helicopter has come home.
void set_heli_returned(int32_t unused, int32_t helicopter);
// The mission's enemy quality 1, 2 or 3 (1 until the mission sets it).
void inform_enemy_quality(int32_t quality);
int32_t enemy_quality();
