// Shared by the tests of the parts widget and the clip-plane drawer: the
// object system with a class "Parts" on World carrying the widget, small
// shapes in "shapes" (a two-sided square, a square with a nearer detail
// level of a triangle), and a 3D view of a 640 x 480 window over the
// recording driver, the viewer at the origin looking along +z.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/heli/drawbits.h"
#include "support/files.h"
#include "support/graphics.h"
#include "support/recording_driver.h"
#include "tools/shapetool/shape_model.h"

namespace drawbits_test {

inline const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

struct PartsRecord {
    WorldData world;
    DrawbitsData drawbits;
};

// A square of half side h (file units, twice world units) in the x-y plane,
// both faces, and optionally a nearer level (range `near_range` m) of a
// triangle, both faces.
inline std::string square_shape(int32_t h, int32_t near_range = 0) {
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    level.polygons = {{0x20, {0, 1, 2, 3}}, {0x20, {3, 2, 1, 0}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    if (near_range > 0) {
        shapekit::ShapeLevel tri;
        tri.range = near_range;
        tri.points = {{-h, -h, 0}, {h, -h, 0}, {0, h, 0}};
        tri.polygons = {{0x20, {0, 1, 2}}, {0x20, {2, 1, 0}}};
        m.levels.push_back(tri);
    }
    return shapekit::write_fsd(m);
}

// A four-sided pyramid of half side h, one-sided: its points have smooth
// normals.
inline std::string tent_shape(int32_t h) {
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 2 * h, 0}};
    level.polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 4}}, {0x20, {2, 3, 4}}, {0x20, {3, 0, 4}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return shapekit::write_fsd(m);
}

class DrawbitsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), block_alloc_setup(), true);
        (void)ready;
        ASSERT_FALSE(temp_.path().empty());
        test_files::write_file(temp_.path() / "shapes" / "square.fsd", square_shape(1000));
        test_files::write_file(temp_.path() / "shapes" / "other.fsd", square_shape(600));
        test_files::write_file(temp_.path() / "shapes" / "lod.fsd", square_shape(1000, 50));
        test_files::write_file(temp_.path() / "shapes" / "tent.fsd", tent_shape(1000));
        test_files::write_file(temp_.path() / "shapes" / "tent2.fsd", tent_shape(700));
        std::filesystem::create_directories(temp_.path() / "saves");
        root_ = test_files::set_up_file_root(temp_.path());
        ASSERT_NE(root_, nullptr);
        fileio_current_root = root_;
        shapes_ = fileio_new_path("shapes", root_);
        saves_ = fileio_new_path("saves", root_);
        release_shapes();
        set_shape_dir(shapes_);
        set_shape_texture_dir(shapes_);
        setup_objects();
        setup_world();
        parts_class_ = create_class(sizeof(ClassRecord), "Parts", sizeof(PartsRecord), class_world);
        setup_drawbits_widget(parts_class_, static_cast<int32_t>(offsetof(PartsRecord, drawbits)));

        test_graphics::reset_3d();
        recording_driver::install();
        graphics_state.near_distance = 500;
        graphics_state.min_near_distance = 500;
        graphics_state.far_distance = 1024000;
        graphics_state.view_background_mode = 0;
        graphics_state.shading_shape = 0;
        test_graphics::project_640x480();
        clear_view();
        init_view();
        init_lighting();
        look_from({0, 0, 0});
        frame_ms = 20;
    }
    void TearDown() override {
        for (int32_t id : objects_) {
            send1(id, getsym("drawbits_tidy"));
            delete_object(id);
        }
        clear_view();
        set_shape_dir(nullptr);
        set_shape_texture_dir(nullptr);
        release_shapes();
        // Class records live for the whole run; a new set-up forgets them.
        for (ClassRecord* c : {class_base, class_world, class_mobile, parts_class_}) retired().push_back(c);
        fileio_tidyup();
    }
    static std::vector<ClassRecord*>& retired() {
        static auto* list = new std::vector<ClassRecord*>;
        return *list;
    }

    void look_from(const Vector& at) {
        Matrix identity = identity_matrix;
        move_viewer(at, &identity);
    }
    // An object of class Parts at (x, y, z).
    int32_t make_parts(int32_t x = 0, int32_t y = 0, int32_t z = 20480) {
        const int32_t id = new_object(parts_class_);
        BaseData* base = base_data(id);
        base->x = x, base->y = y, base->z = z;
        objects_.push_back(id);
        return id;
    }
    DrawbitsData& bits(int32_t id) { return *drawbits_data(id); }
    // The widget's messages of one argument (drawbits_get_shape,
    // drawbits_set_order) go with that one; the others with two.
    intptr_t send(int32_t id, const char* message, intptr_t a = 0, intptr_t b = 0) {
        const std::string m = message;
        if (m == "drawbits_get_shape" || m == "drawbits_set_order") return send2(id, getsym(message), a);
        return send3(id, getsym(message), a, b);
    }
    static intptr_t ptr(const void* p) { return reinterpret_cast<intptr_t>(p); }
    // One frame: the object's draw pass, then the view drawn.
    void frame(int32_t id) {
        send1(id, getsym("draw"));
        recording_driver::calls().clear();
        ++graphics_state.frame_counter;
        draw_view(nullptr, nullptr);
    }
    static int polygons() { return recording_driver::count(recording_driver::Call::POLYGON); }
    // The save file `name` in "saves", opened for writing or reading.
    FileHandle* open(const char* name, const char* mode) { return sfopen(saves_, name, mode); }
    // A save file's text, its line ends as LF.
    std::string saved(const char* name) {
        std::string text = test_files::read_file(temp_.path() / "saves" / name);
        std::erase(text, '\r');
        return text;
    }
    void write_save(const char* name, const std::string& text) {
        test_files::write_file(temp_.path() / "saves" / name, text);
    }

    test_files::TempDir temp_{"drawbits"};
    FileRoot* root_ = nullptr;
    FilePath* shapes_ = nullptr;
    FilePath* saves_ = nullptr;
    ClassRecord* parts_class_ = nullptr;
    std::vector<int32_t> objects_;
};

}  // namespace drawbits_test
