// Ray tests: what a segment from a start position along a direction hits
// among the 3D view's polygon elements, shape instances and groups. All in
// integers: positions in world units, directions and normals with 4096 =
// 1.0; each element is tested in its own shifted coordinates.
#pragma once

#include <cstdint>

#include "dunmoss/maths/vector.h"

struct ViewElement;

// The element nearest the start whose front face the segment crosses, or
// none. `hit` gets the crossing ((0, 0, 0) when nothing is hit), `normal`
// (when given) the face's normal in world axes.
ViewElement* ray_test_view(const Vector& start, const Vector& direction, int32_t length, Vector& hit,
                           Vector* normal);
// Front or back faces: the distance from the start to the hit, times +1 for
// a front face and -1 for a back face; 0 for no hit (also for a hit beyond
// the length, for an element flagged ELEMENT_NO_REACH, and for kinds other
// than shape instances and groups). With `first_hit` the first hit found
// is taken, otherwise the nearest.
int32_t ray_test_element(ViewElement* element, const Vector& start, const Vector& direction, int32_t length,
                         Vector& hit, Vector* normal, int first_hit);
int32_t ray_test_element_front(ViewElement* element, const Vector& start, const Vector& direction,
                               int32_t length, Vector& hit, Vector* normal, int first_hit);
int32_t ray_test_element_back(ViewElement* element, const Vector& start, const Vector& direction,
                              int32_t length, Vector& hit, Vector* normal, int first_hit);
