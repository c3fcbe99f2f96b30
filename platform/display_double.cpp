// The display of the platform double: the same surfaces of plain memory as
// the SDL display (display_surfaces_common.cpp), with presentation into a
// picture kept in memory and the window placement written to the double's log.
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/display_surfaces_common.h"
#include "platform/double.h"

// Stands in for a real screen: shared surface code calls surfaces_show_primary to present, and the
// picture is copied into memory, where plat_display_read_presented finds it. Mode, cooperation and
// window calls change at most the shared surface_display, which starts at 640x480, and most leave
// a line in the double's log. Refused calls return before logging, so the log holds only what took
// effect or was accepted.
SurfaceDisplay surface_display = {.mode_width = 640, .mode_height = 480};

namespace {

// The picture last presented.
struct Presented {
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
};

Presented presented;

void note(const std::string& line) { double_log().push_back(line); }

}  // namespace

uint32_t surfaces_show_primary() {
    // A copy, so later drawing into the primary does not alter what is read back. Without a
    // primary the previous picture stays and the call still succeeds.
    if (const PlatSurface* primary = surface_display.primary) {
        presented.pixels = primary->pixels;
        presented.width = primary->width;
        presented.height = primary->height;
    }
    return PLAT_DD_OK;
}

// Nothing to drop here: the presented picture does not refer to the primary's memory.
void surfaces_primary_freed() {}

uint32_t plat_display_open() {
    if (surface_display.open) return PLAT_DD_OK;
    surfaces_open();
    note("display_open");
    return PLAT_DD_OK;
}

void plat_display_close() {
    if (!surface_display.open) return;
    surfaces_close();
    note("display_close");
}

uint32_t plat_display_set_cooperation(PlatCooperation level, bool) {
    if (!surface_display.open) return PLAT_DDERR_INVALIDOBJECT;
    surface_display.cooperation = level;
    note(level == PlatCooperation::exclusive ? "display_cooperation exclusive"
                                             : "display_cooperation normal");
    return PLAT_DD_OK;
}

uint32_t plat_display_set_mode(int width, int height, int depth) {
    if (!surface_display.open) return PLAT_DDERR_INVALIDOBJECT;
    if (surface_display.cooperation != PlatCooperation::exclusive) return PLAT_DDERR_NOEXCLUSIVEMODE;
    // Any size within the limits is accepted, even one plat_display_modes does not list, such as
    // 720x400.
    if (depth != 16 || width < 1 || height < 1 || width > SURFACES_LARGEST_SIDE ||
        height > SURFACES_LARGEST_SIDE)
        return PLAT_DDERR_UNSUPPORTEDMODE;
    // The mode decides a primary's size, so it cannot change while one exists.
    if (surface_display.primary) return PLAT_DDERR_PRIMARYSURFACEALREADYEXISTS;
    surface_display.mode_width = width;
    surface_display.mode_height = height;
    note("display_mode " + std::to_string(width) + "x" + std::to_string(height));
    return PLAT_DD_OK;
}

std::vector<PlatDisplayMode> plat_display_modes() {
    return {{1920, 1080, 16}, {1280, 1024, 16}, {1024, 768, 16}, {800, 600, 16}, {640, 480, 16}};
}

uint32_t plat_display_wait_vertical_blank() {
    note("display_wait_vertical_blank");
    return PLAT_DD_OK;
}

bool plat_display_save_window(PlatWindowPlacement* placement) {
    *placement = {0, 0, surface_display.mode_width, surface_display.mode_height, false, true, false};
    return true;
}

bool plat_display_fit_window_to_screen() {
    note("display_fit_window_to_screen");
    return true;
}

bool plat_display_size_window(int width, int height) {
    if (width < 1 || height < 1) return false;
    note("display_size_window " + std::to_string(width) + "x" + std::to_string(height));
    // An existing primary keeps its size, and so does the mode; the request is logged and reported
    // as done all the same.
    if (!surface_display.primary) {
        surface_display.mode_width = width;
        surface_display.mode_height = height;
    }
    return true;
}

// Only the size is logged; the mode size in surface_display is left as it is.
void plat_display_restore_window(const PlatWindowPlacement& placement) {
    note("display_restore_window " + std::to_string(placement.width) + "x" +
         std::to_string(placement.height));
}

void plat_display_lose_surfaces() { surfaces_lose_video(); }

bool plat_display_read_presented(std::vector<uint16_t>* pixels, int* width, int* height) {
    if (surface_display.presents == 0) return false;
    *pixels = presented.pixels;
    *width = presented.width;
    *height = presented.height;
    return true;
}
