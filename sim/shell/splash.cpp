// The splash picture: painted over the main window's client area before the
// renderer runs and while the game quits.
#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "platform/window.h"
#include "sim/shell/splash.h"

void paint_splash(PlatPaint* paint) {
    if (!main_window.window) return;
    const PlatRect client = plat_client_rect(main_window.window);
    plat_paint_image(paint, flash_image_pixels(), FLASH_WIDTH, FLASH_HEIGHT,
                     {0, 0, client.right - client.left, client.bottom - client.top});
}
