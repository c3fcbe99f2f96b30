// The map data file of the map picture: grid, tile pictures, deepest zoom,
// the map's window on the screen and the overview picture.
#include <cstdint>
#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/screens/scrollbmp.h"

namespace {

// Reads a map description as a fixed sequence of values: grid and tile sizes, tile names, deepest
// zoom, window and overview name. Values are checked as they arrive, and a bad or missing one
// closes the file and ends the program with a message. The result is built in a local record and
// handed over at the end, so the caller's record is never left half filled.
constexpr int NAME_BUFFER = 1024;  // names are kept whole up to here; the picture loader judges them

// Closes the file first, because stop does not return and nobody else could do it.
[[noreturn]] void refuse(FileHandle* file, const char* name, const char* what) {
    sfclose(file);
    stop("Scrolling bitmap data file <%s>: %s", name, what);
}

// A return value is always a number that was read; a missing one ends in refuse, so callers check
// just the range.
int32_t read_number(FileHandle* file, const char* name, const char* what) {
    int value = 0;
    if (sfread_int(file, &value) == 0) refuse(file, name, what);
    return value;
}

std::string read_name(FileHandle* file, const char* name, const char* what) {
    // One extra byte leaves room for the terminator, and the zero fill keeps the text terminated.
    std::vector<char> buffer(NAME_BUFFER + 1, '\0');
    if (sfread_string(file, buffer.data(), static_cast<int>(buffer.size())) == 0) refuse(file, name, what);
    return buffer.data();
}

}  // namespace

void read_map_data(FilePath* directory, const char* name, MapData* out) {
    // A null directory is treated like a file that cannot be opened.
    FileHandle* file = directory != nullptr ? sfopen(directory, name, "r") : nullptr;
    if (file == nullptr) stop("Unable to open scrolling bitmap data file <%s>", name);
    MapData map;
    map.tiles_across = read_number(file, name, "no tiles across");
    map.tiles_down = read_number(file, name, "no tiles down");
    map.tile_width = read_number(file, name, "no tile width");
    map.tile_height = read_number(file, name, "no tile height");
    if (map.tiles_across < 1 || map.tiles_down < 1) refuse(file, name, "a grid size below 1");
    // Multiplied in 64 bits because both factors are still unchecked above: 65536 x 65536 would
    // wrap to 0 in 32 bits and pass. Once this holds, the plain product for count cannot overflow.
    if (int64_t{map.tiles_across} * map.tiles_down > MAP_MAX_TILES) refuse(file, name, "more than 100 tiles");
    if (map.tile_width < 1 || map.tile_height < 1) refuse(file, name, "a tile size below 1");
    if (map.tile_width > MAP_TILE_MAX || map.tile_height > MAP_TILE_MAX) refuse(file, name, "a tile over 4096 pixels");
    const int32_t count = map.tiles_across * map.tiles_down;
    // Names are stored in file order, so column c of row r is found at c + r * tiles_across.
    for (int32_t i = 0; i < count; ++i) map.tiles.push_back(read_name(file, name, "a tile name missing or too long"));
    map.max_zoom = read_number(file, name, "no maximum zoom");
    if (map.max_zoom < 1 || map.max_zoom > MAP_MAX_ZOOM) refuse(file, name, "a maximum zoom outside 1..5");
    // Level 2 shows half the width and each further level halves that, so five levels need at
    // least 16 pixels: 8, 4, 2, 1.
    const int64_t across = int64_t{map.tiles_across} * map.tile_width;
    if (across < (int64_t{1} << (map.max_zoom - 1))) refuse(file, name, "a deepest view under one pixel");
    map.window.x = read_number(file, name, "no map window");
    map.window.y = read_number(file, name, "no map window");
    map.window.width = read_number(file, name, "no map window");
    map.window.height = read_number(file, name, "no map window");
    for (const int32_t v : {map.window.x, map.window.y, map.window.width, map.window.height}) {
        // The same range applies to position and size, and negative values within it are accepted.
        if (v < -GUI_COORD_MAX || v > GUI_COORD_MAX) refuse(file, name, "a map window beyond the screen's range");
    }
    map.overview = read_name(file, name, "the overview name missing or too long");
    sfclose(file);
    *out = std::move(map);
}
