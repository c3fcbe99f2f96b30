// Screen-space drawing on top of the rendered view: translucent polygons,
// rectangles, lines, points, circles and rotated sprites, each handed at
// once to one operation of the renderer's table. Coordinates are pixels,
// except the fine operations' quarter pixels; colours are 32-bit words
// (alpha in the top byte: 255 opaque, anything else translucent) passed by
// address.
#pragma once

#include <cstdint>

struct sSurface;

inline constexpr int DRAW_2D_MAX_POINTS = 24;
inline constexpr int32_t DRAW_2D_DEPTH = 40960;
inline constexpr uint32_t DRAW_2D_OPAQUE_FLAGS = 24;
inline constexpr uint32_t DRAW_2D_TRANSLUCENT_FLAGS = 25;
inline constexpr int32_t DRAW_2D_BLEND_BYTE = 253;  // blend mode byte - 252

struct Point2D {
    int32_t x, y;
};

struct EdgeRect {
    int32_t left, top, right, bottom;
};

// Polygons of up to DRAW_2D_MAX_POINTS corners (more draw nothing).
void draw_polygon_2d(int count, const Point2D* points, const uint32_t* colours);
void draw_polygon_2d_unclipped(int count, const Point2D* points, const uint32_t* colours);
void draw_polygon_2d_flat(int count, const Point2D* points, const uint32_t* colour);
void draw_line_2d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour);
// A line already inside the clip window, shaded from the first colour to
// the second.
void draw_line_2d_shaded(int32_t x0, int32_t y0, uint32_t colour0, int32_t x1, int32_t y1, uint32_t colour1);
void draw_line_2d_fine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour);
void draw_filled_rect_clipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour);
void draw_filled_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour);
void draw_point_2d(int32_t x, int32_t y, const uint32_t* colour);
void draw_point_2d_fine(int32_t x, int32_t y, const uint32_t* colour);
int point_in_clip_window_fine(int32_t x, int32_t y);
void draw_circle_2d(int32_t cx, int32_t cy, int32_t r, const uint32_t* colour);
// A w x h textured quad turned by `angle` (65536 a turn) about the pivot at
// `position`, (x, y) being its corner relative to the pivot.
void draw_rotated_sprite(int32_t x, int32_t y, int32_t w, int32_t h, sSurface* surface, int32_t angle,
                         const Point2D& position);

// The edge rectangle that only the edge clippers read; gives back the one
// in force.
EdgeRect set_clip_rect_2d(int32_t left, int32_t right, int32_t top, int32_t bottom);

// Segment clippers: 0 nothing of the segment inside the range; 1 the end
// inside (the start moved onto a bound when it lay beyond); 2 the end moved
// onto a bound.
int clip_edge_rect_x(Point2D* start, Point2D* end);
int clip_edge_rect_y(Point2D* start, Point2D* end);
int clip_fine_segment_x(Point2D* start, Point2D* end);
int clip_fine_segment_y(Point2D* start, Point2D* end);
// The same against any range, for the window clippers.
int clip_segment_range_x(Point2D* start, Point2D* end, int32_t low, int32_t high);
int clip_segment_range_y(Point2D* start, Point2D* end, int32_t low, int32_t high);

// Sets the shared blend mode from a blend byte (byte - 252, below 252 off),
// calling the renderer only on a change.
void set_blend_mode_2d(int32_t blend_byte);
// Drops the renderer's texture when one is selected.
void deselect_texture_2d();
