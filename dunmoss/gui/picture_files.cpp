// Picture files of the GUI: loading by kind, freeing by kind, the
// transparency of one pixel, and the directories pictures load from.
#include <cctype>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/world/worldfile.h"

// Compares the last three characters without regard to case and asks for no dot: "door.SUR" and
// "doorsur" both match. The length test keeps the pointer inside the string, and the casts are
// needed because toupper is undefined for negative char values.
bool gui_is_sur_name(const std::string& name) {
    if (name.size() < 3) return false;
    const char* end = name.c_str() + name.size() - 3;
    return std::toupper(static_cast<unsigned char>(end[0])) == 'S' &&
           std::toupper(static_cast<unsigned char>(end[1])) == 'U' &&
           std::toupper(static_cast<unsigned char>(end[2])) == 'R';
}

sSurface* gui_load_picture(FilePath* directory, const std::string& name, int width, int height) {
    if (gui_is_sur_name(name)) return create_SUR_surface(directory, name.c_str(), 0);
    // Only the other kinds need a size from the caller; a width or height below 1 gives null,
    // while a SUR name is loaded whatever the size.
    if (width < 1 || height < 1) return nullptr;
    return create_file_surface(0, width, height, 0, 0, directory, name.c_str(), 0, 0);
}

void gui_free_picture(sSurface* surface) {
    if (surface == nullptr) return;
    // Each kind must go back to the release function that matches its creation. The surface itself
    // is asked, since its file name is not at hand here.
    if (is_SUR_surface(surface)) {
        free_SUR_surface(surface);
    } else {
        free_file_surface(surface);
    }
}

int gui_pixel_shows(sSurface* surface, int x, int y) {
    // Points outside the surface count as not shown, so callers need not clip first.
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return 0;
    sSurfaceLock lock{};
    lock.flags = LOCK_READ;
    lock.x = x;
    lock.y = y;
    // Only the one pixel is locked, so it is read below at 0, 0 relative to the lock and not at x,
    // y.
    lock.width = lock.height = 1;
    if (!lock_surface(surface, &lock)) return 0;
    sColour pixel{};
    // Without a row reader the pixel stays zeroed and the answer is 0. Otherwise an alpha of 1
    // already counts as shown.
    if (lock.rows.get_rgba_row != nullptr) lock.rows.get_rgba_row(&lock, 0, 0, 1, &pixel);
    unlock_surface(&lock);
    return pixel.alpha != 0 ? 1 : 0;
}

void gui_read_sub_path(RecordBody* body, GraphicData* g, FilePath* slot) {
    if (!reader_find_key(body, ":sub_path")) return;
    std::string sub;
    gui_read_token(body, &sub);
    // The word has been read by now, so the reader is past it even when there is no slot to use it
    // with. The two parts are joined as they stand: "art/" and "doors" give "art/doors".
    if (slot == nullptr || slot->roots.empty()) return;
    // The sub-directory lies inside the slot's own directory.
    FilePath* made = graphic_path_get((slot->dir + sub).c_str(), slot->roots[0], 0);
    // On failure the earlier directory stays in use. On success it is released first, except for
    // the shared program path, which is not this picture's to release.
    if (made == nullptr) return;
    if (g->directory != nullptr && g->directory != fileio_program_path) graphic_path_release(g->directory);
    g->directory = made;
}

// Graphic's reset leaves the program path as the "none chosen" mark; a
// picture without ":sub_path" loads from its slot.
FilePath* gui_picture_directory(const GraphicData* g, FilePath* slot) {
    if (g->directory != nullptr && g->directory != fileio_program_path) return g->directory;
    // Without a slot the answer is the directory as it stands, which is the program path or null.
    return slot != nullptr ? slot : g->directory;
}

void gui_blit_part(sSurface* surface, int sx, int sy, int width, int height, sSurface* destination, int dx,
                   int dy, int part_transparent) {
    // Either source is enough for a transparent copy: the surface's own transparency bits or the
    // caller's request for this part.
    const int flags = (surface->flags & SURFACE_TRANSPARENCY_MASK) != 0 || part_transparent != 0 ? 1 : 0;
    blit_surface(surface, sx, sy, width, height, destination, dx, dy, flags);
}
