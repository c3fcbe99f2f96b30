// The 2D cockpit panel: a 640 x 480 picture of the instrument panel with the
// outside view in a small window, drawn in a screen mode of its own when the
// driver offers it; its pictures, its background pass (the panel, blinking
// master caution, lights, altimeter drum, heading digits and radar
// contacts), the bezel over the horizon ball and the wreck picture; the
// view window of every cockpit presentation with the collapsing picture of
// a failed sensor.
#pragma once

#include <array>
#include <cstdint>

struct FilePath;

// The 2D panel is on (the view keys set it).
extern int32_t cockpit_panel_shown;

// Pictures of the cockpit directory and places on the panel.
inline constexpr int32_t PANEL_WIDTH = 640, PANEL_HEIGHT = 480, PANEL_DEPTH = 16;
inline constexpr int32_t DRUM_X = 401, DRUM_Y = 261, DRUM_SIZE = 16;
inline constexpr int32_t HEADING_DIGIT_Y = 340, HEADING_DIGIT_W = 8, HEADING_DIGIT_H = 10;
inline constexpr std::array<int32_t, 3> HEADING_DIGIT_X = {303, 311, 319};  // hundreds, tens, units
inline constexpr int32_t BALL_BEZEL_X = 31, BALL_BEZEL_Y = 281;
inline constexpr int32_t DEAD_PICTURE_X = 185, DEAD_PICTURE_Y = 137;

// Loads the panel's pictures and the warning lights' pictures at game start
// (fatal naming the file that is missing) and allocates the panel's screen
// configuration; free_cockpit gives them back.
void init_cockpit();
void free_cockpit();

// The drum's digit for the altimeter's thousands of feet: the last digit,
// 0 below 0 ft.
int32_t altimeter_drum_digit(int32_t thousands);
// The heading read-out's hundreds, tens and units for the compass value.
std::array<int32_t, 3> heading_digits(int32_t compass);

// The panel's background pass, before the 3D view, while the player's
// helicopter is the viewer.
void draw_blits();
// After the simulation: the bezel over the horizon ball, and the picture
// over the view window of a dead helicopter.
void draw_horizon_bezel();
void draw_cockpit_dead_picture();

// The panel's screen mode: entered and left with the panel; each frame with
// the panel on, the user's mode while another object is the viewer. A mode
// the driver does not offer, or one it falls back from, leaves the panel
// drawn in the user's mode.
void enter_cockpit_screen_mode();
void leave_cockpit_screen_mode();
void update_cockpit_screen_mode();
// 1 while the panel is drawn in its own mode.
int32_t cockpit_screen_mode_in_use();

// Clip window and projection centre of the 3D view for the presentation of
// this frame, with the failed sensor's collapse (the blank flag) and the
// display-dead flag when the collapse ends.
void set_view_window();
// 1 when the collapse has shrunk the view window this frame.
int32_t view_window_blanked();
// The split cockpit's sensor picture while the sensor fails: half width and
// half height shown; -1, -1 when it is not failing.
extern std::array<int32_t, 2> split_sensor_collapse;
// The failure display state back to intact: the blank and display-dead
// flags and the failure timer (the helicopter's damage reset).
void reset_panel_sensor_display();
