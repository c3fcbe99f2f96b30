// Shared by the animated-object, sprite and wreck tests: the game object
// fixture with the classes Explode, Animate, Anim2d, Dead, Rock, Dieing and
// Debris, an empty view with the viewer at the origin, small shapes (a 4 m
// "crate.fsd" with a 40-key animation "lid.fkf", a 0.5 m "pebble.fsd", a
// 4 m "rotshat.fsd", a "flame.fsd" quad) and the "anim" and "anim2d"
// directories.
#pragma once

#include <filesystem>
#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak.h"
#include "sim/objects/anim2d.h"
#include "sim/objects/animate.h"
#include "sim/objects/objects_fixture.h"
#include "sim/scenery/wrecks.h"
#include "sim/weapons/explode.h"
#include "support/graphics.h"
#include "tools/shapetool/shape_model.h"

namespace anim_test {

using namespace objects_test;

inline constexpr int32_t METRE = 1024;

inline shapekit::ShapeModel pyramid(int32_t half) {
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}, {0, 2 * half, 0}};
    level.polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 4}}, {0x20, {2, 3, 4}}, {0x20, {3, 0, 4}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return m;
}

inline shapekit::ShapeModel quad(int32_t half) {
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    level.polygons = {{0x20, {0, 1, 2, 3}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return m;
}

// One node moving all five points of the crate up and back over 40 keys.
inline const char* const LID_ANIMATION =
    "KVRAnimation 1 1 0 40\n"
    "n \"lid\" 5 0 0 0 0\n"
    "0 0 0 0 0\n20 0 0 2000 0\n40 0 0 0 0\n0 End\n";

// The surface class of every point while a test runs (water: 2).
inline int32_t fixture_terrain_class = TERRAIN_CLASS_ORDINARY;

class AnimFixture : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        test_graphics::reset_3d();
        init_view();
        namespace fs = std::filesystem;
        for (const char* dir : {"shapes", "anim", "anim2d"}) fs::create_directories(temp_.path() / dir);
        write("shapes/crate.fsd", shapekit::write_fsd(pyramid(4096)));
        write("shapes/pebble.fsd", shapekit::write_fsd(pyramid(256)));
        write("shapes/rotshat.fsd", shapekit::write_fsd(pyramid(4096)));
        write("shapes/flame.fsd", shapekit::write_fsd(quad(2048)));
        write("shapes/lid.fkf", LID_ANIMATION);
        release_shapes();
        free_animations();
        free_anim2d_defs();
        shape_path_ = fileio_new_path("shapes", root_);
        set_shape_dir(shape_path_);
        set_shape_texture_dir(shape_path_);
        anim_path = fileio_new_path("anim", root_);
        anim2d_path = fileio_new_path("anim2d", root_);
        for (auto init : {init_Explode_class, init_animate_class, init_anim2d_class, init_dead_class, init_rock_class,
                          init_dieing_class, init_debris_class})
            ASSERT_EQ(init(), 1);
        view_state.viewer_position = Vector{0, 0, 0};
        view_state.viewer_matrix = identity_matrix;
        fixture_terrain_class = TERRAIN_CLASS_ORDINARY;
        terrain_class_probe = [](int32_t, int32_t) { return fixture_terrain_class; };
        reset_placeholders();
        frame_delta = 1;
        frame_ms = 10;
    }
    void TearDown() override {
        for (ClassRecord* c : {class_explode, class_animate, class_anim2d, class_dead, class_rock, class_dieing,
                               class_debris})
            retired().push_back(c);
        kill_all_objects();
        free_animations();
        free_anim2d_defs();
        clear_view();
        release_shapes();
        set_shape_dir(nullptr);
        set_shape_texture_dir(nullptr);
        anim_path = anim2d_path = nullptr;
        terrain_class_probe = nullptr;
        ObjectsFixture::TearDown();
    }

    // Writes the object's state and reads it into a new object of its class.
    int32_t state_round_trip(int32_t id, ClassRecord* c) {
        FileHandle* out = sfopen(data_path, "state.txt", "w");
        EXPECT_NE(out, nullptr);
        EXPECT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
        sfclose(out);
        const int32_t copy = new_object(c);
        FileHandle* in = sfopen(data_path, "state.txt", "r");
        char class_name[32];
        EXPECT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
        EXPECT_NE(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0);
        sfclose(in);
        return copy;
    }
    // load_state over a state text written by hand after a saved object's.
    intptr_t load_text(int32_t id, const std::string& text) {
        write("data/load.txt", text);
        FileHandle* in = sfopen(data_path, "load.txt", "r");
        const intptr_t result = send2(id, getsym("load_state"), reinterpret_cast<intptr_t>(in));
        sfclose(in);
        return result;
    }
    void draw_all() { draw_world_objects(); }

    FilePath* shape_path_ = nullptr;
};

}  // namespace anim_test
