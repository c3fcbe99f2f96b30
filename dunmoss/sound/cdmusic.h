// Music from the CD drive: the disc's audio tracks with their lengths, one
// requested track started with a completion notice to the main window,
// retries while the disc is not ready, and a completion callback to the
// track's owner delivered from the per-frame update.
#pragma once

#include <cstdint>

using CdCallback = void (*)(int value);

inline constexpr int CD_MAX_TRACKS = 100;
inline constexpr int CD_RETRY_FRAMES = 100;

struct CdTrack {
    int number;
    int minutes, seconds, frames;  // length, "tmsf"
    int audio;                     // always 1
};

// The module's state, read by tests.
struct CdMusicState {
    int track_count;
    int playing_track;
    int requested_track;
    int last_track;
    CdCallback callback;
    int callback_value;
    CdCallback scheduled;
    int scheduled_value;
    int suppress;
    int countdown;
    int retry_state;  // 0 first attempt, 1 re-read the list, 2 second attempt, 3 give up
};
extern CdMusicState cd_music;

int cd_open();
int cd_read_tracks();
void cd_update();
void cd_notify(uint32_t message);
void cd_stop(int suppress);
int cd_close();
// The listed track with this number; none when it is not listed.
const CdTrack* cd_find_track(int number);
// Asks for a track to be started by the next updates; the callback hears of
// its end (or of giving up) with the value.
void cd_request_track(int track, CdCallback callback, int value);
