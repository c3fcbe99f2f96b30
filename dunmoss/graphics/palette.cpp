// Nearest colour in a palette: the system palette through its inverse table
// when one is loaded, else by searching its entries.
#include <algorithm>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"

namespace {

// Above any real squared distance (3 * 255 * 255 = 195075).
constexpr int NO_DISTANCE = 195076;

// A colour that surface palettes may hold as a marker and that the search of
// all entries never hands out (red 253, green 7, blue 249).
constexpr sColour RESERVED_COLOUR = {249, 7, 253, 0};

// The window of the system palette searched without an inverse table: the
// entries below and above it belong to the desktop, except full screen.
constexpr int SYSTEM_FIRST = 10, SYSTEM_LAST = 245;
constexpr int FULL_SCREEN_FIRST = 1, FULL_SCREEN_LAST = 254;

int squared_distance(sColour a, sColour b) {
    const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
    return dr * dr + dg * dg + db * db;
}

// The nearest of entries first..last that `wanted` accepts; an exact match
// ends the search and ties keep the lower index. 0 when none is accepted.
template <typename Accept>
int nearest_in(const sPalette* palette, int first, int last, sColour colour, Accept wanted) {
    last = std::min(last, std::min<int>(palette->count, PALETTE_SIZE) - 1);
    int best = 0;
    int best_distance = NO_DISTANCE;
    for (int i = first; i <= last; ++i) {
        const sColour& entry = palette->entries[i];
        if (!wanted(entry)) continue;
        const int distance = squared_distance(entry, colour);
        if (distance == 0) return i;
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

bool same_rgb(sColour a, sColour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace

int nearest_colour(const sPalette* palette, sColour colour) {
    if (palette == nullptr || palette->entries == nullptr) return 0;
    if (palette == &system_palette) {
        if (palette->inverse_table != nullptr)
            return palette->inverse_table[(colour.red >> 3) * 1024 + (colour.green >> 3) * 32 + (colour.blue >> 3)];
        // Without a table only colours marked as wanting a palette match
        // (bit 1 of their fourth byte) are searched for.
        if ((colour.alpha & 0x02) == 0) return 0;
        const auto any = [](sColour) { return true; };
        if (graphics_state.config.screen_flags & SCREEN_FLAG_FULL_SCREEN)
            return nearest_in(palette, FULL_SCREEN_FIRST, FULL_SCREEN_LAST, colour, any);
        return nearest_in(palette, SYSTEM_FIRST, SYSTEM_LAST, colour, any);
    }
    const int32_t caps = graphics_state.capability_flags;
    if ((caps & GFX_CAP_FORMAT_PREF_0) && !(caps & GFX_CAP_FLAGGED_SEARCH_OFF))
        return nearest_in(palette, 0, PALETTE_SIZE - 1, colour,
                          [](sColour e) { return (e.alpha & PALETTE_FLAG_CANDIDATE) != 0; });
    return nearest_in(palette, 0, PALETTE_SIZE - 1, colour, [](sColour e) { return !same_rgb(e, RESERVED_COLOUR); });
}
