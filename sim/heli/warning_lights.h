// The cockpit's 23 warning lights (numbered as the damage model uses them;
// light 0 the master caution): their states, their pictures and places in
// each cockpit layout, their cells on the virtual cockpit's light-panel
// texture, and the master caution's blink.
#pragma once

#include <array>
#include <cstdint>

struct FilePath;
struct sSurface;

inline constexpr int WARNING_LIGHTS = 23;
inline constexpr int32_t MASTER_CAUTION = 0;
// Layouts with light pictures: the split cockpit on 512, 640 and 800 wide
// screens and the 2D panel (the cockpit layout numbers 0..3).
inline constexpr int WARNING_LIGHT_LAYOUTS = 4;
inline constexpr int32_t PANEL_LAYOUT = 3;
// The master caution is dark for 25 cs and lit for 25 cs.
inline constexpr int32_t MASTER_CAUTION_BLINK = 25;

struct WarningLightPlace {
    int32_t x, y;
};

struct WarningLightRow {
    std::array<WarningLightPlace, WARNING_LIGHT_LAYOUTS> places;
    int32_t cell_column, cell_row;  // on the light-panel texture
    bool small;                     // a 2 x 2 cell, else 4 x 4
};

extern const std::array<WarningLightRow, WARNING_LIGHTS> warning_light_table;

// A light's state, 0 off or 1 on (0 for a number outside 0..22).
int32_t warning_light_on(int32_t light);
// Switches a light; switching one of 1..22 on sets the master caution when
// any of them is on (switching off leaves it). A number outside 0..22 is
// fatal.
void toggle_warning_light(int32_t light, int32_t on);
// Every light off, the master caution's blink restarted.
void clear_warning_lights();
// The damage model's lights for a component's current level on the
// player's helicopter (-1: every component), lights only.
void draw_damage_status(int32_t component);

// The master caution's blink: while the light is on, the frame's time (cs)
// advances it; 1 when the light shows this frame.
int32_t master_caution_blink(int32_t frame_cs);

// The picture file of a light in a layout: "clightNN.sur" (lights from 9 on
// share "clight10.sur"), "8lightNN.sur" or "lNN.sur", NN the light + 1.
const char* warning_light_file(int32_t light, int layout);
// Loads the pictures of every layout from the directory; fatal "Could not
// load "%s" for cockpit" naming the file. Freed by free_warning_light_pictures.
void load_warning_light_pictures(FilePath* directory);
void free_warning_light_pictures();
sSurface* warning_light_picture(int32_t light, int layout);

// The virtual cockpit's light-panel texture once loaded, none once the last
// cockpit has gone: the lights' cells are copied from its unlit swatch at
// (28, 24) or lit one at (28, 28) as they switch, and every cell as the
// texture is handed over.
void set_warning_light_texture(sSurface* texture);
