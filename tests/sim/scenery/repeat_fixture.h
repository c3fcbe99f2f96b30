// Shared by the repeated-scenery tests: the game object fixture with the
// class Repeat, scenery switched on, an empty view, shape files "house.fsd"
// and "ruin.fsd" and a "shatter" directory, the user directory in the
// fixture's own folder, and helpers that make Repeats and move the viewer.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/objects/objects_fixture.h"
#include "sim/scenery/repeat.h"
#include "sim/scenery/repeat_local.h"
#include "support/graphics.h"
#include "tools/shapetool/shape_model.h"

namespace repeat_test {

using namespace objects_test;

inline constexpr int32_t BLOCK = REPEAT_BLOCK_SIZE;
inline constexpr int32_t METRE = 1024;

// A small pyramid reaching 1 km.
inline shapekit::ShapeModel pyramid(int32_t half) {
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}, {0, 2 * half, 0}};
    level.polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 4}}, {0x20, {2, 3, 4}}, {0x20, {3, 0, 4}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return m;
}

class RepeatFixture : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        test_graphics::reset_3d();
        init_view();
        ASSERT_EQ(init_repeat_class(), 1);
        namespace fs = std::filesystem;
        for (const char* dir : {"shapes", "shatter", "cluster/utah", "cluster/co", "cluster/ru", "user"})
            fs::create_directories(temp_.path() / dir);
        write("shapes/house.fsd", shapekit::write_fsd(pyramid(4096)));
        write("shapes/ruin.fsd", shapekit::write_fsd(pyramid(1024)));
        release_shapes();
        shape_path_ = fileio_new_path("shapes", root_);
        set_shape_dir(shape_path_);
        set_shape_texture_dir(shape_path_);
        shatter_path = fileio_new_path("shatter", root_);
        setenv("VORTAK_USER_DIR", (temp_.path() / "user").c_str(), 1);
        scenery_switch = 1;
        view_state.viewer_position = Vector{0, 0, 0};
    }
    void TearDown() override {
        retired().push_back(class_repeat);
        kill_all_objects();
        free_repeat_blocks();
        for (int32_t id : loose_) delete_object(id);
        loose_.clear();
        clear_view();
        release_shapes();
        set_shape_dir(nullptr);
        set_shape_texture_dir(nullptr);
        shatter_path = nullptr;
        unsetenv("VORTAK_USER_DIR");
        ObjectsFixture::TearDown();
    }

    // An attached Repeat with the two shapes, as a world file would make it.
    int32_t make_repeat(int32_t strength = 100, int32_t armour = 0) {
        const int32_t id = new_object(class_repeat);
        RepeatData* data = repeat_data(id);
        WorldData& world = data->amobile.mobile.world;
        world.shape = data->normal_shape = get_shape("house.fsd");
        data->dead_shape = get_shape("ruin.fsd");
        object_strength(world) = strength;
        data->widget.armour = armour;
        world.render_flags |= RENDER_HIDDEN;
        attach_object(id);
        return id;
    }
    static WorldData& world_of(int32_t id) { return repeat_data(id)->amobile.mobile.world; }

    // Block centre of (column, row) in the current grid.
    static Vector centre(int32_t column, int32_t row) {
        const RepeatGrid& g = repeat_grid();
        return Vector{g.x_origin + column * BLOCK + BLOCK / 2, 0, g.z_origin + row * BLOCK + BLOCK / 2};
    }
    static void view_from(int32_t column, int32_t row) { view_state.viewer_position = centre(column, row); }

    // A list of location records at block centres.
    static List* locations(const std::vector<std::pair<int32_t, int32_t>>& blocks, int32_t offset = 0) {
        List* list = list_new();
        for (auto [c, r] : blocks) {
            const Vector at = centre(c, r);
            list_append(reinterpret_cast<ListItem>(new_location_record(at.x + offset, 0, at.z, identity_matrix, 0)),
                        list);
        }
        return list;
    }

    // Every (block, record) of the grid.
    static std::vector<std::pair<int32_t, block_record*>> placements() {
        std::vector<std::pair<int32_t, block_record*>> out;
        for (int32_t b = 0; b < repeat_block_count(); ++b) {
            List* list = repeat_block_list(b);
            for (ListNode* n = list->next; n != list; n = n->next)
                out.emplace_back(b, reinterpret_cast<block_record*>(n->item));
        }
        return out;
    }

    FilePath* shape_path_ = nullptr;
    std::vector<int32_t> loose_;  // objects the test made unattached
};

}  // namespace repeat_test
