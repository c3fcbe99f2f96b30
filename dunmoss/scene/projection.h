// Projection of view-space points onto the screen and the side planes of
// the view frustum. Screen positions are quarter pixels (4 per pixel); view
// positions carry 4096 per view unit.
#pragma once

#include <cstdint>

#include "dunmoss/scene/view.h"
#include "dunmoss/maths/vector.h"

// The unit direction from the eye towards one window edge, a across and b
// along the view axis (4096 = 1.0), and the plane's inward normal.
struct SidePlane {
    int32_t a;
    int32_t b;
    Vector normal;
};

struct Projection {
    int32_t centre_x, centre_y;    // pixels
    int32_t centre_qx, centre_qy;  // quarter pixels: the middle of the centre pixel
    int32_t left, top, right, bottom;  // quarter pixels, edges included
    float zoom;
    int32_t zoom256;
    int32_t zoom1024;  // the dividing projection's divisor
    int32_t zoom_class;
    int32_t zoom_shift;  // the shifting projection's shift
    bool shifting;       // the shifting projection is active, else the dividing one
    SidePlane left_plane, right_plane, top_plane, bottom_plane;
    // Of the element being drawn: a point whose z (4096 per view unit) is
    // below near_scaled is behind the near plane; one whose z >> 8 exceeds
    // far_scaled is beyond the far plane.
    int32_t near_scaled;
    int32_t far_scaled;
};

extern Projection view_projection;

// Zooms are kept within these so that the divisors stay positive and finite.
inline constexpr float VIEW_ZOOM_MIN = 1.0f / 1024.0f;
inline constexpr float VIEW_ZOOM_MAX = 4096.0f;

void set_view_centre(int x, int y);
void set_projection_window(int left, int right, int top, int bottom);
void set_view_zoom(float zoom);
float get_view_zoom();
void project_view_point(ViewPoint* point);
// Places a point whose view position is set already, always with the
// dividing projection, and stamps it with the current frame; a point behind
// the near plane gets CLIP_NEAR and nothing else. For the points a polygon
// subdivider adds between projected ones.
void project_view_position(ViewPoint* point);
void set_projection_depth_limits(int32_t near_scaled, int32_t far_scaled);

// Side values of a view-space point: positive inside the frustum, 4096 times
// the distance from the plane. x uses the left plane for x <= 0 and the right
// one otherwise; y the bottom plane for y <= 0 and the top one otherwise.
int64_t side_value_x(int64_t x, int64_t z);
int64_t side_value_y(int64_t y, int64_t z);
