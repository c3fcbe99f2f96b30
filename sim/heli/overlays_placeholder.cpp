// Stand-ins for the cockpit pieces of the view passes: calls recorded,
// queries answer none.
#include "sim/heli/overlays_placeholder.h"

#include "sim/common/placeholder_log.h"

int32_t chasecam_label_target() { return 0; }
