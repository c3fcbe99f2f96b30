// The player helicopter's controls, views and queries: the autopilot
// switch, the cockpit camera and the pilot's head, the part draw order for
// the camera, stored coordinates and artillery, and the small queries the
// tutorial, HUD and cameras ask.
#pragma once

#include <cstdint>

struct ClassRecord;
struct Vector;

// Head movement of the seats.
inline constexpr int32_t HEAD_PITCH_DOWN = -3400;
inline constexpr int32_t HEAD_PITCH_UP = 2900;
inline constexpr int32_t HEAD_HEADING_LIMIT = 10920;
inline constexpr int32_t HEAD_START_RATE = 1820;
inline constexpr int32_t HEAD_MAX_RATE = 32768;
inline constexpr int32_t GLANCE_HEADING = 10920;
inline constexpr int32_t COCKPIT_TILT_LIMIT = 1092;
// The pilot's eye in the helicopter's frame.
inline constexpr int32_t COCKPIT_EYE[3] = {0, 3000, -4750};
inline constexpr int32_t HOVER_MARKER_AHEAD = 153600;
inline constexpr int32_t AUTOPILOT_HOVER_SPEED_LIMIT = 250;
inline constexpr int32_t ACP_RANGE_REFUSED_BIT = 1 << 21;
inline constexpr int VORTAK_DRAW_ORDERS = 10;

// The part lists of the ten draw orders, each ended by -1.
extern const int32_t vortak_draw_orders[VORTAK_DRAW_ORDERS][33];

// Switches read by the cockpit and HUD: the navigation lights, the IHADSS
// symbology, and the cockpit-view flag (set while the cockpit camera places
// the view, cleared while the sensor view does).
extern int32_t navigation_lights;
extern int32_t ihadss_switch;
extern int32_t cockpit_view_flag;

// What the helicopter reads of the rooms above it, filled by the controls
// when the flight controls are bound; each may be empty.
struct HeliViewLinks {
    void (*set_cockpit_view)(int32_t view);  // -1 cycles, 0..2 one view, 3 the 2D panel
    void (*eye_offset)(Vector& out);         // the keys' eye-point offset
    int32_t* cockpit_light;                  // the cockpit light switch
    const int32_t* instant_action;           // set in instant action
};
extern HeliViewLinks heli_view_links;

// Adds the controls, view and query messages to class Vortak.
void declare_vortak_views(ClassRecord* vortak_class);

// The player's autopilot: 0 off, 1 route, 2 hover. Fatal for another mode.
void toggle_auto_pilot_state(int32_t mode);
// Whether the autopilot may take over the helicopter now (its state handed
// to the FLIER first). The FLIER does not fly yet: the answer is 0.
int32_t can_engage_autopilot(int32_t helicopter);
// The hat glance of the player's pilot seat: direction 2 left, 3 right.
void set_glance_view(int32_t direction, int32_t on);
void change_burst_limit(int32_t step);
void call_artillery_on_target(int32_t helicopter, int32_t argument);
int32_t toggle_winglights();

// Handlers class Vortak declares itself.
intptr_t vortak_become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vortak_update_viewpos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
