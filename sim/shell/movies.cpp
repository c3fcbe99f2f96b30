/*
 * Plays full-screen videos and shows still pictures stretched over the screen. play_story_video
 * picks a file pair from a table and passes one file to play_movie, which opens it, centres it and
 * leaves the frames to run_movie. run_movie pumps messages between frames, so a change in the main
 * window's state can end the video. Once a movie is open, play_movie closes it on every path.
 */
#include "sim/shell/movies.h"

#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/shell/game_modes.h"
#include "sim/common/game_setup.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"
#include "sim/common/mode_state.h"
#include "sim/screens/gui_controller.h"
#include "sim/shell/game_startup.h"

namespace {

struct StoryVideo {
    const char* wide;    // 640 wide, natural size
    const char* narrow;  // 320 wide, doubled
    const char* screen;  // entered afterwards, or none
};
constexpr StoryVideo story_videos[STORY_VIDEO_COUNT] = {
    {"cin640.smk", "cin320.smk", "campaign"}, {"rin640.smk", "rin320.smk", nullptr},
    {"cbend640.smk", "cbend320.smk", nullptr}, {"rbend640.smk", "rbend320.smk", nullptr},
    {"cgend640.smk", "cgend320.smk", nullptr}, {"rgend640.smk", "rgend320.smk", nullptr},
    {"cred640.smk", "cred320.smk", "maingui"},
};

bool application_in_play() {
    return main_window.active && !main_window.paused && !main_window.in_menu_loop;
}

// Clears the buffer being drawn, shows it, then clears the one that takes its place, so no old
// picture flashes up at the next swap.
void black_screen_both_buffers() {
    const ScreenConfig* screen = get_screen_config();
    const sColour black = {0, 0, 0, 255};
    clear_rows(0, screen->height - 1, &black);
    show_frame();
    clear_rows(0, screen->height - 1, &black);
}

// The frames until the video ends, the application stops being in play or
// (with the key flag) a key is typed. 1 when the application is quitting.
int run_movie(Movie* movie, int key_flag) {
    for (;;) {
        if (!application_in_play()) return 0;
        // Quitting is reported as 1 so that play_movie does not draw a final black screen.
        if (pump_messages()) return 1;
        if (graphics_ready) {
            if (main_window.restore_pending && restore_screen_after_activation())
                main_window.restore_pending = 0;
            if (!movie_update(movie)) return 0;
        }
        if (key_flag && get_queued_char() != -1) {
            // Drops the remaining typed characters, so they do not act on the screen that follows.
            flush_char_queue();
            return 0;
        }
    }
}

}  // namespace

int play_movie(const char* file_name, int mode, int key_flag) {
    if (!video_path) return 0;
    Movie* movie = movie_open(video_path, file_name, 0);
    if (!movie) return 0;
    const ScreenConfig* screen = get_screen_config();
    // On a 640 x 480 screen a doubled 320 x 200 video is 640 x 400 and starts at 320 - 320 = 0
    // across and 240 - 200 = 40 down.
    const int cx = screen->width / 2, cy = screen->height / 2;
    const bool doubled = (mode & MOVIE_DOUBLE) != 0;
    const int width = doubled ? movie->width * 2 : movie->width;
    const int height = doubled ? movie->height * 2 : movie->height;
    // Keys typed before the start would otherwise end the video at its first frame.
    flush_char_queue();
    black_screen_both_buffers();
    set_movie_drawing(1);
    const bool started =
        movie_set_output(movie, graphics_state.driver_kept->render_target, 0, cx - width / 2, cy - height / 2, width, height, mode) != 0;
    const int quitting = started ? run_movie(movie, key_flag) : 0;
    movie_close(movie);
    set_movie_drawing(0);
    if (!quitting) black_screen_both_buffers();
    return 0;
}

int play_story_video(int id) {
    // Ids count from 1 and the table from 0, hence the id - 1 below.
    if (id < 1 || id > STORY_VIDEO_COUNT) stop("bad play video id <%d>", id);
    const int32_t controller = gui_controller_object();
    // Without a controller, or when the check answers 0, the id is kept in pending_story_video and
    // nothing plays.
    if (!controller || send2(controller, getsym("check_cd"), 71) == 0) {
        pending_story_video = id;
        return 0;
    }
    if (const int32_t simwin = live_object("simwin")) send1(simwin, getsym("GUI_enter"));
    const StoryVideo& video = story_videos[id - 1];
    if (use_640_videos)
        play_movie(video.wide, PLAY_MOVIE_NATURAL, 1);
    else
        play_movie(video.narrow, PLAY_MOVIE_DOUBLED, 1);
    // The screen is entered only if its object is live, whether the video ran to its end, was cut
    // short or could not be opened.
    if (video.screen && live_object(video.screen)) enter_screen(video.screen);
    return 1;
}

int show_picture(FilePath* path, const char* file_name) {
    sSurface* picture = create_SUR_surface(path, file_name, 0);
    if (!picture) return 0;
    const ScreenConfig* screen = get_screen_config();
    stretch_blit_surface(picture, 0, 0, picture->width, picture->height, nullptr, 0, 0,
                         screen->width, screen->height);
    // The surface belongs to this function and is no longer needed after the blit.
    free_SUR_surface(picture);
    return 1;
}
