// Stand-in: clipped shapes drawn whole.
#include "sim/heli/water_clip_placeholder.h"

#include "dunmoss/scene/pipeline.h"

int draw_clipped_shape(ViewElement* element, int32_t depth, int32_t radius) {
    return draw_shape_instance(element, depth, radius);
}
