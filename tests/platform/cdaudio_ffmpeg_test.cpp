// Music tracks from a folder through the command strings: the folder is
// the disc, files named by number are audio tracks with their lengths, a
// missing folder is a drive without a disc, and a played track's end posts
// MM_MCINOTIFY to the window named with "notify".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cdaudio.h"
#include "platform/media.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "support/files.h"

namespace {

using test_files::TempDir;

// Drives the music commands as strings against a temporary folder of generated files. The fixture
// writes two real tracks, a numbered file that is not music and a text file, then names the folder
// as the music directory; the tests open it under the alias TIREL_CD. send returns the reply when
// the result code is 0 and "<fail>" otherwise, so an empty reply still counts as success. Playing
// needs plat_mci_poll to be called again and again, and its outcome arrives as a message for the
// window given as notify.
std::string send(const std::string& command, int* result = nullptr, PlatWindow* notify = nullptr) {
    char reply[256] = "?";
    const int r = plat_mci_send_string(command.c_str(), reply, sizeof reply, notify);
    if (result) *result = r;
    return r == 0 ? reply : "<fail>";
}

bool write_track(const std::filesystem::path& file, double seconds) {
    // Two samples per frame: 1.5 s gives 66150 frames and 132300 samples, which is why the writer
    // gets size() / 2.
    std::vector<int16_t> pcm(static_cast<size_t>(44100 * seconds) * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(6000 * std::sin(i * 0.01));
    return media_write_flac(file.c_str(), pcm.data(), pcm.size() / 2, 2, 44100);
}

intptr_t proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

class CdAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(write_track(dir_.path() / "02.flac", 1.5));
        ASSERT_TRUE(write_track(dir_.path() / "4.flac", 0.3));
        // The name carries a track number but the content cannot be decoded, so track 3 exists
        // without being audio.
        test_files::write_file(dir_.path() / "03.flac", "not music");
        test_files::write_file(dir_.path() / "notes.txt", "ignored");
        plat_mci_set_music_dir(dir_.path().c_str());
    }
    // The alias is closed after each test so that the next can open it; the reply is ignored, as a
    // test may have failed before opening.
    void TearDown() override { send("close TIREL_CD"); }
    TempDir dir_{"cdaudio"};
};

TEST_F(CdAudioTest, FolderIsTheDisc) {
    EXPECT_EQ(send("open cdaudio alias TIREL_CD"), "1");
    EXPECT_EQ(send("set TIREL_CD time format tmsf"), "");
    // The count is the highest track number, not the number of files: track 1 has no file and
    // still counts.
    EXPECT_EQ(send("status TIREL_CD number of tracks"), "4");
    struct Case {
        int track;
        const char* type;
        const char* length;
    };
    // Lengths are minutes:seconds:frames with 75 frames to the second, rounded down: 1.5 s is 1 s
    // and 37.5 frames, giving 00:01:37, and 0.3 s is 22.5 frames, giving 00:00:22.
    for (const Case& c : {Case{1, "other", "00:00:00"}, Case{2, "audio", "00:01:37"}, Case{3, "other", "00:00:00"},
                          Case{4, "audio", "00:00:22"}}) {
        SCOPED_TRACE(c.track);
        EXPECT_EQ(send("status TIREL_CD type track " + std::to_string(c.track)), c.type);
        EXPECT_EQ(send("status TIREL_CD length track " + std::to_string(c.track)), c.length);
    }
    EXPECT_EQ(send("status TIREL_CD type track 5"), "<fail>");
    EXPECT_EQ(send("status OTHER number of tracks"), "<fail>");
    EXPECT_EQ(send("play TIREL_CD from 3 to 3:0:0:0 notify"), "<fail>") << "a data track";
    EXPECT_EQ(send("dance TIREL_CD"), "<fail>");
}

TEST_F(CdAudioTest, NoFolderNoDisc) {
    plat_mci_set_music_dir((dir_.path() / "missing").c_str());
    EXPECT_EQ(send("open cdaudio alias TIREL_CD"), "<fail>");
    plat_mci_set_music_dir(dir_.path().c_str());
    ASSERT_EQ(send("open cdaudio alias TIREL_CD"), "1");
    // The folder vanishes while the alias is open, so the status command has to look at the folder
    // again. It is renamed back for the fixture's cleanup.
    std::filesystem::rename(dir_.path(), dir_.path().string() + "_gone");
    EXPECT_EQ(send("status TIREL_CD number of tracks"), "<fail>") << "disc taken out";
    std::filesystem::rename(dir_.path().string() + "_gone", dir_.path());
}

TEST_F(CdAudioTest, PlayedTrackEndsWithANotice) {
    const PlatWindowDesc desc = {"cd", PlatWindowStyle::main, 64, 64, false, false, proc};
    PlatWindow* window = plat_create_window(desc);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(send("open cdaudio alias TIREL_CD"), "1");
    int result = -1;
    // The end position is track:minute:second:frame; 22 frames is the whole reported length of
    // track 4.
    send("play TIREL_CD from 4 to 4:0:0:22 notify", &result, window);
    ASSERT_EQ(result, 0);
    PlatMessage message{};
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {  // at most 3 s for a 0.3 s track
        plat_sleep_ms(10);
        plat_mci_poll();
        // The queue is emptied on each round because other window messages may stand before the
        // notice.
        while (plat_peek_message(&message, true)) {
            if (message.message == MM_MCINOTIFY) {
                ended = true;
                EXPECT_EQ(message.wparam, MCI_NOTIFY_SUCCESSFUL);
                EXPECT_EQ(message.window, window);
            }
        }
    }
    EXPECT_TRUE(ended);
    // A stopped track is aborted.
    send("play TIREL_CD from 2 to 2:0:1:37 notify", &result, window);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(send("stop TIREL_CD"), "");
    // No plat_mci_poll runs between the stop and this loop, so the stop command itself must post
    // the aborted notice.
    bool aborted = false;
    while (plat_peek_message(&message, true)) aborted |= message.message == MM_MCINOTIFY && message.wparam == MCI_NOTIFY_ABORTED;
    EXPECT_TRUE(aborted);
    plat_destroy_window(window);
}

}  // namespace
