// Stand-ins for the cockpit pieces of the view passes: calls recorded,
// queries answer none.
#include "sim/heli/overlays_placeholder.h"

#include "sim/common/placeholder_log.h"

void draw_cockpit_lines() { placeholder_call("draw_cockpit_lines"); }
void draw_radar_display_marks() { placeholder_call("draw_radar_display_marks"); }
int32_t cockpit_flash_tint(uint32_t*) { return 0; }
int32_t chasecam_label_target() { return 0; }
