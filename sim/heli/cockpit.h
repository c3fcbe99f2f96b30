// The virtual cockpit: class Cockpit, the 3D crew compartment drawn around
// the pilot's eye with live needles, compass card, horizon displays,
// warning-light cells, radar marks, the gunner's helmet and hand, glass
// that cracks when the gunner is hit, the rotor's flicker of the sunlight
// and a flood light. One Cockpit belongs to each player-type helicopter;
// only the player's own is updated and drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/shape_types.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct GPolygon;
struct ShapeLOD;
struct ViewElement;
struct ViewPoint;
struct sSurface;

inline constexpr const char* COCKPIT_MODEL = "vkcock.fsd";
inline constexpr const char* COCKPIT_GLAZED_MODEL = "vkcock2.fsd";
inline constexpr const char* COCKPIT_LIGHT_MODEL = "vkcocklt.fsd";
inline constexpr const char* COCKPIT_HELMET_MODEL = "helmet.fsd";
inline constexpr const char* COCKPIT_HAND_MODEL = "hand.fsd";
inline constexpr const char* COCKPIT_TEXTURE = "Hole2.SUR";
inline constexpr const char* COCKPIT_VERTEX_FILE = "cockvert.dat";

// The eye offset a new cockpit starts with: the model hangs 2000 units
// below the helicopter's origin (kept so every frame) and 772 behind it, so
// that the gunner's helmet sits at his seat's eye.
inline constexpr std::array<int32_t, 3> COCKPIT_EYE_OFFSET = {0, -2000, -772};
inline constexpr int32_t COCKPIT_RENDER_FLAGS = 0x22;
inline constexpr int32_t COCKPIT_GUNNER_HIT_LEVEL = 3;
inline constexpr uint32_t COCKPIT_TINT_RGB = 0xFFC480;  // red 255, green 196, blue 128
inline constexpr int32_t COCKPIT_HELMET_YAW_RATE = 8190;  // per second
inline constexpr int32_t COCKPIT_PUNCH_END = 1500;        // ms
inline constexpr uint32_t COCKPIT_INSTRUMENT_COLOUR = 0xFFB4B4B4;
inline constexpr uint32_t COCKPIT_RADAR_MARK = 0xFF00FF00;
inline constexpr uint32_t COCKPIT_LAUNCH_ON = 0xFFFF0000, COCKPIT_LAUNCH_OFF = 0xFF808080;

struct CockpitData {
    AMobileData amobile;
    int32_t eye_offset[3];
    int32_t owner;
    ViewElement* helmet;
    Matrix helmet_matrix;
    Matrix hand_matrix;
    int32_t helmet_yaw;  // 1/65536 turn
    ViewElement* hand;
    ViewElement* light;
    int32_t hand_time;  // ms into the punch; 0 none
};

// The vertex numbers of "cockvert.dat" (beside the models): the gunner's
// three glass quads, the compass card's quad, seven groups of four whose
// light colours the needles (dials 0-5, then the waypoint needle) and the
// two horizon displays (3 x 3 grids, rows from the top).
struct CockpitVertexTables {
    std::array<int32_t, 12> glass{};
    std::array<int32_t, 4> compass{};
    std::array<int32_t, 28> lights{};
    std::array<std::array<int32_t, 9>, 2> horizon{};
};

// A horizon display: the nine points as the model gave them, the
// rectangle's frame (bottom-left corner and its two edges, element units)
// and its size in cockpit units.
struct HorizonDisplay {
    bool stored;
    std::array<Vector, 9> original;
    Vector origin, across, up;
    int32_t width, height;
    int32_t arrangement;  // -1: the line misses the display
};

// One needle line of the post-object pass: two world points and a colour.
struct CockpitNeedle {
    Vector from, to;
};

// What the cockpit of the player's helicopter shares.
struct CockpitShared {
    ShapeLOD *plain, *glazed, *light_layer, *helmet, *hand;
    sSurface* texture;  // "Hole2.SUR" of the plain model
    // Cockpits in being: the warning lights write into the texture only
    // while one is.
    int32_t cockpits;
    CockpitVertexTables tables;
    int32_t tint;  // 0..255
    uint32_t tint_colour;
    int32_t gunner_hit;
    int32_t glass_shows_hit;  // what the glass shows; -1 until set
    int32_t compass_setup;    // 1: the compass and glass are looked up next frame
    bool compass_stored;
    GPolygon* compass_polygon;
    std::array<TexturePair, 4> compass_offsets;
    TexturePair compass_centre;
    std::array<GPolygon*, 3> glass_polygons;
    std::array<std::array<TexturePair, 4>, 3> glass_saved;
    std::array<uint32_t, 7> line_colours;
    int32_t flicker_timer, flicker_state, brightness;
    bool flicker_applies;
    std::array<CockpitNeedle, 7> needles;
    int32_t needle_count;
    std::array<HorizonDisplay, 2> displays;
};
extern CockpitShared cockpit_shared;

extern ClassRecord* class_cockpit;
// Set when the display changed so that the cockpit must pick its model
// again (the renderer's translucency).
extern int32_t cockpit_shape_reselect;

int init_cockpit_class();
CockpitData* cockpit_data(int32_t id);
// The cockpit of a helicopter being read: identity matrix, owner, render
// flags, the model the display can draw, attached. 0 while the class is
// not set up.
int32_t new_cockpit(int32_t helicopter);
// Starts the gunner's punch (hand time 0 -> 1); a running one goes on.
void set_cockpit_gesture(int32_t cockpit);

// "cockvert.dat": the tables, checked against the model's point count.
// Anything else than the five labelled tables of their counts, or an index
// outside the model, is fatal naming the file.
CockpitVertexTables read_cockpit_vertices(const std::string& text, int32_t point_count);

// Moves a display's nine points so that sky and ground meet on the line of
// this pitch and roll; returns the arrangement (0..11), -1 when the line
// misses the display.
int32_t place_horizon_display(HorizonDisplay& display, ViewPoint* const* points, int32_t pitch, int32_t roll,
                              int32_t gain);
// The arrangement's number for the sides the line enters and leaves by
// (0 left, 1 top, 2 right, 3 bottom); -1 for none.
int32_t horizon_arrangement(int32_t first_side, int32_t second_side);

// The post-object pass's pieces and the flash tint.
void draw_cockpit_instruments();
void draw_cockpit_radar();
// The tint level (0: none) and, when above 0, its colour with the alpha.
int32_t cockpit_flash_tint(uint32_t* colour);
