// Group: keeps at most ":max" of its OnOff members on (a radio group with
// the default of 1). It learns its members only from their reports as they
// switch; its lists hold ids and own nothing.
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/world/worldfile.h"

// Tracks which members are on and which are off, in two lists that change mainly when a member
// reports a switch. Both lists have the newest report at the front, so the back of the on list is
// the member on longest. Commands such as next, previous or a lower limit pick a member from a
// list and send it a message; its report, which re-enters this class during the send, then updates
// the lists. For that reason the handlers fetch the group's data again after a send before they
// use it further. Messages about drawing, focus and events go on to the region class, and
// enabling, disabling and graying also go to the children.
ClassRecord* class_group = nullptr;

namespace {

GroupData* group_data(int32_t id) { return instance_as<GroupData>(id); }

// Called by both report handlers, so the lists exist from the first report on. Until then they are
// null and the commands have to test for that.
void make_lists(GroupData* g) {
    if (g->on_list == nullptr) g->on_list = list_new();
    if (g->off_list == nullptr) g->off_list = list_new();
}

bool has_lists(const GroupData* g) { return g != nullptr && g->on_list != nullptr && g->off_list != nullptr; }

// Moves a member to the back of a list.
void to_back(List* list, ListItem member) {
    // Ends with the member at the back even when it was not in the list before.
    list_remove(member, list);
    list_append(member, list);
}

intptr_t gr_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    GroupData* g = group_data(id);
    if (g == nullptr) return 0;
    g->on_list = g->off_list = nullptr;
    g->max_on = 1;
    return id;
}

intptr_t gr_pass1(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return class_chain_send1(class_sregion, id); }

intptr_t gr_pass2(int32_t id, intptr_t a, intptr_t, intptr_t, intptr_t) { return class_chain_send2(class_sregion, id, a); }

// A missing ":max" keeps the 1 set by reset, and ":max 0" is raised to 1 as well. ":max 3" lets
// three members be on together.
intptr_t gr_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    GroupData* g = group_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (g == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":max")) reader_read_int(body, &g->max_on);
    if (g->max_on == 0) g->max_on = 1;
    return id;
}

intptr_t gr_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (GroupData* g = group_data(id)) {
        list_free(g->on_list);
        list_free(g->off_list);
        g->on_list = g->off_list = nullptr;
    }
    return class_chain_send1(class_sregion, id);
}

// Walks a copy, because a child's handler may add or remove children, and that would change the
// list under the loop. With an arity of 1 the argument is not sent.
void each_child(int32_t id, const Symbol* message, intptr_t arg, int arity) {
    const RegionData* r = region_data(id);
    if (r == nullptr || r->children == nullptr) return;
    List* copy = list_copy(r->children);
    for (ListNode* n = copy->next; n != copy; n = n->next) {
        if (arity == 1) {
            send1(static_cast<int32_t>(n->item), message);
        } else {
            send2(static_cast<int32_t>(n->item), message, arg);
        }
    }
    list_free(copy);
}

// The group itself is switched first and its children after it. The answer is the region class's,
// not the children's.
intptr_t gr_enable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    each_child(id, gui_msg.GUI_enable, 0, 1);
    return result;
}

intptr_t gr_disable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    each_child(id, gui_msg.GUI_disable, 0, 1);
    return result;
}

intptr_t gr_grayed(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, flag);
    each_child(id, widget_msg.GUI_grayed, flag, 2);
    return result;
}

// Handles a member's report that it is on. A repeated report changes nothing. With a limit of 2
// and B, A on, a report from C sends GUI_off to A, whose own report takes it out and leaves B; C
// then goes in front, giving C, B.
intptr_t gr_im_on(int32_t id, intptr_t member, intptr_t, intptr_t, intptr_t) {
    GroupData* g = group_data(id);
    if (g == nullptr) return 0;
    make_lists(g);
    if (list_contains(member, g->on_list)) return id;
    list_remove(member, g->off_list);
    // The second test keeps list_last away from an empty list when the limit is 0.
    if (list_count(g->on_list) >= g->max_on && list_count(g->on_list) > 0) {
        // The one on longest goes off and reports back.
        send1(static_cast<int32_t>(list_last(g->on_list)), widget_msg.GUI_off);
    }
    // The member told to go off has reported to this same group in the meantime, so the data is
    // fetched anew.
    g = group_data(id);
    if (g != nullptr && g->on_list != nullptr) list_prepend(member, g->on_list);
    return id;
}

// Puts the member at the front of the off list, where gr_on finds it first. A member already
// listed as off keeps its place.
intptr_t gr_im_off(int32_t id, intptr_t member, intptr_t, intptr_t, intptr_t) {
    GroupData* g = group_data(id);
    if (g == nullptr) return 0;
    make_lists(g);
    list_remove(member, g->on_list);
    if (!list_contains(member, g->off_list)) list_prepend(member, g->off_list);
    return id;
}

// Switches on the member that went off most recently. The lists are not touched here, as the
// member's report does that. Gives 0 when no member is known to be off.
intptr_t gr_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GroupData* g = group_data(id);
    if (g == nullptr || g->off_list == nullptr || list_count(g->off_list) == 0) return 0;
    send1(static_cast<int32_t>(list_first(g->off_list)), widget_msg.GUI_on);
    return 1;
}

// Switches off the newest member, while a full group in gr_im_on gives up the oldest.
intptr_t gr_off(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GroupData* g = group_data(id);
    if (g == nullptr || g->on_list == nullptr || list_count(g->on_list) == 0) return 0;
    send1(static_cast<int32_t>(list_first(g->on_list)), widget_msg.GUI_off);
    return 1;
}

// A negative number only asks for the present limit. Otherwise the limit is stored and the surplus
// goes off, newest first: with C, B, A on and a new limit of 1, C and then B go off and A stays.
// Before any report there are no lists, and the answer is 0 although the limit has been stored.
intptr_t gr_max_on(int32_t id, intptr_t n, intptr_t, intptr_t, intptr_t) {
    GroupData* g = group_data(id);
    if (g == nullptr) return 0;
    if (n < 0) return g->max_on;
    g->max_on = static_cast<int32_t>(n);
    if (!has_lists(g)) return 0;
    while (list_count(g->on_list) > n) {
        const int before = list_count(g->on_list);
        send1(id, widget_msg.GUI_off);
        g = group_data(id);
        // A member that does not go off when told must not hold the loop.
        if (!has_lists(g) || list_count(g->on_list) >= before) break;
    }
    return id;
}

intptr_t gr_num_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GroupData* g = group_data(id);
    return g != nullptr && g->on_list != nullptr ? list_count(g->on_list) : 0;
}

// Hands out the group's own list, not a copy. It stays owned by the group, changes with the next
// report and is null before the first one.
intptr_t gr_get_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GroupData* g = group_data(id);
    return g != nullptr ? reinterpret_cast<intptr_t>(g->on_list) : 0;
}

intptr_t gr_get_off(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GroupData* g = group_data(id);
    return g != nullptr ? reinterpret_cast<intptr_t>(g->off_list) : 0;
}

// Moves the selection one member forward. With a limit of 1, A on and B, C off, A goes off and is
// moved behind C, then B goes on, which leaves C, A off. The next call picks C, so repeated calls
// go round all known members.
intptr_t gr_next_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GroupData* g = group_data(id);
    if (!has_lists(g) || list_count(g->off_list) == 0) return 0;
    // Both members are chosen before anything is sent, because the reports reorder the lists.
    const ListItem r = list_count(g->on_list) > 0 ? list_last(g->on_list) : 0;
    const ListItem s = list_first(g->off_list);
    if (r != 0) {
        send1(static_cast<int32_t>(r), widget_msg.GUI_off);
        // The report has put the member at the front of the off list, where it would be the next
        // one picked again.
        if ((g = group_data(id)) != nullptr && g->off_list != nullptr) to_back(g->off_list, r);
    }
    send1(static_cast<int32_t>(s), widget_msg.GUI_on);
    return 1;
}

// The reverse of gr_next_on. With B on and C, A off, B goes off to the front of the off list and A
// comes on from its back, which leaves B, C off as before the forward step.
intptr_t gr_prev_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GroupData* g = group_data(id);
    if (!has_lists(g) || list_count(g->off_list) == 0) return 0;
    const ListItem r = list_count(g->on_list) > 0 ? list_first(g->on_list) : 0;
    const ListItem s = list_last(g->off_list);
    if (r != 0) send1(static_cast<int32_t>(r), widget_msg.GUI_off);
    send1(static_cast<int32_t>(s), widget_msg.GUI_on);
    // Next takes its outgoing member from the back of the on list, so a member brought back by
    // this step is placed there. A member that did not report itself on is not added.
    if ((g = group_data(id)) != nullptr && g->on_list != nullptr && list_contains(s, g->on_list)) to_back(g->on_list, s);
    return 1;
}

}  // namespace

// class_sregion must exist already, as it is the parent. The two handlers that return list
// addresses are declared as plain methods, out of reach of a file's action lists.
int init_Group_class() {
    class_group = create_class(sizeof(ClassRecord), "Group", sizeof(GroupData), class_sregion);
    ClassRecord* c = class_group;
    declare_method(c, "reset", 1, gr_reset);
    declare_method(c, "draw", 1, gr_pass1);
    declare_method(c, "fd_read", 2, gr_fd_read);
    declare_method(c, "destroy", 1, gr_destroy);
    declare_method(c, "GUI_focus", 1, gr_pass1);
    declare_method(c, "GUI_unfocus", 1, gr_pass1);
    declare_gui_action(c, "GUI_enable", 1, gr_enable);
    declare_gui_action(c, "GUI_disable", 1, gr_disable);
    declare_method(c, "GUI_handle_event", 2, gr_pass2);
    declare_gui_action(c, "GUI_max_on", 2, gr_max_on);
    declare_method(c, "GUI_num_on", 1, gr_num_on);
    declare_method(c, "GUI_im_on", 2, gr_im_on);
    declare_method(c, "GUI_im_off", 2, gr_im_off);
    declare_gui_action(c, "GUI_grayed", 2, gr_grayed);
    declare_gui_action(c, "GUI_on", 1, gr_on);
    declare_gui_action(c, "GUI_off", 1, gr_off);
    declare_method(c, "GUI_get_on", 1, gr_get_on);
    declare_method(c, "GUI_get_off", 1, gr_get_off);
    declare_gui_action(c, "GUI_next_on", 1, gr_next_on);
    declare_gui_action(c, "GUI_prev_on", 1, gr_prev_on);
    return 1;
}
