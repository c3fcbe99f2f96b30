// The rasteriser's fast path built for the baseline instruction set.
#include "dunmoss/render_soft/soft_raster_paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

#define SWR_ISA_TARGET
#define SWR_LANES 4
#include "dunmoss/render_soft/soft_walk.h"
#include "dunmoss/render_soft/soft_span_rules.h"
#include "dunmoss/render_soft/soft_span_fast.h"
#undef SWR_LANES
#undef SWR_ISA_TARGET

}  // namespace

constinit const SwrRasterTable swr_baseline_table = fast_table();
