// The radar warning display of a player-type helicopter: the enemy radars
// switched on within its range, each a contact placed on the cockpit's radar
// screen of the current layout by bearing and range, identified after a
// second, announced by voice when identified and when it first locks on, and
// the launch warning while a radar guides a launch.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"

inline constexpr int32_t PRADAR_RANGE = 5120000;     // 5000 m
inline constexpr int32_t PRADAR_IDENTIFY_AGE = 100;  // cs
inline constexpr int32_t PRADAR_FORGET_AGE = 500;    // cs since last listed
inline constexpr int32_t PRADAR_TYPE_ZSU = 77;
// The launch-warning picture of the cockpit directory and its place on the
// 2D panel; the radar font.
inline constexpr const char* PRADAR_WARNING_FILE = "pr_wl.sur";
inline constexpr int32_t PRADAR_WARNING_X = 505, PRADAR_WARNING_Y = 204;
inline constexpr const char* PRADAR_FONT = "pradar";
inline constexpr uint32_t PRADAR_GREEN = 0xFF00FF00;

struct PradarContact {
    int32_t object;
    int32_t first_seen;   // game time, cs
    int32_t symbol_type;  // the object type; 0 while younger than 100 cs
    int32_t guidance_state;  // guidance_activity's last answer: 2, 3 lock, 5 launch
    int32_t x, y;            // on the radar screen of `layout`
    int32_t identified;
    int32_t last_seen;  // game time, cs
    int32_t launch_blink;
    int32_t lock_announced;
    int32_t layout;  // the cockpit layout x, y were computed for
};

struct PradarRecord {
    int32_t owner;
    int32_t alert;  // largest update result so far; kept by the helicopter
    int32_t range;  // world units
    int32_t centre_x, centre_y, scale;  // the radar screen in the current layout
    List* contacts;  // of PradarContact*
};

// The radar screen of each cockpit layout (0..2 split cockpit by screen
// width, 3 the 2D panel, 4 the virtual cockpit in its display's plane units).
struct PradarLayout {
    int32_t centre_x, centre_y, scale;
};
inline constexpr PradarLayout pradar_layouts[5] = {
    {397, 341, 30}, {496, 426, 38}, {621, 533, 47}, {562, 257, 57}, {1650, 1055, 195}};

// Sets the record up with an empty contact list; the first call loads the
// launch-warning picture from the cockpit directory (when the game's
// directories are set). Fatal when the list cannot be had or the picture
// is missing.
void init_pradar(PradarRecord* record, int32_t owner, int32_t centre_x, int32_t centre_y, int32_t scale,
                 int32_t range);
// One update from the list of switched-on radars: 0 none in range, 1 some,
// 2 when the last one in range has just locked on to the owner.
int32_t update_pradar(PradarRecord* record, const List* emitters);
void free_pradar(PradarRecord* record);
// Frees the launch-warning picture; the next init_pradar loads it again.
void free_pradar_pictures();

// One contact of the 2D panel in the radar font (the current font is left
// as the radar font): the symbol centred at (x, y) when on the screen, "K"
// over it in lock, and the launch-warning picture while the blink is set.
void draw_pradar_contact(int32_t x, int32_t y, int32_t symbol_type, int32_t guidance_state, int32_t launch_blink);
// The 2D panel's contacts: those computed for the current layout, nothing
// while the alert is 0.
void draw_pradar_panel(const PradarRecord* record);
// The radar font's letter for a symbol type.
char pradar_symbol(int32_t symbol_type);
// The voice message announcing a type's identification or first lock; -1
// for types not announced.
int32_t pradar_identify_call(int32_t symbol_type);
int32_t pradar_lock_call(int32_t symbol_type);
