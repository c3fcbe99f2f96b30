// The controls' switches as the HUD and the view passes read them.
#include "sim/controls/controls.h"
#include "sim/heli/hud.h"

// The presentation the view flags show: the three toggle keys set the
// flags without the view state number (ToggleCockpit's place in its cycle).
HudSwitches hud_switches() {
    static int32_t presentation = 0;
    presentation = cockpit_view.virtual_flag != 0 ? 1 : cockpit_view.split_flag != 0 ? 2 : 0;
    return HudSwitches{&key_switches.flat_hud,     &key_switches.hud_vibration, &key_switches.frame_log,
                       &key_switches.flight_model, &cockpit_view.zoom_level,    &presentation,
                       &key_switches.overlay_3d};
}
