// What the application supplies to the framework besides its hooks: the
// registration function and the main window (the game and the editor each
// define these).
#pragma once

#include <cstdint>

struct PlatWindow;

int set_application_hooks();
int create_main_window(int show_command);
void destroy_main_window();
void repaint_main_window();
void free_window_gdi_objects();
int restore_screen_after_activation();
// 1 suspends the application (menu loop), 0 resumes it; nested with
// deactivation, so play resumes only when every reason has ended.
void app_set_suspended(int32_t suspend);

// The main window's state, read by the framework's main loop.
struct MainWindowState {
    PlatWindow* window;    // none before creation and after WM_DESTROY
    int32_t created;
    int32_t active;
    int32_t paused;        // the application is suspended
    int32_t in_menu_loop;
    int32_t restore_pending;
};
extern MainWindowState main_window;
