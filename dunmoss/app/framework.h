// The application framework: program entry, start-up and shut-down order,
// main loop, message pump and the record of hooks through which the game or
// the editor plugs in.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"

struct PlatWindow;
struct PlatPaint;

struct ApplicationHooks {
    const char* app_name;
    int app_icon_id;
    int app_small_icon_id;
    int (*option_hook)(const char* option);      // option text after '-' or '/'
    int (*argument_hook)(const char* word);      // a word not starting with '-' or '/'
    void (*pre_window_hook)();
    void (*post_exit_hook)();
    void (*video_mode_hook)(ScreenConfig* config);
    int (*graphics_retry_hook)(ScreenConfig* config);
    void (*start_hook)();
    void (*stop_hook)();
    void (*idle_hook)();
    void (*frame_hook)();
    const void* netplay_app_guid;
    const void* netplay_option;
    const char* menu_name;
    void (*message_hook)(uint32_t message, uintptr_t wparam, intptr_t lparam);
    void (*menu_hook)();
    void (*menu_popup_hook)();
    void (*command_hook)(uintptr_t wparam);
    int32_t no_flash_window;
    void (*deactivate_hook)();
    void (*activate_hook)();
    void (*paused_paint_hook)(PlatPaint* paint);
    void (*alt_enter_hook)();
    void (*startup_paint_hook)(PlatPaint* paint);
    void (*shutdown_paint_hook)(PlatPaint* paint);
    int32_t no_default_paint;
    PlatWindow* host_window;
    ScreenConfig screen_config;
};

extern ApplicationHooks app_hooks;

// Framework state.
extern int exit_code;
extern int32_t running_flag;
extern int32_t quit_flag;
extern int32_t netplay_active;
extern int32_t ground_mode;          // -GM<digit>; -1 when none was given
extern int32_t ground_texture_flag;  // -GT
// The procedure a taken-over host window had before; unhandled messages go
// there.
extern intptr_t (*host_previous_proc)(PlatWindow* window, uint32_t message, uintptr_t wparam,
                                      intptr_t lparam);

// The program entry: the whole life of the program. The command-line text is
// modified while it is parsed and restored afterwards.
int WinMain(char* command_line, int show_command);
// WinMain's two halves, for a program that runs its own frames (a headless
// checker at a fixed frame time): start-up through the start hook (1 when
// the program runs; 0 when it stopped early, exit_code saying why), and the
// shut-down, answering exit_code.
int start_program(char* command_line, int show_command);
int end_program();

int pump_messages();
intptr_t app_wnd_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
int find_running_instance();
int app_create_flash_window();
void app_destroy_flash_window();
void app_clear_screen_buffers(const sColour* colour);
void app_draw_menu_bar();
void fatal_exit_handler();

int setup_frame_functions();
void run_frame_functions();
// Adds a periodic function; flags bit 0: period in frames, else centiseconds
// of game time; bit 1: one-shot.
void add_frame_function(void (*function)(intptr_t argument, int32_t elapsed), intptr_t argument,
                        int32_t period, int32_t flags);

// The built-in flash picture: 320 x 240, 0xAARRGGBB, top-down.
inline constexpr int FLASH_WIDTH = 320;
inline constexpr int FLASH_HEIGHT = 240;
const uint32_t* flash_image_pixels();

// Parses the command line into app_hooks and the engine settings; 1 to go on
// with start-up, 0 to stop.
int parse_command_line(char* text);
