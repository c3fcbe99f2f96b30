// Base: the root class of every object. Its instance data starts every
// object's: position, symbolic name and flags.
//
// print_name takes the buffer's size as well as the buffer, so a long name
// is cut to fit rather than written past the caller's buffer.
#include <algorithm>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"

// Gives each object its instance memory, takes it away again, and writes and reads the name,
// position and flags of a saved object. Create allocates one zeroed block as large as the object's
// own class asks for, so a subclass's data lives in the same block; destroy unbinds the name and
// frees it, and remove empties the table entry. The handlers are reached through sends once
// make_base_class has declared them. Classes made with Base as parent start with a copy of those
// handlers.
ClassRecord* class_base = nullptr;

namespace {

size_t instance_bytes(const ObjectRecord* record) {
    return static_cast<size_t>(record->object_class->instance_size);
}

// An object that already has instance data keeps it, so a second create neither clears nor leaks
// the block.
intptr_t base_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ObjectRecord* record = object_record(id);
    if (record == nullptr || record->object_class == nullptr) return 0;
    if (record->instance == nullptr) record->instance = block_alloc_zeroed(instance_bytes(record));
    return 1;
}

// The object's name is let go with it, so that a world naming it again
// can be loaded once the object is gone.
void release_name(int32_t id) {
    const BaseData* data = base_data(id);
    if (data == nullptr || data->symbolic_name == nullptr) return;
    TaggedValue& value = data->symbolic_name->value;
    // Unbinds only while the symbol still points at this object. If objects 5 and 9 both loaded
    // the same name, its value is 9, and destroying 5 leaves it alone.
    if (value.tag == TAG_OBJECT && value.payload == id) value = make_symbol_value(sym_nil);
}

intptr_t base_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ObjectRecord* record = object_record(id);
    if (record == nullptr || record->instance == nullptr || record->object_class == nullptr) return 0;
    // Must come before the free, because the symbol pointer is read from the instance block.
    release_name(id);
    block_free(record->instance, instance_bytes(record));
    record->instance = nullptr;
    return 1;
}

// The id does not return to the free chain here, so it is not handed out again straight away;
// recycling_remove is the variant that returns it.
intptr_t base_remove(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    clear_object_entry(id);
    return 1;
}

const char* name_text(const Symbol* symbol) {
    return symbol != nullptr && symbol->name != nullptr ? symbol->name : "nil";
}

intptr_t base_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const BaseData* data = base_data(id);
    if (data == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The first failed write ends the chain. Flags go out as a signed number, so 0x80000000 is
    // written as -2147483648 and the cast in base_load_state restores the same bits.
    const int ok = world_printf(out, "%s %s\n", object_record(id)->object_class->name,
                                name_text(data->symbolic_name)) &&
                   world_printf(out, "%ld %ld %ld\n", long{data->x}, long{data->y}, long{data->z}) &&
                   world_printf(out, "%ld\n", long{static_cast<int32_t>(data->flags)});
    return ok ? id : 0;
}

// The stream stands after the class name, which the caller has read.
intptr_t base_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    BaseData* data = base_data(id);
    if (data == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    char name[SFREAD_SYMBOL_MAX + 1];
    if (!sfread_token(in, name, sizeof name)) return 0;
    Symbol* symbol = getsym(name);
    data->symbolic_name = symbol;
    // A name already bound to another object now points at this one. The binding is made before
    // the numbers are read and stays if they fail, until destroy releases it.
    if (symbol != sym_nil) symbol->value = make_object_value(id);
    // Read into locals first, so a short or malformed line leaves position and flags as they were.
    int x = 0, y = 0, z = 0, flags = 0;
    if (!sfread_int(in, &x) || !sfread_int(in, &y) || !sfread_int(in, &z) || !sfread_int(in, &flags)) {
        return 0;
    }
    data->x = x;
    data->y = y;
    data->z = z;
    data->flags = static_cast<uint32_t>(flags);
    return id;
}

intptr_t base_print_name(int32_t id, intptr_t buffer, intptr_t size, intptr_t, intptr_t) {
    const BaseData* data = base_data(id);
    auto* out = reinterpret_cast<char*>(buffer);
    if (data == nullptr || data->symbolic_name == nullptr || out == nullptr || size <= 0) return 0;
    const char* name = name_text(data->symbolic_name);
    // The size includes the terminator: a size of 4 turns "door" into "doo".
    const size_t length = std::min(std::strlen(name), static_cast<size_t>(size - 1));
    std::memcpy(out, name, length);
    out[length] = '\0';
    return id;
}

}  // namespace

intptr_t recycling_remove(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    recycle_object_id(id);
    return 1;
}

BaseData* base_data(int32_t id) { return instance_as<BaseData>(id); }

void make_base_class() {
    class_base = create_class(sizeof(ClassRecord), "Base", sizeof(BaseData), nullptr);
    // The arity counts the object id itself, so create takes 1 and save_state, with its file,
    // takes 2. These declarations must precede the making of any subclass, which copies the
    // handlers as they stand at that moment.
    declare_method(class_base, "create", 1, base_create);
    declare_method(class_base, "destroy", 1, base_destroy);
    declare_method(class_base, "remove", 1, base_remove);
    declare_method(class_base, "save_state", 2, base_save_state);
    declare_method(class_base, "load_state", 2, base_load_state);
    declare_method(class_base, "print_name", 3, base_print_name);
}
