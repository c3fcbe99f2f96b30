// Shared by the ground weapon tests: the game object fixture with a unit
// class whose answers a test sets (how hittable its target is, its
// ineptitude), a stand-in threat model that answers scans and records radar
// reports, a guidance system with times short enough to carry no random
// spread, and weapon rows of every fire routine.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/objects_fixture.h"
#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/weapon.h"
#include "sim/weapons/weapons_placeholder.h"

namespace ground_weapon_test {

using namespace objects_test;

// Lets ground weapon code run against recorded answers instead of a real threat model and real
// projectiles. A test sets the values here, the stub methods return them, and calls are logged as
// text, those to the threat model and animations in events and those to the projectile makers in
// the placeholder log. SetUp replaces the global weapon, system, guidance and launcher tables and
// creates a threat object, a firing unit and a target. TearDown retires the classes, deletes the
// objects and restores the saved weapon rows and launchers, so a derived fixture with its own
// SetUp or TearDown must call these too.
inline int32_t scan_answer = 1;
inline int32_t hittable = 50;
inline uint32_t ineptitude_bits = 0;  // 0: the unit keeps none
inline std::vector<std::string> events;

// The first parameter is the object that receives the message and is not logged. The four
// arguments go into one line of text, so a test can compare whole calls and their order.
inline intptr_t answer_scan(int32_t, intptr_t unit, intptr_t target, intptr_t system, intptr_t easy) {
    events.push_back("scan " + std::to_string(unit) + " " + std::to_string(target) + " " + std::to_string(system) +
                     " " + std::to_string(easy));
    return scan_answer;
}
inline intptr_t record_radar(int32_t, intptr_t unit, intptr_t state, intptr_t, intptr_t) {
    events.push_back("radar_inform " + std::to_string(unit) + " " + std::to_string(state));
    return 0;
}
// Here the receiver is logged, because the message goes to the unit itself and its id is not among
// the arguments.
inline intptr_t record_anim(int32_t id, intptr_t a, intptr_t b, intptr_t c, intptr_t) {
    events.push_back("change_anim " + std::to_string(id) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                     std::to_string(c));
    return 0;
}
inline intptr_t answer_hittable(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return hittable; }
// As the ground units answer: the bits written through the pointer, 1.
inline intptr_t answer_ineptitude(int32_t, intptr_t out, intptr_t, intptr_t, intptr_t) {
    // A null pointer is answered with 0 and nothing is written.
    if (out == 0) return 0;
    // Method arguments are plain integers, so the caller passes an address and gets the float's
    // raw bits back through it.
    std::memcpy(reinterpret_cast<void*>(out), &ineptitude_bits, sizeof ineptitude_bits);
    return 1;
}

// Copies the bits with memcpy, since reading a float through an integer pointer is undefined in
// C++.
inline uint32_t float_bits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline WeaponRow row(const char* name, int32_t type, int32_t speed, int32_t damage) {
    WeaponRow r{};
    // The row starts zeroed and at most size - 1 characters are copied, so the name always ends in
    // a null; a longer one is cut.
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.type = type, r.speed = speed, r.damage = damage, r.lifetime = 300;
    return r;
}

inline GrWeaponSystem system_of(const char* name, int32_t weapon_index, int32_t type, GrFireRoutine fire) {
    GrWeaponSystem s{};
    std::strncpy(s.name, name, sizeof s.name - 1);
    // Weapon index, type and fire routine vary between systems. The rates, muzzle speed and damage
    // below are the same for all, so a test that needs others has to change the table entry.
    s.weapon_index = weapon_index, s.weapon_type = type, s.fire = fire;
    s.burst = 3, s.interval = 10, s.reload = 2, s.muzzle_speed = 500, s.damage = 50;
    return s;
}

// These are indices into gr_weapon_table, so their order must match the order in which SetUp fills
// it.
enum : int32_t { SYS_GUN, SYS_ROCKET, SYS_GUIDED, SYS_ARTILLERY, SYS_NONE };

// The projectile makers, recorded as their calls.
inline int32_t record_bullet(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index) {
    placeholder_call("new_bullet %d %d %d %d %d %d %d %d", firer, position[0], position[1], position[2],
                     matrix->m[6], matrix->m[7], matrix->m[8], weapon_index);
    return 0;
}
// Returns a fixed non-zero id without creating an object, so a caller sees a successful launch.
// The position and matrix are not logged.
inline int32_t record_missile(int32_t firer, const int32_t*, const Matrix*, int32_t weapon_index, int32_t seeker_row,
                              int32_t target, int32_t accuracy) {
    placeholder_call("launch_guided %d %d %d %d %d", firer, weapon_index, seeker_row, target, accuracy);
    return 42;
}
inline int32_t record_shell(const int32_t* position, int32_t impact_time, int32_t value, int32_t voice) {
    placeholder_call("new_ashell %d %d %d %d %d %d", position[0], position[1], position[2], impact_time, value, voice);
    return 0;
}

class GroundWeaponFixture : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        saved_rows_ = weapon_data;
        // The order counts, because the systems below refer to these rows by index: "guided" has
        // index 3 and type 8, which is the Missile row. Index 0 is the empty weapon used by
        // "none".
        weapon_data = {row("Nothing", 0, 0, 0), row("Round", 1, 1000, 2), row("Rocket", 3, 700, 20),
                       row("Missile", 8, 900, 40), row("Shell", 9, 500, 50)};
        gr_weapon_table = {system_of("gun", 1, 1, GrFireRoutine::gun),
                           system_of("rockets", 2, 3, GrFireRoutine::rocket),
                           system_of("guided", 3, 8, GrFireRoutine::guided),
                           system_of("artillery", 4, 9, GrFireRoutine::artillery),
                           system_of("none", 0, 0, GrFireRoutine::none)};
        GuidanceSystem g{};
        std::strcpy(g.name, "sight");
        g.acquire[0] = 1, g.acquire[1] = 2, g.track[0] = 2, g.track[1] = 1, g.launch[0] = 1, g.launch[1] = 2;
        g.technology = TECH_OPTICAL;
        guidance_table = {g};
        threat_class_ = derive_class(class_a_world, "ScanThreat");
        declare_method(threat_class_, "can_scan_threat", 5, answer_scan);
        declare_method(threat_class_, "radar_inform", 3, record_radar);
        unit_class_ = derive_class(class_a_mobile, "GrUnit");
        declare_method(unit_class_, "change_anim", 4, record_anim);
        declare_method(unit_class_, "how_hittable", 1, answer_hittable);
        // This class declares neither of the unit methods, for tests of a unit that does not
        // answer them. SetUp makes no object of it.
        plain_unit_class_ = derive_class(class_a_mobile, "PlainUnit");
        threater_ = new_object(threat_class_);
        // Code that looks for the threat model through this symbol now finds the test's object.
        getsym("Threater")->value = make_object_value(threater_);
        unit_ = make(unit_class_, 0, 0, 0);
        // The target has the same class as the firing unit, so it also answers how_hittable with
        // the value a test sets.
        target_ = make(unit_class_, 0, 0, 1024000);
        scan_answer = 1, hittable = 50, ineptitude_bits = 0;
        // Both logs are cleared after the objects are made, so nothing logged while creating them
        // shows up in a test's expectations.
        events.clear();
        placeholder_calls().clear();
        saved_launchers_ = gr_launchers;
        gr_launchers = {record_bullet, record_shell, record_missile};
        ai_override = 2;
        inform_enemy_quality(1);
        game_time = 1000;
        frame_delta = 5;
    }
    void TearDown() override {
        for (ClassRecord* c : {threat_class_, unit_class_, plain_unit_class_}) retired().push_back(c);
        // The symbol is cleared before the object is deleted, so it never names an object that no
        // longer exists.
        getsym("Threater")->value = make_int_value(0);
        kill_all_objects();
        for (int32_t id : {threater_, unit_, target_})
            if (object_record(id) != nullptr) delete_object(id);
        free_gr_weapon_systems();
        free_guidance_systems();
        weapon_data = saved_rows_;
        gr_launchers = saved_launchers_;
        inform_enemy_quality(1);
        ObjectsFixture::TearDown();
    }
    // A unit that answers `ineptitude` with the given float.
    void give_ineptitude(float q) {
        // The method is added only when a test asks for it, since having no such method is a case
        // of its own. It goes on the class, so target_ answers it as well.
        declare_method(unit_class_, "ineptitude", 2, answer_ineptitude);
        ineptitude_bits = float_bits(q);
    }

    std::vector<WeaponRow> saved_rows_;
    GrLaunchers saved_launchers_{};
    ClassRecord* threat_class_ = nullptr;
    ClassRecord* unit_class_ = nullptr;
    ClassRecord* plain_unit_class_ = nullptr;
    int32_t threater_ = 0, unit_ = 0, target_ = 0;
};

}  // namespace ground_weapon_test
