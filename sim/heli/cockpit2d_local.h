// The 2D panel's own state, shared by its files.
#pragma once

#include "dunmoss/graphics/graphics.h"

struct sSurface;

struct PanelPictures {
    sSurface* panel;           // "cockpit.sur"
    sSurface* ball_bezel;      // "cock2.sur", keyed
    sSurface* altimeter_drum;  // "alt.sur": digit d at rows 16d..16d + 15
    sSurface* compass_digits;  // "comp.sur": digit d at rows 10d..10d + 9
    sSurface* dead;            // "cockdead.sur"
    ScreenConfig* screen_config;  // the panel's screen configuration
};

extern PanelPictures panel_pictures;
