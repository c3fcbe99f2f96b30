// Shared by the gunner and countermeasure tests: helicopters with their
// gunners and heads, a threat model that offers and "sees" the targets a
// test places, a weapon system that answers from test values and records
// what it is asked, and target units of a chosen type and threat.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sim/ai/ai_placeholder.h"
#include "sim/heli/countermeasures.h"
#include "sim/heli/gunner.h"
#include "sim/heli/head.h"
#include "sim/weapons/guidance.h"
#include "vortak_fixture.h"

namespace gunner_test {

using namespace vortak_test;

// Replaces what a gunner depends on, the threat model and the weapon system, with functions that
// answer from the variables below. GunnerFixture installs these functions as class methods in
// SetUp. A test then places units, which are entered in both offered and seen, runs the gunner
// with scan or step, and reads its ranked list, its choice or the recorded questions. The
// variables are globals because the methods are plain functions, so they outlive a test and SetUp
// has to reset them.
inline std::vector<int32_t> offered;  // what get_targets_in_range finds
inline std::set<int32_t> seen;        // what can_scan_threat sees
inline std::vector<std::string> asked;  // what the weapon system was asked
inline int32_t weapon_kind = 1;
inline int32_t offered_range = 0;  // the range of the last query

// Ignores the range when it picks targets and merely records it, so a test can place units at any
// distance and check the query separately.
inline intptr_t offer_targets(int32_t, intptr_t, intptr_t range, intptr_t, intptr_t list) {
    offered_range = static_cast<int32_t>(range);
    // Ids of killed objects stay in offered; the lookup keeps them out of the gunner's list.
    for (int32_t id : offered)
        if (object_record(id) != nullptr) list_append(id, reinterpret_cast<List*>(list));
    return static_cast<intptr_t>(offered.size());
}

// Answers 0 for a target that is not in seen, and otherwise its distance from the observer, so
// removing an id from seen is enough to lose sight of it.
inline intptr_t scan_target(int32_t, intptr_t observer, intptr_t target, intptr_t, intptr_t) {
    if (seen.count(static_cast<int32_t>(target)) == 0) return 0;
    Vector d{};
    const BaseData* a = base_data(static_cast<int32_t>(observer));
    const BaseData* b = base_data(static_cast<int32_t>(target));
    // The coarse length counts in steps of 128 world units, and the shift by 7 turns it back.
    // Widening to intptr_t comes before the shift, so a 64-bit build has room for a long distance.
    return intptr_t{vector_delta_length_coarse({a->x, a->y, a->z}, {b->x, b->y, b->z}, d)} << 7;
}

// Makes one method that records its name and first two arguments, as in "gun_aim_at 0 0", and then
// gives its answer. Arguments after the second are not recorded.
#define GUNNER_TEST_WEAPONS(name, answer)                                            \
    inline intptr_t weapons_##name(int32_t, intptr_t a, intptr_t b, intptr_t, intptr_t) { \
        asked.push_back(std::string(#name " ") + std::to_string(a) + " " + std::to_string(b)); \
        return answer;                                                                \
    }
// The answer is an expression worked out at each call, so a test can change weapon_kind at any
// time and the next question sees it.
GUNNER_TEST_WEAPONS(get_wpn, weapon_kind)
GUNNER_TEST_WEAPONS(get_wpn_suitability, 3)
GUNNER_TEST_WEAPONS(get_wpn_for_target, 2)
GUNNER_TEST_WEAPONS(change_weapon, 1)
GUNNER_TEST_WEAPONS(initarm, 1)
GUNNER_TEST_WEAPONS(update_target, 1)
GUNNER_TEST_WEAPONS(can_you_fire_me, 2)
GUNNER_TEST_WEAPONS(is_wpn_in_constraints, 1)
GUNNER_TEST_WEAPONS(auto_fire_weapon, 1)
GUNNER_TEST_WEAPONS(gun_aim_at, 1)
#undef GUNNER_TEST_WEAPONS

inline constexpr int32_t M = 1024;  // a metre

class GunnerFixture : public VortakFixture {
protected:
    // The base SetUp goes first, as the threat class, the threat object and the stander class used
    // below come from it.
    void SetUp() override {
        VortakFixture::SetUp();
        ASSERT_EQ(init_gunner_class(), 1);
        ASSERT_EQ(init_head_class(), 1);
        declare_method(threat_class_, "get_targets_in_range", 5, offer_targets);
        declare_method(threat_class_, "can_scan_threat", 5, scan_target);
        getsym("Threater")->value = make_object_value(threater_);
        // The table then holds a single sight with the full scan range, so the range a gunner asks
        // for does not depend on weapon data.
        guidance_table.clear();
        GuidanceSystem sight{};
        std::strcpy(sight.name, "vkcpg");
        sight.range = GUNNER_SCAN_RANGE;
        guidance_table.push_back(sight);
        // A class of its own keeps the extra method away from the stander class that it is derived
        // from.
        unit_ = derive_class(stander_, "TestUnit");
        declare_method(unit_, "is_grall", 1, answer_true);
        weapons_class_ = create_class(sizeof(ClassRecord), "TestWeapons", sizeof(AWorldData), class_a_world);
        declare_method(weapons_class_, "get_wpn", 2, weapons_get_wpn);
        declare_method(weapons_class_, "get_wpn_suitability", 2, weapons_get_wpn_suitability);
        declare_method(weapons_class_, "get_wpn_for_target", 2, weapons_get_wpn_for_target);
        declare_method(weapons_class_, "change_weapon", 2, weapons_change_weapon);
        declare_method(weapons_class_, "initarm", 3, weapons_initarm);
        declare_method(weapons_class_, "update_target", 2, weapons_update_target);
        declare_method(weapons_class_, "can_you_fire_me", 2, weapons_can_you_fire_me);
        declare_method(weapons_class_, "is_wpn_in_constraints", 2, weapons_is_wpn_in_constraints);
        declare_method(weapons_class_, "auto_fire_weapon", 2, weapons_auto_fire_weapon);
        declare_method(weapons_class_, "gun_aim_at", 3, weapons_gun_aim_at);
        offered.clear();
        seen.clear();
        asked.clear();
        weapon_kind = 1;
        placeholder_unit_range = 0;
        placeholder_engaging_unit = 0;
        gunner_auto_fire = 0;
    }
    void TearDown() override {
        // The classes go to retired() before the pointers are cleared, since their addresses would
        // be lost otherwise; the cleared pointers leave nothing stale for the next test.
        for (ClassRecord* c : {class_gunner, class_head, unit_, weapons_class_}) retired().push_back(c);
        class_gunner = nullptr;
        class_head = nullptr;
        guidance_table.clear();
        // The object dies with the test, so the symbol must not go on naming it.
        getsym("Threater")->value = make_int_value(0);
        VortakFixture::TearDown();
    }

    // A helicopter with its gunner and heads, and a test weapon system.
    int32_t helicopter(const char* name = "Vortak2", int32_t x = 0, int32_t z = 0) {
        // The name decides the role: the tests use "Vortak1" for the player's helicopter and other
        // names for wingmen, whose gunners behave differently.
        const int32_t id = make_vortak(name, ":Type VORTAK 2", x, z);
        attach_object(id);
        const int32_t weapons = new_object(weapons_class_);
        data(id).weapon_system = weapons;
        // Helicopter and gunner get the same weapon object, so questions from either end up in
        // asked.
        if (GunnerData* g = gunner_data(data(id).gunner)) g->weapons = weapons;
        return id;
    }
    // Dereferences without a check, so the helicopter and its gunner must still exist.
    GunnerData& gunner(int32_t heli) { return *gunner_data(data(heli).gunner); }

    // A unit of the type at (x, z), offered and seen, with its importance and
    // short- and long-range threat values.
    int32_t unit(int32_t x, int32_t z, int32_t type = 50, int32_t importance = 10, int32_t short_threat = 0,
                 int32_t long_threat = 0) {
        const int32_t id = make(unit_, x, 0, z);
        CommonRecord* c = common_record(id);
        // The values go in before attach_object, so the unit is complete when it joins the world.
        c->side = 1;
        c->type = type;
        c->importance = importance;
        c->short_threat = short_threat;
        c->long_threat = long_threat;
        attach_object(id);
        offered.push_back(id);
        seen.insert(id);
        return id;
    }

    // Everything gone but a new threat model.
    void fresh_world() {
        // This removes the threat model as well, hence the new one and the symbol set again below.
        // The weapon kind and the recorded questions are left as they were.
        kill_all_objects();
        offered.clear();
        seen.clear();
        threater_ = new_object(threat_class_);
        attach_object(threater_);
        getsym("Threater")->value = make_object_value(threater_);
    }
    // One frame of the gunner's own step.
    void step(int32_t heli) {
        // Clocks move after the update, so the gunner works with the time at the start of the
        // frame.
        send1(data(heli).gunner, getsym("special_update"));
        mission_clock += frame_delta;
        game_time += frame_delta;
    }
    // A scan now.
    void scan(int32_t heli) {
        // A scan time of 0 makes the scan due in the step that follows.
        gunner(heli).scan_time = 0;
        step(heli);
    }
    // The ranked objects, highest first.
    std::vector<int32_t> ranked(int32_t heli) {
        const GunnerData& g = gunner(heli);
        std::vector<int32_t> out;
        // Entries from target_count on are not part of the list.
        for (int i = 0; i < g.target_count; ++i) out.push_back(g.targets[i].object);
        return out;
    }
    int32_t choose(int32_t heli, int32_t wanted, int32_t* level = nullptr) {
        // Starts at a value that is no level, so a call that never writes its output can be told
        // apart from level 0.
        int32_t l = -1;
        const auto t = static_cast<int32_t>(send3(data(heli).gunner, getsym("get_gunners_target"), wanted,
                                                  reinterpret_cast<intptr_t>(&l)));
        if (level != nullptr) *level = l;
        return t;
    }
    int count_asked(const std::string& prefix) {
        int n = 0;
        // Searching at position 0 only makes this a prefix test. A short prefix also counts longer
        // names: "get_wpn" would include "get_wpn_suitability".
        for (const std::string& s : asked) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    ClassRecord* unit_ = nullptr;
    ClassRecord* weapons_class_ = nullptr;
};

}  // namespace gunner_test
