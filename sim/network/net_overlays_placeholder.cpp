// Stand-in for the network screen texts: the call recorded.
#include "sim/network/net_overlays_placeholder.h"

#include "sim/common/placeholder_log.h"

void draw_network_overlays() { placeholder_call("draw_network_overlays"); }
