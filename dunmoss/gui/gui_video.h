// GUI_video, the picture that plays a movie, and Video_player, the region
// that shows one and reports its end.
#pragma once

#include <cstdint>

#include "dunmoss/gui/graphic.h"
#include "dunmoss/gui/sregion.h"

struct Movie;
struct sSurface;

// Movie flags handed to the player.
inline constexpr int32_t GUI_VIDEO_SOUND = 0x1;
inline constexpr int32_t GUI_VIDEO_ALPHA = 0x2;
inline constexpr int32_t GUI_VIDEO_DOUBLED = 0x8;

struct GuiVideoData {
    GraphicData graphic;
    int32_t dest_x, dest_y;  // the area's position when direct, else 0, 0
    int32_t width, height;   // of the picture: the movie's, doubled with ":doubled"
    sSurface* target;        // its own surface, or the screen when direct
    Movie* movie;            // none while closed
    int32_t ended;
    int32_t output_pending;
    int32_t movie_flags;
    int32_t use_surf, loop, paused;
    int32_t bypass_key, skip, cd_audio;
    int32_t buffer_size;  // 0: the player's default
    EventEntry skip_event;
    int32_t reporting;  // set while the failed open's Finished actions run
};

struct VideoPlayerData {
    RegionData region;
    EventEntry finished_event;
    int32_t finished;
    int32_t pointer_over;
};

extern ClassRecord* class_gui_video;
extern ClassRecord* class_video_player;

// Direct players on the screen, how many of them do not have the pointer
// over them, and the clear count the pointer picture was last chosen for.
struct DirectVideoCounts {
    int32_t count;
    int32_t clear_count;
    int32_t applied_count;
};
extern DirectVideoCounts direct_video;

GuiVideoData* gui_video_data(int32_t id);
VideoPlayerData* video_player_data(int32_t id);

int init_GUI_video_class();
int init_Video_player_class();
