// DATA_WIDGET: its world-file keys and its state lines.
#include "sim/objects/datawidg.h"

#include "sim/objects/common.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/common/geometry.h"

// Gives a class a per-object record of mission category, armour, wreck fire and wreck shape, and
// fills it from world files and saved games. add_data_widget declares the field and its methods on
// a class; the methods then reach the record through data_widget, which looks it up by the symbol
// kept in widget_name. dw_fd_read parses the keys of a record body, while dw_save and dw_load must
// agree on one order of values. A name's index in mission_category_names is the number stored and
// saved, so reordering the table changes what existing saves mean.
const std::array<const char*, MISSION_CATEGORY_COUNT> mission_category_names = {
    "NO_CAT", "VORTAKS", "BLACKHAWKS", "CHINOOKS", "SUPPORT_AC", "GRUNITS", "TROOPS", "HELIS", "PRIMARY",
    "SECONDARY"};

namespace {

// Null until data_widget or add_data_widget first runs; class_has_widget reads through it
// unchecked, so it must be set before that call.
Symbol* widget_name = nullptr;
constexpr char INVISIBLE_WRECK[] = "invis.fsd";
constexpr int WORD_SIZE = 64;

bool next_word(RecordBody* body, char* buffer, int size) { return body_next_word(body, buffer, size); }

// A missing or unreadable number counts as 0.
int32_t next_int(RecordBody* body) {
    int32_t value = 0;
    return body_next_int(body, &value) ? value : 0;
}

// Copies at most size - 1 characters and terminates: longer names are cut.
void copy_cut(char* out, size_t size, const char* text) {
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// Matches by prefix after upper-casing, so "troops2" gives 6, the index of TROOPS. A word that
// matches no name gives 0, the same as NO_CAT.
int32_t category_of(const char* word) {
    char upper[DEAD_SHAPE_SIZE];
    copy_cut(upper, sizeof upper, word);
    for (char* c = upper; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    for (int i = 0; i < MISSION_CATEGORY_COUNT; ++i) {
        const char* name = mission_category_names[static_cast<size_t>(i)];
        if (std::strncmp(upper, name, std::strlen(name)) == 0) return i;
    }
    return 0;
}

intptr_t dw_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    DataWidget* w = data_widget(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (w == nullptr || body == nullptr) return id;
    char word[WORD_SIZE];
    w->mission_category = 0;
    w->category_given = 0;
    if (reader_find_key(body, ":Mission")) {
        w->category_given = 1;
        if (next_word(body, word, sizeof word)) w->mission_category = category_of(word);
    }
    // A shape the record already holds survives a body without this key; the invisible wreck is
    // filled in only when the name is still empty.
    if (reader_find_key(body, ":DeadShape") && next_word(body, word, sizeof word))
        copy_cut(w->dead_shape, sizeof w->dead_shape, word);
    else if (w->dead_shape[0] == '\0')
        copy_cut(w->dead_shape, sizeof w->dead_shape, INVISIBLE_WRECK);
    w->armour = reader_find_key(body, ":Armour") ? next_int(body) : 0;
    if (reader_find_key(body, ":Conflag")) {
        // The two numbers are taken in body order: ":Conflag 30 5" gives a time of 3000 and a
        // value of 5.
        w->conflag_time = saturating_scale(next_int(body), 100);  // seconds to centiseconds
        w->conflag_value = next_int(body);
    } else {
        w->conflag_time = 0;
    }
    return id;
}

intptr_t dw_save(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const DataWidget* w = data_widget(id);
    if (w == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The casts match %ld, since int32_t need not be long. The shape name is written only if the
    // numbers went out, and either failure returns 0.
    const int ok = world_printf(out, "%ld\n%ld\n%ld\n%ld\n%ld\n", long{w->mission_category},
                                long{w->category_given}, long{w->armour}, long{w->conflag_time},
                                long{w->conflag_value}) &&
                   write_quoted_line(w->dead_shape, out);
    return ok ? id : 0;
}

intptr_t dw_load(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    DataWidget* w = data_widget(id);
    if (w == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    // Must list the fields in the order dw_save prints them.
    int32_t* fields[] = {&w->mission_category, &w->category_given, &w->armour, &w->conflag_time,
                         &w->conflag_value};
    for (int32_t* field : fields) {
        int value = 0;
        sfread_int(in, &value);
        *field = value;
    }
    // Keeps a damaged or foreign save from leaving an index outside mission_category_names.
    w->mission_category = std::clamp(w->mission_category, 0, MISSION_CATEGORY_COUNT - 1);
    char name[DEAD_SHAPE_SIZE] = "";
    const int length = read_quoted(name, DEAD_SHAPE_SIZE - 1, in);
    // The numeric fields have already been replaced when this failure is reported; only dead_shape
    // keeps its old value.
    if (length < 0) return 0;
    std::memcpy(w->dead_shape, name, sizeof name);
    w->dead_shape[DEAD_SHAPE_SIZE - 1] = '\0';
    return 1;
}

intptr_t get_armour_val(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DataWidget* w = data_widget(id);
    return w != nullptr ? w->armour : 0;
}

// A class has the widget when its slot for this symbol holds an offset of 0 or more. The slot
// number is checked first because it indexes fields.
bool class_has_widget(const ClassRecord* object_class) {
    const intptr_t number = widget_name->message_number.payload;
    return object_class->fields != nullptr && number > 0 && number < OBJ_MESSAGE_SLOTS &&
           object_class->fields[number] >= 0;
}

}  // namespace

DataWidget* data_widget(int32_t id) {
    if (widget_name == nullptr) widget_name = getsym("DATA_WIDGET");
    return static_cast<DataWidget*>(get_field(id, widget_name));
}

void add_data_widget(ClassRecord* object_class, int32_t offset) {
    // Interned by every installation: a new symbol table makes new symbols.
    widget_name = getsym("DATA_WIDGET");
    getsym("dw_save");
    getsym("dw_load");
    getsym("dw_fd_read");
    if (object_class == nullptr) stop("Unable to setup widget at %s:%d: class is NULL", "Sim\\Datawidg", __LINE__);
    // A class may take the widget once. This check relies on widget_name having just been
    // refreshed above.
    if (class_has_widget(object_class))
        stop("Unique name %s already assigned in %s (check %s:%d)", "DATA_WIDGET", object_class->name,
             "Sim\\Datawidg", __LINE__);
    declare_field(object_class, "DATA_WIDGET", offset);
    declare_method(object_class, "dw_fd_read", 2, dw_fd_read);
    declare_method(object_class, "dw_save", 2, dw_save);
    declare_method(object_class, "dw_load", 2, dw_load);
    declare_method(object_class, "get_armour_val", 1, get_armour_val);
}
