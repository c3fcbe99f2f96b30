// Shape instances cut by a plane: only what lies on the plane's non-negative
// side is drawn (a helicopter, a wreck or a piece of debris in the water is
// not drawn below the surface).
//
// A plane is 4 integers of world space: the normal x, y, z (4096 = unit
// length) and the distance d; a point p is kept when d + (normal · p >> 12)
// is at least 0.
#pragma once

#include <cstdint>

struct TexturePair;
struct ViewElement;
struct ViewPoint;

// Draws an instance cut by the plane in place of its own draw routine, from
// inside the view's element draw (the stack holds the instance's matrix and
// translation, its crossing flags are set). Its polygons go in the order of
// the viewer's octant (built on first use, kept with the instance), each
// clipped at the near plane (the far plane for an instance crossing it), the
// cut plane and the window's sides.
int draw_clipped_shape(ViewElement* instance, int32_t radius, const int32_t* plane);

// Draw routine of instances cut by their owner's plane: the owner answers
// `get_clip_plane` with a pointer to its 4 integers, or 0 to be drawn whole.
int draw_owner_clipped_shape(ViewElement* element, int32_t depth, int32_t radius);

// The plane the next cuts are made at, turned into the current viewer's
// space (draw_clipped_shape sets it for each instance).
void set_view_clip_plane(const int32_t* plane);

// One polygon edge (a, b) cut at the plane, an edge clipper of the engine's
// kind: 0 when both ends lie below it, 1 when a is kept (both above, or a
// below and b above: a is replaced by the crossing), 2 when a is kept and b,
// below, is replaced by the crossing. The crossing is found by bisection of
// the view positions and texture pairs (at most 12 halvings, ending within
// 19 world units of the plane), comes from the clip pools, and is placed on
// the screen as the engine places view points.
int clip_edge_at_plane(ViewPoint*& a, ViewPoint*& b, TexturePair*& pair_a, TexturePair*& pair_b);

// The signed distance (world units) of a view point from the current plane.
int64_t view_clip_distance(const ViewPoint& point);
