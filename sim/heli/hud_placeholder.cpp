// Stand-in for the HUD's text routine until the cockpit exists: the text is
// drawn in the current font, without the HUD's shake offset.
#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "sim/shell/shell_links.h"

void draw_hud_text(int x, int y, const char* text, const sColour* colour) {
    draw_text(text, x, y, colour);
}
