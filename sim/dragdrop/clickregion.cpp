// clickregion: a region whose left click sends the message named by
// ":event" to the object named by ":object", with the click position.
#include <set>

#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/dragdrop/dragdrop_local.h"

// Turns a left click on a screen region into a message to a named GUI object. The reader stores
// the object and event names in the instance, and the event handler looks both up at click time,
// checks that the target accepts a click record and sends it through the region's manager. Classes
// opt in with declare_click_handler, whose registrations click_message_allowed consults.
ClassRecord* class_clickregion = nullptr;

namespace {

// The handlers that take a click record.
std::set<Handler>& click_handlers() {
    // Created on first use, so classes can register in any start-up order, and never deleted, so
    // it stays valid during shutdown.
    static auto* handlers = new std::set<Handler>;
    return *handlers;
}

ClickRegionData* click_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // Accepts exactly this class: an instance of a derived class gives null as well.
    if (record == nullptr || class_clickregion == nullptr || record->object_class != class_clickregion) return nullptr;
    return instance_as<ClickRegionData>(id);
}

// A missing key keeps the name already held. The old string is freed before being replaced, so
// reading twice does not leak.
void read_name(RecordBody* body, const char* key, std::string** slot) {
    if (!reader_find_key(body, key)) return;
    std::string name;
    gui_read_token(body, &name);
    delete *slot;
    *slot = new std::string(name);
}

intptr_t cr_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    ClickRegionData* c = click_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (c == nullptr || body == nullptr) return 0;
    read_name(body, ":object", &c->object_name);
    read_name(body, ":event", &c->event_name);
    return id;
}

intptr_t cr_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The names belong to the instance and have to go before the parent's destroy.
    if (ClickRegionData* c = click_data(id)) {
        delete c->object_name;
        delete c->event_name;
        c->object_name = c->event_name = nullptr;
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t cr_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, event_arg);
    const ClickRegionData* c = click_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    // The parent handles the event first, and a click goes on only if it answered with this
    // region's id.
    if (result != id || c == nullptr || e == nullptr || e->number != GUI_EV_LBUTTON_CLK) return result;
    const int32_t manager = c->region.gui.manager;
    if (manager == 0) return result;
    const std::string object = c->object_name != nullptr ? *c->object_name : std::string();
    const std::string event = c->event_name != nullptr ? *c->event_name : std::string();
    Symbol* message = getsym(event.c_str());
    const int32_t target = gui_named_object(object.c_str());
    // An unbound name goes on to the manager, which stops with its message.
    if (target != 0 && click_message_allowed(target, message) == 0) {
        debug_trace("WARNING", "clickregion %s: %s takes no click record", gui_object_name(id), event.c_str());
        return result;
    }
    // The record lives on the stack, so a receiver must copy what it wants to keep.
    ClickRecord record{e->x, e->y, 0, 0};
    send4(manager, dragdrop_msg.GUI_send2, reinterpret_cast<intptr_t>(object.c_str()),
          reinterpret_cast<intptr_t>(message), reinterpret_cast<intptr_t>(&record));
    return result;
}

}  // namespace

void declare_click_handler(ClassRecord* object_class, const char* name, Handler handler) {
    declare_method(object_class, name, 2, handler);
    click_handlers().insert(handler);
}

// Looks at the handler the target's class really has for the message. An override that was not
// registered itself is not covered by its parent's registration and must pass gui_action_allowed.
int click_message_allowed(int32_t id, const Symbol* message) {
    const ObjectRecord* record = object_record(id);
    if (message == nullptr || record == nullptr || record->object_class == nullptr) return 0;
    const intptr_t number = message->message_number.payload;
    if (number > 0 && number < OBJ_MESSAGE_SLOTS) {
        const Handler handler = record->object_class->handlers[number];
        if (handler != nullptr && click_handlers().count(handler) != 0) return 1;
    }
    return gui_action_allowed(id, message);
}

int init_clickregion_class() {
    // Interned first, because cr_handle_event sends with dragdrop_msg.GUI_send2.
    intern_dragdrop_messages();
    class_clickregion = create_class(sizeof(ClassRecord), "clickregion", sizeof(ClickRegionData), class_sregion);
    declare_method(class_clickregion, "GUI_handle_event", 2, cr_handle_event);
    declare_method(class_clickregion, "fd_read", 2, cr_fd_read);
    declare_method(class_clickregion, "destroy", 1, cr_destroy);
    return 1;
}
