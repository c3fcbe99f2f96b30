// Shared by the ground unit's tests: the cultural fixture (animation
// classes, wrecks, the Threat on area 1's grid) with the class Grunit, one
// guidance system ("sight", 2 s scans, 2 km), a unit parameter file
// "unit.prm", a squad leader stand-in object and helpers that make units
// standing at a point facing +z.
#pragma once

#include <cstring>
#include <string>

#include "tests/sim/weapons/bsmoke_columns.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "sim/ai/grunit.h"
#include "sim/ai/grunit_local.h"
#include "sim/scenery/cultural_fixture.h"
#include "sim/weapons/guidance.h"

namespace grunit_test {

using namespace cultural_test;

inline const char* const UNIT_PRM =
    "PARAM_FILE_VERSION 1\n# a test truck\nSTRENGTH 100\nGUIDANCE sight\nMAX_SPEED 20\nTYPE TRUCK 1\n"
    "ARMOUR 10\nDEADSHAPE ruin.fsd\nCONFLAG 30 2\nEND\n";

class GrunitFixture : public CulturalFixture {
protected:
    void SetUp() override {
        CulturalFixture::SetUp();
        ASSERT_EQ(init_Grunit_class(), 1);
        ASSERT_EQ(init_BSmoke_class(), 1);
        guidance_table.clear();
        GuidanceSystem sight{};
        std::strcpy(sight.name, "sight");
        sight.scan_interval = 200;
        sight.acquire[0] = sight.acquire[1] = 300;
        sight.track[0] = sight.track[1] = 100;
        sight.launch[0] = sight.launch[1] = 100;
        sight.range = 2000 * METRE;
        sight.technology = TECH_OPTICAL;
        sight.suppression = 500;
        guidance_table.push_back(sight);
        write("data/unit.prm", UNIT_PRM);
        leader_ = make(class_a_mobile);
        saved_planner_ = grunit_planner;
        grunit_planner = grunit_straight_planner;  // paths are the goal itself unless a test says otherwise
        grunit_live_count = 0;
        *grunit_selected_unit = 0;
        game_time = 1000;
        frame_delta = 1;
    }
    void TearDown() override {
        grunit_planner = saved_planner_;
        retired().push_back(class_grunit);
        retired().push_back(class_bsmoke);
        class_bsmoke = nullptr;
        guidance_table.clear();
        CulturalFixture::TearDown();
    }
    // A unit of the leader's squad at (x, 0, z) facing +z, attached.
    int32_t unit(int32_t x = 0, int32_t z = 0, ClassRecord* c = nullptr) {
        const int32_t id = new_object(c != nullptr ? c : class_grunit);
        GrunitData& u = *grunit_data(id);
        WorldData& w = grunit_world(u);
        w.base.x = x, w.base.y = 0, w.base.z = z;
        u.regrnd = 0;
        u.sarge = leader_;
        u.t.task_speed = 100;
        object_strength(w) = 100;
        attach_object(id);
        return id;
    }
    static GrunitData& data(int32_t id) { return *grunit_data(id); }
    static intptr_t update(int32_t id) { return send1(id, getsym("update")); }
    // Tasks for the next update: slot 0 then slot 1.
    static void order(int32_t id, int32_t first, int32_t second, int32_t timer = 0) {
        GrunitTask& t = data(id).t;
        t.bank[0] = first, t.bank[1] = second;
        t.bank_index = 1;
        t.new_command = 1;
        t.timer = timer;
    }
    static int32_t heading(int32_t id) {
        grunit_angles_from_matrix(data(id));
        return data(id).heading;
    }

    int32_t leader_ = 0;
    GrunitPlanner saved_planner_{};
};

}  // namespace grunit_test
