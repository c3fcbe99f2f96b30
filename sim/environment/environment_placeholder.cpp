// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/environment/environment_placeholder.h"

#include "sim/common/placeholder_log.h"

void build_flare_falloff() {}
void setup_lens_flare(int32_t, int32_t) {}

void init_rain(int32_t, int32_t, int32_t, int32_t) {}

void tidyup_rain() { placeholder_call("tidyup_rain"); }

// Stand-in for the rain effect's drop count.
int32_t rain_drops_in_use() { return placeholder_world.rain_in_use; }
int32_t rain_drops_allocated() { return placeholder_world.rain_allocated; }
void set_rain_drops_in_use(int32_t n) { placeholder_world.rain_in_use = n; }
