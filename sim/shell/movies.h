// Full-screen videos, the campaign's story videos and full-screen pictures.
#pragma once

#include <cstdint>

struct FilePath;

enum : int {
    MOVIE_SOUND = 1,    // plays the sound
    MOVIE_DOUBLED = 8,  // doubled size
    MOVIE_NATURAL = MOVIE_SOUND,
    MOVIE_DOUBLE = MOVIE_SOUND | MOVIE_DOUBLED,
};

inline constexpr int STORY_VIDEO_COUNT = 7;

// Plays a video of the video directory centred on the screen; with the key
// flag a typed character ends it. Returns 0.
int play_movie(const char* file_name, int mode, int key_flag);
// 1 when played; 0 when the CD is not there (the id then waits).
int play_story_video(int id);
int show_picture(FilePath* path, const char* file_name);
