// Stand-in until the palette-file module exists: the nearest of all
// entries by squared distance, ties to the lower index.
#include "dunmoss/graphics/surface.h"

int nearest_colour(const sPalette* palette, sColour colour) {
    if (palette == nullptr || palette->entries == nullptr) return 0;
    int best = 0;
    int best_distance = 195076;  // above any real distance
    for (int i = 0; i < palette->count; ++i) {
        const sColour& e = palette->entries[i];
        const int dr = e.red - colour.red, dg = e.green - colour.green, db = e.blue - colour.blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance == 0) return i;
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}
