// Music tracks from a folder, answering the media control command strings.
// A track plays by decoding its file a little ahead into a sound stream.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/cdaudio.h"
#include "platform/media.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;

// Parses command strings such as "play cd from 2 to 2:03:10:30 notify" and plays numbered files as
// the tracks of a disc. Opening scans the folder into a table that status and play then read. A
// play opens a decoder and a stream, and plat_mci_poll moves frames from one to the other, so it
// must be called regularly while a track plays. One static Music holds the state, which allows one
// alias and one playing track at a time.
constexpr int MUSIC_RATE = 44100;
constexpr int MUSIC_CHANNELS = 2;
constexpr int FEED_AHEAD_MS = 500;
constexpr int FEED_CHUNK = 4096;  // frames decoded at a time
constexpr int MAX_TRACKS = 99;
constexpr int FRAMES_PER_SECOND = 75;  // "tmsf" frames

struct Track {
    std::string path;
    double seconds = 0;
    bool audio = false;
};

struct Music {
    std::string dir;
    bool open = false;   // the alias is open
    bool audio_held = false;
    std::string alias;
    std::map<int, Track> tracks;
    // Highest track number found, not the number of files: 02 and 05 alone give 5.
    int count = 0;
    // Playing.
    MediaAudio* decoder = nullptr;
    int stream = 0;
    long frames_left = 0;  // until the end position
    PlatWindow* notify = nullptr;
    bool draining = false;
};

Music& music() {
    static Music m;
    return m;
}

std::string music_dir() {
    if (!music().dir.empty()) return music().dir;
    const char* env = std::getenv("VORTAK_MUSIC_DIR");
    return env && *env ? env : "music";
}

// The track number a file name stands for ("02.flac" -> 2), 0 for none.
int track_number(const fs::path& file) {
    const std::string stem = file.stem().string();
    // Up to three digits pass, so "002" is track 2, while "100" is over MAX_TRACKS and "00" gives
    // 0, both meaning no track.
    if (stem.empty() || stem.size() > 3) return 0;
    for (char c : stem) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    }
    const int number = std::atoi(stem.c_str());
    return number <= MAX_TRACKS ? number : 0;
}

// Reads the folder: false when it is not there (no disc).
bool scan_disc() {
    Music& m = music();
    m.tracks.clear();
    m.count = 0;
    std::error_code error;
    fs::directory_iterator it(music_dir(), error);
    if (error) return false;
    for (const fs::directory_entry& entry : it) {
        if (!entry.is_regular_file(error)) continue;
        const int number = track_number(entry.path());
        // "2.flac" and "02.flac" are the same track: the first one met wins, and the folder's
        // iteration order is unspecified.
        if (!number || m.tracks.count(number)) continue;
        Track track;
        track.path = entry.path().string();
        if (MediaAudio* probe = media_audio_open(track.path.c_str(), MUSIC_RATE, MUSIC_CHANNELS, &track.seconds)) {
            track.audio = true;
            media_audio_close(probe);
        }
        m.tracks[number] = track;
        if (number > m.count) m.count = number;
    }
    return true;
}

void reply_text(char* reply, int size, const std::string& text) {
    if (reply && size > 0) std::snprintf(reply, static_cast<size_t>(size), "%s", text.c_str());
}

void end_play(unsigned why) {
    Music& m = music();
    // With nothing playing this does nothing, so each play posts at most one notification, however
    // often stop and close are sent.
    if (!m.decoder && !m.stream) return;
    media_audio_close(m.decoder);
    m.decoder = nullptr;
    audio_stream_close(m.stream);
    m.stream = 0;
    m.draining = false;
    if (m.notify) plat_post_message(m.notify, MM_MCINOTIFY, why, 1);
    m.notify = nullptr;
}

void release_audio() {
    if (music().audio_held) audio_close();
    music().audio_held = false;
}

// Only "number of tracks" reads the folder again; type and length answer from the last scan. A
// number below the count that has no file is answered as "other" with length 00:00:00, so gaps in
// the numbering are no error.
int status(const std::string& what, char* reply, int size) {
    Music& m = music();
    int track = 0;
    if (what == "number of tracks") {
        if (!scan_disc()) return 1;
        reply_text(reply, size, std::to_string(m.count));
        return 0;
    }
    if (!fs::is_directory(music_dir())) return 1;
    const bool type = std::sscanf(what.c_str(), "type track %d", &track) == 1;
    const bool length = !type && std::sscanf(what.c_str(), "length track %d", &track) == 1;
    if ((!type && !length) || track < 1 || track > m.count) return 1;
    auto it = m.tracks.find(track);
    const bool audio = it != m.tracks.end() && it->second.audio;
    if (type) {
        reply_text(reply, size, audio ? "audio" : "other");
        return 0;
    }
    // Cut to whole frames: 190.5 s gives 14287, which is 3 minutes, 10 seconds and 37 frames,
    // "03:10:37".
    const long frames = audio ? static_cast<long>(it->second.seconds * FRAMES_PER_SECOND) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", frames / (60 * FRAMES_PER_SECOND),
                  frames / FRAMES_PER_SECOND % 60, frames % FRAMES_PER_SECOND);
    reply_text(reply, size, text);
    return 0;
}

int play(const std::string& args, PlatWindow* notify) {
    Music& m = music();
    int from = 0, to = 0, minutes = 0, seconds = 0, frames = 0;
    if (std::sscanf(args.c_str(), "from %d to %d:%d:%d:%d", &from, &to, &minutes, &seconds, &frames) != 5 ||
        from != to) {
        return 1;
    }
    auto it = m.tracks.find(from);
    if (it == m.tracks.end() || !it->second.audio || !fs::exists(it->second.path)) return 1;
    // Ends the old play while m.notify still names its window. If opening the new file then fails,
    // the old track stays stopped.
    end_play(MCI_NOTIFY_SUPERSEDED);
    // Taken once and kept between plays; release_audio gives it back when the alias is closed.
    if (!m.audio_held) m.audio_held = audio_open();
    m.decoder = media_audio_open(it->second.path.c_str(), MUSIC_RATE, MUSIC_CHANNELS, nullptr);
    m.stream = m.decoder ? audio_stream_open(MUSIC_RATE, MUSIC_CHANNELS) : 0;
    if (!m.stream) {
        media_audio_close(m.decoder);
        m.decoder = nullptr;
        return 1;
    }
    // Track time in sample frames: 3:10:30 is 190 * 44100 + 30 * 44100 / 75 = 8396640.
    m.frames_left = (static_cast<long>(minutes) * 60 + seconds) * MUSIC_RATE + frames * MUSIC_RATE / FRAMES_PER_SECOND;
    m.notify = args.find(" notify") != std::string::npos ? notify : nullptr;
    // Fills the stream at once. The notify window and frames_left must be set by now, since an end
    // position of 0:0:0 can finish the play inside this call.
    plat_mci_poll();
    return 0;
}

}  // namespace

void plat_mci_set_music_dir(const char* dir) { music().dir = dir ? dir : ""; }

int plat_mci_send_string(const char* command, char* reply, int reply_size, PlatWindow* notify) {
    Music& m = music();
    reply_text(reply, reply_size, "");
    if (!command) return 1;
    char verb[16] = "", alias[64] = "";
    int used = 0;
    // %n does not count in sscanf's result, so 2 means both words were read; used is then the
    // offset of the arguments.
    if (std::sscanf(command, "%15s %63s %n", verb, alias, &used) < 2) return 1;
    const std::string rest = used > 0 ? command + used : "";
    const std::string what = verb;
    if (what == "open") {
        char name[64] = "";
        if (std::string(alias) != "cdaudio" || std::sscanf(rest.c_str(), "alias %63s", name) != 1) return 1;
        if (!scan_disc()) return 1;  // no disc in the drive
        m.open = true;
        m.alias = name;
        reply_text(reply, reply_size, "1");
        return 0;
    }
    if (!m.open || m.alias != alias) return 1;
    if (what == "set") return rest == "time format tmsf" ? 0 : 1;
    if (what == "status") return status(rest, reply, reply_size);
    if (what == "play") return play(rest, notify);
    if (what == "stop") {
        end_play(MCI_NOTIFY_ABORTED);
        return 0;
    }
    if (what == "close") {
        // The stream has to be closed before the audio output is released.
        end_play(MCI_NOTIFY_ABORTED);
        release_audio();
        m.open = false;
        m.tracks.clear();
        return 0;
    }
    return 1;
}

void plat_mci_poll() {
    Music& m = music();
    audio_poll();
    if (!m.stream) return;
    std::vector<int16_t> chunk(static_cast<size_t>(FEED_CHUNK) * MUSIC_CHANNELS);
    while (!m.draining && audio_stream_queued_ms(m.stream) < FEED_AHEAD_MS) {
        const long want = m.frames_left < FEED_CHUNK ? m.frames_left : FEED_CHUNK;
        const long got = want > 0 ? media_audio_read(m.decoder, chunk.data(), want) : 0;
        // A read that yields nothing ends the feed just as the end position does, so a file
        // shorter than asked for also finishes as successful.
        if (got <= 0) {
            m.draining = true;
            break;
        }
        m.frames_left -= got;
        audio_stream_queue(m.stream, chunk.data(), static_cast<size_t>(got));
    }
    // Waits for the queue to run empty, so that what is already queued is heard before the
    // notification goes out.
    if (m.draining && audio_stream_queued_ms(m.stream) == 0) end_play(MCI_NOTIFY_SUCCESSFUL);
}
