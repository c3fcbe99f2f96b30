// Ground data entries: one enemy Cultural per entry of instant action's
// "CULTURALS" list. Each keyword is a quoted string followed by its values.
#include <algorithm>
#include <cstring>
#include <limits>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/world.h"
#include "sim/ai/threat.h"
#include "sim/objects/common.h"
#include "sim/scenery/animcult_local.h"
#include "sim/terrain/ground_shapes.h"

namespace {

// Builds one object straight from the text stream. The reader walks a fixed keyword order, and a
// keyword or required value that is missing or unreadable ends in stop, so no half-filled object
// is handed back. Only the trailing "Type" is optional; its reader puts the file position back
// when it meets another word. The object is attached and entered in its ground block after all its
// fields are set.
constexpr int KEYWORD_SIZE = 64;
constexpr int32_t HEADING_PER_DEGREE = 182;
constexpr int32_t UNITS_PER_METRE = 1024;
constexpr int32_t CS_PER_SECOND = 100;
constexpr int32_t ENEMY_SIDE = 1;

const char* file_name(FileHandle* file) { return file->name.empty() ? "(archive member)" : file->name.c_str(); }

[[noreturn]] void missing(const char* keyword, FileHandle* file) {
    stop("Didnt find keyword %s in %s", keyword, file_name(file));
}

void expect(FileHandle* file, const char* keyword) {
    char word[KEYWORD_SIZE];
    if (!sfread_string(file, word, sizeof word) || std::strcmp(word, keyword) != 0) missing(keyword, file);
}

int32_t read_int(FileHandle* file, const char* keyword) {
    int value = 0;
    if (!sfread_int(file, &value)) missing(keyword, file);
    return value;
}

// Metres to world units; a value beyond the world's reach is no position.
int32_t read_metres(FileHandle* file) {
    // Multiplied in 64 bits so the range test sees the true product: 2097151 m still fits, while
    // 2097152 m gives 2147483648, one too many for 32 bits.
    const int64_t units = int64_t{read_int(file, "POSITION")} * UNITS_PER_METRE;
    if (units < std::numeric_limits<int32_t>::min() || units > std::numeric_limits<int32_t>::max())
        missing("POSITION", file);
    return static_cast<int32_t>(units);
}

void read_name(FileHandle* file, const char* keyword, char* out, int size) {
    expect(file, keyword);
    if (!sfread_string(file, out, size)) missing(keyword, file);
}

int32_t seconds_to_cs(int32_t seconds) {
    // A negative time becomes 0 and a huge one stops at the 32-bit limit: 30 gives 3000, 21474837
    // gives 2147483647.
    const int64_t cs = int64_t{seconds} * CS_PER_SECOND;
    return static_cast<int32_t>(std::clamp<int64_t>(cs, 0, std::numeric_limits<int32_t>::max()));
}

// The optional object type after the conflag; anything else is left for
// the next reader.
void read_optional_type(FileHandle* file, CommonRecord& common) {
    long before = 0;
    // Without a known position the word could not be given back, so nothing is read at all.
    if (!sfgetpos(file, &before)) return;
    char word[KEYWORD_SIZE];
    if (sfread_string(file, word, sizeof word) && std::strcmp(word, "Type") == 0) {
        char name[OBTYPE_NAME_MAX + 1];
        // An unreadable name leaves the type as new_object set it, and the word "Type" stays
        // consumed.
        if (sfread_string(file, name, sizeof name)) common.type = obtype_by_name(name);
        return;
    }
    sfsetpos(file, before);
}

}  // namespace

int32_t file_read_animcult(FileHandle* file) {
    if (file == nullptr || class_cultural == nullptr) return 0;
    const int32_t id = new_object(class_cultural);
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    WorldData& world = animcult_world(*data);
    expect(file, "POSITION");
    world.base.x = read_metres(file);
    world.base.y = read_metres(file);
    world.base.z = read_metres(file);
    expect(file, "ROTATION");
    // A full turn is 65536, kept by the mask below. 90 degrees gives 16380; -90 gives -16380,
    // which the mask turns into 49156.
    const int64_t heading = int64_t{read_int(file, "ROTATION")} * HEADING_PER_DEGREE;
    data->animate.amobile.mobile.words[MOBILE_ANGLE_WORD + 1] = static_cast<int32_t>(heading & 0xFFFF);
    world.matrix = identity_matrix;
    world.orientation = &world.matrix;
    char name[DEAD_SHAPE_SIZE];
    read_name(file, "SHAPE", name, sizeof name);
    world.shape = get_shape(name);
    read_name(file, "DEADSHAPE", data->widget.dead_shape, sizeof data->widget.dead_shape);
    expect(file, "STRENGTH");
    object_strength(world) = read_int(file, "STRENGTH");
    // Copied from the strength just read, so later damage can be measured against the starting
    // value.
    data->initial_strength = object_strength(world);
    expect(file, "ARMOUR");
    data->widget.armour = read_int(file, "ARMOUR");
    expect(file, "CONFLAG");
    data->widget.conflag_time = seconds_to_cs(read_int(file, "CONFLAG"));
    data->widget.conflag_value = read_int(file, "CONFLAG");
    CommonRecord& common = data->animate.amobile.common;
    read_optional_type(file, common);
    common.side = ENEMY_SIDE;
    set_object_extents(id);
    attach_object(id);
    add_height_update_object(id);
    reset_shatter(id);
    const int32_t block = get_block_index(world.base.x, world.base.z);
    // A block of -1 means the position lies in no block. The block number is kept only when the
    // object really was added to it.
    if (block != -1 && add_obj_to_block(id, block, common.side) != 0) data->animate.amobile.world_block = block;
    return id;
}
