// vortak's registration with the framework and its command-line options.
#include <cstring>

#include "dunmoss/app/framework.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/shell/escape.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/game_options.h"
#include "sim/shell/game_startup.h"
#include "sim/shell/splash.h"
#include "sim/common/user_config.h"

// Connects the game to the framework by filling the app_hooks table, and turns command-line
// options into the three settings below. set_application_hooks only stores the name, a flag and
// function pointers, so the game's work starts when those hooks are called. parse_game_option is
// one of them: it answers 1 for an option it takes and stops the program on a letter it does not
// know.
int32_t gui_direct_mode = 1;
int32_t campaign_end_skip = 0;
char renderer_option[16] = "";

namespace {

int accept_argument(const char*) { return 1; }

void idle() {}

// The splash is seen before the renderer takes the window over.
void window_created(ScreenConfig* config) {
    hold_splash();
    game_window_created(config);
}

}  // namespace

int parse_game_option(const char* option) {
    // An option starts with the letter a in either case, and the next letter selects the setting:
    // "argdskip" leaves rest at "rgdskip", so the text compared below is "gdskip".
    if (option[0] != 'a' && option[0] != 'A') stop("Unrecognised command line option -%s", option);
    const char* rest = option + 1;
    switch (*rest) {
    case 'D':
    case 'd':
        gui_direct_mode = 0;
        return 1;
    case 'O':
    case 'o':
        std::strncpy(renderer_option, rest + 1, sizeof renderer_option - 1);
        // strncpy writes no terminator when the text fills its limit, so longer text is cut to 15
        // characters and ended here.
        renderer_option[sizeof renderer_option - 1] = '\0';
        parse_renderer_option(renderer_option);
        return 1;
    case 'R':
    case 'r':
        if (std::strcmp(rest + 1, "gdskip") == 0) campaign_end_skip = 1;
        return 1;
    default:
        stop("Unrecognised command line option -%s", rest);
    }
}

int set_application_hooks() {
    app_hooks.app_name = "VORTAK";
    app_hooks.option_hook = parse_game_option;
    app_hooks.argument_hook = accept_argument;
    app_hooks.video_mode_hook = window_created;
    app_hooks.pre_window_hook = game_pre_window_init;
    app_hooks.post_exit_hook = game_after_exit;
    app_hooks.start_hook = init_game;
    app_hooks.stop_hook = tidyup_game;
    app_hooks.message_hook = game_window_message;
    app_hooks.idle_hook = idle;
    app_hooks.frame_hook = do_game_frame;
    app_hooks.activate_hook = game_activated;
    app_hooks.startup_paint_hook = paint_splash;
    app_hooks.shutdown_paint_hook = paint_splash;
    app_hooks.no_flash_window = 1;
    return 1;
}
