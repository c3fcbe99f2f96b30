// Shared by the dynamic light and fire tests: the game object fixture with
// the light manager made, an empty light table, the eye at the origin
// looking along +z with the near and far clip distances of a flight, five
// lights allowed, night, and 5 cs frames.
#pragma once

#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/objects_fixture.h"
#include "sim/weapons/conflag.h"
#include "sim/weapons/vk_light.h"
#include "support/graphics.h"

namespace light_test {

using namespace objects_test;

inline constexpr int32_t M = 1024;

class LightFixture : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        test_graphics::reset_3d();
        init_view();
        init_lighting();
        clear_lights();
        graphics_state.near_distance = 500;
        graphics_state.far_distance = 10240000;
        view_state.viewer_position = Vector{0, 0, 0};
        view_state.viewer_matrix = identity_matrix;
        render_switches.dynamic_lights = 5;
        tod.full_day = 0;
        frame_delta = 5;
        ASSERT_EQ(init_vk_light_class(), 1);
        ASSERT_EQ(init_conflag_class(), 1);
        manager_ = create_light_manager();
        ASSERT_NE(manager_, 0);
    }
    void TearDown() override {
        for (ClassRecord* c : {class_vk_light, class_conflag}) retired().push_back(c);
        kill_all_objects();
        if (dynamic_light_manager() != 0) delete_object(dynamic_light_manager());
        clear_lights();
        clear_view();
        ObjectsFixture::TearDown();
    }
    void frame() { send1(dynamic_light_manager(), getsym("special_update")); }
    static VkLightLists& lists() { return *light_manager_lists(); }
    // A fire out of every other's reach (300 m apart) in front of the eye.
    static Vector ahead(int k) { return Vector{k * 300 * M, 0, 500 * M}; }

    int32_t manager_ = 0;
};

}  // namespace light_test
