// Stand-ins for the cockpit pieces of the view passes: calls recorded,
// queries answer none.
#include "sim/heli/overlays_placeholder.h"

#include "sim/common/placeholder_log.h"

int32_t view_window_blanked() { return 0; }
void draw_horizon_bezel() { placeholder_call("draw_horizon_bezel"); }
void draw_cockpit_dead_picture() { placeholder_call("draw_cockpit_dead_picture"); }
void draw_scockpit() { placeholder_call("draw_scockpit"); }
void draw_scockpit_needles() { placeholder_call("draw_scockpit_needles"); }
int32_t chasecam_label_target() { return 0; }
