// Gui_Base: the root of every GUI object but the containers. It captures a
// GUI record body, makes nested definitions, and loads and runs the action
// lists of event entries.
//
// A body is stored with a blank before each inner parenthesis, so it can be
// longer than the characters read; it is kept whole and nested copies see
// all of it. An action count larger than the body holds ends at the body's
// end rather than allocating records for actions that are not there.
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

// Turns the text of a GUI record into objects and action lists and later runs those lists.
// gb_file_read captures one record and sends it to the object as fd_read; the class's own reader
// then picks values out with the token helpers here, makes nested objects through
// GUI_internal_object and fills event entries through GUI_load_event. When an event occurs,
// gb_do_action walks the entry, resolves each target by name and sends the message. Before a send
// that comes from a file, it consults the register that declare_gui_action fills during class
// setup, so classes must be set up before lists run. A serial number for each object lets a list
// notice that an id has passed to another object.
ClassRecord* class_gui_base = nullptr;

// The position is the event number, so the order has to follow the enum: ":Timeout" stands at 16,
// the value of GUI_EV_TIMEOUT. Position 0 is the pointer move, which has no key.
const char* const gui_event_keys[GUI_EVENT_KEY_COUNT + 1] = {
    "",
    ":MLButtonUp", ":MLButtonDown", ":MLButtonDown_Repeat", ":MLButtonDblClk",
    ":MRButtonUp", ":MRButtonDown", ":MRButtonDown_Repeat", ":MRButtonDblClk",
    ":MMButtonUp", ":MMButtonDown", ":MMButtonDown_Repeat", ":MMButtonDblClk",
    ":MLButtonClk", ":MRButtonClk", ":MMButtonClk", ":Timeout", ":Enter", ":Exit",
    ":Sound_end", ":Focus", ":UnFocus", ":Message", ":Enable", ":Disable", ":Load",
};

GuiBaseData* gui_base_data(int32_t id) { return instance_as<GuiBaseData>(id); }

// Meant for error texts: an object without data, without a name or with the nil name still gives a
// printable string. The text belongs to the symbol and is not to be freed.
const char* gui_object_name(int32_t id) {
    const BaseData* data = base_data(id);
    if (data == nullptr || data->symbolic_name == nullptr || data->symbolic_name == sym_nil ||
        data->symbolic_name->name == nullptr) {
        return "Nothing";
    }
    return data->symbolic_name->name;
}

// A name bound to something other than an object counts as unbound. The id is returned as stored,
// without a check that an object still lives there.
int32_t gui_named_object(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    const Symbol* symbol = getsym(name);
    if (symbol->value.tag != TAG_OBJECT) return 0;
    return static_cast<int32_t>(symbol->value.payload);
}

// The buffer is as large as the whole body, so a token is not cut short.
int gui_read_token(RecordBody* body, std::string* token) {
    char text[RECORD_BODY_CAPACITY + 1];
    const int more = reader_read_token(body, text, sizeof text);
    token->assign(text);
    return more;
}

int32_t gui_read_object_name(RecordBody* body, std::string* name) {
    gui_read_token(body, name);
    return gui_named_object(name->c_str());
}

// Reads x, y, width and height in that order and tests each before going on, so the error shows
// the first value out of range. The limits themselves pass: 32767 and -32767 are accepted, 32768
// is not.
void gui_read_area(RecordBody* body, GuiRect* area, int32_t owner, const char* key) {
    for (int32_t* value : {&area->x, &area->y, &area->width, &area->height}) {
        reader_read_int(body, value);
        if (*value > GUI_COORD_MAX || *value < -GUI_COORD_MAX) {
            stop_titled("GUI error", "%s has a value beyond %d in '%s': %d", gui_object_name(owner), GUI_COORD_MAX, key,
                        *value);
        }
    }
}

namespace {

// Handlers declared as actions, by message name, and the names alone.
std::set<std::pair<std::string, Handler>>& action_handlers() {
    // Created on first use and not destroyed, so class setup can fill it at any time without
    // regard to the order of static objects. The handler is part of the key because two classes
    // may declare the same message name, one as an action and one as a plain method.
    static auto* marked = new std::set<std::pair<std::string, Handler>>;
    return *marked;
}
std::set<std::string>& action_names() {
    static auto* names = new std::set<std::string>;
    return *names;
}

// Looks up what the object's class would run for the message. A missing object or class, or a
// message number outside the handler table, gives null, the same as an empty slot.
Handler handler_for(int32_t id, const Symbol* message) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || record->object_class == nullptr || message == nullptr) return nullptr;
    const intptr_t number = message->message_number.payload;
    if (number <= 0 || number >= OBJ_MESSAGE_SLOTS) return nullptr;
    return record->object_class->handlers[number];
}

}  // namespace

void declare_gui_action(ClassRecord* object_class, const char* name, int arity, Handler handler) {
    declare_method(object_class, name, arity, handler);
    if (name == nullptr || handler == nullptr) return;
    action_handlers().emplace(name, handler);
    action_names().insert(name);
}

// GUI_on sent to a group passes, because that name and handler were declared together as an
// action. GUI_move sent to a graphic finds a handler that was declared only as a method and is
// refused.
int gui_action_allowed(int32_t id, const Symbol* message) {
    if (message == nullptr || message->name == nullptr) return 0;
    const Handler handler = handler_for(id, message);
    if (handler == nullptr) return action_names().count(message->name) != 0 ? 1 : 0;
    return action_handlers().count({message->name, handler}) != 0 ? 1 : 0;
}

// Comes out sorted and without duplicates, as the names are kept in a set.
std::vector<std::string> gui_action_names() { return {action_names().begin(), action_names().end()}; }

EventEntry* find_event_entry(List** slot, int32_t number) {
    if (slot == nullptr || *slot == nullptr) return nullptr;
    for (ListNode* n = (*slot)->next; n != *slot; n = n->next) {
        auto* entry = reinterpret_cast<EventEntry*>(n->item);
        if (entry->number == number) return entry;
    }
    return nullptr;
}

// Keeps one entry for each number, so reading the same key again adds actions to the entry already
// there. A new entry has no action list yet; the first action makes it.
EventEntry* add_unique_id(List** slot, int32_t number) {
    if (slot == nullptr) return nullptr;
    if (*slot == nullptr) *slot = list_new();
    if (EventEntry* found = find_event_entry(slot, number)) return found;
    auto* entry = new EventEntry{number, nullptr};
    list_prepend(reinterpret_cast<ListItem>(entry), *slot);
    return entry;
}

// An event the owner has no entry for is quietly ignored. The entry is sent as a message, so the
// owner's class may handle it in its own way.
void gui_run_event(int32_t owner, List** slot, int32_t number) {
    EventEntry* entry = find_event_entry(slot, number);
    if (entry != nullptr) send2(owner, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(entry));
}

namespace {

// Raised before each use, so the first object gets 1 and a remembered serial of 0 can stand for
// "none".
uint32_t serial_counter = 0;

// The serial is given here and not in reset, so an object that is reset remains the same one to
// the action lists that point at it.
intptr_t gb_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_base, id);
    GuiBaseData* data = gui_base_data(id);
    if (data == nullptr) return 0;
    data->serial = ++serial_counter;
    return id;
}

// The whole flag word is replaced: focus, graying and every other flag are dropped and only the
// enabled one is set. The manager has to be given again afterwards.
intptr_t gb_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_base, id);
    GuiBaseData* data = gui_base_data(id);
    if (data == nullptr) return 0;
    data->manager = 0;
    data->gui_flags = GUI_ENABLED;
    return id;
}

// Unbinds the name first, so lookups by name stop finding the object, and then has the manager
// detach it. The manager is skipped when none was set.
intptr_t gb_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GuiBaseData* data = gui_base_data(id);
    if (data == nullptr) return 0;
    Symbol* name = data->base.symbolic_name;
    if (name != nullptr && name != sym_nil) name->value = make_symbol_value(sym_nil);
    if (data->manager != 0) send2(data->manager, gui_msg.dbdetach, id);
    return id;
}

// The text between the record's parentheses: inner parentheses get a blank
// before them, line ends become blanks, the closing one a single blank.
intptr_t gb_file_read(int32_t id, intptr_t handle, intptr_t, intptr_t, intptr_t) {
    auto* file = reinterpret_cast<FileHandle*>(handle);
    RecordBody body{};
    // A null file, or one that ends before any opening parenthesis, leaves the body empty, and
    // fd_read is still sent with it.
    int c = file != nullptr ? sfgetc(file) : -1;
    while (c >= 0 && c != '(') c = sfgetc(file);
    if (c >= 0) {
        // Depth 1 is the record's own parenthesis. The text "(a (b) c)" is stored as "a  (b ) c ",
        // where the extra blanks make each inner parenthesis start a token of its own.
        int depth = 1;
        int count = 0;
        for (;;) {
            c = sfgetc(file);
            // The count is of characters read, not stored. The closing parenthesis may be one past
            // the maximum, while any other character there is an error, and so is the end of the
            // file inside a record.
            if (c < 0 || ++count > RECORD_BODY_MAX + 1) {
                stop_titled("GUI error", "Error during gui file read (object id = %d)", id);
            }
            if (c == ')' && depth == 1) {
                body.text[body.size++] = ' ';
                break;
            }
            if (count > RECORD_BODY_MAX) {
                stop_titled("GUI error", "Error during gui file read (object id = %d)", id);
            }
            if (c == '(' || c == ')') {
                depth += c == '(' ? 1 : -1;
                body.text[body.size++] = ' ';
                body.text[body.size++] = static_cast<char>(c);
            } else {
                body.text[body.size++] = c == '\r' || c == '\n' ? ' ' : static_cast<char>(c);
            }
        }
    }
    body.text[body.size] = '\0';
    // The body is a local variable, so the fd_read handlers must take copies of what they want to
    // keep.
    send2(id, gui_msg.fd_read, reinterpret_cast<intptr_t>(&body));
    return id;
}

// Writes a bare NIL in place of any state, so nothing of the object is kept in the saved file.
intptr_t gb_save_state(int32_t, intptr_t file, intptr_t, intptr_t, intptr_t) {
    return sfwrite_string(reinterpret_cast<FileHandle*>(file), "NIL ", 4);
}

// From here on nested objects are attached to this manager as they are read, and gb_kill detaches
// from it.
intptr_t gb_gui_manager(int32_t id, intptr_t manager, intptr_t, intptr_t, intptr_t) {
    GuiBaseData* data = gui_base_data(id);
    if (data == nullptr) return 0;
    data->manager = static_cast<int32_t>(manager);
    return id;
}

// The body of the next parenthesised group from the reader's position, both
// outer parentheses left out.
void copy_nested_body(const RecordBody* outer, RecordBody* copy) {
    // With " (x (y) z)" ahead of the reader the copy holds "x (y) z": only the outermost pair is
    // dropped. If no group follows, the copy is empty. The outer reader's position does not move.
    copy->size = 0;
    copy->position = 0;
    int32_t at = outer->position;
    while (at < outer->size && outer->text[at] != '(') ++at;
    int depth = 0;
    for (; at < outer->size; ++at) {
        const char c = outer->text[at];
        if (c == '(' && depth++ == 0) continue;
        if (c == ')' && --depth == 0) break;
        if (copy->size < RECORD_BODY_CAPACITY) copy->text[copy->size++] = c;
    }
    copy->text[copy->size] = '\0';
}

// Reads either a definition or a reference. When the first token is a class name, as in "Group g1
// ( :max 2 )", a name and a body follow and the object is made. Any other token, such as "g1"
// alone, has to be the name of an object that exists. The answer is the object's id in both cases.
intptr_t gb_internal_object(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_base, id, reader);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (body == nullptr) return 0;
    std::string token;
    gui_read_token(body, &token);
    int32_t result = 0;
    ClassRecord* nested_class = token.empty() ? nullptr : class_by_name(token.c_str());
    if (nested_class != nullptr) {
        std::string name;
        gui_read_token(body, &name);
        if (name.empty()) stop("sregion fd_read reached EOF while reading name");
        Symbol* symbol = getsym(name.c_str());
        // A name bound to an id that holds nothing any more (objects set up
        // afresh) makes a new object like an unbound one. A name bound to a
        // live object of this class is the same definition read again (a
        // page's widgets reloaded on entry while the pictures they named
        // live on): that object stands as it is (attached when it was
        // made), and the copy of its body is skipped.
        const int32_t bound = symbol != sym_nil && symbol->value.tag == TAG_OBJECT
                                  ? static_cast<int32_t>(symbol->value.payload)
                                  : 0;
        const ObjectRecord* record = bound != 0 ? object_record(bound) : nullptr;
        if (record != nullptr && record->object_class == nested_class && record->instance != nullptr) {
            RecordBody skipped;
            copy_nested_body(body, &skipped);
            return bound;
        }
        // The name already has an id with a record behind it, so the object is built in that place
        // and whatever refers to the id finds it there.
        if (record != nullptr) {
            result = bound;
            fill_reserved_object(result, nested_class, symbol);
        } else {
            result = new_object(nested_class);
            if (result == 0) stop("gui_base internal_object : new_object returned NULL\n");
        }
        // The name is bound before the body is read, so the body, the definitions nested in it and
        // any error text can already refer to the object by name. An object defined under the nil
        // name stays unbound.
        if (symbol != sym_nil) {
            symbol->value = make_object_value(result);
            if (BaseData* data = base_data(result)) data->symbolic_name = symbol;
        }
        // The new object reads from its own copy, so its search for keys ends where its group ends
        // and cannot run on into the text of the outer object.
        RecordBody copy;
        copy_nested_body(body, &copy);
        send2(result, gui_msg.fd_read, reinterpret_cast<intptr_t>(&copy));
    } else {
        result = gui_named_object(token.c_str());
        // An empty token ends up here too, since an empty name finds no object.
        if (result == 0) {
            stop_titled("GUI error", "Graphic object '%s' for sregion %s unknown", token.c_str(),
                        gui_object_name(id));
        }
    }
    // Applies to new and to merely named objects alike. An object that has no manager yet attaches
    // nothing.
    const GuiBaseData* data = gui_base_data(id);
    if (data != nullptr && data->manager != 0) send2(data->manager, gui_msg.dbattach, result);
    return result;
}

// Walks up the class's parents. The answer decides whether the instance data may be read as
// GuiBaseData, as other objects have no serial there.
bool is_gui_object(const ObjectRecord* record) {
    for (const ClassRecord* c = record->object_class; c != nullptr; c = c->parent) {
        if (c == class_gui_base) return true;
    }
    return false;
}

// A GUI object is remembered by class and serial, any other by class and symbol. The field that
// does not apply is set to 0 or null.
void remember_target(GuiAction* action) {
    const ObjectRecord* record = object_record(action->target);
    action->target_class = record != nullptr ? record->object_class : nullptr;
    const bool gui = record != nullptr && is_gui_object(record);
    const GuiBaseData* data = gui ? gui_base_data(action->target) : nullptr;
    action->target_serial = data != nullptr ? data->serial : 0;
    const BaseData* base = gui ? nullptr : base_data(action->target);
    action->target_symbol = base != nullptr ? base->symbolic_name : nullptr;
}

// Whether the id still holds the object the action was resolved to.
bool target_is_current(const GuiAction* action) {
    // The class is compared first, so an id reused for another kind of object is rejected before
    // its data is read. Where an object has no base data, the matching class is enough.
    const ObjectRecord* record = object_record(action->target);
    if (record == nullptr || record->object_class != action->target_class) return false;
    if (is_gui_object(record)) {
        const GuiBaseData* data = gui_base_data(action->target);
        return data != nullptr && data->serial == action->target_serial;
    }
    const BaseData* base = base_data(action->target);
    return base == nullptr || base->symbolic_name == action->target_symbol;
}

// The text is a count and then, for each action, the number of arguments, the message, the target
// and the arguments. "1 1 GUI_max_on volume 2" is one action that sends GUI_max_on with 2 to the
// object named volume. New actions go behind those the entry already has.
intptr_t gb_load_event(int32_t id, intptr_t reader, intptr_t entry_arg, intptr_t, intptr_t) {
    auto* body = reinterpret_cast<RecordBody*>(reader);
    auto* entry = reinterpret_cast<EventEntry*>(entry_arg);
    if (object_data(id) == nullptr || body == nullptr || entry == nullptr) return 0;
    if (entry->actions == nullptr) entry->actions = list_new();
    int32_t count = 0;
    // Without a usable count the entry keeps an empty list, which later runs as no actions at all.
    if (!reader_read_int(body, &count) || count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t arg_count = 0;
        std::string message;
        std::string target;
        // The list ends with the body, whatever the count said.
        if (!reader_read_int(body, &arg_count) || !gui_read_token(body, &message)) break;
        const int more = gui_read_token(body, &target);
        if (target.empty()) break;
        auto* action = new (std::nothrow) GuiAction{};
        if (action == nullptr) stop("SERIOUS ERROR : allocating memory for event_data_st");
        // The record has room for three arguments. A number outside 0 to 3 is taken as none.
        if (arg_count < 0 || arg_count > 3) arg_count = 0;
        action->arg_count = arg_count;
        action->message = getsym(message.c_str());
        action->target_name = target;
        action->active = 1;
        // The target may be defined later in the files. It then stays 0 here and is looked up when
        // the list first runs.
        action->target = gui_named_object(target.c_str());
        if (action->target != 0) remember_target(action);
        // When the target was the last token of the body there is nothing left to read, and the
        // arguments keep the zeros the record was created with.
        for (int32_t a = 0; a < arg_count && more; ++a) {
            int32_t value = 0;
            reader_read_int(body, &value);
            // The marker is replaced now, while the reading object is known: an object with id 120
            // that reads -6666 stores 120.
            action->args[a] = value == GUI_OWNER_ID_ARGUMENT ? id : value;
        }
        list_append(reinterpret_cast<ListItem>(action), entry->actions);
    }
    return 1;
}

// Action lists may send messages whose handlers run further lists; a GUI
// file whose lists call each other in a ring would otherwise recurse until
// the stack is gone.
constexpr int GUI_ACTION_DEPTH_LIMIT = 200;
// Counts the lists running inside one another across all objects, not for each object alone.
int gui_action_depth = 0;

// Lowers the count however the function that holds it is left.
struct ActionDepth {
    ActionDepth() { ++gui_action_depth; }
    ~ActionDepth() { --gui_action_depth; }
};

// A disabled or inactive owner runs nothing and answers 0. Otherwise the actions are sent in the
// order they were added, and the answer is 1 even if some were skipped.
intptr_t gb_do_action(int32_t id, intptr_t entry_arg, intptr_t, intptr_t, intptr_t) {
    auto* entry = reinterpret_cast<EventEntry*>(entry_arg);
    const GuiBaseData* data = gui_base_data(id);
    if (data == nullptr || entry == nullptr || entry->actions == nullptr) return 0;
    if ((data->gui_flags & GUI_ENABLED) == 0 || (data->gui_flags & GUI_INACTIVE) != 0) return 0;
    // Tested before this list is counted, so 200 lists may be nested and the next one stops with
    // an error.
    if (gui_action_depth >= GUI_ACTION_DEPTH_LIMIT) {
        stop_titled("GUI error", "Action lists call each other without end (in %s)", gui_object_name(id));
    }
    const ActionDepth depth;
    for (ListNode* n = entry->actions->next; n != entry->actions; n = n->next) {
        auto* action = reinterpret_cast<GuiAction*>(n->item);
        if (action->active == 0) continue;
        // An action added by code has no name. It is sent to the id it was given, without a new
        // lookup and without the check against declared actions.
        const bool from_file = !action->target_name.empty();
        if (action->target == 0) {
            action->target = gui_named_object(action->target_name.c_str());
            // A name that has not been found even once is treated as a mistake in the GUI file and
            // stops the program.
            if (action->target == 0) {
                stop_titled("GUI error", "No '%s' object exists in call from %s",
                            action->target_name.c_str(), gui_object_name(id));
            }
            remember_target(action);
        } else if (from_file && !target_is_current(action)) {
            // The object it was resolved to is gone: whatever holds the
            // name now, if anything, and never whatever got the old id.
            const int32_t now = gui_named_object(action->target_name.c_str());
            // Here the target did exist earlier and has since gone, so the action is passed over
            // quietly and tried again on the next run.
            if (now == 0) continue;
            action->target = now;
            remember_target(action);
        }
        // Covers ids that hold no object, such as the target of an action added by code after that
        // object was removed.
        if (object_record(action->target) == nullptr) continue;
        // Checked at each run and not at loading, because the handler depends on the class of the
        // object that holds the name at this moment.
        if (from_file && !gui_action_allowed(action->target, action->message)) {
            stop_titled("GUI error", "%s cannot be sent '%s' from an action list (in %s)",
                        gui_object_name(action->target), action->message->name, gui_object_name(id));
        }
        const int32_t* a = action->args;
        switch (action->arg_count) {
            case 0: send1(action->target, action->message); break;
            case 1: send2(action->target, action->message, a[0]); break;
            case 2: send3(action->target, action->message, a[0], a[1]); break;
            case 3: send4(action->target, action->message, a[0], a[1], a[2]); break;
            default: break;
        }
    }
    return 1;
}

// Frees the actions and their list but not the entry, which may be part of an object's own data,
// as the finished event of a graphic is. The cleared pointer makes a second call harmless and lets
// the entry be filled again.
intptr_t gb_remove_event(int32_t, intptr_t entry_arg, intptr_t, intptr_t, intptr_t) {
    auto* entry = reinterpret_cast<EventEntry*>(entry_arg);
    if (entry == nullptr || entry->actions == nullptr) return 0;
    for (ListNode* n = entry->actions->next; n != entry->actions; n = n->next) {
        delete reinterpret_cast<GuiAction*>(n->item);
    }
    list_free(entry->actions);
    entry->actions = nullptr;
    return 1;
}

// Adds an action without arguments and without a name. A target of 0 is stored as inactive, so
// gb_do_action passes over it before it would try to look up the empty name.
intptr_t gb_add_action(int32_t, intptr_t entry_arg, intptr_t target, intptr_t message, intptr_t) {
    auto* entry = reinterpret_cast<EventEntry*>(entry_arg);
    if (entry == nullptr) return 0;
    if (entry->actions == nullptr) entry->actions = list_new();
    auto* action = new GuiAction{};
    action->message = reinterpret_cast<Symbol*>(message);
    action->target = static_cast<int32_t>(target);
    action->active = target != 0 ? 1 : 0;
    list_append(reinterpret_cast<ListItem>(action), entry->actions);
    return 1;
}

}  // namespace

// Gives code outside this file's unnamed namespace access to the handler.
intptr_t gui_save_state_nil(int32_t id, intptr_t file, intptr_t a, intptr_t b, intptr_t c) {
    return gb_save_state(id, file, a, b, c);
}

// class_base must exist first, as it is the parent. The handlers here are declared as plain
// methods, so an action list read from a file is refused when it tries to send GUI_add_action or
// kill to an object that uses them.
void setup_gui_base_class() {
    class_gui_base = create_class(sizeof(ClassRecord), "Gui_Base", sizeof(GuiBaseData), class_base);
    ClassRecord* c = class_gui_base;
    declare_method(c, "create", 1, gb_create);
    declare_method(c, "reset", 1, gb_reset);
    declare_method(c, "remove", 1, recycling_remove);
    declare_method(c, "kill", 1, gb_kill);
    declare_method(c, "file_read", 2, gb_file_read);
    declare_method(c, "save_state", 2, gb_save_state);
    declare_method(c, "GUI_manager", 2, gb_gui_manager);
    declare_method(c, "GUI_internal_object", 2, gb_internal_object);
    declare_method(c, "GUI_load_event", 3, gb_load_event);
    declare_method(c, "GUI_do_action", 2, gb_do_action);
    declare_method(c, "GUI_remove_event", 2, gb_remove_event);
    declare_method(c, "GUI_add_action", 4, gb_add_action);
}
