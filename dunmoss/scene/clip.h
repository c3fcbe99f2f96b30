// The polygon and line clipper: edge clippers that cut view polygons at the
// near plane, the far plane and the sides of the projection window, one plane
// pass after another, and a clipper for 3D lines.
//
// New corner points come from small clip pools and are full view points
// (view position, screen position, depth, clip code, stamp), so that a
// drawer treats new and given points alike.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/scene/view.h"

// Each pool has room for every point four passes can make over a polygon of
// four points (at most two new points per edge: 8 + 16 + 32 + 64 of them;
// a drawer's own cut is the fourth).
inline constexpr int CLIP_POOL_SIZE = 128;
// The longest vertex ring those passes can leave.
inline constexpr int CLIP_MAX_VERTICES = 32;

// Results of an edge clipper for the edge (P, Q):
inline constexpr int CLIP_EDGE_DROPPED = 0;  // emit nothing
inline constexpr int CLIP_EDGE_START = 1;    // emit P (which may have been replaced)
inline constexpr int CLIP_EDGE_BOTH = 2;     // emit P, then Q, replaced by its exit point

// Empties the point and texture pair pools (every clipped drawer does before
// it starts a polygon).
void reset_clip_pools();
// Empties the colour pool (its user does before each polygon).
void reset_clip_colour_pool();
// A point and a texture pair from the pools, for an edge clipper of the
// caller's; none (and the pools exhausted) when full.
ViewPoint* take_clip_point();
TexturePair* take_clip_pair();
// Set when a clipper found its pool full and dropped the edge; a drawer that
// sees it drops the polygon. Cleared by reset_clip_pools.
bool clip_pools_exhausted();

// Edge clippers. P and Q are replaced by new points where the edge crosses
// the plane; their texture pairs (or colours) are replaced alongside.
// Texture pairs and point colours, side planes intersected in view space:
int clip_view_edge_x(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q);
int clip_view_edge_y(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q);
// Texture pairs, near and far planes by bisection:
int clip_edge_near(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q);
int clip_edge_far(ViewPoint*& p, ViewPoint*& q, TexturePair*& pair_p, TexturePair*& pair_q);
// Nothing carried; sides interpolated in screen space:
int clip_edge_x_plain(ViewPoint*& p, ViewPoint*& q);
int clip_edge_y_plain(ViewPoint*& p, ViewPoint*& q);
int clip_edge_near_plain(ViewPoint*& p, ViewPoint*& q);
int clip_edge_far_plain(ViewPoint*& p, ViewPoint*& q);
// Vertex colours (blue, green, red interpolated, the fourth byte the replaced
// end's) from the colour pool; sides interpolated in screen space.
int clip_edge_x_coloured(ViewPoint*& p, ViewPoint*& q, sColour*& colour_p, sColour*& colour_q);
int clip_edge_y_coloured(ViewPoint*& p, ViewPoint*& q, sColour*& colour_p, sColour*& colour_q);

// Clips a 3D line given as copies of its two projected end points, which it
// changes: 0 nothing visible, 1 a single point (the first), 2 a line. The
// screen x, y and depth of the kept ends are the result.
int clip_view_line(ViewPoint& first, ViewPoint& second);
