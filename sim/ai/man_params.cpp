// How a man is made and kept: his world-file record, his parameter keywords
// (gait, weapon, the animation set), MEN entries of ground-data files, his
// snapshot text and his debug overlay.
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/grunit_local.h"
#include "sim/ai/man_local.h"
#include "sim/common/text_helpers.h"
#include "sim/objects/common.h"
#include "sim/weapons/guidance.h"

namespace {

constexpr int WORD_SIZE = 256;
// One more than a whole record body, leaving room for the closing zero even if a single word fills
// the body.
constexpr int BODY_WORD_SIZE = RECORD_BODY_CAPACITY + 1;
constexpr int32_t RUN_SPEED_SCALE = 5;
constexpr int32_t UNITS_PER_METRE = 1024;
constexpr int32_t ENEMY_SIDE = 1;
constexpr int32_t FKF_MAX = 64;  // links a set may name

// Gives error messages a printable name even for a null file or one opened without a name.
const char* name_of(const FileHandle* file) {
    return file == nullptr || file->name.empty() ? "(archive member)" : file->name.c_str();
}

// "dir/sub/man1.dat" -> "man1".
std::string base_name(const std::string& path) {
    // The directory is cut off before the dot is sought, so a dot in a directory name does no
    // harm: "a.b/man1" gives "man1". Only the last extension goes: "man.v2.dat" gives "man.v2".
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

int32_t param_int(FileHandle* file, const char* keyword) { return grunit_param_int(file, keyword); }
void param_word(FileHandle* file, const char* keyword, char* out, int size) {
    grunit_param_word(file, keyword, out, size);
}

// Reads a count and then that many pairs, each an animation's code followed by its file. A missing
// word or a count outside 0 to 64 ends in stop.
void read_fkf(int32_t id, ManData& m, FileHandle* file) {
    const int32_t count = param_int(file, "FKF");
    if (count < 0 || count > FKF_MAX) stop("FKF count <%d> out of range : file %s ", count, name_of(file));
    // Set even for a count of 0; announced_set needs it before it will announce the set's name to
    // other players.
    m.grunit.animate.animated = 1;
    char name[WORD_SIZE], animation[WORD_SIZE];
    for (int32_t i = 0; i < count; ++i) {
        param_word(file, "FKF", name, sizeof name);
        // A word, quoted or not; "" names no file.
        if (!sfread_word(file, animation, sizeof animation))
            stop("param file value missing for <%s> : file %s ", "FKF", name_of(file));
        std::string text = animation;
        // Strips one pair of quotes. Two quotes alone leave an empty text, which adds no link, and
        // a single quote character is too short to be touched.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        ManData* now = man_data(id);
        if (!text.empty()) add_animation_link(&now->grunit.animate, text.c_str(), name);
    }
}

}  // namespace

// Handles one keyword and returns 1 if it was taken, 0 if not. The file's base name is stored on
// each call, whichever class takes the keyword.
intptr_t man_read_parameter(int32_t id, intptr_t handle, intptr_t keyword_text, intptr_t, intptr_t) {
    ManData* m = man_data(id);
    auto* file = reinterpret_cast<FileHandle*>(handle);
    const auto* keyword = reinterpret_cast<const char*>(keyword_text);
    if (m == nullptr || file == nullptr || keyword == nullptr) return 0;
    *m->anim_set = base_name(file->name);
    // The ground unit has first claim: a keyword it accepts never reaches the comparisons below.
    if (class_chain_send3(class_grunit, id, handle, keyword_text) != 0) return 1;
    m = man_data(id);
    char word[WORD_SIZE];
    if (std::strcmp(keyword, "RUN_SPEED") == 0) {
        // Multiplied in 64 bits so that the range test sees the true product: 500000000 * 5 =
        // 2500000000 is caught instead of wrapping.
        const int64_t speed = int64_t{param_int(file, keyword)} * RUN_SPEED_SCALE;
        if (speed < 0 || speed > std::numeric_limits<int32_t>::max())
            stop("value of %s out of range in %s", keyword, name_of(file));
        m->grunit.run_speed = static_cast<int32_t>(speed);
    } else if (std::strcmp(keyword, "MAN_WEAPON") == 0) {
        param_word(file, keyword, word, sizeof word);
        m->weapon = get_gr_weapon_system(word);
    } else if (std::strcmp(keyword, "MODIFIED_FOR_DIST_LEVELS") == 0) {
        m->dist_levels = 1;
    } else if (std::strcmp(keyword, "NOT_MODIFIED_FOR_DIST_LEVELS") == 0) {
        m->dist_levels = 0;
    } else if (std::strcmp(keyword, "FKF") == 0) {
        read_fkf(id, *m, file);
    } else {
        return 0;
    }
    return 1;
}

// The ground unit reads its part of the record first. The :Weapon key is optional, and without it
// the weapon and guidance keep the values they had.
intptr_t man_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_grunit, id, reader);
    ManData* m = man_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (m == nullptr || body == nullptr) return id;
    char word[BODY_WORD_SIZE];
    if (reader_find_key(body, ":Weapon")) {
        // The words are taken by position, weapon and then guidance; if the second is missing, the
        // guidance is left alone.
        if (body_next_word(body, word, sizeof word)) m->weapon = get_gr_weapon_system(word);
        if (body_next_word(body, word, sizeof word)) m->grunit.guidance = get_guidance_system(word);
    }
    // Done with or without a :Weapon key, once the chained read is over, so the angles agree with
    // the matrix as it then stands.
    grunit_angles_from_matrix(man_data(id)->grunit);
    return id;
}

// ---- MEN entries ----------------------------------------------------------------------

namespace {

// Keywords in a MEN entry come in a fixed order and must match exactly, case included; anything
// else ends in stop.
void expect(FileHandle* file, const char* keyword) {
    char word[WORD_SIZE];
    if (!sfread_string(file, word, sizeof word) || std::strcmp(word, keyword) != 0)
        stop("Didnt find keyword %s in %s", keyword, name_of(file));
}

// size includes the closing zero. A name that does not fit ends in stop, so the strcpy calls in
// file_read_man rely on the size passed here.
void entry_name(FileHandle* file, const char* keyword, char* out, int size) {
    expect(file, keyword);
    if (!sfread_string(file, out, size))
        stop("name of %s missing or longer than %d characters in %s", keyword, size - 1, name_of(file));
}

// Converts whole metres to world units, 3 becoming 3072. The product is formed in 64 bits: 2097151
// metres is the largest value that fits, and 2097152 ends in stop.
int32_t entry_metres(FileHandle* file) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("Didnt find keyword %s in %s", "POSITION", name_of(file));
    const int64_t units = int64_t{value} * UNITS_PER_METRE;
    if (units < std::numeric_limits<int32_t>::min() || units > std::numeric_limits<int32_t>::max())
        stop("value %d of POSITION out of range in %s", value, name_of(file));
    return static_cast<int32_t>(units);
}

}  // namespace

// Expects POSITION, SHAPE, DEADSHAPE, SARGE and PARAMFILE in that order. It returns 0 only when
// there is no file, class or instance; faulty text ends in stop.
int32_t file_read_man(FileHandle* file) {
    if (file == nullptr || class_man == nullptr) return 0;
    const int32_t id = new_object(class_man);
    ManData* m = man_data(id);
    if (m == nullptr) return 0;
    expect(file, "POSITION");
    int32_t position[3];
    for (int32_t& p : position) p = entry_metres(file);
    WorldData& world = grunit_world(m->grunit);
    world.base.x = position[0], world.base.y = position[1], world.base.z = position[2];
    // The entry gives no heading, so he starts unrotated. The orientation points at the matrix
    // inside his own world data.
    world.matrix = identity_matrix;
    world.orientation = &world.matrix;
    char name[WORD_SIZE];
    entry_name(file, "SHAPE", name, SHAPE_NAME_SIZE);
    world.shape = get_shape(name);
    entry_name(file, "DEADSHAPE", name, sizeof m->grunit.widget.dead_shape);
    std::strcpy(m->grunit.widget.dead_shape, name);
    entry_name(file, "SARGE", name, GRUNIT_NAME_SIZE);
    std::memset(m->grunit.sarge_name, 0, sizeof m->grunit.sarge_name);
    std::strcpy(m->grunit.sarge_name, name);
    entry_name(file, "PARAMFILE", name, sizeof name);
    grall_read_param_file(id, name);
    m = man_data(id);
    GrunitData& unit = m->grunit;
    world_data(id)->countdown = 0;
    // Men from these entries are put on the enemy side, and this comes after the parameter file
    // has been read.
    unit.animate.amobile.common.side = ENEMY_SIDE;
    grunit_angles_from_matrix(unit);
    WorldData& w = grunit_world(unit);
    const int32_t height = grunit_ground_height(w.base.x, w.base.z, 0);
    // Replaces the height given in POSITION, which has to be present and in range but does not
    // decide where he stands.
    w.base.y = height == GRUNIT_NO_HEIGHT ? 0 : height;
    // Follows the parameter file, so the task speed starts from the top speed in force after it.
    unit.t.task_speed = unit.max_speed;
    // The extents are set before he is attached, as for a ghost, and need the shape chosen above.
    set_object_extents(id);
    attach_object(id);
    reset_shatter(id);
    ++grunit_live_count;
    return id;
}

// ---- snapshot -------------------------------------------------------------------------

namespace {

bool put(FileHandle* out, int32_t value) { return world_printf(out, "%ld\n", long{value}) != 0; }

// ok works as a latch: after the first failed read nothing more is taken from the file and 0 is
// returned, so a caller can read several values and test once.
int32_t get(FileHandle* in, bool& ok) {
    int value = 0;
    if (ok && !sfread_int(in, &value)) ok = false;
    return value;
}

// Tells two failures apart: a missing number only clears ok, while a number outside the range ends
// in stop.
int32_t ranged(FileHandle* in, bool& ok, const char* what, int32_t low, int32_t high) {
    const int32_t value = get(in, ok);
    if (ok && (value < low || value > high)) stop("man_load_state: %s <%d> out of range", what, value);
    return value;
}

}  // namespace

// The order of the values is the format, and man_load_state must read them in the same order, the
// ground unit's part first. Writing ends at the first failure.
intptr_t man_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ManData* m = man_data(id);
    if (m == nullptr) stop("error in mav_save_state");
    if (class_chain_send2(class_grunit, id, file) == 0) return 0;
    m = man_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    const bool ok = put(out, m->weapon) && put(out, m->anim) && save_gr_weapon_timers(out, &m->aim) != 0 &&
                    put(out, m->target) && put(out, m->missile) && put(out, m->in_transit);
    return ok ? 1 : 0;
}

// Reads everything into locals and assigns them only if all were read, so a short snapshot leaves
// the man's own fields unchanged, though the ground unit's part has been loaded by then.
intptr_t man_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_grunit, id, file) == 0) return 0;
    ManData* m = man_data(id);
    if (m == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    bool ok = true;
    const auto weapons = static_cast<int32_t>(gr_weapon_table.size());
    // The weapon is an index into the table as it is now. With an empty table the upper limit is
    // -1, so no index is accepted.
    const int32_t weapon = ranged(in, ok, "weapon", 0, weapons - 1);
    const int32_t anim = ranged(in, ok, "anim", 0, MAN_ANIM_COUNT - 1);
    GrWeaponTimers aim{};
    ok = ok && load_gr_weapon_timers(in, &aim) != 0;
    // The target and missile are taken as they come, with no range test; the overlay below, for
    // one, allows for a target that no longer exists.
    const int32_t target = get(in, ok);
    const int32_t missile = get(in, ok);
    const int32_t in_transit = ranged(in, ok, "in_transit", 0, 1);
    if (!ok) return 0;
    m->weapon = weapon, m->anim = anim, m->aim = aim;
    m->target = target, m->missile = missile, m->in_transit = in_transit;
    return id;
}

intptr_t man_detail_debug_overlay(int32_t id, intptr_t x_arg, intptr_t y_arg, intptr_t, intptr_t) {
    ManData* m = man_data(id);
    if (m == nullptr) return class_chain_send3(class_grunit, id, x_arg, y_arg);
    const auto x = static_cast<int>(x_arg);
    int y = static_cast<int>(y_arg);
    char lines[5][128];
    const GrWeaponSystem* w = gr_weapon_system(m->weapon);
    std::snprintf(lines[0], 128, "wpn %s", w != nullptr ? w->name : "none");
    const int32_t state = m->grunit.engage.state;
    // The state is tested before it indexes the names; one out of range shows as "?" beside its
    // number.
    std::snprintf(lines[1], 128, "status %s %d", state >= 0 && state <= ENGAGE_LOST ? engage_state_names[state] : "?",
                  state);
    const BaseData* target = base_data(m->target);
    // Target 0 means none was chosen, while "Nothing" means an id is held but no object answers to
    // it.
    if (m->target == 0) std::snprintf(lines[2], 128, "No target");
    else if (target == nullptr) std::snprintf(lines[2], 128, "Nothing");
    else
        std::snprintf(lines[2], 128, "Target %d %s", m->target,
                      target->symbolic_name != nullptr && target->symbolic_name->name != nullptr
                          ? target->symbolic_name->name : "nil");
    // Hundredths of a second become whole seconds, cut off: a difference of 250 shows as 2.
    std::snprintf(lines[3], 128, "at time %d", (game_time - m->grunit.scan_timer) / 100);
    // Only the index for the code is brought into range. The number printed is the real one, so a
    // bad value stays visible.
    const int32_t anim = m->anim >= 0 && m->anim < MAN_ANIM_COUNT ? m->anim : 0;
    std::snprintf(lines[4], 128, "update %d %s", m->anim, man_anim_codes[anim]);
    for (const auto& line : lines) {
        draw_hud_text(x, y, line, nullptr);
        y += 12;
    }
    return class_chain_send3(class_grunit, id, x_arg, intptr_t{y});
}
