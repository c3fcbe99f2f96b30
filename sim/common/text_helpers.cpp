/*
 * Draws centred strings and numbers and swaps the current font for a while. The number functions
 * format their value and pass it on as text. push_font and pop_font share one saved font, so they
 * must be used in pairs and not nested.
 */
#include "sim/common/text_helpers.h"

#include <cstdio>

#include "dunmoss/graphics/font.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"

namespace {

sFont* pushed_font = nullptr;
bool font_pushed = false;

}  // namespace

int draw_K_string(int x, int y, const char* text, const sColour* colour) {
    if (!text || !*text) stop("blank string draw_K_string");
    int16_t width = 0, height = 0;
    text_extent(text, &width, &height);
    x -= width / 2;
    y -= height / 2;
    const ScreenConfig* screen = get_screen_config();
    // Tests the position after centring: on a 640 x 480 screen x may run from 20 to 620 and y from
    // 10 to 470.
    if (x <= 19 || x > screen->width - 20 || y <= 9 || y > screen->height - 10) return 0;
    draw_text(text, x, y, colour);
    return width;
}

int draw_K_number(int x, int y, int number, const sColour* colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return draw_K_string(x, y, text, colour);
}

void draw_number(int x, int y, int number, const sColour* colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    draw_hud_text(x, y, text, colour);
}

void push_font(sFont* font) {
    pushed_font = current_font;
    // A separate flag, since the saved font may itself be null.
    font_pushed = true;
    current_font = font;
}

void pop_font() {
    // A pop without a push leaves the current font alone.
    if (!font_pushed) return;
    current_font = pushed_font;
    font_pushed = false;
}
