/*
 * Checks how the program ends on a fatal error, and the message box and trace output that go with
 * it. A stop never returns, so those calls run in the child process of a death test, and the
 * parent judges the exit code and the standard error text. What a child changes, such as its
 * environment, exit handlers or `stderr`, does not reach this process. Message boxes are recorded
 * in the platform double's log, which the message box tests read directly.
 */
#include "dunmoss/runtime/fatal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/double.h"

namespace {

const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

struct FatalCase {
    const char* label;
    // Kept as a function to call later, since the call ends the process it runs in.
    std::function<void()> raise;
    const char* stderr_pattern;
};

TEST(Stop, ShowsTheMessageAndExitsNonZero) {
    // Longer than the text limit; the anchored pattern with `x{255}` then fails on one character
    // more or less.
    const std::string long_text(300, 'x');
    const FatalCase cases[] = {
        {"formatted", [] { stop("unable to open <%s> (%d)", "a.fsd", 3); },
         "^Fatal Error: unable to open <a.fsd> \\(3\\)\n$"},
        {"no format", [] { stop(nullptr); }, "^Fatal Error: No Message\n$"},
        {"cut at 255", [&] { stop("%s", long_text.c_str()); }, "^Fatal Error: x{255}\n$"},
        {"own caption", [] { stop_titled("Init", "bad mode %d", 7); }, "^Init: bad mode 7\n$"},
        {"no caption", [] { stop_titled(nullptr, nullptr); }, "^Fatal Error: No Message\n$"},
        {"trace on",
         [] {
             // Set in the child only, so the setting does not reach later tests.
             setenv("VORTAK_TRACE", "1", 1);
             stop("late");
         },
         "^Fatal Error: late\n[A-Z]+: Terminated by call to stop\n$"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(c.raise(), fatal_exit, c.stderr_pattern);
    }
}

// Echoes every write to standard error and then the platform double's log,
// so that a death test can see which box was asked for.
ssize_t echo_with_log(void*, const char* buf, size_t size) {
    // Writes to the descriptor itself, because `stderr` is the stream that calls this function.
    if (write(STDERR_FILENO, buf, size) < 0) return -1;
    for (const std::string& line : double_log()) {
        const std::string out = "log: " + line + "\n";
        if (write(STDERR_FILENO, out.data(), out.size()) < 0) return -1;
    }
    return static_cast<ssize_t>(size);
}

TEST(Stop, AsksForAWarningBoxCaptionedFatalError) {
    // `stderr` is replaced after the log is cleared, so the echo shows only this box. The pattern
    // has no `^`, as the message text comes out first.
    EXPECT_EXIT(
        {
            double_clear_log();
            stderr = fopencookie(nullptr, "w", {nullptr, echo_with_log, nullptr, nullptr});
            stop("disk full");
        },
        fatal_exit, "log: message_box warning Fatal Error\\|disk full\n");
}

// The file the flush test writes, and what was on disk when the box showed.
std::string flush_test_path;

// Standard error of the dying child: at the box's line, reports whether the
// buffered line had reached the disk already.
ssize_t report_file_at_box(void*, const char* buf, size_t size) {
    // Opening the file anew shows only what has left the child's stdio buffer.
    std::ifstream in(flush_test_path);
    std::string content;
    std::getline(in, content);
    const std::string out = std::string(buf, size) + "on disk at the box: " + content + "\n";
    return write(STDERR_FILENO, out.data(), out.size()) < 0 ? -1 : static_cast<ssize_t>(size);
}

// Both exits write buffered output before the box waits, and neither runs
// static destructors.
TEST(Stop, FlushesBufferedOutputBeforeTheBoxAndSkipsStaticDestructors) {
    flush_test_path = ::testing::TempDir() + "fatal_test_flush.txt";
    const FatalCase cases[] = {
        {"stop", [] { stop("after write"); }, "^Fatal Error: after write\non disk at the box: saved line\n$"},
        {"stop_titled", [] { stop_titled("Init", "after write"); },
         "^Init: after write\non disk at the box: saved line\n$"},
    };
    struct Noisy {
        // If static destructors ran, this text would follow the box's line and break the patterns,
        // which end in `$`.
        ~Noisy() { std::fputs("destructor ran\n", stderr); }
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove(flush_test_path.c_str());
        // The file is left open with its line still in the buffer, so only the stop can write it
        // out. `stderr` is unbuffered so that the report is made when the message is printed, not
        // at a later flush.
        EXPECT_EXIT(
            {
                static Noisy noisy;
                FILE* file = std::fopen(flush_test_path.c_str(), "w");
                std::fputs("saved line", file);
                stderr = fopencookie(nullptr, "w", {nullptr, report_file_at_box, nullptr, nullptr});
                std::setvbuf(stderr, nullptr, _IONBF, 0);
                c.raise();
            },
            fatal_exit, c.stderr_pattern);
        std::ifstream in(flush_test_path);
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, "saved line");
        std::remove(flush_test_path.c_str());
    }
}

// Handlers are registered inside the dying child, so this process keeps an
// empty handler list.
TEST(Stop, RunsExitHandlersNewestFirstOnce) {
    // B was added last and so runs first; the box comes after both handlers.
    EXPECT_EXIT(
        {
            add_exit_handler([] { std::fputs("handler A\n", stderr); });
            add_exit_handler([] { std::fputs("handler B\n", stderr); });
            stop("done");
        },
        fatal_exit, "^handler B\nhandler A\nFatal Error: done\n$");
}

TEST(Stop, FatalErrorInsideAHandlerShowsItsBoxWithoutRestartingHandlers) {
    EXPECT_EXIT(
        {
            add_exit_handler([] { std::fputs("handler A\n", stderr); });
            add_exit_handler([] {
                std::fputs("handler B\n", stderr);
                // Ends the process from within the handler: A, which is older, never runs and the
                // message `outer` never appears.
                stop("graphics shut-down failed");
            });
            stop("outer");
        },
        fatal_exit, "^handler B\nFatal Error: graphics shut-down failed\n$");
}

struct IconCase {
    int severity;
    const char* icon;
};

TEST(MessageBox, SeverityChoosesTheIcon) {
    const IconCase cases[] = {
        {1, "error"}, {2, "warning"}, {3, "information"}, {4, "question"},
        {0, "warning"}, {7, "warning"}, {-1, "warning"},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.severity);
        double_clear_log();
        EXPECT_EQ(message_box(c.severity, "Setup", "%d drivers", 2), 1);
        ASSERT_EQ(double_log().size(), 1u);
        EXPECT_EQ(double_log()[0], std::string("message_box ") + c.icon + " Setup|2 drivers");
    }
}

TEST(MessageBox, LongTextIsCutAt255Characters) {
    const std::string long_text(1000, 'y');
    double_clear_log();
    message_box(3, "Info", "%s", long_text.c_str());
    ASSERT_EQ(double_log().size(), 1u);
    // The limit counts only the formatted text, not the icon or caption in front of it.
    EXPECT_EQ(double_log()[0], "message_box information Info|" + std::string(FATAL_TEXT_MAX, 'y'));
}

TEST(DebugTrace, SilentUnlessVortakTraceIsSet) {
    const struct {
        bool enabled;
        const char* expected;
    } cases[] = {
        {false, ""},
        {true, "FIOWARN: cannot open <a.pcx> 2\n"},
    };
    // Switching within one process shows that the setting is not remembered from the first call.
    for (const auto& c : cases) {
        if (c.enabled) {
            setenv("VORTAK_TRACE", "1", 1);
        } else {
            unsetenv("VORTAK_TRACE");
        }
        ::testing::internal::CaptureStderr();
        debug_trace("FIOWARN", "cannot open <%s> %d", "a.pcx", 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    }
    unsetenv("VORTAK_TRACE");
}

}  // namespace
