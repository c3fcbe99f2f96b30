// Shared by the wingman commander's and the radio's tests: the game object
// fixture with the Command class, a bare helicopter class standing in for
// Vortak (its record, and answers the test sets), helicopters named
// Vortak1..Vortak6, a small route and formation list, and the calls, voices
// and radio texts recorded.
#pragma once

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "sim/ai/acps.h"
#include "sim/ai/command.h"
#include "sim/ai/command_local.h"
#include "sim/ai/formations.h"
#include "sim/ai/radio.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/objects/objects_fixture.h"

namespace command_test {

using namespace objects_test;

inline constexpr int32_t METRE = 1024;

// The defaulted comparison lets a test check a whole list of voices, order included, in one
// expectation.
struct Voice {
    int32_t message, value, type, slot, kind;
    friend bool operator==(const Voice&, const Voice&) = default;
};
// GoogleTest prints mismatched values through this operator, which it finds because it shares a
// namespace with Voice.
inline std::ostream& operator<<(std::ostream& out, const Voice& v) {
    return out << "{" << v.message << ", " << v.value << ", " << v.type << ", " << v.slot << ", " << v.kind << "}";
}

// What the stand-in helicopters answer, by object id.
struct HeliAnswers {
    // The defaults describe a helicopter that is alive and can start its engines; the other
    // questions are answered 0.
    int32_t alive = 1;
    int32_t start_engines = 1;
    int32_t give_target = 0;
    int32_t threat = 0;
    int32_t fly_to = 0;
    int32_t landed = 0;
    int32_t can_fire = 0;
};

inline std::vector<Voice> voices;
inline std::vector<std::string> heli_calls;
// Looking up an unknown id adds an entry with the defaults, so a test sets only the answers it
// cares about.
inline std::map<int32_t, HeliAnswers> answers;

inline void record_voice(int32_t message, int32_t value, int32_t type, int32_t slot, int32_t kind) {
    voices.push_back({message, value, type, slot, kind});
}

// Each generated handler logs its name, the helicopter's id and the first argument, as in
// "give_me_a_target 5 7". The answer expression is evaluated on every call, so a test may change
// it between updates.
#define COMMAND_TEST_CALL(name, answer)                                                   \
    inline intptr_t heli_##name(int32_t id, intptr_t a, intptr_t, intptr_t, intptr_t) { \
        heli_calls.push_back(#name " " + std::to_string(id) + " " + std::to_string(a));  \
        return answer;                                                                    \
    }
COMMAND_TEST_CALL(start_engines, answers[id].start_engines)
COMMAND_TEST_CALL(stop_engines, 1)
COMMAND_TEST_CALL(clear_attack_request_flags, 1)
COMMAND_TEST_CALL(assign_target, 1)
COMMAND_TEST_CALL(give_me_a_target, answers[id].give_target)
COMMAND_TEST_CALL(update_avoidance_handler, 1)
#undef COMMAND_TEST_CALL
inline intptr_t heli_is_alive(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return answers[id].alive; }
// This handler and the three after it do not log, so such questions never appear in heli_calls,
// which some tests compare as a whole.
inline intptr_t heli_threat(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return answers[id].threat; }
inline intptr_t heli_fly_to(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return answers[id].fly_to; }
inline intptr_t heli_landed(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return answers[id].landed; }
inline intptr_t heli_can_fire(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return answers[id].can_fire; }

class CommandFixture : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        // texts and returned search the whole log, so lines from an earlier test would be counted.
        reset_placeholders();
        voices.clear();
        heli_calls.clear();
        answers.clear();
        command_voice = record_voice;
        // A test may install its own function here; clearing it at set-up keeps that from reaching
        // the next test.
        command_city_light_near = nullptr;
        network_game_flag = 0;
        network_game_kind = 0;
        local_player_id = 0;
        instant_action_flag = 0;
        tutorial_running = 0;
        mission_result = 0;
        // Route points count from 0, so -1 stands for none completed.
        completed_route_point = -1;
        // Both values describe one 20 ms frame, the second in hundredths of a second, so five
        // seconds take 250 updates.
        frame_ms = 20;
        frame_delta = 2;
        class_vortak = create_class(sizeof(ClassRecord), "Vortak", sizeof(VortakData), class_a_mobile);
        ClassRecord* c = class_vortak;
        declare_method(c, "is_alive", 1, heli_is_alive);
        declare_method(c, "start_engines", 1, heli_start_engines);
        declare_method(c, "stop_engines", 1, heli_stop_engines);
        declare_method(c, "clear_attack_request_flags", 1, heli_clear_attack_request_flags);
        declare_method(c, "assign_target", 2, heli_assign_target);
        declare_method(c, "give_me_a_target", 2, heli_give_me_a_target);
        declare_method(c, "get_total_threat_level", 1, heli_threat);
        declare_method(c, "are_you_in_fly_to_mode", 1, heli_fly_to);
        declare_method(c, "have_I_landed", 2, heli_landed);
        declare_method(c, "can_you_fire_me", 2, heli_can_fire);
        declare_method(c, "update_avoidance_handler", 1, heli_update_avoidance_handler);
        init_acp_list();
        free_formations();
        add_formation("TRANSIT", {{0, 0}, {150, 30}, {210, 30}, {150, 60}, {210, 60}, {180, 90}});
        add_formation("WEDGE", {{0, 0}, {135, 40}, {225, 40}, {135, 80}, {225, 80}, {180, 120}});
        add_formation("LINE", {{0, 0}, {90, 40}, {270, 40}, {90, 80}, {270, 80}, {90, 120}});
        // A failed assertion in SetUp makes GoogleTest skip the test body.
        ASSERT_EQ(init_Command_class(), 1);
    }
    void TearDown() override {
        command_voice = command_voice_to_queue;
        // The names are global symbols, so they are cleared before the objects go and none is left
        // holding a dead id.
        for (int i = 1; i <= 6; ++i) getsym(("Vortak" + std::to_string(i)).c_str())->value = make_int_value(0);
        kill_all_objects();
        // Some of these may already be gone, so each record is looked up before its object is
        // deleted.
        for (int32_t id : made_)
            if (object_record(id) != nullptr) delete_object(id);
        made_.clear();
        getsym("Commander")->value = make_int_value(0);
        free_acp_list();
        free_formations();
        // The classes are retired only after the objects made from them have been removed.
        retired().push_back(class_vortak);
        retired().push_back(class_command);
        class_vortak = nullptr;
        class_command = nullptr;
        ObjectsFixture::TearDown();
    }

    static void add_formation(const char* name, std::vector<std::array<int32_t, 2>> slots) {
        Formation f{};
        std::snprintf(f.name, sizeof f.name, "%s", name);
        f.id = formation_count();
        // Each slot stores its own index, then bearing and distance: WEDGE's slot 1 becomes {1,
        // 135, 40}. The list passed in must hold at least FORMATION_SLOTS pairs, as it is indexed
        // unchecked.
        for (int k = 0; k < FORMATION_SLOTS; ++k) f.slots[k] = {k, slots[k][0], slots[k][1]};
        append_formation(f);
    }
    // A route point at (x, z) metres, 30 m up, 100 kn.
    static Acp point(int32_t x, int32_t z, int32_t action = ACP_TRANSIT, const char* formation = "TRANSIT") {
        Acp p{};
        p.x = x * METRE;
        p.y = 30 * METRE;
        p.z = z * METRE;
        p.speed = 500;
        p.action = action;
        std::snprintf(p.formation, sizeof p.formation, "%s", formation);
        p.threat_order = 3;
        p.target_order = 1;
        return p;
    }
    // A helicopter named VortakN at (x, y, z) metres.
    int32_t heli(int n, int32_t x = 0, int32_t y = 0, int32_t z = 0) {
        const int32_t id = make(class_vortak, x * METRE, y * METRE, z * METRE);
        // The commander picks the slot from the number in this name, not from the order of
        // registration. TearDown clears only 1 to 6, so n must stay in that range.
        Symbol* name = getsym(("Vortak" + std::to_string(n)).c_str());
        base_data(id)->symbolic_name = name;
        name->value = make_object_value(id);
        WorldData* w = world_data(id);
        // The identity matrix points the nose along +z, which is heading 0. The orientation
        // pointer refers into the same record, so it is valid only as long as the object.
        w->matrix = identity_matrix;
        w->orientation = &w->matrix;
        made_.push_back(id);
        return id;
    }
    // Made on first use and then reused. The commander copies the route's formations when it is
    // made, so route points must be appended before the first call to this or to any helper that
    // uses it.
    int32_t commander() {
        if (commander_ == 0) commander_ = new_commander();
        return commander_;
    }
    CommandData& cmd() { return *command_data(commander()); }
    // Vortak1..Vortak<count>, registered with the commander.
    std::vector<int32_t> flight(int count) {
        std::vector<int32_t> ids;
        for (int n = 1; n <= count; ++n) {
            // Helicopters stand 40 m apart along x, so the third is at 80 m.
            ids.push_back(heli(n, 40 * (n - 1), 0, 0));
            send2(commander(), getsym("init_vortak"), ids.back());
        }
        return ids;
    }
    void update(int32_t helicopter) { send2(commander(), getsym("update_vortak_info"), helicopter); }
    std::vector<int32_t> orders(int32_t helicopter) {
        // The filler -7 makes a word the commander did not write stand out from a real 0.
        std::vector<int32_t> o(ORDER_WORDS, -7);
        // Message arguments are integers, so the buffer's address is passed as one and must stay
        // valid until the call returns.
        send3(commander(), getsym("give_me_some_orders"), helicopter, reinterpret_cast<intptr_t>(o.data()));
        return o;
    }
    std::vector<int32_t> params(int32_t helicopter) {
        std::vector<int32_t> p(PARAM_WORDS, -7);
        send3(commander(), getsym("give_me_some_ai_params"), helicopter, reinterpret_cast<intptr_t>(p.data()));
        return p;
    }
    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const std::string& line : placeholder_calls())
            if (line.rfind("message_to_player", 0) == 0) out.push_back(line);
        return out;
    }
    static std::vector<std::string> returned() {
        std::vector<std::string> out;
        for (const std::string& line : placeholder_calls())
            if (line.rfind("set_heli_returned", 0) == 0) out.push_back(line);
        return out;
    }

    // 0 means not made yet; GoogleTest builds a new fixture object for each test, so every test
    // starts without a commander.
    int32_t commander_ = 0;
    std::vector<int32_t> made_;
};

}  // namespace command_test
