// Stand-in for explosions, blast waves and conflags: nothing is made.
#include "sim/scenery/scenery_links.h"

int32_t new_explosion(const int32_t*, const int32_t*, const float*, int32_t, int32_t, int32_t) { return 0; }
int32_t new_blstwave(int32_t, const Matrix*, int32_t) { return 0; }
int32_t new_conflag(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
