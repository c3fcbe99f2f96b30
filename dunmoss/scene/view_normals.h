// Normals of a smooth-shaded shape instance whose points were moved (by an
// animation or a deformation).
#pragma once

struct ViewElement;

// Recomputes each polygon's normal from its moved points, then the points'
// smoothed normals. An element that is not a shape instance is left alone;
// returns 1 when the normals were recomputed.
int refresh_element_normals(ViewElement* element);
