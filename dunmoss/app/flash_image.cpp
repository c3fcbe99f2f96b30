// The built-in flash picture, drawn by code: a helicopter over hills against
// an evening sky.
#include <algorithm>
#include <array>
#include <cmath>

#include "dunmoss/app/framework.h"

namespace {

using Image = std::array<uint32_t, FLASH_WIDTH * FLASH_HEIGHT>;

// Paints the start-up picture pixel by pixel from formulas, so no image file has to be loaded.
// draw tests each pixel against the hill line and the helicopter's outline, takes its colour from
// rgb, and lays the frame over the result last. flash_image_pixels draws on its first call and
// answers with the same pixels from then on.
uint32_t rgb(int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

bool in_ellipse(int x, int y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// The helicopter seen from the side, nose to the left.
bool in_helicopter(int x, int y) {
    const bool body = in_ellipse(x, y, 150, 96, 34, 14);
    const bool canopy = in_ellipse(x, y, 130, 86, 14, 9);
    // The top edge slopes by integer division, from y = 90 at x = 176 to y = 83 at x = 246, above
    // a flat bottom at 96.
    const bool tail = x >= 176 && x <= 246 && y >= 90 - (x - 176) / 10 && y <= 96;
    const bool fin = in_ellipse(x, y, 246, 84, 4, 12);
    const bool mast = x >= 149 && x <= 153 && y >= 74 && y <= 84;
    const bool rotor = y >= 71 && y <= 73 && x >= 88 && x <= 214;
    const bool tail_rotor = in_ellipse(x, y, 246, 84, 2, 14);
    const bool skids = (y == 118 && x >= 124 && x <= 180) ||
                       ((x == 136 || x == 166) && y >= 108 && y <= 118);
    const bool stub_wing = y >= 100 && y <= 103 && x >= 140 && x <= 168;
    return body || canopy || tail || fin || mast || rotor || tail_rotor || skids || stub_wing;
}

// Two sine waves of different lengths move the ridge less than 23 rows either side of 176, so it
// stays inside the picture.
int hill_height(int x) {
    return 176 + static_cast<int>(14 * std::sin(x * 0.021) + 9 * std::sin(x * 0.057 + 1.3));
}

Image draw() {
    Image image{};
    for (int y = 0; y < FLASH_HEIGHT; ++y) {
        for (int x = 0; x < FLASH_WIDTH; ++x) {
            uint32_t colour;
            if (y > hill_height(x)) {
                colour = rgb(28 - y / 16, 38 - y / 14, 30 - y / 18);
            } else {
                // Dusk: deep blue above fading to amber at the horizon.
                const int t = y * 255 / 180;
                colour = rgb(30 + t * 200 / 255, 40 + t * 110 / 255, 90 - t * 50 / 255);
                // Only sky pixels are tested for the disc, so the hills hide its lower part: at x
                // = 250 the ridge is at row 166 while the disc reaches 186.
                if (in_ellipse(x, y, 250, 168, 18, 18)) colour = rgb(255, 214, 120);
            }
            if (in_helicopter(x, y)) colour = rgb(14, 16, 18);
            image[y * FLASH_WIDTH + x] = colour;
        }
    }
    // A thin frame.
    for (int x = 0; x < FLASH_WIDTH; ++x)
        image[x] = image[(FLASH_HEIGHT - 1) * FLASH_WIDTH + x] = rgb(200, 180, 120);
    for (int y = 0; y < FLASH_HEIGHT; ++y)
        image[y * FLASH_WIDTH] = image[y * FLASH_WIDTH + FLASH_WIDTH - 1] = rgb(200, 180, 120);
    return image;
}

}  // namespace

const uint32_t* flash_image_pixels() {
    // The static array outlives the call, so callers may keep the pointer and must not free it.
    static const Image image = draw();
    return image.data();
}
