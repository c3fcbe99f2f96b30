// The radar mix-in and the radar display's helicopter list.
#include "sim/ai/radar_mix.h"

#include <array>
#include <cstdio>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/los.h"
#include "sim/common/game_settings.h"
#include "sim/terrain/terrain.h"

namespace {

// Adds five radar messages to a class and keeps a separate list of helicopters. The handlers hold
// no radar state of their own: those that need the record ask the host for it on each call through
// radar_of. The lock answer is a grant by default, withdrawn only when the target's jammer cone,
// its range and the terrain test all agree. setup_radar must run for each class that is to answer
// these messages.
constexpr int32_t JAM_ANGLE = 8190;        // 45 degrees
constexpr int32_t EASY_JAM_ANGLE = 16380;  // 90 degrees
// The scale is 1024 world units to a metre: 2000 * 1024 = 2048000.
constexpr int32_t JAM_RANGE = 2048000;     // 2000 m

Symbol* get_radar_addr_symbol = nullptr;
std::vector<int32_t> radar_helis;

// The symbol is looked up on first use, so the handlers also work before init_radar_symbols has
// run. A host that answers 0 gives a null record, which callers must test.
RadarRecord* radar_of(int32_t host) {
    if (get_radar_addr_symbol == nullptr) get_radar_addr_symbol = getsym("get_radar_addr");
    return reinterpret_cast<RadarRecord*>(send1(host, get_radar_addr_symbol));
}

// The record's five values in their saved order.
std::array<int32_t*, 5> words_of(RadarRecord& r) { return {&r.active, &r.first, &r.second, &r.second_again, &r.last_flag}; }

intptr_t radar_save(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    RadarRecord* r = radar_of(id);
    if (r == nullptr) stop("error in save_radar");
    // The longest int32_t, -2147483648, takes 11 characters and the terminator, so 16 is enough.
    char line[16];
    for (const int32_t* word : words_of(*r)) {
        std::snprintf(line, sizeof line, "%ld", static_cast<long>(*word));
        // A failed write returns 0 at once, and lines already written stay in the file.
        if (!sfwrite_line(reinterpret_cast<FileHandle*>(file), line)) return 0;
    }
    return id;
}

intptr_t radar_load(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    RadarRecord* r = radar_of(id);
    if (r == nullptr) stop("error in load_radar");
    // The values go into a temporary first, so a failed read leaves the host's record as it was.
    RadarRecord read{};
    for (int32_t* word : words_of(read)) {
        int value = 0;
        if (!sfread_int(reinterpret_cast<FileHandle*>(file), &value)) return 0;
        *word = value;
    }
    *r = read;
    return id;
}

// The second argument fills two fields: arguments 3 and 7 give the record 1, 3, 7, 7, 1.
intptr_t radar_initialise(int32_t id, intptr_t first, intptr_t second, intptr_t, intptr_t) {
    RadarRecord* r = radar_of(id);
    if (r == nullptr) stop("error in inialise_radar");
    *r = RadarRecord{1, static_cast<int32_t>(first), static_cast<int32_t>(second), static_cast<int32_t>(second), 1};
    return id;
}

intptr_t radar_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

// The target's jammer denies the lock when the radar lies in its forward cone
// within 2000 m and the ground does not stand between them.
intptr_t radar_can_get_lock(int32_t id, intptr_t target, intptr_t result, intptr_t, intptr_t) {
    auto* allowed = reinterpret_cast<int32_t*>(result);
    // Set before the early returns, so a host without a record or an object without world data
    // gets the lock. The verdict is in this value, not in the return value.
    if (allowed != nullptr) *allowed = 1;
    if (radar_of(id) == nullptr) return 1;
    const WorldData* host = world_data(id);
    const WorldData* jammer = world_data(static_cast<int32_t>(target));
    if (host == nullptr || jammer == nullptr) return 1;
    const int32_t angle = game_settings[GS_RADAR_JAMMING] == GS_EASY ? EASY_JAM_ANGLE : JAM_ANGLE;
    const Vector at{host->base.x, host->base.y, host->base.z};
    const Vector from{jammer->base.x, jammer->base.y, jammer->base.z};
    const Matrix* facing = jammer->orientation != nullptr ? jammer->orientation : &jammer->matrix;
    // The cone starts at the target and follows its facing; the radar's position is the point
    // tested. The terrain is checked only once the cone test has passed.
    if (in_view_cone(from, at, facing, angle, JAM_RANGE) &&
        terrain_line_of_sight({at.x, at.y, at.z}, {from.x, from.y, from.z}) && allowed != nullptr)
        *allowed = 0;
    return id;
}

}  // namespace

// The number given with each method counts the receiving object too: initialise_radar has the id
// and two values, hence 3.
void setup_radar(ClassRecord* object_class) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    declare_method(object_class, "save_radar_state", 2, radar_save);
    declare_method(object_class, "load_radar_state", 2, radar_load);
    declare_method(object_class, "initialise_radar", 3, radar_initialise);
    declare_method(object_class, "update_radar", 1, radar_update);
    declare_method(object_class, "can_get_radar_lock", 3, radar_can_get_lock);
}

int init_radar_symbols() {
    for (const char* name : {"save_radar_state", "load_radar_state", "can_get_radar_lock", "update_radar",
                             "initialise_radar", "get_radar_addr", "am_i_vortak"})
        getsym(name);
    get_radar_addr_symbol = getsym("get_radar_addr");
    radar_helis.clear();
    return 1;
}

void add_radar_heli(int32_t helicopter) {
    // Duplicates are not filtered, so a helicopter added twice counts twice.
    radar_helis.push_back(helicopter);
}

void free_radar_helis() {
    // Swapping with an empty vector also releases the storage, which clear alone need not do.
    std::vector<int32_t>().swap(radar_helis);
}

int32_t radar_heli_count() { return static_cast<int32_t>(radar_helis.size()); }
