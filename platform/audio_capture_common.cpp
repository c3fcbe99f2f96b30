/*
 * Gathers stereo sound in memory up to a frame limit, then builds the whole WAV image at once and
 * renames it into place, so appending never touches the disk.
 */
#include "platform/audio_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/wav.h"

std::string audio_capture_path() {
    const char* path = std::getenv("VORTAK_SOUND_CAPTURE");
    return path ? path : "";
}

void audio_capture_append(AudioCapture* capture, const int16_t* frames, size_t count) {
    if (!capture || !frames) return;
    const size_t held = capture->samples.size() / 2;
    // The comparison keeps the unsigned subtraction from wrapping. With 13229990 frames held and
    // 25 offered, room is 10: ten frames (20 samples) are kept and truncated is set.
    const size_t room = held < AUDIO_CAPTURE_MAX_FRAMES ? AUDIO_CAPTURE_MAX_FRAMES - held : 0;
    if (count > room) capture->truncated = true;
    const size_t take = std::min(count, room);
    capture->samples.insert(capture->samples.end(), frames, frames + take * 2);
}

bool audio_capture_write(const AudioCapture& capture) {
    if (capture.path.empty()) return false;
    const std::vector<uint8_t> image =
        wav_make_pcm16(capture.samples.data(), capture.samples.size() / 2, 2, AUDIO_CAPTURE_RATE);
    const std::string temporary = capture.path + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < image.size()) {
        // A write may take only part of the data, so each pass resumes at done.
        const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == image.size() && ::fsync(fd) == 0;
    // Closes even after a failed write, so the descriptor is not leaked.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), capture.path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
