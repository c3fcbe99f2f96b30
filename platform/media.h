// Media files through the platform's codec library: movies decoded frame by
// frame with their sound, music files decoded to PCM, and the encoders our
// tools use to make movies and music. Files are recognised by their content,
// never by their extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest movie picture accepted (larger ones are refused at open).
inline constexpr int MEDIA_MAX_SIDE = 4096;

struct MediaMovie;

struct MediaMovieInfo {
    int width = 0;
    int height = 0;
    double ms_per_frame = 0;   // from the stream's frame rate
    int audio_rate = 0;        // 0: no sound
    int audio_channels = 0;    // 1 or 2 when there is sound
};

// Opens a movie: a file with a decodable video stream (and, when present, a
// decodable audio stream). None for anything else.
MediaMovie* media_movie_open(const char* path, MediaMovieInfo* info);
void media_movie_close(MediaMovie* movie);
// Decodes the next frame into the movie's current frame: 1 done, 0 at the
// end of the movie, -1 on a decoding error.
int media_movie_next_frame(MediaMovie* movie);
// True when no frame follows the current one (decodes ahead to find out).
bool media_movie_at_last_frame(MediaMovie* movie);
// Back to before the first frame.
bool media_movie_rewind(MediaMovie* movie);
// The current frame's palette (256 RGB triples) when its pixels are
// palette indices; `changed` tells whether it differs from the last one
// asked for. False for frames without a palette.
bool media_movie_palette(MediaMovie* movie, uint8_t rgb[768], bool* changed);
// Converts the current frame, whatever its own size and pixel format, into
// width x height 16-bit pixels (green_bits 6: 5-6-5, 5: 5-5-5), rows
// `pitch` bytes apart: the picture is scaled to that size by whole pixels
// (each source pixel covers 2 x 2 target pixels at twice its size). Writes
// exactly `height` rows of `width` pixels and nothing else; false when the
// frame cannot be converted or the size does not fit the pitch.
bool media_movie_convert16(MediaMovie* movie, uint8_t* pixels, int pitch, int width, int height, int green_bits);
// The current frame's palette indices (palettised frames only), scaled to
// width x height in the same way.
bool media_movie_copy_indices(MediaMovie* movie, uint8_t* pixels, int pitch, int width, int height);
// The sound decoded so far and not yet taken, 16-bit interleaved.
void media_movie_take_audio(MediaMovie* movie, std::vector<int16_t>* out);

struct MediaAudio;
// A file with a decodable audio stream, converted to `rate` and `channels`;
// `seconds` receives its length (0 when unknown). None for anything else.
MediaAudio* media_audio_open(const char* path, int rate, int channels, double* seconds);
// Up to `frames` frames into `out`: the number given, 0 at the end, -1 on error.
long media_audio_read(MediaAudio* audio, int16_t* out, long frames);
void media_audio_close(MediaAudio* audio);

// What media_write_movie encodes: `frames` pictures of width x height at
// `fps` frames a second, each filled as packed RGB by `fill`, and optional
// 16-bit mono sound. With `resize_at` set, the pictures from that frame on
// are resize_width x resize_height: the stream's header keeps the first
// size and the picture size changes part way, as the video's own headers
// announce it.
struct MediaMovieSpec {
    int width = 0;
    int height = 0;
    int fps = 25;
    int frames = 0;
    int resize_at = 0;  // 0: one size throughout
    int resize_width = 0;
    int resize_height = 0;
    void (*fill)(int frame, int width, int height, uint8_t* rgb, void* data) = nullptr;
    void* data = nullptr;
    const int16_t* sound = nullptr;
    size_t sound_frames = 0;
    int sound_rate = 22050;
};
// A Matroska file with MPEG-4 video and PCM sound; false on any failure.
bool media_write_movie(const char* path, const MediaMovieSpec& spec);
// A FLAC file of 16-bit samples; false on any failure.
bool media_write_flac(const char* path, const int16_t* samples, size_t frames, int channels, int rate);
