// The head-up display: the green symbology drawn over the 3D view while the
// player looks out of his own helicopter (heading tape, horizon bars, gun
// box, waypoint caret, flight read-outs, text slots and the small radar).
//
// Positions are pixel offsets from the view centre, laid out on a 639 x 479
// design grid and drawn at the fixed scale 480 / 639 across and 360 / 479
// down; every coordinate has the frame's shake added.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int HUD_COLOUR_COUNT = 28;
inline constexpr int HUD_SLOT_COUNT = 6;
inline constexpr int HUD_SLOT_SIZE = 20;  // 19 characters and the end
inline constexpr uint32_t HUD_GREEN = 0xFF00FF00u;

// Elements and the index of their colour in `hud_colour_table`.
enum HudColour : int {
    HUDC_GUN_FRAME = 1,
    HUDC_NORTH_MARK = 2,
    HUDC_HEADING_TAPE = 3,
    HUDC_NET_NAMES = 4,
    HUDC_TARGET_CARET = 5,
    HUDC_GUN_BOX = 6,
    HUDC_CENTRE_CROSS = 7,
    HUDC_ROCKET_CUE = 8,
    HUDC_HORIZON_BARS = 9,
    HUDC_WAYPOINT_CARET = 10,
    HUDC_SPEED = 11,
    HUDC_TORQUE = 12,
    HUDC_ALTITUDE = 13,
    HUDC_ALTITUDE_SCALE = 14,
    HUDC_VERTICAL_SPEED = 15,
    HUDC_RADAR_ALTITUDE = 16,
    HUDC_TEXT_SLOTS = 17,
    HUDC_GUN_PIPPER = 18,
    HUDC_MISSILE_RETICLE = 19,
    HUDC_VELOCITY_VECTOR = 21,
    HUDC_ACCELERATION = 22,
    HUDC_CHEVRONS = 25,
    HUDC_RADAR_CIRCLE = 26,
};

// The HUD's own state for the whole run. Its on and shake switches are the
// controls' (`key_switches.flat_hud` negated, `key_switches.hud_vibration`)
// and the radar's range step is the cockpit zoom level.
struct HudState {
    int32_t ihadss_on;     // helmet symbology shown (the helicopter's draw_ihadss)
    uint32_t hud_colour;   // the brightness keys change its green byte
    int32_t shake_x, shake_y;
    std::array<std::array<char, HUD_SLOT_SIZE>, HUD_SLOT_COUNT + 1> slots;  // [1..6]
    int32_t previous_velocity[3];
    int32_t hover_point[3];  // world units
    int32_t ground_rebuilt;  // set by the frame when the ground mesh was rebuilt
    std::array<char, 48> target_text;  // the player's target: type and range, "" none
};
extern HudState hud_state;
extern std::array<uint32_t, HUD_COLOUR_COUNT> hud_colour_table;

// Game start: the message names the HUD sends, the colours, the switches.
void init_hud();
void draw_hud();
// The brightness keys (1 brighter, 0 dimmer); nothing while a tutorial runs.
void change_hud_brightness(int32_t brighter);
// Text slots 1..6 (cut to 19 characters); label, blank and value into slots
// 1..4. Another slot is fatal.
void hud_text(int32_t slot, const char* text);
void hud_num(int32_t slot, const char* label, int32_t value);
// The helmet symbology on or off (0 hides everything below the tutor's
// message until 1 comes or the tutorial resets it).
void set_ihadss(int32_t on);
// The autopilot hover marker's point: 150 m ahead of the player's
// helicopter on the ground.
void set_autopilot_hover_point();
// The range of the radar read-out in metres: 500 << zoom level.
int32_t hud_radar_range_m();
// The flat HUD's on switch.
int32_t hud_on();

// ---- defined above the helicopter's room, declared here for the HUD and
// the overlays (docs/ARCHITECTURE.md, names called from below)

// The controls' switches the HUD reads and sets (sim/controls/hud_switches.cpp).
struct HudSwitches {
    int32_t* flat_hud;       // the HUD is off while set
    int32_t* vibration;      // the HUD's shake
    int32_t* frame_log;      // "fr_out.dat" gets a line a frame
    int32_t* flight_model;   // 0 the full flight model
    int32_t* zoom_level;     // the cockpit zoom 0..3
    int32_t* cockpit_state;  // 0 plain, 1 virtual cockpit, 2 split cockpit
    int32_t* frame_rate;     // the frame-rate read-out ("three_df")
};
HudSwitches hud_switches();
// The missions (sim/missions/): the helicopter's current route point (its
// number from 1, 0 when it has none) and the mission's result text n
// (0..16; none outside).
int32_t current_route_point(int32_t helicopter, int32_t* point);
const char* mission_result_text(int32_t n);
// The tutor (sim/missions/): its current message on the HUD's design size,
// and its highlight rectangles.
void tutor_draw_message(int32_t width, int32_t height);
void tutor_draw_highlights();
