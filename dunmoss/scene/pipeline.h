// The polygon pipeline: the draw routines of polygon and shape elements,
// which transform, light, clip and send their polygons to the driver.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/maths/vector.h"

// The most vertices one draw_3d_polygon call receives. A clipped polygon
// with more is sent as a fan of pieces sharing its first vertex.
inline constexpr int PIPELINE_MAX_DRIVER_VERTICES = 8;

// Sends a convex polygon of screen vertices to the driver, one with more
// than PIPELINE_MAX_DRIVER_VERTICES as a fan of pieces.
void send_polygon(int count, const DriverVertex* vertices);

// Driver render flag: the driver corrects perspective itself, so textured
// polygons near the viewer need not be subdivided.
inline constexpr int32_t RENDER_FLAG_PERSPECTIVE = 0x10;

// Texture surface flag: environment-mapped coordinates span the texture
// twice as wide.
inline constexpr uint16_t SURFACE_ENVIRONMENT_WIDE = 0x0200;

// Draws a textured polygon near the viewer in pieces through the clipped
// drawers below; the renderer that needs it installs it at set-up. While
// none is installed such polygons are clipped whole.
using PolygonSubdivider = int (*)(GPolygon* polygon);
extern PolygonSubdivider polygon_subdivider;

// Draw routines of E_SHAPE and E_POLYGON elements; depth and radius are
// those of the element's sphere in its own view units.
int draw_shape_instance(ViewElement* element, int32_t depth, int32_t radius);
int draw_polygon_element(ViewElement* element, int32_t depth, int32_t radius);

// A chain of polygons that need no clipping: 1, or 0 when a point turned
// out clipped (the rest of the chain is then left undrawn).
int draw_view_polygons(GPolygon* first);
// One polygon clipped at the near plane, the far plane or the sides: 0 when
// it faces away, else 1 (also when nothing was left to draw).
int draw_view_polygons_clip_near(GPolygon* polygon);
int draw_view_polygons_clip_far(GPolygon* polygon);
int draw_view_polygons_clip_sides(GPolygon* polygon);
// A 3D line; the normal is in the element's frame. 1 when anything was drawn.
// Polygons of one or two points are drawn through it; the same point at
// both ends draws that point.
int draw_view_line(ViewPoint* first, ViewPoint* second, const Vector& normal, sColour colour);

// Drawing an instance cut by a plane of the caller's. begin_shape_instance
// sets up the element's draw state and chains its polygons in the order for
// the viewer's octant (built on first use, kept with the instance); the first
// polygon of that chain, or none. draw_view_polygon_cut clips one polygon at
// the near plane (the far plane when far_plane), then every edge through
// `cut` (an edge clipper of clip.h's kind, new points from the clip pools),
// then at the sides: 0 when it faces away, else 1.
using PolygonEdgeCut = int (*)(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q);
GPolygon* begin_shape_instance(ViewElement* element);
int draw_view_polygon_cut(GPolygon* polygon, bool far_plane, PolygonEdgeCut cut);

// Non-zero when a must be drawn before b, by the rotated z that the octant
// orders leave in the points' view positions.
int compare_polygon_depth(const GPolygon* a, const GPolygon* b);
