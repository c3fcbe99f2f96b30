// The main window: its procedure, the suspended and active states of the
// application, and what it paints while no frame is drawn.
#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/clock.h"
#include "platform/window.h"
#include "sim/shell/screen_snapshot.h"

// Holds the one shared record of the window. The window procedure, the movie loop and the suspend
// code all read its active, paused and restore_pending flags.
MainWindowState main_window = {};

namespace {

enum : int32_t { SCREEN_FULL = 0x2, SCREEN_REPAINT_ON_RESUME = 0x4 };
constexpr uintptr_t VK_RETURN_KEY = 0x0D;
constexpr uintptr_t ESCAPE_CHARACTER = 27;

struct WindowPrivate {
    PlatRect client;                    // in screen coordinates
    // Losing activation and being suspended each add one. Opening a menu gives 1, switching away
    // gives 2, switching back gives 1 and the window stays paused; only leaving the menu brings it
    // to 0 and back into play.
    int inactive_count;                 // nesting of deactivations and suspensions
    int32_t suspended;
    bool cursor_hidden;                 // no pointer over the client area while in play
};
WindowPrivate win;

bool full_screen() { return (app_hooks.screen_config.screen_flags & SCREEN_FULL) != 0; }

void record_client_rect() {
    win.client = full_screen() ? plat_screen_rect() : plat_client_rect(main_window.window);
}

// The first deactivation or suspension.
void take_out_of_play() {
    // The render target is copied before the display is suspended; paint shows that copy while the
    // window is paused.
    if (graphics_ready && running_flag && !quit_flag) snapshot_take();
    pause_clock(1);
    if (running_flag && app_hooks.deactivate_hook) app_hooks.deactivate_hook();
    main_window.paused = 1;
    if (graphics_ready) set_display_suspended(1);
    // With this cleared, WM_SETCURSOR goes on to app_wnd_proc instead of hiding the pointer again.
    win.cursor_hidden = false;
    plat_show_cursor(true);
}

// The last reactivation or resumption.
void bring_back() {
    if (graphics_ready) set_display_suspended(0);
    // The paused flag is still set here, so a WM_PAINT handled during this call draws the hook's
    // picture, the snapshot or black, not a frame.
    if (app_hooks.screen_config.screen_flags & SCREEN_REPAINT_ON_RESUME) repaint_main_window();
    keyboard_resync();
    pause_clock(0);
    if (running_flag && app_hooks.activate_hook) app_hooks.activate_hook();
    main_window.paused = 0;
    win.cursor_hidden = true;
    plat_show_cursor(false);
    // The screen contents are not written back here; run_movie, for one, sees this flag, calls
    // restore_screen_after_activation and clears the flag only when that succeeds.
    main_window.restore_pending = 1;
}

// Acts only on the steps from 0 to 1 and from 1 to 0. A reactivation that arrives at 0 is ignored,
// so the count cannot go negative.
void count_inactive(bool inactive) {
    if (inactive) {
        if (++win.inactive_count == 1) take_out_of_play();
    } else if (win.inactive_count > 0 && --win.inactive_count == 0) {
        bring_back();
    }
}

void set_active(bool active) {
    // A repeated state is dropped, so activation never adds more than one to the count. That lets
    // WM_CHAR call this for each typed character.
    if (active == (main_window.active != 0)) return;
    main_window.active = active;
    count_inactive(!active);
}

void paint_default_picture(PlatPaint* paint) {
    // With this flag the window is left as it is between begin and end of painting.
    if (app_hooks.no_default_paint) return;
    const PlatRect client = plat_client_rect(main_window.window);
    plat_paint_image(paint, flash_image_pixels(), FLASH_WIDTH, FLASH_HEIGHT,
                     {0, 0, client.right - client.left, client.bottom - client.top});
}

intptr_t paint(PlatWindow* window) {
    if (!main_window.paused && graphics_ready && !quit_flag)
        return plat_default_window_proc(window, WM_PAINT, 0, 0);  // the renderer owns the window
    PlatPaint* paint = plat_begin_paint(window);
    if (main_window.paused) {
        // The recorded rectangle is in screen coordinates, so it is moved to the origin: 100,50 to
        // 740,530 becomes 0,0 to 640,480.
        const PlatRect whole = {0, 0, win.client.right - win.client.left,
                                win.client.bottom - win.client.top};
        if (app_hooks.paused_paint_hook)
            app_hooks.paused_paint_hook(paint);
        else if (!snapshot_paint(paint, whole))
            plat_paint_fill(paint, 0, whole);
    } else {
        // Reached only when not paused, and either quitting or before the graphics are ready, so
        // the quit flag alone tells shutdown from startup.
        void (*hook)(PlatPaint*) = quit_flag ? app_hooks.shutdown_paint_hook : app_hooks.startup_paint_hook;
        if (hook)
            hook(paint);
        else
            paint_default_picture(paint);
    }
    plat_end_paint(window, paint);
    return 0;
}

// The smallest and largest client size; a full screen may grow past the
// screen by 200 pixels each way.
void fill_min_max(PlatMinMaxInfo* info) {
    const PlatRect screen = plat_screen_rect();
    // On a 1920 x 1080 screen the largest client size is 2120 x 1280 in full screen and 1920 x
    // 1080 otherwise.
    const int grow = full_screen() ? 200 : 0;
    info->min_width = 10;
    info->min_height = 10;
    info->max_width = screen.right - screen.left + grow;
    info->max_height = screen.bottom - screen.top + grow;
}

// A full-screen window in play keeps its client area over the whole screen.
void clamp_window_pos(PlatWindowPos* pos) {
    // While paused the proposed position passes unchanged, so the window can be moved or minimised
    // then.
    if (!full_screen() || main_window.paused) return;
    const PlatRect screen = plat_screen_rect();
    *pos = {screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top};
}

bool refused_system_command(uintptr_t command) {
    // The low four bits of a system command are used by the system itself and must be masked off
    // before comparing: 0xF142 becomes 0xF140.
    const uintptr_t c = command & 0xFFF0;
    return c == SC_TASKLIST || c == SC_SCREENSAVE || c == SC_MONITORPOWER;
}

// Cases that break still pass the message to app_wnd_proc at the end; cases that return have
// answered it completely.
intptr_t game_wnd_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_DESTROY:
        // A host window outlives this code's interest in it, so it gets its own procedure back.
        if (app_hooks.host_window) plat_set_window_proc(window, host_previous_proc);
        plat_post_quit(0);
        // Clearing the pointer keeps destroy_main_window from destroying the window a second time.
        main_window.window = nullptr;
        break;
    case WM_MOVE:
    case WM_SIZE:
        // Messages that come before the pointer is stored are skipped; create_main_window records
        // the rectangle itself once the window is shown.
        if (main_window.window) record_client_rect();
        break;
    case WM_ACTIVATE: {
        // The high word tells whether the window is minimised. A window activated while minimised,
        // such as wparam 0x00010001, counts as inactive.
        const bool minimised = (wparam >> 16) != 0;
        set_active((wparam & 0xFFFF) != WA_INACTIVE && !minimised);
        break;
    }
    case WM_PAINT:
        return paint(window);
    case WM_ERASEBKGND:
        // A nonzero answer says the background is already erased, which avoids a flash before
        // painting.
        return 1;
    case WM_SETCURSOR:
        if (!win.cursor_hidden) break;
        plat_show_cursor(false);
        return 0;
    case WM_GETMINMAXINFO:
        if (lparam != 0) fill_min_max(reinterpret_cast<PlatMinMaxInfo*>(lparam));
        return 0;
    case WM_WINDOWPOSCHANGING:
        if (lparam != 0) clamp_window_pos(reinterpret_cast<PlatWindowPos*>(lparam));
        return 0;
    case WM_CHAR:
        if (wparam == ESCAPE_CHARACTER) {
            // Escape ends the menu suspension without waiting for WM_EXITMENULOOP; if that message
            // follows, app_set_suspended finds nothing to change.
            main_window.in_menu_loop = 0;
            app_set_suspended(0);
        }
        // Typing into the window means the user is back in it.
        if (wparam != 0) set_active(true);
        break;
    case WM_SYSKEYUP:
        if (wparam == VK_RETURN_KEY && running_flag && app_hooks.alt_enter_hook) app_hooks.alt_enter_hook();
        break;
    case WM_COMMAND:
        if (app_hooks.command_hook) app_hooks.command_hook(wparam);
        break;
    case WM_SYSCOMMAND:
        if (refused_system_command(wparam)) return 0;
        break;
    case WM_INITMENUPOPUP:
        if (app_hooks.menu_popup_hook) app_hooks.menu_popup_hook();
        break;
    case WM_ENTERMENULOOP:
        main_window.in_menu_loop = 1;
        app_set_suspended(1);
        break;
    case WM_EXITMENULOOP:
        main_window.in_menu_loop = 0;
        app_set_suspended(0);
        break;
    default:
        break;
    }
    return app_wnd_proc(window, message, wparam, lparam);
}

}  // namespace

// A full screen suspended for a menu stays on top of other windows while the
// menu runs; nothing else ever makes the window top-most.
void app_set_suspended(int32_t suspend) {
    // Only a real change goes further, so a suspension adds exactly one to the count and its end
    // takes exactly one away.
    if ((suspend != 0) == (win.suspended != 0)) return;
    win.suspended = suspend != 0;
    count_inactive(suspend != 0);
    if (full_screen() && main_window.window) plat_set_topmost(main_window.window, suspend != 0);
}

int create_main_window(int show_command) {
    // Starts with a zero count and no suspension, so a first activation message has nothing to
    // undo.
    win = {};
    if (app_hooks.host_window) {
        main_window.window = app_hooks.host_window;
        host_previous_proc = plat_set_window_proc(main_window.window, game_wnd_proc);
    } else {
        const ScreenConfig& config = app_hooks.screen_config;
        const PlatWindowDesc desc = {app_hooks.app_name, PlatWindowStyle::main, config.width,
                                     config.height, false, false, game_wnd_proc};
        main_window.window = plat_create_window(desc);
        // The created flag is still unset here, so a later destroy_main_window does nothing.
        if (!main_window.window) return 0;
    }
    plat_show_window(main_window.window, show_command != 0);
    plat_bring_to_front(main_window.window);
    plat_update_window(main_window.window);
    record_client_rect();
    main_window.created = 1;
    main_window.active = 1;
    win.cursor_hidden = true;
    plat_show_cursor(false);
    // Outside debugging tools look for this message; it is registered but,
    // unlike the original desktop convention, never broadcast to other
    // programs' windows.
    plat_register_message("WM_TIREL_START_DEBUG");
    return 1;
}

void destroy_main_window() {
    if (!main_window.created) return;
    // A host window is only forgotten, not destroyed, because its owner made it.
    if (main_window.window && !app_hooks.host_window) plat_destroy_window(main_window.window);
    main_window.window = nullptr;
    main_window.created = 0;
    plat_show_cursor(true);
}

void repaint_main_window() {
    if (!main_window.window) return;
    plat_invalidate_window(main_window.window);
    plat_update_window(main_window.window);
}

void free_window_gdi_objects() { snapshot_free_picture(); }

int restore_screen_after_activation() {
    // The painted picture is needed only while inactive and goes first; the raw rows stay for
    // snapshot_restore. An answer of 0 means the caller should keep restore_pending and try again.
    free_window_gdi_objects();
    if (!graphics_ready || !running_flag || quit_flag) return 0;
    return snapshot_restore();
}
