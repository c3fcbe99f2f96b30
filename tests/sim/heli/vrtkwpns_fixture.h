// Shared by the weapon-system tests: the helicopter fixture with class
// Vrtkwpns, the stores' shapes, a stand-in gunner and stand-in missiles
// whose answers the tests set.
#pragma once

#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "sim/common/game_settings.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vrtkwpns.h"
#include "sim/network/network_placeholder.h"
#include "sim/weapons/weapons_placeholder.h"
#include "vortak_fixture.h"

namespace vrtkwpns_test {

using namespace vortak_test;

// The gunner: enabled or not, his target, his elevation correction.
inline int32_t gunner_enabled = 1;
// The value 0 means the gunner has no target; answer_target reads this at each call, so a test can
// change it after the gunner exists.
inline int32_t gunner_target = 0;
// set_lock calls the missiles received: "missile mode target".
inline std::vector<std::string> lock_calls;

// The launchers the weapon system fires through, recorded; each answers the
// id a test sets. The predictor writes the point 1000 m ahead of the firer
// and answers `fake_rocket_flight` cs.
inline int32_t fake_rocket = 0, fake_rocket_flight = 300, fake_rocket_elevation = 0, fake_hellfire = 0,
               fake_guided = 0;
// A missing position or matrix returns 0 with nothing recorded, so a bad launch shows up as an
// absent log line and no missile id.
inline int32_t fake_launch_rocket(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index,
                                  const int32_t* aim) {
    if (position == nullptr || matrix == nullptr) return 0;
    // The aim point is optional, so it is read only when present; without one the log line ends in
    // "none".
    if (aim != nullptr)
        placeholder_call("launch_rocket %d %d %d %d %d", firer, index, aim[0], aim[1], aim[2]);
    else
        placeholder_call("launch_rocket %d %d none", firer, index);
    return fake_rocket;
}
// Answers the same `fake_rocket` id as the plain rocket, but logs the time and only whether an aim
// point was given.
inline int32_t fake_launch_submunition_rocket(int32_t firer, const int32_t* position, const Matrix* matrix,
                                              int32_t index, int32_t time, const int32_t* aim) {
    if (position == nullptr || matrix == nullptr) return 0;
    placeholder_call("launch_submunition_rocket %d %d %d %s", firer, index, time, aim != nullptr ? "aim" : "none");
    return fake_rocket;
}
// The third argument is ignored. A firer without world data, or a null `impact`, answers 1 and
// leaves the point unwritten.
inline int32_t fake_predict(int32_t firer, int32_t* impact, int32_t) {
    const WorldData* w = world_data(firer);
    if (w == nullptr || impact == nullptr) return 1;
    // Elements 6 to 8 of the matrix are the forward axis, with 4096 for 1.0. Without an
    // orientation the impact point is the firer's own position.
    const int32_t* forward = w->orientation != nullptr ? w->orientation->m.data() + 6 : nullptr;
    // 1000 m is 1024000 position units. A firer looking straight along z has forward (0, 0, 4096),
    // so z grows by 4096 * 1024000 / 4096 = 1024000. The product 4194304000 does not fit 32 bits,
    // hence the 64-bit arithmetic before the division.
    for (int i = 0; i < 3; ++i)
        impact[i] = (i == 0 ? w->base.x : i == 1 ? w->base.y : w->base.z) +
                    (forward != nullptr ? static_cast<int32_t>(int64_t{forward[i]} * 1024000 / 4096) : 0);
    return fake_rocket_flight;
}
inline int32_t fake_elevation(int32_t, const int32_t*, const Matrix*) { return fake_rocket_elevation; }
// The designator is logged apart from the firer, so a test can tell who guides the missile from
// who launched it.
inline int32_t fake_launch_hellfire(int32_t firer, int32_t designator, const int32_t* position, const Matrix* matrix,
                                    int32_t target, int32_t mode) {
    if (position == nullptr || matrix == nullptr) return 0;
    placeholder_call("launch_hellfire %d %d %d %d", firer, designator, target, mode);
    return fake_hellfire;
}
inline int32_t fake_launch_guided(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index,
                                  int32_t seeker_row, int32_t target, int32_t accuracy) {
    if (position == nullptr || matrix == nullptr) return 0;
    placeholder_call("launch_guided %d %d %d %d %d", firer, index, seeker_row, target, accuracy);
    return fake_guided;
}

// These handlers ignore the object they are sent to, so all gunners in a test give the same
// answer, taken from the globals at the time of the call.
inline intptr_t answer_enabled(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return gunner_enabled; }
inline intptr_t answer_target(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return gunner_target; }
inline intptr_t answer_zero(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
// The receiver's id comes first in the text, so a test with several missiles can tell which of
// them was told what.
inline intptr_t record_set_lock(int32_t id, intptr_t mode, intptr_t target, intptr_t, intptr_t) {
    lock_calls.push_back(std::to_string(id) + " " + std::to_string(mode) + " " + std::to_string(target));
    return 1;
}

class VrtkwpnsFixture : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        // One small box serves for all the store shapes, so drawings can be told apart by part and
        // by shape or no shape, not by geometry.
        const std::string box = shapekit::write_fsd(small_box());
        for (const char* name : {"hel01.fsd", "hel02.fsd", "hel03.fsd", "hel04.fsd", "hydra2.fsd", "stinger.fsd"})
            write(std::string("shapes/") + name, box);
        ASSERT_EQ(init_vrtkwpns_class(), 1);
        // The settings are globals that tests overwrite, so they are set again for each test.
        game_settings[GS_UNLIMITED_AMMO] = GS_REALISTIC;
        game_settings[GS_WEAPON_ACCURACY] = GS_REALISTIC;
        network_game_flag = network_game_kind = network_weapon_setting = 0;
        tutorial_running = 0;
        weapons_armed = 1;
        gunner_enabled = 1;
        gunner_target = 0;
        lock_calls.clear();
        fake_hellfire = fake_guided = fake_rocket = 0;
        fake_rocket_elevation = 0;
        // The real table has to be copied before the next statement overwrites it, since TearDown
        // restores it from this copy.
        saved_launchers_ = vrtkwpns_launchers;
        vrtkwpns_launchers = {fake_launch_rocket, fake_launch_submunition_rocket, fake_predict,
                              fake_elevation,     fake_launch_hellfire,           fake_launch_guided};
        gunner_class_ = create_class(sizeof(ClassRecord), "TestGunner", sizeof(AWorldData), class_a_world);
        // The declared count is one more than the message's own arguments: get_target carries none
        // and has 1, set_lock carries mode and target and has 3.
        declare_method(gunner_class_, "is_gunner_enabled", 1, answer_enabled);
        declare_method(gunner_class_, "get_target", 1, answer_target);
        declare_method(gunner_class_, "get_best_elevation", 3, answer_zero);
        missile_class_ = create_class(sizeof(ClassRecord), "TestMissile", sizeof(AWorldData), class_a_world);
        declare_method(missile_class_, "set_lock", 3, record_set_lock);
        // Targets need no methods of their own; the tests use only their position and type.
        target_class_ = create_class(sizeof(ClassRecord), "TestTarget", sizeof(AWorldData), class_a_world);
    }
    void TearDown() override {
        network_game_flag = network_game_kind = network_weapon_setting = 0;
        tutorial_running = 0;
        vrtkwpns_launchers = saved_launchers_;
        // The classes are handed to retired() before the base fixture tears down, and are not
        // freed here.
        for (ClassRecord* c : {gunner_class_, missile_class_, target_class_}) retired().push_back(c);
        VortakFixture::TearDown();
    }

    // The helicopter with its weapon system armed with `load`, a gunner of
    // the test's answers, engines off.
    int32_t armed(int32_t load, const char* name = "Vortak1") {
        const int32_t heli = make_vortak(name);
        VortakData& v = data(heli);
        v.gunner = new_object(gunner_class_);
        send3(v.weapon_system, getsym("initarm"), load, 0);
        return heli;
    }
    // Returns a reference to the live data, so a test's writes take effect at once without passing
    // through a message.
    VrtkwpnsData& weapons(int32_t heli) { return *vrtkwpns_data(data(heli).weapon_system); }
    int32_t missile() { return new_object(missile_class_); }
    // A target object of that type at (x, y, z).
    int32_t target_at(int32_t x, int32_t y, int32_t z, int32_t type = 86) {
        const int32_t id = new_object(target_class_);
        BaseData* b = base_data(id);
        // Positions are in 1/1024 m, so a target 2000 m ahead is given z = 2000 * 1024.
        b->x = x, b->y = y, b->z = z;
        if (CommonRecord* c = common_record(id)) c->type = type;
        return id;
    }
    // A message to the helicopter's weapon system, by its arity.
    intptr_t ask(int32_t heli, const char* message) { return send1(data(heli).weapon_system, getsym(message)); }
    intptr_t ask(int32_t heli, const char* message, intptr_t a) {
        return send2(data(heli).weapon_system, getsym(message), a);
    }
    intptr_t ask(int32_t heli, const char* message, intptr_t a, intptr_t b) {
        return send3(data(heli).weapon_system, getsym(message), a, b);
    }
    // Draw calls for the stores' parts: "part has-shape".
    std::vector<std::string> store_drawings() {
        // Collects from the whole of `widget_calls`; a test clears that log first when it wants
        // only the drawings of its next step.
        std::vector<std::string> out;
        for (const std::string& c : widget_calls)
            if (c.rfind("drawbits_set_shape ", 0) == 0) out.push_back(c.substr(19));
        return out;
    }

    ClassRecord* gunner_class_ = nullptr;
    ClassRecord* missile_class_ = nullptr;
    VrtkwpnsLaunchers saved_launchers_{};
    ClassRecord* target_class_ = nullptr;
};

}  // namespace vrtkwpns_test
