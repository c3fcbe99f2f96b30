// Shared by the wreck, debris and falling-object sources.
#pragma once

#include <cstdint>

#include "sim/scenery/wrecks.h"

struct WorldData;

inline constexpr uint32_t WRECK_SMOOTH_SHADING = 0x20;

// The shape instance of a wreck or piece for this frame, drawn cut by the
// water plane while `water_clip` is set.
void draw_wreck_shape(int32_t id, WorldData& world, int32_t water_clip);
bool is_of_class(int32_t id, const ClassRecord* wanted);
