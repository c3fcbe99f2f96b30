// The classes Grall, Grartic and Grartil: their messages, the armed
// vehicles' parameter keywords and older parameter format, GRALLS entries
// and snapshots.
#include "sim/ai/grall.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/grall_local.h"
#include "sim/ai/grunit_local.h"
#include "sim/common/geometry.h"
#include "sim/objects/common.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/guidance.h"
#include "sim/weapons/vk_light.h"

// Sets up the vehicle classes Grall and Grartil, both built on Grunit, and Grartic, the separate
// object that serves as a Grall's turret or barrel. Settings come in by keyword, in an older fixed
// order of values or through a GRALLS entry, and are scaled to world units, angle units and
// hundredths of a second as they are read. A Grall holds the ids of its parts and each part the id
// of its host: updates go from vehicle to part, hits from part to vehicle. Snapshots run
// superclass first, and loading must follow the saving order value by value. The superclasses must
// exist before the init functions run.
ClassRecord* class_grall = nullptr;
ClassRecord* class_grartic = nullptr;
ClassRecord* class_grartil = nullptr;
// Shared by all vehicle reading, so it describes one vehicle at a time. Its flags record which
// keywords have been seen, letting a keyword that depends on an earlier one stop when the order is
// wrong.
GrallReadState grall_read_state{};
GrallMessages grall_msg{};

namespace {

constexpr int WORD_SIZE = 64;
constexpr int32_t PART_LIGHT_LEVEL = 20;
// Timers and delays count hundredths of a second, so seconds are multiplied by this, and a turn
// rate in degrees per second is divided by it to give the turn for one hundredth.
constexpr int32_t SECOND = 100;

// Answers null for an id without a record or instance, for a class not yet created and for an
// object of an unrelated class; subclasses pass. Several callers ask again after a send or after
// creating an object instead of keeping the old pointer.
template <typename T>
T* data_of(int32_t id, ClassRecord* c) {
    const ObjectRecord* record = object_record(id);
    if (c == nullptr || record == nullptr || record->instance == nullptr || !class_is_a(record->object_class, c))
        return nullptr;
    return static_cast<T*>(record->instance);
}

const char* file_name_of(const FileHandle* file) {
    return file == nullptr || file->name.empty() ? "(archive member)" : file->name.c_str();
}

int32_t read_int(FileHandle* file, const char* keyword) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("param file value missing for <%s> : file %s ", keyword, file_name_of(file));
    return value;
}

// A value times a scale, saturated: parameter files are outside input.
int32_t times(int64_t value, int64_t scale, int64_t divisor = 1) {
    // The product is formed in 64 bits before the division, so the fraction is dropped only at the
    // end: 155 hundredths of a metre give 155 * 1024 / 100 = 1587, where dividing first would
    // leave 1024.
    const int64_t r = value * scale / divisor;
    return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

int32_t read_metres(FileHandle* file, const char* keyword) {
    double value = 0;
    if (!sfread_double(file, &value)) stop("param file value missing for <%s> : file %s ", keyword, file_name_of(file));
    const double units = value * 1024.0;
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // The check has to come before the cast, as converting a double that does not fit an int32_t
    // is undefined. A value of 1.5 passes as 1536.
    if (!(units > INT32_MIN && units < INT32_MAX)) stop("value of %s out of range in %s", keyword, file_name_of(file));
    return static_cast<int32_t>(units);
}

void read_word(FileHandle* file, const char* keyword, char* out, int size) {
    if (!sfread_token(file, out, size)) stop("param file value missing for <%s> : file %s ", keyword, file_name_of(file));
}

void read_quoted_word(FileHandle* file, const char* keyword, char* out, int size) {
    if (!sfread_string(file, out, size)) stop("param file value missing for <%s> : file %s ", keyword, file_name_of(file));
}

// Answers the new part's id, or 0 when new_grartic could not make one; callers store either, 0
// standing for no part.
int32_t make_part(int32_t unit, const char* shape, int32_t a, int32_t b, int32_t c, int32_t follows_hull) {
    const int32_t angles[3] = {a, b, c};
    return new_grartic(unit, shape, angles, follows_hull);
}

// Answers false for a word it does not know, having read nothing from the file. A known keyword
// takes its values straight after it, and a missing value is fatal, so there is no half-read
// result to handle.
bool grall_keyword(int32_t id, GrallData& g, FileHandle* file, const char* keyword) {
    char word[WORD_SIZE];
    GrallReadState& read = grall_read_state;
    if (std::strcmp(keyword, "WEAPONS") == 0) {
        for (int32_t& w : g.weapons) {
            read_word(file, keyword, word, sizeof word);
            w = get_gr_weapon_system(word);
        }
    } else if (std::strcmp(keyword, "TURRET_ANGLE") == 0) {
        g.turret_angle = times(read_int(file, keyword), GRALL_DEGREE);
        read.turret_angle = true;
    } else if (std::strcmp(keyword, "TURRET_SHAPE") == 0) {
        read_word(file, keyword, word, sizeof word);
        // The angle is handed to the part when it is created, so a TURRET_ANGLE coming later would
        // change the vehicle's record but not the turret already made.
        if (!read.turret_angle) stop("declare TURRET_ANGLE before TURRET_SHAPE please");
        const int32_t part = make_part(id, word, 0, g.turret_angle, 0, 1);
        // The record is looked up again because make_part has created an object since g was taken.
        if (GrallData* again = grall_data(id)) again->turret_part = part;
    } else if (std::strcmp(keyword, "TURRET_OFFSET_FULL") == 0) {
        for (int32_t& o : g.turret_offset) o = read_metres(file, keyword);
        read.turret_offset_full = true;
    } else if (std::strcmp(keyword, "TURRET_ROT_SPEED") == 0) {
        // Stored as the turn for one hundredth of a second; the division truncates, so a remainder
        // smaller than one angle unit is lost.
        g.turret_speed = times(read_int(file, keyword), GRALL_DEGREE, SECOND);
    } else if (std::strcmp(keyword, "MAX_ARTICULATION") == 0) {
        for (int32_t& a : g.max_articulation) a = times(read_int(file, keyword), GRALL_DEGREE);
    } else if (std::strcmp(keyword, "THINK_DELAY_TIME") == 0) {
        // Kept as read, already in the timer's own unit. The older format gives seconds instead: a
        // 2 stays 2 here and becomes 200 in grall_read_old_param_file.
        g.think_delay = read_int(file, keyword);
    } else if (std::strcmp(keyword, "BARREL_OFFSET") == 0) {
        // Two values in hundredths of a metre fill the second and third components, 150 becoming
        // 1536; the first component is left as it was.
        g.barrel_offset[1] = times(read_int(file, keyword), 1024, 100);
        g.barrel_offset[2] = times(read_int(file, keyword), 1024, 100);
        read.barrel_offset = true;
    } else if (std::strcmp(keyword, "BARREL_OFFSET_FULL") == 0) {
        int32_t full[3];
        for (int32_t& o : full) o = read_metres(file, keyword);
        if (!read.turret_offset_full) stop("declare TURRET_OFFSET_FULL before BARREL_OFFSET_FULL please ");
        // Both full offsets are given from the same origin, but the barrel's is stored relative to
        // the turret: with the turret at 1.5 m and the barrel at 2.25 m, 2304 - 1536 leaves 768.
        // The subtraction is done in 64 bits because two offsets of opposite sign can differ by
        // more than an int32_t holds.
        for (int i = 0; i < 3; ++i) g.barrel_offset[i] = times(int64_t{full[i]} - g.turret_offset[i], 1);
        read.barrel_offset = true;
    } else if (std::strcmp(keyword, "BARREL_SHAPE") == 0) {
        read_word(file, keyword, word, sizeof word);
        if (!read.barrel_offset) stop("declare BARREL_OFFSET before BARREL_SHAPE please");
        // NIL in upper or lower case makes no barrel, yet the keyword still counts as handled.
        if (strcasecmp(word, "NIL") != 0) {
            const int32_t part = make_part(id, word, 0, 0, 0, 0);
            if (GrallData* again = grall_data(id)) again->barrel_part = part;
        }
    } else if (std::strcmp(keyword, "ELEVATIONS") == 0) {
        const int32_t high = times(read_int(file, keyword), GRALL_DEGREE);
        const int32_t low = times(read_int(file, keyword), GRALL_DEGREE);
        // The file gives the upper limit first. Equal limits are accepted; reversed ones stop
        // here, before either field is changed.
        if (high < low) stop("grall_read_parameter    max first, then min elev");
        g.elev_max = high;
        g.elev_min = low;
    } else if (std::strcmp(keyword, "MOBILE_FIRER") == 0) {
        g.grunit.must_fire = read_int(file, keyword);
    } else {
        return false;
    }
    // Reached for a keyword handled above. One taken by grunit_read_parameter returns earlier and
    // does not set this flag, so such keywords alone do not satisfy the check in grall_fd_read.
    read.param_data = true;
    return true;
}

intptr_t grall_read_parameter(int32_t id, intptr_t file, intptr_t keyword, intptr_t, intptr_t) {
    // The superclass is offered the keyword first and, when it takes it, has also read its values;
    // trying grall_keyword afterwards would read from the wrong place in the file.
    if (grunit_read_parameter(id, file, keyword, 0, 0) != 0) return 1;
    GrallData* g = grall_data(id);
    if (g == nullptr) stop("oops grall read_parameter");
    return grall_keyword(id, *g, reinterpret_cast<FileHandle*>(file), reinterpret_cast<const char*>(keyword)) ? 1
                                                                                                           : 0;
}

intptr_t grall_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    // Every vehicle starts its reading afresh: a vehicle without a
    // parameter file is caught whichever came before it.
    grall_read_state = GrallReadState{};
    const intptr_t result = class_chain_send2(class_grunit, id, reader);
    GrallData* g = grall_data(id);
    if (g == nullptr) stop("unsafe data at %s:%d\n", "grall.cpp", __LINE__);
    g->target = 0;
    // The flag was cleared before the superclass's fd_read, so finding it set means that
    // parameters were read for this very vehicle during that call.
    if (!grall_read_state.param_data) stop("what happened to our ParamFile ?");
    return result;
}

intptr_t grall_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_grunit, id);
    GrallData* g = grall_data(id);
    if (g == nullptr) return result;
    // The ids are only forgotten here, not killed; grall_destroy is the handler that kills the
    // parts.
    g->target = g->turret_part = g->barrel_part = 0;
    g->weapon_index = g->think_timer = 0;
    g->elev_max = GRALL_ELEV_MAX;
    g->elev_min = GRALL_ELEV_MIN;
    g->grunit.must_fire = 1;
    g->grunit.engage.state = ENGAGE_OFF;
    reset_gr_weapon_timers(&g->aim);
    g->track_since = 0;
    g->rescan_due = 0;
    return result;
}

// The class lookup guards against an id whose object has gone or is no Grartic, so a stale part id
// cannot take some other kind of object with it.
void kill_part(int32_t part) {
    if (part != 0 && grartic_data(part) != nullptr) kill_object(part);
}

intptr_t grall_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (GrallData* g = grall_data(id)) {
        // The parts are separate objects and would outlive the vehicle. They go before the
        // superclass's destroy, while the record holding their ids can still be read.
        kill_part(g->turret_part);
        kill_part(g->barrel_part);
        g->turret_part = g->barrel_part = 0;
    }
    return class_chain_send1(class_grunit, id);
}

// Grartic declares its own update as nullptr, so this message from the host is what drives the
// parts. It is sent after the superclass's update, so that they work from the vehicle's new state
// and not from the one before it.
void update_parts(const GrallData& g) {
    if (g.turret_part != 0) send1(g.turret_part, grall_msg.special_update);
    if (g.barrel_part != 0) send1(g.barrel_part, grall_msg.special_update);
}

intptr_t grall_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GrallData* g = grall_data(id);
    // A ghost is moved by update_ghost from network play, never by the AI.
    if (g != nullptr && g->grunit.animate.amobile.ghost) return 0;
    // The radar runs ahead of the superclass's update, and only while it is active.
    if (g != nullptr && g->radar.active != 0) send1(id, grall_msg.update_radar);
    const intptr_t result = class_chain_send1(class_grunit, id);
    // Looked up again since the superclass's update may have ended the vehicle; a null record then
    // skips the parts.
    if ((g = grall_data(id)) != nullptr) update_parts(*g);
    return result;
}

intptr_t grall_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_grunit, id);
    if (const GrallData* g = grall_data(id)) update_parts(*g);
    return result;
}

intptr_t grall_obituary(int32_t id, intptr_t dead, intptr_t, intptr_t, intptr_t) {
    GrallData* g = grall_data(id);
    if (g == nullptr) return 0;
    debug_trace("GRALL", "recieved obit t <%d>", static_cast<int32_t>(dead));
    // Dropping the dead object's id keeps the vehicle from aiming at, or waiting on, an object
    // that is no longer there. Target and missile are tested separately because one id may be held
    // in both.
    if (g->target == dead) g->target = 0;
    if (g->missile == dead) {
        g->missile = 0;
        debug_trace("GRALL", "clearing missile ");
    }
    return 0;
}

// The three arguments are addresses of int32_t values to fill in, and a zero address means that
// the caller does not want that answer. Without a radar guidance system the answer is 0 and
// nothing is written, so callers must not rely on the outputs then.
intptr_t grall_guidance_activity(int32_t id, intptr_t target, intptr_t state, intptr_t kind, intptr_t) {
    const GrallData* g = grall_data(id);
    const GuidanceSystem* system = g != nullptr ? guidance_system(g->grunit.guidance) : nullptr;
    if (system == nullptr || system->technology != TECH_RADAR) return 0;
    if (target != 0) *reinterpret_cast<int32_t*>(target) = g->target;
    if (state != 0) *reinterpret_cast<int32_t*>(state) = g->grunit.engage.state;
    if (kind != 0) *reinterpret_cast<int32_t*>(kind) = 1;
    return g->grunit.engage.state;
}

intptr_t grall_get_radar_addr(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GrallData* g = grall_data(id);
    if (g == nullptr) stop("error in grall: get_radar_addr");
    // Points into the vehicle's own record, so it must not be kept beyond the life of the object.
    return reinterpret_cast<intptr_t>(&g->radar);
}

intptr_t grall_targeting_who(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GrallData* g = grall_data(id);
    return g != nullptr ? g->target : 0;
}

intptr_t grall_do_self_lit(int32_t id, intptr_t mode, intptr_t, intptr_t, intptr_t) {
    // The parts are objects of their own and have to be registered apart from the hull. Modes
    // other than 0 and 1 skip them, but the superclass is still told.
    if (const GrallData* g = grall_data(id); g != nullptr && (mode == 0 || mode == 1)) {
        if (g->turret_part != 0) register_lit_object(g->turret_part, PART_LIGHT_LEVEL);
        if (g->barrel_part != 0) register_lit_object(g->barrel_part, PART_LIGHT_LEVEL);
    }
    return class_chain_send2(class_grunit, id, mode);
}

intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// ---- snapshots ----------------------------------------------------------------------

bool put(FileHandle* out, int32_t value) { return world_printf(out, "%ld\n", long{value}) != 0; }
bool put_all(FileHandle* out, const int32_t* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!put(out, v[i])) return false;
    return true;
}
// On a failed read the values before it have already been stored, so the loaders read into copies
// or local arrays and not into the live record.
bool get_all(FileHandle* in, int32_t* v, int n) {
    for (int i = 0; i < n; ++i) {
        int value = 0;
        if (!sfread_int(in, &value)) return false;
        v[i] = value;
    }
    return true;
}

intptr_t grall_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_grunit, id, file) == 0) return 0;
    const GrallData* g = grall_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (g == nullptr) stop("error in sarge_save");
    // The grouping into arrays fixes the order of the values in the snapshot. A change here needs
    // the same change to the array sizes and indices in grall_load_state, and it makes existing
    // snapshots unreadable.
    const int32_t four[4] = {g->target, g->turret_part, g->turret_angle, g->turret_speed};
    const int32_t five[5] = {g->weapon_index, g->think_timer, g->think_delay, g->missile, g->barrel_part};
    const int32_t limits[2] = {g->elev_max, g->elev_min};
    // The chain of && writes in file order and stops at the first failure. The radar writes its
    // own record through a message, and the elevation limits follow it.
    const bool ok = put_all(out, g->weapons, GRALL_WEAPONS) && save_gr_weapon_timers(out, &g->aim) &&
                    put_all(out, four, 4) && put_all(out, g->turret_offset, 3) && put_all(out, five, 5) &&
                    put_all(out, g->barrel_offset, 3) && put(out, g->elevation) &&
                    send2(id, grall_msg.save_radar_state, file) != 0 && put_all(out, limits, 2);
    return ok ? id : 0;
}

// A slot of -1 is accepted without a lookup; any other index must name an existing weapon system.
bool weapons_known(const int32_t* weapons) {
    for (int i = 0; i < GRALL_WEAPONS; ++i)
        if (weapons[i] != -1 && gr_weapon_system(weapons[i]) == nullptr) return false;
    return true;
}

// Reads the whole record, the elevation limits after the radar record
// included, so that whatever follows is read in step.
intptr_t grall_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_grunit, id, file) == 0) return 0;
    GrallData* g = grall_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (g == nullptr) stop("error in sarge_save");
    // The copy is taken after the superclass has loaded, so it carries the fields just read; taken
    // earlier, it would put the old ones back when stored. A record that ends early leaves the
    // Grall's own fields untouched.
    GrallData v = *g;
    int32_t four[4], five[5], limits[2];
    const bool ok = get_all(in, v.weapons, GRALL_WEAPONS) && load_gr_weapon_timers(in, &v.aim) &&
                    get_all(in, four, 4) && get_all(in, v.turret_offset, 3) && get_all(in, five, 5) &&
                    get_all(in, v.barrel_offset, 3) && get_all(in, &v.elevation, 1);
    if (!ok) return 0;
    // A short record answers 0, but a weapon index outside the slots is fatal, because
    // weapon_index selects an entry of the weapons array.
    if (!weapons_known(v.weapons) || five[0] < 0 || five[0] >= GRALL_WEAPONS)
        stop("grall_load_state: weapon <%d> out of range", five[0]);
    v.target = four[0], v.turret_part = four[1], v.turret_angle = four[2], v.turret_speed = four[3];
    v.weapon_index = five[0], v.think_timer = five[1], v.think_delay = five[2], v.missile = five[3];
    v.barrel_part = five[4];
    *g = v;
    // The copy must be stored before this send: it holds the radar as it was before loading, and
    // storing it afterwards would undo what the radar's loader wrote into the record.
    if (send2(id, grall_msg.load_radar_state, file) == 0 || !get_all(in, limits, 2)) return 0;
    g = grall_data(id);
    g->elev_max = limits[0];
    g->elev_min = limits[1];
    return id;
}

// ---- Grartic ------------------------------------------------------------------------

intptr_t grartic_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (grartic_data(id) != nullptr) kill_object(id);
    return 0;
}

// A part takes no damage itself: the hit is passed to the host as take_damage with the same weapon
// and damage, and the host's answer is returned. A part without a living host ignores it.
intptr_t grartic_vk_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t, intptr_t) {
    const GrarticData* p = grartic_data(id);
    if (p == nullptr || p->host == 0 || object_data(p->host) == nullptr) return 0;
    return send3(p->host, grall_msg.take_damage, weapon, damage);
}

intptr_t grartic_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    const GrarticData* p = grartic_data(id);
    if (p == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    const int32_t tail[3] = {p->follows_hull, p->spare, p->host};
    return put_all(out, p->angles, 3) && put_all(out, tail, 3) ? id : 0;
}

intptr_t grartic_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    GrarticData* p = grartic_data(id);
    if (p == nullptr) stop("error in grartic_load");
    auto* in = reinterpret_cast<FileHandle*>(file);
    int32_t angles[3], tail[3];
    // Both groups are read before any field changes, so a short record leaves the angles and the
    // host as they were.
    if (!get_all(in, angles, 3) || !get_all(in, tail, 3)) return 0;
    std::memcpy(p->angles, angles, sizeof angles);
    // Loaded values are brought into range: any nonzero flag becomes 1, and a negative host
    // becomes 0, which grartic_vk_hit takes as no host.
    p->follows_hull = tail[0] != 0 ? 1 : 0;
    p->spare = tail[1];
    p->host = tail[2] > 0 ? tail[2] : 0;
    return id;
}

// ---- Grartil ------------------------------------------------------------------------

intptr_t grartil_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_grunit, id, reader);
    GrartilData* a = grartil_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    int32_t seconds = 0;
    // The key has to match this spelling exactly. It is followed by one whole number, the reload
    // time in seconds, and a record without either is fatal.
    if (a == nullptr || body == nullptr || !reader_find_key(body, ":GratilData") || !body_next_int(body, &seconds))
        stop("crap grartil Load");
    // A value of 12 sets both fields to 1200, so the timer starts at the full reload time.
    a->reload_time = a->reload_timer = times(seconds, SECOND);
    a->spread = GRARTIL_SPREAD;
    return result;
}

intptr_t grartil_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_grunit, id, file) == 0) return 0;
    const GrartilData* a = grartil_data(id);
    if (a == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The six spare values go out three to a line and the rest one to a line; grartil_load_state
    // reads all nine as single integers in this order.
    const int32_t* s = a->spare;
    const int32_t tail[3] = {a->spread, a->reload_timer, a->reload_time};
    const bool ok = world_printf(out, "%ld %ld %ld\n", long{s[0]}, long{s[1]}, long{s[2]}) &&
                    world_printf(out, "%ld %ld %ld\n", long{s[3]}, long{s[4]}, long{s[5]}) && put_all(out, tail, 3);
    return ok ? id : 0;
}

intptr_t grartil_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_grunit, id, file) == 0) return 0;
    GrartilData* a = grartil_data(id);
    if (a == nullptr) return 0;
    GrartilData v = *a;
    int32_t tail[3];
    if (!get_all(reinterpret_cast<FileHandle*>(file), v.spare, 6) || !get_all(reinterpret_cast<FileHandle*>(file), tail, 3))
        return 0;
    v.spread = tail[0], v.reload_timer = tail[1], v.reload_time = tail[2];
    *a = v;
    return id;
}

// ---- GRALLS entries -----------------------------------------------------------------

void expect_keyword(FileHandle* file, const char* keyword) {
    char word[WORD_SIZE];
    if (!sfread_string(file, word, sizeof word) || std::strcmp(word, keyword) != 0)
        stop("Didnt find keyword %s in %s", keyword, file_name_of(file));
}

void entry_position(FileHandle* file, int32_t* out) {
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        if (!sfread_int(file, &value)) stop("Didnt find keyword POSITION in %s", file_name_of(file));
        const int64_t units = int64_t{value} * 1024;
        // Positions are whole metres. The largest that fits is 2097151, giving 2147482624; 2097152
        // would give 2147483648, one more than an int32_t holds, while -2097152 still fits
        // exactly.
        if (units < INT32_MIN || units > INT32_MAX) stop("value %d of POSITION out of range in %s", value, file_name_of(file));
        out[i] = static_cast<int32_t>(units);
    }
}

// The size includes the terminating zero, so a name may have at most size - 1 characters; a longer
// one is fatal and is not cut short.
void entry_name(FileHandle* file, const char* keyword, char* out, int size) {
    expect_keyword(file, keyword);
    if (!sfread_string(file, out, size))
        stop("name of %s missing or longer than %d characters in %s", keyword, size - 1, file_name_of(file));
}

void entry_type(FileHandle* file, int32_t id) {
    long at = 0;
    // Type is optional, so the place is remembered before looking. When the next word is something
    // else, or there is none, the file is set back and the next reader finds that word again.
    sfgetpos(file, &at);
    char word[WORD_SIZE];
    if (sfread_string(file, word, sizeof word) && std::strcmp(word, "Type") == 0) {
        if (!sfread_string(file, word, sizeof word)) stop("Didnt find keyword Type in %s", file_name_of(file));
        if (GrallData* g = grall_data(id)) g->grunit.animate.amobile.common.type = obtype_by_name(word);
        return;
    }
    sfsetpos(file, at);
}

}  // namespace

// The symbols fill GrallMessages by position, so their order must follow the order of its fields.
// Both the Grall and the Grartic init call this, so neither depends on the other having run first.
void intern_grall_messages() {
    grall_msg = GrallMessages{getsym("special_update"), getsym("update_radar"), getsym("take_damage"),
                              getsym("save_radar_state"), getsym("load_radar_state"), getsym("initialise_radar"),
                              getsym("inform"), getsym("outform"), getsym("get_best_target"),
                              getsym("am_i_vortak"), getsym("is_alive")};
}

GrallData* grall_data(int32_t id) { return data_of<GrallData>(id, class_grall); }
GrarticData* grartic_data(int32_t id) { return data_of<GrarticData>(id, class_grartic); }
GrartilData* grartil_data(int32_t id) { return data_of<GrartilData>(id, class_grartil); }

// Answers 0 when the class has not been created, the host does not exist or no object could be
// made. The angles array must be as long as the part's own, since that many bytes are copied.
int32_t new_grartic(int32_t host, const char* shape, const int32_t* angles, int32_t follows_hull) {
    if (class_grartic == nullptr || object_data(host) == nullptr) return 0;
    const int32_t id = new_object(class_grartic);
    GrarticData* p = grartic_data(id);
    if (p == nullptr) return 0;
    std::memcpy(p->angles, angles, sizeof p->angles);
    WorldData& w = p->amobile.mobile.world;
    w.matrix = identity_matrix;
    // The orientation points at the matrix inside the same record, so a part begins unrotated and
    // with storage of its own.
    w.orientation = &w.matrix;
    p->follows_hull = follows_hull;
    p->host = host;
    // An empty or unknown shape name is not fatal: the part is still made and attached, just
    // without a shape being set here.
    if (shape != nullptr && shape[0] != '\0' && letter_shape_exists(shape)) w.shape = get_shape(shape);
    attach_object(id);
    return id;
}

// This format has no keywords: values are known by their order alone, so reads must not be moved
// or left out. The caller has already taken the first word to recognise the format and passes it
// in as the first weapon.
void grall_read_old_param_file(int32_t unit, FileHandle* file, const char* first_word) {
    GrallData* g = grall_data(unit);
    if (g == nullptr || file == nullptr) stop("oops grall read_parameter");
    // Set by hand because these values do not pass through grall_keyword, and grall_fd_read would
    // otherwise stop.
    grall_read_state.param_data = true;
    char names[2][WORD_SIZE];
    g->weapons[0] = get_gr_weapon_system(first_word);
    for (int i = 0; i < 2; ++i) {
        read_quoted_word(file, "weapons", names[i], WORD_SIZE);
        g->weapons[i + 1] = get_gr_weapon_system(names[i]);
    }
    g->weapon_index = 0;
    const GrWeaponSystem* first = gr_weapon_system(g->weapons[0]);
    // The first slot must hold a real weapon, since weapon_index has just been set to 0 and so
    // selects it.
    if (first == nullptr || first->weapon_index < 0) stop("grall must have a weapon loaded");
    reset_gr_weapon_timers(&g->aim);
    const GuidanceSystem* guide = guidance_system(g->grunit.guidance);
    // Only radar guidance needs this, and a radar that is already active is not started again.
    if (guide != nullptr && guide->technology == TECH_RADAR && g->radar.active == 0)
        send3(unit, grall_msg.initialise_radar, guide->range, guide->radar);
    g = grall_data(unit);
    char shape[WORD_SIZE];
    read_quoted_word(file, "turret shape", shape, sizeof shape);
    g->turret_angle = times(read_int(file, "turret angle"), GRALL_DEGREE);
    g->turret_speed = times(read_int(file, "turret speed"), GRALL_DEGREE, SECOND);
    for (int32_t& a : g->max_articulation) a = times(read_int(file, "articulation"), GRALL_DEGREE);
    g->think_delay = times(read_int(file, "think delay"), SECOND);
    // The older format writes NULL, in capitals, for no turret; the angle and speed before this
    // point are read either way, keeping the file in step.
    if (std::strcmp(shape, "NULL") != 0) {
        const int32_t part = make_part(unit, shape, 0, g->turret_angle, 0, 1);
        if ((g = grall_data(unit)) != nullptr) g->turret_part = part;
    }
    read_quoted_word(file, "barrel shape", shape, sizeof shape);
    g->barrel_offset[1] = times(read_int(file, "barrel offset"), 1024, 100);
    g->barrel_offset[2] = times(read_int(file, "barrel offset"), 1024, 100);
    if (std::strcmp(shape, "NULL") != 0) {
        const int32_t part = make_part(unit, shape, 0, g->barrel_offset[1], g->barrel_offset[2], 0);
        if ((g = grall_data(unit)) != nullptr) g->barrel_part = part;
    }
    reset_gr_weapon_timers(&g->aim);
    g->think_timer = 0;
}

int32_t file_read_grall(FileHandle* file) {
    if (file == nullptr || class_grall == nullptr) return 0;
    const int32_t id = new_object(class_grall);
    GrallData* g = grall_data(id);
    if (g == nullptr) return 0;
    expect_keyword(file, "POSITION");
    int32_t position[3];
    entry_position(file, position);
    char name[SHAPE_NAME_SIZE];
    entry_name(file, "SHAPE", name, sizeof name);
    WorldData* w = &grunit_world(g->grunit);
    w->shape = get_shape(name);
    entry_name(file, "DEADSHAPE", g->grunit.widget.dead_shape, sizeof g->grunit.widget.dead_shape);
    entry_name(file, "SARGE", g->grunit.sarge_name, sizeof g->grunit.sarge_name);
    // The parameter file's name shares the shape name's buffer and thus its length limit.
    entry_name(file, "PARAMFILE", name, sizeof name);
    grall_read_param_file(id, name);
    // These three numbers follow the parameter file's name without a keyword and replace the ones
    // read under POSITION, so it is this second set that places the vehicle.
    entry_position(file, position);
    g = grall_data(id);
    w = &grunit_world(g->grunit);
    w->base.x = position[0], w->base.y = position[1], w->base.z = position[2];
    w->matrix = identity_matrix;
    w->orientation = &w->matrix;
    g->grunit.animate.amobile.common.side = 1;
    w->base.flags |= 0x40;
    g->grunit.dead = 0;
    g->target = 0;
    // Attached only once position, matrix, side and flags are set, so the vehicle does not enter
    // the world half filled in.
    attach_object(id);
    reset_shatter(id);
    entry_type(file, id);
    ++grunit_live_count;
    return id;
}

int init_Grall_class() {
    intern_grall_messages();
    if (class_grunit == nullptr) stop("no superclass");
    class_grall = create_class(sizeof(ClassRecord), "Grall", sizeof(GrallData), class_grunit);
    ClassRecord* c = class_grall;
    // The number counts the object id together with the arguments: 2 here for id and reader, 3
    // below for id, file and keyword. The handlers themselves all take five parameters.
    declare_method(c, "fd_read", 2, grall_fd_read);
    declare_method(c, "read_parameter", 3, grall_read_parameter);
    declare_method(c, "defend", 1, grall_defend);
    declare_method(c, "fire_at", 2, grall_fire_at);
    declare_method(c, "targeting_who", 1, grall_targeting_who);
    declare_method(c, "save_state", 2, grall_save_state);
    declare_method(c, "load_state", 2, grall_load_state);
    declare_method(c, "update", 1, grall_update);
    declare_method(c, "obituary", 2, grall_obituary);
    declare_method(c, "guidance_activity", 4, grall_guidance_activity);
    declare_method(c, "get_radar_addr", 1, grall_get_radar_addr);
    declare_method(c, "reset", 1, grall_reset);
    declare_method(c, "destroy", 1, grall_destroy);
    declare_method(c, "do_self_lit", 2, grall_do_self_lit);
    declare_method(c, "is_grall", 1, answer_one);
    declare_method(c, "update_ghost", 1, grall_update_ghost);
    setup_radar(c);
    declare_method(c, "detail_debug_overlay", 3, grall_detail_debug_overlay);
    declare_method(c, "update_letter", 3, grall_update_letter_handler);
    declare_method(c, "inform_new_object", 2, grall_inform_new_object);
    declare_method(c, "broadcast_ghost_update", 2, grall_broadcast_ghost_update);
    return 1;
}

int init_Grartic_class() {
    intern_grall_messages();
    class_grartic = create_class(sizeof(ClassRecord), "Grartic", sizeof(GrarticData), class_a_mobile);
    ClassRecord* c = class_grartic;
    declare_method(c, "kill", 1, grartic_kill);
    declare_method(c, "vk_hit", 4, grartic_vk_hit);
    declare_method(c, "save_state", 2, grartic_save_state);
    declare_method(c, "load_state", 2, grartic_load_state);
    // A part gets no step of its own; special_update, sent by update_parts, takes its place so
    // that the host decides when the part follows.
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "special_update", 1, grartic_special_update);
    declare_method(c, "create", 1, grartic_create);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}

int init_Grartil_class() {
    if (class_grunit == nullptr) stop("no superclass");
    // Derived from Grunit and not from Grall, so grall_data answers null for a Grartil and none of
    // the turret, barrel or radar handling above applies to it.
    class_grartil = create_class(sizeof(ClassRecord), "Grartil", sizeof(GrartilData), class_grunit);
    ClassRecord* c = class_grartil;
    declare_method(c, "save_state", 2, grartil_save_state);
    declare_method(c, "load_state", 2, grartil_load_state);
    declare_method(c, "fire_at", 2, grartil_fire_at);
    declare_method(c, "fd_read", 2, grartil_fd_read);
    return 1;
}
