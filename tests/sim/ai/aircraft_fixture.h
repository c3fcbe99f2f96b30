// Shared by the aircraft and bomber tests: the weapons fixture (weapon
// table, bombs, terrain window, viewer) with the aircraft shapes as small
// quads, a three-row type table and the Aircraft and Bomber classes.
#pragma once

#include <string>
#include <vector>

#include "../weapons/weapons_fixture.h"
#include "dunmoss/files/tokens.h"
#include "sim/ai/aircraft.h"
#include "sim/ai/bomber.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/shadow.h"
#include "sim/scenery/wrecks.h"
#include "sim/weapons/guided.h"

namespace aircraft_test {

using namespace weapons_test;

inline constexpr int32_t KM = 1024000;

// Rows (degrees, degrees a second, tenths of the speed unit): 0 a transport keeping its shape, 1 a cargo aircraft, 2 the jet.
inline const char* const AIRCRAFT_DAT = R"("AIRCRAFT" 3
"TRANSPORT" 10 10 60 40 15 30 100 50 50 30 "nil" "shad_c130.fsd"
"#an old row, not counted"
"CARGO" 10 10 60 40 15 30 100 50 50 30 "c130_2.FSD" "shad_c130.fsd"
"JET" 15 15 200 100 20 60 200 100 100 80 "f15.fsd" "shad_f15.fsd"
)";

class AircraftFixture : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        for (const char* name : {"c130_2.FSD", "transprt.fsd", "f15.fsd", "shad_c130.fsd", "shad_f15.fsd",
                                 "genshad.fsd", "invis.fsd"})
            write(std::string("shapes/") + name, shapekit::write_fsd(quad(512)));
        write("data/aircraft.dat", AIRCRAFT_DAT);
        read_aircraft_data();
        ASSERT_EQ(init_Aircraft_class(), 1);
        ASSERT_EQ(init_Bomber_class(), 1);
        flat_ground(0);
        frame_delta = 2;
        shadow_mode = SHADOW_NONE;
    }
    void TearDown() override {
        kill_all_objects();
        retired().push_back(class_aircraft);
        retired().push_back(class_bomber);
        class_aircraft = nullptr;
        class_bomber = nullptr;
        free_aircraft_data();
        WeaponsFixture::TearDown();
    }
    // An aircraft of a type flying the plan text, read as a world record would be.
    int32_t aircraft(const char* type, const std::string& plan, int32_t x = 10 * KM, int32_t z = 10 * KM) {
        write("data/test.fpo", plan);
        const int32_t id = new_object(class_aircraft);
        BaseData* at = base_data(id);
        at->x = x, at->z = z;
        read_body(id, (std::string(":AircraftData ") + type + " test.fpo").c_str());
        return id;
    }
    static AircraftData& air(int32_t id) { return *aircraft_data(id); }
    static int32_t& speed(int32_t id) { return air(id).amobile.mobile.words[MOBILE_WORDS - 1]; }
    void run(int32_t id, int frames) {
        for (int i = 0; i < frames && !gone(id); ++i) {
            send1(id, getsym("update"));
            mission_clock += frame_delta;
            ++clock_frames;
        }
    }
    static int count_class(ClassRecord* c) {
        int n = 0;
        for (int32_t id = 1; id < object_table_size(); ++id) {
            const ObjectRecord* r = object_record(id);
            if (r != nullptr && r->object_class == c && !gone(id)) ++n;
        }
        return n;
    }
};

}  // namespace aircraft_test
