// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/environment_placeholder.h"

void build_flare_falloff() {}
void setup_lens_flare(int32_t, int32_t) {}

void init_rain(int32_t, int32_t, int32_t, int32_t) {}
#include "sim/controls/placeholder_log.h"

void update_city_light() { placeholder_call("update_city_light"); }
void tidyup_rain() { placeholder_call("tidyup_rain"); }
