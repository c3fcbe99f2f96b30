// Shared by the threat model's tests: the game object fixture with the
// Threat class, area 1's grid, a Threat made as a mission makes it, units
// of both bases filed on the grid, and a user directory of its own.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "sim/ai/threat.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/objects/objects_fixture.h"
#include "sim/weapons/guidance.h"

namespace threat_test {

using namespace objects_test;

inline constexpr int32_t METRE = 1024;

class ThreatFixture : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        std::filesystem::create_directories(temp_.path() / "user");
        setenv("VORTAK_USER_DIR", (temp_.path() / "user").c_str(), 1);
        ASSERT_EQ(init_Threat_class(), 1);
        setup_world_blocks(1);
        threater_ = new_threater();
        ASSERT_NE(threat_data(threater_), nullptr);
        reset_placeholders();
        guidance_table.clear();
        game_time = 1000;
    }
    void TearDown() override {
        retired().push_back(class_threat);
        kill_all_objects();
        for (int32_t id : loose_) delete_object(id);
        loose_.clear();
        if (threat_data(threater_) != nullptr) delete_object(threater_);
        getsym("Threater")->value = make_int_value(0);
        guidance_table.clear();
        unsetenv("VORTAK_USER_DIR");
        ObjectsFixture::TearDown();
    }
    ThreatData& threat() { return *threat_data(threater_); }

    // A unit of a side at a point, filed in its block as moving objects do.
    int32_t unit(ClassRecord* c, int32_t side, int32_t x, int32_t y, int32_t z) {
        const int32_t id = make(c, x, y, z);
        common_record(id)->side = side;
        add_obj_to_block(id, get_block_index(x, z), side);
        loose_.push_back(id);
        return id;
    }
    // A message to the Threat with as many arguments as its arity takes.
    template <typename... Args>
    intptr_t send(const char* message, Args... args) {
        Symbol* m = getsym(message);
        if constexpr (sizeof...(Args) == 1) return send2(threater_, m, static_cast<intptr_t>(args)...);
        else if constexpr (sizeof...(Args) == 2) return send3(threater_, m, static_cast<intptr_t>(args)...);
        else if constexpr (sizeof...(Args) == 3) return send4(threater_, m, static_cast<intptr_t>(args)...);
        else return send5(threater_, m, static_cast<intptr_t>(args)...);
    }
    // get_targets_in_range's answer and the ids it appended.
    std::vector<int32_t> targets(const Vector& at, int32_t range, int32_t selector, intptr_t* answer = nullptr) {
        List* out = list_new();
        const intptr_t found = send("get_targets_in_range", reinterpret_cast<intptr_t>(&at), intptr_t{range},
                                    intptr_t{selector}, reinterpret_cast<intptr_t>(out));
        if (answer != nullptr) *answer = found;
        std::vector<int32_t> ids;
        for (ListNode* n = out->next; n != out; n = n->next) ids.push_back(static_cast<int32_t>(n->item));
        list_free(out);
        return ids;
    }
    static std::vector<int32_t> items(const List* list) {
        std::vector<int32_t> ids;
        if (list == nullptr) return ids;
        for (const ListNode* n = list->next; n != list; n = n->next) ids.push_back(static_cast<int32_t>(n->item));
        return ids;
    }
    std::string read_text(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    int32_t threater_ = 0;
    std::vector<int32_t> loose_;
};

}  // namespace threat_test
