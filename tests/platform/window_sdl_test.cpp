// The SDL platform layer, headless under SDL's dummy video driver: windows
// and their procedures, the queue, events turned into messages, and the
// single-instance lock.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/window.h"

namespace {

// Shared by every window that uses recording_proc, and it outlives a single test, so a test clears
// it before the step it wants to observe.
std::vector<PlatMessage> received;

// Records before the default handling runs, so messages sent from inside that handling are listed
// after the one that caused them. The last member of the record is filled with 0.
intptr_t recording_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    received.push_back({window, message, wparam, lparam, 0});
    return plat_default_window_proc(window, message, wparam, lparam);
}

// Tests find the SDL window by the title "test" and expect a client area of 320 by 200, so these
// values must change together with them.
PlatWindow* make_window() {
    const PlatWindowDesc desc = {"test", PlatWindowStyle::main, 320, 200, false, true, recording_proc};
    return plat_create_window(desc);
}

// Pumps everything waiting, dispatching as the framework does.
void pump() {
    // The true takes each message off the queue. With false the same message would be found again
    // and the loop would not end.
    PlatMessage m;
    while (plat_peek_message(&m, true)) plat_dispatch_message(&m);
}

// Matches the message and its wparam together, for tests where several messages of one kind arrive
// with different values.
bool got(uint32_t message, uintptr_t wparam) {
    for (const PlatMessage& m : received)
        if (m.message == message && m.wparam == wparam) return true;
    return false;
}

// Gives the first match as a pointer into received, so it holds only until the next message is
// recorded or the list is cleared.
const PlatMessage* find(uint32_t message) {
    for (const PlatMessage& m : received)
        if (m.message == message) return &m;
    return nullptr;
}

class PlatformSdl : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first window is made, because SDL reads the variable when its video
        // part starts.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        received.clear();
        window = make_window();
        ASSERT_NE(window, nullptr);
        // Runs off what creating the window left waiting; the clear after it then lets each test
        // begin with an empty record.
        pump();
        received.clear();
    }
    void TearDown() override { plat_destroy_window(window); }
    PlatWindow* window = nullptr;
};

}  // namespace

TEST_F(PlatformSdl, CreateAndDestroyReachTheProcedure) {
    received.clear();
    PlatWindow* other = make_window();
    ASSERT_NE(other, nullptr);
    // A main window is asked its size limits before it is created.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].message, WM_GETMINMAXINFO);
    EXPECT_EQ(received[1].message, WM_CREATE);
    EXPECT_TRUE(plat_window_exists(other));
    const PlatRect client = plat_client_rect(other);
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 200);
    plat_destroy_window(other);
    // Checked without a pump: the procedure must have been called with WM_DESTROY before
    // plat_destroy_window returned.
    EXPECT_EQ(received.back().message, WM_DESTROY);
    EXPECT_FALSE(plat_window_exists(other));
}

TEST_F(PlatformSdl, PostedMessagesComeBackInOrderAndQuitEndsGet) {
    plat_post_message(window, WM_USER + 1, 10, 20);
    plat_post_message(window, WM_USER + 2, 30, 40);
    plat_post_quit(5);
    PlatMessage m;
    // The false leaves the message in the queue, which is why the get that follows must return the
    // same one.
    ASSERT_TRUE(plat_peek_message(&m, false));
    EXPECT_EQ(m.message, WM_USER + 1u);
    ASSERT_TRUE(plat_get_message(&m));
    EXPECT_EQ(m.message, WM_USER + 1u);
    EXPECT_EQ(plat_dispatch_message(&m), 0);
    ASSERT_TRUE(plat_get_message(&m));
    EXPECT_EQ(m.message, WM_USER + 2u);
    EXPECT_EQ(m.wparam, 30u);
    EXPECT_EQ(m.lparam, 40);
    // Quit makes get return false but still fills the message, with the exit code 5 in wparam. It
    // comes out after both posted messages.
    EXPECT_FALSE(plat_get_message(&m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wparam, 5u);
}

TEST_F(PlatformSdl, InvalidatingTwiceGivesOnePaint) {
    plat_invalidate_window(window);
    plat_invalidate_window(window);
    pump();
    int paints = 0;
    // The comparison adds 1 for a paint and 0 for anything else.
    for (const PlatMessage& m : received) paints += m.message == WM_PAINT;
    EXPECT_EQ(paints, 1);
}

TEST_F(PlatformSdl, KeysBecomeKeyMessagesWithTheirKeyData) {
    struct Case {
        SDL_Scancode scancode;
        Uint8 repeat;
        bool down;
        uint32_t message;
        uintptr_t vk;
        uint32_t flags;  // bits that must be set in lParam
    };
    // The right Ctrl, the keypad's Enter and the arrow share their key codes with other keys, and
    // only the extended flag tells them apart: both Ctrl keys give 0x11. F10 must arrive as a
    // system key message.
    const Case cases[] = {
        {SDL_SCANCODE_A, 0, true, WM_KEYDOWN, 'A', 0},
        {SDL_SCANCODE_A, 1, true, WM_KEYDOWN, 'A', KEYDATA_PREVIOUS_DOWN},
        {SDL_SCANCODE_A, 0, false, WM_KEYUP, 'A', KEYDATA_RELEASE | KEYDATA_PREVIOUS_DOWN},
        {SDL_SCANCODE_RCTRL, 0, true, WM_KEYDOWN, 0x11, KEYDATA_EXTENDED},
        {SDL_SCANCODE_LCTRL, 0, true, WM_KEYDOWN, 0x11, 0},
        {SDL_SCANCODE_KP_ENTER, 0, true, WM_KEYDOWN, 0x0D, KEYDATA_EXTENDED},
        {SDL_SCANCODE_UP, 0, true, WM_KEYDOWN, 0x26, KEYDATA_EXTENDED},
        {SDL_SCANCODE_F10, 0, true, WM_SYSKEYDOWN, 0x79, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        received.clear();
        SDL_Event e = {};
        e.type = c.down ? SDL_KEYDOWN : SDL_KEYUP;
        // Only a starting value: the loop below replaces it with the id of the window titled
        // "test".
        e.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : nullptr);
        e.key.state = c.down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = c.repeat;
        e.key.keysym.scancode = c.scancode;
        // Address the event to our window.
        for (Uint32 id = 1; id < 64; ++id) {
            // The platform layer hands out no SDL id, so the ids are tried in turn; an unused one
            // gives null. A window with an id of 64 or more would not be found.
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && SDL_GetWindowTitle(w) == std::string("test")) e.key.windowID = id;
        }
        SDL_PushEvent(&e);
        pump();
        const PlatMessage* m = find(c.message);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->wparam, c.vk);
        // Compares only the bits named in the case, so other parts of the key data may hold
        // anything. A case with 0 demands nothing here.
        EXPECT_EQ(static_cast<uint32_t>(m->lparam) & c.flags, c.flags);
        // A first press must leave the previous-down bit clear, which the masked check above
        // cannot show.
        if (!c.repeat && c.down) {
            EXPECT_EQ(static_cast<uint32_t>(m->lparam) & KEYDATA_PREVIOUS_DOWN, 0u);
        }
    }
}

TEST_F(PlatformSdl, EscapeAlsoGivesItsCharacterAndTextBecomesCharacters) {
    Uint32 id = 0;
    for (Uint32 i = 1; i < 64; ++i) {
        SDL_Window* w = SDL_GetWindowFromID(i);
        if (w && SDL_GetWindowTitle(w) == std::string("test")) id = i;
    }
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    // No text event is pushed for Escape, so its character 27 must come from the key press itself.
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    // The text is UTF-8: c3 a9 decodes to 0xE9, which fits in 8 bits, and e2 82 ac decodes to
    // 0x20AC, which does not. The event holds the text in a fixed array, hence the bounded copy.
    SDL_strlcpy(text.text.text, "a\xc3\xa9\xe2\x82\xac", sizeof text.text.text);  // a, e-acute, euro
    SDL_PushEvent(&text);
    pump();
    EXPECT_TRUE(got(WM_CHAR, 27));
    EXPECT_TRUE(got(WM_CHAR, 'a'));
    EXPECT_TRUE(got(WM_CHAR, 0xE9));
    EXPECT_FALSE(got(WM_CHAR, 0x20AC));  // beyond 8-bit text: dropped
}

// The desktop ending the program, and SIGINT or SIGTERM, reach the main
// window as WM_ENDSESSION, apart from its close button's WM_CLOSE.
TEST_F(PlatformSdl, DesktopQuitAndSignalsEndTheSessionOfTheMainWindow) {
    // A quit event names no window, so the platform layer itself must choose the one that is told.
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    pump();
    ASSERT_NE(find(WM_ENDSESSION), nullptr);
    EXPECT_EQ(find(WM_ENDSESSION)->window, window);
    EXPECT_EQ(find(WM_CLOSE), nullptr);
    for (const int signal : {SIGINT, SIGTERM}) {
        received.clear();
        // In this thread raise returns only after the handler has run, so the pump can already see
        // its effect. Without a handler the signal would end the test program.
        ASSERT_EQ(raise(signal), 0);
        pump();
        ASSERT_NE(find(WM_ENDSESSION), nullptr) << signal;
        EXPECT_EQ(find(WM_ENDSESSION)->window, window);
    }
}

TEST(PlatformSystem, SecondCopyFindsTheFirstAndAsksItToTheFront) {
    // An array and not a pointer to a literal, since mkdtemp writes the name it made over the X's.
    // The fresh directory keeps the claims of this test apart from the user's own runtime
    // directory.
    char dir[] = "/tmp/vortak-instance-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("XDG_RUNTIME_DIR", dir, 1);
    // The pipe makes the parent wait until the child has made its claim; otherwise the parent
    // could claim first.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    if (first == 0) {
        const bool other = plat_claim_single_instance("Instance Test");
        (void)!write(ready[1], other ? "1" : "0", 1);
        // Keeps the first copy alive while the parent makes its claims; the parent kills it well
        // before the sleep ends. Then _exit would leave without running the test program's own
        // exit handlers.
        sleep(5);
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, '0');  // the first copy found nobody
    EXPECT_TRUE(plat_claim_single_instance("Instance Test"));
    // Asked twice, to show that being found does not use up the first copy's claim.
    EXPECT_TRUE(plat_claim_single_instance("Instance Test"));
    kill(first, SIGKILL);
    // Waits until the killed process is really gone, so that the third copy cannot still meet its
    // claim.
    waitpid(first, nullptr, 0);
    // Once the first copy is gone, the name is free again.
    const pid_t third = fork();
    // Exit code 0 means that no other copy was found. The parent is still running at this point,
    // so its two claims above must have left nothing held.
    if (third == 0) _exit(plat_claim_single_instance("Instance Test") ? 1 : 0);
    int status = 0;
    waitpid(third, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PlatformSystem, TickCountAdvancesWithSleep) {
    const uint32_t before = plat_tick_count();
    plat_sleep_ms(20);
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32.
    EXPECT_GE(plat_tick_count() - before, 20u);
}

TEST(PlatformSystem, ProgramDirectoryEndsWithASeparator) {
    // The directory does not exist, so the answer may not depend on finding it on disk.
    plat_set_program_path("/nonexistent/dir/prog");
    const std::string dir = plat_program_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
}

namespace {

// Tries the ids below 64 and compares the whole title. Returns 0 when none matches, an id that SDL
// gives to no window.
Uint32 window_id(const char* title) {
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && SDL_GetWindowTitle(w) == std::string(title)) return id;
    }
    return 0;
}

}  // namespace

TEST_F(PlatformSdl, QuickSecondPressesAreDoubleClicksOnlyWhereAsked) {
    PlatWindowDesc desc = {"double", PlatWindowStyle::main, 64, 64, false, true, recording_proc};
    // Set for this window only; the fixture's window does not ask, and the same press must reach
    // it as a plain button message.
    desc.double_clicks = true;
    PlatWindow* asking = plat_create_window(desc);
    ASSERT_NE(asking, nullptr);
    pump();
    struct Case {
        const char* title;
        Uint8 button;
        uint32_t expected;
    };
    const Case cases[] = {
        {"test", SDL_BUTTON_LEFT, WM_LBUTTONDOWN},     {"double", SDL_BUTTON_LEFT, WM_LBUTTONDBLCLK},
        {"test", SDL_BUTTON_RIGHT, WM_RBUTTONDOWN},    {"double", SDL_BUTTON_RIGHT, WM_RBUTTONDBLCLK},
        {"test", SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN},   {"double", SDL_BUTTON_MIDDLE, WM_MBUTTONDBLCLK},
    };
    for (const Case& c : cases) {
        received.clear();
        SDL_Event e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = window_id(c.title);
        e.button.button = c.button;
        e.button.state = SDL_PRESSED;
        // SDL's click count is written by hand, so the result does not hang on how quickly the
        // test runs.
        e.button.clicks = 2;
        SDL_PushEvent(&e);
        pump();
        // The button is an 8-bit type and would print as a character without the conversion to
        // int.
        EXPECT_NE(find(c.expected), nullptr) << c.title << " " << int{c.button};
    }
    plat_destroy_window(asking);
}
