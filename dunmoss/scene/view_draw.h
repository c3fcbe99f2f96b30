// Drawing the 3D view: the viewer, the view range, and draw_view, which
// keeps every element in the bucket of its current distance and hands the
// visible ones, far to near, to their draw routines.
#pragma once

#include <cstdint>

#include "dunmoss/scene/view.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"

using ViewFrameRoutine = void (*)();

void init_view();
// The range (world units) sets the range shift (range >> shift at most
// 1024) and the coordinate shift (range >> shift at most 0x40000).
void set_view_range(int32_t range);
// The matrix is renormalised in place, then copied.
int move_viewer(const Vector& position, Matrix* matrix);
int draw_view(ViewFrameRoutine pre_draw, ViewFrameRoutine post_draw);
void clear_view();
// Draws one element as draw_view does (culled against the view, its
// crossing flags and lights set, drawn on the stack from the view's
// rotation), through `routine` or, when none, its own draw routine. For the
// draw routines of custom elements that hold elements outside the buckets:
// the current stack matrix must be the view's rotation.
void draw_view_element(ViewElement* element, ViewDrawRoutine routine);
// One ordering pass over a bucket (bucket 1024 in draw_view); the head never
// moves. Returns the number of swaps.
int sort_far_bucket(ViewElement* head);
