// Gui_Manager: owns a whole GUI. Regions that change post the rectangles
// they cover; each frame the manager collects every region's share of each
// rectangle, sorts the shares by layer and composes the rectangle off
// screen before copying it to the screen. A rectangle whose off-screen
// surface cannot be made is drawn straight onto the screen, clipped to it.
#include "dunmoss/gui/gui_manager.h"

#include <algorithm>
#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

// Keeps lists of changed screen rectangles, of registered layers and of tips for each live
// manager, and redraws only what was posted. A rectangle enters through GUI_attach_update_struct,
// gains its shares through GUI_check_update while GUI_construction walks the regions, and is
// composed by draw once construction has sorted the shares. GUI_tidy then has to end the frame: it
// drops the shares and counts each rectangle down towards removal. A change of screen is only
// recorded when it is set, and the next update carries it out. Handlers find their state by object
// id and return early when the id has no manager data.
ClassRecord* class_gui_manager = nullptr;
// Nonzero asks for drawing to the visible buffer. It also shortens the life of posted rectangles
// to one frame, since there is then no second page to bring up to date.
int32_t gui_front_buffer_mode = 0;
int32_t gui_editor_manager = 0;

namespace {

List* manager_list = nullptr;  // live managers, newest first
// A copy taken at class setup, so that GUI_set_cursor being declared and draw_struct keeping a
// surface cannot disagree if gui_editor_manager changes later.
int32_t editor_variant = 0;    // gui_editor_manager when the class was made

int32_t screen_width() { return graphics_state.config.width; }
int32_t screen_height() { return graphics_state.config.height; }

// The list is made on demand by gm_check_update, so null means that no region has posted a share.
// Setting it back to null lets the next frame start a new list.
void free_parts(UpdateStruct* s) {
    if (s->parts == nullptr) return;
    while (list_count(s->parts) > 0) delete reinterpret_cast<UpdatePart*>(list_pop_first(s->parts));
    list_free(s->parts);
    s->parts = nullptr;
}

// Empties the list but keeps its head, because gm_update goes on posting to the same list.
// gm_destroy frees the head separately.
void free_updates(List* updates) {
    if (updates == nullptr) return;
    while (list_count(updates) > 0) {
        auto* s = reinterpret_cast<UpdateStruct*>(list_pop_first(updates));
        free_parts(s);
        delete s;
    }
}

// Rows are given inclusively, so 600 lines clear rows 0 to 599. Without the height test, a screen
// with no height would ask for a last row of -1.
void clear_screen() {
    if (screen_height() > 0) clear_rows(0, screen_height() - 1, &graphics_state.background_colour);
}

// The record can live on the stack because gm_attach_update_struct stores a copy. Source 0 skips
// the question to a source region, and from_layer 0 lets shares of all layers in.
void post_full_screen(int32_t manager) {
    UpdateStruct full{0, 0, screen_width(), screen_height(), 0, 0, nullptr, 0, 0};
    send2(manager, gui_msg.GUI_attach_update_struct, reinterpret_cast<intptr_t>(&full));
}

intptr_t gm_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_gui_database, id);
    // The shared list exists only while there are managers. The last gm_destroy frees it and sets
    // it to null, so the next manager has to make it again.
    if (manager_list == nullptr) manager_list = list_new();
    list_prepend(id, manager_list);
    return id;
}

// Makes the lists that the other handlers walk without a null test, so a manager must be reset
// before its first update, posting or draw.
intptr_t gm_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_gui_database, id);
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    m->updates = list_new();
    m->tips = list_new();
    m->layers = list_new();
    m->current_screen = m->previous_screen = m->mouse = m->focus_sound = 0;
    std::fill_n(m->click_sounds, 3, 0);
    m->pending_clears = 0;
    m->cursor_region = 0;
    m->kept_surface = nullptr;
    return id;
}

// Releases what the manager itself allocated, then chains to Gui_DataBase, whose destroy deletes
// the attached members. The tips list holds object ids only, so freeing it leaves the tip objects
// alive.
intptr_t gm_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m != nullptr) {
        list_free(m->tips);
        m->tips = nullptr;
        free_updates(m->updates);
        list_free(m->updates);
        m->updates = nullptr;
        if (m->layers != nullptr) {
            while (list_count(m->layers) > 0) delete reinterpret_cast<LayerEntry*>(list_pop_first(m->layers));
            list_free(m->layers);
            m->layers = nullptr;
        }
        if (m->kept_surface != nullptr) destroy_surface(m->kept_surface);
        m->kept_surface = nullptr;
    }
    list_remove(id, manager_list);
    if (manager_list != nullptr && list_count(manager_list) == 0) {
        list_free(manager_list);
        manager_list = nullptr;
    }
    return class_chain_send1(class_gui_database, id);
}

// Lets the mouse take its input before the members are locked. database_walk sends the lock
// straight to class_database, so walking the members does not take the input a second time.
intptr_t gm_lock(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuiManagerData* m = gui_manager_data(id);
    if (m != nullptr && m->mouse != 0) send1(m->mouse, gui_msg.GUI_update_event);
    class_chain_send1(class_database, id);
    return id;
}

intptr_t gm_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    if (m->current_screen != m->previous_screen) {
        if (m->mouse != 0) send1(m->mouse, gui_msg.GUI_mouse_clean);
        const int32_t old_previous = m->previous_screen;
        // Marking the change as handled first keeps the next update from repeating this block. The
        // rectangles still queued were posted for the former screen and go before new ones are
        // added.
        m->previous_screen = m->current_screen;
        free_updates(m->updates);
        // One counter runs through both calls, so the mouse carries on from the value the screen
        // left in it.
        int32_t counter = 0;
        send2(m->current_screen, gui_msg.GUI_make_layers, reinterpret_cast<intptr_t>(&counter));
        if (m->mouse != 0) send2(m->mouse, gui_msg.GUI_make_layers, reinterpret_cast<intptr_t>(&counter));
        // If the former screen is still an active member, its picture may stay under the new one.
        // Otherwise nothing would paint over what it left, so the screen is cleared and posted
        // whole.
        if (!list_contains(old_previous, m->db.active)) {
            m->pending_clears = gui_extra_buffer_count();
            clear_screen();
            post_full_screen(id);
        }
    }
    if (m->pending_clears > 0) {
        --m->pending_clears;
        clear_screen();
    }
    // Members are updated first, then tips and the mouse, so the last two see the state the
    // members reached in this frame.
    class_chain_send1(class_gui_database, id);
    for (ListNode* n = m->tips->next; n != m->tips; n = n->next) {
        send1(static_cast<int32_t>(n->item), gui_msg.update);
    }
    if (m->mouse != 0) send1(m->mouse, gui_msg.update);
    return id;
}

// Attaches first, then tells the member which manager it now belongs to, so the member is already
// in the list when it handles GUI_manager.
intptr_t gm_dbattach(int32_t id, intptr_t member, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_database, id, member);
    send2(static_cast<int32_t>(member), gui_msg.GUI_manager, id);
    return 1;
}

// Composes one rectangle: off screen when it does not cover the screen and
// a surface can be made, else straight onto the screen.
void draw_struct(GuiManagerData* m, UpdateStruct* s) {
    const bool full = s->x == 0 && s->y == 0 && s->width == screen_width() && s->height == screen_height();
    const bool front = gui_front_buffer_mode != 0 && (graphics_state.capability_flags & GFX_CAP_FRONT_BUFFER) != 0;
    // Only the editor variant keeps a surface between frames, and only for rectangles posted by
    // the cursor region, which saves making and destroying one at each cursor redraw.
    const bool cursor = editor_variant != 0 && s->source != 0 && s->source == m->cursor_region;
    sSurface* surface = nullptr;
    if (!full) {
        if (cursor) {
            // A kept surface is reused only at exactly the same size. If making a new one fails,
            // the pointer stays null, this rectangle goes straight to the screen and the next one
            // tries again.
            if (m->kept_surface != nullptr &&
                (m->kept_surface->width != s->width || m->kept_surface->height != s->height)) {
                destroy_surface(m->kept_surface);
                m->kept_surface = nullptr;
            }
            if (m->kept_surface == nullptr) m->kept_surface = create_surface(0, s->width, s->height, 0, 0, nullptr, nullptr);
            surface = m->kept_surface;
        } else {
            surface = create_surface(0, s->width, s->height, 0, 0, nullptr, nullptr);
        }
    }
    sSurface* previous = nullptr;
    if (surface != nullptr) {
        // Front buffer mode has to be off while the render target points at the surface. It is
        // turned on again before the copy, and the answer to that call becomes the new mode.
        if (front) graphics_ops.set_front_buffer_mode(0);
        previous = graphics_ops.set_render_target(surface);
    }
    const int32_t target_w = surface != nullptr ? s->width : screen_width();
    const int32_t target_h = surface != nullptr ? s->height : screen_height();
    // Straight onto the screen, shares are placed at the rectangle's position.
    const int32_t dx = surface != nullptr ? 0 : s->x;
    const int32_t dy = surface != nullptr ? 0 : s->y;
    for (ListNode* n = s->parts->next; n != s->parts; n = n->next) {
        // Works on a copy, so the shift below does not change the stored share. The region gets a
        // pointer to this copy, which is valid only during the call.
        UpdatePart part = *reinterpret_cast<UpdatePart*>(n->item);
        part.rect_x += dx;
        part.rect_y += dy;
        if (full) {
            set_clip_window_2d(0, screen_width() - 1, 0, screen_height() - 1);
        } else {
            // The clip edges are inclusive, hence the -1. For a rectangle at x 100 drawn straight
            // to the screen, a share at offset 20 and 40 wide starts at 120 and clips from 120 to
            // 159. On a surface the same share clips from 20 to 59.
            set_clip_window_2d(part.rect_x, std::min(part.rect_x + part.width, target_w) - 1, part.rect_y,
                               std::min(part.rect_y + part.height, target_h) - 1);
        }
        // One region runs through its five passes before the next begins, so a region in a higher
        // layer covers everything a lower one drew, whatever the pass.
        for (int pass = 1; pass <= 5; ++pass) {
            send3(part.region, gui_msg.GUI_draw_gui, reinterpret_cast<intptr_t>(&part), pass);
        }
    }
    if (surface != nullptr) {
        graphics_ops.set_render_target(previous);
        if (front) gui_front_buffer_mode = graphics_ops.set_front_buffer_mode(1);
        // The window still holds the last share's clip, which would cut the finished rectangle
        // down to that share when it is copied.
        set_clip_window_2d(0, screen_width() - 1, 0, screen_height() - 1);
        blit_whole_surface(surface, nullptr, s->x, s->y, 0);
        if (!cursor) destroy_surface(surface);
    }
}

// Does not chain to Gui_DataBase, so members get no draw message; they paint through GUI_draw_gui
// in draw_struct. Rectangles without shares are passed over, and the caller's clip window is put
// back at the end.
intptr_t gm_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    const int32_t left = graphics_state.clip_left, right = graphics_state.clip_right;
    const int32_t top = graphics_state.clip_top, bottom = graphics_state.clip_bottom;
    for (ListNode* n = m->updates->next; n != m->updates; n = n->next) {
        auto* s = reinterpret_cast<UpdateStruct*>(n->item);
        if (s->parts != nullptr && list_count(s->parts) > 0) draw_struct(m, s);
    }
    set_clip_window_2d(left, right, top, bottom);
    return id;
}

intptr_t gm_gui_load(int32_t id, intptr_t name, intptr_t directory, intptr_t, intptr_t) {
    const auto* path = directory != 0 ? reinterpret_cast<const FilePath*>(directory) : gui_files_dir;
    List* made = list_new();
    const int result = load_worldfile(path, reinterpret_cast<const char*>(name), made);
    // Attaching goes through the message, so each loaded object is also told its manager. The
    // temporary list is then freed without the objects, which stay with the manager.
    for (ListNode* n = made->next; n != made; n = n->next) send2(id, gui_msg.dbattach, n->item);
    list_free(made);
    return result;
}

// Callers send to the result without testing it, so an unknown name, which gives 0, has to be
// stopped here. A null name is reported as empty text.
int32_t named_or_fatal(intptr_t name) {
    const char* text = reinterpret_cast<const char*>(name);
    const int32_t target = gui_named_object(text);
    if (target == 0) {
        stop_titled("GUI error", "A call to an object '%s' was made - this object does not exist",
                    text != nullptr ? text : "");
    }
    return target;
}

intptr_t gm_gui_start(int32_t, intptr_t name, intptr_t, intptr_t, intptr_t) {
    send1(named_or_fatal(name), gui_msg.GUI_enter);
    return 1;
}

LayerEntry* find_layer(GuiManagerData* m, int32_t region) {
    for (ListNode* n = m->layers->next; n != m->layers; n = n->next) {
        auto* e = reinterpret_cast<LayerEntry*>(n->item);
        if (e->region == region) return e;
    }
    return nullptr;
}

// Keeps one entry for each region: registering again changes the layer in place. Negative layers
// are refused, which lets gm_max_layer start from 0 and also return 0 for an empty list.
intptr_t gm_register_layer(int32_t id, intptr_t region, intptr_t layer, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr || region == 0 || layer < 0) return 0;
    LayerEntry* e = find_layer(m, static_cast<int32_t>(region));
    if (e == nullptr) {
        e = new LayerEntry{static_cast<int32_t>(region), 0};
        list_append(reinterpret_cast<ListItem>(e), m->layers);
    }
    e->layer = static_cast<int32_t>(layer);
    return id;
}

intptr_t gm_remove_layer(int32_t id, intptr_t region, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr || region == 0) return 0;
    if (LayerEntry* e = find_layer(m, static_cast<int32_t>(region))) {
        list_remove(reinterpret_cast<ListItem>(e), m->layers);
        delete e;
    }
    return id;
}

// Shared edges count as inside. The far edges are summed in 64 bits because a position near the
// 32-bit limit plus a width would overflow.
bool inside(const UpdateStruct& r, const UpdateStruct& s) {
    return r.x >= s.x && r.y >= s.y && int64_t{r.x} + r.width <= int64_t{s.x} + s.width &&
           int64_t{r.y} + r.height <= int64_t{s.y} + s.height;
}

intptr_t gm_attach_update_struct(int32_t id, intptr_t record, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    const auto* r = reinterpret_cast<const UpdateStruct*>(record);
    if (m == nullptr || r == nullptr) return 0;
    // A region that answers 1 here takes no part in rectangle composing, so its change is not
    // queued. gm_check_update asks the same question before collecting shares.
    if (r->source != 0 && send1(r->source, gui_msg.GUI_graphic_direct) == 1) return 0;
    // The stamp is the number of further frames a rectangle must survive. With page flipping it is
    // 1: the first tidy leaves 0 and keeps the record, the second reaches -1 and removes it, so
    // both pages get drawn.
    const int32_t stamp = gui_front_buffer_mode != 0 ? 0 : gui_extra_buffer_count();
    for (ListNode* n = m->updates->next; n != m->updates; n = n->next) {
        auto* s = reinterpret_cast<UpdateStruct*>(n->item);
        if (!inside(*r, *s)) continue;
        if (gui_same_rect({r->x, r->y, r->width, r->height}, {s->x, s->y, s->width, s->height}) &&
            s->from_layer <= r->from_layer && (s->all_layers != 0 || r->all_layers == 0)) {
            s->from_layer = r->from_layer;
            s->all_layers = r->all_layers;
            s->source = r->source;
            s->countdown = stamp;
            return 1;
        }
        // A larger rectangle covers this one only if it has its full life left. One already
        // counted down would go a frame too soon and leave the other page stale, so the search
        // continues.
        if (s->countdown == stamp) return 1;
    }
    auto* copy = new UpdateStruct(*r);
    // The copy must not share the poster's list, since free_parts would later delete shares that
    // belong to someone else.
    copy->parts = nullptr;
    copy->countdown = stamp;
    list_append(reinterpret_cast<ListItem>(copy), m->updates);
    return 1;
}

// Cuts the region's area with each queued rectangle and stores the overlap twice: as an offset
// into the region and as an offset into the rectangle. An area at 90,40 of 50 by 30 against a
// rectangle at 100,50 of 100 by 100 gives a share of 40 by 20, at 10,10 in the region and 0,0 in
// the rectangle.
intptr_t gm_check_update(int32_t id, intptr_t region_arg, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    const auto region = static_cast<int32_t>(region_arg);
    if (m == nullptr || send1(region, gui_msg.GUI_graphic_direct) == 1) return id;
    // Zeroed beforehand, so a region that fills in nothing has no width and posts no share.
    GuiRect area{};
    send2(region, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
    const GuiBaseData* g = gui_base_data(region);
    const int32_t layer = sregion_layer(region);
    const int32_t trans = g != nullptr && (g->gui_flags & GUI_TRANS) != 0 ? 1 : 0;
    for (ListNode* n = m->updates->next; n != m->updates; n = n->next) {
        auto* s = reinterpret_cast<UpdateStruct*>(n->item);
        // A rectangle limited to upper layers skips regions below its from_layer. Negative layers
        // are exempt, because they are drawn over all the others.
        if (s->all_layers == 0 && layer < s->from_layer && layer >= 0) continue;
        const int32_t left = std::max(area.x, s->x);
        const int32_t top = std::max(area.y, s->y);
        const int64_t wide = std::min(int64_t{area.x} + area.width, int64_t{s->x} + s->width) - left;
        const int64_t high = std::min(int64_t{area.y} + area.height, int64_t{s->y} + s->height) - top;
        // Areas that merely touch give a width or height of 0 and are dropped. The upper bound
        // protects the narrowing to 32 bits below.
        if (wide <= 0 || high <= 0 || wide > INT32_MAX || high > INT32_MAX) continue;
        const auto width = static_cast<int32_t>(wide);
        const auto height = static_cast<int32_t>(high);
        if (s->parts == nullptr) s->parts = list_new();
        auto* part = new UpdatePart{region, left - area.x, top - area.y, width, height,
                                    left - s->x, top - s->y, trans, layer};
        list_append(reinterpret_cast<ListItem>(part), s->parts);
    }
    return id;
}

// Layers 0 and up in rising order, then the negative ones as posted.
int part_before(ListItem a, ListItem b) {
    const int32_t la = reinterpret_cast<const UpdatePart*>(a)->layer;
    const int32_t lb = reinterpret_cast<const UpdatePart*>(b)->layer;
    if (la >= 0 && lb >= 0) return la < lb;
    return la >= 0 && lb < 0;
}

intptr_t gm_construction(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    // All regions must have posted their shares before the sort below, since gm_draw paints them
    // in list order.
    database_walk(id, gui_msg.GUI_construction);
    for (ListNode* n = m->tips->next; n != m->tips; n = n->next) {
        send1(static_cast<int32_t>(n->item), gui_msg.GUI_construction);
    }
    if (m->mouse != 0) send1(m->mouse, gui_msg.GUI_construction);
    for (ListNode* n = m->updates->next; n != m->updates; n = n->next) {
        auto* s = reinterpret_cast<UpdateStruct*>(n->item);
        if (s->parts != nullptr) list_sort(s->parts, part_before);
    }
    return id;
}

// Shares last one frame: left in place, they would be posted again at the next construction and
// drawn twice. The rectangle itself stays until its countdown falls below zero.
intptr_t gm_tidy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    for (ListNode* n = m->updates->next; n != m->updates;) {
        // Taken before the node can be removed, because the loop could not step on from it
        // afterwards.
        ListNode* next = n->next;
        auto* s = reinterpret_cast<UpdateStruct*>(n->item);
        free_parts(s);
        if (--s->countdown < 0) {
            list_remove_node(n);
            delete s;
        }
        n = next;
    }
    return 1;
}

intptr_t gm_get_current_screen(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuiManagerData* m = gui_manager_data(id);
    return m != nullptr ? m->current_screen : 0;
}

// Stores both ids and returns the former one. The difference between them is what makes gm_update
// build layers for the new screen.
intptr_t gm_set_current_screen(int32_t id, intptr_t screen, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    const int32_t former = m->current_screen;
    m->previous_screen = m->current_screen;
    m->current_screen = static_cast<int32_t>(screen);
    return former;
}

intptr_t gm_set_mouse(int32_t id, intptr_t mouse, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    m->mouse = static_cast<int32_t>(mouse);
    return 1;
}

intptr_t gm_get_mouse(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuiManagerData* m = gui_manager_data(id);
    return m != nullptr ? m->mouse : 0;
}

intptr_t gm_set_cursor(int32_t id, intptr_t region, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    m->cursor_region = static_cast<int32_t>(region);
    return 1;
}

intptr_t gm_redraw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuiManagerData* m = gui_manager_data(id);
    if (m != nullptr && m->current_screen != 0) send1(m->current_screen, gui_msg.GUI_redraw);
    return id;
}

// Without a message this is a plain lookup that returns the id of the named object.
intptr_t gm_send(int32_t, intptr_t name, intptr_t message, intptr_t, intptr_t) {
    const int32_t target = named_or_fatal(name);
    if (message == 0) return target;
    return send1(target, reinterpret_cast<const Symbol*>(message));
}

intptr_t gm_send2(int32_t, intptr_t name, intptr_t message, intptr_t argument, intptr_t) {
    return send2(named_or_fatal(name), reinterpret_cast<const Symbol*>(message), argument);
}

intptr_t gm_tip(int32_t id, intptr_t region, intptr_t flag, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    if (flag != 0) {
        // A tip shown twice stays in the list once, so it gets one update and one construction per
        // frame. Its layers are still made anew at each call.
        if (!list_contains(region, m->tips)) list_prepend(region, m->tips);
        // Starts below zero, unlike the screen's counter in gm_update. Negative layers pass the
        // layer test in gm_check_update and sort behind the rest, so they end up on top.
        int32_t counter = -1;
        send2(static_cast<int32_t>(region), gui_msg.GUI_make_layers, reinterpret_cast<intptr_t>(&counter));
    } else {
        list_remove(region, m->tips);
    }
    return id;
}

intptr_t gm_max_layer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    int32_t highest = 0;
    for (ListNode* n = m->layers->next; n != m->layers; n = n->next) {
        highest = std::max(highest, reinterpret_cast<LayerEntry*>(n->item)->layer);
    }
    return highest;
}

intptr_t gm_get_focus_sound(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuiManagerData* m = gui_manager_data(id);
    return m != nullptr ? m->focus_sound : 0;
}

// The name is resolved once, here, and only the id is kept. An unknown name therefore stops at
// this call and not when the sound is wanted.
intptr_t gm_set_focus_sound(int32_t id, intptr_t name, intptr_t, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    if (m == nullptr) return 0;
    m->focus_sound = named_or_fatal(name);
    return id;
}

// Click types 0, 1, 2 live in the slots 0, 2, 1.
int click_slot(intptr_t type) { return type == 0 ? 0 : type == 1 ? 2 : type == 2 ? 1 : -1; }

intptr_t gm_get_click_sound(int32_t id, intptr_t type, intptr_t, intptr_t, intptr_t) {
    const GuiManagerData* m = gui_manager_data(id);
    const int slot = click_slot(type);
    return m != nullptr && slot >= 0 ? m->click_sounds[slot] : 0;
}

intptr_t gm_set_click_sound(int32_t id, intptr_t name, intptr_t type, intptr_t, intptr_t) {
    GuiManagerData* m = gui_manager_data(id);
    const int slot = click_slot(type);
    // The type is tested before the name is looked up, so an unknown click type returns 0 without
    // the fatal stop.
    if (m == nullptr || slot < 0) return 0;
    m->click_sounds[slot] = named_or_fatal(name);
    return id;
}

}  // namespace

GuiManagerData* gui_manager_data(int32_t id) { return instance_as<GuiManagerData>(id); }

int32_t gui_extra_buffer_count() { return graphics_state.page_flipping != 0 ? 1 : 0; }

// Only queues a full rectangle for each manager; the painting happens in their next construction
// and draw.
int GUI_update_all() {
    if (manager_list == nullptr || list_count(manager_list) == 0) return 0;
    for (ListNode* n = manager_list->next; n != manager_list; n = n->next) {
        post_full_screen(static_cast<int32_t>(n->item));
    }
    return 1;
}

// Acts only if the mode was asked for. Where the driver lacks the ability, the request is cleared,
// which also changes the stamp used for new rectangles.
int GUI_front_buffer_on() {
    if (gui_front_buffer_mode != 0) {
        gui_front_buffer_mode = (graphics_state.capability_flags & GFX_CAP_FRONT_BUFFER) != 0
                                    ? graphics_ops.set_front_buffer_mode(1)
                                    : 0;
    }
    return 1;
}

int GUI_front_buffer_off() {
    if (gui_front_buffer_mode != 0) {
        if ((graphics_state.capability_flags & GFX_CAP_FRONT_BUFFER) != 0) {
            // The mode variable stays nonzero here, so a later GUI_front_buffer_on knows to turn
            // the buffer on again.
            graphics_ops.set_front_buffer_mode(0);
        } else {
            gui_front_buffer_mode = 0;
        }
    }
    return 0;
}

// Needs class_gui_database as its parent, so the database classes must be set up first. The number
// given with each method counts the object id too: GUI_load has 3 for id, name and directory.
void setup_gui_manager_class() {
    manager_list = nullptr;
    editor_variant = gui_editor_manager;
    class_gui_manager =
        create_class(sizeof(ClassRecord), "Gui_Manager", sizeof(GuiManagerData), class_gui_database);
    ClassRecord* c = class_gui_manager;
    declare_method(c, "create", 1, gm_create);
    declare_method(c, "reset", 1, gm_reset);
    declare_method(c, "destroy", 1, gm_destroy);
    declare_method(c, "lock", 1, gm_lock);
    declare_method(c, "update", 1, gm_update);
    declare_method(c, "dbattach", 2, gm_dbattach);
    declare_method(c, "draw", 1, gm_draw);
    declare_method(c, "GUI_load", 3, gm_gui_load);
    declare_method(c, "GUI_start", 2, gm_gui_start);
    declare_method(c, "GUI_register_layer", 3, gm_register_layer);
    declare_method(c, "GUI_remove_layer", 2, gm_remove_layer);
    declare_method(c, "GUI_attach_update_struct", 2, gm_attach_update_struct);
    declare_method(c, "GUI_check_update", 2, gm_check_update);
    declare_method(c, "GUI_construction", 1, gm_construction);
    declare_method(c, "GUI_get_current_screen", 1, gm_get_current_screen);
    declare_method(c, "GUI_set_current_screen", 2, gm_set_current_screen);
    declare_method(c, "GUI_set_mouse", 2, gm_set_mouse);
    declare_method(c, "GUI_get_mouse", 1, gm_get_mouse);
    if (editor_variant != 0) declare_method(c, "GUI_set_cursor", 2, gm_set_cursor);
    declare_method(c, "GUI_tidy", 1, gm_tidy);
    declare_gui_action(c, "GUI_redraw", 1, gm_redraw);
    declare_method(c, "GUI_send", 3, gm_send);
    declare_method(c, "GUI_send2", 4, gm_send2);
    declare_method(c, "GUI_tip", 3, gm_tip);
    declare_method(c, "GUI_max_layer", 1, gm_max_layer);
    declare_method(c, "GUI_get_focus_sound", 1, gm_get_focus_sound);
    declare_method(c, "GUI_set_focus_sound", 2, gm_set_focus_sound);
    declare_method(c, "GUI_get_click_sound", 2, gm_get_click_sound);
    declare_method(c, "GUI_set_click_sound", 3, gm_set_click_sound);
}
