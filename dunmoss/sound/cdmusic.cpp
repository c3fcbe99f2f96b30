// CD music through the media control command strings.
#include "dunmoss/sound/cdmusic.h"

#include <cstdio>
#include <strings.h>

#include "dunmoss/app/app_window.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "platform/cdaudio.h"
#include "platform/messages.h"

// Plays one requested audio track at a time through command strings sent to the device alias
// TIREL_CD. cd_request_track only records the wish; cd_update, meant to run every frame, starts
// it, retries after a failure and finally gives up. A completion notice reaches cd_notify, which
// schedules the callback, and the next cd_update delivers it. The functions share cd_music, where
// track number 0 means none, and the track list that cd_read_tracks fills. cd_open must come first
// because the other commands use its alias.
CdMusicState cd_music;

namespace {

constexpr int REPLY_SIZE = 256;
List* track_list = nullptr;  // of CdTrack*

// A result of 0 is success. A reply buffer must hold REPLY_SIZE bytes, since that size is passed
// whatever the caller supplies.
int mci(const char* command, char* reply = nullptr) {
    return plat_mci_send_string(command, reply, reply ? REPLY_SIZE : 0, nullptr);
}

template <typename... Args>
int mci_format(char* reply, const char* format, Args... args) {
    char command[REPLY_SIZE];
    std::snprintf(command, sizeof command, format, args...);
    return mci(command, reply);
}

// Deletes the tracks but keeps the list itself for refilling. The zero count makes start_requested
// read the disc again.
void free_tracks() {
    if (!track_list) return;
    while (list_count(track_list) > 0) delete reinterpret_cast<CdTrack*>(list_pop_first(track_list));
    cd_music.track_count = 0;
}

// Appends the track when it is audio with a length of a second or more.
void list_track(int number) {
    char reply[REPLY_SIZE];
    if (mci_format(reply, "status TIREL_CD type track %d", number) != 0 || strcasecmp(reply, "audio") != 0) {
        return;
    }
    int minutes = 0, seconds = 0, frames = 0;
    // The reply is read as minutes, seconds and frames: "3:25:40" is kept, while "0:00:74" is
    // under a second and is skipped.
    if (mci_format(reply, "status TIREL_CD length track %d", number) != 0 ||
        std::sscanf(reply, "%d:%d:%d", &minutes, &seconds, &frames) != 3 || (minutes == 0 && seconds == 0)) {
        return;
    }
    CdTrack* track = new CdTrack{number, minutes, seconds, frames, 1};
    // The list owns the track only once the append succeeds.
    if (!list_append(reinterpret_cast<ListItem>(track), track_list)) delete track;
}

// A track's end or a give-up: the owner hears of it at the next update.
void schedule_callback(int suppress) {
    // The callback is copied, so a new request made before the next update does not change who
    // hears of this end.
    cd_music.scheduled = cd_music.callback;
    cd_music.scheduled_value = cd_music.callback_value;
    cd_music.suppress = suppress;
}

void stop_playing_track() {
    if (!cd_music.playing_track) return;
    mci("stop TIREL_CD");
    cd_music.last_track = cd_music.playing_track;
    cd_music.playing_track = 0;
}

void deliver_callback() {
    if (!cd_music.scheduled) return;
    const CdCallback callback = cd_music.scheduled;
    const int value = cd_music.scheduled_value;
    // Cleared before the call, so that whatever the callback itself schedules is not wiped
    // afterwards.
    cd_music.scheduled = nullptr;
    cd_music.scheduled_value = 0;
    if (cd_music.suppress) {
        cd_music.suppress = 0;
    } else {
        callback(value);
    }
}

bool start_requested() {
    if (cd_music.track_count == 0) cd_read_tracks();
    const CdTrack* track = cd_find_track(cd_music.requested_track);
    if (!track) return false;
    char command[REPLY_SIZE];
    // The end position lies in the same track at its full length: track 3 of 4:05:10 gives "from 3
    // to 3:4:5:10". This command bypasses mci because notify needs the main window.
    std::snprintf(command, sizeof command, "play TIREL_CD from %d to %d:%d:%d:%d notify", track->number,
                  track->number, track->minutes, track->seconds, track->frames);
    if (plat_mci_send_string(command, nullptr, 0, main_window.window) != 0) return false;
    cd_music.playing_track = cd_music.requested_track;
    cd_music.requested_track = 0;
    debug_trace("CDAUDIO", "playing track %d", cd_music.playing_track);
    return true;
}

void give_up() {
    stop_playing_track();
    // Overwrites the number stop_playing_track may just have stored: the abandoned request counts
    // as the last track.
    cd_music.last_track = cd_music.requested_track;
    cd_music.requested_track = 0;
    schedule_callback(0);
    cd_music.countdown = 0;
    cd_music.retry_state = 0;
}

}  // namespace

const CdTrack* cd_find_track(int number) {
    if (!track_list) return nullptr;
    // The list is circular and its header is the end mark, so an empty list ends at once.
    for (ListNode* n = track_list->next; n != track_list; n = n->next) {
        const CdTrack* track = reinterpret_cast<const CdTrack*>(n->item);
        if (track->number == number) return track;
    }
    return nullptr;
}

int cd_read_tracks() {
    if (!track_list) track_list = list_new();
    free_tracks();
    char reply[REPLY_SIZE];
    int count = 0;
    if (mci("status TIREL_CD number of tracks", reply) != 0 || std::sscanf(reply, "%d", &count) != 1 ||
        count <= 0 || count > CD_MAX_TRACKS) {
        return 0;
    }
    for (int number = 1; number <= count; ++number) list_track(number);
    cd_music.track_count = list_count(track_list);
    return cd_music.track_count;
}

int cd_open() {
    char reply[REPLY_SIZE];
    // The time format is set before the tracks are read, because positions are later sent as
    // track, minute, second and frame.
    if (mci("open cdaudio alias TIREL_CD", reply) != 0 || mci("set TIREL_CD time format tmsf") != 0) return 0;
    const int count = cd_read_tracks();
    cd_music.playing_track = cd_music.requested_track = cd_music.last_track = 0;
    cd_music.callback = cd_music.scheduled = nullptr;
    cd_music.callback_value = cd_music.scheduled_value = 0;
    return count > 0 ? 1 : 0;
}

void cd_update() {
    plat_mci_poll();
    deliver_callback();
    if (!cd_music.requested_track) return;
    // After a countdown of 100 is set, 100 updates only count down and the next one acts.
    if (cd_music.countdown) {
        --cd_music.countdown;
        return;
    }
    switch (cd_music.retry_state) {
        case 0:
        case 2:
            if (start_requested()) return;
            // A first failure leads to state 1 and a wait. A second leads to state 3 with no wait,
            // so the next update gives up.
            ++cd_music.retry_state;
            cd_music.countdown = cd_music.retry_state == 3 ? 0 : CD_RETRY_FRAMES;
            return;
        case 1:
            if (cd_read_tracks()) {
                cd_music.retry_state = 2;
                cd_music.countdown = 0;
            } else {
                // The state stays 1, so an unreadable disc is tried again after each wait without
                // limit.
                cd_music.countdown = CD_RETRY_FRAMES;
            }
            return;
        default:
            give_up();
            return;
    }
}

void cd_notify(uint32_t message) {
    if (message != MM_MCINOTIFY) return;
    // A notice that comes while a suppressed stop is pending uses up the suppression and drops the
    // scheduled callback.
    if (cd_music.suppress) {
        cd_music.scheduled = nullptr;
        cd_music.scheduled_value = 0;
        cd_music.suppress = 0;
    } else {
        schedule_callback(0);
    }
}

void cd_stop(int suppress) {
    if (!cd_music.playing_track && !cd_music.requested_track) return;
    stop_playing_track();
    if (cd_music.requested_track) {
        cd_music.last_track = cd_music.requested_track;
        cd_music.requested_track = 0;
    }
    schedule_callback(suppress);
}

int cd_close() {
    cd_stop(1);
    const int result = mci("close TIREL_CD");
    free_tracks();
    list_free(track_list);
    track_list = nullptr;
    // Also drops the callback that cd_stop has just scheduled.
    cd_music = CdMusicState{};
    return result;
}

void cd_request_track(int track, CdCallback callback, int value) {
    cd_music.requested_track = track;
    cd_music.callback = callback;
    cd_music.callback_value = value;
    // With no wait and state 0, the next cd_update tries at once, even if an earlier request was
    // between retries.
    cd_music.countdown = 0;
    cd_music.retry_state = 0;
}
