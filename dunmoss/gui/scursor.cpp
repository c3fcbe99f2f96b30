// sCursor: a mouse-pointer picture with a hot spot; one with ":default"
// becomes the Mouse's default pointer. Its picture loads at once and stays.
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/world/worldfile.h"

// Adds a hot spot and a default mark to a region picture. cu_fd_read takes both from the record,
// and cu_manager acts on the mark when a manager is assigned, so the record has to be read before
// that. Others ask for the hot spot through cu_get_hot_area.
ClassRecord* class_scursor = nullptr;

namespace {

CursorData* cursor_data(int32_t id) { return instance_as<CursorData>(id); }

intptr_t cu_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    CursorData* c = cursor_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (c == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":hotx")) reader_read_int(body, &c->hot_x);
    if (reader_find_key(body, ":hoty")) reader_read_int(body, &c->hot_y);
    // Written in both cases, so reading a record without the key also clears an earlier mark.
    c->is_default = reader_find_key(body, ":default") ? 1 : 0;
    send2(id, gui_msg.GUI_graphic_load, id);
    return id;
}

intptr_t cu_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    CursorData* c = cursor_data(id);
    if (c == nullptr) return 0;
    c->hot_x = c->hot_y = c->hot_w = c->hot_h = 0;
    return id;
}

// Serves both destroy and kill, since the call up the class chain names no message.
intptr_t cu_pass(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return class_chain_send1(class_sregion, id); }

intptr_t cu_manager(int32_t id, intptr_t manager, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, manager);
    const CursorData* c = cursor_data(id);
    // A manager of 0 still reaches the base class above but has no mouse to ask. The pointer is
    // left alone too when the manager answers that it has no mouse.
    if (c != nullptr && manager != 0 && c->is_default != 0) {
        const auto mouse = static_cast<int32_t>(send1(static_cast<int32_t>(manager), gui_msg.GUI_get_mouse));
        if (mouse != 0) send2(mouse, widget_msg.GUI_set_def_cursor, id);
    }
    return result;
}

// The caller provides room for four integers: x, y, width and height. The size is given as 0,
// whatever hot_w and hot_h hold.
intptr_t cu_get_hot_area(int32_t id, intptr_t out, intptr_t, intptr_t, intptr_t) {
    const CursorData* c = cursor_data(id);
    if (c == nullptr || out == 0) return 0;
    auto* hot = reinterpret_cast<int32_t*>(out);
    hot[0] = c->hot_x;
    hot[1] = c->hot_y;
    hot[2] = hot[3] = 0;
    return id;
}

}  // namespace

int init_sCursor_class() {
    class_scursor = create_class(sizeof(ClassRecord), "sCursor", sizeof(CursorData), class_sregion);
    ClassRecord* c = class_scursor;
    declare_method(c, "fd_read", 2, cu_fd_read);
    declare_method(c, "reset", 1, cu_reset);
    declare_method(c, "destroy", 1, cu_pass);
    declare_method(c, "kill", 1, cu_pass);
    declare_method(c, "GUI_manager", 2, cu_manager);
    declare_method(c, "GUI_get_hot_area", 2, cu_get_hot_area);
    return 1;
}
