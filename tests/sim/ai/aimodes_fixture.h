// Shared by the AI mode tests: a host class carrying the AI widget whose
// answers (records, engines, weapons) a test scripts, and which records the
// flight orders and shots the modes give.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/aimodes_local.h"
#include "sim/heli/flier.h"
#include "sim/objects/objects_fixture.h"

namespace aimodes_test {

using namespace objects_test;

// Lets a test play the aircraft around the AI widget. Messages sent to the host class land in
// small handlers, which answer from the global script or record the flight order, idle or shot in
// it. Setup resets the script, creates the class, adds the widget at its field's offset and only
// then declares the handlers. A test therefore changes the script before it calls into the AI, and
// reads the recorded lists afterwards.
struct HostData {
    AMobileData amobile;
    AiWidgetData ai;
};

// A flight order as sent, its points copied.
struct Flight {
    // An empty optional means the order carried a null pointer, which is not the same as a point
    // at 0, 0, 0.
    std::optional<std::array<int32_t, 3>> dest, face, velocity;
    int32_t aim = 0, climb = 0, speed = 0, weave = 0;
};

// The defaults describe a host whose AI runs: records are handed over, the engines are on, and
// weapon 2 may fire but is outside its constraints.
struct HostScript {
    AiParams params{};
    AiOrders orders{};
    int32_t run = 1;
    int32_t engines = 1;
    int32_t can_fire = 1;
    int32_t in_constraints = 0;
    int32_t weapon = 2;
    int32_t rmin = 0, rmax = 0;
    std::vector<Flight> flights;
    int idles = 0;
    std::vector<int32_t> fired;
};
inline HostScript host;

// Copies the values because a flight order holds only pointers, while the recorded flight is read
// after the call has returned.
inline std::optional<std::array<int32_t, 3>> copy3(const int32_t* p) {
    if (p == nullptr) return std::nullopt;
    return std::array<int32_t, 3>{p[0], p[1], p[2]};
}

// Fills both records even when `run` is 0; the answer alone tells do_ai to stop.
inline intptr_t host_records(int32_t, intptr_t params, intptr_t orders, intptr_t, intptr_t) {
    *reinterpret_cast<AiParams*>(params) = host.params;
    *reinterpret_cast<AiOrders*>(orders) = host.orders;
    return host.run;
}
inline intptr_t host_engines(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return host.engines; }
inline intptr_t host_fly(int32_t, intptr_t address, intptr_t, intptr_t, intptr_t) {
    const auto& o = *reinterpret_cast<const FlierOrder*>(address);
    host.flights.push_back({copy3(o.dest), copy3(o.face), copy3(o.target_velocity), o.aim, o.climb, o.speed_limit,
                            o.weave});
    // Differs from the 5 of host_idle, so a mode's answer shows which message it passed on.
    return 7;
}
inline intptr_t host_idle(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    ++host.idles;
    return 5;
}
inline intptr_t host_weapon(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return host.weapon; }
// Says no for a weapon other than the scripted one, so a mode must ask about the kind it got from
// get_wpn.
inline intptr_t host_can_fire(int32_t, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    return kind == host.weapon ? host.can_fire : 0;
}
inline intptr_t host_constraints(int32_t, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    return kind == host.weapon ? host.in_constraints : 0;
}
inline intptr_t host_fire(int32_t, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    host.fired.push_back(static_cast<int32_t>(kind));
    return 1;
}
inline intptr_t host_ranges(int32_t, intptr_t, intptr_t minimum, intptr_t maximum, intptr_t) {
    *reinterpret_cast<int32_t*>(minimum) = host.rmin;
    *reinterpret_cast<int32_t*>(maximum) = host.rmax;
    return 1;
}

class AiModesFixture : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        host = HostScript{};
        // No time passes, so a bonus does not decay unless the test sets a step.
        frame_delta = 0;
        host_class_ = create_class(sizeof(ClassRecord), "AiHost", sizeof(HostData), class_a_mobile);
        ASSERT_NE(host_class_, nullptr);
        setup_aiwidget(host_class_, static_cast<int32_t>(offsetof(HostData, ai)));
        declare_method(host_class_, "get_ai_params_and_orders", 3, host_records);
        declare_method(host_class_, "are_engines_on", 1, host_engines);
        declare_method(host_class_, "new_auto_fly", 2, host_fly);
        declare_method(host_class_, "flier_idle", 1, host_idle);
        declare_method(host_class_, "get_wpn", 2, host_weapon);
        declare_method(host_class_, "can_you_fire_me", 2, host_can_fire);
        declare_method(host_class_, "is_wpn_in_constraints", 2, host_constraints);
        declare_method(host_class_, "gunner_fire_weapon", 2, host_fire);
        declare_method(host_class_, "get_wpn_ranges", 4, host_ranges);
    }
    void TearDown() override {
        retired().push_back(host_class_);
        frame_delta = 1;
        ObjectsFixture::TearDown();
    }

    AiWidgetData& ai(int32_t id) { return *ai_widget_data(id); }

    ClassRecord* host_class_ = nullptr;
};

}  // namespace aimodes_test
