// The rasteriser's fast path built for AVX2 and FMA: the same source as the
// baseline path, every function of it compiled for those instructions. The
// code outside these functions stays baseline, so the library runs on any
// processor; the path is only chosen when the probe finds AVX2 and FMA.
#include "dunmoss/render_soft/soft_raster_paths.h"

#ifdef SWR_HAVE_AVX2_PATH

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

#define SWR_ISA_TARGET __attribute__((target("avx2,fma")))
#define SWR_LANES 8
#include "dunmoss/render_soft/soft_walk.h"
#include "dunmoss/render_soft/soft_span_rules.h"
#include "dunmoss/render_soft/soft_span_fast.h"
#undef SWR_LANES
#undef SWR_ISA_TARGET

}  // namespace

constinit const SwrRasterTable swr_avx2_table = fast_table();

#endif
