// What the widget classes share among themselves: picture files, the
// messages they send, and small steps of the region classes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "dunmoss/gui/widgets.h"

struct RecordBody;

// Picture files: a name ending in "SUR" (any case) is a SUR file, anything
// else a PCX or TGA image of the given size.
bool gui_is_sur_name(const std::string& name);
sSurface* gui_load_picture(FilePath* directory, const std::string& name, int width, int height);
void gui_free_picture(sSurface* surface);
// 1 when the pixel at (x, y) of the surface has a non-zero transparency
// byte; 0 outside the surface or when it cannot be read.
int gui_pixel_shows(sSurface* surface, int x, int y);
// The directory a picture loads from: the slot's directory, or a
// sub-directory of the slot's own directory through the Graphic path cache.
void gui_read_sub_path(RecordBody* body, GraphicData* g, FilePath* slot);
FilePath* gui_picture_directory(const GraphicData* g, FilePath* slot);
inline bool gui_point_in(const GuiRect& area, const GuiEvent& e) {
    return gui_rect_holds(area, e.x, e.y);
}
// Blits the picture's share of an update part; the transparent flag is set
// for a transparent surface or part.
void gui_blit_part(sSurface* surface, int sx, int sy, int width, int height, sSurface* destination, int dx,
                   int dy, int part_transparent);

// Messages the widgets send beyond the core's, interned by
// init_GUI_widget_classes (and by each class's init).
struct WidgetMessages {
    Symbol *GUI_on, *GUI_off, *GUI_im_on, *GUI_im_off, *GUI_grayed, *GUI_active;
    Symbol *GUI_get_current_screen, *GUI_load, *GUI_max_layer, *GUI_set_def_cursor, *GUI_move;
    Symbol *GUI_graphic_reset, *GUI_graphic_play, *GUI_add_action, *GUI_get_size;
};
extern WidgetMessages widget_msg;
void intern_widget_messages();

// Pages (Screen, PopUp): reading ":widgets" and ":load_widgets"; loading the
// file into the manager (always marked loaded); on assignment of the
// manager, the load of a page that keeps its widgets; on exit, the kill of
// the children of a page that does not; freeing the name.
void page_read(RecordBody* body, PageWidgets* page);
void page_load(int32_t manager, PageWidgets* page);
void page_manager_assigned(int32_t manager, PageWidgets* page);
void page_left(int32_t id, PageWidgets* page);
void page_free(PageWidgets* page);
// Sends each picture that exists the message with the owner (loading or
// freeing a switch's pictures).
void gui_each_picture(int32_t owner, const Symbol* message, std::initializer_list<int32_t> pictures);
// Switches the region's current graphic: frees the old one for the region
// when `load_each` is set, shows `to` (loading it when set) and posts a redraw.
void gui_show_graphic(int32_t id, int32_t to, bool load_each);
