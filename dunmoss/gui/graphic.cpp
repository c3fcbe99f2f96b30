// Graphic: the base of every picture object. It lists the regions showing
// it, tells each when to redraw, and frees its image when the last one lets
// go unless held. Its directory comes from a reference-counted path cache.
#include "dunmoss/gui/graphic.h"

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

// Answers the messages sent to a graphic id by working on its GraphicData. A reset gives it
// defaults and an empty user list, and fd_read then fills it from a record body, so reset must
// come first. After that the regions drive it: a load adds a user record with a redraw countdown,
// each update reports and lowers that countdown, and a free drops the record and answers whether
// the image can go. A file reload swaps the directory or file name between a free and a load that
// name no user, which leaves the user list as it was. Directories other than the default come from
// the counted cache at the top, shared by every graphic.
ClassRecord* class_graphic = nullptr;

GraphicData* graphic_data(int32_t id) { return instance_as<GraphicData>(id); }

namespace {

struct PathEntry {
    // One for each graphic_path_get that returned this path and has not yet been matched by a
    // release.
    int32_t count;
    // Owned by the entry and freed together with it.
    FilePath* path;
};

// Made by the first graphic_path_get, so it can still be null when a path is released.
List* path_cache = nullptr;  // of PathEntry*

// The file layer normalises the name (separator added).
std::string sub_directory(const char* dir) { return dir != nullptr ? dir : ""; }

// Borrowed from the file layer and not counted in the cache. The handlers compare a graphic's
// directory with it before a release, so that this shared path is not freed through one graphic.
FilePath* default_path() { return fileio_program_path; }

}  // namespace

// Builds a path first and compares that, because the stored directory names are normalised and the
// raw argument is not. On a match the new path is freed and the cached one is counted and
// returned. Each non-null result needs one graphic_path_release. A null root or a path that cannot
// be built gives null and leaves the cache alone.
FilePath* graphic_path_get(const char* dir, FileRoot* root, int) {
    if (root == nullptr) return nullptr;
    FilePath* probe = fileio_new_path(sub_directory(dir).c_str(), root);
    if (probe == nullptr) {
        debug_trace("Paths - graphic.c", "Unable to define path '%s'", dir != nullptr ? dir : "");
        return nullptr;
    }
    if (path_cache == nullptr) path_cache = list_new();
    // The list is a ring whose head is the list itself, so the walk ends on coming back to it. An
    // empty list points at itself and the body does not run.
    for (ListNode* n = path_cache->next; n != path_cache; n = n->next) {
        auto* e = reinterpret_cast<PathEntry*>(n->item);
        // Only the first root takes part, so an entry whose path was given further roots later
        // still matches by its first one.
        if (e->path->dir == probe->dir && !e->path->roots.empty() && e->path->roots[0]->dir == root->dir) {
            fileio_free_path(probe);
            ++e->count;
            return e->path;
        }
    }
    // The cache takes the new path over with a count of 1, which stands for this caller.
    list_append(reinterpret_cast<ListItem>(new PathEntry{1, probe}), path_cache);
    return probe;
}

// Gives back one count. The entry is found by directory name and a shared root object, not by the
// path's address. With a count of 2 it drops to 1 and the path stays; with a count of 1 the entry
// and its path are freed.
void graphic_path_release(FilePath* path) {
    if (path == nullptr) return;
    if (path_cache != nullptr) {
        for (ListNode* n = path_cache->next; n != path_cache; n = n->next) {
            auto* e = reinterpret_cast<PathEntry*>(n->item);
            bool shares_root = false;
            for (FileRoot* a : e->path->roots) {
                for (FileRoot* b : path->roots) shares_root = shares_root || a == b;
            }
            if (e->path->dir != path->dir || !shares_root) continue;
            if (--e->count < 1) {
                // The function returns right after this, so the walk does not step on from a
                // removed node.
                list_remove_node(n);
                fileio_free_path(e->path);
                delete e;
            }
            return;
        }
    }
    // No entry answers for this path, so nobody else is counted on it and it is freed outright.
    fileio_free_path(path);
}

namespace {

// Gives the first record listed for the region, or null when the region is not a user.
GraphicUser* find_user(const GraphicData* g, int32_t region) {
    for (ListNode* n = g->users->next; n != g->users; n = n->next) {
        auto* u = reinterpret_cast<GraphicUser*>(n->item);
        if (u->region == region) return u;
    }
    return nullptr;
}

// The user list is made only when there is none, so a second reset keeps the regions already
// listed. The handlers that load, free and redraw use the list without testing it for null and
// depend on this step.
intptr_t gr_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_gui_base, id);
    GraphicData* g = graphic_data(id);
    if (g == nullptr) return 0;
    g->area = {};
    g->has_file = g->parent = g->loaded = g->hold = g->transparent = g->load_at_once = 0;
    g->last_update = game_time;
    g->directory = default_path();
    if (g->users == nullptr) g->users = list_new();
    g->finished = {0, nullptr};
    return id;
}

intptr_t gr_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GraphicData* g = graphic_data(id);
    if (g != nullptr) {
        if (g->directory != nullptr && g->directory != default_path()) graphic_path_release(g->directory);
        g->directory = nullptr;
        if (g->users != nullptr) {
            while (list_count(g->users) > 0) delete reinterpret_cast<GraphicUser*>(list_pop_first(g->users));
            // The list held only the addresses of the user records, which were deleted one by one
            // as they were popped.
            list_free(g->users);
            g->users = nullptr;
        }
        // The event entry lies inside the instance data, so its actions are freed while that data
        // still exists, before the parent class gets its turn.
        send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(&g->finished));
        delete g->file;
        g->file = nullptr;
    }
    return class_chain_send1(class_gui_base, id);
}

// Only the area is required. A body with ":area 10 20 64 32 :file a.bmp :hold" gives the rectangle
// 10, 20, 64, 32, sets has_file and hold to 1 and leaves the other flags at the 0 that reset gave
// them.
intptr_t gr_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_gui_base, id, reader);
    GraphicData* g = graphic_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (g == nullptr || body == nullptr) return 0;
    if (!reader_find_key(body, ":area")) stop_titled("GUI error", "Graphic %s MUST have ':area'", gui_object_name(id));
    gui_read_area(body, &g->area, id);
    if (reader_find_key(body, ":parent")) {
        std::string name;
        // A result of 0 means that nothing is bound to the name, so the parent has to be defined
        // before the graphics that name it.
        g->parent = gui_read_object_name(body, &name);
        if (g->parent == 0) {
            stop_titled("GUI error", "No ':parent' %s for sregion %s", name.c_str(), gui_object_name(id));
        }
        send2(g->parent, gui_msg.GUI_add_child, id);
    }
    if (reader_find_key(body, ":file")) {
        std::string name;
        gui_read_token(body, &name);
        delete g->file;
        g->file = new std::string(name);
        g->has_file = 1;
    }
    if (reader_find_key(body, ":hold")) g->hold = 1;
    if (reader_find_key(body, ":trans")) g->transparent = 1;
    if (reader_find_key(body, ":load")) g->load_at_once = 1;
    if (reader_find_key(body, ":Finished")) {
        send3(id, gui_msg.GUI_load_event, reader, reinterpret_cast<intptr_t>(&g->finished));
    }
    return id;
}

// The parent is told first, while this object's name is still bound, because the base class's kill
// clears the name.
intptr_t gr_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GraphicData* g = graphic_data(id);
    if (g != nullptr && g->parent != 0) send2(g->parent, gui_msg.GUI_remove_child, id);
    return class_chain_send1(class_gui_base, id);
}

intptr_t gr_graphic_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

// The base data has no surface field, so the message is accepted and nothing is stored.
intptr_t gr_set_surface(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

intptr_t gr_get_area(int32_t id, intptr_t rect, intptr_t, intptr_t, intptr_t) {
    const GraphicData* g = graphic_data(id);
    if (g == nullptr || rect == 0) return 0;
    *reinterpret_cast<GuiRect*>(rect) = g->area;
    return id;
}

// Gives the id only when the rectangle really changed. Null input and an identical rectangle both
// give 0, so a caller can take a nonzero result as a reason to redraw.
intptr_t gr_move(int32_t id, intptr_t rect, intptr_t, intptr_t, intptr_t) {
    GraphicData* g = graphic_data(id);
    if (g == nullptr || rect == 0) return 0;
    const GuiRect to = *reinterpret_cast<const GuiRect*>(rect);
    if (gui_same_rect(to, g->area)) return 0;
    g->area = to;
    return id;
}

// Adds a record without looking for an earlier one, so a region that loads twice is listed twice
// and has to free twice. A user of 0 adds nothing, which gr_reload_file relies on.
intptr_t gr_graphic_load(int32_t id, intptr_t user, intptr_t, intptr_t, intptr_t) {
    GraphicData* g = graphic_data(id);
    if (g == nullptr) return 0;
    if (user == 0) return 1;
    // With one extra buffer the record starts at 1, so the next update answers 1 and the one after
    // it 0. Drawing straight to the visible buffer needs no repeat and starts at 0.
    const int32_t countdown = gui_front_buffer_mode != 0 ? 0 : gui_extra_buffer_count();
    list_append(reinterpret_cast<ListItem>(new GraphicUser{static_cast<int32_t>(user), countdown}), g->users);
    return 1;
}

// Answers with the countdown as it was before this call lowers it, and it stops at 0. A region
// that is not listed gets 0 as well, but the update time is stamped all the same.
intptr_t gr_graphic_update(int32_t id, intptr_t user, intptr_t, intptr_t, intptr_t) {
    GraphicData* g = graphic_data(id);
    if (g == nullptr) return 0;
    GraphicUser* u = find_user(g, static_cast<int32_t>(user));
    const int32_t result = u != nullptr ? u->countdown : 0;
    if (u != nullptr && u->countdown > 0) --u->countdown;
    g->last_update = game_time;
    return result;
}

// Answers 1 when the image may be dropped: the last user has gone and no hold is set. A user of 0
// is answered 1 at once, without a look at the list or the hold.
intptr_t gr_graphic_free(int32_t id, intptr_t user, intptr_t, intptr_t, intptr_t) {
    GraphicData* g = graphic_data(id);
    if (g == nullptr) return 0;
    if (user == 0) return 1;
    if (GraphicUser* u = find_user(g, static_cast<int32_t>(user))) {
        // The list item is the record's address, so it is taken out before the record is deleted.
        list_remove(reinterpret_cast<ListItem>(u), g->users);
        delete u;
    }
    return list_count(g->users) == 0 && g->hold == 0 ? 1 : 0;
}

// Makes the next update answer 1 for the given region, or for every listed region when the user is
// 0, whatever the buffer mode.
intptr_t gr_reset_draw(int32_t id, intptr_t user, intptr_t, intptr_t, intptr_t) {
    GraphicData* g = graphic_data(id);
    if (g == nullptr) return 0;
    for (ListNode* n = g->users->next; n != g->users; n = n->next) {
        auto* u = reinterpret_cast<GraphicUser*>(n->item);
        if (user == 0 || u->region == user) u->countdown = 1;
    }
    return id;
}

bool same_roots(const FilePath* a, const FilePath* b) {
    for (const FileRoot* ra : a->roots) {
        for (const FileRoot* rb : b->roots) {
            if (ra->dir != rb->dir) return false;
        }
    }
    return true;
}

// A null directory or name means "keep what is there". Gives 1 after a swap and 0 when neither
// differs from the present one, in which case the image is not touched.
intptr_t gr_reload_file(int32_t id, intptr_t directory, intptr_t file, intptr_t, intptr_t) {
    GraphicData* g = graphic_data(id);
    if (g == nullptr) return 0;
    const auto* given = reinterpret_cast<const FilePath*>(directory);
    FilePath* built = nullptr;
    bool dir_changed = false;
    if (given != nullptr && !given->roots.empty()) {
        built = graphic_path_get(given->dir.c_str(), given->roots[0], 0);
        for (size_t i = 1; built != nullptr && i < given->roots.size(); ++i) fileio_add_root(built, given->roots[i]);
        const FilePath* current = g->directory;
        dir_changed = built != nullptr &&
                      (current == nullptr || given->dir != current->dir || !same_roots(given, current));
        // The path was counted when it was fetched, and since it will not be kept that count goes
        // back at once.
        if (!dir_changed && built != nullptr) {
            graphic_path_release(built);
            built = nullptr;
        }
    }
    const char* name = reinterpret_cast<const char*>(file);
    const bool file_changed = name != nullptr && (g->file == nullptr || *g->file != name);
    if (!dir_changed && !file_changed) return 0;
    const int32_t hold = g->hold;
    // The hold is lifted while the free message runs, so that a handler that honours it still lets
    // the old image go, and is put back afterwards.
    g->hold = 0;
    send2(id, gui_msg.GUI_graphic_free, 0);
    g = graphic_data(id);
    g->hold = hold;
    // The new path was counted before the old one is released. If both come from the same cache
    // entry, its count goes 1, 2, 1 and the path is not freed in between.
    if (dir_changed) {
        if (g->directory != nullptr && g->directory != default_path()) graphic_path_release(g->directory);
        g->directory = built;
    }
    if (file_changed) {
        delete g->file;
        g->file = new std::string(name);
        g->has_file = 1;
    }
    // The image is loaded again for the users it has: the load names no
    // user, so none is listed twice and the last one to leave still frees it.
    if (list_count(g->users) > 0) {
        send2(id, gui_msg.GUI_graphic_load, 0);
        // Sent after the load, so that each listed region draws the new image at least once.
        send2(id, gui_msg.GUI_reset_draw, 0);
    }
    return 1;
}

}  // namespace

// class_gui_base must exist by now, as it is passed as the parent. GUI_move and GUI_get_area take
// the address of a rectangle and are therefore not declared as actions that a file could send.
void setup_graphic_class() {
    path_cache = nullptr;
    class_graphic = create_class(sizeof(ClassRecord), "Graphic", sizeof(GraphicData), class_gui_base);
    ClassRecord* c = class_graphic;
    declare_method(c, "reset", 1, gr_reset);
    declare_method(c, "destroy", 1, gr_destroy);
    declare_method(c, "fd_read", 2, gr_fd_read);
    declare_method(c, "kill", 1, gr_kill);
    declare_gui_action(c, "GUI_graphic_reset", 1, gr_graphic_reset);
    declare_method(c, "GUI_set_surface", 3, gr_set_surface);
    declare_method(c, "GUI_get_area", 2, gr_get_area);
    declare_method(c, "GUI_move", 2, gr_move);
    declare_method(c, "GUI_graphic_load", 2, gr_graphic_load);
    declare_method(c, "GUI_graphic_update", 2, gr_graphic_update);
    declare_method(c, "GUI_graphic_free", 2, gr_graphic_free);
    declare_gui_action(c, "GUI_reset_draw", 2, gr_reset_draw);
    declare_method(c, "GUI_graphic_reload_file", 3, gr_reload_file);
}
