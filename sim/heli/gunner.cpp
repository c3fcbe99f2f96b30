// The co-pilot/gunner: target scans, ranking, line of sight, hand-outs.
#include "sim/heli/gunner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/los.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/common.h"
#include "sim/weapons/guidance.h"
#include "sim/weapons/weapon.h"

// Picks targets for a helicopter's gunner and hands some of them to other helicopters.
// special_update drives it: while the scan timer runs, maintain re-checks the current target; when
// it has run out, scan asks the threat object for candidates, tests each in turn for sight and
// ranks it into a table sorted by falling flags. Scanning does not choose the target;
// get_gunners_target and get_gunners_next_target do, from that table. Requests from outside enter
// through assign_target and raise a record's rank. Call init_gunner_class before new_gunner, since
// the class and the message symbols must exist first.
ClassRecord* class_gunner = nullptr;
// Lets gunners whose host is not the player's helicopter fire by themselves in special_update; the
// player's gunner ignores it.
int32_t gunner_auto_fire = 0;

namespace {

// Symbols for the messages sent here, filled by intern_messages. That function assigns them by
// position, so a change in the order here must be made there too.
struct GunnerMessages {
    Symbol *gun_aim_at, *kill, *get_wpn, *get_targets_in_range, *can_scan_threat, *is_common, *is_eniheli,
        *is_grall, *is_man, *is_alive, *get_positional_priority, *have_you_got_assigned_target, *assign_target,
        *get_wpn_for_target, *change_weapon, *can_you_fire_me, *is_wpn_in_constraints, *auto_fire_weapon,
        *gunner_fire_weapon, *get_wpn_suitability;
} msg;

int32_t scan_system = -1;  // the guidance row of the gunner's sight, looked up once

// Minimum and maximum range in world units, indexed by weapon kind 0 to 3. At 1024 units to the
// metre, kind 0 reaches from 10 m to 1000 m and kind 2 from 400 m to 2500 m.
constexpr int32_t WEAPON_RANGES[4][2] = {{10240, 1024000}, {51200, 1024000}, {409600, 2560000}, {102400, 2048000}};

bool is_aircraft(int32_t type) { return type >= 7 && type <= 37; }
bool is_infantry(int32_t type) { return type >= 92 && type <= 96; }
// Infantry (92 to 96) lies inside this range, so a caller that wants vehicles alone must rule
// infantry out separately, as scan does for kind 2.
bool is_ground_unit(int32_t type) { return type >= 38 && type <= 106; }

// Prefers the live object of that name and falls back to a search when the name gives 0.
int32_t threater() {
    const int32_t named = live_object("Threater");
    return named != 0 ? named : find_threater();
}

// An object without base data is placed at the origin, so a distance to it is measured from there
// and is not reported as an error.
Vector position_of(int32_t id) {
    const BaseData* b = base_data(id);
    return b != nullptr ? Vector{b->x, b->y, b->z} : Vector{};
}

// Distance in world units by the coarse measure (steps of 128).
int32_t coarse_distance(int32_t a, int32_t b) {
    Vector d{};
    const int64_t steps = vector_delta_length_coarse(position_of(a), position_of(b), d);
    // The shift is done in 64 bits and capped, so a far pair gives INT32_MAX instead of wrapping
    // to a negative distance that would pass as near.
    return static_cast<int32_t>(std::min<int64_t>(steps << 7, INT32_MAX));
}

// The row index is cached after the first search; init_gunner_class sets it back to -1 so that the
// table is searched again.
int32_t sight_system() {
    if (scan_system >= 0) return scan_system;
    for (size_t i = 0; i < guidance_table.size(); ++i)
        if (std::strcmp(guidance_table[i].name, "vkcpg") == 0) return scan_system = static_cast<int32_t>(i);
    stop("No entry for 'vkcpg' in guide.dat");
    return -1;
}

bool head_to_head() { return network_game_flag != 0 && network_game_kind == 1; }

int find_record(const GunnerData& g, int32_t object) {
    for (int i = 0; i < g.target_count; ++i)
        if (g.targets[i].object == object) return i;
    return -1;
}

// Closes the gap by moving the later records down one place, which keeps the sort order. The index
// must be that of an existing record, and indices above it are stale afterwards.
void remove_record(GunnerData& g, int index) {
    std::copy(g.targets + index + 1, g.targets + g.target_count, g.targets + index);
    --g.target_count;
}

// Setting scan_time to 0 makes the next special_update scan at once instead of waiting out the
// interval. The record in the table is left alone; maintain removes it separately when sight was
// lost.
void drop_target(GunnerData& g) {
    g.target = 0;
    g.follow_lock = 0;
    g.scan_time = 0;
    g.sight_confidence = g.sight_count = 0;
}

// Packs the object into the high 32 bits and the helicopter into the low ones, so object 5 for
// helicopter 9 becomes 0x0000000500000009. Going through uint32_t keeps a negative helicopter
// number from spreading its sign over the object half.
ListItem hand_out_item(int32_t object, int32_t helicopter) {
    return static_cast<ListItem>((static_cast<uint64_t>(static_cast<uint32_t>(object)) << 32) |
                                 static_cast<uint32_t>(helicopter));
}
int32_t hand_out_object(ListItem item) { return static_cast<int32_t>(static_cast<uint64_t>(item) >> 32); }
int32_t hand_out_helicopter(ListItem item) { return static_cast<int32_t>(static_cast<uint64_t>(item) & 0xFFFFFFFFu); }

bool handed_out(const GunnerData& g, int32_t object) {
    if (g.handed_out == nullptr) return false;
    // The list is circular with its head as sentinel, so coming back to the head ends the walk and
    // an empty list ends it at once.
    for (ListNode* n = g.handed_out->next; n != g.handed_out; n = n->next)
        if (hand_out_object(n->item) == object) return true;
    return false;
}

// Whether a kind-2 or kind-3 weapon can be used on an object of the type.
bool suits_weapon(int32_t kind, int32_t type) {
    if (kind == 2) return !is_aircraft(type) && !is_infantry(type);
    if (kind == 3) return is_aircraft(type);
    return true;
}

// A helicopter that no longer answers as alive still counts as an object, so prune_targets and
// maintain ask this separately to let go of wrecks.
bool dead_enemy_helicopter(int32_t object) {
    return send1(object, msg.is_eniheli) != 0 && send1(object, msg.is_alive) == 0;
}

// The scan test of the host on an object: the threat model's detection
// distance, 0 when not seen; the player's gunner only looks ahead.
int32_t scan_test(const GunnerData& g, int32_t object) {
    const auto t = static_cast<int32_t>(send5(threater(), msg.can_scan_threat, g.host, object, sight_system(), 1));
    // For a host other than the player's, the threat model's answer is final. For the player's it
    // must also pass the cone test below, and the distance itself is returned unchanged.
    if (t == 0 || g.host != vortak_player()) return t;
    const WorldData* host = world_data(g.host);
    const GuidanceSystem* system = guidance_system(sight_system());
    if (host == nullptr || system == nullptr) return 0;
    // Falls back to the object's own matrix when no separate orientation is set.
    const Matrix* m = host->orientation != nullptr ? host->orientation : &host->matrix;
    return in_view_cone(position_of(g.host), position_of(object), m, GUNNER_VIEW_CONE, system->range) ? t : 0;
}

// Inserts or moves the object's record by its flags; the eleventh record falls off.
void insert_target(GunnerData& g, int32_t object, int32_t flags, int32_t threat) {
    int32_t picked = 0;
    const int old = find_record(g, object);
    if (old >= 0) {
        picked = g.targets[old].picked;
        remove_record(g, old);
    }
    // The search stops at the first record whose flags are not greater, so a new record goes ahead
    // of equal ones: 5 put into 9, 5, 5 lands at index 1.
    int at = 0;
    while (at < g.target_count && g.targets[at].flags > flags) ++at;
    // Reached when the table is full and every record outranks the new one, which is then not
    // stored.
    if (at >= GUNNER_TARGETS) return;
    // Keeping at most one less than the capacity leaves room for the shift; in a full table the
    // last record is overwritten. The copy runs backwards because source and destination overlap.
    const int kept = std::min(g.target_count, GUNNER_TARGETS - 1);
    std::copy_backward(g.targets + at, g.targets + kept, g.targets + kept + 1);
    g.targets[at] = {object, flags, threat, game_time, picked};
    g.target_count = kept + 1;
}

// The parameter a is a distance: scan passes the detection distance, gunner_assign_target the
// plain coarse one. It sets both the threat value and whether the object can reach the host.
void rank_target(GunnerData& g, int32_t object, int32_t a) {
    // The object's own weapon range; it stays -1 for objects that answer to none of the three
    // questions, which bars them from the threat flag below.
    int32_t r = -1;
    if (send1(object, msg.is_grall) != 0 || send1(object, msg.is_man) != 0 || send1(object, msg.is_eniheli) != 0)
        r = unit_weapon_range(object);
    else if (world_data(object) == nullptr)
        return;
    int32_t long_threat = 0, short_threat = 0;
    get_threat_levels(object, &long_threat, &short_threat);
    int64_t d = 0;
    // Full short-range threat up close, then a straight line down to the long-range value at r,
    // and 0 beyond. With short 80, long 40 and a lying 250 into a span of 1000, the result is 80 -
    // 250 * 40 / 1000 = 70.
    if (a < GUNNER_SHORT_RANGE) d = short_threat;
    else if (a < r && r > GUNNER_SHORT_RANGE)
        d = short_threat - (int64_t{a} - GUNNER_SHORT_RANGE) * (short_threat - long_threat) / (int64_t{r} - GUNNER_SHORT_RANGE);
    const auto threat = static_cast<int32_t>(d);
    int32_t flags = get_importance(object) & 0xFF;
    // The threat flag needs a threat of at least 20 and an object within its own weapon range. The
    // positional priority fills bits 8 to 15, so it outweighs the importance in the low byte when
    // records are sorted.
    if ((threat != 0 ? threat : 1) >= 20 && r > 0 && a < r) {
        const BaseData* b = base_data(object);
        const int32_t at[3] = {b->x, b->y, b->z};
        const auto priority = static_cast<int32_t>(
            send3(g.host, msg.get_positional_priority, object, reinterpret_cast<intptr_t>(at)));
        flags |= TARGET_THREAT | (priority & 0xFF00);
    }
    if (unit_is_engaging(object)) flags |= TARGET_ENGAGING;
    // The request list outlives the record, so an object that drops out of the table gets its
    // requested flag back when it is ranked again.
    if (g.requests != nullptr && list_contains(object, g.requests)) flags |= TARGET_REQUESTED;
    insert_target(g, object, flags, threat);
}

void prune_targets(GunnerData& g, int32_t kind) {
    const bool player = g.host == vortak_player();
    // Runs from the end because remove_record shifts later entries down; going forward would skip
    // the entry after each removed one.
    for (int i = g.target_count - 1; i >= 0; --i) {
        const int32_t o = g.targets[i].object;
        // The weapon test applies to the player's gunner alone; other gunners keep records that do
        // not suit the current weapon.
        const bool unsuitable = player && !suits_weapon(kind, get_obtype(o));
        if (unsuitable || dead_enemy_helicopter(o) || send1(o, msg.is_common) == 0 ||
            game_time - g.targets[i].seen > GUNNER_FORGET_TIME)
            remove_record(g, i);
    }
    if (g.handed_out == nullptr) return;
    for (ListNode* n = g.handed_out->next; n != g.handed_out;) {
        // The successor is read before the node may be removed. A hand-out is released once its
        // helicopter reports no assigned target, which makes the object count as free in
        // gunner_get_gunners_target again.
        ListNode* next = n->next;
        if (send2(hand_out_helicopter(n->item), msg.have_you_got_assigned_target, 0) == 0) list_remove_node(n);
        n = next;
    }
}

int32_t side_wanted() {
    if (!head_to_head()) return 1;
    // In a team game this names the opposite number: local team 2 asks for side 1, any other for
    // side 2.
    if (network_team_game) return network_local_team == 2 ? 1 : 2;
    return 3;
}

// Refreshes the records without touching g.target. Old records are pruned before new ones are
// ranked, so stale entries do not take places in the table from fresh candidates.
void scan(GunnerData& g, int32_t kind) {
    sight_system();
    g.scan_time = GUNNER_SCAN_TIME;
    // The list is reused between scans, so it must be emptied before the threat object is asked to
    // fill it.
    list_clear(g.candidates);
    const Vector at = position_of(g.host);
    send5(threater(), msg.get_targets_in_range, reinterpret_cast<intptr_t>(&at),
          kind != 0 ? GUNNER_SCAN_RANGE : GUNNER_GUN_RANGE, side_wanted(), reinterpret_cast<intptr_t>(g.candidates));
    prune_targets(g, kind);
    const bool untyped_refused = head_to_head() && !network_team_game;
    for (ListNode* n = g.candidates->next; n != g.candidates; n = n->next) {
        const auto o = static_cast<int32_t>(n->item);
        if (o == g.host) continue;
        const int32_t type = get_obtype(o);
        if (kind == 2 && (!is_ground_unit(type) || is_infantry(type))) continue;
        if (kind == 3 && !is_aircraft(type)) continue;
        if (untyped_refused && type == 0) continue;
        // These three infantry types are dropped unless the host is near, before the costlier
        // sight test is made.
        if ((type == 92 || type == 93 || type == 96) && coarse_distance(g.host, o) >= GUNNER_NEAR_INFANTRY) continue;
        // The result serves twice: 0 means not seen, anything else is the distance by which the
        // object is ranked.
        const int32_t t = scan_test(g, o);
        if (t != 0) rank_target(g, o, t);
    }
}

// Between scans: the target is kept while it suits the weapon and stays in sight.
void maintain(GunnerData& g, int32_t kind) {
    g.scan_time -= frame_delta;
    if (g.target == 0) return;
    g.sight_time -= frame_delta;
    const int32_t type = get_obtype(g.target);
    // A target that has gone, no longer suits the weapon or is a dead enemy helicopter is dropped
    // at once, without waiting for the sight timer.
    if (object_record(g.target) == nullptr || (kind == 3 && !is_aircraft(type)) ||
        (kind == 2 && (is_aircraft(type) || is_infantry(type))) || dead_enemy_helicopter(g.target)) {
        drop_target(g);
        return;
    }
    if (g.sight_time >= 0) return;
    // Adding the interval instead of setting it carries the overrun into the next one, so the
    // tests keep their average rate at uneven frame times.
    g.sight_time += GUNNER_SIGHT_TIME;
    if (scan_test(g, g.target) != 0) {
        // Each successful test earns one step of credit up to the cap, and each failed one spends
        // a step. After two successes below the cap, two failures bring it back to 0 and the third
        // drops the target. A target without credit goes at its first failure.
        g.sight_confidence = std::min(g.sight_confidence + GUNNER_SIGHT_STEP, GUNNER_SIGHT_FULL);
        g.sight_count += GUNNER_SIGHT_STEP;
        return;
    }
    g.sight_confidence -= GUNNER_SIGHT_STEP;
    g.sight_count -= GUNNER_SIGHT_STEP;
    if (g.sight_confidence < 0) {
        // The record is removed along with the target, otherwise the next choice could take the
        // lost object straight from the table again.
        const int index = find_record(g, g.target);
        if (index >= 0) remove_record(g, index);
        drop_target(g);
    }
}

GunnerData* data_of(int32_t id) { return gunner_data(id); }

// ---- handlers

intptr_t gunner_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Returns the current target, or 0 for no gunner, a disabled one or a lost host. The weapon
    // kind is asked from the host anew each time, so a weapon change shows in the very next check.
    GunnerData* g = data_of(id);
    if (g == nullptr) return 0;
    if (!g->enabled) {
        send3(g->host, msg.gun_aim_at, 0, 0);
        return 0;
    }
    if (object_record(g->host) == nullptr) {
        send1(id, msg.kill);
        return 0;
    }
    const auto kind = static_cast<int32_t>(send2(g->host, msg.get_wpn, 0));
    // While the timer runs, the update ends here: aiming, weapon choice and automatic fire happen
    // on scan updates alone.
    if (g->scan_time > 0) {
        maintain(*g, kind);
        return g->target;
    }
    scan(*g, kind);
    const bool player = g->host == vortak_player();
    // The gun is aimed only with weapon kind 0 and a target; in other cases the host is told to
    // stop aiming.
    if (kind == 0 && g->target != 0)
        send3(g->host, msg.gun_aim_at, 1, reinterpret_cast<intptr_t>(object_data(g->target)));
    else
        send3(g->host, msg.gun_aim_at, 0, 0);
    if (g->target != 0) {
        const auto best = static_cast<int32_t>(send2(g->weapons, msg.get_wpn_for_target, g->target));
        // The weapon system is told about a change only when the best weapon differs from the
        // current one. The player's own selection is left alone.
        if (!player && best != g->current_weapon) {
            g->current_weapon = best;
            send2(g->weapons, msg.change_weapon, best);
        }
    }
    if (player) release_trigger(g->host);
    if (gunner_auto_fire && !player) {
        int32_t minimum = 0, maximum = 0;
        gunner_weapon_ranges(g->current_weapon, &minimum, &maximum);
        // Both questions go to this object's own handlers, which pass them on to the weapon
        // system; firing needs a yes from both.
        if (send2(id, msg.can_you_fire_me, g->current_weapon) != 0 &&
            send2(id, msg.is_wpn_in_constraints, g->current_weapon) != 0)
            send2(id, msg.gunner_fire_weapon, g->current_weapon);
    }
    return g->target;
}

intptr_t gunner_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    // The base class writes its part first, and gunner_load_state reads in the same order: base
    // part, host, enabled. Changing one side means changing the other.
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    const GunnerData* g = data_of(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (g == nullptr || out == nullptr) return 0;
    return world_printf(out, "%ld\n%ld\n", long{g->host}, long{g->enabled}) != 0 ? id : 0;
}

intptr_t gunner_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    GunnerData* g = data_of(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (g == nullptr || in == nullptr) return 0;
    int host = 0, enabled = 0;
    if (!sfread_int(in, &host) || !sfread_int(in, &enabled)) return 0;
    g->host = host;
    g->enabled = enabled != 0 ? 1 : 0;
    return id;
}

intptr_t gunner_enable(int32_t id, intptr_t on, intptr_t, intptr_t, intptr_t) {
    GunnerData* g = data_of(id);
    if (g == nullptr) return 0;
    g->enabled = static_cast<int32_t>(on);
    return id;
}

intptr_t gunner_is_enabled(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GunnerData* g = data_of(id);
    return g != nullptr ? g->enabled : 0;
}

intptr_t gunner_get_target(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GunnerData* g = data_of(id);
    // Answers 0 when the target object no longer exists, though the stored number stays until
    // maintain drops it.
    return g != nullptr && object_record(g->target) != nullptr ? g->target : 0;
}

// Finds the best record, then decides whether the wanted target may stay. A wanted target of 0
// means free choice; one that is not in the table is replaced by the best record.
intptr_t gunner_get_gunners_target(int32_t id, intptr_t wanted, intptr_t level_out, intptr_t, intptr_t) {
    GunnerData* g = data_of(id);
    auto* level = reinterpret_cast<int32_t*>(level_out);
    if (level != nullptr) *level = 0;
    if (g == nullptr || !g->enabled) return 0;
    if (g->target_count == 0) {
        g->target = 0;
        return 0;
    }
    int best = g->target_count - 1;
    int32_t best_level = target_level(g->targets[best].flags);
    for (int i = g->target_count - 2; i >= 0; --i) {
        const GunnerTarget& r = g->targets[i];
        const int32_t l = target_level(r.flags);
        const bool requested_both = (r.flags & TARGET_REQUESTED) && (g->targets[best].flags & TARGET_REQUESTED);
        // Going from the weakest record to the strongest, one not handed out always takes over,
        // while a handed-out one needs a higher level or an equal one with both requested. With
        // levels 2 (handed out), 2 and 1, the middle record wins; were the first at level 4, it
        // would win in spite of the hand-out.
        if (!handed_out(*g, r.object) || l > best_level || (l == best_level && requested_both)) {
            best = i;
            best_level = l;
        }
    }
    const GunnerTarget& b = g->targets[best];
    const auto w = static_cast<int32_t>(wanted);
    const int own = find_record(*g, w);
    if (w == 0) {
        g->target = b.object;
        g->follow_lock = 0;
    } else if (w == b.object) {
        g->target = w;
    } else if (own >= 0) {
        const GunnerTarget& r = g->targets[own];
        const int32_t l = target_level(r.flags);
        g->target = w;
        // Without the follow lock, a higher level takes over unless the player picked the wanted
        // target. At equal level a requested record displaces one that was not requested, even a
        // picked one.
        if (!g->follow_lock && ((best_level > l && !r.picked) ||
                                (best_level == l && (b.flags & TARGET_REQUESTED) && !(r.flags & TARGET_REQUESTED))))
            g->target = b.object;
    } else {
        g->target = b.object;
    }
    const int chosen = find_record(*g, g->target);
    // The requested flag is masked out, so the caller learns the level the target has by itself:
    // requested and engaging reports 2, not 3.
    if (level != nullptr && chosen >= 0) *level = target_level(g->targets[chosen].flags & ~TARGET_REQUESTED);
    return g->target;
}

intptr_t gunner_get_next_target(int32_t id, intptr_t current, intptr_t, intptr_t, intptr_t) {
    GunnerData* g = data_of(id);
    if (g == nullptr) return 0;
    if (g->target_count == 0) return g->target = 0;
    // A current target that is not in the table starts the round at the first record. Otherwise it
    // moves on by one and wraps: with three records, index 2 leads to 0.
    const int at = find_record(*g, static_cast<int32_t>(current));
    int next = 0;
    if (at >= 0) {
        g->targets[at].picked = 0;
        next = (at + 1) % g->target_count;
    }
    // The mark keeps gunner_get_gunners_target from replacing this choice with a record of higher
    // level.
    g->targets[next].picked = 1;
    g->target = g->targets[next].object;
    g->follow_lock = 0;
    return g->target;
}

intptr_t gunner_follow_target(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GunnerData* g = data_of(id);
    if (g == nullptr) return 0;
    g->follow_lock = !g->follow_lock;
    return g->follow_lock;
}

intptr_t gunner_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (GunnerData* g = data_of(id)) {
        for (List** list : {&g->candidates, &g->handed_out, &g->requests}) {
            list_free(*list);
            *list = nullptr;
        }
        g->target_count = 0;
    }
    return class_chain_send1(class_a_world, id);
}

intptr_t gunner_range_and_type(int32_t id, intptr_t object, intptr_t name_out, intptr_t, intptr_t) {
    const GunnerData* g = data_of(id);
    const auto o = static_cast<int32_t>(object);
    if (g == nullptr || base_data(o) == nullptr) return 0;
    if (auto* name = reinterpret_cast<char*>(name_out)) {
        const char* group = obtype_group(get_obtype(o), 3);
        if (group == nullptr || std::strcmp(group, "NO_TYPE") == 0) group = "UNKNOWN";
        // The caller's buffer must hold 32 bytes; longer group names are cut and still terminated.
        std::snprintf(name, 32, "%s", group);
    }
    // The range is returned in steps of 128 world units, undoing the shift made in
    // coarse_distance.
    return coarse_distance(g->host, o) >> 7;
}

intptr_t gunner_best_elevation(int32_t, intptr_t a, intptr_t b, intptr_t, intptr_t) {
    const auto* from = reinterpret_cast<const int32_t*>(a);
    const auto* to = reinterpret_cast<const int32_t*>(b);
    if (from == nullptr || to == nullptr) return 0;
    return best_elevation(from, to);
}

// Gives the requester the highest-ranked record that is neither this gunner's own target nor
// turned down by is_common. Returns 0 when there is none.
intptr_t gunner_give_me_a_target(int32_t id, intptr_t requester, intptr_t, intptr_t, intptr_t) {
    GunnerData* g = data_of(id);
    if (g == nullptr) return 0;
    const auto q = static_cast<int32_t>(requester);
    for (int i = 0; i < g->target_count; ++i) {
        const int32_t o = g->targets[i].object;
        if (o == g->target || send1(o, msg.is_common) == 0) continue;
        const ListItem item = hand_out_item(o, q);
        // The same pair of object and helicopter counts as already served and is not sent again.
        // The pair is the key, so one object can be given to two helicopters.
        if (list_contains(item, g->handed_out)) return 1;
        send2(q, msg.assign_target, o);
        list_append(item, g->handed_out);
        return 1;
    }
    return 0;
}

intptr_t gunner_assign_target(int32_t id, intptr_t object, intptr_t, intptr_t, intptr_t) {
    GunnerData* g = data_of(id);
    const auto o = static_cast<int32_t>(object);
    if (g == nullptr || o == 0) return 0;
    // The request must be listed before ranking, because rank_target reads the list to set the
    // requested flag. Ranking here uses the plain distance and makes no sight test.
    list_add_unique(o, g->requests);
    if (object_record(o) != nullptr) rank_target(*g, o, coarse_distance(g->host, o));
    return 1;
}

intptr_t gunner_have_assigned(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GunnerData* g = data_of(id);
    if (g == nullptr) return 0;
    // Looks at the records, not the request list, so a request whose object is not in the table
    // does not count.
    for (int i = 0; i < g->target_count; ++i)
        if (g->targets[i].flags & TARGET_REQUESTED) return 1;
    return 0;
}

intptr_t gunner_clear_requests(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GunnerData* g = data_of(id);
    if (g == nullptr) return 0;
    // Both places must be cleared: with the list left filled, the next ranking would set the flags
    // again.
    for (int i = 0; i < g->target_count; ++i) g->targets[i].flags &= ~TARGET_REQUESTED;
    list_clear(g->requests);
    return 1;
}

intptr_t gunner_get_wpn_ranges(int32_t id, intptr_t kind, intptr_t min_out, intptr_t max_out, intptr_t) {
    const GunnerData* g = data_of(id);
    auto* minimum = reinterpret_cast<int32_t*>(min_out);
    auto* maximum = reinterpret_cast<int32_t*>(max_out);
    if (g == nullptr || minimum == nullptr || maximum == nullptr) return 0;
    // A kind of -1 stands for the host's current weapon.
    const auto k = kind != -1 ? static_cast<int32_t>(kind) : static_cast<int32_t>(send2(g->host, msg.get_wpn, 0));
    gunner_weapon_ranges(k, minimum, maximum);
    return 1;
}

intptr_t gunner_can_you_fire_me(int32_t id, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    const GunnerData* g = data_of(id);
    // The weapon system's answer is narrowed to yes or no: 2 gives 1, everything else 0.
    return g != nullptr && send2(g->weapons, msg.can_you_fire_me, kind) == 2 ? 1 : 0;
}

intptr_t gunner_in_constraints(int32_t id, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    const GunnerData* g = data_of(id);
    return g != nullptr ? send2(g->weapons, msg.is_wpn_in_constraints, kind) : 0;
}

intptr_t gunner_fire(int32_t id, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    const GunnerData* g = data_of(id);
    return g != nullptr ? send2(g->weapons, msg.auto_fire_weapon, kind) : 0;
}

intptr_t gunner_total_threat(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GunnerData* g = data_of(id);
    int64_t sum = 0;
    if (g != nullptr)
        for (int i = 0; i < g->target_count; ++i) sum += g->targets[i].threat;
    return static_cast<intptr_t>(sum);
}

// The side (-1 or 1) along the line from b to a with less threat, seen from s.
intptr_t gunner_which_way(int32_t id, intptr_t a_arg, intptr_t b_arg, intptr_t s_arg, intptr_t) {
    const GunnerData* g = data_of(id);
    const auto* a = reinterpret_cast<const int32_t*>(a_arg);
    const auto* b = reinterpret_cast<const int32_t*>(b_arg);
    const auto* s = reinterpret_cast<const int32_t*>(s_arg);
    if (g == nullptr || a == nullptr || b == nullptr || s == nullptr) return 1;
    Angles along{};
    // Differences are taken in 64 bits and divided by 128 before narrowing, so points at opposite
    // ends of the coordinate range still fit. The height is set to 0 because the heading alone
    // matters.
    angles_from_direction(Vector{static_cast<int32_t>((int64_t{a[0]} - b[0]) / 128), 0,
                                 static_cast<int32_t>((int64_t{a[2]} - b[2]) / 128)},
                          along);
    Matrix m{};
    matrix_from_angles(&m, Angles{0, along.heading, 0});
    int64_t ahead = 0, behind = 0;
    for (int i = 0; i < g->target_count; ++i) {
        const BaseData* t = base_data(g->targets[i].object);
        if (t == nullptr) continue;
        const Vector relative{static_cast<int32_t>((int64_t{t->x} - s[0]) / 128),
                              static_cast<int32_t>((int64_t{t->y} - s[1]) / 128),
                              static_cast<int32_t>((int64_t{t->z} - s[2]) / 128)};
        Vector local{};
        matrix_times_vector(relative, local, &m);
        // Threats are summed by the sign of their depth along the line; one exactly level with s
        // counts for neither side. Equal sums, as with an empty table, give 1.
        if (local.z < 0) behind += g->targets[i].threat;
        else if (local.z > 0) ahead += g->targets[i].threat;
    }
    return ahead < behind ? -1 : 1;
}

intptr_t gunner_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    // The update flag is cleared because the gunner does its work in special_update, not in the
    // ordinary update.
    if (WorldData* w = world_data(id)) w->base.flags &= ~OBJ_WANTS_UPDATES;
    return id;
}

void intern_messages() {
    const auto s = [](const char* name) { return getsym(name); };
    msg = {s("gun_aim_at"), s("kill"), s("get_wpn"), s("get_targets_in_range"), s("can_scan_threat"),
           s("is_common"), s("is_eniheli"), s("is_grall"), s("is_man"), s("is_alive"),
           s("get_positional_priority"), s("have_you_got_assigned_target"), s("assign_target"),
           s("get_wpn_for_target"), s("change_weapon"), s("can_you_fire_me"), s("is_wpn_in_constraints"),
           s("auto_fire_weapon"), s("gunner_fire_weapon"), s("get_wpn_suitability")};
}

}  // namespace

// The highest flag decides, whatever others are set: threat with requested gives 4. Without flags,
// an importance of 20 or more in the low byte gives 1.
int32_t target_level(int32_t flags) {
    if (flags & TARGET_THREAT) return 4;
    if (flags & TARGET_REQUESTED) return 3;
    if (flags & TARGET_ENGAGING) return 2;
    return (flags & 0xFF) >= 20 ? 1 : 0;
}

// For a kind outside 0 to 3 the outputs stay untouched, so callers should set them beforehand.
// Either pointer may be null.
bool gunner_weapon_ranges(int32_t kind, int32_t* minimum, int32_t* maximum) {
    if (kind < 0 || kind > 3) return false;
    if (minimum != nullptr) *minimum = WEAPON_RANGES[kind][0];
    if (maximum != nullptr) *maximum = WEAPON_RANGES[kind][1];
    return true;
}

int32_t best_elevation(const int32_t* a, const int32_t* b) {
    const int64_t v = weapon_data.size() > 1 ? weapon_data[1].speed : 0;
    Vector d{};
    // The coarse distance (128 world units each) against v^2 / 128: a round
    // of v world units a centisecond reaches v^2 world units under a fall of
    // about a world unit a centisecond squared.
    const int64_t distance = vector_delta_length_coarse(Vector{a[0], a[1], a[2]}, Vector{b[0], b[1], b[2]}, d);
    const int64_t reach = v * v / 128;
    // A reach of 0, from a missing weapon row or a very low speed, takes the first branch and so
    // avoids dividing by zero. Targets beyond reach are treated as being just at its limit.
    const int64_t sine = distance >= reach ? FIXED_ONE : distance * FIXED_ONE / reach;
    // A quarter turn less the arc cosine is the arc sine, which is twice the elevation. At half
    // the reach the sine is 0.5, the angle 30 degrees and the elevation 15; at full reach it is
    // 45.
    return (0x4000 - acos_angle(static_cast<int32_t>(sine))) / 2;
}

// The class check makes the cast valid: objects of other classes, dead numbers and calls before
// init_gunner_class give null.
GunnerData* gunner_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_gunner == nullptr || !class_is_a(record->object_class, class_gunner)) return nullptr;
    return static_cast<GunnerData*>(object_data(id));
}

// Returns 0 on failure. The lists and the host are set before attach_object, so the gunner is
// complete when it joins the world.
int32_t new_gunner(int32_t host, int32_t weapon_system) {
    if (class_gunner == nullptr) return 0;
    const int32_t id = new_object(class_gunner);
    GunnerData* g = gunner_data(id);
    if (g == nullptr) return 0;
    g->aworld.world.matrix = Matrix{{FIXED_ONE, 0, 0, 0, FIXED_ONE, 0, 0, 0, FIXED_ONE, 0, 0, 0}};
    g->aworld.world.orientation = &g->aworld.world.matrix;
    g->aworld.world.shape = nullptr;
    g->host = host;
    g->weapons = weapon_system;
    g->enabled = 1;
    g->candidates = list_new();
    g->handed_out = list_new();
    g->requests = list_new();
    g->target = 0;
    g->target_count = 0;
    g->current_weapon = 0;
    attach_object(id);
    return id;
}

int init_gunner_class() {
    intern_messages();
    scan_system = -1;
    class_gunner = create_class(sizeof(ClassRecord), "Gunner", sizeof(GunnerData), class_a_world);
    ClassRecord* c = class_gunner;
    if (c == nullptr) stop("no superclass");
    // The count includes the receiving object itself, so save_state with its one file argument is
    // declared with 2.
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "save_state", 2, gunner_save_state);
    declare_method(c, "load_state", 2, gunner_load_state);
    declare_method(c, "enable_gunner", 2, gunner_enable);
    declare_method(c, "is_gunner_enabled", 1, gunner_is_enabled);
    declare_method(c, "special_update", 1, gunner_special_update);
    declare_method(c, "get_target", 1, gunner_get_target);
    declare_method(c, "get_gunners_target", 3, gunner_get_gunners_target);
    declare_method(c, "get_gunners_next_target", 2, gunner_get_next_target);
    declare_method(c, "gunner_follow_target", 1, gunner_follow_target);
    declare_method(c, "destroy", 1, gunner_destroy);
    declare_method(c, "get_tgt_range_and_type", 3, gunner_range_and_type);
    declare_method(c, "get_best_elevation", 3, gunner_best_elevation);
    declare_method(c, "give_me_a_target", 2, gunner_give_me_a_target);
    declare_method(c, "assign_target", 2, gunner_assign_target);
    declare_method(c, "have_you_got_assigned_target", 2, gunner_have_assigned);
    declare_method(c, "clear_attack_request_flags", 1, gunner_clear_requests);
    declare_method(c, "get_wpn_ranges", 4, gunner_get_wpn_ranges);
    declare_method(c, "can_you_fire_me", 2, gunner_can_you_fire_me);
    declare_method(c, "is_wpn_in_constraints", 2, gunner_in_constraints);
    declare_method(c, "gunner_fire_weapon", 2, gunner_fire);
    declare_method(c, "get_total_threat_level", 1, gunner_total_threat);
    declare_method(c, "which_way_to_run", 4, gunner_which_way);
    declare_method(c, "create", 1, gunner_create);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}
