// The movie player: full-motion video drawn into a rectangle of a surface,
// with its sound, one frame per update when the frame is due. The caller
// drives it: open, set the output, update until the update returns 0, close.
// Any movie file the platform's codec library recognises by its content
// plays; the name's extension does not matter.
#pragma once

#include <cstdint>
#include <vector>

struct FilePath;
struct sSurface;
struct MediaMovie;

inline constexpr int MOVIE_NAME_SIZE = 260;
inline constexpr int MOVIE_KIND_VIDEO = 2;

// Output flags.
inline constexpr int MOVIE_SOUND = 0x1;
inline constexpr int MOVIE_DOUBLE = 0x8;  // each video pixel becomes 2 x 2

// The movie holds the file it found open; it keeps no path of the caller's.
struct Movie {
    char file_name[MOVIE_NAME_SIZE];
    sSurface* target;
    int mip_level;
    int flags;
    int width, height;  // of the video, in pixels
    int x, y, out_width, out_height;  // output rectangle on the target
    float ms_per_frame;
    int paused;
    int kind;
    MediaMovie* handle;
    // The converted frame, video size times the scale, before it is copied
    // into the output rectangle: 16-bit pixels, or indices for an indexed
    // target.
    std::vector<uint8_t> frame_buffer;
    int frame_pitch;
    int frames_shown;       // since the start or the last rewind
    uint32_t clock_start;   // tick of frame 0's due time
    int clock_running;
    int sound_stream;       // 0: silent
    int audio_rate, audio_channels;
};

int movie_init();
int movie_tidyup();
Movie* movie_open(const FilePath* path, const char* name, int extra_buffer);
int movie_set_output(Movie* movie, sSurface* target, int mip_level, int x, int y, int width, int height,
                     int flags);
int movie_update(Movie* movie);
int movie_pause(Movie* movie);
int movie_rewind(Movie** movie);
int movie_close(Movie* movie);

// The renderer's movie drawing mode: 1 while a movie draws into the screen.
void set_movie_drawing(int on);
