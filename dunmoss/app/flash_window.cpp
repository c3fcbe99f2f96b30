// The flash window: a small picture on top of everything while the engine
// starts, before the main window exists.
#include "dunmoss/app/framework.h"
#include "platform/window.h"

namespace {

// Shows the flash picture in a popup window that start-up code opens and closes. flash_window is
// the one record of it, and null means there is no window. Both the destroy message and
// app_destroy_flash_window reset it, so that a later call can open a new one.
PlatWindow* flash_window = nullptr;

intptr_t flash_wnd_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_CREATE:
        // Uses the window argument because flash_window is not assigned until plat_create_window
        // returns.
        plat_set_topmost(window, true);
        return 0;
    case WM_PAINT: {
        PlatPaint* paint = plat_begin_paint(window);
        plat_paint_image(paint, flash_image_pixels(), FLASH_WIDTH, FLASH_HEIGHT,
                         {0, 0, FLASH_WIDTH, FLASH_HEIGHT});
        plat_end_paint(window, paint);
        return 0;
    }
    case WM_DESTROY:
        flash_window = nullptr;
        return 0;
    default:
        return plat_default_window_proc(window, message, wparam, lparam);
    }
}

}  // namespace

int app_create_flash_window() {
    // A switched-off or already open window counts as success; 0 is answered only when creation
    // fails.
    if (app_hooks.no_flash_window || flash_window) return 1;
    const PlatWindowDesc desc = {"Kelm Flash Bitmap", PlatWindowStyle::popup, FLASH_WIDTH,
                                 FLASH_HEIGHT, false, true, flash_wnd_proc};
    flash_window = plat_create_window(desc);
    if (!flash_window) return 0;
    plat_update_window(flash_window);
    return 1;
}

void app_destroy_flash_window() {
    if (flash_window && plat_window_exists(flash_window)) plat_destroy_window(flash_window);
    flash_window = nullptr;
}
