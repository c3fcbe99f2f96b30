// The program entry: start-up in a fixed order, the main loop, the message
// pump and shut-down in a fixed order.
#include "dunmoss/app/framework.h"

#include <cstdlib>
#include <ctime>

#include "dunmoss/app/app_window.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/netplay/netplay.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/rt_random.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// Which optional steps ran, so that shut-down undoes exactly those.
struct StepsRun {
    // Takes the program from start-up through its main loop to its exit. WinMain calls
    // start_program, main_loop and end_program in turn, and the application joins in through the
    // hooks in app_hooks. steps_run links the two ends: start-up sets a flag once a step is done,
    // and shut-down reads it. exit_code is filled by pump_messages when the quit message arrives.
    // A fatal stop has its own shorter way out, fatal_exit_handler, which start_graphics
    // registers.
    bool pre_window_hook;
    bool start_hook;
    bool graphics;
};
StepsRun steps_run;

// The hook fields a registration sets only when it needs them.
void clear_window_hooks(ApplicationHooks& hooks) {
    hooks.message_hook = nullptr;
    hooks.menu_hook = nullptr;
    hooks.menu_popup_hook = nullptr;
    hooks.command_hook = nullptr;
    hooks.deactivate_hook = nullptr;
    hooks.activate_hook = nullptr;
    hooks.paused_paint_hook = nullptr;
    hooks.alt_enter_hook = nullptr;
    hooks.startup_paint_hook = nullptr;
    hooks.shutdown_paint_hook = nullptr;
    hooks.no_default_paint = 0;
    hooks.menu_name = "";
}

void start_engine_modules() {
    rt_srand(static_cast<uint32_t>(std::time(nullptr)));
    block_alloc_setup();
    read_wfm_mode();
    setup_symbols();
    reset_clock();
    init_device_io();
    setup_objects();
    reset_clock();
    setup_SUR();
    init_image_buffers();
    setup_symbol_t();
    // From here on add_frame_function accepts entries, so the pre-window hook, which runs after
    // this function, can already register some.
    setup_frame_functions();
    setup_device_io();
    fileio_setup();
}

void start_network_play() {
    // The flash window is topmost and would stay above anything shown during network set-up, so it
    // is closed first and opened again afterwards.
    app_destroy_flash_window();
    if (!netplay_init())
        stop("Unable to initialise network play\n%s", netplay_error_text(netplay_last_result));
    // A switched-off flash window also answers 1, so only a failed creation stops the program.
    if (!app_create_flash_window()) stop("Unable to create flash bitmap window");
}

void start_graphics() {
    init_graphics_drivers();
    // Runs before setup_graphics, so the hook can still change the configuration that is about to
    // be used.
    if (app_hooks.video_mode_hook) app_hooks.video_mode_hook(&app_hooks.screen_config);
    if (app_hooks.menu_hook) {
        app_hooks.menu_hook();
        repaint_main_window();
    }
    // The retry hook gets the configuration to alter, and a non-zero answer tries again. Without a
    // hook, or when it answers 0, the program stops.
    while (!setup_graphics(&app_hooks.screen_config)) {
        if (!app_hooks.graphics_retry_hook || !app_hooks.graphics_retry_hook(&app_hooks.screen_config))
            stop("Unable to initialise graphics system,\nplease check system configuration and ensure\n"
                 "that the latest version of Direct X and drivers\nhave been installed.\n");
    }
    const sColour black = {0, 0, 0, 255};
    app_clear_screen_buffers(&black);
    const ScreenConfig& config = app_hooks.screen_config;
    // Leaves a border of 4 pixels on each side: a 640 x 480 screen gives 4 to 635 and 4 to 475.
    set_clip_window(4, config.width - 5, 4, config.height - 5);
    // Set before the handler is registered, so that the handler finds the flag and tidies up
    // graphics too.
    steps_run.graphics = true;
    add_exit_handler(fatal_exit_handler);
}

bool window_in_play() {
    return main_window.active && !main_window.paused && !main_window.in_menu_loop;
}

// Keeps game time in step with real time: a pass never starts sooner than
// the clock's shortest frame after the previous one.
void wait_out_short_frame() {
    if (clock_paused()) return;
    const uint32_t since = clock_ms_since_update();
    // The test above keeps this unsigned subtraction from wrapping. With a minimum of 10 ms and 4
    // ms gone, it sleeps for 6.
    if (since < CLOCK_MIN_FRAME_MS) plat_sleep_ms(CLOCK_MIN_FRAME_MS - since);
}

// Network, periodic functions and device input are served even when there is no frame hook or the
// surfaces are lost; only the application's own frame is skipped then.
void run_frame() {
    if (netplay_active) netplay_receive();
    run_frame_functions();
    update_device_io();
    if (!app_hooks.frame_hook) return;
    if (!restore_surfaces()) return;  // contents lost: skip this frame
    // The screen saved at deactivation is asked for once a pass until it
    // comes back; asking again within the pass could spin for ever while
    // the screen cannot be locked, and the frame runs meanwhile.
    if (main_window.restore_pending && restore_screen_after_activation()) main_window.restore_pending = 0;
    app_hooks.frame_hook();
}

void main_loop() {
    while (!quit_flag) {
        wait_out_short_frame();
        update_clock();
        // While the window is inactive, paused or in a menu, the loop sleeps until a message comes
        // and runs no frame.
        if (!window_in_play()) {
            plat_wait_message();
            if (pump_messages()) return;
            continue;
        }
        if (app_hooks.idle_hook) app_hooks.idle_hook();
        // With neither hook there is nothing to compute, so waiting for a message keeps the loop
        // from spinning.
        if (!app_hooks.idle_hook && !app_hooks.frame_hook) plat_wait_message();
        if (pump_messages()) return;
        // Asked again because the messages just handled may have deactivated the window or set
        // quit_flag.
        if (window_in_play() && !quit_flag) run_frame();
    }
}

void shut_down() {
    repaint_main_window();
    pump_messages();
    running_flag = 0;
    // Runs while graphics and the main window still exist, and only if the start hook ran.
    if (steps_run.start_hook && app_hooks.stop_hook) app_hooks.stop_hook();
    if (steps_run.graphics) tidyup_graphics();
    destroy_main_window();
    free_window_gdi_objects();
    if (steps_run.pre_window_hook && app_hooks.post_exit_hook) app_hooks.post_exit_hook();
    if (netplay_active) netplay_shutdown();
    fileio_tidyup();
    tidyup_device_io();
    freesym();
    free_image_buffers();
    app_destroy_flash_window();
    plat_post_quit(exit_code);
    pump_messages();
}

}  // namespace

int start_program(char* command_line, int show_command) {
    // Must come before set_application_hooks, or it would wipe the hooks just registered.
    clear_window_hooks(app_hooks);
    steps_run = {};
    // These three early exits come before any window or engine module is set up, so WinMain can
    // return without running shut_down.
    if (!set_application_hooks()) return 0;
    if (find_running_instance()) return 0;
    if (!parse_command_line(command_line)) return 0;
    running_flag = 0;
    if (!app_create_flash_window()) stop("Unable to create flash bitmap window");

    start_engine_modules();
    if (app_hooks.pre_window_hook) {
        app_hooks.pre_window_hook();
        steps_run.pre_window_hook = true;
    }
    if (netplay_active) start_network_play();
    if (!create_main_window(show_command)) {
        // fatal_exit_handler is not registered until start_graphics, so the flash window is closed
        // by hand before stopping.
        app_destroy_flash_window();
        stop("Unable to initialise main game window");
    }
    app_destroy_flash_window();
    repaint_main_window();

    start_graphics();
    setup_shape("");
    setup_world();
    if (app_hooks.start_hook) {
        app_hooks.start_hook();
        steps_run.start_hook = true;
    }

    running_flag = 1;
    return 1;
}

int end_program() {
    shut_down();
    return exit_code;
}

int WinMain(char* command_line, int show_command) {
    if (!start_program(command_line, show_command)) return exit_code;
    main_loop();
    return end_program();
}

// Handles messages until the queue is empty and answers 0, or answers 1 at the quit message, which
// ends main_loop. Peeking first avoids a wait inside plat_get_message when nothing is queued.
int pump_messages() {
    PlatMessage message;
    while (plat_peek_message(&message, false)) {
        if (!plat_get_message(&message)) {
            exit_code = static_cast<int>(message.wparam);
            return 1;
        }
        plat_translate_message(&message);
        plat_dispatch_message(&message);
    }
    return 0;
}

intptr_t app_wnd_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // Mouse, keyboard and the message hook see each message first. None of them returns a result
    // here, so they cannot keep it from the handling below.
    mouse_window_message(message, wparam, lparam);
    keyboard_window_message(message, wparam, lparam);
    if (app_hooks.message_hook) app_hooks.message_hook(message, wparam, lparam);
    if (message == WM_CLOSE) return 0;  // the application decides through its hook
    if (app_hooks.host_window && host_previous_proc)
        return host_previous_proc(window, message, wparam, lparam);
    return plat_default_window_proc(window, message, wparam, lparam);
}

int find_running_instance() { return plat_claim_single_instance(app_hooks.app_name) ? 1 : 0; }

// Clears and shows twice, so that both buffers of the pair end up in the colour. Rows are
// inclusive, hence height - 1.
void app_clear_screen_buffers(const sColour* colour) {
    const int bottom = app_hooks.screen_config.height - 1;
    for (int buffer = 0; buffer < 2; ++buffer) {
        clear_rows(0, bottom, colour);
        show_frame();
    }
}

// The main window has no menu bar of its own on this platform; a menu hook
// still runs so the application can keep its state.
void app_draw_menu_bar() {}

// Undoes only graphics, windows and the message queue. The application's stop and post-exit hooks
// and the engine modules' tidy-up calls are left to shut_down.
void fatal_exit_handler() {
    running_flag = 0;
    if (steps_run.graphics) tidyup_graphics();
    destroy_main_window();
    app_destroy_flash_window();
    free_window_gdi_objects();
    plat_post_quit(exit_code);
    pump_messages();
}
