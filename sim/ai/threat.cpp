// The Threat class: the "Threater" object, its helicopter slots, threat,
// man and radar lists, and the queries every unit asks it (objects of a side
// within a range, the best target, whether a sensor sees a target).
#include "sim/ai/threat.h"

#include <cstdlib>
#include <cstring>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/los.h"
#include "sim/ai/threat_local.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/environment/time_of_day.h"
#include "sim/heli/vortak.h"
#include "sim/objects/common.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/guidance.h"

// Keeps parallel arrays of weapon, assignment and threat list per helicopter slot inside one
// object, and answers messages from them. A helicopter must be registered by setup_heli_list
// before inform, weapon selection or assignment can find it. The create handler makes the lists
// and the block grid, init_threater zeroes the state and binds the object to its symbol, and the
// squad timing functions reach it through that symbol. Range queries gather blocks from the grid
// and filter their objects by message and distance, while the best-target query walks the world
// list of the opposing side.
ClassRecord* class_threat = nullptr;

namespace {

// Technology code of each helicopter weapon number (gun, rockets, laser-guided
// and air-to-air missiles); any other number keeps the initial code.
constexpr int32_t WEAPON_TECHNOLOGY[4] = {0, 0, 3, 2};
// reset_slots writes this to each slot, so a fresh slot pairs weapon 0 with code 1; the table's
// code 0 for that weapon arrives once set_weapon_selected runs.
constexpr int32_t INITIAL_TECHNOLOGY = 1;
constexpr int32_t AIRCRAFT_FIRST = 7, AIRCRAFT_LAST = 37;

// Symbols resolved once at class set-up, so the range walk can message many objects without
// looking names up each time.
struct ThreatMessages {
    Symbol* is_mobile;
    Symbol* is_world;
    Symbol* is_eniheli;
    Symbol* can_get_radar_lock;
    Symbol* threater;
};
ThreatMessages msg{};

void intern_threat_messages() {
    for (const char* name : {"get_best_target", "radar_inform", "inform", "outform", "reset", "set_weapon_selected",
                             "get_target_id", "setup_heli_list", "tgt_bounding", "select_tgt", "setup_man_list",
                             "suppress", "ineptitude", "obituary", "guidance_activity", "enemy_search",
                             "get_targets_in_range", "can_scan_threat", "is_eniheli"})
        getsym(name);
    // The initialiser is positional: the names must stay in the order of the fields of
    // ThreatMessages.
    msg = {getsym("is_mobile"), getsym("is_world"), getsym("is_eniheli"), getsym("can_get_radar_lock"),
           getsym("Threater")};
}

Vector position_of(const BaseData& base) { return {base.x, base.y, base.z}; }

// The second bound keeps the index inside the array even if heli_count exceeded THREAT_SLOTS.
// Callers must test for -1 before indexing.
int slot_of(const ThreatData& t, intptr_t heli) {
    for (int i = 0; i < t.heli_count && i < THREAT_SLOTS; ++i)
        if (t.heli[i] == heli) return i;
    return -1;
}

// Leaves assigned_time as it was; the zeros in assigned_flag and assigned_threat mark the slot as
// having no threat.
void clear_assignment(ThreatData& t, int slot) {
    t.assigned_threat[slot] = 0;
    t.assigned_flag[slot] = 0;
    t.assigned_distance[slot] = 0;
}

// The items are pointers to separately allocated entries, so these are freed before the list that
// leads to them. The null afterwards makes a second call return at once.
void free_man_list(ThreatData& t) {
    if (t.man_list == nullptr) return;
    for (ListNode* n = t.man_list->next; n != t.man_list; n = n->next)
        block_free(reinterpret_cast<void*>(n->item), sizeof(ThreatManEntry));
    list_free(t.man_list);
    t.man_list = nullptr;
}

void free_slot_lists(ThreatData& t) {
    for (List*& list : t.threat_list) {
        list_free(list);
        list = nullptr;
    }
}

// Slots, reserved values and counts back to their first state.
void reset_slots(ThreatData& t) {
    free_slot_lists(t);
    for (int i = 0; i < THREAT_SLOTS; ++i) {
        t.selected_weapon[i] = t.reserved3[i] = t.assigned_flag[i] = 0;
        t.assigned_threat[i] = t.assigned_time[i] = t.assigned_distance[i] = t.heli[i] = 0;
        t.weapon_technology[i] = INITIAL_TECHNOLOGY;
    }
    // With heli_count at zero no id matches a slot, so inform skips the lists just freed and every
    // helicopter must register again after a reset.
    t.reserved1 = t.reserved2 = t.heli_count = 0;
    // The list is emptied but kept, because setup_man_list refuses to work without one. Popping
    // frees each entry's block, which dropping the nodes alone would leak.
    if (t.man_list != nullptr)
        while (list_count(t.man_list) != 0) block_free(reinterpret_cast<void*>(list_pop_first(t.man_list)), sizeof(ThreatManEntry));
    t.man_count = 0;
}

// The superclass takes the reader first; init_threater then puts the object at the origin with the
// identity matrix, whatever was read.
intptr_t threat_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_world, id, reader);
    init_threater(id);
    return id;
}

intptr_t threat_nothing(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

intptr_t threat_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    ThreatData* t = threat_data(id);
    if (t == nullptr) return 0;
    reset_slots(*t);
    return id;
}

// The mission area must be set before this runs: make_world_blocks takes its size from the
// settings in force and makes nothing when there is no grid.
intptr_t threat_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    ThreatData* t = threat_data(id);
    if (t == nullptr) return 0;
    t->man_list = list_new();
    t->radar_list = list_new();
    t->results.active_squads = list_new();
    make_world_blocks(id);
    return id;
}

// The object's own lists go first and the superclass last, while the instance data that holds
// their pointers can still be read.
intptr_t threat_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (ThreatData* t = threat_data(id)) {
        free_slot_lists(*t);
        free_man_list(*t);
        list_free(t->radar_list);
        t->radar_list = nullptr;
        list_free(t->results.active_squads);
        t->results.active_squads = nullptr;
        empty_threat_lists();
        free_world_blocks(id);
    }
    return class_chain_send1(class_a_world, id);
}

intptr_t threat_inform(int32_t id, intptr_t unit, intptr_t, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    BaseData* u = base_data(static_cast<int32_t>(unit));
    if (t == nullptr || u == nullptr) return 0;
    // The flag belongs to the unit, not to a slot, and is read once before the loop. A unit
    // without it therefore joins the list of each helicopter in range in the same pass.
    const bool flagged = (u->flags & ON_THREAT_LISTS) != 0;
    bool added = false, removed = false, in_range = false;
    for (int i = 0; i < t->heli_count && i < THREAT_SLOTS; ++i) {
        if (object_data(t->heli[i]) == nullptr) continue;
        Vector d{};
        if (object_delta_distance(t->heli[i], static_cast<int32_t>(unit), &d) < THREAT_INFORM_RANGE) {
            in_range = true;
            if (!flagged) {
                list_prepend(unit, t->threat_list[i]);
                added = true;
            }
        } else if (flagged) {
            list_remove(unit, t->threat_list[i]);
            removed = true;
        }
    }
    // The flag is dropped when the unit left a list and no helicopter had it in range; one
    // helicopter still within range keeps it set.
    if (added) u->flags |= ON_THREAT_LISTS;
    else if (removed && !in_range) u->flags &= ~ON_THREAT_LISTS;
    return id;
}

intptr_t threat_outform(int32_t id, intptr_t unit, intptr_t, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    if (t == nullptr) return 0;
    for (int i = 0; i < THREAT_SLOTS; ++i) {
        // Clears the assignment of each slot that held this unit, so several helicopters sharing
        // one target all lose it.
        if (t->assigned_threat[i] == unit) clear_assignment(*t, i);
        list_remove(unit, t->threat_list[i]);
    }
    if (BaseData* u = base_data(static_cast<int32_t>(unit))) u->flags &= ~ON_THREAT_LISTS;
    list_remove(unit, t->radar_list);
    return id;
}

intptr_t threat_get_target_id(int32_t id, intptr_t heli, intptr_t, intptr_t, intptr_t) {
    const ThreatData* t = threat_data(id);
    if (t == nullptr) return 0;
    const int slot = slot_of(*t, heli);
    // Zero stands both for an unregistered helicopter and for a slot with no threat.
    return slot < 0 ? 0 : t->assigned_threat[slot];
}

intptr_t threat_radar_inform(int32_t id, intptr_t emitter, intptr_t on, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    if (t == nullptr) return 0;
    if (on != 0) {
        // An emitter that reports itself on twice still has one entry.
        if (!list_contains(emitter, t->radar_list)) list_prepend(emitter, t->radar_list);
    } else {
        list_remove(emitter, t->radar_list);
    }
    return id;
}

intptr_t threat_setup_heli_list(int32_t id, intptr_t heli, intptr_t, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    // Slots fill in registration order; with six taken, the next helicopter gets 0 and no list.
    if (t == nullptr || t->heli_count < 0 || t->heli_count >= THREAT_SLOTS) return 0;
    const int slot = t->heli_count;
    list_free(t->threat_list[slot]);
    t->threat_list[slot] = list_new();
    t->heli[slot] = static_cast<int32_t>(heli);
    ++t->heli_count;
    return id;
}

intptr_t threat_set_weapon_selected(int32_t id, intptr_t heli, intptr_t weapon, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    if (t == nullptr) return 0;
    const int slot = slot_of(*t, heli);
    if (slot < 0) return 0;
    // A new weapon drops the slot's assignment, even when the same weapon is selected again; the
    // threat must then be assigned anew.
    clear_assignment(*t, slot);
    t->selected_weapon[slot] = static_cast<int32_t>(weapon);
    // The weapon number is stored as given, but its code is bounded: 2 gives 3, 3 gives 2, and 7
    // or -1 gives the initial code 1.
    t->weapon_technology[slot] = weapon >= 0 && weapon < 4 ? WEAPON_TECHNOLOGY[weapon] : INITIAL_TECHNOLOGY;
    return id;
}

intptr_t threat_setup_man_list(int32_t id, intptr_t value, intptr_t, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    if (t == nullptr || t->man_list == nullptr) return 0;
    auto* entry = static_cast<ThreatManEntry*>(block_alloc(sizeof(ThreatManEntry)));
    if (entry == nullptr) return 0;
    *entry = {t->man_count, static_cast<int32_t>(value)};
    // The list takes over the entry. If the append fails the block is returned and man_count stays
    // put, so sequence numbers run 0, 1, 2 without a gap.
    if (list_append(reinterpret_cast<ListItem>(entry), t->man_list) == nullptr) {
        block_free(entry, sizeof(ThreatManEntry));
        return 0;
    }
    ++t->man_count;
    return id;
}

// Returns the nearest object on the opposing side's world list that passes the test for the
// technology: line of sight for 0, a radar lock for 1 when the asker is on side 1, and distance
// alone for 4.
intptr_t threat_get_best_target(int32_t, intptr_t asker, intptr_t, intptr_t range, intptr_t technology) {
    if (technology != 0 && technology != 1 && technology != 4)
        stop("get_best_target bad tech targ<%d> tech<%d>", static_cast<int>(asker), static_cast<int>(technology));
    const auto who = static_cast<int32_t>(asker);
    if (common_record(who) == nullptr) return 0;
    const int32_t side = get_side(who);
    // Side 1 searches side 2 and the reverse; an asker of any other side gets 0.
    List* list = side == 1 ? get_threat_side2_list() : side == 2 ? get_threat_side1_list() : nullptr;
    if (list == nullptr) return 0;
    int32_t best = 0;
    auto nearest = static_cast<int32_t>(range);
    for (ListNode* n = list->next; n != list; n = n->next) {
        const auto target = static_cast<int32_t>(n->item);
        if (object_data(target) == nullptr) return 0;
        Vector d{};
        const int32_t distance = object_delta_distance(who, target, &d);
        // Starting from the range, the bound shrinks with each accepted target, so the costlier
        // sight and lock tests run just for nearer ones. The comparison is strict: a target
        // exactly at the range is refused, and of two equally distant ones the earlier in the list
        // wins.
        if (distance >= nearest) continue;
        if (technology == 0 && !los_check(who, target, static_cast<int32_t>(range), 0)) continue;
        if (technology == 1 && side == 1) {
            // The receiver answers through this variable. It starts at 1, so an asker that leaves
            // it untouched keeps the target.
            int32_t lock = 1;
            send3(who, msg.can_get_radar_lock, target, reinterpret_cast<intptr_t>(&lock));
            if (lock == 0) continue;
        }
        best = target;
        nearest = distance;
    }
    return best;
}

intptr_t threat_assigned_threat(int32_t id, intptr_t heli, intptr_t threat, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    if (t == nullptr) return 0;
    const int slot = slot_of(*t, heli);
    if (slot < 0) return 0;
    // Assigning 0 releases the slot. The result is 0 here as well as for an unregistered
    // helicopter, so callers can't tell the two apart.
    if (threat == 0) {
        clear_assignment(*t, slot);
        return 0;
    }
    Vector d{};
    t->assigned_threat[slot] = static_cast<int32_t>(threat);
    t->assigned_time[slot] = game_time;
    // Shifting by 13 divides by 8192 world units, which is 8 m: 2048000 units (2000 m) are stored
    // as 250.
    t->assigned_distance[slot] = object_delta_distance(static_cast<int32_t>(heli), static_cast<int32_t>(threat), &d) >> 13;
    t->assigned_flag[slot] = 1;
    return threat;
}

// A mobile object counts unless it is a destroyed enemy helicopter or the
// player's helicopter once it has begun to die.
bool mobile_candidate(int32_t id) {
    if (send1(id, msg.is_eniheli) != 0) {
        WorldData* w = world_data(id);
        return w != nullptr && object_strength(*w) > 0;
    }
    if (id == player_helicopter()) return vortak_state_of_life(id) == 0;
    return true;
}

// The objects get_targets_in_range offers, in its order, until `visit`
// answers true (the answer is then true). `match` runs first on each object
// filed in range, before the message tests that cost the most.
template <typename Match, typename Visit>
bool walk_targets_in_range(const Vector& at, int32_t range, int32_t selector, Match&& match, Visit&& visit) {
    if (selector < BLOCK_SIDE0 || selector > BLOCK_ALL) stop("Bad side in get_targets_in_range");
    List* block_list = list_new();
    // The blocks cover a square, so they also hold objects beyond the range; the distance test at
    // the end of the loop trims them. Without a grid the list stays empty and the answer is false.
    get_blocks_in_range(at.x, at.z, range, block_list);
    // The coarse length counts units of 128, so the range is brought to the same scale: 1024000
    // becomes 8000, and an object at coarse length 8000 is already outside.
    const auto limit = static_cast<int32_t>(range / 128);
    bool stopped = false;
    for (ListNode* b = block_list->next; b != block_list && !stopped; b = b->next) {
        List* objects = get_objs_on_block(static_cast<int32_t>(b->item), selector);
        if (objects == nullptr) continue;
        // The next node is read after the callbacks have run, so match, visit and the message
        // handlers must not take the current object out of this block's list.
        for (ListNode* n = objects->next; n != objects && !stopped; n = n->next) {
            const auto id = static_cast<int32_t>(n->item);
            if (!match(id)) continue;
            const BaseData* base = base_data(id);
            if (base == nullptr) continue;
            if (send1(id, msg.is_mobile) != 0) {
                if (!mobile_candidate(id)) continue;
            } else if (send1(id, msg.is_world) == 0) {
                continue;  // neither: not a game object to offer
            }
            Vector d{};
            // An answer of true ends both loops through their conditions rather than by a return,
            // so the block list is still freed below.
            if (vector_delta_length_coarse(at, position_of(*base), d) < limit) stopped = visit(id);
        }
    }
    list_free(block_list);
    return stopped;
}

intptr_t threat_get_targets_in_range(int32_t, intptr_t position, intptr_t range, intptr_t selector, intptr_t result) {
    // Tested at full width before the narrowing casts, and before the null checks, so a bad
    // selector is fatal even when no result list was passed.
    if (selector < BLOCK_SIDE0 || selector > BLOCK_ALL) stop("Bad side in get_targets_in_range");
    const auto* at = reinterpret_cast<const Vector*>(position);
    auto* out = reinterpret_cast<List*>(result);
    if (at == nullptr || out == nullptr) return 0;
    int32_t found = 0;
    // Accepts each object and never stops the walk. Ids are added behind whatever the caller's
    // list already holds, while the count covers this call alone.
    walk_targets_in_range(
        *at, static_cast<int32_t>(range), static_cast<int32_t>(selector), [](int32_t) { return true; },
        [&](int32_t id) {
            list_append(id, out);
            ++found;
            return false;
        });
    return found;
}

bool is_aircraft_type(int32_t type) { return type >= AIRCRAFT_FIRST && type <= AIRCRAFT_LAST; }

// Combines the sensor's limits with can_detect and turns a success into a distance, so one number
// carries both answers.
intptr_t threat_can_scan_threat(int32_t, intptr_t observer, intptr_t target, intptr_t sensor, intptr_t easy) {
    const auto a = static_cast<int32_t>(observer), b = static_cast<int32_t>(target);
    const BaseData* oa = base_data(a);
    const BaseData* ob = base_data(b);
    const GuidanceSystem* system = guidance_system(static_cast<int32_t>(sensor));
    if (oa == nullptr || ob == nullptr || system == nullptr) return 0;
    // After dark a sensor whose night field is 0 sees nothing, whatever the distance or easy flag.
    if (!tod.daylight && system->night == 0) return 0;
    // The elevation test applies when something other than an aircraft looks at an aircraft;
    // between two aircraft it is left out.
    const int32_t air_check = !is_aircraft_type(get_obtype(a)) && is_aircraft_type(get_obtype(b)) ? 1 : 0;
    bool detected = false;
    switch (system->technology) {
    case 0: case 1: case 2: case 4:
        detected = can_detect(a, b, system->range, static_cast<int32_t>(easy), system->elevation, air_check) != 0;
        break;
    // These two technologies depend on the easy flag alone: no range, sight or chance test is
    // made.
    case 3: case 5: detected = easy != 0; break;
    default: break;
    }
    if (!detected) return 0;
    Vector d{};
    const int32_t coarse = vector_delta_length_coarse(position_of(*oa), position_of(*ob), d);
    // Undoes the coarse scale in 64 bits: a coarse length of 7 gives 896. Very large results are
    // capped at INT32_MAX, and 0 becomes 1 because 0 already means unseen.
    const int64_t distance = int64_t{coarse} << 7;
    return distance == 0 ? 1 : static_cast<intptr_t>(distance > INT32_MAX ? INT32_MAX : distance);
}

// The line number is the caller's, so the fatal message points at the squad function that found no
// live object.
ThreatResults& threater_results(int line) {
    ThreatData* t = threat_data(live_object("Threater"));
    if (t == nullptr) stop("unsafe data at %s:%d\n", THREAT_SOURCE, line);
    return t->results;
}

}  // namespace

// Gives null for an unknown id, for an object of another class and before the class exists, which
// is why the handlers test the result before using it.
ThreatData* threat_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_threat == nullptr) return nullptr;
    return class_is_a(record->object_class, class_threat) ? instance_as<ThreatData>(id) : nullptr;
}

// The visitor answers true at once, so the walk ends at the first object that passes both the
// match and the offer's tests.
bool any_target_in_range(const Vector& at, int32_t range, int32_t selector, TargetMatch match, const void* context) {
    return walk_targets_in_range(
        at, range, selector, [&](int32_t id) { return match(id, context); }, [](int32_t) { return true; });
}

void* get_player_heli_data() { return object_data(player_helicopter()); }

int32_t new_threater() {
    // Before the class is registered the id is 0 and threat_data gives null, so the check below is
    // fatal.
    const int32_t id = class_threat != nullptr ? new_object(class_threat) : 0;
    if (threat_data(id) == nullptr) stop("Unable to create threat %s:%d", THREAT_SOURCE, __LINE__);
    init_threater(id);
    return id;
}

void init_threater(int32_t id) {
    ThreatData* t = threat_data(id);
    if (t == nullptr) return;
    WorldData& world = t->aworld.world;
    world.base.x = world.base.y = world.base.z = 0;
    // Points at the matrix inside this same instance; a plain byte copy of the data would still
    // refer to the old one.
    world.orientation = &world.matrix;
    world.matrix = identity_matrix;
    reset_slots(*t);
    // Rebinds the symbol, so the object initialised last is the one that name lookups find.
    getsym("Threater")->value = make_object_value(id);
    init_threat_results(t->results);
}

void init_threat_results(ThreatResults& results) {
    for (auto& row : results.rows)
        for (int c = 1; c < THREAT_RESULT_COLUMNS; ++c) row[c] = 0;
    results.active_total = 0;
    results.active_since = 0;
    // Reuses the list made by the create handler, and makes one for a record that has none.
    if (results.active_squads != nullptr) list_clear(results.active_squads);
    else results.active_squads = list_new();
}

// Tests run in the order range, line of sight, chance, elevation. A random value is drawn just for
// targets that pass the first two, so changing the order changes the random sequence.
int32_t can_detect(int32_t observer, int32_t target, int32_t range, int32_t easy, int32_t horizon, int32_t air_check) {
    const BaseData* a = base_data(observer);
    const BaseData* b = base_data(target);
    if (a == nullptr || b == nullptr) return 0;
    Vector diff{};
    const int32_t d = vector_delta_length(position_of(*a), position_of(*b), diff);
    if (d > range) return 0;
    if (!line_of_sight_slot({a->x, a->y, a->z}, {b->x, b->y, b->z})) return 0;
    // Chance out of 256, certain up to 100 m, or 1000 m when easy, then falling with distance.
    // With range 2048000 and easy 0, a target at 902400 loses 800000 / 8000 = 100 and keeps 156.
    // The divisor can't be zero, since the range is at least the distance that passed the
    // threshold.
    int32_t chance = 256;
    if (easy == 0) {
        if (d > 102400) chance = 256 - (d - 102400) / (range >> 8);
    } else if (d > 1024000) {
        chance = 256 - (d - 1024000) / (range >> 5);
    }
    const int32_t value = next_random_value();
    // Keeps the low eight bits and the sign: 300 gives 44 and -300 gives -44. At chance 256 each
    // roll passes, as the largest is 255.
    const int32_t roll = value < 0 ? -((-value) & 0xff) : value & 0xff;
    if (roll >= chance) return 0;
    if (air_check) {
        // Differences are taken in 64 bits and cut to units of 128, so they fit 32 bits again
        // however far apart the two stand.
        const int32_t dy = static_cast<int32_t>((int64_t{b->y} - a->y) >> 7);
        const Vector flat{static_cast<int32_t>((int64_t{b->x} - a->x) >> 7), 0,
                          static_cast<int32_t>((int64_t{b->z} - a->z) >> 7)};
        const int64_t h = approx_distance_xz(flat);
        // The horizon value is a slope times 1024000. With 102400 and a flat distance of 8000, a
        // height difference under 800 is rejected, above or below the observer alike.
        if (std::llabs(int64_t{dy}) < int64_t{horizon} * h / 1024000) return 0;
    }
    return 1;
}

void threat_add_active_squad(int32_t squad) {
    ThreatResults& r = threater_results(__LINE__);
    if (list_contains(squad, r.active_squads)) return;
    // Stamped when the first squad becomes active, so overlapping squads share one interval.
    if ((list_count(r.active_squads) == 0)) r.active_since = game_time;
    list_prepend(squad, r.active_squads);
}

void threat_remove_active_squad(int32_t squad) {
    ThreatResults& r = threater_results(__LINE__);
    if (!list_contains(squad, r.active_squads)) return;
    list_remove(squad, r.active_squads);
    if (!(list_count(r.active_squads) == 0)) return;
    // Adds the interval once the last squad has gone. If one is active from 1000 to 2000 and
    // another from 1500 to 3000, the total grows by 2000, not 2500.
    r.active_total += game_time - r.active_since;
    r.active_since = 0;
}

// Needs the superclass to exist, and must run before any query, since the message symbols are null
// until then.
int init_Threat_class() {
    if (class_a_world == nullptr) stop("init_Threat_class: no superclass");
    intern_threat_messages();
    class_threat = create_class(sizeof(ClassRecord), "Threat", sizeof(ThreatData), class_a_world);
    ClassRecord* c = class_threat;
    // The number counts the object id too: 2 here means the id and the reader.
    declare_method(c, "fd_read", 2, threat_fd_read);
    declare_method(c, "update", 1, threat_nothing);
    declare_method(c, "kill", 1, threat_nothing);
    declare_method(c, "draw", 1, nullptr);
    declare_method(c, "save_state", 2, threat_save_state);
    declare_method(c, "load_state", 2, threat_load_state);
    declare_method(c, "reset", 1, threat_reset);
    declare_method(c, "create", 1, threat_create);
    declare_method(c, "destroy", 1, threat_destroy);
    declare_method(c, "inform", 3, threat_inform);
    declare_method(c, "outform", 2, threat_outform);
    declare_method(c, "get_target_id", 2, threat_get_target_id);
    declare_method(c, "radar_inform", 3, threat_radar_inform);
    declare_method(c, "setup_heli_list", 2, threat_setup_heli_list);
    declare_method(c, "set_weapon_selected", 3, threat_set_weapon_selected);
    declare_method(c, "setup_man_list", 2, threat_setup_man_list);
    declare_method(c, "get_best_target", 5, threat_get_best_target);
    declare_method(c, "vortak_assigned_threat", 3, threat_assigned_threat);
    declare_method(c, "get_targets_in_range", 5, threat_get_targets_in_range);
    declare_method(c, "can_scan_threat", 5, threat_can_scan_threat);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    // World lists are made here, not with the object, so they outlast each Threat and are just
    // emptied when one is destroyed.
    make_threat_lists();
    return 1;
}
