// Stand-in until the helicopter's rearming is built: each call is recorded.
#include "sim/heli/rearm_placeholder.h"

#include "sim/common/placeholder_log.h"

void rearm_vortak(int32_t helicopter, int32_t repair) { placeholder_call("rearm_vortak %d %d", helicopter, repair); }
