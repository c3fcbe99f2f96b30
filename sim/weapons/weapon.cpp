// The weapon table and the class Weapon: reading "weaponry.dat", launching
// a projectile, its ballistic flight step, state text and letter 26.
#include "sim/weapons/weapon.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/weapon_hits.h"

// Reads the projectile table, launches projectiles, flies them frame by frame, and copies them to
// other players. The table is loaded once as a whole, and a projectile keeps only its row index,
// through which its traits are looked up later. A launch copies the row into the instance, derives
// velocity or speed, then places the object; the update step then ages, drops and moves it until
// it sends itself the timed-out message. An announced projectile travels as a fixed-layout letter,
// from which the receiver builds a ghost. Table and class must both exist before a launch can
// succeed.
std::vector<WeaponRow> weapon_data;
ClassRecord* class_weapon = nullptr;
WeaponMessages weapon_messages{};

namespace {


// The position in this list is the stored type, so the order must stay that of the weapon type
// enum: "ROCKET_WT" is found at 3, the value of ROCKET_WT.
constexpr const char* WEAPON_TYPE_WORDS[] = {"NO_WEAPON_WT", "BULLET_WT",   "EXPLOSIVE_BULLET_WT", "ROCKET_WT",
                                             "SHELL_WT",     "CHARGE_WT",   "HYDRA_WT",            "HELLFIRE_WT",
                                             "GUIDED_WT",    "ARTILLERY_WT"};
// The position found here is stored as the row's blast, which indexes blast_table, so reordering
// the words would give weapons other blasts.
constexpr const char* BLAST_WORDS[] = {"NO_BLAST",   "ROCKET_BLAST", "SHELL_BLAST", "HELL_BLAST",
                                       "TINY_BLAST", "SMALL_BLAST",  "BLET_BLAST",  "BOMB_BLAST",
                                       "LTSAM_BLAST", "HVYSAM_BLAST", "ARTY_BLAST"};
// Only position 0 selects the self-lit render flags in read_weaponry; the other word gives the
// sun-lit ones.
constexpr const char* LIGHTING_WORDS[] = {"SELF_LIT", "SUN_LIT"};
constexpr int32_t LETTER_SEND_FLAGS = 4;
constexpr int32_t BULLET_LETTER_SHARE = 4;
constexpr int32_t OTHER_LETTER_SHARE = 1;

// Closes the file when the reader's scope ends and tolerates a failed open. It must not be copied,
// since both copies would close the same handle.
struct OpenFile {
    FileHandle* file;
    ~OpenFile() {
        if (file != nullptr) sfclose(file);
    }
};

// One line of the file without its end. `too_long` tells a line of more
// than WEAPONRY_LINE_MAX characters (read to its end all the same). False
// at the end of the file with nothing read.
bool read_line(FileHandle* file, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    int c = sfgetc(file);
    // Only an end of file before the first character counts as no line; a last line without a
    // newline is still returned, and an empty line returns true with empty text.
    if (c < 0) return false;
    size_t length = 0;
    for (; c >= 0 && c != '\n'; c = sfgetc(file)) {
        ++length;
        // One character more than the limit is kept, so that a carriage return after exactly 256
        // characters is still in the buffer. Anything beyond is counted but not stored.
        if (line.size() < WEAPONRY_LINE_MAX + 1) line.push_back(static_cast<char>(c));
    }
    // The length test makes sure the last stored character really is the last of the line. A
    // 256-character line ending in "\r\n" has length 257 here, drops to 256 and passes; at 258 the
    // buffer's end is mid-line and must not be trimmed.
    if (!line.empty() && line.back() == '\r' && length <= WEAPONRY_LINE_MAX + 1) {
        line.pop_back();
        --length;
    }
    too_long = length > WEAPONRY_LINE_MAX;
    return true;
}

// The next line that is not a comment; false at the end of the file.
bool next_line(FileHandle* file, std::string& line, bool& too_long) {
    // An empty line is handed back like any other, so a blank line among the rows fails parse_row
    // rather than being skipped.
    while (read_line(file, line, too_long))
        if (line.empty() || line[0] != '#') return true;
    return false;
}

// Accepts a word only when all of it is a decimal number, so "12x" and an empty word fail and
// leave out unchanged. Both errno and the explicit range are tested because long may be 32 or 64
// bits wide.
bool parse_int(const std::string& word, int32_t& out) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Splits at runs of white space, so columns may be aligned freely; a blank line gives an empty
// list.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// One row; false when the line does not give its ten fields whole.
bool parse_row(const std::string& line, WeaponRow& row, std::string words[4]) {
    const std::vector<std::string> w = words_of(line);
    // The name must leave room for its terminating zero, so 31 characters is the longest accepted.
    // Words after the tenth are ignored.
    if (w.size() < 10 || w[0].size() >= WEAPON_NAME_SIZE) return false;
    int32_t speed = 0, damage = 0, lifetime = 0, radius = 0;
    if (!parse_int(w[2], speed) || !parse_int(w[3], damage) || !parse_int(w[4], lifetime) ||
        !parse_int(w[7], radius))
        return false;
    row = WeaponRow{};
    std::memcpy(row.name, w[0].c_str(), w[0].size() + 1);
    // Converts the file's units into those of the flight step: a speed of 70 becomes 700 units per
    // centisecond, a lifetime of 6 becomes 600, and a radius of 2 becomes 2048 world units.
    row.speed = saturating_scale(speed, 10);
    row.damage = damage;
    row.lifetime = saturating_scale(lifetime, 100);
    // Any word other than the exact "FALSE" switches the trait on, including "false" in lower
    // case.
    row.penetrating = w[5] != "FALSE" ? 1 : 0;
    row.burning = w[6] != "FALSE" ? 1 : 0;
    row.hit_radius = saturating_scale(radius, 1024);
    // The type, blast and lighting words are passed back unresolved, so that read_weaponry can
    // name the offending word when it stops.
    words[0] = w[1];
    words[1] = w[8];
    words[2] = w[9];
    return true;
}

WorldData& world_of(WeaponData& data) { return data.amobile.mobile.world; }

// Pins a result to the 32-bit range instead of letting it wrap, which would throw an object to the
// far side of the world: 2147483000 + 700 gives 2147483647. Callers must widen to 64 bits before
// the arithmetic, or it overflows before it gets here.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Row values every launch copies; the previous position is the launch point.
void take_row(WeaponData& data, const int32_t* position, int32_t index, const WeaponRow& row) {
    for (int i = 0; i < 3; ++i) data.amobile.last_position[i] = position[i];
    data.weapon_index = index;
    // The velocity words are left alone here, which lets init_weapon keep the velocity its caller
    // has set; it then replaces this speed with one measured from that velocity.
    weapon_words(data)[WEAPON_SPEED_WORD] = row.speed;
    data.lifetime = row.lifetime;
    weapon_words(data)[WEAPON_DAMAGE_WORD] = row.damage;
    world_of(data).render_flags = static_cast<uint32_t>(row.render_flags);
}

// Places the projectile one centisecond of travel beyond the launch point, so the velocity words
// must be set first. With a velocity of 700 along z it starts 700 units ahead, while last_position
// still holds the launch point.
void start_ahead(WeaponData& data, const int32_t* position) {
    const int32_t* v = weapon_words(data) + WEAPON_VELOCITY_WORD;
    BaseData& base = world_of(data).base;
    base.x = saturate(int64_t{position[0]} + v[0]);
    base.y = saturate(int64_t{position[1]} + v[1]);
    base.z = saturate(int64_t{position[2]} + v[2]);
}

// The tolerance of the missiles' near-miss rule: one frame of travel at the
// launch speed (whatever the direction of the launch).
void set_radius(WeaponData& data) {
    // Reads the speed word, so it must follow the speed's final value. A speed of 700 and a frame
    // of 5 cs give 3500. Widening before abs keeps the lowest 32-bit value valid.
    world_of(data).radius = saturate(int64_t{frame_delta} * std::abs(int64_t{weapon_words(data)[WEAPON_SPEED_WORD]}));
}

// Gives -1 when there is no firer or it has no common record, which both launch functions turn
// into side 0. A record with a side outside 0..2 stops the program, and routine only names the
// caller in that message.
int32_t firer_side(int32_t firer, const char* routine) {
    const CommonRecord* common = firer != 0 ? common_record(firer) : nullptr;
    if (common == nullptr) return -1;
    if (common->side < 0 || common->side > 2) stop("error in %s: no side for firer", routine);
    return common->side;
}

// Looks the trait up in the table at each call instead of keeping a copy in the instance; an id
// that is no weapon, or an index outside the table, answers 0.
intptr_t weapon_penetrating(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const WeaponData* data = weapon_instance(id);
    const WeaponRow* row = data != nullptr ? weapon_row(data->weapon_index) : nullptr;
    return row != nullptr ? row->penetrating : 0;
}

intptr_t weapon_burning(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const WeaponData* data = weapon_instance(id);
    const WeaponRow* row = data != nullptr ? weapon_row(data->weapon_index) : nullptr;
    return row != nullptr ? row->burning : 0;
}

// Sends the kill message rather than calling weapon_kill, so a subclass with its own kill method
// gets its own ending. The hit_ground message is bound to this same routine.
intptr_t weapon_timed_out(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return send1(id, world_messages.kill);
}

// Writes the parent class's state first, then seven integers, then sends dw_save with the same
// file. weapon_load_state reads in exactly this order, so a field added or moved here must change
// there too.
intptr_t weapon_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    WeaponData* data = weapon_instance(id);
    if (data == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    const bool ok = world_printf(out, "%ld\n%ld\n%ld\n", long{data->weapon_index}, long{data->lifetime},
                                 long{data->firer}) &&
                    world_printf(out, "%ld %ld %ld\n", long{data->reserved[0]}, long{data->reserved[1]},
                                 long{data->reserved[2]}) &&
                    world_printf(out, "%ld\n", long{data->last});
    if (!ok) return 0;
    send2(id, getsym("dw_save"), file);
    return 1;
}

intptr_t weapon_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    WeaponData* data = weapon_instance(id);
    if (data == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    // All seven numbers are read before any is stored, so a short file leaves this class's own
    // fields as they were, although the parent part has already been loaded.
    int values[7] = {};
    for (int& value : values)
        if (!sfread_int(in, &value)) return 0;
    data->weapon_index = values[0];
    data->lifetime = values[1];
    data->firer = values[2];
    for (int i = 0; i < 3; ++i) data->reserved[i] = values[3 + i];
    data->last = values[6];
    send2(id, getsym("dw_load"), file);
    return 1;
}

intptr_t weapon_video_silent(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// Credits a kill to whoever launched the projectile rather than to the projectile itself; 0 means
// no known firer.
intptr_t weapon_who_killed_me(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const WeaponData* data = weapon_instance(id);
    return data != nullptr ? data->firer : 0;
}

// Announces a local projectile to one player. A ghost must never be announced, since it is itself
// the copy of another player's projectile, so that case stops the program.
intptr_t weapon_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    WeaponData* data = weapon_instance(id);
    if (data == nullptr) return 0;
    if (data->amobile.ghost != 0) stop("weapon_inform_new_object: object <%d> is already a ghost ", id);
    uint8_t letter[WEAPON_LETTER_LENGTH] = {};
    // A shape name that does not fit the letter is only traced: the projectile flies on here, and
    // the other player never hears of it.
    if (!fill_weapon_letter(id, letter)) {
        debug_trace("NETWARN", "projectile %d not announced: its shape name does not fit", id);
        return 0;
    }
    const ObjectRecord* record = object_record(id);
    // Subclasses of the bullet class count as bullets too. The null test covers a call made before
    // that class exists.
    const bool bullet = record != nullptr && class_bullet != nullptr &&
                        (record->object_class == class_bullet || class_is_a(record->object_class, class_bullet));
    send_letter(static_cast<int32_t>(player), WEAPON_LETTER, letter, WEAPON_LETTER_LENGTH, LETTER_SEND_FLAGS,
                bullet ? BULLET_LETTER_SHARE : OTHER_LETTER_SHARE);
    data->amobile.update_count = 0;
    return 1;
}



}  // namespace

// The result points into the table's storage, so it must not be kept across read_weaponry, which
// replaces that storage. Launches and the ghost code rely on the null result as their check of the
// index.
const WeaponRow* weapon_row(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= weapon_data.size()) return nullptr;
    return &weapon_data[static_cast<size_t>(index)];
}

int32_t weaponry_type_index(const char* word, int32_t kind) {
    if (word == nullptr) return -1;
    const char* const* table = nullptr;
    int32_t count = 0;
    switch (kind) {
    case 0: table = WEAPON_TYPE_WORDS; count = std::size(WEAPON_TYPE_WORDS); break;
    case 1: table = BLAST_WORDS; count = std::size(BLAST_WORDS); break;
    case 2: table = LIGHTING_WORDS; count = std::size(LIGHTING_WORDS); break;
    default: return -1;
    }
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(word, table[i]) == 0) return i;
    return -1;
}

int32_t get_weapon_index(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < weapon_data.size(); ++i)
        if (std::strcmp(weapon_data[i].name, name) == 0) return static_cast<int32_t>(i);
    return -1;
}

// The first line that is not a comment holds the row count, and exactly that many rows must
// follow; later lines are not read. Any malformed row or unknown word stops the program.
void read_weaponry() {
    OpenFile in{sfopen(data_path, "weaponry.dat", "r")};
    if (in.file == nullptr) stop("Unable to open weaponry.dat");
    std::string line;
    bool too_long = false;
    int32_t count = 0;
    if (next_line(in.file, line, too_long) && !too_long) {
        // Text after the number is tolerated, so "12 rows" gives 12. A missing or overlong count
        // line leaves count at 0, which the range test below rejects.
        const long value = std::strtol(line.c_str(), nullptr, 10);
        count = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    }
    if (count < 1 || count > WEAPONRY_MAX_ROWS) stop("ERROR ALLOCATING weapon_data size = %d", count);
    // Rows are collected in a local list and moved into the table only once all have passed, so
    // the table never holds a half-read file.
    std::vector<WeaponRow> rows(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::string words[4];
        WeaponRow& row = rows[static_cast<size_t>(i)];
        if (!next_line(in.file, line, too_long) || too_long || !parse_row(line, row, words))
            stop("ERROR READING WEAPONRY.dat weapon %d", i);
        row.type = weaponry_type_index(words[0].c_str(), 0);
        if (row.type < 0) stop("Unmatched type for weapon type : weaponry.dat :%s", words[0].c_str());
        row.blast = weaponry_type_index(words[1].c_str(), 1);
        if (row.blast < 0) stop("Unmatched type for blast type : weaponry.dat : %s", words[1].c_str());
        const int32_t lighting = weaponry_type_index(words[2].c_str(), 2);
        if (lighting < 0) stop("Unmatched type for graphics flag : weaponry.dat : %s", words[2].c_str());
        row.render_flags = lighting == 0 ? WEAPON_SELF_LIT_FLAGS : WEAPON_SUN_LIT_FLAGS;
    }
    weapon_data = std::move(rows);
}

// The class test keeps an id of some other kind of object from being read as a projectile;
// subclasses pass. Before class_weapon is made every id gives null.
WeaponData* weapon_instance(int32_t id) {
    WeaponData* data = instance_as<WeaponData>(id);
    const ObjectRecord* record = object_record(id);
    if (data == nullptr || record == nullptr || class_weapon == nullptr) return nullptr;
    return record->object_class == class_weapon || class_is_a(record->object_class, class_weapon) ? data : nullptr;
}

// Each shot asks: the cache first, so the file is looked for only once a
// mission (the cache is emptied between missions, so no pointer is kept here).
ShapeLOD* find_effect_shape(const char* name) {
    if (ShapeLOD* shape = cached_shape(name)) return shape;
    return letter_shape_exists(name) ? get_shape(name) : nullptr;
}

int32_t weapon_frame_counter() { return clock_frames; }

// Takes the viewer's heading and pitch but no roll, so the round stays upright on a banking view.
void face_camera(Matrix& matrix) {
    Angles angles{};
    angles_from_matrix(&view_state.viewer_matrix, angles);
    angles.roll = 0;
    matrix_set_angles(&matrix, angles);
}

void aim_along(Matrix& matrix, const int32_t* velocity) {
    const double x = velocity[0], y = velocity[1], z = velocity[2];
    // Without movement there is no direction to take, so the matrix keeps its present orientation.
    if (x == 0 && y == 0 && z == 0) return;
    // Forward = (-cos p sin h, sin p, cos p cos h): heading about y, pitch
    // from the horizontal length, roll 0.
    const auto horizontal = static_cast<int64_t>(std::llround(std::hypot(x, z)));
    // Velocity (0, 500, 500) gives an eighth of a turn of pitch and heading 0; (-500, 0, 0) gives
    // a quarter turn of heading and no pitch. Widening before the negation keeps the lowest 32-bit
    // value from overflowing.
    const Angles angles{atan2_angle(velocity[1], horizontal), atan2_angle(-int64_t{velocity[0]}, velocity[2]), 0};
    matrix_set_angles(&matrix, angles);
}

// The order of steps matters: the row supplies the speed, the speed and matrix give the velocity,
// and the start position needs that velocity. All arguments are checked first, so a return of 0
// leaves the instance untouched.
int release_weapon(WeaponData* weapon, int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index) {
    const WeaponRow* row = weapon_row(index);
    if (weapon == nullptr || position == nullptr || matrix == nullptr || row == nullptr) return 0;
    take_row(*weapon, position, index, *row);
    int32_t* v = weapon_words(*weapon) + WEAPON_VELOCITY_WORD;
    // Elements 6 to 8 are the forward axis in fixed point with 4096 as 1.0. At row speed 700, an
    // element of 4096 gives 700 and one of 2048 gives 350.
    for (int i = 0; i < 3; ++i) v[i] = saturate(int64_t{matrix->m[static_cast<size_t>(6 + i)]} * row->speed >> 12);
    start_ahead(*weapon, position);
    WorldData& world = world_of(*weapon);
    world.matrix = *matrix;
    // The orientation points at the projectile's own copy, so the caller's matrix need not outlive
    // the call.
    world.orientation = &world.matrix;
    set_radius(*weapon);
    weapon->firer = firer;
    int32_t side = firer_side(firer, "release weapon");
    if (side < 0 || (firer == player_helicopter() && network_game_flag == 0)) side = 0;
    weapon->amobile.common.side = side;
    return 1;
}

// The caller must have filled the velocity words beforehand, since the start position, speed,
// orientation and radius are all derived from them. The row's speed does not alter the flight.
int init_weapon(WeaponData* weapon, int32_t firer, const int32_t* position, int32_t index) {
    const WeaponRow* row = weapon_row(index);
    if (weapon == nullptr || position == nullptr || row == nullptr) return 0;
    take_row(*weapon, position, index, *row);
    start_ahead(*weapon, position);
    int32_t* w = weapon_words(*weapon);
    w[WEAPON_SPEED_WORD] = saturate(view_approx_length(w[WEAPON_VELOCITY_WORD], w[WEAPON_VELOCITY_WORD + 1],
                                                       w[WEAPON_VELOCITY_WORD + 2]));
    WorldData& world = world_of(*weapon);
    world.orientation = &world.matrix;
    if (w[WEAPON_SPEED_WORD] != 0) aim_along(world.matrix, w + WEAPON_VELOCITY_WORD);
    set_radius(*weapon);
    weapon->firer = firer;
    int32_t side = firer_side(firer, "init_weapon");
    if (side < 0 || firer == player_helicopter()) side = 0;
    weapon->amobile.common.side = side;
    return 1;
}

intptr_t weapon_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WeaponData* data = weapon_instance(id);
    if (data == nullptr) return 0;
    const int32_t dt = frame_delta;
    data->lifetime = saturate(int64_t{data->lifetime} - dt);
    // A lifetime of exactly 0 still flies this frame. After the message the data pointer is not
    // used again, because the handler leads to a kill and the object may be gone.
    if (data->lifetime < 0) {
        send1(id, weapon_messages.timed_out);
        return 0;
    }
    int32_t* w = weapon_words(*data);
    int32_t* v = w + WEAPON_VELOCITY_WORD;
    // Gravity: one world unit per centisecond lost each centisecond is 10000/1024, about 9.8 m/s².
    // It is taken off before the move, so this frame already travels at the new velocity.
    v[1] = saturate(int64_t{v[1]} - dt);
    WorldData& world = world_of(*data);
    BaseData& base = world.base;
    // Must be stored before the move, so that last_position and the new position mark the two ends
    // of this frame's path.
    data->amobile.last_position[0] = base.x;
    data->amobile.last_position[1] = base.y;
    data->amobile.last_position[2] = base.z;
    base.x = saturate(int64_t{base.x} + int64_t{v[0]} * dt);
    base.y = saturate(int64_t{base.y} + int64_t{v[1]} * dt);
    base.z = saturate(int64_t{base.z} + int64_t{v[2]} * dt);
    if (world.orientation == nullptr) world.orientation = &world.matrix;
    if (data->weapon_index == GUN_ROUND_ROW) {
        face_camera(world.matrix);
    } else if (((static_cast<uint32_t>(id) ^ static_cast<uint32_t>(weapon_frame_counter())) & 15u) == 0) {
        w[WEAPON_SPEED_WORD] = saturate(view_approx_length(v[0], v[1], v[2]));
        if (w[WEAPON_SPEED_WORD] != 0) aim_along(world.matrix, v);
    }
    if (world.instance != nullptr) move_view_element(world.instance, Vector{base.x, base.y, base.z}, world.orientation);
    return id;
}

intptr_t weapon_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WeaponData* data = weapon_instance(id);
    if (data == nullptr) return 0;
    WorldData& world = world_of(*data);
    if (data->weapon_index == GUN_ROUND_ROW) {
        // The round is turned again here, so that it faces the view as it stands when drawn, not
        // as it stood at the last update.
        world.orientation = &world.matrix;
        face_camera(world.matrix);
    }
    return world_draw_shape(id);
}

// Builds the fixed layout that new_weapon_ghost reads back: type at 0, sender at 4, id at 8,
// position at 10, twelve matrix words from 22, name at 82, side at 95, row index at 103, firer
// flag at 111. An offset changed here must change there.
bool fill_weapon_letter(int32_t id, uint8_t* letter) {
    WeaponData* data = weapon_instance(id);
    if (data == nullptr || letter == nullptr) return false;
    WorldData& world = world_of(*data);
    const char* name = world.shape != nullptr ? world.shape->name : "";
    const size_t length = std::strlen(name);
    if (length >= WEAPON_LETTER_NAME_SIZE) return false;
    // Clearing the whole letter zeroes the gaps between fields and also supplies the name's
    // terminator, since only the characters themselves are copied later.
    std::memset(letter, 0, WEAPON_LETTER_LENGTH);
    put32(letter, WEAPON_LETTER);
    put32(letter + 4, static_cast<uint32_t>(local_player_id));
    // Only the low 16 bits of the id travel, low byte first: 300 goes as 44 and 1, and the
    // receiver rebuilds 44 + 256.
    letter[8] = static_cast<uint8_t>(id);
    letter[9] = static_cast<uint8_t>(static_cast<uint32_t>(id) >> 8);
    put32(letter + 10, static_cast<uint32_t>(world.base.x));
    put32(letter + 14, static_cast<uint32_t>(world.base.y));
    put32(letter + 18, static_cast<uint32_t>(world.base.z));
    const Matrix& m = world.orientation != nullptr ? *world.orientation : world.matrix;
    for (int i = 0; i < 12; ++i) put32(letter + 22 + 4 * i, static_cast<uint32_t>(m.m[static_cast<size_t>(i)]));
    std::memcpy(letter + 82, name, length);
    // Two bits are sent, so a side of -1 would arrive as 3, a value the receiver refuses.
    put32(letter + 95, static_cast<uint32_t>(data->amobile.common.side & 3));
    put32(letter + 103, static_cast<uint32_t>(data->weapon_index));
    const int32_t player = player_helicopter();
    // The firer goes as a yes or no for the sender's own helicopter, not as an id; the receiver
    // finds that helicopter by name from the sender's number.
    put32(letter + 111, data->firer != 0 && data->firer == player ? 1u : 0u);
    return true;
}

// A wrong letter type stops the program, while a short or implausible letter is traced and
// dropped. These content checks all come before new_object, so a refused letter leaves no
// half-made object behind.
int32_t new_weapon_ghost(const uint8_t* letter, int32_t length) {
    if (letter == nullptr || length < 4) return 0;
    const int32_t type = get32(letter);
    if (type != WEAPON_LETTER) stop("Trying to create new weapon object with wrong letter type <%d>", type);
    if (length < WEAPON_LETTER_LENGTH) {
        debug_trace("NETWARN", "projectile letter of %d bytes ignored", length);
        return 0;
    }
    const int32_t side = get32(letter + 95) & 3;
    const int32_t index = get32(letter + 103);
    char name[WEAPON_LETTER_NAME_SIZE];
    std::memcpy(name, letter + 82, sizeof name);
    if (side == 3 || weapon_row(index) == nullptr) {
        debug_trace("NETWARN", "projectile letter with side %d, weapon %d ignored", side, index);
        return 0;
    }
    // The terminator is looked for first, because letter_shape_exists takes the name as a
    // zero-terminated string.
    if (std::memchr(name, '\0', sizeof name) == nullptr || !letter_shape_exists(name)) {
        debug_trace("NETWARN", "projectile letter with an unknown shape ignored");
        return 0;
    }
    if (class_weapon == nullptr) return 0;
    const int32_t id = new_object(class_weapon);
    if (id == 0) stop("Failed to create new weapon object in new_weapon_ghost");
    WeaponData* data = weapon_instance(id);
    if (data == nullptr) stop("error in new_weapon_ghost- cannot access new_obj data");
    const int32_t sender = get32(letter + 4);
    const int32_t remote = letter[8] | (letter[9] << 8);
    data->amobile.ghost = 1;
    data->amobile.owning_player = sender;
    data->amobile.remote_id = remote;
    data->amobile.update_count = 0;
    WorldData& world = world_of(*data);
    world.base.x = get32(letter + 10);
    world.base.y = get32(letter + 14);
    world.base.z = get32(letter + 18);
    for (int i = 0; i < 12; ++i) world.matrix.m[static_cast<size_t>(i)] = get32(letter + 22 + 4 * i);
    world.orientation = &world.matrix;
    // Player numbers run from 0 to 5 but the names count from 1, so sender 2 gives "Vortak3".
    if ((get32(letter + 111) & 1) != 0 && sender >= 0 && sender < 6) {
        const std::string heli = "Vortak" + std::to_string(sender + 1);
        data->firer = live_object(heli.c_str());
    }
    world.shape = get_shape(name);
    data->amobile.common.side = side;
    data->weapon_index = index;
    world.render_flags = static_cast<uint32_t>(weapon_row(index)->render_flags);
    // Shape, position and matrix are all in place before the object is measured, attached and
    // recorded.
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    data->amobile.silence_time = WEAPON_GHOST_SILENCE;
    // Bound last, so the sender's id leads to a ghost that is already complete.
    bind_remote_id(remote, sender, id);
    return id;
}

// Needs the world messages and the parent class to exist already. The message symbols are filled
// in here too, and weapon_update depends on them to end a flight.
int init_weapon_class() {
    if (world_messages.check_collide == nullptr) stop("At %s:%d check_collide_symbol undefined", "Sim\\Weapon", __LINE__);
    class_weapon = create_class(sizeof(ClassRecord), "Weapon", sizeof(WeaponData), class_a_mobile);
    ClassRecord* c = class_weapon;
    declare_method(c, "penetrating", 1, weapon_penetrating);
    declare_method(c, "burning", 1, weapon_burning);
    declare_method(c, "update", 1, weapon_update);
    declare_method(c, "draw", 1, weapon_draw);
    declare_method(c, "check_collide", 1, weapon_check_collide);
    declare_method(c, "kill", 1, weapon_kill);
    declare_method(c, "timed_out", 1, weapon_timed_out);
    declare_method(c, "hit_ground", 1, weapon_timed_out);
    declare_method(c, "save_state", 2, weapon_save_state);
    declare_method(c, "load_state", 2, weapon_load_state);
    declare_method(c, "video_silent", 1, weapon_video_silent);
    declare_method(c, "remove", 1, recycling_remove);
    declare_method(c, "inform_new_object", 2, weapon_inform_new_object);
    declare_method(c, "who_killed_me", 1, weapon_who_killed_me);
    declare_method(c, "terr_block_update", 1, nullptr);
    // The symbols are assigned by position, so their order must match the members of
    // WeaponMessages.
    weapon_messages = WeaponMessages{getsym("am_i_vortak"), getsym("collide_check"), getsym("timed_out"),
                                     getsym("hit_ground"),  getsym("get_armour_val"), getsym("accept_blast"),
                                     getsym("suppress"),    getsym("penetrating"),    getsym("do_self_lit"),
                                     getsym("inform_new_object")};
    return 1;
}
