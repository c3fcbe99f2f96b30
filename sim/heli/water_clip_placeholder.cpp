// Stand-in: one surface class everywhere, clipped shapes drawn whole.
#include "sim/heli/water_clip_placeholder.h"

#include "dunmoss/scene/pipeline.h"

int32_t placeholder_terrain_class = TERRAIN_CLASS_ORDINARY;

int32_t get_terrain_class(int32_t, int32_t) { return placeholder_terrain_class; }

int draw_clipped_shape(ViewElement* element, int32_t depth, int32_t radius) {
    return draw_shape_instance(element, depth, radius);
}
