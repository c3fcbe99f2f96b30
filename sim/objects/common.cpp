// COMMON: the widget of every game object, its handlers and queries, the
// object type table and the object list and ground threat tables.
#include "sim/objects/common.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/common/mode_state.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/network/network_placeholder.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/weapons/shatter.h"
#include "sim/common/game_settings.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/loading_bar.h"
#include "sim/common/user_config.h"
#include "sim/terrain/terrain.h"

// Gives World-descended classes a shared record with side, type, threat values, sounds, shatter
// and collision shape. add_common_widget declares the record's field and its message handlers on a
// class, then loads the two per-type tables from data files. Handlers and queries alike find the
// record by object id, and several handlers pass their message on to the first ancestor without
// the widget. A type number is a position in the name list below, and it also indexes both tables
// and is compared with the group ranges, so the order of the names must not change on its own.
const std::array<const char*, OBTYPE_COUNT> obtype_names = {
    "NO_TYPE", "WEAPON", "STINGER", "AIM9L", "AIM9M", "ATOLL", "WEAPON_END", "AIRCRAFT", "FIXED_WING", "A10",
    "C130", "F117", "F14", "F15", "F16", "HAWK", "B582", "C20", "CESSNA", "MIG21", "MIG27", "MIG29", "SU24",
    "SU25", "AV8", "FIXED_WING_END", "HELICOPTER", "VORTAK", "BLACKHAWK", "HUEY", "CHINOOK", "KA50", "LOACH",
    "MI24", "MI28", "MI8", "HELICOPTER_END", "AIRCRAFT_END", "GROUND_UNIT", "APC", "EE11", "EE3", "EE9", "M1B",
    "MARDER", "BMP", "BMP1", "BMP2", "BMP3", "M113", "M2", "BTR", "BRDM", "M901", "APC_END", "TANK", "LEOP",
    "M1", "T62", "T72", "T80", "SPA", "TANK_END", "SAM", "SA11", "SA13", "SA15", "SA2", "SA3", "SA6", "SA8",
    "SA9", "M48A1", "ROLAND", "SAM_END", "AA", "PAT", "ZSU", "2S6", "M163", "AA_END", "MISS_LAUNCHER", "SCUD",
    "MISS_LAUNCHER_END", "VEHICLE", "HUMVEE", "CAR", "FOURXFOUR", "JEEP", "TRUCK", "FUEL_TRUCK", "VEHICLE_END",
    "MAN", "MANGUN", "MANSAM", "MANMORTAR", "MAN_END", "ARTILLERY", "MLRS", "M101", "M109", "M110", "2S1",
    "2S3", "2S7", "ARTILLERY_END", "GROUND_UNIT_END", "SEA_UNIT", "CRUISER", "KALAMAZOO", "SPEEDBOAT", "BOAT",
    "SUBMARINE", "SEA_UNIT_END", "CULTURAL", "STRUCTURE", "TERMINAL", "HANGER", "CTOWER", "BARRACKS", "GTOWER",
    "MED_TENT", "TENT", "BRIDGE", "WIND_FARM", "LIGHTHOUSE", "SM_BUILD", "LG_BUILD", "COW", "DINOSAUR",
    "CHURCH", "STADIUM", "STRUCTURE_END", "RADAR", "ILS", "DSCS", "RADAR_END", "INDUSTRIAL", "OIL_RIG",
    "OIL_PUMP", "POWER_STATION", "INDUSTRIAL_END", "TARGET", "BULLSEYE", "CUTOUT", "END_TARGET",
    "CULTURAL_END"};

// The position is the targetting type number, and targetting_ranges must list its entries in the
// same order.
const std::array<const char*, TARGETTING_TYPE_COUNT> targetting_type_names = {
    "NONE", "AIRCRAFT", "FIXED_WING", "HELICOPTER", "GROUND_UNIT", "APC", "TANK", "SAM", "AA", "MISS_LAUNCHER",
    "VEHICLE", "MAN", "SEA", "CULTURAL", "STRUCTURE", "RADAR", "INDUSTRIAL", "TARGET", "ARTILLERY"};

// Entry 0 stands for no kind, so read_kill_message searches from 1.
const std::array<const char*, KILL_MESSAGE_KINDS> kill_message_kinds = {
    "", "NONE", "ENEMY", "CIVILIAN", "OUR_GUY", "MORTAR", "POLICE", "CHURCH"};

// Indexed by type number. Types that the file leaves out keep a zero row here, but get
// DEFAULT_THREAT in the ground threat table.
std::array<ObjListRow, OBTYPE_COUNT> obj_list_table{};
std::array<GroundThreatRow, OBTYPE_COUNT> ground_threat_table{};
CommonMessages common_messages{};

namespace {

// Both ends are inclusive and cover the group's opening and "_END" names: 55 is "TANK" and 62 is
// "TANK_END".
struct TypeRange {
    int32_t first, last;
    const char* name;
};

// The numbers are positions in obtype_names, so a name inserted there shifts every later range in
// these three tables. The weapon types 1 to 6 are in neither group table, and obtype_group returns
// their own names.
constexpr TypeRange main_groups[] = {
    {7, 37, "AIRCRAFT"}, {38, 106, "GROUND_UNIT"}, {107, 113, "SEA_UNIT"}, {114, 146, "CULTURAL"}};
constexpr TypeRange sub_groups[] = {
    {8, 25, "FIXED_WING"},   {26, 36, "HELICOPTER"}, {39, 54, "APC"},      {55, 62, "TANK"},
    {63, 74, "SAM"},         {75, 80, "AA"},         {81, 83, "MISS_LAUNCHER"}, {84, 91, "VEHICLE"},
    {92, 96, "MAN"},         {97, 105, "ARTILLERY"}, {107, 113, "SEA_UNIT"}, {115, 132, "STRUCTURE"},
    {133, 136, "RADAR"},     {137, 141, "INDUSTRIAL"}, {142, 145, "TARGET"}};
// By targetting type number; the target group stands for type 17.
constexpr TypeRange targetting_ranges[TARGETTING_TYPE_COUNT] = {
    {0, 146, "NONE"},      {7, 37, "AIRCRAFT"},     {8, 25, "FIXED_WING"}, {26, 36, "HELICOPTER"},
    {38, 106, "GROUND_UNIT"}, {39, 54, "APC"},      {55, 62, "TANK"},      {63, 74, "SAM"},
    {75, 80, "AA"},        {81, 83, "MISS_LAUNCHER"}, {84, 91, "VEHICLE"},  {92, 96, "MAN"},
    {107, 113, "SEA"},     {114, 146, "CULTURAL"},  {115, 132, "STRUCTURE"}, {133, 136, "RADAR"},
    {137, 141, "INDUSTRIAL"}, {142, 145, "TARGET"}, {97, 105, "ARTILLERY"}};

constexpr GroundThreatRow DEFAULT_THREAT = {512000, 30, 2560000, 10, 10};
constexpr int32_t COLLISION_BUCKET_RADIUS = 102400;
constexpr int SMOOTH_FLAG = 0x20, SHINY_FLAGS = 0xe0, SELF_LIT_FLAG = 0x08;
constexpr int WORD_SIZE = 64;

const char* class_name_or_nothing(int32_t id) {
    const ObjectRecord* record = object_record(id);
    return record != nullptr && record->object_class != nullptr ? record->object_class->name : "Nothing";
}

const char* symbolic_name_or_nothing(int32_t id) {
    const BaseData* base = base_data(id);
    if (base == nullptr || base->symbolic_name == nullptr || base->symbolic_name == sym_nil ||
        base->symbolic_name->name == nullptr)
        return "Nothing";
    return base->symbolic_name->name;
}

bool class_has_common(const ClassRecord* object_class) {
    // The COMMON symbol's message number is the index into the class's field offsets, and an
    // offset of 0 or more means the class has the widget. A number outside 1 to OBJ_MESSAGE_SLOTS
    // - 1 answers false before it can be used as an index.
    const intptr_t number = common_messages.common != nullptr ? common_messages.common->message_number.payload : 0;
    return object_class != nullptr && object_class->fields != nullptr && number > 0 && number < OBJ_MESSAGE_SLOTS &&
           object_class->fields[number] >= 0;
}

// The nearest class upwards from the object's own that does not carry the
// widget: Mobile or World for the game bases.
ClassRecord* parent_of_common(int32_t id) {
    // Handlers pass messages on from this class. Going to the direct parent instead could reach a
    // class that carries the widget too and run the same handler again.
    const ObjectRecord* record = object_record(id);
    ClassRecord* c = record != nullptr ? record->object_class : nullptr;
    while (c != nullptr && class_has_common(c)) c = c->parent;
    return c;
}

bool next_word(RecordBody* body, char* buffer, int size) { return body_next_word(body, buffer, size); }
bool next_int(RecordBody* body, int32_t* value) { return body_next_int(body, value); }

// 0 means the word is not a level, which the callers take as a modifier of the level before it.
int level_of_word(const char* word) {
    if (strcasecmp(word, "WEAK") == 0) return 1;
    if (strcasecmp(word, "NORMAL") == 0) return 2;
    if (strcasecmp(word, "STRONG") == 0) return 3;
    return 0;
}

// ":levels": true when the object stays at the current difficulty.
bool levels_keep(RecordBody* body, int32_t id) {
    char word[WORD_SIZE];
    // A modifier applies to the last level named. "NORMAL +" keeps the object at levels 2 and 3,
    // while "WEAK STRONG" keeps it at 1 and 3. An empty list keeps it at no level.
    int last = 0;
    bool keep = false;
    while (next_word(body, word, sizeof word) && std::strcmp(word, ")") != 0) {
        const int level = level_of_word(word);
        if (level != 0) {
            last = level;
            keep = keep || level == difficulty_level;
            continue;
        }
        // A modifier with no level before it is fatal.
        if (last == 0) stop("Illegal difficulty level (%s) for %s", word, class_name_or_nothing(id));
        if (std::strcmp(word, "+") == 0) keep = keep || difficulty_level >= last;
        else keep = keep || last == difficulty_level;
    }
    return keep;
}

bool notlevels_drop(RecordBody* body, int32_t id) {
    char word[WORD_SIZE];
    int last = 0;
    // The reverse of levels_keep: a listed level equal to the current one drops the object, so an
    // empty list drops nothing.
    bool drop = false;
    while (next_word(body, word, sizeof word) && std::strcmp(word, ")") != 0) {
        const int level = level_of_word(word);
        if (level != 0) last = level;
        else if (last == 0) stop("Illegal difficulty level (%s) for %s", word, class_name_or_nothing(id));
        drop = drop || last == difficulty_level;
    }
    return drop;
}

void read_render_keys(RecordBody* body, WorldData& world) {
    if (reader_find_key(body, ":Smooth")) world.render_flags |= SMOOTH_FLAG;
    // Order decides when several keys are present: ":Sharp" undoes ":Smooth", but ":Shiny" sets
    // 0xe0, which includes the smooth bit 0x20, and so turns it on again.
    if (reader_find_key(body, ":Sharp")) world.render_flags &= ~static_cast<uint32_t>(SMOOTH_FLAG);
    if (reader_find_key(body, ":Shiny")) world.render_flags |= SHINY_FLAGS;
}

void read_type_key(RecordBody* body, int32_t id, CommonRecord& common) {
    if (!reader_find_key(body, ":Type")) return;
    char name[OBTYPE_NAME_MAX + 1] = "";
    int32_t side = 0;
    next_word(body, name, sizeof name);
    next_int(body, &side);
    // An unknown name becomes type 0. A missing side stays 0, and a side outside 0 to 2 is fatal.
    common.type = obtype_by_name(name);
    if (side < 0 || side > 2) stop("illegal side read in <%d> <%d,%s>", side, id, class_name_or_nothing(id));
    common.side = side;
}

void read_sound_key(RecordBody* body, const char* key, char* name, int size, int32_t* start, int32_t* end) {
    // Reads on from where the caller's key search left the reader, so the key itself is not
    // needed. Whatever is missing comes back as an empty name or 0.
    name[0] = '\0';
    *start = *end = 0;
    if (!next_word(body, name, size)) return;
    next_int(body, start);
    next_int(body, end);
    (void)key;
}

void read_ambient_sound(RecordBody* body, int32_t id, CommonRecord& common) {
    if (!reader_find_key(body, ":ambient_sound")) {
        set_default_ambient_sound(id);
        return;
    }
    char name[WORD_SIZE];
    int32_t start = 0, end = 0;
    read_sound_key(body, ":ambient_sound", name, sizeof name, &start, &end);
    // "NONE" means no new sound and no default either; a record without the key gets the default.
    if (std::strcmp(name, "NONE") == 0) return;
    // The record owns its ambient sound, so an earlier one is released before the pointer is
    // replaced.
    free_object_sound(common.ambient);
    common.ambient = new_ambient_sound(id, get_sound_sample(name), 1.0f, metres_to_units(start),
                                       metres_to_units(end));
}

void read_dead_sound(RecordBody* body, int32_t id, CommonRecord& common) {
    if (!reader_find_key(body, ":dead_sound")) {
        set_default_dead_sound(id);
        return;
    }
    char name[WORD_SIZE];
    int32_t start = 0, end = 0;
    read_sound_key(body, ":dead_sound", name, sizeof name, &start, &end);
    if (std::strcmp(name, "NONE") == 0) {
        // Sample 0 stands for silence; common_kill tests for it before playing.
        common.dead_sound = 0;
        return;
    }
    common.dead_sound = get_sound_sample(name);
    // The distances stay in metres because they are kept in 16 bits: 40000 is stored as 32767.
    // play_dead_sound converts them when the sound is played.
    common.dead_start = static_cast<int16_t>(std::clamp(start, 0, 32767));
    common.dead_end = static_cast<int16_t>(std::clamp(end, 0, 32767));
}

void read_kill_message(RecordBody* body, int32_t id, CommonRecord& common) {
    if (!reader_find_key(body, ":KillMessage")) return;
    char word[WORD_SIZE];
    if (!next_word(body, word, sizeof word) || std::strcmp(word, ")") == 0)
        stop("No kill message type for <%s>", symbolic_name_or_nothing(id));
    // The comparison is case-sensitive, and a word not in the list leaves the kind at 0. A record
    // without the key keeps the kind it had.
    common.kill_message = 0;
    for (int i = 1; i < KILL_MESSAGE_KINDS; ++i)
        if (std::strcmp(word, kill_message_kinds[i]) == 0) common.kill_message = i;
}

void read_flare(RecordBody* body, int32_t id) {
    if (!reader_find_key(body, ":Flare")) return;
    // The numbers are x and z in metres, then two values that are multiplied by 100, so 5 becomes
    // 500. Any that are missing stay 0, and the height is always 0.
    int32_t x = 0, z = 0, t1 = 0, t2 = 0;
    next_int(body, &x);
    next_int(body, &z);
    next_int(body, &t1);
    next_int(body, &t2);
    const int32_t position[3] = {metres_to_units(x), 0, metres_to_units(z)};
    new_signal_flare(id, position, saturating_scale(t1, 100), saturating_scale(t2, 100), 1);
}

// Difficulty and detail keys: true when the object is to go.
bool read_presence_keys(RecordBody* body, int32_t id) {
    // Each key alone is enough to drop the object; a later key cannot bring it back.
    bool drop = false;
    if (reader_find_key(body, ":levels") && !levels_keep(body, id)) drop = true;
    if (reader_find_key(body, ":notlevels") && notlevels_drop(body, id)) drop = true;
    int32_t band = 0;
    // The object goes when the world detail is at or below the band: with a band of 2 it is
    // dropped at detail 1 or 2 and stays at 3.
    if (reader_find_key(body, ":notdetails") && next_int(body, &band) && band >= get_world_detail()) drop = true;
    return drop;
}

intptr_t common_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    // The part of the record that belongs to the classes above the widget is read first, even when
    // the object turns out to have no common record.
    class_chain_send2(parent_of_common(id), id, reader);
    CommonRecord* common = common_record(id);
    WorldData* world = world_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (common == nullptr || world == nullptr || body == nullptr) return id;
    read_render_keys(body, *world);
    read_type_key(body, id, *common);
    char word[WORD_SIZE];
    // A ":Shatter" key without a file name falls back to the default as well.
    if (reader_find_key(body, ":Shatter") && next_word(body, word, sizeof word)) common->shatter = load_shatter_file(word);
    else common->shatter = get_default_shatter(id);
    int32_t value = 0;
    if (reader_find_key(body, ":Strength") && next_int(body, &value)) object_strength(*world) = value;
    if (reader_find_key(body, ":Explode") && next_int(body, &value)) common->explode_radius = metres_to_units(value);
    // Sent as a message rather than called directly, so a class with its own set_collision_shape
    // handler gets to answer it.
    if (reader_find_key(body, ":collision") && next_word(body, word, sizeof word))
        send2(id, common_messages.set_collision_shape, reinterpret_cast<intptr_t>(get_shape(word)));
    if (read_presence_keys(body, id)) kill_object(id);
    if (reader_find_key(body, ":selflit")) world->render_flags |= SELF_LIT_FLAG;
    if (reader_find_key(body, ":Importance") && next_int(body, &value)) common->importance = value;
    // The target is both marked in its record, for is_primary_target, and entered in the list of
    // primary targets.
    if (reader_find_key(body, ":Primary")) {
        common->primary = 1;
        add_primary_target(id);
    }
    read_ambient_sound(body, id, *common);
    read_dead_sound(body, id, *common);
    read_kill_message(body, id, *common);
    read_flare(body, id);
    update_loading_bar();
    return id;
}

intptr_t common_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // This reset has to come before fd_read, because it wipes the type, side, strength and other
    // values that the record sets.
    class_chain_send1(parent_of_common(id), id);
    CommonRecord* common = common_record(id);
    WorldData* world = world_data(id);
    if (common == nullptr || world == nullptr) return 0;
    // The orientation points at the object's own matrix, so code that turns the object through the
    // pointer changes that matrix.
    world->orientation = &world->matrix;
    world->matrix = identity_matrix;
    common->side = common->type = 0;
    // -1 means not looked up yet; get_importance and get_threat_levels replace it with the values
    // from the type's table row on first use.
    common->importance = common->long_threat = common->short_threat = -1;
    common->primary = 0;
    common->explode_radius = 0;
    // With a strength of 1 any hit of at least 1 destroys the object, unless the record gives it
    // more.
    object_strength(*world) = 1;
    return id;
}

void play_dead_sound(int32_t id, const CommonRecord& common) {
    const BaseData* base = base_data(id);
    const int32_t position[3] = {base->x, base->y, base->z};
    // A start distance of 0 selects the plain sound at the master effects volume. Otherwise the
    // metres are turned into world units at 1024 each, so 50 becomes 51200.
    if (common.dead_start != 0)
        play_object_sound_ranged(0, common.dead_sound, 0, 1.0f, 4, position, common.dead_start * 1024,
                                 common.dead_end * 1024);
    else
        play_object_sound(0, common.dead_sound, 0, sfx_master_volume, 4, position);
}

intptr_t common_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ClassRecord* parent = parent_of_common(id);
    CommonRecord* common = common_record(id);
    const BaseData* base = base_data(id);
    if (common != nullptr && base != nullptr) {
        // The time passed on is at least 1, so a kill at game time 0 is still reported with a
        // non-zero time. Objects without a symbolic name are not reported.
        if (base->symbolic_name != nullptr && base->symbolic_name != sym_nil) kill_unit(base->symbolic_name, std::max(game_time, 1));
        remove_from_threat_lists(id);
        if (common->shatter != nullptr && shatter_switch) shatter_object(id, common->shatter);
        GhostFields ghost{};
        // In a network game the kill is sent only for objects that have ghost fields and are not
        // flagged as ghosts themselves.
        if (network_game_flag && ghost_fields(id, ghost) && !*ghost.ghost) send_kill_ghost(id);
        if (common->dead_sound != 0) play_dead_sound(id, *common);
    }
    // The parent's kill comes last, since the steps above still need the object's name, position
    // and record.
    return class_chain_send1(parent, id);
}

intptr_t common_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ClassRecord* parent = parent_of_common(id);
    // The tidy messages go out first, while the object and its record can still be reached.
    send1(id, common_messages.easyheli_tidy);
    send1(id, common_messages.drawbits_tidy);
    send1(id, common_messages.sounds_tidyup);
    if (CommonRecord* common = common_record(id)) {
        free_object_sound(common->ambient);
        // Both pointers are cleared once their object is released, so a later pass through the
        // record finds nothing to release twice.
        common->ambient = nullptr;
        if (common->collision_instance != nullptr) remove_view_element(common->collision_instance);
        common->collision_instance = nullptr;
    }
    return class_chain_send1(parent, id);
}

intptr_t common_become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // An object that is already the viewer leaves the clip window and view centre as they are.
    if (viewer_object() == id) return id;
    set_viewer_object(id);
    const int width = graphics_state.config.width, height = graphics_state.config.height;
    // The clip limits are inclusive: a 640 by 480 screen gives 0 to 639 and 0 to 479, with the
    // centre at 320, 240.
    set_clip_window(0, width - 1, 0, height - 1);
    set_view_centre(width / 2, height / 2);
    return id;
}

intptr_t common_follow_ground(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* world = world_data(id);
    if (world == nullptr) return 0;
    TerrainNormal normal{};
    const int32_t height = get_terrain_height_normal(world->base.x, world->base.z, 1, &normal);
    // Without ground the object is left untouched. The answer is zero-extended, so with a 64-bit
    // intptr_t it is +2147483648 and not a negative number.
    if (height == NO_HEIGHT) return static_cast<intptr_t>(static_cast<uint32_t>(0x80000000u));
    Matrix* m = world->orientation != nullptr ? world->orientation : &world->matrix;
    // The normal in the object's own frame: its matrix times the vector.
    const int32_t n[3] = {normal.x, normal.y, normal.z};
    // Matrix elements are fixed point with 4096 for 1.0, so each sum is divided by 4096. The
    // products are taken in 64 bits to keep them from overflowing.
    int64_t local[3];
    for (int r = 0; r < 3; ++r)
        local[r] = (int64_t{m->m[3 * r]} * n[0] + int64_t{m->m[3 * r + 1]} * n[1] + int64_t{m->m[3 * r + 2]} * n[2]) / 4096;
    // The two turns tilt the object's up axis onto the ground normal. If it already matches,
    // local[0] and local[2] are 0 and nothing turns. With local[1] at 0 the normal is square to
    // the up axis and the tilt is skipped.
    if (local[1] != 0) {
        matrix_rotate_x(m, atan2_angle(-local[2], local[1]));
        matrix_rotate_z(m, atan2_angle(local[0], local[1]));
    }
    world->base.y = height;
    return height;
}

intptr_t common_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const CommonRecord* common = common_record(id);
    const WorldData* world = world_data(id);
    if (common == nullptr || world == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // common_load_state reads these three numbers back in the same order: side, type, render
    // flags.
    const int ok = world_printf(out, "%ld\n%ld\n%ld\n", long{common->side}, long{common->type},
                                static_cast<long>(world->render_flags));
    return ok ? id : 0;
}

intptr_t common_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    CommonRecord* common = common_record(id);
    WorldData* world = world_data(id);
    if (common == nullptr || world == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int side = 0, type = 0, flags = 0;
    // All three numbers are read before any is stored, so a short file leaves the object
    // unchanged.
    if (!sfread_int(in, &side) || !sfread_int(in, &type) || !sfread_int(in, &flags)) return 0;
    common->side = std::clamp(side, 0, 2);
    // Clamped because the type later indexes the name and threat tables.
    common->type = std::clamp(type, 0, OBTYPE_COUNT - 1);
    world->render_flags = static_cast<uint32_t>(flags);
    return id;
}

intptr_t common_get_type_data(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const CommonRecord* common = common_record(id);
    return common != nullptr ? common->type : 0;
}

intptr_t common_set_collision_shape(int32_t id, intptr_t shape, intptr_t, intptr_t, intptr_t) {
    CommonRecord* common = common_record(id);
    WorldData* world = world_data(id);
    if (common == nullptr || world == nullptr) return 0;
    auto* lod = reinterpret_cast<ShapeLOD*>(shape);
    common->collision_shape = lod;
    // The old instance goes before a new one is made, so the object never has two in the view. A
    // null shape or one without geometry leaves none, and common_mobile_colln_elem then answers
    // with the drawn instance.
    if (common->collision_instance != nullptr) remove_view_element(common->collision_instance);
    common->collision_instance = nullptr;
    if (lod == nullptr || lod->geometry == nullptr) return id;
    const Vector at{world->base.x, world->base.y, world->base.z};
    common->collision_instance = create_shape_instance(lod->geometry, at, world->orientation, id, 0);
    (void)COLLISION_BUCKET_RADIUS;
    return id;
}

intptr_t common_check_ambient_sound(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    CommonRecord* common = common_record(id);
    if (common == nullptr || common->ambient == nullptr) return 0;
    // The existing sound is kept and only tied to the current player helicopter, so this has to be
    // sent again when the player changes to another one.
    rebind_object_sound(common->ambient, player_helicopter());
    return id;
}

intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// Interned by every installation (a new symbol table makes new symbols),
// and on first use by the queries.
void intern_common_messages(bool again = false) {
    if (common_messages.common != nullptr && !again) return;
    // Filled by position, so the names must stand in the order of the struct's fields.
    common_messages = {getsym("COMMON"),        getsym("is_common"),           getsym("is_aircraft"),
                       getsym("is_grall"),      getsym("easyheli_tidy"),       getsym("drawbits_tidy"),
                       getsym("sounds_tidyup"), getsym("set_collision_shape"), getsym("check_ambient_sound"),
                       getsym("save_common_state"), getsym("load_common_state")};
}

int32_t weapon_code(const char* word) {
    // The code is the position in this list; an unknown word, or one in another case, gives -1.
    static constexpr const char* codes[] = {"GUN", "ROCKET", "HELLFIRE", "AA"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(word, codes[i]) == 0) return i;
    return -1;
}

bool read_unsigned(FileHandle* file, int32_t* value) {
    int v = 0;
    // On failure the caller's value stays as it was, which is 0 in both table readers. Negative
    // numbers are passed through.
    if (!sfread_int(file, &v)) return false;
    *value = v;
    return true;
}

// A row of a name the table does not hold is skipped; "NO_TYPE" is row 0.
int row_of_name(const char* name, const char* file_name) {
    const int32_t type = obtype_by_name(name);
    // obtype_by_name answers 0 both for "NO_TYPE" and for an unknown name, so the text is compared
    // again to tell them apart.
    if (type == 0 && strcasecmp(name, "NO_TYPE") != 0) {
        debug_trace("objects", "%s: unknown object type <%s> skipped", file_name, name);
        return -1;
    }
    return type;
}

}  // namespace

bool body_next_word(RecordBody* body, char* buffer, int size) {
    // The result of the token read is not used; a word counts as read only when the position moved
    // and the buffer is not empty.
    const int32_t before = body->position;
    reader_read_token(body, buffer, size);
    return body->position != before && buffer[0] != '\0';
}

bool body_next_int(RecordBody* body, int32_t* value) {
    char word[WORD_SIZE];
    // Only a missing word gives false. The word is used up even if it is not a number, and strtol
    // then makes it 0.
    if (!body_next_word(body, word, sizeof word)) return false;
    *value = static_cast<int32_t>(std::strtol(word, nullptr, 10));
    return true;
}

CommonRecord* common_record(int32_t id) {
    // The symbols may not exist yet when a query comes before any class has taken the widget.
    intern_common_messages();
    return static_cast<CommonRecord*>(get_field(id, common_messages.common));
}

void add_common_widget(ClassRecord* object_class, int32_t offset) {
    // Must come first: class_has_common works through the COMMON symbol, and a new symbol table
    // needs new symbols.
    intern_common_messages(true);
    if (object_class == nullptr) stop("Unable to setup widget at %s:%d: class is NULL", "Sim\\Common", __LINE__);
    // Inherited fields count too, so one line of descent can take the widget only once.
    if (class_has_common(object_class))
        stop("Unique name %s already assigned in %s (check %s:%d)", "COMMON", object_class->name, "Sim\\Common",
             __LINE__);
    if (object_class != class_world && !class_is_a(object_class, class_world))
        stop("Class %s must be descended from World to use common widget", object_class->name);
    declare_field(object_class, "COMMON", offset);
    // The number counts the arguments including the object id: kill takes the id alone, fd_read
    // the id and the reader.
    declare_method(object_class, "become_viewer", 1, common_become_viewer);
    declare_method(object_class, "kill", 1, common_kill);
    declare_method(object_class, "fd_read", 2, common_fd_read);
    declare_method(object_class, "save_common_state", 2, common_save_state);
    declare_method(object_class, "load_common_state", 2, common_load_state);
    declare_method(object_class, "destroy", 1, common_destroy);
    declare_method(object_class, "follow_ground", 1, common_follow_ground);
    declare_method(object_class, "is_common", 1, answer_one);
    declare_method(object_class, "reset", 1, common_reset);
    declare_method(object_class, "get_type_data", 1, common_get_type_data);
    declare_method(object_class, "set_collision_shape", 2, common_set_collision_shape);
    declare_method(object_class, "check_ambient_sound", 1, common_check_ambient_sound);
    // Both tables are filled again from their files for each class that takes the widget.
    load_obj_list();
    load_ground_threats();
}

void read_obj_list(FileHandle* file) {
    char word[OBTYPE_NAME_MAX + 1];
    if (!sfread_string(file, word, sizeof word) || std::strcmp(word, "OBJECT_LIST") != 0)
        stop("obj_list.dat incorrect format - couldn't find OBJECT_LIST");
    // If the count cannot be read it stays 0 and no rows are read.
    int32_t count = 0;
    read_unsigned(file, &count);
    for (int32_t row = 0; row < count; ++row) {
        ObjListRow values{};
        char weapons[2][ATTACK_WEAPON_NAME_MAX + 1];
        if (!sfread_string(file, word, sizeof word)) stop("Error reading obj_list.dat object num %d", row);
        read_unsigned(file, &values.importance);
        read_unsigned(file, &values.long_threat);
        read_unsigned(file, &values.short_threat);
        for (auto& weapon : weapons)
            if (!sfread_string(file, weapon, sizeof weapon)) stop("Error reading obj_list.dat object num %d", row);
        values.weapons[0] = weapon_code(weapons[0]);
        values.weapons[1] = weapon_code(weapons[1]);
        // The name is looked up only after the whole row has been read, so an unknown type is
        // skipped with the file already at the next row. If a type appears twice, the later row
        // wins.
        const int type = row_of_name(word, "obj_list.dat");
        if (type >= 0) obj_list_table[static_cast<size_t>(type)] = values;
    }
}

void read_ground_threats(FileHandle* file) {
    char word[OBTYPE_NAME_MAX + 1];
    if (!sfread_string(file, word, sizeof word) || std::strcmp(word, "GR_THREAT_LIST") != 0)
        stop("GR_THREAT_LIST.dat incorrect format - couldn't find GR_THREAT_LIST keyword");
    int32_t count = 0;
    read_unsigned(file, &count);
    for (int32_t row = 0; row < count; ++row) {
        if (!sfread_string(file, word, sizeof word)) stop("Error reading grthreat.dat object num %d", row);
        int32_t v[5] = {};
        for (int32_t& value : v) read_unsigned(file, &value);
        // The first and third numbers are ranges in metres and are stored in world units; the
        // other three are stored as read.
        const GroundThreatRow values{metres_to_units(v[0]), v[1], metres_to_units(v[2]), v[3], v[4]};
        const int type = row_of_name(word, "grthreat.dat");
        if (type >= 0) ground_threat_table[static_cast<size_t>(type)] = values;
    }
}

void load_obj_list() {
    FileHandle* file = sfopen(data_path, "obj_list.dat", "r");
    if (file == nullptr) stop("Couldn't open file data\\obj_list.dat");
    obj_list_table.fill(ObjListRow{});
    read_obj_list(file);
    sfclose(file);
}

void load_ground_threats() {
    FileHandle* file = sfopen(data_path, "grthreat.dat", "r");
    if (file == nullptr) stop("Couldn't open file data\\grthreat.dat");
    // Filled before reading, so that types the file does not list still have a usable pair of
    // ranges.
    ground_threat_table.fill(DEFAULT_THREAT);
    read_ground_threats(file);
    sfclose(file);
}

int32_t get_side(int32_t id) {
    const CommonRecord* c = common_record(id);
    return c ? c->side : 0;
}

int32_t get_obtype(int32_t id) {
    const CommonRecord* c = common_record(id);
    return c ? c->type : 0;
}

int32_t get_explode_radius(int32_t id) {
    const CommonRecord* c = common_record(id);
    return c ? c->explode_radius : 0;
}

namespace {
const ObjListRow& row_of(int32_t type) {
    // An out-of-range type gets the first or last row instead of reading outside the table.
    return obj_list_table[static_cast<size_t>(std::clamp(type, 0, OBTYPE_COUNT - 1))];
}
}  // namespace

int32_t get_importance(int32_t id) {
    CommonRecord* c = common_record(id);
    if (c == nullptr) return 0;
    // The table value is copied into the record once, so a later change of type does not alter it.
    // An ":Importance" from the record has already replaced the -1 and wins over the table.
    if (c->importance == -1) c->importance = row_of(c->type).importance;
    return c->importance;
}

int32_t get_threat_levels(int32_t id, int32_t* long_threat, int32_t* short_threat) {
    CommonRecord* c = common_record(id);
    if (c == nullptr) {
        if (long_threat) *long_threat = 0;
        if (short_threat) *short_threat = 0;
        return 0;
    }
    // Only the long value is tested, and both are filled together, so code that sets one must set
    // the other too.
    if (c->long_threat == -1) {
        c->long_threat = row_of(c->type).long_threat;
        c->short_threat = row_of(c->type).short_threat;
    }
    if (long_threat) *long_threat = c->long_threat;
    if (short_threat) *short_threat = c->short_threat;
    return c->long_threat;
}

void get_attack_weapons(int32_t type, int32_t* first, int32_t* second) {
    const ObjListRow& row = row_of(type);
    if (first) *first = row.weapons[0];
    if (second) *second = row.weapons[1];
}

int32_t is_primary_target(int32_t id) {
    const CommonRecord* c = common_record(id);
    return c ? c->primary : 0;
}

int32_t get_kill_message_type(int32_t id) {
    const CommonRecord* c = common_record(id);
    return c ? c->kill_message : 0;
}

int32_t reduce_strength(int32_t id, int32_t attacker, int32_t damage) {
    WorldData* world = world_data(id);
    if (world == nullptr || common_record(id) == nullptr) return 0;
    int32_t& strength = object_strength(*world);
    // Damage by the object to itself does not count. Strength 0 means already destroyed, or never
    // destructible if the record gave 0, so only the hit that brings it down answers 1. From 10, a
    // hit of 4 leaves 6 and answers 0, the next of 6 answers 1, and further hits answer 0.
    if (attacker == id || strength == 0) return 0;
    // Calculated in 64 bits and clamped, so extreme damage cannot wrap round; negative damage adds
    // strength.
    strength = static_cast<int32_t>(std::clamp<int64_t>(int64_t{strength} - damage, INT32_MIN, INT32_MAX));
    if (strength > 0) return 0;
    strength = 0;
    return 1;
}

void reset_shatter(int32_t id) {
    if (CommonRecord* c = common_record(id)) c->shatter = get_default_shatter(id);
}

void check_all_ambient_sounds() {
    intern_common_messages();
    List* list = world_list();
    if (list == nullptr) return;
    // The list is a ring whose head holds no object, so the walk ends on returning to it. The next
    // link is read after the send, so the handler must not take its object off the list.
    for (ListNode* n = list->next; n != list; n = n->next)
        send1(static_cast<int32_t>(n->item), common_messages.check_ambient_sound);
}

const char* obtype_name(int32_t type) {
    if (type < 0 || type >= OBTYPE_COUNT) stop("invalid OBTYPE_NUM %d ", type);
    return obtype_names[static_cast<size_t>(type)];
}

int32_t obtype_by_name(const char* name) {
    if (name == nullptr) return 0;
    // Case is ignored and the first match wins. 0 is also the answer for an unknown or null name.
    for (int i = 0; i < OBTYPE_COUNT; ++i)
        if (strcasecmp(name, obtype_names[static_cast<size_t>(i)]) == 0) return i;
    return 0;
}

const char* obtype_group(int32_t type, int32_t level) {
    // Also serves as the range check, since obtype_name stops on a bad type. For type 59, level 1
    // gives "GROUND_UNIT", level 2 "TANK" and any other level its own name, "T72".
    const char* own = obtype_name(type);
    if (level == 1) {
        for (const TypeRange& r : main_groups)
            if (type >= r.first && type <= r.last) return r.name;
    } else if (level == 2) {
        for (const TypeRange& r : sub_groups)
            if (type >= r.first && type <= r.last) return r.name;
    }
    return own;
}

int32_t targetting_type_by_name(const char* name) {
    if (name == nullptr) return 0;
    for (int i = 0; i < TARGETTING_TYPE_COUNT; ++i)
        if (strcasecmp(name, targetting_type_names[static_cast<size_t>(i)]) == 0) return i;
    return 0;
}

int32_t is_unit_of_type(int32_t type, int32_t targetting_type) {
    // 18 is the last entry of targetting_ranges, so this limit must move when a targetting type is
    // added.
    if (targetting_type > 18 || targetting_type < 0)
        stop("unexpected Targetting_type in is_unit_of_type <%d>", targetting_type);
    // Targetting type 0 accepts any type, without a range test. Otherwise type 59 matches 4, with
    // its range of 38 to 106, but not 5, with 39 to 54.
    if (targetting_type == 0) return 1;
    const TypeRange& r = targetting_ranges[static_cast<size_t>(targetting_type)];
    return type >= r.first && type <= r.last ? 1 : 0;
}

int32_t get_ground_threat(int32_t id, int32_t distance) {
    const GroundThreatRow& row =
        ground_threat_table[static_cast<size_t>(std::clamp(get_obtype(id), 0, OBTYPE_COUNT - 1))];
    // Past this point the distance lies strictly between the ranges, so the divisor below is above
    // 0 even if a row has equal or swapped ranges. Between them the value runs in a straight line:
    // with 30 at 512000 and 10 at 2560000, a distance of 1536000 gives 20.
    if (distance >= row.far_range) return row.far_value;
    if (distance <= row.near_range) return row.near_value;
    // In 64 bits: the ranges come from the data file.
    const int64_t sum = (int64_t{distance} - row.near_range) * row.far_value +
                        int64_t{row.near_value} * (int64_t{row.far_range} - distance);
    return static_cast<int32_t>(sum / (int64_t{row.far_range} - row.near_range));
}

int32_t get_ground_threat_extra(int32_t id) {
    return ground_threat_table[static_cast<size_t>(std::clamp(get_obtype(id), 0, OBTYPE_COUNT - 1))].extra;
}

intptr_t common_mobile_colln_elem(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    CommonRecord* common = common_record(id);
    WorldData* world = world_data(id);
    if (common == nullptr || world == nullptr) return 0;
    // An object without a collision shape of its own is tested with the shape it is drawn with.
    if (common->collision_instance == nullptr) return reinterpret_cast<intptr_t>(world->instance);
    const auto frame = static_cast<int32_t>(graphics_state.frame_counter);
    // The collision instance is moved only when asked for, and at most once a frame. If the object
    // moves again within the same frame, the instance follows at the first request of a later one.
    if (frame != common->collision_frame) {
        common->collision_frame = frame;
        const Vector at{world->base.x, world->base.y, world->base.z};
        move_view_element(common->collision_instance, at, world->orientation);
    }
    return reinterpret_cast<intptr_t>(common->collision_instance);
}
