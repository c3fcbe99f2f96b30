// Full-screen videos, the campaign's story videos and full-screen pictures.
#pragma once

#include <cstdint>

#include "dunmoss/video/movie.h"
#include "sim/screens/mission_start.h"

struct FilePath;

// Modes of play_movie: the movie player's output flags (sound, doubling).
enum : int {
    PLAY_MOVIE_NATURAL = MOVIE_SOUND,
    PLAY_MOVIE_DOUBLED = MOVIE_SOUND | MOVIE_DOUBLE,
};

inline constexpr int STORY_VIDEO_COUNT = 7;

// Plays a video of the video directory centred on the screen; with the key
// flag a typed character ends it. Returns 0.
int play_movie(const char* file_name, int mode, int key_flag);
int show_picture(FilePath* path, const char* file_name);
