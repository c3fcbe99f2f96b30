// CD music on the scripted disc of the music-track double: the track list,
// starting a requested track, the retry states and callback delivery.
#include "dunmoss/sound/cdmusic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/app/app_window.h"
#include "dunmoss/runtime/alloc.h"
#include "platform/cdaudio_double.h"
#include "platform/messages.h"

// Runs the cd_ functions against a double that logs each command string and answers from a
// scripted disc, then checks cd_music and the log. cd_request_track only records a wish: cd_update
// makes the attempt, counts down the retries and delivers the callbacks, so the tests advance it
// one call at a time. An ended, abandoned or stopped track schedules its callback in one step, and
// a later cd_update calls it. The callback used here appends its value to calls, which SetUp
// empties along with the double's state.
MainWindowState main_window{};

namespace {

std::vector<int> calls;
void owner(int value) { calls.push_back(value); }

// Track i lasts 3 minutes, i seconds and 10 frames, so each audio track has a length of its own
// and a play command shows which one was used.
std::vector<CdDoubleTrack> disc(int tracks) {
    std::vector<CdDoubleTrack> out = {{"other", 30, 0, 0}};  // a data track 1
    for (int i = 2; i <= tracks; ++i) out.push_back({"audio", 3, i, 10});
    return out;
}

// Goes through the public lookup and asks for numbers up to 101, so an entry beyond 100 would be
// seen as well.
std::vector<int> listed() {
    std::vector<int> out;
    for (int n = 1; n <= 101; ++n) {
        if (cd_find_track(n)) out.push_back(n);
    }
    return out;
}

// Compares whole lines and searches the log since the last reset; it tells nothing about order or
// repeats.
bool sent(const std::string& command) {
    for (const std::string& line : cdaudio_double_log()) {
        if (line == command) return true;
    }
    return false;
}

class CdMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        cdaudio_double_reset();
        calls.clear();
    }
    void TearDown() override { cd_close(); }
    void updates(int count) {
        for (int i = 0; i < count; ++i) cd_update();
    }
};

TEST_F(CdMusicTest, TrackList) {
    struct Case {
        const char* what;
        std::vector<CdDoubleTrack> tracks;
        int reported;  // "number of tracks", -1 the list's size
        int opened;
        std::vector<int> expected;
    };
    // Index 2 is track 3. Its 70 frames are less than the 75 that make up a second on a CD, so it
    // drops out while track 4 behind it stays.
    std::vector<CdDoubleTrack> short_track = disc(4);
    short_track[2] = {"audio", 0, 0, 70};
    std::vector<CdDoubleTrack> odd_type = disc(4);
    odd_type[3].type = "AUDIO";
    // With 5 tracks reported on a disc of 3, the queries for 4 and 5 fail; those tracks are
    // skipped and the open still succeeds. A count of 101 is refused as a whole, although the disc
    // has ten tracks.
    const Case cases[] = {
        {"data track 1, audio 2 to 10", disc(10), -1, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"101 tracks", disc(10), 101, 0, {}},
        {"no tracks", {}, -1, 0, {}},
        {"under a second is not listed", short_track, -1, 1, {2, 4}},
        {"type compared without case", odd_type, -1, 1, {2, 3, 4}},
        {"a track past the list fails its queries", disc(3), 5, 1, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset the commands of an earlier case would satisfy sent.
        cdaudio_double_reset();
        cdaudio_double_insert(c.tracks);
        cdaudio_double_set_track_count(c.reported);
        EXPECT_EQ(cd_open(), c.opened);
        EXPECT_EQ(listed(), c.expected);
        EXPECT_EQ(cd_music.track_count, static_cast<int>(c.expected.size()));
        // Expected for the refused discs too, since both commands go out before the result is
        // known. The time format makes positions read as track:minute:second:frame.
        EXPECT_TRUE(sent("open cdaudio alias TIREL_CD"));
        EXPECT_TRUE(sent("set TIREL_CD time format tmsf"));
        cd_close();
    }
}

TEST_F(CdMusicTest, OpenFailsWithoutTheDevice) {
    cdaudio_double_fail("open");
    EXPECT_EQ(cd_open(), 0);
    cdaudio_double_fail("set");
    EXPECT_EQ(cd_open(), 0);
    // Neither failure gets as far as asking for the tracks.
    EXPECT_FALSE(sent("status TIREL_CD number of tracks"));
}

TEST_F(CdMusicTest, RequestedTrackStarts) {
    cdaudio_double_insert(disc(5));
    ASSERT_EQ(cd_open(), 1);
    cd_request_track(3, owner, 42);
    cd_update();
    // The end position is the track's own length, 3:03:10 within track 3, so playback stops before
    // track 4; notify asks for the message that cd_notify handles.
    EXPECT_TRUE(sent("play TIREL_CD from 3 to 3:3:3:10 notify"));
    EXPECT_EQ(cd_music.playing_track, 3);
    EXPECT_EQ(cd_music.requested_track, 0);
    // The track ends: the notification schedules the callback, the next
    // update calls it, the playing number stays.
    cd_notify(WM_PAINT);
    cd_update();
    EXPECT_TRUE(calls.empty());
    cd_notify(MM_MCINOTIFY);
    EXPECT_TRUE(calls.empty()) << "never from the message handler";
    cd_update();
    EXPECT_EQ(calls, std::vector<int>{42});
    EXPECT_EQ(cd_music.playing_track, 3);
}

// State 1 waits for the countdown and then reads the disc again; state 2 means that tracks were
// found and the next update tries to play. The wait takes CD_RETRY_FRAMES updates and the re-read
// one more. The failed cd_open at the start does not prevent the recovery.
TEST_F(CdMusicTest, DiscNotReadyIsRetriedThenTheTrackStarts) {
    ASSERT_EQ(cd_open(), 0);  // no disc yet
    cd_request_track(2, owner, 7);
    cd_update();  // first attempt fails
    EXPECT_EQ(cd_music.retry_state, 1);
    EXPECT_EQ(cd_music.countdown, CD_RETRY_FRAMES);
    updates(CD_RETRY_FRAMES + 1);  // the wait, then a re-read that finds no disc
    EXPECT_EQ(cd_music.retry_state, 1);
    EXPECT_EQ(cd_music.countdown, CD_RETRY_FRAMES);
    cdaudio_double_insert(disc(4));
    updates(CD_RETRY_FRAMES + 1);  // the wait, then a re-read with tracks
    EXPECT_EQ(cd_music.retry_state, 2);
    EXPECT_EQ(cd_music.countdown, 0);
    cd_update();
    EXPECT_EQ(cd_music.playing_track, 2);
    // The request was met and the track has not ended, so nothing is owed to the owner yet.
    EXPECT_TRUE(calls.empty());
}

TEST_F(CdMusicTest, TrackThatWillNotPlayIsGivenUp) {
    cdaudio_double_insert(disc(4));
    ASSERT_EQ(cd_open(), 1);
    cdaudio_double_fail("play");
    cd_request_track(4, owner, 9);
    cd_update();
    EXPECT_EQ(cd_music.retry_state, 1);
    updates(CD_RETRY_FRAMES + 1);
    EXPECT_EQ(cd_music.retry_state, 2);
    cd_update();  // second attempt fails: give up at once
    EXPECT_EQ(cd_music.retry_state, 3);
    EXPECT_EQ(cd_music.countdown, 0);
    // State 3 drops the request here, notes the track as the last one and schedules the callback.
    cd_update();
    EXPECT_EQ(cd_music.requested_track, 0);
    EXPECT_EQ(cd_music.last_track, 4);
    EXPECT_EQ(cd_music.retry_state, 0);
    EXPECT_TRUE(calls.empty());
    // The owner is told even though the track never played; otherwise it would wait for an end
    // that cannot come.
    cd_update();
    EXPECT_EQ(calls, std::vector<int>{9});
}

// The argument of cd_stop decides about the callback: 1 suppresses it, 0 still lets the owner
// know.
TEST_F(CdMusicTest, StoppingAndSuppressedNotices) {
    cdaudio_double_insert(disc(4));
    ASSERT_EQ(cd_open(), 1);
    cd_stop(1);
    EXPECT_FALSE(sent("stop TIREL_CD")) << "nothing plays or is requested";
    EXPECT_EQ(cd_music.scheduled, nullptr);

    cd_request_track(2, owner, 1);
    cd_update();
    cd_stop(1);  // the game's video playback
    EXPECT_TRUE(sent("stop TIREL_CD"));
    EXPECT_EQ(cd_music.last_track, 2);
    EXPECT_EQ(cd_music.playing_track, 0);
    cd_notify(MM_MCINOTIFY);  // the stopped track's notice arrives first
    // One update is enough to deliver a scheduled callback; the second shows that none comes late.
    updates(2);
    EXPECT_TRUE(calls.empty()) << "cleared and never called";

    // No update runs between the request and the stop, so track 3 never starts, yet it becomes the
    // last track and its owner is called.
    cd_request_track(3, owner, 5);
    cd_stop(0);  // the GUI's video element: a requested track is told
    EXPECT_EQ(cd_music.last_track, 3);
    cd_update();
    EXPECT_EQ(calls, std::vector<int>{5});
}

// Closing empties the track list and drops the callback of the playing track. The fixture's
// TearDown then closes a second time.
TEST_F(CdMusicTest, CloseStopsAndForgets) {
    cdaudio_double_insert(disc(4));
    ASSERT_EQ(cd_open(), 1);
    cd_request_track(2, owner, 1);
    cd_update();
    EXPECT_EQ(cd_close(), 0);
    EXPECT_TRUE(sent("stop TIREL_CD"));
    EXPECT_TRUE(sent("close TIREL_CD"));
    EXPECT_EQ(cd_music.playing_track, 0);
    EXPECT_EQ(cd_find_track(2), nullptr);
    cd_update();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
