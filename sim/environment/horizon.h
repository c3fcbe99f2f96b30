// The horizon: the band behind terrain and sky that shades from the sky
// colour through the horizon colour to the ground colour. Drawn as quads in
// front of the camera when the renderer can shade them, else painted in
// screen space from the 256-entry colour table (the mono horizon). Looking
// steeply up or down the screen is one fill of the sky or ground colour.
//
// Band units: the quads stand 8096 units ahead of the camera, their edges
// at +-2000 (gradient) and +-10500 (sky and ground).
#pragma once

#include <cstdint>

struct sSurface;

inline constexpr int32_t HORIZON_PITCH_LIMIT = 9100;  // about 50 degrees
inline constexpr int32_t HORIZON_DISTANCE = 8096;
// Renderer capability under which the band is drawn as shaded quads.
inline constexpr int32_t RENDERER_HORIZON_QUADS = 0x10;
// Renderer mode flag under which the quads are drawn at all.
inline constexpr int32_t RENDERER_HORIZON_DRAWS = 0x4000;

struct HorizonSetup {
    int32_t ground_band_distance;  // 11000, 16000 once the sky is set up
    int32_t cloud_band_distance;   // 8000
    int32_t raise;                 // tan(offset) x 8096
    bool set_up;
};

extern HorizonSetup horizon;

void setup_horizon(uint32_t flags, int32_t offset);
// The camera's pitch (16-bit angle) from the view matrix.
int32_t horizon_pitch();
void draw_horizon();
// The 3D view's pre-object pass (quads form only).
void draw_horizon_band();

// The band extents for a viewer height h, as the quads and the mono form
// use them: the lift of the horizon line, the lower band depth (negative,
// at most -100) and, with a cloud layer, the upper band height.
struct HorizonBands {
    int32_t lift;
    int32_t lower;
    int32_t upper;
};
HorizonBands horizon_bands(int64_t height);

// Paints the band rows of the surface (16, 8 or 32 bits a pixel) by each
// pixel's signed distance from the horizon line; the camera is the view's.
void paint_mono_horizon(sSurface* surface);
// The same on locked rows: pixels at (x0, y0)..(x1, y1) inclusive, rows
// `pitch` bytes apart; nothing is written outside that rectangle.
struct MonoTarget {
    uint8_t* pixels;
    int32_t pitch;
    int bits;
    int x0, x1, y0, y1;
};
void paint_mono_rows(const MonoTarget& target);
