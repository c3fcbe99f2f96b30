// The world's lists and the passes over them: draw, update with countdowns,
// collision checks, and the kill list that defers deletion to the end of the
// frame. Objects may attach, detach and kill any object inside a pass; none
// is deleted there.
#include "dunmoss/world/world.h"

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

void world_pass_skip(int32_t id) {
    for (PassWalk* walk = running_passes; walk != nullptr; walk = walk->outer_) {
        ListNode* node = walk->next_;
        if (node != nullptr && node != walk->list_ && node->item == id) {
            walk->next_ = walk->forward_ ? node->next : node->prev;
        }
    }
}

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
    list_add_unique(id, the_kill_list);
}

void flush_world_lists() {
    if (the_kill_list == nullptr) return;
    while (the_kill_list->next != the_kill_list) {
        const auto id = static_cast<int32_t>(list_pop_first(the_kill_list));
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
    list_clear(the_world_list);
    list_clear(the_update_list);
    list_clear(the_kill_list);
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
