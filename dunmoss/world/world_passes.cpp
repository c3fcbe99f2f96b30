// The world's lists and the passes over them: draw, update with countdowns,
// collision checks, and the kill list that defers deletion to the end of the
// frame. Objects may attach, detach and kill any object inside a pass; none
// is deleted there.
#include "dunmoss/world/world.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world_local.h"

WorldMessages world_messages{};

namespace {

List* the_world_list = nullptr;
List* the_update_list = nullptr;
List* the_kill_list = nullptr;
PassWalk* running_passes = nullptr;  // innermost first
int32_t viewer = 0;
bool collision_checks = false;

List* fresh_list(List* old) {
    if (old != nullptr) list_free(old);
    return list_new();
}

// Where each id stands in the world's lists, so that it leaves them without
// a search: per id, its node in a world list, in the update list and in the
// kill list, with the list the node belongs to. An id on a second world list
// (the world list was switched while it stayed attached) has no record
// there and is searched for.
struct Place {
    List* list = nullptr;
    ListNode* node = nullptr;
};
enum PlaceKind : size_t { IN_WORLD, IN_UPDATES, IN_KILLS, PLACE_KINDS };
std::vector<std::array<Place, PLACE_KINDS>> places;  // by id

Place* place_of(int32_t id, PlaceKind kind, bool make) {
    if (id < 0) return nullptr;
    const auto at = static_cast<size_t>(id);
    if (at >= places.size()) {
        if (!make) return nullptr;
        places.resize(std::max(at + 1, 2 * places.size()));
    }
    return &places[at][kind];
}

// The recorded node of the id on `list`, or none.
ListNode* placed_node(int32_t id, const List* list, PlaceKind kind) {
    const Place* p = place_of(id, kind, false);
    if (p == nullptr || p->node == nullptr || p->list != list || p->node->item != id) return nullptr;
    return p->node;
}

// Puts the id on the list (at its end, or its front) once: an id already
// recorded there stays where it is.
void place(int32_t id, List* list, PlaceKind kind, bool at_front) {
    if (list == nullptr || placed_node(id, list, kind) != nullptr) return;
    ListNode* node = at_front ? list_prepend(id, list) : list_append(id, list);
    Place* p = place_of(id, kind, true);
    if (node != nullptr && p != nullptr && p->node == nullptr) *p = {list, node};
}

// Every running walk about to visit the node moves on past it.
void skip_node(ListNode* node) {
    for (PassWalk* walk = running_passes; walk != nullptr; walk = walk->next_outer()) walk->skip(node);
}

// Takes the id off the list: its recorded node, else (`search`) the first
// node holding it.
void unplace(int32_t id, List* list, PlaceKind kind, bool search) {
    if (list == nullptr) return;
    if (ListNode* node = placed_node(id, list, kind)) {
        *place_of(id, kind, false) = {};
        skip_node(node);
        list_remove_node(node);
        return;
    }
    if (!search) return;
    for (ListNode* node = list->next; node != list; node = node->next) {
        if (node->item != id) continue;
        skip_node(node);
        list_remove_node(node);
        return;
    }
}

// Forgets the records of the list's nodes, before the list is emptied.
void forget_places(List* list) {
    if (list == nullptr) return;
    for (ListNode* node = list->next; node != list; node = node->next) {
        for (PlaceKind kind : {IN_WORLD, IN_UPDATES, IN_KILLS}) {
            Place* p = place_of(static_cast<int32_t>(node->item), kind, false);
            if (p != nullptr && p->node == node) *p = {};
        }
    }
}

}  // namespace

void intern_world_messages() {
    WorldMessages& m = world_messages;
    m.create = getsym("create");
    m.destroy = getsym("destroy");
    m.remove = getsym("remove");
    m.reset = getsym("reset");
    m.attach = getsym("attach");
    m.detach = getsym("detach");
    m.detaching = getsym("detaching");
    m.draw = getsym("draw");
    m.update = getsym("update");
    m.check_collide = getsym("check_collide");
    m.kill = getsym("kill");
    m.save_state = getsym("save_state");
    m.load_state = getsym("load_state");
    m.file_read = getsym("file_read");
    m.fd_read = getsym("fd_read");
    m.file_write = getsym("file_write");
    m.fd_write = getsym("fd_write");
    m.pre_load = getsym("pre_load");
    m.post_load = getsym("post_load");
}

void setup_world() {
    make_base_class();
    make_world_class();
    make_mobile_class();
    run_class_init();
    the_world_list = fresh_list(the_world_list);
    the_update_list = fresh_list(the_update_list);
    the_kill_list = fresh_list(the_kill_list);
    places.clear();
    running_passes = nullptr;
    viewer = 0;
    collision_checks = false;
    random_seed = 0;
    intern_world_messages();
}

List* world_list() { return the_world_list; }
List* update_list() { return the_update_list; }
List* kill_list() { return the_kill_list; }

List* set_world_list(List* list) {
    List* previous = the_world_list;
    the_world_list = list;
    return previous;
}

void set_viewer_object(int32_t id) { viewer = id; }
int32_t viewer_object() { return viewer; }
void set_collision_checks(int on) { collision_checks = on != 0; }

PassWalk::PassWalk(List* list, bool forward)
    : list_(list),
      next_(list == nullptr ? nullptr : (forward ? list->next : list->prev)),
      forward_(forward),
      outer_(running_passes) {
    running_passes = this;
}

PassWalk::~PassWalk() { running_passes = outer_; }

int32_t PassWalk::step() {
    ListNode* node = next_;
    if (node == nullptr || node == list_) return 0;
    next_ = forward_ ? node->next : node->prev;
    return static_cast<int32_t>(node->item);
}

void PassWalk::skip(const ListNode* node) {
    if (node != nullptr && node == next_ && node != list_) next_ = forward_ ? next_->next : next_->prev;
}

void join_world_lists(int32_t id, bool updates) {
    place(id, the_world_list, IN_WORLD, false);
    if (updates) place(id, the_update_list, IN_UPDATES, false);
}

void leave_world_lists(int32_t id, bool updates) {
    unplace(id, the_world_list, IN_WORLD, true);
    // Listed for updates: off that list too, even if the flag went since.
    unplace(id, the_update_list, IN_UPDATES, updates);
}

void leave_kill_list(int32_t id) { unplace(id, the_kill_list, IN_KILLS, false); }

int attach_object(int32_t id) {
    send1(id, world_messages.attach);
    return 1;
}

void kill_object(int32_t id) {
    BaseData* data = base_data(id);
    if (data == nullptr || (data->flags & OBJ_DYING) != 0) return;
    data->flags |= OBJ_DYING;
    // An object detached after being killed loses its dying flag but stays
    // listed; it is still deleted only once.
    place(id, the_kill_list, IN_KILLS, true);
}

void flush_world_lists() {
    if (the_kill_list == nullptr) return;
    while (the_kill_list->next != the_kill_list) {
        const auto id = static_cast<int32_t>(the_kill_list->next->item);
        unplace(id, the_kill_list, IN_KILLS, true);
        if (WorldData* data = world_data(id); data != nullptr && data->instance != nullptr) {
            remove_view_element(data->instance);
            data->instance = nullptr;
        }
        send1(id, world_messages.detach);
        delete_object(id);
    }
}

void kill_all_objects() {
    if (the_world_list != nullptr) {
        for (ListNode* node = the_world_list->next; node != the_world_list; node = node->next) {
            kill_object(static_cast<int32_t>(node->item));
        }
    }
    flush_world_lists();
    for (List* list : {the_world_list, the_update_list, the_kill_list}) {
        forget_places(list);
        list_clear(list);
    }
}

void draw_world_objects() {
    PassWalk pass(the_world_list, false);
    for (int32_t id = pass.step(); id != 0; id = pass.step()) send1(id, world_messages.draw);
}

namespace {

void update_pass() {
    PassWalk pass(the_update_list, true);
    for (int32_t id = pass.step(); id != 0; id = pass.step()) {
        WorldData* data = world_data(id);
        if (data == nullptr) continue;
        data->countdown -= frame_delta;
        if (data->countdown <= 0) {
            data->countdown = 0;
            send1(id, world_messages.update);
        }
    }
}

void collision_pass() {
    PassWalk pass(the_world_list, true);
    for (int32_t id = pass.step(); id != 0; id = pass.step()) {
        if (responds_to(id, world_messages.check_collide)) send1(id, world_messages.check_collide);
    }
}

}  // namespace

void update_world_objects() {
    update_pass();
    if (collision_checks) collision_pass();
}
