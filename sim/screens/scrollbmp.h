// Scrollbmp: the map picture of the mission-planning and briefing screens.
// The map is a grid of picture tiles; the widget shows the whole area's
// overview (zoom level 1) or a square part of the tiled map scaled to its
// size, at up to five levels. It scrolls, zooms at the mouse or at the view
// and centres on a point of the easy map beside it, where a marker per
// level shows the view; after each change the parent screen redraws its
// icons (draw_icons).
//
// Sizes: W = tiles across x tile width, H = tiles down x tile height. The
// easy map converts with W on both axes; scrolling limits use H. Sums and
// products are formed in 64 bits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dunmoss/gui/widgets.h"

struct FilePath;
struct sSurface;

inline constexpr int32_t MAP_MAX_TILES = 100;
inline constexpr int32_t MAP_MAX_ZOOM = 5;
inline constexpr int32_t MAP_TILE_MAX = 4096;   // pixels of a tile side
inline constexpr int32_t MAP_VIEW_START = 400;  // view size before the first zoom
// Where the widget's picture starts on the screen (the mouse conversion).
inline constexpr int32_t MAP_SCREEN_X = 35, MAP_SCREEN_Y = 37;

// A map data file as read.
struct MapData {
    int32_t tiles_across, tiles_down;
    int32_t tile_width, tile_height;
    std::vector<std::string> tiles;  // row by row, without ".sur"
    int32_t max_zoom;
    GuiRect window;  // the map on the screen, for zoom_area
    std::string overview;
};

// Reads a map data file from the directory; stops with a message naming the
// file when it cannot be opened or holds anything outside the model (more
// than 100 tiles, a maximum zoom outside 1..5, a grid or tile size below 1
// or above the limits, a deepest view under one pixel, a missing value).
void read_map_data(FilePath* directory, const char* name, MapData* out);

struct ScrollbmpData {
    BitmapData bitmap;
    MapData* map;  // none before ":MapData"
    int32_t zoom;  // 1 = the whole map
    int32_t centre_x, centre_y;
    int32_t view_x, view_y, view_width, view_height;
    sSurface* composed;  // none until the first composition
    int32_t parent_screen;
    std::array<int32_t, MAP_MAX_ZOOM> markers;  // for levels 5, 4, 3, 2, 1
    GuiRect overview;                           // the easy map; width 0 without ":Easymap"
    std::string* map_file;
};

// How composition gets and lets go of tile and overview pictures; tests
// record through their own.
using MapPictureLoad = sSurface* (*)(FilePath* directory, const char* name);
using MapPictureFree = void (*)(sSurface* surface);
extern MapPictureLoad map_picture_load;
extern MapPictureFree map_picture_free;

extern ClassRecord* class_scrollbmp;
int init_Scrollbmp_class();
ScrollbmpData* scrollbmp_data(int32_t id);
// Composes the view into the widget's picture (from disk, every time).
void compose_map_view(int32_t id);
