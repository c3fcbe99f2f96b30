// The split cockpit: the 3D view above, a strip of instrument pictures
// below it, for screens 512, 640 and 800 wide (cockpit layouts 0, 1, 2).
// The strip carries the night-vision horizon, the warning lights, the
// attitude indicator, the radar warning dots; the late pass adds the
// compass card and six needles.
#pragma once

#include <array>
#include <cstdint>

struct sSurface;
struct Matrix;

inline constexpr int SCOCKPIT_LAYOUTS = 3;
inline constexpr int SCOCKPIT_PICTURES = 7;  // strip pictures a layout
inline constexpr int SCOCKPIT_LINES = 17;    // attitude indicator lines
inline constexpr int SCOCKPIT_NEEDLES = 6;   // dials 0..5
inline constexpr const char* SCOCKPIT_NEEDLE_FILE = "needle.sur";

inline constexpr uint32_t PNVS_GROUND = 0xFF003C00u, PNVS_SKY = 0xFF001E00u;
inline constexpr uint32_t ATTITUDE_SKY = 0xFF3C46C8u, ATTITUDE_GROUND = 0xFF323232u;
inline constexpr uint32_t ATTITUDE_LINES = 0xFFBEBEBEu;
inline constexpr uint32_t SCOCKPIT_RADAR_DOT = 0xFF00FF00u, SCOCKPIT_LAUNCH_LIGHT = 0xFFFF0000u;

struct ScockpitPicture {
    const char* name;
    int32_t keyed;  // blitted with colour key
    int32_t x, y;
};

struct ScockpitWindow {
    int32_t x, y, w, h;
};

struct ScockpitLine {
    int32_t x1, y1, x2, y2;
};

// A needle's pivot on the strip and its length in pixels.
struct ScockpitNeedle {
    int32_t x, y, length;
};

struct ScockpitLayout {
    int32_t view_bottom;     // last row of the 3D view
    ScockpitWindow pnvs;     // night-vision horizon (top left, size)
    const char* bezel;       // over the attitude indicator
    ScockpitWindow attitude; // top left, size
    int32_t pitch_scale;     // pixels for a quarter turn of pitch
    int32_t launch_x, launch_y, launch_radius;
    const char* compass;
    ScockpitWindow compass_window;  // centre, size
    std::array<ScockpitPicture, SCOCKPIT_PICTURES> pictures;
    std::array<ScockpitLine, SCOCKPIT_LINES> lines;
    std::array<ScockpitNeedle, SCOCKPIT_NEEDLES> needles;
};

extern const std::array<ScockpitLayout, SCOCKPIT_LAYOUTS> scockpit_layouts;

// Loads the strip, bezel, compass and needle pictures from the cockpit
// directory (nothing without the game's directories); fatal naming a
// missing picture. A second call keeps what is loaded.
void init_scockpit();
void free_scockpit_pictures();

// The strip of the current cockpit layout (nothing outside layouts 0..2;
// the 2D panel's or the virtual cockpit's layout here is fatal).
void draw_scockpit();
// The late pass: the compass card and the needles of dials 0..5.
void draw_scockpit_needles();

// The pieces of the strip, for the cockpit's other passes and the tests.
// The sensor-failure half sizes of the night-vision window after n ms of
// failure (n < 0: none).
void scockpit_failure_size(const ScockpitLayout& layout, int32_t n, int32_t* hx, int32_t* hy);
void draw_pnvs_horizon(const ScockpitLayout& layout, const Matrix& matrix, int32_t hx, int32_t hy);
void draw_attitude_indicator(const ScockpitLayout& layout, const Matrix& matrix, sSurface* bezel);
// The compass card turned by `compass` and each needle at its dial angle
// (65536 a turn, 0 pointing up).
void draw_scockpit_dial_set(const ScockpitLayout& layout, sSurface* compass, sSurface* needle, int32_t compass_angle,
                            const std::array<int32_t, SCOCKPIT_NEEDLES>& angles);
// Pitch (nose up positive) and bank (right wing down positive) of a
// helicopter's matrix, 65536 a turn.
void scockpit_attitude(const Matrix& matrix, int32_t* pitch, int32_t* roll);
