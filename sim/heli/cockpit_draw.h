// Drawing single shape instances outside the view's buckets: the cockpit's
// own parts, the panel dials, the ground markers and the thermal view's
// heat sources keep their instances in the view with a draw routine that
// draws nothing and draw them themselves, on top of the scene.
#pragma once

#include <cstdint>

struct ViewElement;

// Culls one instance against the view (near, far, side and top/bottom
// planes, setting its crossing flags) and draws it with the normal polygon
// draw whatever its own draw routine is. Works under any current matrix:
// the view's rotation is put on the stack for the call. 1 when the
// instance's kind can be drawn so (shape instances and single polygons).
int cull_draw_cockpit_instance(ViewElement* instance);
// The draw routine that draws nothing, put on instances their owner draws
// explicitly so that the main 3D pass skips them.
int no_draw(ViewElement* element, int32_t depth, int32_t radius);
