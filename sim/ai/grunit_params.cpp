// How a ground unit is made: its world-file record, its parameter file and
// the GRUNITS entries of ground-data files.
#include <cstring>
#include <limits>
#include <memory>
#include <strings.h>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/grunit_local.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/common.h"
#include "sim/weapons/guidance.h"

namespace {

// Builds ground units from text data along two paths. grunit_fd_read fills a unit from its
// world-file record, while file_read_grunit creates one from a GRUNITS entry and attaches it. Both
// go through grall_read_param_file, which sends read_parameter to the unit for each keyword, so
// the unit's class decides what a keyword means. Later sources overwrite earlier ones: reset
// defaults, then the parameter file, then the record's own keys. Most malformed input ends in a
// fatal stop that names the keyword or file, not in a half-read unit.
constexpr int WORD_SIZE = 64;
// Sized from the capacity of a whole record body plus a terminator, so a single long word still
// fits.
constexpr int BODY_WORD_SIZE = RECORD_BODY_CAPACITY + 1;
// Speeds in the files are in steps of 5 world units per cs: MAX_SPEED 20 gives 100, the same as
// the reset default.
constexpr int32_t SPEED_SCALE = 5;
constexpr int32_t CS_PER_SECOND = 100;
constexpr int32_t UNITS_PER_METRE = 1024;
constexpr int32_t TUTORIAL_GROUPS = 5;
constexpr const char* WORLD_FILE = "world file";

const char* name_of(const FileHandle* file) {
    return file == nullptr || file->name.empty() ? "(archive member)" : file->name.c_str();
}

// value x scale, or a fatal naming the keyword and the file when it does not fit.
int32_t scaled(int64_t value, int32_t scale, const char* keyword, const char* file) {
    // Multiplied in 64 bits so the range test sees the true product. With scale 5, 429496729 gives
    // 2147483645 and passes, while 429496730 gives 2147483650 and stops.
    const int64_t result = value * scale;
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
        stop("value %lld of %s out of range in %s", static_cast<long long>(value), keyword, file);
    return static_cast<int32_t>(result);
}

// A name into a fixed field, whole, or a fatal naming the keyword and the file.
void copy_name(char* field, int size, const char* text, const char* keyword, const char* file) {
    // The size counts the terminator, so a 32-byte field takes 31 characters and a name of 32 is
    // fatal. Names are refused, not cut, because a shortened squad name could match the wrong
    // squad or none.
    if (static_cast<int>(std::strlen(text)) >= size)
        stop("name <%s> of %s longer than %d characters in %s", text, keyword, size - 1, file);
    // Clears the whole field first, which supplies the terminator and leaves no tail of a longer
    // earlier name.
    std::memset(field, 0, static_cast<size_t>(size));
    std::memcpy(field, text, std::strlen(text));
}

int32_t param_int(FileHandle* file, const char* keyword) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("param file value missing for <%s> : file %s ", keyword, name_of(file));
    return value;
}

void param_word(FileHandle* file, const char* keyword, char* out, int size) {
    if (!sfread_token(file, out, size)) stop("param file value missing for <%s> : file %s ", keyword, name_of(file));
}

// For error texts: gives a printable word when the unit has no symbolic name, so that %s is not
// handed a null pointer.
const char* unit_name(int32_t id) {
    const BaseData* base = base_data(id);
    if (base == nullptr || base->symbolic_name == nullptr || base->symbolic_name->name == nullptr) return "Nothing";
    return base->symbolic_name->name;
}

void read_type(int32_t id, GrunitData& unit, FileHandle* file) {
    char name[WORD_SIZE];
    param_word(file, "TYPE", name, sizeof name);
    const int32_t type = obtype_by_name(name);
    // Type 0 is both a real type and the answer for an unknown word, so 0 is accepted only when
    // the word really is the first type name, in any letter case.
    if (type == 0 && strcasecmp(name, obtype_names[0]) != 0) stop("read_param bad vehicle type <%s> ", name);
    // TYPE takes two values, the type name and then the side, 0 to 2. Neither is stored until both
    // have passed.
    const int32_t side = param_int(file, "TYPE");
    if (side < 0 || side > 2) stop("read_param illegal side read in <%d> <%d,%s>", side, id, unit_name(id));
    unit.animate.amobile.common.type = type;
    unit.animate.amobile.common.side = side;
}

// Unlike param_int this does not stop on a missing number: the answer of body_next_int is ignored
// and the value starts at 0.
int32_t world_int(RecordBody* body) {
    int32_t value = 0;
    body_next_int(body, &value);
    return value;
}

// Checks the form of the appearance data and steps over it; neither number is kept in the unit.
void read_ap_data(RecordBody* body) {
    char word[BODY_WORD_SIZE];
    if (!body_next_word(body, word, sizeof word) || std::strcmp(word, "App") != 0)
        stop("oops on Appearance file_read 2<%s>", word);
    if (world_int(body) < 0) stop("oops on Appearance file_read 1");
    world_int(body);
}

// Keys are looked up by name, so their order in the record does not matter, but the order of the
// tests here does. :Sarge and :Max_Speed come after :GrData and win over it: :GrData with speed 20
// sets 100, and a :Max_Speed of 30 then makes it 150.
void read_world_keys(int32_t id, GrunitData& unit, RecordBody* body) {
    char word[BODY_WORD_SIZE];
    if (reader_find_key(body, ":MyOrders"))
        stop("grunit_fd_read: unit %d has :MyOrders, which belongs on a squad leader", id);
    if (reader_find_key(body, ":ApData")) read_ap_data(body);
    if (reader_find_key(body, ":tutorial_tgt")) {
        const int32_t group = world_int(body);
        // Groups outside 0 to 4 are ignored, not fatal.
        if (group >= 0 && group < TUTORIAL_GROUPS) add_tutorial_target(id, group);
    }
    if (reader_find_key(body, ":GrData")) {
        // The three values of :GrData are read in sequence, speed, damage value and squad name, so
        // these reads cannot be reordered.
        unit.max_speed = scaled(world_int(body), SPEED_SCALE, ":GrData", WORLD_FILE);
        grunit_damage_value(unit) = world_int(body);
        // Cleared because the result of the next read is not checked and copy_name needs
        // terminated text.
        word[0] = '\0';
        body_next_word(body, word, sizeof word);
        copy_name(unit.sarge_name, sizeof unit.sarge_name, word, ":GrData", WORLD_FILE);
    }
    if (reader_find_key(body, ":Sarge")) {
        word[0] = '\0';
        body_next_word(body, word, sizeof word);
        copy_name(unit.sarge_name, sizeof unit.sarge_name, word, ":Sarge", WORLD_FILE);
    }
    if (reader_find_key(body, ":Max_Speed"))
        unit.max_speed = scaled(world_int(body), SPEED_SCALE, ":Max_Speed", WORLD_FILE);
    if (reader_find_key(body, ":Guidance") && body_next_word(body, word, sizeof word))
        unit.guidance = get_guidance_system(word);
}

// Entries have a fixed keyword order and exact letter case; anything else at this place is fatal,
// which catches a misaligned entry at once.
void expect(FileHandle* file, const char* keyword) {
    char word[WORD_SIZE];
    if (!sfread_string(file, word, sizeof word) || std::strcmp(word, keyword) != 0)
        stop("Didnt find keyword %s in %s", keyword, name_of(file));
}

int32_t entry_int(FileHandle* file, const char* keyword) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("Didnt find keyword %s in %s", keyword, name_of(file));
    return value;
}

void entry_name(FileHandle* file, const char* keyword, char* out, int size) {
    expect(file, keyword);
    if (!sfread_string(file, out, size))
        stop("name of %s missing or longer than %d characters in %s", keyword, size - 1, name_of(file));
}

}  // namespace

int32_t grunit_param_int(FileHandle* file, const char* keyword) { return param_int(file, keyword); }
void grunit_param_word(FileHandle* file, const char* keyword, char* out, int size) {
    param_word(file, keyword, out, size);
}

// Called with the file standing just after the keyword. A branch must consume exactly the values
// of its keyword, or the caller will take a leftover value for the next keyword. The answer 0
// means the keyword is unknown and nothing was read.
intptr_t grunit_read_parameter(int32_t id, intptr_t handle, intptr_t keyword_text, intptr_t, intptr_t) {
    GrunitData* u = grunit_data(id);
    auto* file = reinterpret_cast<FileHandle*>(handle);
    const auto* keyword = reinterpret_cast<const char*>(keyword_text);
    if (u == nullptr || file == nullptr || keyword == nullptr) return 0;
    GrunitData& unit = *u;
    char word[WORD_SIZE];
    if (std::strcmp(keyword, "STRENGTH") == 0) {
        // A strength of 900 (GRUNIT_INVULNERABLE) or more makes grunit_vk_hit ignore all damage to
        // the unit.
        object_strength(grunit_world(unit)) = param_int(file, keyword);
    } else if (std::strcmp(keyword, "GUIDANCE") == 0) {
        param_word(file, keyword, word, sizeof word);
        unit.guidance = get_guidance_system(word);
    } else if (std::strcmp(keyword, "MAX_SPEED") == 0) {
        unit.max_speed = scaled(param_int(file, keyword), SPEED_SCALE, keyword, name_of(file));
    } else if (std::strcmp(keyword, "TYPE") == 0) {
        read_type(id, unit, file);
    } else if (std::strcmp(keyword, "IMPORTANCE") == 0) {
        unit.animate.amobile.common.importance = param_int(file, keyword);
    } else if (std::strcmp(keyword, "CONFLAG") == 0) {
        // Two values, in this order. The time is given in seconds and kept in cs, so 30 becomes
        // 3000; a time of 0 means the unit leaves no smoke column when it dies.
        unit.widget.conflag_time = scaled(param_int(file, keyword), CS_PER_SECOND, keyword, name_of(file));
        unit.widget.conflag_value = param_int(file, keyword);
    } else if (std::strcmp(keyword, "ARMOUR") == 0) {
        unit.widget.armour = param_int(file, keyword);
    } else if (std::strcmp(keyword, "IDEAL_TT") == 0) {
        param_word(file, keyword, word, sizeof word);
        unit.ideal_tt = targetting_type_by_name(word);
    } else if (std::strcmp(keyword, "MOVE_TURN") == 0) {
        unit.move_turn = param_int(file, keyword);
    } else if (std::strcmp(keyword, "DEADSHAPE") == 0) {
        param_word(file, keyword, word, sizeof word);
        copy_name(unit.widget.dead_shape, sizeof unit.widget.dead_shape, word, keyword, name_of(file));
    } else {
        return 0;
    }
    return 1;
}

void grall_read_param_file(int32_t unit, const char* file_name) {
    if (grunit_data(unit) == nullptr) stop("read_param_file could get data %d", unit);
    // The pointer closes the file on both ways out of this function, including the early return
    // for the old format, so grall_read_old_param_file is only lent the handle.
    const std::unique_ptr<FileHandle, int (*)(FileHandle*)> file(sfopen(data_path, file_name, "r"), sfclose);
    if (file == nullptr) stop("grall_read_param_file: couldn't open paramfile %s", file_name);
    char word[WORD_SIZE] = {};
    sfread_token(file.get(), word, sizeof word);
    // A file without the version word is in the old format, which only Grall and its subclasses
    // accept. Its first word has already been consumed, so it is passed on along with the file.
    if (std::strcmp(word, "PARAM_FILE_VERSION") != 0) {
        const ObjectRecord* record = object_record(unit);
        ClassRecord* grall = class_by_name("Grall");
        if (grall != nullptr && class_is_a(record->object_class, grall)) {
            grall_read_old_param_file(unit, file.get(), word);
            return;
        }
        stop("param file problem - VERSION <%s>", file_name);
    }
    unsigned version = 0;
    if (!sfread_uint(file.get(), &version) || version != 1) stop("PARAM_VERSION file You should be using version %d", 1);
    Symbol* read_parameter = grunit_msg.read_parameter;
    // Ends at END or when no more words can be read. For "MAX_SPEED 20 END" the loop reads the
    // keyword, the handler takes the 20, and the next word read is END.
    while (sfread_token(file.get(), word, sizeof word) && std::strcmp(word, "END") != 0) {
        if (send3(unit, read_parameter, reinterpret_cast<intptr_t>(file.get()), reinterpret_cast<intptr_t>(word)) == 0)
            stop("param file word not understood <%s> : file %s ", word, file_name);
    }
}

// The order sets the priority: widget data, then the parameter file, then the parent's reading,
// then the record's own keys. A :Max_Speed in the record therefore overrides MAX_SPEED from the
// parameter file.
intptr_t grunit_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    GrunitData* u = grunit_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (u == nullptr || body == nullptr) return class_chain_send2(class_animate, id, reader);
    send2(id, grunit_msg.dw_fd_read, reader);
    char word[BODY_WORD_SIZE];
    if (reader_find_key(body, ":ParamFile") && body_next_word(body, word, sizeof word))
        grall_read_param_file(id, word);
    class_chain_send2(class_animate, id, reader);
    // Looked up again, since several handlers have run on the object after the first lookup.
    u = grunit_data(id);
    read_world_keys(id, *u, body);
    grunit_angles_from_matrix(*u);
    BaseData& base = grunit_world(*u).base;
    const int32_t height = get_grid_height(base.x, base.z);
    // The ground height replaces the recorded y, whereas file_read_grunit adds the two. Where the
    // grid has no height, the recorded y stays.
    if (height != NO_GROUND_HEIGHT) base.y = height;
    register_with_mission_god(id);
    return id;
}

// Reads POSITION, SHAPE, SARGE and PARAMFILE in that order and answers the new id, or 0 without a
// file, a class or a unit. The unit is attached only after the whole entry has been read.
int32_t file_read_grunit(FileHandle* file) {
    if (file == nullptr || class_grunit == nullptr) return 0;
    const int32_t id = new_object(class_grunit);
    GrunitData* u = grunit_data(id);
    if (u == nullptr) return 0;
    WorldData& world = grunit_world(*u);
    expect(file, "POSITION");
    int32_t position[3];
    // Whole metres into world units: 3 becomes 3072. The largest value that fits is 2097151; one
    // more overflows 32 bits and stops.
    for (int32_t& p : position) p = scaled(entry_int(file, "POSITION"), UNITS_PER_METRE, "POSITION", name_of(file));
    world.base.x = position[0], world.base.y = position[1], world.base.z = position[2];
    world.matrix = identity_matrix;
    // Points into the unit's own instance, so the orientation follows later changes to that
    // matrix. The identity set above means the unit starts unrotated.
    world.orientation = &world.matrix;
    // One buffer serves all three names, so its size also limits the squad and parameter file
    // names; copy_name then holds the squad name to its own field.
    char name[SHAPE_NAME_SIZE];
    entry_name(file, "SHAPE", name, sizeof name);
    world.shape = get_shape(name);
    entry_name(file, "SARGE", name, sizeof name);
    copy_name(u->sarge_name, sizeof u->sarge_name, name, "SARGE", name_of(file));
    entry_name(file, "PARAMFILE", name, sizeof name);
    grall_read_param_file(id, name);
    u = grunit_data(id);
    grunit_angles_from_matrix(*u);
    const int32_t height = grunit_ground_height(world.base.x, world.base.z, 1);
    // The entry's y is a height above the ground, shapes included: 2048 over ground at 5000 gives
    // 7048. The sum is made in 64 bits, and the scale of 1 is there only for the range check.
    // Where there is no terrain the y is taken as it stands, since adding the INT32_MIN sentinel
    // would ruin it.
    world.base.y = scaled(int64_t{position[1]} + (height == GRUNIT_NO_HEIGHT ? 0 : height), 1, "POSITION",
                          name_of(file));
    // Must follow the parameter file, which may have changed max_speed.
    u->t.task_speed = u->max_speed;
    set_object_extents(id);
    attach_object(id);
    reset_shatter(id);
    // Counted only at the end, once the unit is complete and attached; die takes it off again.
    ++grunit_live_count;
    return id;
}
