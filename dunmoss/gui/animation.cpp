// Animation: one frame at a time out of a strip image cut into cells of the
// area's size, advanced on a millisecond countdown of GUI frame time. Any
// range of frames plays forwards or backwards, once, looped or bouncing;
// a range that ends without looping runs the callback entry.
#include <algorithm>
#include <climits>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/worldfile.h"

// Steps through the cells of a strip surface and keeps the cell on show as a column and row, which
// drawing and hit tests turn into surface positions. Reading the record fixes the strip size and
// from it the frame count; loading brings in the surface and rewinds. The play messages just
// change the range, direction and flags in AnimationData, and the next update acts on them.
// Between updates, current names the frame to show next, not the one on show, so it may stand one
// step outside the range until the end-of-range test handles it.
ClassRecord* class_animation = nullptr;
// Taken off the countdown on an update that advances play. With a delay of 100 and 10 here, a new
// frame comes on every tenth update.
int32_t gui_frame_ms = 10;

namespace {

AnimationData* anim_data(int32_t id) { return instance_as<AnimationData>(id); }

// Accepts null, so a lookup result can go straight in; after a true result the caller may use
// graphic.file without a further test.
bool has_file(const AnimationData* a) { return a != nullptr && a->graphic.has_file != 0 && a->graphic.file != nullptr; }

// The cell of a frame; frames outside the strip show its nearest end.
void show_frame(AnimationData* a, int32_t frame) {
    // Both lower bounds of 1 keep the divisor above zero here and in the remainder below. A strip
    // 320 wide with an area 64 wide has 5 cells per row, so frame 7 lies at column 2, row 1.
    const int32_t per_row = std::max(1, a->source.width / std::max(1, a->graphic.area.width));
    // The inner max keeps the upper bound from dropping under 0 when count is 0; std::clamp is
    // undefined with crossed bounds.
    frame = std::clamp(frame, 0, std::max(0, a->count - 1));
    a->column = frame % per_row;
    a->row = frame / per_row;
}

// A frame number as GUI_graphic_play takes it: ANIM_LAST_FRAME is the last
// frame, other negative values count back from the frame count.
int32_t normalise(int32_t n, int32_t count) {
    // An empty strip would make the remainders below divide by zero.
    if (count < 1) return 0;
    if (n == ANIM_LAST_FRAME) return count - 1;
    // Widened to 64 bits because the most negative int32_t has no positive counterpart in 32 bits.
    int64_t v = n;
    // With a count of 8, -3 becomes 8 - 3 = 5, and -8 becomes 8 - 0 = 8, which the final remainder
    // turns into 0. Positive numbers wrap too: 10 becomes 2.
    if (v < 0) v = count - (-v % count);
    return static_cast<int32_t>(v % count);
}

// A shared strip is given back by file name, a private one by its surface. With share set the file
// name must exist, so callers test has_file first. Clearing surface and loaded together lets a
// later load fetch the strip again, and a second release finds nothing to free.
void release(AnimationData* a) {
    if (a->surface != nullptr) {
        if (a->share != 0) {
            remove_anim(a->graphic.file->c_str());
        } else {
            gui_free_picture(a->surface);
        }
    }
    a->surface = nullptr;
    a->graphic.loaded = 0;
}

intptr_t an_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_graphic, id);
    AnimationData* a = anim_data(id);
    if (a == nullptr) return 0;
    // The parent's part has just been reset by the chain call, so it is carried over the clearing
    // of the whole record.
    const GraphicData keep = a->graphic;
    *a = AnimationData{};
    a->graphic = keep;
    a->delay = 100;
    // Update adds direction to current after showing a frame, so a zero here would hold play on
    // one frame.
    a->direction = 1;
    return id;
}

intptr_t an_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (AnimationData* a = anim_data(id)) {
        // Surface and callback go before the parent's destroy, while the instance they live in is
        // still valid; the removal message needs the callback's address inside it.
        if (has_file(a)) release(a);
        send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(&a->callback));
    }
    return class_chain_send1(class_graphic, id);
}

// The strip's size from its file's header: SUR files through the SUR
// reader's header rules (every version), images through theirs.
void read_strip_size(int32_t id, AnimationData* a) {
    FilePath* dir = gui_picture_directory(&a->graphic, gui_animations_dir);
    const std::string& name = *a->graphic.file;
    int width = 0, height = 0;
    int read = 0;
    if (gui_is_sur_name(name)) {
        read = SUR_file_extent(dir, name.c_str(), &width, &height);
    } else if (FileHandle* file = sfopen(dir, name.c_str(), "rb")) {
        // The file is opened just to tell a missing file (-1) from an unreadable header (0), which
        // get different messages below. The size is then read by name, after this handle is
        // closed.
        sfclose(file);
        read = image_file_extent(dir, name.c_str(), &width, &height);
    } else {
        read = -1;
    }
    if (read < 0) stop_titled("Gui Error", "Couldn't open file for Animation %s", gui_object_name(id));
    if (read == 0) stop_titled("Gui Error", "Couldn't read header of SUR file for Animation %s", gui_object_name(id));
    a->source = {0, 0, width, height};
}

// Frames of the strip; the area must be a cell of at least one pixel.
void count_frames(int32_t id, AnimationData* a) {
    const GuiRect& area = a->graphic.area;
    // Tested before the divisions below, which would otherwise divide by zero.
    if (area.width <= 0 || area.height <= 0) {
        stop_titled("Gui Error", "Animation %s has an ':area' of %d x %d: a frame needs at least one pixel",
                    gui_object_name(id), area.width, area.height);
    }
    if (a->source.width < area.width) {
        stop_titled("Gui Error", "Width of Animation %s's SUR is less than area.w", gui_object_name(id));
    }
    if (a->source.height < area.height) {
        stop_titled("Gui Error", "Height of Animation %s's SUR is less than area.h", gui_object_name(id));
    }
    // Multiplied in 64 bits so that the limit test sees the true product. A 330 x 128 strip with a
    // 64 x 64 area gives 2 rows of 5, so count is 10 and the range 0 to 9; the 10 spare pixels at
    // the right belong to no frame.
    const int64_t count = int64_t{a->source.height / area.height} * (a->source.width / area.width);
    if (count > INT32_MAX) stop_titled("Gui Error", "Animation %s has too many frames", gui_object_name(id));
    a->count = static_cast<int32_t>(count);
    a->first = 0;
    a->last = a->count - 1;
}

intptr_t an_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    // The parent reads first: count_frames divides by graphic.area, which this method does not
    // fill in itself.
    class_chain_send2(class_graphic, id, reader);
    AnimationData* a = anim_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (a == nullptr || body == nullptr) return 0;
    if (!reader_find_key(body, ":delay")) stop_titled("Gui Error", "Animation %s MUST have ':delay'", gui_object_name(id));
    reader_read_int(body, &a->delay);
    a->loop = reader_find_key(body, ":loop") ? 1 : 0;
    // A paused animation and one whose range has ended share this flag, so GUI_graphic_play starts
    // either of them.
    a->stopped = reader_find_key(body, ":pause") ? 1 : 0;
    a->reverse = reader_find_key(body, ":reverse") ? 1 : 0;
    a->interleave = reader_find_key(body, ":interleave") ? 1 : 0;
    gui_read_sub_path(body, &a->graphic, gui_animations_dir);
    // Must be known before the load at the end, since loading and release both choose by it
    // between the shared and the private strip.
    a->share = reader_find_key(body, ":share_anim") ? 1 : 0;
    // An explicit ':anim_area' wins over the file header, so the file is not opened for its size.
    if (reader_find_key(body, ":anim_area")) {
        for (int32_t* value : {&a->source.x, &a->source.y, &a->source.width, &a->source.height}) {
            reader_read_int(body, value);
        }
    } else if (has_file(a)) {
        read_strip_size(id, a);
    } else {
        stop_titled("Gui Error", "Animation %s MUST have ':anim_area' or ':file'", gui_object_name(id));
    }
    count_frames(id, a);
    // Loading comes last because it uses the source size and rewinds to first, both settled just
    // above.
    if (a->graphic.load_at_once != 0) send2(id, gui_msg.GUI_graphic_load, 0);
    return id;
}

intptr_t an_hit_test(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const AnimationData* a = anim_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    if (a == nullptr || e == nullptr) return 0;
    const GuiRect& area = a->graphic.area;
    if (!gui_point_in(area, *e)) return 0;
    // Without a surface, or with one that has no transparency flag, the whole area takes the hit;
    // otherwise the pixel under the pointer decides. With an area at x 100, 64 wide, and column 2
    // on show, an event at x 110 tests surface column 128 + 10 = 138.
    if (a->surface == nullptr || (a->surface->flags & SURFACE_TRANSPARENCY_MASK) == 0) return 1;
    return gui_pixel_shows(a->surface, a->column * area.width + e->x - area.x, a->row * area.height + e->y - area.y);
}

intptr_t an_set_surface(int32_t id, intptr_t destination, intptr_t part_arg, intptr_t, intptr_t) {
    const AnimationData* a = anim_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (a == nullptr || part == nullptr) return 0;
    if (a->surface == nullptr) return 1;
    const GuiRect& area = a->graphic.area;
    // Never past the cell on show into its neighbour.
    const int width = std::min(part->width, area.width - part->region_x);
    const int height = std::min(part->height, area.height - part->region_y);
    // The source position is the cell's corner plus the region offset: column 2 of 64-pixel cells
    // with region_x 10 starts at 138 and copies at most 54 pixels.
    gui_blit_part(a->surface, a->column * area.width + part->region_x, a->row * area.height + part->region_y, width,
                  height, reinterpret_cast<sSurface*>(destination), part->rect_x + area.x, part->rect_y + area.y,
                  part->transparent);
    return 1;
}

intptr_t an_graphic_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AnimationData* a = anim_data(id);
    if (!has_file(a)) return 0;
    // A zero countdown makes the next running update show a frame at once instead of waiting out a
    // delay. Range and direction stay as they were.
    a->countdown = 0;
    a->pending_flag = 0;
    a->current = a->first;
    return class_chain_send1(class_graphic, id);
}

intptr_t an_graphic_load(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    if (!has_file(anim_data(id))) return 0;
    class_chain_send2(class_graphic, id, owner);
    AnimationData* a = anim_data(id);
    // The parent hears of every load that has a file, but the strip is fetched and rewound only
    // while not loaded, so a further load leaves play where it is.
    if (a->graphic.loaded == 0) {
        FilePath* dir = gui_picture_directory(&a->graphic, gui_animations_dir);
        if (a->share != 0) {
            a->surface = add_anim(a->graphic.file->c_str(), dir, a->source);
        } else {
            a->surface = gui_load_picture(dir, *a->graphic.file, a->source.width, a->source.height);
            if (a->surface == nullptr) {
                stop_titled("Gui Error", "Cannot load or find surface file %s", a->graphic.file->c_str());
            }
        }
        a->graphic.loaded = 1;
        send1(id, widget_msg.GUI_graphic_reset);
    }
    return 1;
}

intptr_t an_graphic_free(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    if (!has_file(anim_data(id))) return 0;
    const intptr_t unused = class_chain_send2(class_graphic, id, owner);
    AnimationData* a = anim_data(id);
    // A nonzero result from the parent means the strip can go. Otherwise the surface stays and the
    // loaded flag is returned, so 0 tells the caller that nothing is held.
    if (unused != 0) {
        release(a);
        return 0;
    }
    return a->graphic.loaded;
}

// A range has ended when the frame to show lies outside it.
void end_of_range(int32_t id, AnimationData* a) {
    const bool forwards = a->direction > 0;
    const bool ended = forwards ? a->current > a->last || a->current < a->first
                                : a->current > a->first || a->current < a->last;
    if (!ended) return;
    // Bouncing turns round one step inside the range, so the end frame is not shown twice. Playing
    // 0 to 3, current reaches 4, becomes 2, and the range becomes 3 to 0; after frame 0 it is -1,
    // becomes 1, and the range is 0 to 3 again.
    if (a->loop != 0 && a->reverse != 0) {
        a->direction = -a->direction;
        a->current = forwards ? a->last - 1 : a->last + 1;
        std::swap(a->first, a->last);
    } else if (a->loop != 0) {
        a->current = a->first;
    } else {
        // This runs on the first advancing update after the last frame came on show, so the
        // callback does not wait for that frame's delay to pass.
        a->current = a->last;
        a->stopped = 1;
        widget_run(id, &a->callback);
    }
}

intptr_t an_graphic_update(int32_t id, intptr_t owner, intptr_t, intptr_t, intptr_t) {
    AnimationData* a = anim_data(id);
    if (!has_file(a) || a->surface == nullptr || a->graphic.loaded == 0) return 0;
    // A second update at the game_time already noted in last_update does not advance play.
    if (a->graphic.last_update != game_time && a->stopped == 0) {
        // A jump asked for by play is made before the range test; the old frame may lie outside
        // the new range and would count as its end.
        if (a->pending_flag != 0) {
            a->pending_flag = 0;
            a->current = a->pending;
        }
        end_of_range(id, a);
        // The callback run by end_of_range may have destroyed the object or restarted play, so the
        // instance and its stopped flag are looked up afresh.
        a = anim_data(id);
        if (a != nullptr && a->stopped == 0) {
            a->countdown -= gui_frame_ms;
            if (a->countdown <= 0) {
                // The countdown restarts from delay and drops any overshoot, so a delay works as
                // if rounded up to whole GUI frames: 25 with 10 ms frames counts 15, 5, -5 and
                // shows a frame every 30 ms.
                a->countdown = a->delay;
                show_frame(a, a->current);
                a->current += a->direction;
                send2(id, gui_msg.GUI_reset_draw, 0);
            }
        }
    }
    return class_chain_send2(class_graphic, id, owner);
}

void play(AnimationData* a, int32_t first, int32_t last) {
    first = normalise(first, a->count);
    last = normalise(last, a->count);
    a->pending_flag = 0;
    // Measured from the old first, so it has to be taken before the new range is stored below.
    const int32_t offset = a->current - a->first;
    if (a->stopped != 0 || first == last || a->current == a->count) {
        a->pending = first;
        a->pending_flag = 1;
    }
    // Interleaving keeps the distance already covered. Having moved from 0 to 3, a switch to 8..15
    // aims at 11, and to 15..8 at 12.
    if (a->interleave != 0) {
        a->pending = first > last ? first - offset : first + offset;
        a->pending_flag = 1;
    }
    // first > last plays backwards; a current frame inside the new range
    // goes on from where it is.
    a->direction = first > last ? -1 : 1;
    const bool inside = a->direction > 0 ? first <= a->current && a->current <= last
                                         : last <= a->current && a->current <= first;
    // Cancels a jump set by either case above: an animation stopped at 3 and told to play 0 to 7
    // goes on from 3, not from 0.
    if (inside) a->pending_flag = 0;
    a->first = first;
    a->last = last;
    a->stopped = 0;
}

intptr_t an_graphic_play(int32_t id, intptr_t first, intptr_t last, intptr_t, intptr_t) {
    AnimationData* a = anim_data(id);
    if (!has_file(a)) return 0;
    play(a, static_cast<int32_t>(first), static_cast<int32_t>(last));
    return id;
}

// GUI_graphic_loop, GUI_graphic_pause and GUI_graphic_reverse: one flag each.
template <int32_t AnimationData::*Flag>
intptr_t an_set_flag(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    AnimationData* a = anim_data(id);
    if (!has_file(a)) return 0;
    // Any nonzero argument is stored as 1. Clearing stopped through GUI_graphic_pause leaves
    // current, range and direction alone, so play resumes where it stood.
    a->*Flag = flag != 0 ? 1 : 0;
    return id;
}

intptr_t an_graphic_callback(int32_t id, intptr_t target, intptr_t message, intptr_t, intptr_t) {
    AnimationData* a = anim_data(id);
    if (!has_file(a)) return 0;
    // The entry holds one action at a time: the old one is removed before the new one is added at
    // the same address.
    send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(&a->callback));
    send4(id, widget_msg.GUI_add_action, reinterpret_cast<intptr_t>(&a->callback), target, message);
    return id;
}

// Forwards: on from the current frame to the strip's end; backwards: back
// from the current frame to its start.
intptr_t an_graphic_forward(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    AnimationData* a = anim_data(id);
    if (!has_file(a)) return 0;
    if (flag != 0) {
        // The range's lower end, whichever way it was last played.
        if (a->current == 0) a->current = std::min(a->first, a->last);
        // When the strip's final frame has just been shown, current equals count; normalise wraps
        // it to 0 and the strip starts over.
        play(a, a->current, ANIM_LAST_FRAME);
    } else {
        // After the final frame current can equal count, which normalise would wrap to 0, leaving
        // a range of 0 to 0. Pulled back to the last frame, play runs through the whole strip.
        if (a->current >= a->count - 1) a->current = a->count - 1;
        play(a, a->current, 0);
    }
    return id;
}

intptr_t an_graphic_next(int32_t id, intptr_t n, intptr_t, intptr_t, intptr_t) {
    AnimationData* a = anim_data(id);
    if (!has_file(a)) return 0;
    // Moves both ends of the range by n, wrapping at the strip's end: with 16 frames and n = 4,
    // 0..3 becomes 4..7 and 12..15 becomes 0..3. The sum is taken in 64 bits so it cannot
    // overflow, and a negative remainder is left for normalise to count back from the end.
    const auto shift = [&](int32_t frame) {
        return static_cast<int32_t>((int64_t{frame} + static_cast<int32_t>(n)) % std::max(1, a->count));
    };
    play(a, shift(a->first), shift(a->last));
    return id;
}

}  // namespace

// class_graphic has to be created first, as it is passed here as the parent. The number after each
// name counts the object id too, so GUI_graphic_play with its two frames is declared with 3.
int init_Animation_class() {
    class_animation = create_class(sizeof(ClassRecord), "Animation", sizeof(AnimationData), class_graphic);
    ClassRecord* c = class_animation;
    declare_method(c, "reset", 1, an_reset);
    declare_method(c, "destroy", 1, an_destroy);
    declare_method(c, "fd_read", 2, an_fd_read);
    declare_method(c, "GUI_hit_test", 2, an_hit_test);
    declare_method(c, "GUI_set_surface", 3, an_set_surface);
    declare_gui_action(c, "GUI_graphic_reset", 1, an_graphic_reset);
    declare_method(c, "GUI_graphic_load", 2, an_graphic_load);
    declare_method(c, "GUI_graphic_update", 2, an_graphic_update);
    declare_method(c, "GUI_graphic_free", 2, an_graphic_free);
    declare_gui_action(c, "GUI_graphic_play", 3, an_graphic_play);
    declare_gui_action(c, "GUI_graphic_loop", 2, an_set_flag<&AnimationData::loop>);
    declare_method(c, "GUI_graphic_callback", 3, an_graphic_callback);
    declare_gui_action(c, "GUI_graphic_pause", 2, an_set_flag<&AnimationData::stopped>);
    declare_gui_action(c, "GUI_graphic_reverse", 2, an_set_flag<&AnimationData::reverse>);
    declare_gui_action(c, "GUI_graphic_forward", 2, an_graphic_forward);
    declare_gui_action(c, "GUI_graphic_next", 2, an_graphic_next);
    return 1;
}
