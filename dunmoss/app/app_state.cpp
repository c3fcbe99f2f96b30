// The hook record and the framework's process-wide state.
#include "dunmoss/app/framework.h"

// Holds the defaults that the application and the command line then change. parse_command_line
// writes into screen_config, and with a null option_hook or argument_hook it stops on a word it
// does not know itself.
ApplicationHooks app_hooks = {
    .app_name = "Kelm Application Framework",
    .app_icon_id = 101,
    .app_small_icon_id = 103,
    .option_hook = nullptr,
    .argument_hook = nullptr,
    .pre_window_hook = nullptr,
    .post_exit_hook = nullptr,
    .video_mode_hook = nullptr,
    .graphics_retry_hook = nullptr,
    .start_hook = nullptr,
    .stop_hook = nullptr,
    .idle_hook = nullptr,
    .frame_hook = nullptr,
    .netplay_app_guid = nullptr,
    .netplay_option = nullptr,
    .menu_name = "",
    .message_hook = nullptr,
    .menu_hook = nullptr,
    .menu_popup_hook = nullptr,
    .command_hook = nullptr,
    .no_flash_window = 0,
    .deactivate_hook = nullptr,
    .activate_hook = nullptr,
    .paused_paint_hook = nullptr,
    .alt_enter_hook = nullptr,
    .startup_paint_hook = nullptr,
    .shutdown_paint_hook = nullptr,
    .no_default_paint = 0,
    .host_window = nullptr,
    .screen_config = {SCREEN_TYPE_DIRECT3D, 640, 480, 16, 0x0E, 0, 0, 0, ""},
};

int exit_code = 0;
int32_t running_flag = 0;
int32_t quit_flag = 0;
// Set by -N only when both netplay_app_guid and netplay_option are supplied.
int32_t netplay_active = 0;
// -GM3 makes this 3; without a digit after the M it keeps its value.
int32_t ground_mode = -1;  // none given
int32_t ground_texture_flag = 0;
intptr_t (*host_previous_proc)(PlatWindow*, uint32_t, uintptr_t, intptr_t) = nullptr;
