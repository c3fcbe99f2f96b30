// What the cockpit's sources share inside the helicopter's room: the
// panel's geometry, the needle table, the model's vertex tables and the
// drawing steps.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/maths/vector.h"
#include "dunmoss/scene/shape_types.h"
#include "sim/heli/cockpit.h"

struct ShapeLOD;
struct sSurface;

// Points of the instrument panel's plane are tilted back about x by this
// (1/65536 turn) and moved by the shift into cockpit units.
inline constexpr int32_t COCKPIT_PANEL_TILT = 886;
inline constexpr int32_t COCKPIT_PANEL_SHIFT[3] = {0, 1536, 614};
// A loaded eye offset is kept within this of the helicopter.
inline constexpr int32_t COCKPIT_EYE_REACH = 20480;

// The needle lines of dials 0-5 on the panel plane: pivot and length.
struct CockpitNeedleSpec {
    int32_t x, y, z, length;
};
inline constexpr int32_t COCKPIT_NEEDLE_DIALS = 6;
inline constexpr std::array<CockpitNeedleSpec, 6> cockpit_needle_specs = {
    {{-805, 1800, 0, 135}, {1040, 1050, 0, 180}, {1630, 360, 0, 80}, {1630, 360, 0, 107}, {1030, 1795, 0, 135},
     {1075, 405, 0, 175}}};
// The compass's waypoint needle: a line through the centre, both halves.
inline constexpr int32_t WAYPOINT_NEEDLE_CENTRE[2] = {40, 540};
inline constexpr int32_t WAYPOINT_NEEDLE_HALF = 220;
// The radar display's launch indicator on the panel plane.
inline constexpr int32_t COCKPIT_LAUNCH_LIGHT[2] = {1445, 1230};
// The flood light: cockpit units; full from intensity 250, none below 200.
inline constexpr int32_t FLOOD_AT[3] = {0, 4000, -3000};
inline constexpr int32_t FLOOD_DIRECTION[3] = {0, -3290, 3223};
inline constexpr int32_t FLOOD_NONE = 200, FLOOD_FULL = 250;
inline constexpr std::array<int32_t, 3> FLOOD_RGB = {80 * 200 / 256, 80 * 200 / 256, 200 * 200 / 256};

// A panel-plane point in cockpit units.
Vector panel_point(const Vector& p);
// The three glass quads' texture coordinates once the glass is broken.
std::array<TexturePair, 4> broken_glass_coordinates(size_t quad);

// Loads the shapes, the vertex tables and the texture of the models.
void cockpit_reset(int32_t id);
bool cockpit_shape_exists(const char* name);
// "cockvert.dat" beside the model, checked against its points.
void load_cockpit_vertices(const ShapeLOD* model);
// The surface of the named texture among those the shape uses; none.
sSurface* model_texture(const ShapeLOD* shape, const char* name);

// The compass card's polygon turned to the compass angle (1/65536 turn).
void turn_compass_card(int32_t compass_angle);
// The flood light's share 0..255 for a vertex facing it with this
// intensity (0..255).
int32_t flood_light_amount(int32_t intensity);
// The light set-up of a frame (rotor flicker, brightness).
void set_up_cockpit_light(const CockpitData& c);
// The draw message: the instances while the virtual cockpit is shown from
// the player's helicopter, else everything removed and the object hidden.
void draw_cockpit(int32_t id, CockpitData& c, bool players);

// "Hole2.SUR" (128 x 128): the crack picture's cell (1/65536 of the
// texture: u, v, size).
inline constexpr int32_t CRACK_CELL[3] = {32768, 16384, 16384};
