// GUI_video: a movie played as a picture. The first owner's load opens it,
// each game-clock tick decodes at most one frame, and the last owner's free
// closes it. A direct video (front-buffer mode without ":use_surf") decodes
// straight into the drawing surface at its area; any other into a surface
// of its own that is blitted like a picture.
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/gui_video.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/cdmusic.h"
#include "dunmoss/video/movie.h"

// Plays a movie through the messages of its parent class, class_graphic. A load opens the movie
// and sets its target, updates step it while it is loaded, running and not paused, and the free
// that leaves no owner releases what is still held. The ended flag joins these steps: a failed
// open or the last frame sets it, a rewind clears it, and the free reads it to see whether the
// movie still needs closing. Reaching the end closes the movie but leaves the picture loaded, so
// its surface can be blitted until that free.
ClassRecord* class_gui_video = nullptr;

GuiVideoData* gui_video_data(int32_t id) {
    return gui_is_kind_of(id, class_gui_video) ? instance_as<GuiVideoData>(id) : nullptr;
}

namespace {

constexpr int32_t KEY_ESCAPE = 27;

Symbol* msg_graphic_reset = nullptr;

// Also decides who owns target: a direct video borrows the driver's render target, any other owns
// the surface it created.
bool is_direct(const GuiVideoData* v) { return gui_front_buffer_mode != 0 && v->use_surf == 0; }

void run_entry(int32_t id, EventEntry* entry) { send2(id, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(entry)); }

// A borrowed render target must outlive the video, so when direct the pointer is dropped without
// destroying the surface.
void destroy_own_surface(GuiVideoData* v) {
    if (v->target != nullptr && !is_direct(v)) destroy_surface(v->target);
    v->target = nullptr;
}

void close_movie(GuiVideoData* v) {
    if (v->movie != nullptr) movie_close(v->movie);
    v->movie = nullptr;
}

// Sets the pointers to null without releasing anything, so a movie or surface still held has to be
// released before this runs.
intptr_t gv_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_graphic, id);
    GuiVideoData* v = gui_video_data(id);
    if (v == nullptr) return 0;
    v->dest_x = v->dest_y = v->width = v->height = 0;
    v->target = nullptr;
    v->movie = nullptr;
    v->ended = v->output_pending = 0;
    // Sound is on by default; ":no_sound" takes this bit away again in gv_fd_read.
    v->movie_flags = GUI_VIDEO_SOUND;
    v->use_surf = v->loop = v->paused = v->bypass_key = v->skip = v->cd_audio = v->buffer_size = 0;
    v->skip_event = {0, nullptr};
    v->reporting = 0;
    return id;
}

// The movie is closed before its surface goes, because the surface is the movie's output. The base
// class comes last, while the instance data is still needed above.
intptr_t gv_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (GuiVideoData* v = gui_video_data(id)) {
        close_movie(v);
        destroy_own_surface(v);
        send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(&v->skip_event));
    }
    return class_chain_send1(class_graphic, id);
}

// Each key only changes its own setting, so an absent key keeps the value from gv_reset.
// ":buffer_size" is followed by an integer and ":Skip" by the events to run.
intptr_t gv_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_graphic, id, reader);
    GuiVideoData* v = gui_video_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (v == nullptr || body == nullptr) return 0;
    gui_read_sub_path(body, &v->graphic, gui_videos_dir);
    if (reader_find_key(body, ":alpha")) v->movie_flags |= GUI_VIDEO_ALPHA;
    if (reader_find_key(body, ":doubled")) v->movie_flags |= GUI_VIDEO_DOUBLED;
    if (reader_find_key(body, ":no_sound")) v->movie_flags &= ~GUI_VIDEO_SOUND;
    if (reader_find_key(body, ":use_surf")) v->use_surf = 1;
    if (reader_find_key(body, ":loop")) v->loop = 1;
    if (reader_find_key(body, ":bypass_key")) v->bypass_key = 1;
    if (reader_find_key(body, ":buffer_size")) reader_read_int(body, &v->buffer_size);
    if (reader_find_key(body, ":Skip")) {
        v->skip = 1;
        send3(id, gui_msg.GUI_load_event, reader, reinterpret_cast<intptr_t>(&v->skip_event));
    }
    if (reader_find_key(body, ":cd_audio")) v->cd_audio = 1;
    return id;
}

// Copies one share of the picture. With region_x 10, width 50 and rect_x 200, columns 10 to 49
// past the first, that is 10..59, land on 200..249 of the destination. A direct video copies
// nothing, as its frames are already there, and still returns 1.
intptr_t gv_set_surface(int32_t id, intptr_t destination, intptr_t part_arg, intptr_t, intptr_t) {
    const GuiVideoData* v = gui_video_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (v == nullptr || part == nullptr) return 0;
    if (!is_direct(v) && v->target != nullptr) {
        // Transparency asked for by either the picture or the region is enough.
        const int flags = v->graphic.transparent != 0 || part->transparent != 0 ? 1 : 0;
        blit_surface(v->target, part->region_x, part->region_y, part->width, part->height,
                     reinterpret_cast<sSurface*>(destination), part->rect_x, part->rect_y, flags);
    }
    return 1;
}

// Rewinds an open movie and clears ended, so that updates step it again. A closed movie is not
// reopened here.
intptr_t gv_graphic_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (GuiVideoData* v = gui_video_data(id); v != nullptr && v->movie != nullptr) {
        movie_rewind(&v->movie);
        v->ended = 0;
    }
    return class_chain_send1(class_graphic, id);
}

// The movie could not be opened: it counts as ended at once. Actions that
// load the video again from its own Finished list (a replay) would fail the
// same way without end: the nested report is left out.
intptr_t open_failed(int32_t id, GuiVideoData* v) {
    // The loaded flag stays 0 on this path, so updates do nothing and a later load tries to open
    // the file again.
    v->ended = 1;
    if (v->reporting != 0) return 1;
    v->reporting = 1;
    run_entry(id, &v->graphic.finished);
    // The actions may have destroyed the object, so its data is looked up again before the flag is
    // cleared.
    if ((v = gui_video_data(id)) != nullptr) v->reporting = 0;
    return 1;
}

intptr_t gv_graphic_load(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_graphic, id, owner);
    GuiVideoData* v = gui_video_data(id);
    if (v == nullptr || v->graphic.file == nullptr) return 0;
    // Further owners share the movie already opened; its position and settings are left as they
    // are.
    if (v->graphic.loaded != 0) return 1;
    v->paused = 0;
    // Keys typed before the movie began would otherwise end it on its first decoded frame.
    if (v->bypass_key != 0) flush_char_queue();
    v->movie = movie_open(gui_picture_directory(&v->graphic, gui_videos_dir), v->graphic.file->c_str(), v->buffer_size);
    if (v->movie == nullptr) return open_failed(id, v);
    v->dest_x = v->dest_y = 0;
    // A 320 by 240 movie with ":doubled" gives a picture and surface of 640 by 480.
    const int scale = (v->movie_flags & GUI_VIDEO_DOUBLED) != 0 ? 2 : 1;
    v->width = v->movie->width * scale;
    v->height = v->movie->height * scale;
    if (!is_direct(v)) {
        const uint16_t flags = v->graphic.transparent != 0 ? SURFACE_KEYED : 0;
        v->target = create_surface(flags, v->width, v->height, 0, 0, nullptr, nullptr);
        if (v->target == nullptr) {
            close_movie(v);
            return open_failed(id, v);
        }
    } else {
        v->dest_x = v->graphic.area.x;
        v->dest_y = v->graphic.area.y;
        v->target = graphics_state.driver_kept->render_target;
        show_frame();
    }
    v->ended = 0;
    v->graphic.loaded = 1;
    // The output is not set here but by the first step after the load.
    v->output_pending = 1;
    return 1;
}

// The end of the movie: loop, or close and report.
void movie_ended(int32_t id, GuiVideoData* v, bool keyed, bool skipped) {
    // A key press ends even a looping movie. Otherwise the reset message rewinds it and clears
    // ended, and no Finished actions run.
    if (v->loop != 0 && !keyed) {
        if (v->cd_audio != 0) cd_stop(0);
        send1(id, msg_graphic_reset);
        return;
    }
    // The movie is closed before the actions run, so they find it closed. The object may be gone
    // when they return, so v is not used after them.
    close_movie(v);
    run_entry(id, skipped ? &v->skip_event : &v->graphic.finished);
}

// The first step after a load only hands over the output; the first frame is decoded by the next
// one.
void step_movie(int32_t id, GuiVideoData* v) {
    if (v->output_pending != 0) {
        v->output_pending = 0;
        movie_set_output(v->movie, v->target, 0, v->dest_x, v->dest_y, v->width, v->height, v->movie_flags);
        return;
    }
    // A result of 0 from movie_update means the movie has no more to play.
    v->ended = movie_update(v->movie) == 0 ? 1 : 0;
    bool keyed = false, skipped = false;
    if (v->bypass_key != 0) {
        // A negative value means that no key is waiting. Keys are looked at only with
        // ":bypass_key", so ":Skip" has no effect without it.
        const int32_t ch = get_queued_char();
        if (ch >= 0) {
            v->ended = 1;
            flush_char_queue();
            keyed = true;
            // Escape runs the ":Skip" events when there are any to choose; every other key leads
            // to the Finished list.
            skipped = ch == KEY_ESCAPE && v->skip != 0;
        }
    }
    if (v->ended == 0) {
        send2(id, gui_msg.GUI_reset_draw, 0);
    } else {
        movie_ended(id, v, keyed, skipped);
    }
}

intptr_t gv_graphic_update(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    GuiVideoData* v = gui_video_data(id);
    if (v == nullptr || v->movie == nullptr || v->graphic.file == nullptr || v->graphic.loaded == 0) return 0;
    // Several owners may update the picture in one tick; the comparison with game_time holds back
    // a second step. A paused movie is not stepped, so its keys are not read either.
    if (v->graphic.last_update != game_time && v->ended == 0 && v->paused == 0) step_movie(id, v);
    return class_chain_send2(class_graphic, id, owner);
}

intptr_t gv_graphic_free(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    const intptr_t unused = class_chain_send2(class_graphic, id, owner);
    GuiVideoData* v = gui_video_data(id);
    if (v == nullptr) return 0;
    // While owners remain the result is the loaded flag, so 1 tells the caller that the picture is
    // still in use.
    if (unused == 0 || v->graphic.loaded == 0) return v->graphic.loaded;
    // A movie that reached its end was already closed by movie_ended.
    if (v->ended == 0) close_movie(v);
    v->movie = nullptr;
    destroy_own_surface(v);
    v->graphic.loaded = 0;
    return 0;
}

intptr_t gv_graphic_direct(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuiVideoData* v = gui_video_data(id);
    return v != nullptr && is_direct(v) ? 1 : 0;
}

// Tells only that the end has not been reached: the answer is also 1 after a reset, before any
// load, and during a pause.
intptr_t gv_graphic_playing(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuiVideoData* v = gui_video_data(id);
    return v != nullptr && v->ended == 0 ? 1 : 0;
}

// The player is told of a pause once, on the change from running to paused. Resuming just clears
// the flag, and the next update steps the movie again.
intptr_t gv_graphic_pause(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    GuiVideoData* v = gui_video_data(id);
    if (v == nullptr || v->graphic.file == nullptr) return 0;
    if (flag != 0) {
        if (v->paused == 0 && v->movie != nullptr) movie_pause(v->movie);
        v->paused = 1;
    } else {
        v->paused = 0;
    }
    return id;
}

// The flag is read when the movie ends, so it can be changed during play.
intptr_t gv_graphic_loop(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    GuiVideoData* v = gui_video_data(id);
    if (v == nullptr || v->graphic.file == nullptr) return 0;
    v->loop = flag != 0 ? 1 : 0;
    return id;
}

}  // namespace

// class_graphic is passed as the parent, so that class has to be created first.
int init_GUI_video_class() {
    msg_graphic_reset = getsym("GUI_graphic_reset");
    class_gui_video = create_class(sizeof(ClassRecord), "GUI_video", sizeof(GuiVideoData), class_graphic);
    ClassRecord* c = class_gui_video;
    declare_method(c, "reset", 1, gv_reset);
    declare_method(c, "destroy", 1, gv_destroy);
    declare_method(c, "fd_read", 2, gv_fd_read);
    declare_method(c, "GUI_set_surface", 3, gv_set_surface);
    declare_gui_action(c, "GUI_graphic_reset", 1, gv_graphic_reset);
    declare_method(c, "GUI_graphic_load", 2, gv_graphic_load);
    declare_method(c, "GUI_graphic_update", 2, gv_graphic_update);
    declare_method(c, "GUI_graphic_free", 2, gv_graphic_free);
    declare_method(c, "GUI_graphic_direct", 1, gv_graphic_direct);
    declare_method(c, "GUI_graphic_direct", 1, gv_graphic_direct);
    declare_method(c, "GUI_graphic_playing", 1, gv_graphic_playing);
    declare_gui_action(c, "GUI_graphic_pause", 2, gv_graphic_pause);
    declare_gui_action(c, "GUI_graphic_loop", 2, gv_graphic_loop);
    return 1;
}
