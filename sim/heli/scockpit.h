// The split cockpit: the 3D view above, a strip of instrument pictures
// below it, for screens 512, 640 and 800 wide (cockpit layouts 0, 1, 2).
// The strip carries the night-vision horizon, the warning lights, the
// attitude indicator, the radar warning dots; the late pass adds the
// compass card and six needles.
#pragma once

#include <array>
#include <cstdint>

#include "sim/heli/scockpit_layouts.h"

struct sSurface;
struct Matrix;

inline constexpr const char* SCOCKPIT_NEEDLE_FILE = "needle.sur";

inline constexpr uint32_t PNVS_GROUND = 0xFF003C00u, PNVS_SKY = 0xFF001E00u;
inline constexpr uint32_t ATTITUDE_SKY = 0xFF3C46C8u, ATTITUDE_GROUND = 0xFF323232u;
inline constexpr uint32_t ATTITUDE_LINES = 0xFFBEBEBEu;
inline constexpr uint32_t SCOCKPIT_RADAR_DOT = 0xFF00FF00u, SCOCKPIT_LAUNCH_LIGHT = 0xFFFF0000u;

// Loads the strip, bezel, compass and needle pictures from the cockpit
// directory (nothing without the game's directories); fatal naming a
// missing picture. A second call keeps what is loaded.
void init_scockpit();
void free_scockpit_pictures();

// The strip of the current cockpit layout (nothing outside layouts 0..2,
// nor before the player's helicopter's dials are made; the 2D panel's or
// the virtual cockpit's layout here is fatal).
void draw_scockpit();
// The late pass: the compass card and the needles of dials 0..5.
void draw_scockpit_needles();
// The 2D panel's horizon ball (the artificial horizon dial's instance) in
// the clip window, centre and zoom the caller set; nothing before the dials
// are made.
void draw_artificial_horizon();

// The pieces of the strip. The night-vision horizon's window shrinks by
// hx, hy on each side.
void draw_pnvs_horizon(const ScockpitLayout& layout, const Matrix& matrix, int32_t hx, int32_t hy);
void draw_attitude_indicator(const ScockpitLayout& layout, const Matrix& matrix, sSurface* bezel);
// The compass card turned by `compass` and each needle at its dial angle
// (65536 a turn, 0 pointing up).
void draw_scockpit_dial_set(const ScockpitLayout& layout, sSurface* compass, sSurface* needle, int32_t compass_angle,
                            const std::array<int32_t, SCOCKPIT_NEEDLES>& angles);
// Pitch (nose up positive) and bank (right wing down positive) of a
// helicopter's matrix, 65536 a turn.
void scockpit_attitude(const Matrix& matrix, int32_t* pitch, int32_t* roll);
