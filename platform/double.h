// Control of the platform double that unit tests link in place of SDL: a
// scripted clock, a scripted message source and a log of what the engine
// asked of the platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/messages.h"

// The tick count the double reports; plat_sleep_ms advances it.
void double_set_ticks(uint32_t ticks);
// What plat_cpu_mhz and plat_total_memory report (2000 MHz, 8 GiB at start).
void double_set_machine(uint32_t cpu_mhz, uint64_t memory);
void double_advance_ticks(uint32_t ms);

// Every platform call that changes something, in order: "create_window <title>",
// "destroy_window <title>", "show_window <title> 1", "message_box <caption>|<text>",
// "wait_message", "claim_single_instance <name>", ...
std::vector<std::string>& double_log();
void double_clear_log();

// Messages that plat_wait_message (and a peek on an empty queue) hands out
// one by one, as if they had come from the desktop. A null window means the
// first window still open that was created with PlatWindowStyle::main.
void double_script_message(PlatWindow* window, uint32_t message, uintptr_t wparam,
                           intptr_t lparam);
// When the script runs dry, plat_wait_message posts WM_CLOSE to the main
// window (so that a loop under test always ends) when this is set (default).
void double_close_when_idle(bool on);

// Whether plat_claim_single_instance reports another running copy.
void double_set_other_instance(bool running);

// What WM_GETMINMAXINFO answered when the main window was made.
PlatMinMaxInfo double_min_max(const PlatWindow* window);
// The user moves or resizes the window (client area at x, y): the procedure
// sees WM_WINDOWPOSCHANGING and the window takes what it leaves there, then
// WM_MOVE and WM_SIZE follow.
void double_move_window(PlatWindow* window, int x, int y, int width, int height);
// The pointer enters the client area (WM_SETCURSOR).
void double_pointer_enter(PlatWindow* window);
// Whether the pointer is shown (plat_show_cursor and the default WM_SETCURSOR).
bool double_cursor_shown();

// Forgets every window, message and log line and restores the defaults.
void double_reset();
