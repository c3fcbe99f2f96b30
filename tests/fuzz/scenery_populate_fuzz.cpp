// Population files: any file makes Repeats only from whole, well-formed
// entries, or ends in a fatal message (a shape that does not exist, a
// placement outside the grid), never an overrun or a hang.
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/scenery/repeat_local.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "tests/fuzz/objects_fuzz.h"
#include "tools/shapetool/shape_model.h"

namespace {

void set_up() {
    const fuzz::Files& f = objects_fuzz::files("scenery_populate");
    fuzz::write_file(f.dir + "obj_list.dat", "\"OBJECT_LIST\" 0", 15);
    fuzz::write_file(f.dir + "grthreat.dat", "\"GR_THREAT_LIST\" 0", 18);
    shapekit::ShapeLevel level;
    level.range = 100;
    level.points = {{0, 0, 0}, {512, 0, 0}, {0, 512, 0}};
    level.polygons = {{0x20, {0, 1, 2}}};
    shapekit::ShapeModel model;
    model.levels.push_back(level);
    const std::string shape = shapekit::write_fsd(model);
    fuzz::write_file(f.dir + "house.fsd", shape.data(), shape.size());
    set_shape_dir(f.path);
    set_shape_texture_dir(f.path);
    setup_trig_tables();
    setup_objects();
    setup_world();
    build_random_table();
    init_a_world_class();
    init_a_mobile_class();
    init_repeat_class();
    init_object_sounds();
    user_settings[CFG_WORLD_DETAIL] = 5;
    scenery_switch = 1;
    mark_object_ids();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    setup_repeat_blocks(4);
    objects_fuzz::run_reader("scenery_populate", "populate.dat", data, size,
                             [](FileHandle* file) { read_populate_entries(file); });
    free_repeat_blocks();
    kill_all_objects();
    delete_objects_above_mark();
    return 0;
}
