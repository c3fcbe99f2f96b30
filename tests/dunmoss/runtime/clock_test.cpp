/*
 * Drives the game clock with a tick count that the tests move by hand, so each frame length is
 * exact. A test advances the ticks and updates the clock, then reads its global variables. The
 * first update after a reset only sets the time base and counts as the shortest frame; later ones
 * measure from the previous update, less any paused time.
 */
#include "dunmoss/runtime/clock.h"

#include <gtest/gtest.h>

#include "platform/double.h"

namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        double_reset();
        double_set_ticks(50000);
        reset_clock();
    }
};

// A copy of the clock's variables, so that one comparison shows that none of them moved.
struct ClockFields {
    int32_t game_time, frame_delta, frame_ms, frames_per_second, clock_frames;
    bool operator==(const ClockFields&) const = default;
};

ClockFields fields() { return {game_time, frame_delta, frame_ms, frames_per_second, clock_frames}; }

TEST_F(ClockTest, FirstUpdateCountsTheShortestFrame) {
    EXPECT_EQ(fields(), (ClockFields{1, 1, 10, 100, 0}));
    double_advance_ticks(3000);  // time before the first update never counts
    update_clock();
    EXPECT_EQ(fields(), (ClockFields{2, 1, 10, 100, 1}));
}

TEST_F(ClockTest, FrameLengthIsClampedToTenMillisecondsAndOneSecond) {
    struct Case {
        uint32_t ms;
        int32_t frame_ms, frame_delta, frames_per_second;
    };
    // Both results are whole-number divisions of the clamped length: 19 ms gives 19 / 10 = 1
    // centisecond and 1000 / 19 = 52 frames per second.
    const Case cases[] = {
        {0, 10, 1, 100},   {5, 10, 1, 100},     {10, 10, 1, 100},     {19, 19, 1, 52},
        {33, 33, 3, 30},   {999, 999, 99, 1},   {1000, 1000, 100, 1}, {1001, 1000, 100, 1},
        {60000, 1000, 100, 1},
    };
    update_clock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        const int32_t before = game_time;
        const int32_t frames = clock_frames;
        double_advance_ticks(c.ms);
        update_clock();
        EXPECT_EQ(frame_ms, c.frame_ms);
        EXPECT_EQ(frame_delta, c.frame_delta);
        EXPECT_EQ(frames_per_second, c.frames_per_second);
        EXPECT_EQ(game_time, before + c.frame_delta);
        EXPECT_EQ(clock_frames, frames + 1);
    }
}

TEST_F(ClockTest, ShortFramesRunAheadAndAreNotPaidBack) {
    update_clock();
    for (int i = 0; i < 5; ++i) {
        double_advance_ticks(2);
        update_clock();
    }
    EXPECT_EQ(game_time, 2 + 5);  // 10 ms of real time, 5 centiseconds of game time
    // The next frame is measured from the last real tick, not from the
    // clamped length of the short frames.
    double_advance_ticks(20);
    update_clock();
    EXPECT_EQ(frame_ms, 20);
    EXPECT_EQ(game_time, 2 + 5 + 2);
}

TEST_F(ClockTest, TickCountWrapBetweenUpdates) {
    // 0xFFFFFFF0 + 0x10 wraps to 0, and the unsigned difference of the two ticks is still 16.
    double_set_ticks(0xFFFFFFF0u);
    update_clock();
    double_advance_ticks(0x10);  // now exactly 0
    update_clock();
    EXPECT_EQ(frame_ms, 16);
    double_advance_ticks(500);
    update_clock();
    EXPECT_EQ(frame_ms, 500);  // a tick of 0 is a real moment, not "no update yet"
}

TEST_F(ClockTest, NestedPausesRestoreTheTimeBaseOnceForTheWholeInterval) {
    update_clock();
    double_advance_ticks(30);
    EXPECT_EQ(clock_ms_since_update(), 30u);

    pause_clock(1);
    double_advance_ticks(400);
    pause_clock(1);
    double_advance_ticks(5000);
    pause_clock(0);
    // One of the two pauses is still open, so the clock stands still and reports no time since the
    // update.
    EXPECT_EQ(clock_paused(), 1);
    EXPECT_EQ(clock_ms_since_update(), 0u);

    const ClockFields frozen = fields();
    double_advance_ticks(700);
    update_clock();
    EXPECT_EQ(fields(), frozen);

    // Only the last resume moves the time base, past all 400 + 5000 + 700 = 6100 ms of the pause,
    // so the 30 ms from before it are kept.
    pause_clock(0);
    EXPECT_EQ(clock_paused(), 0);
    EXPECT_EQ(clock_ms_since_update(), 30u);
    double_advance_ticks(15);
    update_clock();
    EXPECT_EQ(frame_ms, 45);  // 30 before the pause, 15 after it
    EXPECT_EQ(clock_frames, frozen.clock_frames + 1);
}

TEST_F(ClockTest, ResumeWithoutPauseDoesNothing) {
    update_clock();
    pause_clock(0);
    pause_clock(1);
    EXPECT_EQ(clock_paused(), 1);  // the stray resume did not make the count negative
    double_advance_ticks(200);
    pause_clock(0);
    double_advance_ticks(25);
    update_clock();
    EXPECT_EQ(frame_ms, 25);
}

TEST_F(ClockTest, PauseBeforeTheFirstUpdate) {
    pause_clock(1);
    double_advance_ticks(8000);
    // There is no time base to restore yet, so the resume must not create one from the 8000 ms
    // that passed.
    pause_clock(0);
    EXPECT_EQ(clock_ms_since_update(), 0u);
    update_clock();
    EXPECT_EQ(fields(), (ClockFields{2, 1, 10, 100, 1}));
}

TEST_F(ClockTest, ResetClearsPausesAndTheTimeBase) {
    update_clock();
    double_advance_ticks(50);
    update_clock();
    pause_clock(1);
    // Drops the open pause too; otherwise the update below would change nothing.
    reset_clock();
    EXPECT_EQ(clock_paused(), 0);
    EXPECT_EQ(fields(), (ClockFields{1, 1, 10, 100, 0}));
    double_advance_ticks(900);
    update_clock();
    EXPECT_EQ(fields(), (ClockFields{2, 1, 10, 100, 1}));
}

}  // namespace
