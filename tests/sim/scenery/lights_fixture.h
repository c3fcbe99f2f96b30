// Shared by the tests of roads and placed lights: the repeated-scenery
// fixture (objects, an empty view, shapes "house.fsd" and "ruin.fsd") with
// the road, light and marker classes made, a "runway" directory and the
// stand-ins' log emptied.
#pragma once

#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/light.h"
#include "repeat_fixture.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/common/placeholder_log.h"
#include "sim/scenery/roads.h"
#include "sim/scenery/scenery_lights.h"

namespace lights_test {

using namespace repeat_test;

inline constexpr int32_t M = 1024;

class LightsFixture : public RepeatFixture {
protected:
    void SetUp() override {
        RepeatFixture::SetUp();
        for (auto init : {init_minimal_class, init_groundob_class, init_wpt_class, init_road_class,
                          init_target_class, init_colt_class, init_citylite_class, init_runway_lights_class,
                          init_clearing_class})
            ASSERT_EQ(init(), 1);
        std::filesystem::create_directories(temp_.path() / "runway");
        runway_path = fileio_new_path("runway", root_);
        init_lighting();
        clear_lights();
        reset_placeholders();
        frame_delta = 5;
    }
    void TearDown() override {
        for (ClassRecord* c : {class_minimal, class_groundob, class_wpt, class_road, class_target, class_colt,
                               class_citylite, class_runway_lights, class_clearing})
            retired().push_back(c);
        for (int32_t id = 1; id < object_table_size(); ++id)
            if (wpt_data(id) != nullptr) delete_object(id);
        free_pathnet();
        clear_lights();
        runway_path = nullptr;
        RepeatFixture::TearDown();
    }
    // Saves the object's state and loads it into a new object of its class.
    int32_t state_copy(int32_t id) {
        FileHandle* out = sfopen(data_path, "state.txt", "w");
        EXPECT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
        sfclose(out);
        const int32_t copy = new_object(object_record(id)->object_class);
        FileHandle* in = sfopen(data_path, "state.txt", "r");
        char name[32];
        sfread_token(in, name, sizeof name);
        EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
        sfclose(in);
        return copy;
    }
};

}  // namespace lights_test
