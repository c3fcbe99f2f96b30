// Bitmap: a picture of one image file, loaded while a region shows it.
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/runtime/fatal.h"

// Shows a still picture whose surface pixels map one to one onto the object's area. Loading is
// driven by messages: the first GUI_graphic_load fetches the surface, and GUI_graphic_free drops
// it once the parent class reports it unused. Drawing and hit tests work without a surface too, so
// they may arrive before loading or after release. The surface pointer and the loaded flag change
// together on load and release.
ClassRecord* class_bitmap = nullptr;

namespace {

BitmapData* bitmap_data(int32_t id) { return instance_as<BitmapData>(id); }

void release(BitmapData* b) {
    gui_free_picture(b->surface);
    // Clearing the pointer and the flag makes drawing skip the picture and lets the next load
    // fetch it again.
    b->surface = nullptr;
    b->graphic.loaded = 0;
}

intptr_t bm_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_graphic, id);
    BitmapData* b = bitmap_data(id);
    if (b == nullptr) return 0;
    b->surface = nullptr;
    return id;
}

intptr_t bm_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Released before the parent's destroy, while the instance holding the pointer is still valid.
    if (BitmapData* b = bitmap_data(id)) release(b);
    return class_chain_send1(class_graphic, id);
}

intptr_t bm_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_graphic, id, reader);
    BitmapData* b = bitmap_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (b == nullptr || body == nullptr) return 0;
    gui_read_sub_path(body, &b->graphic, gui_bitmaps_dir);
    return id;
}

intptr_t bm_hit_test(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const BitmapData* b = bitmap_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    if (b == nullptr || e == nullptr) return 0;
    const GuiRect& a = b->graphic.area;
    if (!gui_point_in(a, *e)) return 0;
    // Until the picture is loaded, or when it has no transparency flag, the whole area takes the
    // hit; otherwise the pixel under the pointer decides.
    if (b->surface == nullptr || (b->surface->flags & SURFACE_TRANSPARENCY_MASK) == 0) return 1;
    return gui_pixel_shows(b->surface, e->x - a.x, e->y - a.y);
}

intptr_t bm_set_surface(int32_t id, intptr_t destination, intptr_t part_arg, intptr_t, intptr_t) {
    const BitmapData* b = bitmap_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (b == nullptr || part == nullptr) return 0;
    // An unloaded picture draws nothing but still answers 1; 0 is kept for a missing instance or
    // part.
    if (b->surface == nullptr) return 1;
    const GuiRect& a = b->graphic.area;
    // The region is given in the same coordinates as the area, so subtracting the area's corner
    // gives the surface position: region_x 110 with the area at 100 reads from column 10.
    gui_blit_part(b->surface, part->region_x - a.x, part->region_y - a.y, part->width, part->height,
                  reinterpret_cast<sSurface*>(destination), part->rect_x, part->rect_y, part->transparent);
    return 1;
}

intptr_t bm_graphic_load(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_graphic, id, owner);
    BitmapData* b = bitmap_data(id);
    if (b == nullptr || b->graphic.file == nullptr) return 0;
    // The parent is told of every load, but the file is read just while the flag is clear, so
    // repeated loads share one surface.
    if (b->graphic.loaded == 0) {
        FilePath* dir = gui_picture_directory(&b->graphic, gui_bitmaps_dir);
        b->surface = gui_load_picture(dir, *b->graphic.file, b->graphic.area.width, b->graphic.area.height);
        if (b->surface == nullptr) {
            stop_titled("Gui Error", "Cannot create/load or find surface file %s", b->graphic.file->c_str());
        }
        b->graphic.loaded = 1;
    }
    return 1;
}

intptr_t bm_graphic_update(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    // A still picture has no state of its own to advance, so the parent does all the work.
    return class_chain_send2(class_graphic, id, owner);
}

intptr_t bm_graphic_free(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    const intptr_t unused = class_chain_send2(class_graphic, id, owner);
    BitmapData* b = bitmap_data(id);
    if (b == nullptr) return 0;
    // Nonzero from the parent means the surface can go. Otherwise it stays, and the returned flag
    // tells the caller whether a picture is still held.
    if (unused != 0) {
        release(b);
        return 0;
    }
    return b->graphic.loaded;
}

}  // namespace

// Needs class_graphic to exist already, since it becomes the parent of the new class.
int init_Bitmap_class() {
    class_bitmap = create_class(sizeof(ClassRecord), "Bitmap", sizeof(BitmapData), class_graphic);
    ClassRecord* c = class_bitmap;
    declare_method(c, "reset", 1, bm_reset);
    declare_method(c, "destroy", 1, bm_destroy);
    declare_method(c, "fd_read", 2, bm_fd_read);
    declare_method(c, "GUI_hit_test", 2, bm_hit_test);
    declare_method(c, "GUI_set_surface", 3, bm_set_surface);
    declare_method(c, "GUI_graphic_load", 2, bm_graphic_load);
    declare_method(c, "GUI_graphic_update", 2, bm_graphic_update);
    declare_method(c, "GUI_graphic_free", 2, bm_graphic_free);
    return 1;
}
