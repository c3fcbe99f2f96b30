// Window messages of the platform layer: the message numbers the engine and the
// game react to, the message record and the thread's message queue.
//
// The numbers are the classic desktop message numbers, so that data and code
// written around them (the CD notification 953, key codes in wParam, the
// repeat and extended bits in lParam) keep their meaning.
#pragma once

#include <cstdint>

struct PlatWindow;

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_ENDSESSION = 0x0016,  // the system ends the program (a signal); wParam 1
    WM_SETCURSOR = 0x0020,
    WM_GETMINMAXINFO = 0x0024,
    WM_WINDOWPOSCHANGING = 0x0046,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_INITMENUPOPUP = 0x0117,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_ENTERMENULOOP = 0x0211,
    WM_EXITMENULOOP = 0x0212,
    MM_MCINOTIFY = 0x03B9,  // 953: CD-music notification
    WM_USER = 0x0400,
    WM_APP = 0x8000,
};

// WM_ACTIVATE: low word of wParam.
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// WM_SIZE: wParam.
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// WM_SYSCOMMAND: wParam & 0xFFF0.
enum : uint32_t {
    SC_TASKLIST = 0xF130,
    SC_SCREENSAVE = 0xF140,
    SC_MONITORPOWER = 0xF170,
};

// WM_GETMINMAXINFO: lParam points to this record, filled with the platform's
// defaults; the procedure may change it. Sent once when a main window is made.
struct PlatMinMaxInfo {
    int min_width, min_height;  // smallest client size
    int max_width, max_height;  // largest client size (0: no limit)
};

// WM_WINDOWPOSCHANGING: lParam points to the place and client size the
// window is about to take; the procedure may change them, and the platform
// then puts the window where the record says.
struct PlatWindowPos {
    int x, y, width, height;
};

// WM_SETCURSOR: sent when the pointer enters a window's client area (lParam
// HTCLIENT); the default procedure shows the pointer, a procedure that keeps
// it hidden there handles the message itself.
enum : intptr_t { HTCLIENT = 1 };

// Key messages: lParam bits.
enum : uint32_t {
    KEYDATA_EXTENDED = 1u << 24,  // right-hand Ctrl/Alt, arrows and the keypad Enter/divide
    KEYDATA_PREVIOUS_DOWN = 1u << 30,  // set on an auto-repeat
    KEYDATA_RELEASE = 1u << 31,
};

// Mouse messages: wParam button bits; lParam holds the client x in the low
// 16 bits and y in the high 16 bits (both signed).
enum : uint32_t {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

struct PlatMessage {
    PlatWindow* window;  // none for thread messages (WM_QUIT)
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    uint32_t time;  // tick count when queued
};

// Queues a message for a window (none: a thread message).
void plat_post_message(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Queues WM_QUIT with the exit code in wParam.
void plat_post_quit(int exit_code);
// Takes the next message when one is waiting; with remove false it stays queued.
bool plat_peek_message(PlatMessage* out, bool remove);
// Waits for the next message and takes it; false when it is WM_QUIT.
bool plat_get_message(PlatMessage* out);
// Blocks until a message is waiting.
void plat_wait_message();
// Key messages gain their WM_CHAR companions (typed text arrives already
// translated, so this only passes Escape, Return, Tab and Backspace on).
void plat_translate_message(const PlatMessage* message);
// Calls the window procedure of the message's window; returns its result.
intptr_t plat_dispatch_message(const PlatMessage* message);
// Registers a named application message; the same name gives the same number.
uint32_t plat_register_message(const char* name);
