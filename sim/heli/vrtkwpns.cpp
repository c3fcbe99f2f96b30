// The helicopter's weapon system: its class, loads, stations, burst table
// and every message but the per-frame step and the wingmen's firing
// (vrtkwpns_fire.cpp).
#include "sim/heli/vrtkwpns.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/los.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/game_settings.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/hud.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vrtkwpns_local.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/common.h"
#include "sim/common/user_config.h"
#include "sim/objects/emitters.h"
#include "sim/weapons/weapon.h"

// Keeps a helicopter's stores in two forms, what hangs at the stations and a total per weapon,
// both with a capacity that rearming restores. The class must be registered first; new_vrtkwpns
// then makes the object and its missile list, and vrtk_arm fills stations and totals from a load.
// The message handlers reach this state through vrtkwpns_data, which gives null for objects of
// another class. A trigger pull copies a burst length from the table into the state, and target
// updates build up lock time and pass the result to the missiles in the list.
ClassRecord* class_vrtkwpns = nullptr;
// Set by new_vrtkwpns: 1 at once in a network game, 0 otherwise.
int32_t weapons_armed = 0;
// The warhead last given to vrtk_arm. It is one value for all helicopters, and is used again when
// an older snapshot has to be armed anew.
int32_t rocket_warhead_switch = 0;
// Random scan offsets, filled by new_vrtkwpns when it makes the player's weapon system. They are
// global, so a new player system replaces them.
int32_t vrtk_scan_tables[2][VRTK_SCAN_ENTRIES][3] = {};
VrtkMessages vrtk_msg;

// Burst lengths by weapon and position. cycle_burst steps over the skipped positions, and sane
// refuses a snapshot that rests on one. Position 0 must hold a real length, since new_vrtkwpns
// starts there. Stepping up from 24 rockets gives -1, then 1, 2 and 4 again.
const int32_t vrtk_burst_table[WPN_COUNT][VRTK_BURST_POSITIONS] = {
    {10, 20, 50, 100, -1, VRTK_BURST_SKIP, VRTK_BURST_SKIP},
    {4, 8, 12, 24, -1, 1, 2},
    {1, VRTK_BURST_SKIP, VRTK_BURST_SKIP, VRTK_BURST_SKIP, VRTK_BURST_SKIP, VRTK_BURST_SKIP, VRTK_BURST_SKIP},
    {1, VRTK_BURST_SKIP, VRTK_BURST_SKIP, VRTK_BURST_SKIP, VRTK_BURST_SKIP, VRTK_BURST_SKIP, VRTK_BURST_SKIP},
};

namespace {

// The gunner's call for each burst position (0 none).
constexpr int32_t BURST_VOICE[WPN_COUNT][VRTK_BURST_POSITIONS] = {
    {42, 43, 44, 45, 46, 0, 0},
    {49, 50, 51, 52, 53, 47, 48},
    {},
    {},
};

// Offset from the helicopter's origin, in units of 1024 to the metre, and the number of the drawn
// part that shows the stores.
struct StationPlace {
    int32_t x, y, z, part;
};
// Stations 0 and 5 are the wing-tip rails, 1 to 4 the pylons from one side to the other, and the
// last is the gun. The part numbers do not follow the station order: the outer pylons are 12 and
// 13, the inner ones 10 and 11, which vrtk_reduce_weapons relies on.
constexpr StationPlace STATION_PLACES[VRTK_STATIONS] = {
    {-4000, 500, 100, 14}, {-2790, 260, -600, 12}, {-2090, 260, -600, 10}, {2090, 260, -600, 11},
    {2790, 260, -600, 13}, {4000, 500, 100, 15},   {0, -400, 1500, 18},
};

// Pylon stations 1..4: kind and count of each.
struct Pylons {
    int32_t kind[4];
    int32_t count[4];
};
constexpr Pylons RACKS{{WPN_MISSILE, WPN_MISSILE, WPN_MISSILE, WPN_MISSILE}, {4, 4, 4, 4}};
constexpr Pylons PODS{{WPN_ROCKETS, WPN_ROCKETS, WPN_ROCKETS, WPN_ROCKETS}, {19, 19, 19, 19}};
constexpr Pylons MIXED{{WPN_MISSILE, WPN_ROCKETS, WPN_ROCKETS, WPN_MISSILE}, {4, 19, 19, 4}};
// Empty pylons still name a kind, because a station's kind must be a valid weapon when a snapshot
// is checked. Their capacity is 0 too, so rearming adds nothing.
constexpr Pylons EMPTY_RACKS{{WPN_MISSILE, WPN_MISSILE, WPN_MISSILE, WPN_MISSILE}, {0, 0, 0, 0}};
constexpr Pylons EMPTY_PODS{{WPN_ROCKETS, WPN_ROCKETS, WPN_ROCKETS, WPN_ROCKETS}, {0, 0, 0, 0}};

// The totals are written out and not summed from the stations, so a change to the pylons or rails
// needs the matching change here. Four racks of 4 make 16 missiles, four pods of 19 make 76
// rockets, and the mixed load has 8 and 38.
struct Load {
    Pylons pylons;
    int32_t rail;  // stores on each wing-tip rail
    int32_t totals[WPN_COUNT];  // gun, rockets, missiles, air-to-air
};
// Indexed by the load number, 0 to 6. vrtk_arm, sane and vrtk_load_state each test for that range,
// so another entry means changing the three of them.
constexpr Load LOADS[7] = {
    {RACKS, 1, {1200, 0, 16, 2}},  {PODS, 1, {1200, 76, 0, 2}},   {MIXED, 1, {1200, 38, 8, 2}},
    {EMPTY_RACKS, 0, {1200, 0, 0, 0}}, {PODS, 0, {1200, 76, 0, 0}}, {RACKS, 0, {1200, 0, 16, 0}},
    {EMPTY_RACKS, 1, {0, 0, 0, 0}},
};

// Head-to-head settings 2..7: pylons, rails (-1 as the load) and totals
// (-1 as the load).
struct Setting {
    Pylons pylons;
    int32_t rail;
    int32_t totals[WPN_COUNT];
};
// Entry 0 belongs to setting 2, so the index is the setting less 2. Setting 5, for example, is
// entry 3: empty pods, two stores on each rail and so 4 air-to-air missiles, with the gun rounds
// left as the load gave them.
constexpr Setting SETTINGS[6] = {
    {MIXED, 0, {-1, -1, -1, 0}},       {RACKS, -1, {1200, 0, 16, 2}}, {PODS, -1, {1200, 76, 0, 2}},
    {EMPTY_PODS, 2, {-1, 0, 0, 4}},    {RACKS, 0, {-1, 0, 16, 0}},    {PODS, 0, {-1, 76, 0, 0}},
};

// The air-to-air weapon has no text, so its entry is null and must be tested before use.
const char* const FAIL_TEXT[WPN_COUNT] = {"GUN FAIL", "RKT FAIL", "MSL FAIL", nullptr};

// Pylon i is station i + 1, because station 0 is a rail. Count and capacity are set together, so
// the pylons start full and vrtk_rearm can bring them back to this state.
void set_pylons(VrtkwpnsData& w, const Pylons& p) {
    for (int i = 0; i < 4; ++i) {
        VrtkStation& s = w.stations[i + 1];
        s.kind = p.kind[i];
        s.count = s.capacity = p.count[i];
    }
}

// Sets the number of stores but not their kind, which vrtk_arm gives the rails beforehand.
void set_rails(VrtkwpnsData& w, int32_t count) {
    for (int i : {0, 5}) w.stations[i].count = w.stations[i].capacity = count;
}

void set_total(VrtkwpnsData& w, int weapon, int32_t value) { w.loaded[weapon] = w.capacity[weapon] = value; }

// The part number of a station's drawing and the shape of its stores.
const char* store_shape(int32_t kind, int32_t count, char* name, size_t size) {
    // An empty station has no shape; the null goes on to the helicopter as the part's new shape.
    if (count <= 0) return nullptr;
    switch (kind) {
    case WPN_MISSILE:
        // Missile shapes exist by number, so 3 missiles give "hel03.fsd". The clamp keeps the
        // number within 1 to 4 and the name within the caller's buffer. The result may point into
        // that buffer, so it must outlive the use of the name.
        std::snprintf(name, size, "hel0%d.fsd", std::clamp(count, 1, 4));
        return name;
    case WPN_ROCKETS:
        return "hydra2.fsd";
    case WPN_AIR:
        return "stinger.fsd";
    default:
        return nullptr;
    }
}

void show_station(const VrtkwpnsData& w, int station) {
    const VrtkStation& s = w.stations[station];
    show_station_stores(w.owner, s.part, s.kind, s.count);
}

// Takes the full width of a message argument, so a large value is refused before it is narrowed or
// used as an index.
bool weapon_ok(intptr_t weapon) { return weapon >= 0 && weapon < WPN_COUNT; }

// ---- messages

intptr_t vrtk_fire_weapon(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    if (tutorial_running != 0 && w->tutor_disabled[w->current] != 0) return 0;
    // A second pull during a burst must not load shots_left again, or a held trigger would restart
    // the count on each message.
    if (w->firing != 0) {
        w->trigger = 1;  // the trigger is still held: a continuous burst goes on
        return id;
    }
    w->shots_left = vrtk_burst_table[w->current][w->burst_index[w->current]];
    w->firing = 1;
    w->trigger = 1;
    debug_trace("vrtkwpns", "%d: burst of %d, weapon %d, %d loaded", static_cast<int>(w->owner),
                static_cast<int>(w->shots_left), static_cast<int>(w->current), static_cast<int>(w->loaded[w->current]));
    return id;
}

// Selects the next loaded weapon after the current one and ends the burst in progress, so that
// shots left from the old weapon are not fired from the new one.
intptr_t vrtk_w_cycle(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    int32_t chosen = -1;  // none loaded: the gun
    // The last step comes back to the current weapon, so it stays selected if it is the only one
    // loaded. From rockets (1) with no missiles and 2 air-to-air, step 1 finds weapon 2 empty and
    // step 2 chooses 3.
    for (int step = 1; step <= WPN_COUNT; ++step) {
        const int32_t next = (w->current + step) % WPN_COUNT;
        if (w->loaded[next] >= 1) {
            chosen = next;
            break;
        }
    }
    if (chosen < 1) chosen = 0;
    w->current = chosen;
    w->shots_left = 0;
    w->firing = 0;
    const bool player = w->owner != 0 && w->owner == vortak_player();
    switch (chosen) {
    case WPN_GUN:
        queue_voice_message(37, -1, 1, 0, 9, 0);
        if (player) {
            if (w->damaged[WPN_GUN] != 0)
                hud_text(4, "GUN FAIL");
            else
                hud_num(4, "RNDS", w->loaded[WPN_GUN]);
        }
        break;
    case WPN_ROCKETS:
        queue_voice_message(38, -1, 1, 0, 8, 0);
        if (player) hud_text(4, w->damaged[WPN_ROCKETS] != 0 ? "RKT FAIL" : "ROCKETS");
        break;
    case WPN_MISSILE:
        // The call tells the two missile modes apart; toggle_lobl_mode uses the same pair of
        // numbers.
        queue_voice_message(w->loal != 0 ? 40 : 39, -1, 1, 0, 8, 0);
        break;
    default:
        queue_voice_message(41, -1, 1, 0, 9, 0);
        break;
    }
    return chosen;
}

intptr_t vrtk_initarm(int32_t id, intptr_t load, intptr_t warhead, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    vrtk_arm(*w, static_cast<int32_t>(load), static_cast<int32_t>(warhead));
    return id;
}

// A plain selection: unlike vrtk_w_cycle it makes no voice call, writes nothing to the HUD and
// leaves shots_left and firing as they are.
intptr_t vrtk_change_weapon(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr || !weapon_ok(weapon)) return 0;
    w->current = static_cast<int32_t>(weapon);
    return 1;
}

intptr_t vrtk_wpn_damaged(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    // A bad number is treated as a fatal error here, where the other handlers quietly return 0.
    // The test must come before the number is used as an index.
    if (!weapon_ok(weapon)) stop("set_damaged_wpn: duff wpn type <%d>\n", static_cast<int>(weapon));
    w->damaged[weapon] = 1;
    // The HUD line belongs to the selected weapon, so damage to another one is recorded without a
    // text; vrtk_w_cycle shows it when the gun or the rockets are selected later.
    if (w->owner != 0 && w->owner == vortak_player() && weapon == w->current && FAIL_TEXT[weapon] != nullptr)
        hud_text(4, FAIL_TEXT[weapon]);
    return 1;
}

intptr_t vrtk_change_hfire_mode(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    const auto target = static_cast<int32_t>(send1(w->owner, vrtk_msg.get_target));
    // The missiles get either mode 0 with a target or mode 1 with target 0, the same pairs that
    // vrtk_update_target sends. Without a target the second pair is sent whatever modes[3] holds.
    const bool pass = w->modes[3] != 0 && target != 0;
    vrtk_tell_missiles(*w, pass ? 0 : 1, pass ? target : 0);
    return 1;
}

intptr_t vrtk_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (VrtkwpnsData* w = vrtkwpns_data(id)) {
        // The sound and the list belong to this object, so they are released and their pointers
        // cleared before the parent class handles the destroy.
        free_object_sound(w->gun_sound);
        w->gun_sound = nullptr;
        list_free(w->missiles);
        w->missiles = nullptr;
    }
    return class_chain_send1(class_a_world, id);
}

// Redraws the station a missile has just left. It changes no counts and expects the total to be
// reduced already, since it works out the station from what remains.
intptr_t vrtk_reduce_weapons(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    if (weapon == WPN_MISSILE) {
        const int32_t n = w->loaded[WPN_MISSILE];
        // Missiles leave the two sides in turn, so the remainder of eight is shared by two racks.
        // With load 0, going from 16 to 15 gives 7 / 2 = 3 on part 12; 14 gives 3 on part 13; 8
        // gives 0 on part 13; and 7 starts the inner racks with 3 on part 10. Adding 8 keeps the
        // remainder from being negative.
        const int32_t left = (n % 8 + 8) % 8 / 2;
        const bool odd = (n & 1) != 0;
        const int32_t part = (w->load != 0 || n < 8) ? (odd ? 10 : 11) : (odd ? 12 : 13);
        show_station_stores(w->owner, part, WPN_MISSILE, left);
    } else if (weapon == WPN_AIR) {
        const int32_t n = w->loaded[WPN_AIR];
        // With 1 left the rail at part 15 is emptied, with 0 left the one at part 14.
        show_station_stores(w->owner, 14 + (n & 1), WPN_AIR, 0);
    }
    return 1;
}

intptr_t vrtk_update_target(int32_t id, intptr_t target_arg, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    const auto target = static_cast<int32_t>(target_arg);
    const int32_t realism = game_settings[GS_WEAPON_ACCURACY];
    // Counts how long one target has been held. A new target starts again at one frame, while
    // losing the target counts down instead of clearing, and the old target is remembered. So with
    // frames of 50, a time of 400 falls to 300 after two frames without a target and is 350 when
    // the same one returns.
    const auto hold = [&](int32_t& time) {
        if (target != 0 && target == w->target)
            time += frame_delta;
        else if (target != 0) {
            w->target = target;
            time = frame_delta;
        } else {
            time -= frame_delta;
        }
        time = std::max(time, 0);
    };
    if (w->current == WPN_MISSILE) {
        hold(w->designation_time);
        if (realism == GS_FIREFORGET) {
            w->lock = w->designation_time >= 1 ? 1 : 0;
        } else {
            // The lock needs more than 600 of held time, or more than 300 on the easy setting;
            // vrtk_is_wpn_in_constraints compares with 300 and 600 by "<=", which comes to the
            // same limits.
            const int32_t needed = realism == GS_EASY ? 301 : 601;
            w->lock = w->designation_time >= needed ? 1 : 0;
            // Sent on each update and not just when the lock changes, so missiles already in the
            // list follow a new target or a lost lock.
            vrtk_tell_missiles(*w, w->lock != 0 ? 0 : 1, w->lock != 0 ? target : 0);
        }
    } else if (w->current == WPN_AIR) {
        hold(w->air_lock_time);
        // Compared with ">", so the fire-and-forget setting locks as soon as there is some held
        // time, the same as ">= 1" for the laser-guided missile.
        const int32_t beyond = realism == GS_EASY ? 200 : realism == GS_FIREFORGET ? 0 : 400;
        w->lock = w->air_lock_time > beyond ? 1 : 0;
    } else {
        // The gun and rockets need no lock, so the target is just noted and the lock times stay as
        // they are.
        w->target = target;
    }
    return 1;
}

intptr_t vrtk_get_wpn(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VrtkwpnsData* w = vrtkwpns_data(id);
    return w != nullptr ? w->current : 0;
}

intptr_t vrtk_gun_aim_at(int32_t id, intptr_t flag, intptr_t point_arg, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    // The three numbers are drawn before the weapon is looked at, so a call takes the same number
    // of draws whichever weapon is selected. Moving them below the test would change what later
    // users of the random sequence get.
    const int32_t r1 = random_int(32768), r2 = random_int(32768), r3 = random_int(32768);
    if (w->current != WPN_GUN) return 1;
    // Cleared first, so a zero flag or a null point leaves the gun without an aim point, and
    // vrtk_is_wpn_in_constraints then answers 0 for it.
    w->gun_aim = 0;
    const auto* point = reinterpret_cast<const int32_t*>(point_arg);
    if (flag != 0 && point != nullptr) {
        w->gun_aim = 1;
        // Scatters the aim by -1023 to +1024 in x and z, about a metre either way. In y the offset
        // runs from 0 to 2047, so it does not go below the given point.
        w->gun_aim_point[0] = point[0] + 1024 - r1 % 2048;
        w->gun_aim_point[1] = point[1] + r2 % 2048;
        w->gun_aim_point[2] = point[2] + 1024 - r3 % 2048;
    }
    return 1;
}

intptr_t vrtk_get_wpn_suitability(int32_t id, intptr_t type, intptr_t, intptr_t, intptr_t) {
    const VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    // The -1 stands for no weapon and scores 0 in vrtk_suitability if the lookup leaves it in
    // place.
    int32_t first = -1, second = -1;
    get_attack_weapons(static_cast<int32_t>(type), &first, &second);
    return vrtk_suitability(*w, first, second);
}

intptr_t vrtk_can_you_fire_me(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    const VrtkwpnsData* w = vrtkwpns_data(id);
    return w != nullptr ? vrtk_can_fire(*w, static_cast<int32_t>(weapon)) : 0;
}

intptr_t vrtk_is_wpn_in_constraints(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    switch (weapon) {
    case WPN_GUN:
        // The gun needs an aim point from vrtk_gun_aim_at and must not be at its limits.
        return w->gun_aim != 0 && w->gun_limits == 0 ? 1 : 0;
    case WPN_ROCKETS:
        return w->solution_valid != 0 ? 1 : 0;
    case WPN_MISSILE:
    case WPN_AIR: {
        // The gunner's target; the laser-guided missile also needs it held.
        const VortakData* v = vortak_data(w->owner);
        const int32_t target = v != nullptr ? static_cast<int32_t>(send1(v->gunner, vrtk_msg.get_target)) : 0;
        if (target == 0) return 0;
        const int32_t needed = game_settings[GS_WEAPON_ACCURACY] == GS_EASY ? 300 : 600;
        if (weapon == WPN_MISSILE && w->designation_time <= needed) return 0;
        const WorldData* own = world_data(w->owner);
        const BaseData* t = base_data(target);
        if (own == nullptr || t == nullptr) return 0;
        const Vector from{own->base.x, own->base.y, own->base.z};
        // The target must lie in a cone about the helicopter's own heading and within 3000 m, at
        // 1024 units to the metre.
        return in_view_cone(from, Vector{t->x, t->y, t->z}, own->orientation, 3640, 3000 * 1024);
    }
    default:
        return 0;
    }
}

// Refills stations and totals to the capacities vrtk_arm set, so a load that began empty stays
// empty. Damage marks are not cleared, and the gun station is skipped in the drawing because its
// part shows no stores.
intptr_t vrtk_rearm(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    for (int s = 0; s < VRTK_STATIONS; ++s) {
        w->stations[s].count = w->stations[s].capacity;
        if (s != VRTK_GUN_STATION) show_station(*w, s);
    }
    for (int k = 0; k < WPN_COUNT; ++k) w->loaded[k] = w->capacity[k];
    return 1;
}

intptr_t vrtk_get_wpn_for_target(int32_t id, intptr_t target, intptr_t, intptr_t, intptr_t) {
    const VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    // An object that no longer exists is looked up as type 0 instead of being passed to
    // get_obtype.
    const int32_t type = object_record(static_cast<int32_t>(target)) != nullptr ? get_obtype(static_cast<int32_t>(target)) : 0;
    int32_t first = -1, second = -1;
    get_attack_weapons(type, &first, &second);
    // The preferred weapon wins if it can fire, then the second choice. The gun is the answer when
    // neither can, without a test of its own rounds or damage, so the caller may still have to ask
    // vrtk_can_you_fire_me.
    if (vrtk_can_fire(*w, first) == 2) return first;
    if (vrtk_can_fire(*w, second) == 2) return second;
    return WPN_GUN;
}

intptr_t vrtk_empty_wing_weapons(int32_t id, intptr_t wing, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    static constexpr int LEFT[3] = {0, 1, 2}, RIGHT[3] = {5, 4, 3};
    // Wing 1 is stations 0 to 2; another value means stations 5 to 3. With full load 0, wing 1
    // takes 4 + 4 missiles from 16 and 1 air-to-air from 2, leaving 8 and 1. Capacities stay, so
    // vrtk_rearm puts the stores back.
    for (int s : wing == 1 ? LEFT : RIGHT) {
        VrtkStation& st = w->stations[s];
        if (weapon_ok(st.kind)) w->loaded[st.kind] = std::max(w->loaded[st.kind] - st.count, 0);
        st.count = 0;
    }
    return 1;
}

// Mode 0 disables the weapon and mode 1 enables it; another mode changes nothing. In each case the
// answer is whether the weapon is now enabled.
intptr_t vrtk_tutor_enable(int32_t id, intptr_t weapon, intptr_t mode, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr || !weapon_ok(weapon)) return 0;
    if (mode == 0) {
        w->tutor_disabled[weapon] = 1;
        return 0;
    }
    if (mode == 1) {
        w->tutor_disabled[weapon] = 0;
        return 1;
    }
    return w->tutor_disabled[weapon] == 0 ? 1 : 0;
}

intptr_t vrtk_ammo(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    const VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr || !weapon_ok(weapon)) return 0;
    return std::max(w->loaded[weapon], 0);
}

intptr_t vrtk_cycle_burst(int32_t id, intptr_t step, intptr_t, intptr_t, intptr_t) {
    cycle_burst(id, static_cast<int32_t>(step));
    return 1;
}

intptr_t vrtk_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    // The parent's create runs first, so the flag is cleared after the parent has set up the
    // object.
    if (WorldData* world = world_data(id)) world->base.flags &= ~OBJ_WANTS_UPDATES;
    return id;
}

// ---- snapshot text

// The values of the original record, in order.
template <typename F>
bool transfer_values(VrtkwpnsData& w, F&& one) {
    // Saving and loading both go through this one list, so they cannot fall out of step. The order
    // is the file format: moving or adding a value makes existing snapshots unreadable. The &&
    // chain stops at the first failure, so nothing is transferred after it.
    bool ok = one(w.owner) && one(w.current);
    for (int32_t& b : w.burst) ok = ok && one(b);
    ok = ok && one(w.shots_left) && one(w.cycle_timer) && one(w.reserved[0]) && one(w.reserved[1]) &&
         one(w.cool_down);
    for (int k = 0; k < WPN_COUNT; ++k) ok = ok && one(w.loaded[k]) && one(w.per_weapon[k]) && one(w.damaged[k]);
    for (auto& block : w.blocks)
        for (auto& row : block)
            for (int32_t& v : row) ok = ok && one(v);
    for (int32_t& m : w.modes) ok = ok && one(m);
    return ok && one(w.single) && one(w.load) && one(w.loal) && one(w.predicted_flight) &&
           one(w.flight_countdown) && one(w.designation_time) && one(w.target);
}

// What the original record leaves out: the stations, the capacities and
// the burst positions.
template <typename F>
bool transfer_stores(VrtkwpnsData& w, F&& one) {
    // Written after the main values, so a reader can tell an older snapshot by the lack of a
    // further value.
    bool ok = true;
    for (VrtkStation& s : w.stations) {
        ok = ok && one(s.kind) && one(s.count) && one(s.offset[0]) && one(s.offset[1]) && one(s.offset[2]) &&
             one(s.part) && one(s.value[0]) && one(s.value[1]) && one(s.capacity);
    }
    for (int32_t& c : w.capacity) ok = ok && one(c);
    for (int32_t& b : w.burst_index) ok = ok && one(b);
    return ok;
}

// A saved value; one beyond +-2^30 is refused, so that the counts and
// timers it sets cannot overflow while they run.
bool read_value(FileHandle* in, int32_t& value) {
    constexpr int LIMIT = 1 << 30;
    int read = 0;
    if (!sfread_int(in, &read) || read < -LIMIT || read > LIMIT) return false;
    value = read;
    return true;
}

intptr_t vrtk_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    // The parent's values come first in the file, and vrtk_load_state reads them in the same
    // order.
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    VrtkwpnsData* w = vrtkwpns_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (w == nullptr || out == nullptr) return 0;
    // One number to a line. The value is widened to long to match the format on platforms where
    // int32_t is an int.
    const auto one = [out](int32_t& v) { return world_printf(out, "%ld\n", long{v}) != 0; };
    return transfer_values(*w, one) && transfer_stores(*w, one) ? id : 0;
}

// Saved values out of their ranges are refused.
bool sane(const VrtkwpnsData& w) {
    if (!weapon_ok(w.current) || w.load < 0 || w.load > 6) return false;
    constexpr int32_t REACH = 65536;  // 64 m from the helicopter's origin
    for (const VrtkStation& s : w.stations) {
        if (!weapon_ok(s.kind) || s.part < 0 || s.part >= VORTAK_PARTS) return false;
        for (int32_t o : s.offset)
            if (o < -REACH || o > REACH) return false;
        for (int32_t a : s.value)
            if (a < -32768 || a > 32768) return false;
    }
    // The positions must be checked before the next loop uses them as indexes into the burst
    // table.
    for (int32_t b : w.burst_index)
        if (b < 0 || b >= VRTK_BURST_POSITIONS) return false;
    for (int k = 0; k < WPN_COUNT; ++k)
        if (vrtk_burst_table[k][w.burst_index[k]] == VRTK_BURST_SKIP) return false;
    return true;
}

intptr_t vrtk_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    VrtkwpnsData* w = vrtkwpns_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (w == nullptr || in == nullptr) return 0;
    // Reads into a copy, so a short or refused file leaves this object's own data untouched. The
    // copy starts from the live data because the sound, the missile list and other fields outside
    // the file must keep their present values.
    VrtkwpnsData read = *w;
    const auto one = [in](int32_t& v) { return read_value(in, v); };
    if (!transfer_values(read, one)) return 0;
    int32_t first = 0;
    // This read is also the test for the format: if it succeeds its value is already taken from
    // the file, so it has to be handed on as the first of the stores.
    if (read_value(in, first)) {
        // The stations follow: the first value read is the first station's kind.
        bool started = false;
        const auto rest = [&](int32_t& v) {
            if (!started) {
                started = true;
                v = first;
                return true;
            }
            return read_value(in, v);
        };
        if (!transfer_stores(read, rest)) return 0;
        if (!sane(read)) return 0;
        *w = read;
        return id;
    }
    // An older snapshot without the stations: armed anew with its load, then
    // given its saved values back.
    if (read.load < 0 || read.load > 6 || !weapon_ok(read.current)) return 0;
    // The owner must be set before arming, since vrtk_arm sends the station drawings to it and
    // compares it with the player.
    w->owner = read.owner;
    vrtk_arm(*w, read.load, rocket_warhead_switch);
    // The older file has no stations, capacities or burst positions, and the copy in read still
    // holds those from before arming. They are set aside here and put back after the copy
    // overwrites the whole record.
    VrtkStation stations[VRTK_STATIONS];
    std::copy(std::begin(w->stations), std::end(w->stations), stations);
    int32_t capacity[WPN_COUNT], burst_index[WPN_COUNT];
    std::copy(std::begin(w->capacity), std::end(w->capacity), capacity);
    std::copy(std::begin(w->burst_index), std::end(w->burst_index), burst_index);
    *w = read;
    std::copy(std::begin(stations), std::end(stations), w->stations);
    std::copy(std::begin(capacity), std::end(capacity), w->capacity);
    std::copy(std::begin(burst_index), std::end(burst_index), w->burst_index);
    return id;
}

}  // namespace

// ---- shared with the firing step

VrtkwpnsData* vrtkwpns_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_vrtkwpns == nullptr || !class_is_a(record->object_class, class_vrtkwpns))
        return nullptr;
    return static_cast<VrtkwpnsData*>(object_data(id));
}

// Puts the weapon system in its starting state for a load: stations first, then the load, then the
// network setting over it, and last the drawing and HUD, which need the final counts. The chosen
// burst lengths and positions are not changed.
void vrtk_arm(VrtkwpnsData& w, int32_t load, int32_t warhead) {
    if (load < 0 || load > 6) stop("vrtkwpns initarm: bad wpn load <%d>", static_cast<int>(load));
    for (int s = 0; s < VRTK_STATIONS; ++s) {
        VrtkStation& st = w.stations[s];
        const StationPlace& p = STATION_PLACES[s];
        // Clears old counts and gun angles, so nothing of an earlier load is left.
        st = VrtkStation{};
        st.offset[0] = p.x, st.offset[1] = p.y, st.offset[2] = p.z;
        st.part = p.part;
    }
    for (int s : {0, 5}) w.stations[s].kind = WPN_AIR;
    set_rails(w, 1);
    w.stations[VRTK_GUN_STATION].kind = WPN_GUN;
    w.stations[VRTK_GUN_STATION].count = w.stations[VRTK_GUN_STATION].capacity = VRTK_GUN_ROUNDS;
    w.load = load;
    const Load& l = LOADS[load];
    set_pylons(w, l.pylons);
    set_rails(w, l.rail);
    for (int k = 0; k < WPN_COUNT; ++k) set_total(w, k, l.totals[k]);
    // Load 6 has a gun total of 0, so the gun station, filled above, is emptied to match.
    if (load == 6) w.stations[VRTK_GUN_STATION].count = w.stations[VRTK_GUN_STATION].capacity = 0;
    // Head-to-head settings replace the load's pylons, while -1 leaves the load's rails or totals
    // alone. Settings outside 2 to 7 leave the load as it is, and the range test also keeps the
    // table index within 0 to 5.
    if (network_game_flag != 0 && network_game_kind == 1 && network_weapon_setting >= 2 &&
        network_weapon_setting <= 7) {
        const Setting& s = SETTINGS[network_weapon_setting - 2];
        set_pylons(w, s.pylons);
        if (s.rail >= 0) set_rails(w, s.rail);
        for (int k = 0; k < WPN_COUNT; ++k)
            if (s.totals[k] >= 0) set_total(w, k, s.totals[k]);
    }
    rocket_warhead_switch = warhead;
    // The last station, the gun, is left out because it has no stores to draw.
    for (int s = 0; s < VRTK_STATIONS - 1; ++s) show_station(w, s);
    // Replaces the value of 1 that new_vrtkwpns gave each weapon.
    w.per_weapon[0] = 3, w.per_weapon[1] = 10, w.per_weapon[2] = 200, w.per_weapon[3] = 100;
    w.current = WPN_GUN;
    w.shots_left = w.cycle_timer = 0;
    w.reserved[0] = w.reserved[1] = 0;
    w.single = w.designation_time = w.air_lock_time = 0;
    for (auto& block : w.blocks)
        for (auto& row : block) row[0] = 0;
    for (int32_t& d : w.damaged) d = 0;
    w.modes[0] = 0;
    w.modes[1] = 1;
    send3(live_object("Threater"), vrtk_msg.set_weapon_selected, w.owner, 0);
    if (w.owner != 0 && w.owner == vortak_player()) {
        hud_num(4, "RNDS", w.loaded[WPN_GUN]);
        char text[HUD_SLOT_SIZE];
        std::snprintf(text, sizeof text, "Burst %d", static_cast<int>(w.burst[WPN_GUN]));
        hud_text(3, text);
    }
}

// Answers 2 for yes and 0 for no, and vrtk_get_wpn_for_target tests for exactly 2. The weapon
// needs at least one round and a component level below 2, and the owner must still exist. A weapon
// of -1 is allowed and gives 0.
int32_t vrtk_can_fire(const VrtkwpnsData& w, int32_t weapon) {
    if (object_record(w.owner) == nullptr) return 0;
    if (tutorial_running != 0 && w.tutor_disabled[w.current] != 0) return 0;
    if (!weapon_ok(weapon)) return 0;
    static constexpr int32_t COMPONENT[WPN_COUNT] = {COMP_GUN, COMP_ROCKETS, COMP_HELLFIRE, COMP_STINGER};
    return component_level(w.owner, COMPONENT[weapon]) < 2 && w.loaded[weapon] >= 1 ? 2 : 0;
}

// Rates how well the stock suits a target, the first choice weighing 5 and the second 3. A full
// gun as first choice has n = m = 1200 and l = 100: 1101 * 5 / 1200 gives 4 and 5 - 500 / 1200
// gives 5, so 9. At 100 rounds both parts are 0. Half the rockets as second choice, 38 of 76 with
// l = 24, give 0 + 2.
int32_t vrtk_suitability(const VrtkwpnsData& w, int32_t first, int32_t second) {
    const auto score = [&](int32_t weapon, int32_t weight) -> int64_t {
        if (!weapon_ok(weapon)) return 0;
        // 64-bit, because a snapshot may hold counts up to 2^30 and five times that does not fit
        // in 32 bits.
        const int64_t n = w.loaded[weapon], m = w.capacity[weapon];
        const int64_t l = vrtk_burst_table[weapon][3];
        int64_t s = 0;
        if (m > 0 && n >= l - 1) s += (n - l + 1) * weight / m;
        if (n > 0 && n >= l) s += weight - l * weight / n;
        return std::max<int64_t>(s, 0);
    };
    return static_cast<int32_t>(std::max<int64_t>(score(first, 5) + score(second, 3), 0));
}

// Passes the lock state to the missiles in the list and drops those that answer 0, so the list
// shrinks as missiles stop answering.
void vrtk_tell_missiles(VrtkwpnsData& w, int32_t mode, int32_t target) {
    if (w.missiles == nullptr) return;
    // The list is a ring whose head holds no missile, so the walk ends on returning to it. The
    // next node is fetched before the message, because the current one may be removed.
    for (ListNode* n = w.missiles->next; n != w.missiles;) {
        ListNode* next = n->next;
        if (send3(static_cast<int32_t>(n->item), vrtk_msg.set_lock, mode, target) == 0) list_remove_node(n);
        n = next;
    }
}

// Either pointer may be null if that angle is not wanted. On a wrong id the result is 0 and the
// outputs are not written.
int weapon_system_gun_angles(int32_t weapon_system, int32_t* elevation, int32_t* azimuth) {
    const VrtkwpnsData* w = vrtkwpns_data(weapon_system);
    if (w == nullptr) return 0;
    if (elevation != nullptr) *elevation = w->stations[VRTK_GUN_STATION].value[0];
    if (azimuth != nullptr) *azimuth = w->stations[VRTK_GUN_STATION].value[1];
    return 1;
}

void show_station_stores(int32_t helicopter, int32_t part, int32_t kind, int32_t count) {
    char name[16];
    const char* shape_name = store_shape(kind, count, name, sizeof name);
    ShapeLOD* shape = nullptr;
    if (shape_name != nullptr) {
        // The software renderer has shapes of its own under the same name with an "s" in front. If
        // there is none, the ordinary shape is used.
        if (is_software_renderer() != 0) {
            char software[20];
            std::snprintf(software, sizeof software, "s%s", shape_name);
            shape = find_effect_shape(software);
        }
        if (shape == nullptr) shape = find_effect_shape(shape_name);
    }
    send3(helicopter, vrtk_msg.drawbits_set_shape, part, reinterpret_cast<intptr_t>(shape));
}

// Moves the current weapon's burst choice one usable position up or down; other steps than 1 and
// -1 are ignored. The new length applies from the next burst, as vrtk_fire_weapon reads the table
// when one starts.
void cycle_burst(int32_t weapon_system, int32_t step) {
    VrtkwpnsData* w = vrtkwpns_data(weapon_system);
    if (w == nullptr || (step != 1 && step != -1)) return;
    const int weapon = w->current;
    int32_t position = w->burst_index[weapon];
    for (int tries = 0; tries < VRTK_BURST_POSITIONS; ++tries) {
        // Adding the number of positions keeps the sum from being negative: from 0 down gives 6.
        // For the gun 6 and 5 are skipped and 4 is taken. A missile has a single usable position,
        // so its seventh try comes back to 0 and the loop ends where it began.
        position = (position + step + VRTK_BURST_POSITIONS) % VRTK_BURST_POSITIONS;
        if (vrtk_burst_table[weapon][position] != VRTK_BURST_SKIP) break;
    }
    w->burst[weapon] = vrtk_burst_table[weapon][position];
    if (BURST_VOICE[weapon][position] != 0) queue_voice_message(BURST_VOICE[weapon][position], -1, 1, 0, 9, 0);
    w->burst_index[weapon] = position;
}

void toggle_lobl_mode() {
    const VortakData* v = vortak_data(vortak_player());
    VrtkwpnsData* w = v != nullptr ? vrtkwpns_data(v->weapon_system) : nullptr;
    if (w == nullptr) return;
    w->loal = w->loal != 0 ? 0 : 1;
    queue_voice_message(w->loal != 0 ? 40 : 39, -1, 1, 0, 8, 0);
}

// Changes the cycle timer alone; the trigger mark and the shots left are not touched here.
void release_trigger(int32_t helicopter) {
    const VortakData* v = vortak_data(helicopter);
    if (VrtkwpnsData* w = v != nullptr ? vrtkwpns_data(v->weapon_system) : nullptr) w->cycle_timer = -1;
}

// The helicopter must already have its own data. The new system has an owner, an empty missile
// list and first burst lengths but no stores: they come with the initarm message. Returns 0 on
// failure.
int32_t new_vrtkwpns(int32_t helicopter) {
    if (class_vrtkwpns == nullptr || vortak_data(helicopter) == nullptr) return 0;
    const int32_t id = new_object(class_vrtkwpns);
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    send1(id, vrtk_msg.create);
    w->owner = helicopter;
    w->missiles = list_new();
    for (int k = 0; k < WPN_COUNT; ++k) {
        w->per_weapon[k] = 1;
        w->burst[k] = vrtk_burst_table[k][0];
    }
    attach_object(id);
    if (helicopter == vortak_player()) {
        for (auto& table : vrtk_scan_tables)
            for (auto& entry : table) {
                // Gives even offsets from -3638 to 3640, then from -10918 to 10920 in the second
                // entry, and 0 to 99 in the third.
                entry[0] = (1820 - random_int(32768) % 3640) * 2;
                entry[1] = (5460 - random_int(32768) % 10920) * 2;
                entry[2] = random_int(32768) % 100;
            }
    }
    weapons_armed = network_game_flag != 0 ? 1 : 0;
    return id;
}

int init_vrtkwpns_class() {
    VrtkMessages& m = vrtk_msg;
    const auto s = [](const char* name) { return getsym(name); };
    // The symbols are filled in by position, so their order must match the fields of VrtkMessages.
    // This must run before a message is sent through vrtk_msg.
    m = {s("create"), s("get_target"), s("is_gunner_enabled"), s("get_best_elevation"), s("set_lock"),
         s("add_to_missile_list"), s("set_weapon_selected"), s("drawbits_set_shape"), s("drawbits_set_rot")};
    // Until this succeeds the class pointer is null, so new_vrtkwpns returns 0 and vrtkwpns_data
    // finds nothing.
    class_vrtkwpns = create_class(sizeof(ClassRecord), "Vrtkwpns", sizeof(VrtkwpnsData), class_a_world);
    ClassRecord* c = class_vrtkwpns;
    if (c == nullptr) return 0;
    // Messages declared with a null handler have no function of their own in this class. The names
    // must match the symbols that senders use.
    declare_method(c, "vk_hit", 4, nullptr);
    declare_method(c, "hit", 3, nullptr);
    declare_method(c, "check_collide", 1, nullptr);
    declare_method(c, "draw", 1, nullptr);
    declare_method(c, "kill", 1, nullptr);
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "special_update", 1, vrtkwpns_special_update);
    declare_method(c, "save_state", 2, vrtk_save_state);
    declare_method(c, "load_state", 2, vrtk_load_state);
    declare_method(c, "fire_weapon", 1, vrtk_fire_weapon);
    declare_method(c, "w_cycle", 1, vrtk_w_cycle);
    declare_method(c, "initarm", 3, vrtk_initarm);
    declare_method(c, "change_weapon", 2, vrtk_change_weapon);
    declare_method(c, "wpn_damaged", 2, vrtk_wpn_damaged);
    declare_method(c, "change_hfire_mode", 2, vrtk_change_hfire_mode);
    declare_method(c, "destroy", 1, vrtk_destroy);
    declare_method(c, "reduce_weapons", 2, vrtk_reduce_weapons);
    declare_method(c, "update_target", 2, vrtk_update_target);
    declare_method(c, "get_wpn", 2, vrtk_get_wpn);
    declare_method(c, "gun_aim_at", 3, vrtk_gun_aim_at);
    declare_method(c, "get_wpn_suitability", 2, vrtk_get_wpn_suitability);
    declare_method(c, "can_you_fire_me", 2, vrtk_can_you_fire_me);
    declare_method(c, "is_wpn_in_constraints", 2, vrtk_is_wpn_in_constraints);
    declare_method(c, "rearm", 1, vrtk_rearm);
    declare_method(c, "get_wpn_for_target", 2, vrtk_get_wpn_for_target);
    declare_method(c, "auto_fire_weapon", 2, vrtkwpns_auto_fire_weapon);
    declare_method(c, "empty_wing_weapons", 2, vrtk_empty_wing_weapons);
    declare_method(c, "tutor_enable", 3, vrtk_tutor_enable);
    declare_method(c, "ammo", 2, vrtk_ammo);
    declare_method(c, "create", 1, vrtk_create);
    declare_method(c, "cycle_burst", 2, vrtk_cycle_burst);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}

// Gives 0 both for a helicopter without a weapon system and for a target not held yet, so the
// result cannot tell the two apart.
int32_t designation_time(int32_t helicopter) {
    const VortakData* v = vortak_data(helicopter);
    const VrtkwpnsData* w = v != nullptr ? vrtkwpns_data(v->weapon_system) : nullptr;
    return w != nullptr ? w->designation_time : 0;
}
