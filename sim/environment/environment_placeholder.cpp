// Stand-in until the module is built: its calls are logged.
#include "sim/environment/environment_placeholder.h"

#include "sim/common/placeholder_log.h"

void update_city_light() { placeholder_call("update_city_light"); }
