// The framework's start-up and shut-down order, its main loop and pump,
// checked against the platform double with the application's side recorded
// here. Each run of the whole program happens in a child process, since a
// program's start-up runs once per process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "platform/double.h"
#include "platform/window.h"

// ---- the application under test -------------------------------------------

MainWindowState main_window = {};

namespace {

struct Scenario {
    int registration_result = 1;
    bool idle_hook = true;
    bool frame_hook = true;
    int frames_before_quit = 3;
    bool quit_in_start_hook = false;
    bool flash_window = true;
    bool window_inactive = false;
    int option_result = 1;
    bool fatal_in_frame = false;
    int restore_refusals = -1;  // from 0: a screen restore is pending, refused this many times
};
Scenario scenario;
std::vector<std::string> events;
int frames = 0;

void record(const std::string& e) { events.push_back(e); }

void frame() {
    record("frame");
    if (scenario.fatal_in_frame) stop("broken frame");
    if (++frames >= scenario.frames_before_quit) quit_flag = 1;
}

void message_hook(uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_CLOSE) {
        record("close");
        quit_flag = 1;
    }
}

intptr_t test_wnd_proc(PlatWindow* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return app_wnd_proc(w, m, wp, lp);
}

}  // namespace

int set_application_hooks() {
    record("register");
    app_hooks.app_name = "TESTAPP";
    app_hooks.option_hook = [](const char*) { record("option"); return scenario.option_result; };
    app_hooks.pre_window_hook = [] { record("pre_window"); };
    app_hooks.post_exit_hook = [] { record("post_exit"); };
    app_hooks.video_mode_hook = [](ScreenConfig* c) {
        c->screen_type = SCREEN_TYPE_SOFTWARE;  // on the display double
        record("video_mode " + std::to_string(c->width) + "x" + std::to_string(c->height));
    };
    app_hooks.start_hook = [] {
        record("start");
        if (scenario.quit_in_start_hook) quit_flag = 1;
    };
    app_hooks.stop_hook = [] { record("stop"); };
    app_hooks.idle_hook = nullptr;
    if (scenario.idle_hook) app_hooks.idle_hook = [] { record("idle"); };
    app_hooks.frame_hook = scenario.frame_hook ? frame : nullptr;
    app_hooks.message_hook = message_hook;
    app_hooks.no_flash_window = scenario.flash_window ? 0 : 1;
    return scenario.registration_result;
}

void register_program_drivers() { soft_register_driver(); }

int create_main_window(int) {
    record("create_main_window");
    const PlatWindowDesc desc = {app_hooks.app_name, PlatWindowStyle::main, 640, 480, false, true,
                                 test_wnd_proc};
    main_window.window = plat_create_window(desc);
    main_window.created = 1;
    main_window.active = scenario.window_inactive ? 0 : 1;
    main_window.restore_pending = scenario.restore_refusals >= 0 ? 1 : 0;
    return 1;
}

void destroy_main_window() {
    record("destroy_main_window");
    std::fprintf(stderr, "destroy_main_window\n");
    if (main_window.created) plat_destroy_window(main_window.window);
    main_window.created = 0;
}

void repaint_main_window() {}
void free_window_gdi_objects() { record("free_window_gdi_objects"); }
int restore_screen_after_activation() {
    record("restore");
    return scenario.restore_refusals-- > 0 ? 0 : 1;
}
void app_set_suspended(int32_t) {}

// ---- running the program in a child ------------------------------------------

namespace {

struct ProgramRun {
    int status;                       // the child's exit code
    std::vector<std::string> events;  // the application's record
    std::vector<std::string> platform;  // the double's log
};

void write_lines(int fd, const std::vector<std::string>& lines, char tag) {
    for (const std::string& line : lines) {
        std::string out = std::string(1, tag) + line + "\n";
        (void)!write(fd, out.data(), out.size());
    }
}

ProgramRun run_program(const Scenario& s, const char* command_line = "") {
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        scenario = s;
        std::string text = command_line;
        const int code = WinMain(text.data(), 1);
        write_lines(pipe_fds[1], events, 'E');
        write_lines(pipe_fds[1], double_log(), 'P');
        _exit(code);
    }
    close(pipe_fds[1]);
    ProgramRun run;
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) data.append(buffer, n);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    size_t start = 0;
    while (start < data.size()) {
        const size_t end = data.find('\n', start);
        const std::string line = data.substr(start, end - start);
        (line[0] == 'E' ? run.events : run.platform).push_back(line.substr(1));
        start = end + 1;
    }
    return run;
}

// Index of the first entry equal to `what`, or -1.
int find(const std::vector<std::string>& list, const std::string& what) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == what) return static_cast<int>(i);
    return -1;
}

int count(const std::vector<std::string>& list, const std::string& what) {
    int n = 0;
    for (const std::string& e : list) n += (e == what);
    return n;
}

}  // namespace

TEST(Framework, StartsRunsAndShutsDownInOrder) {
    const ProgramRun run = run_program(Scenario{});
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> expected = {
        "register", "pre_window", "create_main_window", "video_mode 640x480", "start",
        "idle", "frame", "idle", "frame", "idle", "frame",
        "stop", "destroy_main_window", "free_window_gdi_objects", "post_exit"};
    EXPECT_EQ(run.events, expected);
}

// A pending screen restore is asked for once a pass until it succeeds; the
// frame runs in every pass meanwhile.
TEST(Framework, ScreenRestoreIsAskedForEachPassBeforeTheFrame) {
    Scenario s;
    s.restore_refusals = 1;
    s.frames_before_quit = 3;
    const ProgramRun run = run_program(s);
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> expected = {
        "register", "pre_window", "create_main_window", "video_mode 640x480", "start",
        "idle", "restore", "frame", "idle", "restore", "frame", "idle", "frame",
        "stop", "destroy_main_window", "free_window_gdi_objects", "post_exit"};
    EXPECT_EQ(run.events, expected);
}

TEST(Framework, FlashWindowComesAndGoesBeforeTheMainWindow) {
    const ProgramRun run = run_program(Scenario{});
    const int shown = find(run.platform, "create_window Kelm Flash Bitmap");
    const int gone = find(run.platform, "destroy_window Kelm Flash Bitmap");
    const int main_created = find(run.platform, "create_window TESTAPP");
    // The flash window covers the engine's start-up and stays until the main
    // window exists.
    ASSERT_GE(shown, 0);
    EXPECT_LT(shown, main_created);
    EXPECT_LT(main_created, gone);

    Scenario no_flash;
    no_flash.flash_window = false;
    EXPECT_EQ(find(run_program(no_flash).platform, "create_window Kelm Flash Bitmap"), -1);
}

TEST(Framework, EarlyExitsCreateNoWindow) {
    struct Case {
        const char* name;
        Scenario scenario;
        const char* command_line;
        bool other_copy_runs;
        std::vector<std::string> events;
    };
    Scenario refused;
    refused.registration_result = 0;
    Scenario option_stops;
    option_stops.option_result = 0;
    const Case cases[] = {
        {"registration refused", refused, "", false, {"register"}},
        {"another copy runs", Scenario{}, "", true, {"register"}},
        {"option hook stops", option_stops, "-x", false, {"register", "option"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double_set_other_instance(c.other_copy_runs);
        const ProgramRun run = run_program(c.scenario, c.command_line);
        double_set_other_instance(false);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.events, c.events);
        EXPECT_EQ(find(run.platform, "create_window TESTAPP"), -1);
    }
}

// Loops that run no frame: the program quits in its start hook; or, with
// nothing to do (no idle or frame hook) or an inactive window, it blocks on
// the message queue until the desktop's close request.
struct NoFrameCase {
    const char* name;
    Scenario scenario;
    std::vector<std::string> events;    // each among the program's events
    std::vector<std::string> platform;  // each among the double's log
};

class NoFrame : public ::testing::TestWithParam<NoFrameCase> {};

TEST_P(NoFrame, LoopRunsNoFrameAndNoIdleHook) {
    const NoFrameCase& c = GetParam();
    const ProgramRun run = run_program(c.scenario);
    EXPECT_EQ(count(run.events, "frame"), 0);
    EXPECT_EQ(count(run.events, "idle"), 0);
    for (const std::string& e : c.events) EXPECT_GE(find(run.events, e), 0) << e;
    for (const std::string& p : c.platform) EXPECT_GE(find(run.platform, p), 0) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Framework, NoFrame,
    ::testing::Values(NoFrameCase{"QuitDuringStartHookSkipsTheLoop", Scenario{.quit_in_start_hook = true},
                                  {"stop", "post_exit"}, {}},
                      NoFrameCase{"IdleFrameworkWaitsForMessagesBeforeEachPump",
                                  Scenario{.idle_hook = false, .frame_hook = false}, {"close"}, {"wait_message"}},
                      NoFrameCase{"InactiveWindowRunsNoFrame", Scenario{.window_inactive = true}, {"close"},
                                  {"wait_message"}}),
    [](const ::testing::TestParamInfo<NoFrameCase>& info) { return std::string(info.param.name); });

TEST(Framework, CommandLineReachesTheScreenConfiguration) {
    const ProgramRun run = run_program(Scenario{}, "-R8 -W");
    EXPECT_GE(find(run.events, "video_mode 800x600"), 0);
}

TEST(Framework, FatalErrorAfterGraphicsClosesTheWindowFirst) {
    // A fatal error in a frame: the exit handler takes the window down
    // before the box shows, and the process reports failure.
    EXPECT_EXIT(
        {
            scenario.fatal_in_frame = true;
            std::string text;
            WinMain(text.data(), 1);
        },
        ::testing::ExitedWithCode(1), "destroy_main_window(.|\n)*Fatal Error: broken frame");
}

TEST(Framework, PumpTakesTheExitCodeFromTheQuitMessage) {
    double_reset();
    exit_code = 0;
    plat_post_quit(7);
    EXPECT_EQ(pump_messages(), 1);
    EXPECT_EQ(exit_code, 7);
    EXPECT_EQ(pump_messages(), 0);
}

TEST(Framework, CloseNeverEndsTheProgramByItself) {
    double_reset();
    app_hooks.message_hook = nullptr;
    quit_flag = 0;
    const PlatWindowDesc desc = {"w", PlatWindowStyle::main, 10, 10, false, true, test_wnd_proc};
    PlatWindow* window = plat_create_window(desc);
    EXPECT_EQ(app_wnd_proc(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(quit_flag, 0);
    PlatMessage m;
    while (plat_peek_message(&m, true)) EXPECT_NE(m.message, WM_QUIT);
    plat_destroy_window(window);
}

namespace {
std::vector<int32_t> calls;
void note_call(intptr_t argument, int32_t) { calls.push_back(static_cast<int32_t>(argument)); }
}  // namespace

TEST(Framework, FrameFunctionsRunWhenDueAndOneShotsOnce) {
    double_reset();
    reset_clock();
    setup_frame_functions();
    add_frame_function(note_call, 1, 2, 1);      // every 2 frames
    add_frame_function(note_call, 2, 3, 1 | 2);  // once, after 3 frames
    add_frame_function(note_call, 3, 5, 0);      // every 5 centiseconds of game time
    for (int pass = 1; pass <= 6; ++pass) {
        double_advance_ticks(20);  // 2 centiseconds a frame
        update_clock();
        run_frame_functions();
    }
    // Game time runs 2, 4, 6, 8, 10, 12 (the first update counts 10 ms).
    // Frames 2, 4, 6 for the first; frame 3 for the one-shot; game time 6
    // and then 11 or later for the last.
    const std::vector<int32_t> expected = {1, 2, 3, 1, 1, 3};
    EXPECT_EQ(calls, expected);
}
