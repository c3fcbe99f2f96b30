// Video_player: the region that shows a GUI_video. It reports the video's
// end once, pauses it while disabled, and over a direct video (one that
// decodes straight onto the screen) swaps the pointer for "blank_cursor" so
// the decoder never paints over it.
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/gui_video.h"
#include "dunmoss/gui/mouse_query.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

// While a region is active and enabled, each update asks its graphic whether it still plays and,
// at the first no, posts an update area to the manager and runs the finished entry. Players of
// direct videos also share direct_video: entering adds a player as clear of the pointer, updates
// move it between clear and covered, and exiting takes it out, so enter and exit must pair. The
// cursor is then changed only when the shared counts differ from those last applied. Focus and hit
// tests treat direct videos here and leave others to the parent class. init_Video_player_class
// must run first, since it creates the class and the message symbols.
ClassRecord* class_video_player = nullptr;
// count is the number of direct players entered, clear_count those without the pointer over them,
// and applied_count the clear_count for which the cursor was last chosen.
DirectVideoCounts direct_video = {0, 0, 0};

// Gives null for an object of another class, so a caller can look the id up again after a message
// to learn whether the player still exists.
VideoPlayerData* video_player_data(int32_t id) {
    return gui_is_kind_of(id, class_video_player) ? instance_as<VideoPlayerData>(id) : nullptr;
}

namespace {

Symbol* msg_playing = nullptr;
Symbol* msg_pause = nullptr;
Symbol* msg_send = nullptr;

bool has(const RegionData* r, uint32_t flag) { return (r->gui.gui_flags & flag) != 0; }

bool direct(const VideoPlayerData* p) {
    return p->region.graphic != 0 && send1(p->region.graphic, gui_msg.GUI_graphic_direct) != 0;
}

int32_t mouse_of(const VideoPlayerData* p) {
    return p->region.gui.manager != 0 ? static_cast<int32_t>(send1(p->region.gui.manager, gui_msg.GUI_get_mouse))
                                      : 0;
}

// The size of the default cursor's picture, 0 x 0 without one.
GuiRect cursor_size(int32_t cursor) {
    // Zeroed first, so that no cursor yields an empty size, which overlaps treats as touching
    // nothing.
    GuiRect area{};
    if (cursor != 0) send2(cursor, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
    return area;
}

// The pointer's picture overlaps the area when its top-left corner lies in
// the area grown left and up by the cursor's size.
bool overlaps(const GuiRect& area, const GuiRect& cursor, int32_t x, int32_t y) {
    if (cursor.width <= 0 || cursor.height <= 0) return false;
    // With an area at x 100, 320 wide, and a cursor 32 wide, x counts from 68 through 419. The
    // 64-bit sums keep areas near the ends of the int32_t range from overflowing.
    return x >= int64_t{area.x} - cursor.width && x < int64_t{area.x} + area.width &&
           y >= int64_t{area.y} - cursor.height && y < int64_t{area.y} + area.height;
}

intptr_t vp_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    // Looked up after the parent has read its share, because the graphic checked below is a field
    // of the region.
    VideoPlayerData* p = video_player_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (p == nullptr || body == nullptr) return 0;
    // It reports the end of its video: without one it would report at once.
    if (p->region.graphic == 0 || responds_to(p->region.graphic, msg_playing) == 0) {
        stop_titled("GUI error", "Video_player %s has no video as its ':graphic'", gui_object_name(id));
    }
    // The key is optional; without it finished_event stays as it was.
    if (reader_find_key(body, ":Finished")) {
        send3(id, gui_msg.GUI_load_event, reader, reinterpret_cast<intptr_t>(&p->finished_event));
    }
    return id;
}

// pointer_over remembers the last state, so clear_count moves only when the pointer crosses the
// edge, not on every update spent inside or outside.
void track_pointer(VideoPlayerData* p, const MousePointer& pointer) {
    const bool over = overlaps(p->region.area, cursor_size(pointer.default_cursor), pointer.x, pointer.y);
    if (over && p->pointer_over == 0) {
        p->pointer_over = 1;
        if (direct_video.clear_count > 0) --direct_video.clear_count;
    } else if (!over && p->pointer_over != 0) {
        p->pointer_over = 0;
        ++direct_video.clear_count;
    }
}

void report_end(int32_t id, VideoPlayerData* p, bool is_direct) {
    // A finished video no longer hides the pointer. Counting the player as clear here lets
    // choose_pointer, later in the same update, act on it.
    if (is_direct && p->pointer_over != 0) {
        p->pointer_over = 0;
        ++direct_video.clear_count;
    }
    if (p->region.gui.manager != 0) {
        const GuiRect& a = p->region.area;
        // One pixel more on each side: an area at 100, 50 of 320 x 240 becomes 99, 49 of 322 x
        // 242.
        UpdateStruct grown{a.x - 1, a.y - 1, a.width + 2, a.height + 2, 1, 0, nullptr, 0, 0};
        send2(p->region.gui.manager, gui_msg.GUI_attach_update_struct, reinterpret_cast<intptr_t>(&grown));
    }
    // Set before the entry runs, so an update made during its actions does not report the end
    // again.
    p->finished = 1;
    send2(id, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(&p->finished_event));
}

// One covered player is enough to blank the pointer. With count 1 and both other counts 1, moving
// onto the video makes clear_count 0, so blank_cursor is set and applied_count becomes 0; moving
// off makes it 1 again, equal to count, and cursor 0 is sent.
void choose_pointer(const VideoPlayerData* p, int32_t mouse) {
    if (direct_video.clear_count == direct_video.applied_count) return;
    if (direct_video.clear_count == direct_video.count) {
        send2(mouse, gui_msg.GUI_set_cursor, 0);
    } else if (p->region.gui.manager != 0) {
        const intptr_t blank = send3(p->region.gui.manager, msg_send, reinterpret_cast<intptr_t>("blank_cursor"), 0);
        send2(mouse, gui_msg.GUI_set_cursor, blank);
    }
    direct_video.applied_count = direct_video.clear_count;
}

intptr_t vp_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VideoPlayerData* p = video_player_data(id);
    if (p == nullptr || has(&p->region, GUI_INACTIVE)) return 0;
    const bool is_direct = direct(p);
    MousePointer pointer{};
    int32_t mouse = 0;
    if (is_direct) {
        mouse = mouse_of(p);
        // Without a pointer position a direct video skips the whole update, the parent's part
        // included.
        if (mouse == 0 || mouse_query(mouse, &pointer) == 0) return 0;
    }
    // A disabled player is paused, which must not be taken for the end; a graphic that does not
    // answer the playing message is not asked.
    if (has(&p->region, GUI_ENABLED) && p->finished == 0 && responds_to(p->region.graphic, msg_playing) != 0) {
        const bool playing = send1(p->region.graphic, msg_playing) != 0;
        if (playing && is_direct) {
            track_pointer(p, pointer);
        } else if (!playing) {
            report_end(id, p, is_direct);
        }
    }
    // The finished actions may have destroyed this object, so the old pointer cannot be used past
    // this point.
    p = video_player_data(id);
    if (p == nullptr) return 0;
    // mouse is non-zero only for a direct video, so other players leave the cursor alone.
    if (mouse != 0) choose_pointer(p, mouse);
    return class_chain_send1(class_sregion, id);
}

intptr_t vp_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (VideoPlayerData* p = video_player_data(id)) {
        // The entry lies inside this object's own record, so it is removed before the parent's
        // destroy runs.
        send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(&p->finished_event));
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t vp_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    VideoPlayerData* p = video_player_data(id);
    if (p == nullptr) return 0;
    p->finished_event = {0, nullptr};
    p->finished = p->pointer_over = 0;
    return id;
}

intptr_t vp_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VideoPlayerData* p = video_player_data(id);
    if (p == nullptr) return 0;
    // Lets a player that is entered again report its end again.
    p->finished = 0;
    if (direct(p)) {
        GuiRect area{};
        send2(p->region.graphic, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
        // Only the position is replaced, so the video keeps its own width and height.
        area.x = p->region.area.x;
        area.y = p->region.area.y;
        send2(p->region.graphic, getsym("GUI_move"), reinterpret_cast<intptr_t>(&area));
        ++direct_video.count;
        // The player starts as clear, matching pointer_over 0; the next update that finds the
        // pointer over it takes this back.
        ++direct_video.clear_count;
        p->pointer_over = 0;
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t vp_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VideoPlayerData* p = video_player_data(id);
    if (p == nullptr) return 0;
    if (direct(p)) {
        if (const int32_t mouse = mouse_of(p)) send1(mouse, gui_msg.GUI_enable);
        --direct_video.count;
        // A covered player has already left clear_count in track_pointer, so taking it off again
        // would count it twice. With one covered player the counts go from 1 and 0 to 0 and 0.
        if (p->pointer_over == 0) --direct_video.clear_count;
        p->pointer_over = 0;
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t vp_enable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    if (const VideoPlayerData* p = video_player_data(id); p != nullptr && p->region.graphic != 0) {
        send2(p->region.graphic, msg_pause, 0);
    }
    return result;
}

intptr_t vp_disable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    if (VideoPlayerData* p = video_player_data(id)) {
        if (p->region.graphic != 0) send2(p->region.graphic, msg_pause, 1);
        p = video_player_data(id);
        // Clearing this lets the player report an end once more after it is enabled again.
        if (p != nullptr) p->finished = 0;
    }
    return result;
}

intptr_t vp_replay(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VideoPlayerData* p = video_player_data(id);
    if (p == nullptr || p->region.graphic == 0) return 0;
    // Copied out of the record, so that p is not needed once messages have been sent.
    const int32_t graphic = p->region.graphic;
    send2(graphic, gui_msg.GUI_graphic_free, id);
    send2(graphic, gui_msg.GUI_graphic_load, id);
    return id;
}

// Over a direct video the pointer picture is this class's business.
intptr_t focus_change(int32_t id, bool focus) {
    VideoPlayerData* p = video_player_data(id);
    if (p == nullptr) return 0;
    // The parent handles other graphics entirely; the steps below stand in for it and leave the
    // cursor to choose_pointer.
    if (!direct(p)) return class_chain_send1(class_sregion, id);
    RegionData* r = &p->region;
    if (focus) {
        r->gui.gui_flags |= GUI_FOCUSED;
    } else {
        r->gui.gui_flags &= ~GUI_FOCUSED;
    }
    // The focus flag is kept up to date even while inactive, but events and tips are held back.
    if (has(r, GUI_INACTIVE)) return 0;
    gui_run_event(id, &r->events, focus ? GUI_EV_FOCUS : GUI_EV_UNFOCUS);
    // The event's actions may have destroyed the region, so it is looked up again before the tip.
    r = region_data(id);
    if (r == nullptr || r->tip_object == 0) return id;
    if (focus && r->tip_text != nullptr) {
        send3(r->tip_object, gui_msg.GUI_tip, reinterpret_cast<intptr_t>(r->tip_text->c_str()), id);
    } else if (!focus) {
        send3(r->tip_object, gui_msg.GUI_tip, 0, 0);
    }
    return id;
}

intptr_t vp_focus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return focus_change(id, true); }
intptr_t vp_unfocus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return focus_change(id, false); }

intptr_t vp_hit_test(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const VideoPlayerData* p = video_player_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    if (p == nullptr || e == nullptr) return 0;
    const RegionData* r = &p->region;
    if (!has(r, GUI_ENABLED) || has(r, GUI_GRAYED) || has(r, GUI_INACTIVE)) return 0;
    if (!direct(p)) return class_chain_send2(class_sregion, id, event_arg);
    MousePointer pointer{};
    const int32_t mouse = mouse_of(p);
    if (mouse == 0 || mouse_query(mouse, &pointer) == 0) return 0;
    // The same widened area as in track_pointer, tested at the event's position; the mouse is
    // queried only for its default cursor.
    return overlaps(r->area, cursor_size(pointer.default_cursor), e->x, e->y) ? 1 : 0;
}

}  // namespace

int init_Video_player_class() {
    direct_video = {0, 0, 0};
    msg_playing = getsym("GUI_graphic_playing");
    msg_pause = getsym("GUI_graphic_pause");
    msg_send = getsym("GUI_send");
    // class_sregion must already exist, as it is the parent here. Until this is assigned,
    // video_player_data finds no players.
    class_video_player =
        create_class(sizeof(ClassRecord), "Video_player", sizeof(VideoPlayerData), class_sregion);
    ClassRecord* c = class_video_player;
    declare_method(c, "fd_read", 2, vp_fd_read);
    declare_method(c, "update", 1, vp_update);
    declare_method(c, "destroy", 1, vp_destroy);
    declare_method(c, "reset", 1, vp_reset);
    declare_gui_action(c, "GUI_enter", 1, vp_enter);
    declare_gui_action(c, "GUI_exit", 1, vp_exit);
    declare_gui_action(c, "GUI_enable", 1, vp_enable);
    declare_gui_action(c, "GUI_disable", 1, vp_disable);
    declare_gui_action(c, "GUI_video_replay", 1, vp_replay);
    declare_method(c, "GUI_focus", 1, vp_focus);
    declare_method(c, "GUI_unfocus", 1, vp_unfocus);
    declare_method(c, "GUI_unfocus", 1, vp_unfocus);
    declare_method(c, "GUI_hit_test", 2, vp_hit_test);
    return 1;
}
