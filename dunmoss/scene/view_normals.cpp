#include "dunmoss/scene/view_normals.h"

#include "dunmoss/scene/view.h"
#include "dunmoss/maths/vector.h"

int refresh_element_normals(ViewElement* element) {
    if (element == nullptr || element->kind != E_SHAPE) return 0;
    for (GPolygon* p = element->instance->polygons; p != nullptr; p = p->next) {
        if (p->point_count < 3) continue;
        // The element's own points, in the winding the view's normals use.
        plane_normal(p->points[1]->local, p->points[0]->local, p->points[2]->local, p->normal);
    }
    smooth_view_element(element);
    return 1;
}
