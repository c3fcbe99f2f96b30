// The movie player over the platform's movie decoder and sound streams.
#include "dunmoss/video/movie.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/pixfmt.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/sound/sstage.h"
#include "platform/audio.h"
#include "platform/media.h"
#include "platform/system.h"

namespace {

// The sound device movies play through, and whether the player opened it.
struct MovieSound {
    int available = 0;
    // Set only when movie_init opened the device itself; movie_tidyup closes the device only then.
    int owned = 0;
};
MovieSound movie_sound;

// Palette entries a movie may change in an indexed target; the rest belong
// to the system.
constexpr int PALETTE_FIRST_MOVIE = 10;
// 10 + 236 = 246, so a movie may change entries 10 to 245, while 0 to 9 and 246 to 255 stay as
// they are.
constexpr int PALETTE_MOVIE_COUNT = 236;

bool screen_type_known(int32_t type) { return (type >= 1 && type <= 5) || type == SCREEN_TYPE_SOFTWARE; }

// The plain file the path and name lead to; empty when there is none.
std::string find_movie_file(const FilePath* path, const char* name) {
    // Without a path the name is used as it stands, and a missing file shows up only when the
    // decoder tries to open it.
    if (!path) return name;
    FileHandle* file = sfopen(path, name, "r");
    if (!file) return "";
    std::string found = file->member ? "" : file->name;
    sfclose(file);
    return found;
}

bool target_indexed(const sSurface* surface) { return (surface->format.format & PIXFMT_INDEXED) != 0; }

// Accepts 16-bit targets and 8-bit indexed ones, the two forms that convert_frame can write.
bool target_usable(const sSurface* surface) {
    const uint32_t bits = surface->format.format & PIXFMT_BITS_MASK;
    return bits == 16 || (bits == 8 && target_indexed(surface));
}

int scale_of(const Movie* movie) { return (movie->flags & MOVIE_DOUBLE) ? 2 : 1; }

// Expects sound_stream to be 0 already. It stays 0 when sound is not wanted, when no device is
// available or when the movie has no audio rate, and the movie then plays silent.
void open_sound(Movie* movie) {
    if (!(movie->flags & MOVIE_SOUND)) return;
    if (!movie_sound.available) {
        debug_trace("MOVIE", "NULL Direct Sound Object [Video\\Movie]");
        movie->flags &= ~MOVIE_SOUND;
        return;
    }
    if (movie->audio_rate) movie->sound_stream = audio_stream_open(movie->audio_rate, movie->audio_channels);
}

void feed_sound(Movie* movie) {
    // Kept between calls to reuse its memory and shared by every movie, so it must be cleared
    // first.
    static std::vector<int16_t> samples;
    samples.clear();
    media_movie_take_audio(movie->handle, &samples);
    if (movie->sound_stream && !samples.empty()) {
        // The vector counts the values of all channels together, so the division gives the length
        // per channel: 2048 stereo values are 1024.
        audio_stream_queue(movie->sound_stream, samples.data(), samples.size() / movie->audio_channels);
    }
}

// The clock starts on the first call, when no frame has been shown and the due time is 0, so the
// first frame is due at once. At 40 ms a frame, with three shown, the fourth is due 120 ms after
// the start. A late movie skips nothing: it gets one frame per call until it has caught up.
bool frame_due(Movie* movie) {
    const uint32_t now = plat_tick_count();
    if (!movie->clock_running) {
        movie->clock_start = now;
        movie->clock_running = 1;
    }
    const double due = movie->frames_shown * static_cast<double>(movie->ms_per_frame);
    return static_cast<double>(now - movie->clock_start) >= due;
}

void carry_palette(Movie* movie) {
    uint8_t rgb[768];
    bool changed = false;
    if (!media_movie_palette(movie->handle, rgb, &changed) || !changed || !target_indexed(movie->target)) return;
    sColour colours[PALETTE_MOVIE_COUNT];
    for (int i = 0; i < PALETTE_MOVIE_COUNT; ++i) {
        const uint8_t* c = rgb + 3 * (PALETTE_FIRST_MOVIE + i);
        // The three colour bytes are stored in reverse order. Entry 0 of this array is movie entry
        // 10, read from bytes 30 to 32.
        colours[i] = {c[2], c[1], c[0], 255};
    }
    set_palette_entries(movie->target, PALETTE_FIRST_MOVIE, PALETTE_MOVIE_COUNT, colours);
}

// Converts the current frame into the movie's frame buffer. Every frame is
// brought to the buffer's size, whatever size the frame itself has, and the
// conversion writes exactly the rows the buffer holds.
bool convert_frame(Movie* movie) {
    const int scale = scale_of(movie);
    const int width = movie->width * scale, height = movie->height * scale;
    const int bytes = target_indexed(movie->target) ? 1 : 2;
    // The buffer was sized by movie_set_output; this check keeps the conversion from writing past
    // it if the sizes no longer agree.
    if (movie->frame_pitch < width * bytes ||
        movie->frame_buffer.size() < static_cast<size_t>(movie->frame_pitch) * static_cast<size_t>(height)) {
        return false;
    }
    uint8_t* pixels = movie->frame_buffer.data();
    if (bytes == 1) return media_movie_copy_indices(movie->handle, pixels, movie->frame_pitch, width, height);
    // A target whose green is 6 bits wide gets 6; every other one gets 5.
    const int green_bits = movie->target->format.layout.green_width == 6 ? 6 : 5;
    return media_movie_convert16(movie->handle, pixels, movie->frame_pitch, width, height, green_bits);
}

// Copies the frame buffer into the locked output rectangle (the part both cover).
void copy_to_lock(const Movie* movie, const sSurfaceLock& lock) {
    const int bytes = target_indexed(movie->target) ? 1 : 2;
    const int scale = scale_of(movie);
    // The picture is cut, not stretched, to the locked size. A 320 x 200 movie doubled is 640 x
    // 400; in a lock of 500 x 300 at 16 bits, 300 rows of 1000 bytes are copied.
    const int rows = std::min(lock.height, movie->height * scale);
    const int row_bytes = std::min(lock.width, movie->width * scale) * bytes;
    for (int y = 0; y < rows; ++y) {
        // The surface and the frame buffer have separate pitches, so rows are copied one by one.
        std::memcpy(lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch,
                    movie->frame_buffer.data() + static_cast<ptrdiff_t>(y) * movie->frame_pitch, row_bytes);
    }
}

bool draw_frame(Movie* movie) {
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE;
    lock.mip_level = movie->mip_level;
    lock.x = movie->x;
    lock.y = movie->y;
    lock.width = movie->out_width;
    lock.height = movie->out_height;
    if (!lock_surface(movie->target, &lock)) {
        debug_trace("MOVIE", "Cannot lock movie surface [Video\\Movie]");
        return false;
    }
    copy_to_lock(movie, lock);
    unlock_surface(&lock);
    return true;
}

}  // namespace

int movie_init() {
    // Sharing the stage's device leaves owned at 0, so movie_tidyup will not close it under the
    // stage. The stage should therefore be opened before this is called.
    if (sstage_get_direct_sound()) {
        movie_sound = {1, 0};
        return 1;
    }
    // Without the stage's device the player opens one of its own; without
    // any, movies play silent.
    if (!audio_open()) {
        debug_trace("MOVIE", "Failed to initialise DirectSound Object for movie system [Video\\Movie]: %s",
                    audio_error_text(AUDIO_ERR_NO_DEVICE).c_str());
        movie_sound = {0, 0};
        return 0;
    }
    movie_sound = {1, 1};
    return 1;
}

int movie_tidyup() {
    if (movie_sound.owned) audio_close();
    movie_sound = {0, 0};
    return 1;
}

// The last argument is ignored. The new movie has no target yet, so movie_update returns 0 until
// movie_set_output has succeeded. The caller owns the result and ends it with movie_close.
Movie* movie_open(const FilePath* path, const char* name, int) {
    if (!name) return nullptr;
    Movie* movie = new Movie{};
    std::snprintf(movie->file_name, sizeof movie->file_name, "%s", name);
    const std::string file = find_movie_file(path, name);
    // Each failure leaves its own trace and falls through to the shared delete below; only a
    // successful open returns from inside the chain.
    if (file.empty()) {
        debug_trace("MOVIE", "Cannot open movie file: %s [Video\\Movie]", name);
    } else if (!screen_type_known(graphics_state.config.screen_type)) {
        debug_trace("MOVIE", "Cannot open %s [Video//Movie]", name);
    } else {
        MediaMovieInfo info;
        movie->handle = media_movie_open(file.c_str(), &info);
        if (movie->handle) {
            movie->kind = MOVIE_KIND_VIDEO;
            movie->width = info.width;
            movie->height = info.height;
            movie->ms_per_frame = static_cast<float>(info.ms_per_frame);
            movie->audio_rate = info.audio_rate;
            movie->audio_channels = info.audio_channels;
            return movie;
        }
        debug_trace("MOVIE", "Unknown codec / filetype: %s [Video\\Movie]", name);
    }
    delete movie;
    return nullptr;
}

// Stores the output and sound settings before it checks the target, so a return of 0 does not mean
// nothing changed. When the first call is refused the frame buffer stays empty, which makes
// movie_update return 0.
int movie_set_output(Movie* movie, sSurface* target, int mip_level, int x, int y, int width, int height,
                     int flags) {
    if (!movie || !target) return 0;
    movie->target = target;
    movie->mip_level = mip_level;
    movie->x = x;
    movie->y = y;
    movie->out_width = width;
    movie->out_height = height;
    movie->flags = flags;
    movie->paused = 0;
    // The old stream is closed before open_sound runs, because the new flags may want no sound or
    // a fresh stream.
    if (movie->sound_stream) audio_stream_close(movie->sound_stream);
    movie->sound_stream = 0;
    open_sound(movie);
    const int32_t type = graphics_state.config.screen_type;
    // Screen types 2 and 4 always pass. The software and Direct3D types need a driver with a
    // render target, and the driver is looked at only for those two.
    const bool type_ok = type == 2 || type == 4 ||
                         ((type == SCREEN_TYPE_SOFTWARE || type == SCREEN_TYPE_DIRECT3D) && graphics_state.driver_kept->render_target);
    if (!type_ok || !target_usable(target)) return 0;
    const int scale = scale_of(movie);
    // A 320 x 200 movie doubled on a 16-bit target has a pitch of 320 * 2 * 2 = 1280 bytes, and
    // its buffer holds 1280 * 200 * 2 = 512000 bytes.
    movie->frame_pitch = movie->width * scale * (target_indexed(target) ? 1 : 2);
    movie->frame_buffer.assign(static_cast<size_t>(movie->frame_pitch) * movie->height * scale, 0);
    return 1;
}

// Shows at most one frame per call. Returns 1 while the movie goes on, also when no frame is due
// yet, and 0 at the end, on a failure or without a usable output.
int movie_update(Movie* movie) {
    if (!movie || !movie->target || movie->frame_buffer.empty()) return 0;
    // Calling this resumes a paused movie, so a caller that wants the pause to last must stop
    // calling it.
    if (movie->paused) {
        movie->paused = 0;
        audio_stream_pause(movie->sound_stream, false);
        // The picture stood still: the next frame is due now, not in a rush.
        movie->clock_running = 0;
        movie->frames_shown = 0;
    }
    if (!frame_due(movie)) return 1;
    if (media_movie_next_frame(movie->handle) != 1) return 0;
    // The palette goes first so that the indices drawn next already have their colours.
    carry_palette(movie);
    if (!convert_frame(movie) || !draw_frame(movie)) return 0;
    // Looking ahead for the end decodes the sound that goes with this frame.
    const bool last = media_movie_at_last_frame(movie->handle);
    feed_sound(movie);
    // The last frame has been drawn and its sound queued by now, so a 0 here still comes with a
    // new picture.
    if (last) return 0;
    ++movie->frames_shown;
    return 1;
}

// Holds the sound and sets the flag; the clock is left alone, since movie_update restarts it on
// resuming.
int movie_pause(Movie* movie) {
    if (!movie) return 0;
    audio_stream_pause(movie->sound_stream, true);
    movie->paused = 1;
    return 1;
}

int movie_rewind(Movie** movie) {
    if (!movie || !*movie) return 0;
    Movie* m = *movie;
    media_movie_rewind(m->handle);
    // Drops sound still queued from the old position, which would otherwise play over the opening
    // frames. Clearing the clock and the count makes the first frame due at once.
    audio_stream_flush(m->sound_stream);
    m->frames_shown = 0;
    m->clock_running = 0;
    return 1;
}

// Ends the stream and the decoder before the record that holds their handles. The target surface
// is not freed, and the pointer must not be used afterwards.
int movie_close(Movie* movie) {
    if (!movie) return 0;
    audio_stream_close(movie->sound_stream);
    media_movie_close(movie->handle);
    delete movie;
    return 1;
}
