// Subdivision of textured polygons near the viewer: triangles and
// quadrilaterals are cut into four pieces each, in view space, while they
// are large on the screen (or reach behind the near plane) and a depth
// budget remains, so the rasteriser's affine mapping never bends visibly.
// Every final piece goes through the pipeline's clipping drawers.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/scene/shape_types.h"
#include "dunmoss/scene/view.h"

// Times a polygon may still be split: at most 4^3 = 64 pieces.
inline constexpr int SWR_SUBDIVISION_BUDGET = 3;
// Quarter pixels: a piece is split when its measured size exceeds the
// threshold; a piece reaching behind the near plane counts as the near size.
inline constexpr int64_t SWR_SUBDIVISION_SIZE = 1600;
inline constexpr int64_t SWR_SUBDIVISION_NEAR_SIZE = 8000;

// A piece's texture and its texture pairs in the order of its points.
struct SwrPieceTexture {
    sSurface* surface;
    std::array<TexturePair, SHAPE_POLYGON_MAX_POINTS> uv;
};

// 2 points: drawn as a 3D line, with its result; 3 or 4: subdivided, 1;
// any other count: nothing drawn, 0.
int swr_subdivide_polygon(GPolygon* polygon);

// The recursive steps; points in drawing order.
void subdivide_triangle(ViewPoint* p0, ViewPoint* p1, ViewPoint* p2, const SwrPieceTexture& texture,
                        int budget);
void subdivide_quad(ViewPoint* p0, ViewPoint* p1, ViewPoint* p2, ViewPoint* p3,
                    const SwrPieceTexture& texture, int budget);

// Gives a point that has its view position already the level's shift and
// its place on the screen, through the engine's dividing projection
// (project_view_position), so pieces meet the corners the pipeline placed.
void project_subdivision_point(ViewPoint* point, int shift);
