// The choice of a polygon's pixel mode; the rules themselves are inline in
// the header, compiled into the span loops.
#include "dunmoss/render_soft/soft_pixel_modes.h"

SwrPixelMode swr_pixel_mode(const SwrModeInputs& in) {
    // Translucent spans skip transparent texels themselves and ignore
    // magnification; keyed spans ignore magnification too.
    SwrPixelMode untinted = SwrPixelMode::plain;
    if (in.translucent)
        untinted = in.additive ? SwrPixelMode::additive : SwrPixelMode::average;
    else if (in.keyed)
        untinted = SwrPixelMode::keyed;
    else if (in.magnified)
        untinted = SwrPixelMode::smoothed;
    if (!in.tinted) return untinted;
    switch (untinted) {
        case SwrPixelMode::keyed:
            return SwrPixelMode::tinted_keyed;
        case SwrPixelMode::smoothed:
            return SwrPixelMode::tinted_smoothed;
        case SwrPixelMode::average:
            return SwrPixelMode::tinted_average;
        case SwrPixelMode::additive:
            return SwrPixelMode::tinted_additive;
        default:
            return SwrPixelMode::tinted_plain;
    }
}
