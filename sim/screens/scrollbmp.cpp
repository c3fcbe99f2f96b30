// Scrollbmp: the map picture's class.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/mouse_query.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/common/game_setup.h"
#include "sim/dragdrop/dragdrop.h"
#include "sim/screens/scrollbmp.h"

// Keeps one view rectangle in map pixels and, when the view or the map changes, rebuilds an
// off-screen surface of the widget's size from picture files. Scroll, centre and zoom handlers
// alter zoom, centre and view, then end in refresh, which composes, asks for a redraw, lets the
// parent screen draw its icons and moves the marker. Painting copies from the finished surface, so
// a change stays invisible until it is composed. The record must have read its map before those
// handlers run, as they stop the program without one. Messages run other code, so instance
// pointers are looked up again after many of them.
ClassRecord* class_scrollbmp = nullptr;

namespace {

// Adapts the three-argument loader to the two-argument MapPictureLoad type, so that
// map_picture_load can point at it.
sSurface* load_sur(FilePath* directory, const char* name) { return create_SUR_surface(directory, name, 0); }

}  // namespace

MapPictureLoad map_picture_load = load_sur;
MapPictureFree map_picture_free = free_SUR_surface;

// Null for an unknown id, for an object whose class is not exactly this one, and before
// init_Scrollbmp_class has run. Handlers lean on this to notice that the widget went away during a
// message.
ScrollbmpData* scrollbmp_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_scrollbmp == nullptr || record->object_class != class_scrollbmp) return nullptr;
    return instance_as<ScrollbmpData>(id);
}

namespace {

// Game types (single mission, campaign, editor mission) by area.
bool area_co_type(int32_t type) { return type == 9 || type == 13 || type == 30; }
bool area_ru_type(int32_t type) { return type == 11 || type == 15 || type == 32; }
bool area_me_type(int32_t type) { return type == 10 || type == 14; }

// The limits on the map file keep a side at or below 100 x 4096 = 409600, so the result itself
// fits 32 bits. It is 64 bits wide because callers multiply it: times 6000 it would already pass
// the 32-bit range.
int64_t map_w(const ScrollbmpData* s) { return int64_t{s->map->tiles_across} * s->map->tile_width; }
int64_t map_h(const ScrollbmpData* s) { return int64_t{s->map->tiles_down} * s->map->tile_height; }
// Guards the divisions by the overview's width and height in to_map. A widget without the
// ":Easymap" key keeps the zeros set by sb_reset and so counts as having none.
bool has_easymap(const ScrollbmpData* s) { return s->overview.width > 0 && s->overview.height > 0; }

// For handlers that cannot do anything sensible without a map: the program ends with the caller's
// message, so the result needs no null check.
ScrollbmpData* data_or_stop(int32_t id, const char* message) {
    ScrollbmpData* s = scrollbmp_data(id);
    if (s == nullptr || s->map == nullptr) stop("%s", message);
    return s;
}

// The widget's own directory, else the GUI's picture directory.
FilePath* picture_directory(const ScrollbmpData* s) {
    // A directory equal to the program path counts as none of its own and falls through to the
    // GUI's.
    FilePath* own = s->bitmap.graphic.directory;
    return own != nullptr && own != fileio_program_path ? own : gui_bitmaps_dir;
}

// At least 1, because the value serves as a divisor in the mouse conversion and as the size of the
// composed surface.
int32_t widget_width(const ScrollbmpData* s) { return std::max(1, s->bitmap.graphic.area.width); }
int32_t widget_height(const ScrollbmpData* s) { return std::max(1, s->bitmap.graphic.area.height); }

void draw_icons(const ScrollbmpData* s) {
    if (s->parent_screen != 0) send1(s->parent_screen, getsym("draw_icons"));
}

void reset_draw(int32_t id) { send2(id, gui_msg.GUI_reset_draw, 0); }

// Map position <-> easy-map position; without an easy map they are one.
void to_overview(const ScrollbmpData* s, int64_t mx, int64_t my, int32_t* ox, int32_t* oy) {
    // Without an easy map the view's own coordinates pass through unchanged, which keeps the pair
    // of conversions usable as a round trip in sb_zoom.
    if (!has_easymap(s)) {
        *ox = static_cast<int32_t>(mx);
        *oy = static_cast<int32_t>(my);
        return;
    }
    // With W = 1024 and an easy map at x 500, 128 wide, map x 512 gives 500 + 128 * 512 / 1024 =
    // 564.
    const int64_t w = map_w(s);
    *ox = static_cast<int32_t>(s->overview.x + s->overview.width * mx / w);
    *oy = static_cast<int32_t>(s->overview.y + s->overview.height * my / w);
}

// Inverse of to_overview up to rounding: with W = 1024 and an easy map 128 wide at x 500, both 512
// and 519 become 564, and 564 comes back as 512. The result stays in 64 bits and is not limited to
// the map; centre_on does that.
void to_map(const ScrollbmpData* s, int64_t ox, int64_t oy, int64_t* mx, int64_t* my) {
    if (!has_easymap(s)) {
        *mx = ox;
        *my = oy;
        return;
    }
    const int64_t w = map_w(s);
    *mx = (ox - s->overview.x) * w / s->overview.width;
    *my = (oy - s->overview.y) * w / s->overview.height;
}

// The map data holds the name without its extension. The text lives only until this function
// returns, so the pointer in the message is good for the length of the send and no longer.
void set_overview_name(int32_t id, const ScrollbmpData* s) {
    const std::string name = s->map->overview + ".sur";
    send3(id, gui_msg.GUI_graphic_reload_file, 0, reinterpret_cast<intptr_t>(name.c_str()));
}

// Loads one picture, scales a part of it into the target and frees it again, so no tile stays in
// memory between calls. A picture that cannot be loaded leaves its part of the target as it was.
void stretch_picture(FilePath* dir, const std::string& name, int x, int y, int w, int h, sSurface* to, int dx, int dy,
                     int dw, int dh) {
    // A thin slice can shrink to nothing: 1 map pixel of a 512 wide view on a 400 wide widget is 1
    // * 400 / 512 = 0 pixels. Leaving before the load also saves the disk read.
    if (w < 1 || h < 1 || dw < 1 || dh < 1) return;
    sSurface* picture = map_picture_load(dir, name.c_str());
    if (picture == nullptr) return;
    stretch_blit_surface(picture, x, y, w, h, to, dx, dy, dw, dh);
    map_picture_free(picture);
}

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero. A view
// starting at -100 with 256 pixel tiles lies in column -1, not 0; the view can start above the map
// when a map is less tall than the view and is scrolled down.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void compose_map_view(int32_t id) {
    ScrollbmpData* s = scrollbmp_data(id);
    if (s == nullptr || s->map == nullptr) return;
    // The surface is made anew each time, so it follows the widget's present size. If creation
    // fails, composed is left null and sb_set_surface paints nothing.
    if (s->composed != nullptr) destroy_surface(s->composed);
    const int32_t ww = widget_width(s), wh = widget_height(s);
    s->composed = create_surface(0, ww, wh, 0, 0, nullptr, nullptr);
    if (s->composed == nullptr) return;
    FilePath* dir = picture_directory(s);
    const MapData& m = *s->map;
    if (s->zoom <= 1) {
        // The message may run other handlers, so the instance is looked up again before its
        // surface is used.
        set_overview_name(id, s);
        if ((s = scrollbmp_data(id)) == nullptr) return;
        sSurface* picture = map_picture_load(dir, (m.overview + ".sur").c_str());
        if (picture != nullptr) {
            stretch_blit_surface(picture, 0, 0, picture->width, picture->height, s->composed, 0, 0, ww, wh);
            map_picture_free(picture);
        }
        return;
    }
    // Sizes are raised to 1 because they are divisors below, and 64 bits keep the edge sums and
    // scaled products from overflowing.
    const int64_t vx = s->view_x, vy = s->view_y, vw = std::max(1, s->view_width), vh = std::max(1, s->view_height);
    const int64_t tw = m.tile_width, th = m.tile_height;
    const int64_t c0 = floor_div(vx, tw), r0 = floor_div(vy, th);
    const auto in_grid = [&m](int64_t c, int64_t r) {
        return c >= 0 && r >= 0 && c < m.tiles_across && r < m.tiles_down;
    };
    const auto tile_name = [&m](int64_t c, int64_t r) {
        return m.tiles[static_cast<size_t>(c + r * m.tiles_across)] + ".sur";
    };
    // The view lies inside a single tile, so one scaled copy does. With 256 pixel tiles, a view at
    // x 300 that is 128 wide has c0 = 1 and ends at 428, before 512; the source then starts at 300
    // - 256 = 44.
    if ((c0 + 1) * tw >= vx + vw && (r0 + 1) * th >= vy + vh) {
        if (in_grid(c0, r0)) {
            stretch_picture(dir, tile_name(c0, r0), static_cast<int>(vx - c0 * tw), static_cast<int>(vy - r0 * th),
                            static_cast<int>(vw), static_cast<int>(vh), s->composed, 0, 0, ww, wh);
        }
        return;
    }
    // Tile by tile; a part outside the grid stays blank. Destination edges
    // come from the map positions, so neighbouring parts meet exactly.
    for (int64_t r = r0; r * th < vy + vh; ++r) {
        const int64_t top = std::max(vy, r * th), bottom = std::min(vy + vh, (r + 1) * th);
        const int64_t dy0 = (top - vy) * wh / vh, dy1 = (bottom - vy) * wh / vh;
        for (int64_t c = c0; c * tw < vx + vw; ++c) {
            if (!in_grid(c, r)) continue;
            // The part of this column inside the view, in map pixels. For a view at x 100, 512
            // wide, on a 400 wide widget with 256 pixel tiles, the cuts at 100, 256, 512 and 612
            // land on 0, 121, 321 and 400, giving widths 121, 200 and 79 with no gap or overlap.
            const int64_t left = std::max(vx, c * tw), right = std::min(vx + vw, (c + 1) * tw);
            const int64_t dx0 = (left - vx) * ww / vw, dx1 = (right - vx) * ww / vw;
            stretch_picture(dir, tile_name(c, r), static_cast<int>(left - c * tw), static_cast<int>(top - r * th),
                            static_cast<int>(right - left), static_cast<int>(bottom - top), s->composed,
                            static_cast<int>(dx0), static_cast<int>(dy0), static_cast<int>(dx1 - dx0),
                            static_cast<int>(dy1 - dy0));
            if ((s = scrollbmp_data(id)) == nullptr) return;
        }
    }
}

namespace {

// Puts the current level's marker with its top left corner at the view's corner on the easy map.
// The marker keeps its own width and height, which are asked for first because the move message
// takes a whole rectangle.
void move_marker(const ScrollbmpData* s) {
    // The zoom test protects the index below: level 5 uses entry 0 and level 1 uses entry 4.
    if (!has_easymap(s) || s->zoom < 1 || s->zoom > MAP_MAX_ZOOM) return;
    const int32_t marker = s->markers[static_cast<size_t>(MAP_MAX_ZOOM - s->zoom)];
    if (marker == 0) return;
    GuiRect area{};
    send2(marker, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
    int32_t x = 0, y = 0;
    to_overview(s, s->view_x, s->view_y, &x, &y);
    GuiRect to{x, y, area.width, area.height};
    send2(marker, getsym("GUI_move"), reinterpret_cast<intptr_t>(&to));
}

// Sets position and centre but leaves the view's size to the caller. The centre is the middle of
// the map, not of the stored view, since at level 1 composition ignores the view rectangle.
void whole_map_view(ScrollbmpData* s) {
    s->view_x = s->view_y = 0;
    s->centre_x = static_cast<int32_t>(map_w(s) / 2);
    s->centre_y = static_cast<int32_t>(map_h(s) / 2);
}

// Applies no limits, so the view may reach past the map's edge. sb_zoom, which uses it, calls
// centre_on afterwards to bring the view back inside.
void place_view_around_centre(ScrollbmpData* s) {
    s->view_x = s->centre_x - s->view_width / 2;
    s->view_y = s->centre_y - s->view_height / 2;
}

// After a change of view: the picture, its redraw, the icons, the marker.
void refresh(int32_t id) {
    // Composition comes first so that the redraw finds the new picture, and the instance is
    // fetched afterwards because both steps send messages that may have ended the widget.
    compose_map_view(id);
    reset_draw(id);
    if (const ScrollbmpData* s = scrollbmp_data(id)) {
        draw_icons(s);
        move_marker(s);
    }
}

intptr_t sb_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_bitmap, id);
    if (ScrollbmpData* s = scrollbmp_data(id)) {
        // Pointers are cleared without being freed, so a reset belongs before the widget owns a
        // map or a surface. Freeing is left to sb_destroy.
        s->map = nullptr;
        s->composed = nullptr;
        s->map_file = nullptr;
        s->markers.fill(0);
        s->overview = {};
        s->zoom = 1;
    }
    return result;
}

intptr_t sb_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // What the widget owns is released before the parent class runs, while the instance can still
    // be reached. Each pointer is nulled so that nothing later in the destruction sees a freed
    // one.
    if (ScrollbmpData* s = scrollbmp_data(id)) {
        if (s->composed != nullptr) destroy_surface(s->composed);
        s->composed = nullptr;
        delete s->map;
        s->map = nullptr;
        delete s->map_file;
        s->map_file = nullptr;
    }
    return class_chain_send1(class_bitmap, id);
}

// The new map is read completely before the old one is deleted, as read_map_data either fills it
// or stops the program. The name must not point into the widget's own map_file, which is deleted
// before the copy is made. References to the previous map are invalid after this call.
void load_map(ScrollbmpData* s, const char* name) {
    auto map = std::make_unique<MapData>();
    read_map_data(data_path, name, map.get());
    delete s->map;
    s->map = map.release();
    delete s->map_file;
    s->map_file = new std::string(name);
}

intptr_t sb_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_bitmap, id, reader);
    ScrollbmpData* s = scrollbmp_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (s == nullptr || body == nullptr) stop("scrolling_bitmap_fd_read: failed DATA(s)");
    // The parent screen and the map file are required and end the program when absent; the easy
    // map is optional.
    if (!reader_find_key(body, ":Screen")) stop("scrolling_bitmap_fd_read: need to know parent screen");
    std::string name;
    const int32_t screen = gui_read_object_name(body, &name);
    if (!reader_find_key(body, ":MapData")) stop("Every scrolling bitmap must have a mapdata file");
    std::string file;
    gui_read_token(body, &file);
    // Reading names from the record may run other code, so the pointer is fetched again before the
    // results are stored.
    if ((s = scrollbmp_data(id)) == nullptr) stop("scrolling_bitmap_fd_read: failed DATA(s)");
    s->parent_screen = screen;
    load_map(s, file.c_str());
    if (reader_find_key(body, ":Easymap")) {
        gui_read_area(body, &s->overview, id, ":Easymap");
        // Five names are expected after the area, from level 5 down to level 1, which matches the
        // index MAP_MAX_ZOOM - zoom used elsewhere. An entry of 0 means that the level has no
        // marker.
        for (int32_t& marker : s->markers) {
            std::string marker_name;
            marker = gui_read_object_name(body, &marker_name);
        }
    }
    set_overview_name(id, s);
    if ((s = scrollbmp_data(id)) == nullptr) return 0;
    s->zoom = 1;
    s->view_x = s->view_y = 0;
    // This size is a placeholder: level 1 draws the whole overview without it, and the first zoom
    // in replaces it with half the map's width.
    s->view_width = s->view_height = MAP_VIEW_START;
    s->centre_x = static_cast<int32_t>(map_w(s) / 2);
    s->centre_y = static_cast<int32_t>(map_h(s) / 2);
    if (s->composed != nullptr) destroy_surface(s->composed);
    // With no surface the widget paints nothing until a map_draw2d, map_detail or view change
    // composes one.
    s->composed = nullptr;
    return id;
}

intptr_t sb_set_surface(int32_t id, intptr_t destination, intptr_t part_arg, intptr_t, intptr_t) {
    const ScrollbmpData* s = scrollbmp_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (s == nullptr || destination == 0 || part == nullptr) return 0;
    // Before the first composition there is nothing to show (a missing
    // source would be read as the screen itself).
    if (s->composed == nullptr) return 1;
    const GuiRect& a = s->bitmap.graphic.area;
    // The region is in the same coordinates as the widget's area, so subtracting the area's corner
    // gives the place in the composed picture: region x 135 on a widget at 35 reads from column
    // 100.
    blit_surface(s->composed, part->region_x - a.x, part->region_y - a.y, part->width, part->height,
                 reinterpret_cast<sSurface*>(destination), part->rect_x, part->rect_y, 0);
    // Icons are not part of the composed picture, so they have to be drawn again after it has been
    // copied.
    draw_icons(s);
    return 1;
}

// Directions are 0 up, 1 down, 2 left and 3 right. At level 1 the whole map is visible and the
// call changes nothing; an unknown direction returns 0 without a refresh.
intptr_t sb_scroll(int32_t id, intptr_t direction, intptr_t, intptr_t, intptr_t) {
    ScrollbmpData* s = data_or_stop(id, "scroll_the_bitmap: failed DATA(self)");
    if (s->zoom <= 1) return id;
    // A quarter of the view per step. Small views move by one map pixel, since below a height of 4
    // the division would give 0 and the view would never move.
    const int32_t step = s->view_height <= 16 ? 1 : s->view_height / 4;
    const int64_t w = map_w(s), h = map_h(s);
    switch (direction) {
        case 0:
            // View and centre move together so that a later zoom starts from what is shown. With a
            // view 512 high at y 100 the step is 128, which would pass the top, so y becomes 0 and
            // the centre 256.
            if (s->view_y - step > 0) {
                s->view_y -= step;
                s->centre_y -= step;
            } else {
                s->view_y = 0;
                s->centre_y = s->view_height / 2;
            }
            break;
        case 1:
            // The step is widened so that the sum of position, size and step is formed in 64 bits.
            if (s->view_y + s->view_height + int64_t{step} < h) {
                s->view_y += step;
                s->centre_y += step;
            } else {
                s->view_y = static_cast<int32_t>(h - s->view_height);
                s->centre_y = s->view_y + s->view_height / 2;
            }
            break;
        case 2:
            if (s->view_x - step > 0) {
                s->view_x -= step;
                s->centre_x -= step;
            } else {
                s->view_x = 0;
                s->centre_x = s->view_width / 2;
            }
            break;
        case 3:
            if (s->view_x + s->view_width + int64_t{step} < w) {
                s->view_x += step;
                s->centre_x += step;
            } else {
                s->view_x = static_cast<int32_t>(w - s->view_height);
                s->centre_x = s->view_x + s->view_width / 2;
            }
            break;
        default: return 0;
    }
    refresh(id);
    return id;
}

// Takes a point on the easy map, or a map position when there is none, and makes it the middle of
// the view as far as the edges allow. At level 1 the point is ignored, but the refresh still
// happens, which is why sb_zoom can end here in both directions.
void centre_on(int32_t id, int32_t px, int32_t py) {
    ScrollbmpData* s = data_or_stop(id, "centre_the_bitmap: failed DATA(self)");
    const int64_t w = map_w(s);
    if (s->zoom <= 1) {
        whole_map_view(s);
    } else {
        int64_t mx = 0, my = 0;
        to_map(s, px, py, &mx, &my);
        // A point far outside the map is pulled to within one map width of it, so the casts to 32
        // bits and the subtractions below cannot overflow.
        mx = std::clamp<int64_t>(mx, -w, 2 * w);
        my = std::clamp<int64_t>(my, -w, 2 * w);
        s->centre_x = static_cast<int32_t>(mx);
        s->centre_y = static_cast<int32_t>(my);
        s->view_x = s->centre_x - s->view_width / 2;
        if (s->view_x < 0) {
            s->view_x = 0;
            s->centre_x = s->view_width / 2;
        } else if (s->view_x + int64_t{s->view_width} > w - 1) {
            s->view_x = static_cast<int32_t>(w - s->view_width - 1);
            s->centre_x = static_cast<int32_t>(w - s->view_width / 2 - 1);
        }
        s->view_y = s->centre_y - s->view_height / 2;
        if (s->view_y < 0) {
            s->view_y = 0;
            s->centre_y = s->view_height / 2;
        } else if (s->view_y + int64_t{s->view_height} > w - 1) {
            s->view_y = static_cast<int32_t>(w - s->view_height - 1);
            s->centre_y = static_cast<int32_t>(w - s->view_height / 2 - 1);
        }
    }
    refresh(id);
}

// The argument points to two 32-bit integers, x then y, on the easy map.
intptr_t sb_centre(int32_t id, intptr_t point_arg, intptr_t, intptr_t, intptr_t) {
    const auto* point = reinterpret_cast<const int32_t*>(point_arg);
    if (point == nullptr) return 0;
    centre_on(id, point[0], point[1]);
    return id;
}

// Returns 1 with the position filled in. On 0 the outputs are untouched, so callers must give them
// a value first.
int32_t manager_mouse_position(const ScrollbmpData* s, int32_t* x, int32_t* y) {
    // A picture made inside a region's body may have no manager of its
    // own: its screen's is the same.
    int32_t manager = s->bitmap.graphic.gui.manager;
    if (manager == 0 && s->parent_screen != 0) {
        if (const GuiBaseData* screen = gui_base_data(s->parent_screen)) manager = screen->manager;
    }
    if (manager == 0) return 0;
    const auto mouse = static_cast<int32_t>(send1(manager, gui_msg.GUI_get_mouse));
    MousePointer pointer{};
    if (mouse_query(mouse, &pointer) == 0) return 0;
    *x = pointer.x;
    *y = pointer.y;
    return 1;
}

// Shows the picture for the current level on the object named "scalebmp", for instance
// "scalec3.sur" at level 3 for the first group of game types and "scaler3.sur" for the rest. A
// screen without that object is left alone.
void scale_picture(const ScrollbmpData* s) {
    const int32_t scale = gui_named_object("scalebmp");
    if (scale == 0) return;
    char name[32];
    std::snprintf(name, sizeof name, area_co_type(mission_type) ? "scalec%d.sur" : "scaler%d.sur", s->zoom);
    send3(scale, gui_msg.GUI_graphic_reload_file, 0, reinterpret_cast<intptr_t>(name));
}

// Kinds 0 and 1 zoom in and out at the mouse, 2 and 3 do so from the view's position. At the first
// or the deepest level the call returns the id with nothing changed or redrawn.
intptr_t sb_zoom(int32_t id, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    ScrollbmpData* s = data_or_stop(id, "zoom_the_bitmap: failed DATA(self)");
    const bool out = kind == 1 || kind == 3;
    if (kind < 0 || kind > 3) return 0;
    if (out ? s->zoom <= 1 : s->zoom >= s->map->max_zoom) return id;
    const int64_t w = map_w(s);
    int32_t ref_x = 0, ref_y = 0;
    if (kind >= 2) {
        // The reference point is worked out before zoom and view change, because its formulas
        // describe the picture still on the screen. It is kept in easy-map coordinates, the form
        // centre_on expects.
        to_overview(s, s->view_x, s->view_y, &ref_x, &ref_y);
    } else {
        int32_t mouse_x = 0, mouse_y = 0;
        manager_mouse_position(s, &mouse_x, &mouse_y);
        int64_t mx = 0, my = 0;
        if (s->zoom <= 1) {
            // At level 1 the widget spans the whole map: with W = 1024 and a widget 400 wide,
            // mouse x 235 is 200 pixels in and gives 200 * 1024 / 400 = 512. Deeper levels scale
            // by the view's size and add its position instead.
            mx = (int64_t{mouse_x} - MAP_SCREEN_X) * w / widget_width(s);
            my = (int64_t{mouse_y} - MAP_SCREEN_Y) * w / widget_height(s);
        } else {
            mx = (int64_t{mouse_x} - MAP_SCREEN_X) * s->view_width / widget_width(s) + s->view_x;
            my = (int64_t{mouse_y} - MAP_SCREEN_Y) * s->view_height / widget_height(s) + s->view_y;
        }
        to_overview(s, mx, my, &ref_x, &ref_y);
    }
    const int32_t previous = s->zoom;
    if (out) {
        --s->zoom;
        if (s->zoom == 1) {
            s->view_width = widget_width(s);
            s->view_height = widget_height(s);
            whole_map_view(s);
        } else {
            // Undoes one halving, apart from the pixel that an odd size loses: 75 becomes 37 and
            // then 74.
            s->view_width *= 2;
            s->view_height *= 2;
            place_view_around_centre(s);
        }
    } else {
        if (s->zoom == 1) {
            // The first step in takes a square of half the map's width and later steps halve it: W
            // = 1024 gives 512, 256, 128 and 64 for levels 2 to 5.
            s->view_width = s->view_height = static_cast<int32_t>(w / 2);
            s->centre_x = static_cast<int32_t>(w / 2);
            s->centre_y = static_cast<int32_t>(map_h(s) / 2);
        } else {
            s->view_width = std::max(1, s->view_width / 2);
            s->view_height = std::max(1, s->view_height / 2);
        }
        place_view_around_centre(s);
        ++s->zoom;
    }
    // Swaps the markers of the new and the previous level. Both indexes stay inside the array
    // because zoom is kept between 1 and the map's maximum, which is at most 5.
    const int32_t shown = s->markers[static_cast<size_t>(MAP_MAX_ZOOM - s->zoom)];
    const int32_t left = s->markers[static_cast<size_t>(MAP_MAX_ZOOM - previous)];
    if (shown != 0) send1(shown, gui_msg.GUI_enable);
    if (left != 0) send1(left, gui_msg.GUI_disable);
    // Replaces the provisional position set above with the reference point, applies the edge
    // limits and refreshes. The scale picture follows once the widget is known to have survived
    // that.
    centre_on(id, ref_x, ref_y);
    if ((s = scrollbmp_data(id)) != nullptr) scale_picture(s);
    return id;
}

// Chooses the map by the current game type and returns to the whole-area view. A type in none of
// the three groups keeps the map already loaded but still has its view reset and redrawn.
intptr_t sb_switch_map(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ScrollbmpData* s = data_or_stop(id, "scroll_the_bitmap: failed DATA(self)");
    s->zoom = 1;
    const char* easy = nullptr;
    if (area_co_type(mission_type)) {
        load_map(s, "mapcol.dat");
        easy = "c128.sur";
    } else if (area_ru_type(mission_type)) {
        load_map(s, "maprus.dat");
        easy = "r128.sur";
    } else if (area_me_type(mission_type)) {
        stop("ScrBitmap: switch_the_bitmap :Middle East not supported!");
    }
    s->view_x = s->view_y = 0;
    s->view_width = s->view_height = MAP_VIEW_START;
    whole_map_view(s);
    set_overview_name(id, s);
    if (easy != nullptr) {
        // The easy map is a separate object found by its name, so its picture has to be changed
        // along with this widget's; a screen without one is passed over.
        if (const int32_t easymap = gui_named_object("easymapbmp")) {
            send3(easymap, gui_msg.GUI_graphic_reload_file, 0, reinterpret_cast<intptr_t>(easy));
        }
    }
    refresh(id);
    return id;
}

intptr_t sb_graphic_load(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_bitmap, id, owner);
    const ScrollbmpData* s = scrollbmp_data(id);
    // Reports 0 when the widget has no picture file, in which case no icons are drawn either.
    if (s == nullptr || s->bitmap.graphic.has_file == 0) return 0;
    draw_icons(s);
    return 1;
}

// Composes on request without changing the view, so it can provide the first picture after the
// record is read. It returns 0 when the map or the picture file is missing, where sb_map_detail
// stops the program for a missing map.
intptr_t sb_map_draw2d(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const ScrollbmpData* s = scrollbmp_data(id);
    if (s == nullptr || s->map == nullptr || s->bitmap.graphic.has_file == 0) return 0;
    compose_map_view(id);
    if ((s = scrollbmp_data(id)) != nullptr) draw_icons(s);
    reset_draw(id);
    return id;
}

intptr_t sb_map_detail(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    data_or_stop(id, "scrolling_bitmap_map_detail: failed DATA(self)");
    compose_map_view(id);
    reset_draw(id);
    if (const ScrollbmpData* s = scrollbmp_data(id)) draw_icons(s);
    return id;
}

// Writes into the caller's rectangle which part of the map's window the view covers. At level 1
// that is the whole window.
intptr_t sb_zoom_area(int32_t id, intptr_t rect_arg, intptr_t surface_arg, intptr_t, intptr_t) {
    const ScrollbmpData* s = scrollbmp_data(id);
    auto* rect = reinterpret_cast<GuiRect*>(rect_arg);
    if (s == nullptr || s->map == nullptr || s->bitmap.graphic.has_file == 0 || rect == nullptr) return 0;
    const GuiRect& win = s->map->window;
    if (s->zoom <= 1) {
        *rect = win;
    } else {
        const int64_t w = map_w(s), h = map_h(s);
        // Proportional to the view: a window 200 wide with a view of 512 on W = 1024 gives a width
        // of 100.
        rect->width = static_cast<int32_t>(int64_t{win.width} * s->view_width / w);
        rect->height = static_cast<int32_t>(int64_t{s->view_height} * win.height / h);
        rect->x = static_cast<int32_t>(win.x + int64_t{s->view_x} * win.width / w);
        rect->y = static_cast<int32_t>(win.y + win.height - int64_t{win.height} * s->view_y / h -
                                       int64_t{win.height} * s->view_width / h);
    }
    // The caller receives a copy of the surface record. The composed surface itself still belongs
    // to the widget and is destroyed at the next composition.
    if (surface_arg != 0 && s->composed != nullptr) *reinterpret_cast<sSurface*>(surface_arg) = *s->composed;
    return id;
}

}  // namespace

// The bitmap class must exist before this runs, since it is passed as the parent and the handlers
// chain to it. The class pointer is set before the methods are declared because scrollbmp_data
// compares against it.
int init_Scrollbmp_class() {
    class_scrollbmp = create_class(sizeof(ClassRecord), "Scrollbmp", sizeof(ScrollbmpData), class_bitmap);
    ClassRecord* c = class_scrollbmp;
    declare_method(c, "reset", 1, sb_reset);
    declare_method(c, "destroy", 1, sb_destroy);
    declare_method(c, "GUI_set_surface", 3, sb_set_surface);
    declare_method(c, "fd_read", 2, sb_fd_read);
    declare_gui_action(c, "scroll", 2, sb_scroll);
    declare_gui_action(c, "zoom", 2, sb_zoom);
    declare_click_handler(c, "centre", sb_centre);
    declare_gui_action(c, "switch_map", 1, sb_switch_map);
    declare_method(c, "GUI_graphic_load", 2, sb_graphic_load);
    declare_gui_action(c, "map_draw2d", 3, sb_map_draw2d);
    declare_gui_action(c, "map_detail", 2, sb_map_detail);
    declare_method(c, "zoom_area", 3, sb_zoom_area);
    return 1;
}
