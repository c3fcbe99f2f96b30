// The music-track double: answers the command strings from a scripted disc.
#include <cstdio>
#include <cstring>

#include "platform/cdaudio.h"
#include "platform/cdaudio_double.h"

namespace {

// Commands arrive at plat_mci_send_string, which logs the text and then tests it in a fixed order:
// scripted failure, open, close and stop, presence of a disc, status queries. What matches none of
// these succeeds. The script and the log live in one CdDouble behind cd(), and nothing plays or
// notifies.
struct CdDouble {
    bool disc = false;
    std::vector<CdDoubleTrack> tracks;
    int count = -1;
    std::string fail;
    std::vector<std::string> log;
};

CdDouble& cd() {
    static CdDouble d;
    return d;
}

bool starts(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

void answer(char* reply, int size, const std::string& text) {
    if (reply && size > 0) std::snprintf(reply, static_cast<size_t>(size), "%s", text.c_str());
}

}  // namespace

void cdaudio_double_reset() { cd() = CdDouble{}; }
void cdaudio_double_insert(const std::vector<CdDoubleTrack>& tracks) {
    cd().disc = true;
    cd().tracks = tracks;
}
// Keeps the tracks and the count override; disc commands fail until the next insert.
void cdaudio_double_eject() { cd().disc = false; }
void cdaudio_double_set_track_count(int count) { cd().count = count; }
void cdaudio_double_fail(const std::string& prefix) { cd().fail = prefix; }
const std::vector<std::string>& cdaudio_double_log() { return cd().log; }

int plat_mci_send_string(const char* command, char* reply, int reply_size, PlatWindow*) {
    const std::string text = command ? command : "";
    cd().log.push_back(text);
    // Empties the reply first, so a failing command does not leave old text in it.
    answer(reply, reply_size, "");
    // The empty test is needed because every text starts with "".
    if (!cd().fail.empty() && starts(text, cd().fail.c_str())) return 1;
    // These succeed without a disc.
    if (starts(text, "open ") || starts(text, "close ") || starts(text, "stop ")) return 0;
    if (!cd().disc) return 1;
    int track = 0;
    const int count = cd().count >= 0 ? cd().count : static_cast<int>(cd().tracks.size());
    if (text.find(" number of tracks") != std::string::npos) {
        answer(reply, reply_size, std::to_string(count));
        return 0;
    }
    const bool type = std::sscanf(text.c_str(), "status %*s type track %d", &track) == 1;
    const bool length = !type && std::sscanf(text.c_str(), "status %*s length track %d", &track) == 1;
    if (type || length) {
        // Checked against the list, not the override: with two tracks and a count of 5, track 3
        // fails.
        if (track < 1 || track > static_cast<int>(cd().tracks.size())) return 1;
        const CdDoubleTrack& t = cd().tracks[track - 1];
        char buffer[64];
        // Track length as two-digit fields: 3, 4 and 10 give "03:04:10".
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.minutes, t.seconds, t.frames);
        answer(reply, reply_size, type ? t.type : std::string(buffer));
        return 0;
    }
    return 0;  // set, play
}

void plat_mci_poll() {}
void plat_mci_set_music_dir(const char*) {}
