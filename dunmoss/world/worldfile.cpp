// World files: the loader, the writer and World's file handlers.
//
// The loader trusts nothing in the file: every word is read into a buffer of
// its own limit, numbers are checked against the range of world units
// before they are stored, and a body that runs past its limit or off the end
// of the file is fatal. File names go through the file layer, which refuses
// absolute names and names climbing out of the path's roots.
#include "dunmoss/world/worldfile.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"

int worldfile_version = WORLDFILE_VERSION;

namespace {

constexpr int HEADER_WORD_MAX = 79;
constexpr int32_t DEGREE = 182;  // angle units per degree, as the files have always used
constexpr int DECIMAL_TEXT_MAX = 63;

// Closes the file however the read ends; a fatal error in a test double
// unwinds through here.
struct OpenFile {
    FileHandle* file;
    ~OpenFile() {
        if (file != nullptr) sfclose(file);
    }
};

[[noreturn]] void bad_record(int32_t id) { stop("Error during World file read (object id = %d)", id); }

// A decimal number as the platform's scan reads it: sign, digits, point,
// exponent; at most DECIMAL_TEXT_MAX characters.
bool read_decimal(FileHandle* file, double* value) {
    int c = sfgetc(file);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = sfgetc(file);
    char text[DECIMAL_TEXT_MAX + 1];
    int length = 0;
    while (c >= 0 && std::strchr("+-.0123456789eE", c) != nullptr && c != 0) {
        if (length == DECIMAL_TEXT_MAX) return false;
        text[length++] = static_cast<char>(c);
        c = sfgetc(file);
    }
    if (c >= 0) sfungetc(c, file);
    text[length] = '\0';
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return length > 0 && end == text + length && std::isfinite(*value);
}

bool to_world_units(double metres, int32_t* out) {
    const double units = std::trunc(metres * 1024.0);
    if (!(units >= INT32_MIN && units <= INT32_MAX)) return false;
    *out = static_cast<int32_t>(units);
    return true;
}

void read_position(int32_t id, FileHandle* file, BaseData* data) {
    int32_t xyz[3] = {};
    for (int32_t& v : xyz) {
        if (worldfile_version >= 5) {
            double metres = 0;
            if (!read_decimal(file, &metres) || !to_world_units(metres, &v)) bad_record(id);
        } else {
            int metres = 0;
            if (!sfread_int(file, &metres) || !to_world_units(metres, &v)) bad_record(id);
        }
    }
    data->x = xyz[0];
    data->y = xyz[1];
    data->z = xyz[2];
}

void read_orientation(int32_t id, FileHandle* file, WorldData* data) {
    int degrees[3] = {};
    for (int& d : degrees) {
        if (!sfread_int(file, &d)) bad_record(id);
    }
    // Only the low 16 bits of an angle count; the product wraps.
    const auto angle = [](int d) { return static_cast<int32_t>(static_cast<uint32_t>(d) * DEGREE); };
    data->orientation = &data->matrix;
    matrix_set_angles(&data->matrix, Angles{angle(degrees[0]), angle(degrees[1]), angle(degrees[2])});
}

void read_shape(int32_t id, FileHandle* file, WorldData* data) {
    char name[WORLDFILE_SHAPE_NAME_MAX + 1];
    if (!sfread_word(file, name, sizeof name)) bad_record(id);
    data->shape = get_shape(name, 0);
    data->instance = nullptr;
    set_object_extents(id);
}

// The text between the first '(' and its matching ')'; empty when the file
// ends before a '('.
void read_body(int32_t id, FileHandle* file, RecordBody* body) {
    body->size = 0;
    body->position = 0;
    body->text[0] = '\0';
    int c = sfgetc(file);
    while (c >= 0 && c != '(') c = sfgetc(file);
    if (c < 0) return;
    int depth = 1;
    for (;;) {
        c = sfgetc(file);
        if (c < 0) bad_record(id);
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) break;
        if (body->size == RECORD_BODY_MAX) bad_record(id);
        body->text[body->size++] = static_cast<char>(c);
    }
    body->text[body->size] = '\0';
}

// A symbolic name: nil when there is none; a fault is fatal.
Symbol* read_symbolic_name(FileHandle* file, const char* name) {
    Symbol* symbol = nullptr;
    if (sfread_symbol(file, &symbol) && symbol != nullptr) return symbol;
    if (sfeof(file)) stop("load_objects reached EOF while reading name");
    stop("Error during load %s", name);
}

// A name bound to an id that no longer holds anything (a world set up
// afresh) makes a new object like an unbound one.
int32_t make_object(ClassRecord* object_class, Symbol* symbol) {
    if (symbol != sym_nil && symbol->value.tag == TAG_OBJECT &&
        object_record(static_cast<int32_t>(symbol->value.payload)) != nullptr) {
        const auto id = static_cast<int32_t>(symbol->value.payload);
        fill_reserved_object(id, object_class, symbol);
        return id;
    }
    const int32_t id = new_object(object_class);
    if (id == 0) stop("load_objects : new_object returned NULL\n");
    return id;
}

void read_record(FileHandle* file, const char* name, ClassRecord* object_class, List* list) {
    Symbol* symbol = read_symbolic_name(file, name);
    const int32_t id = make_object(object_class, symbol);
    if (symbol != sym_nil) symbol->value = make_object_value(id);
    if (BaseData* data = base_data(id)) data->symbolic_name = symbol;
    const intptr_t result = send2(id, world_messages.file_read, reinterpret_cast<intptr_t>(file));
    if (result != 0 && list != nullptr) list_append(result, list);
}

void read_header(FileHandle* file, const char* name, int* count) {
    char word[HEADER_WORD_MAX + 1];
    int version = 0;
    if (!sfread_token(file, word, sizeof word) || !sfread_int(file, &version)) {
        stop("load_worldfile - first line");
    }
    if (std::strcmp(word, "KVRPC") != 0) stop("load_worldfile - first token %s", word);
    if (version < 1 || version > 5) stop("load_worldfile - wrong version %d", version);
    worldfile_version = version;
    *count = -1;  // no count: the records end at "Paths"
    if (version <= 4) {
        if (!sfread_token(file, word, sizeof word) || std::strcmp(word, "Objects") != 0 ||
            !sfread_int(file, count)) {
            stop("Error during load %s", name);
        }
        if (*count < 0) *count = 0;
    }
}

std::string base_name(const char* name) {
    const char* last = name;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') last = c + 1;
    }
    return last;
}

}  // namespace

int load_worldfile(const FilePath* path, const char* name, List* list) {
    const OpenFile in{sfopen(path, name, "rb")};
    if (in.file == nullptr) stop("World file %s not found", name != nullptr ? name : "(none)");
    int count = -1;
    read_header(in.file, name, &count);
    for (int read = 0; count < 0 || read < count; ++read) {
        char class_name[WORLDFILE_CLASS_NAME_MAX + 2];  // one over the limit shows a longer name
        if (!sfread_token(in.file, class_name, sizeof class_name)) stop("failed to read classname");
        if (std::strcmp(class_name, "Paths") == 0) break;
        ClassRecord* object_class = std::strlen(class_name) > WORLDFILE_CLASS_NAME_MAX
                                        ? nullptr
                                        : class_by_name(class_name);
        if (object_class == nullptr) stop("Loader does not recognise class %s", class_name);
        read_record(in.file, name, object_class, list);
    }
    return 1;
}

intptr_t world_file_read(int32_t id, intptr_t handle, intptr_t, intptr_t, intptr_t) {
    auto* file = reinterpret_cast<FileHandle*>(handle);
    send1(id, world_messages.pre_load);
    WorldData* data = world_data(id);
    if (data == nullptr || file == nullptr) bad_record(id);
    read_position(id, file, &data->base);
    read_orientation(id, file, data);
    read_shape(id, file, data);
    RecordBody body;
    read_body(id, file, &body);
    send2(id, world_messages.fd_read, reinterpret_cast<intptr_t>(&body));
    send1(id, world_messages.post_load);
    return id;
}

intptr_t world_fd_read(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    send1(id, world_messages.attach);
    return id;
}

namespace {

// Whole degrees of a 16-bit angle taken as signed, halves away from zero.
int degrees_of(int32_t angle) {
    const auto signed_angle = static_cast<int16_t>(static_cast<uint16_t>(angle));
    const int magnitude = (std::abs(signed_angle) + DEGREE / 2) / DEGREE;
    return signed_angle < 0 ? -magnitude : magnitude;
}

}  // namespace

intptr_t world_file_write(int32_t id, intptr_t handle, intptr_t, intptr_t, intptr_t) {
    auto* file = reinterpret_cast<FileHandle*>(handle);
    const WorldData* data = world_data(id);
    if (data == nullptr) return 0;
    Angles angles{};
    angles_from_matrix(data->orientation != nullptr ? data->orientation : &data->matrix, angles);
    RecordBody body{};
    send2(id, world_messages.fd_write, reinterpret_cast<intptr_t>(&body));
    body.size = std::min(std::max(body.size, 0), RECORD_BODY_MAX);
    body.text[body.size] = '\0';
    const int ok =
        world_printf(file, "%0.2f %0.2f %0.2f ", data->base.x / 1024.0, data->base.y / 1024.0,
                     data->base.z / 1024.0) &&
        world_printf(file, "%d %d %d ", degrees_of(angles.pitch), degrees_of(angles.heading),
                     degrees_of(angles.roll)) &&
        world_printf(file, "%s ", data->shape != nullptr ? data->shape->name : "nil") &&
        world_printf(file, "( %s )\n", body.text);
    return ok ? id : 0;
}

intptr_t world_fd_write(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

int save_worldfile(const FilePath* path, const char* name, const List* list) {
    worldfile_version = WORLDFILE_VERSION;
    if (path == nullptr) path = fileio_current_path;
    if (list == nullptr) list = world_list();
    if (name == nullptr) stop("Could not open file %s for write", "(none)");
    const std::string temporary = std::string(name) + ".tmp";
    FileHandle* file = sfopen(path, temporary.c_str(), "w");
    if (file == nullptr || file->member != nullptr) stop("Could not open file %s for write", name);
    int ok = world_printf(file, "KVRPC %d\n", WORLDFILE_VERSION);
    for (const ListNode* node = list != nullptr ? list->next : nullptr; ok && node != list; node = node->next) {
        const auto id = static_cast<int32_t>(node->item);
        const ObjectRecord* record = object_record(id);
        if (record == nullptr || record->object_class == nullptr) continue;
        const BaseData* data = base_data(id);
        const Symbol* symbol = data != nullptr ? data->symbolic_name : nullptr;
        ok = world_printf(file, "%s %s\n", record->object_class->name,
                          symbol != nullptr && symbol->name != nullptr ? symbol->name : "nil") &&
             send2(id, world_messages.file_write, reinterpret_cast<intptr_t>(file)) != 0;
    }
    ok = ok && world_printf(file, "Paths 0 1\n") && !sferror(file);
    // The finished file replaces the old one in a single step, under the
    // name it already has on disk whatever the case of `name`.
    const std::string written = file->name;
    const std::string directory = written.substr(0, written.rfind('/') + 1);
    if (!sfclose(file)) ok = 0;
    const std::string target = fileio_find_on_disk(directory + base_name(name), 1);
    if (!ok || target.empty() || std::rename(written.c_str(), target.c_str()) != 0) {
        std::remove(written.c_str());
        stop("Could not write file %s", name);
    }
    return 1;
}

int world_printf(FileHandle* file, const char* format, ...) {
    if (file == nullptr) return 0;
    char small[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return 0;
    std::string text;
    if (static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else {
        text.resize(static_cast<size_t>(length) + 1);
        va_start(args, format);
        std::vsnprintf(text.data(), text.size(), format, args);
        va_end(args);
        text.resize(static_cast<size_t>(length));
    }
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        const size_t stop_at = end == std::string::npos ? text.size() : end;
        if (stop_at > start && !sfwrite_block(file, text.data() + start, 1, stop_at - start)) return 0;
        if (end == std::string::npos) break;
        if (!sfwrite_newline(file)) return 0;
        start = end + 1;
    }
    return 1;
}
