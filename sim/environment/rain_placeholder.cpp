// Stand-in for the rain effect's drop count.
#include "sim/controls/placeholder_log.h"

int32_t rain_drops_in_use() { return placeholder_world.rain_in_use; }
int32_t rain_drops_allocated() { return placeholder_world.rain_allocated; }
void set_rain_drops_in_use(int32_t n) { placeholder_world.rain_in_use = n; }
