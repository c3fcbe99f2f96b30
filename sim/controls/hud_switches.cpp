// The controls' switches as the HUD and the view passes read them.
#include "sim/controls/controls.h"
#include "sim/heli/hud.h"

HudSwitches hud_switches() {
    return HudSwitches{&key_switches.flat_hud,     &key_switches.hud_vibration, &key_switches.frame_log,
                       &key_switches.flight_model, &cockpit_view.zoom_level,    &cockpit_view.state,
                       &key_switches.overlay_3d};
}
