// Debris letters from other players: any bytes of any length make a piece
// or are ignored; never a fatal stop (a peer must not end the game), an
// overrun or a hang.
#include <cstring>
#include <vector>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/scenery/wrecks.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/shapetool/shape_model.h"

namespace {

void set_up() {
    fuzz::Files f = fuzz::set_up_symbols_and_files("scenery_debris_letter");
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-512, 0, -512}, {512, 0, -512}, {0, 512, 512}};
    level.polygons = {{0x20, {0, 1, 2}}};
    shapekit::ShapeModel model;
    model.levels.push_back(level);
    const std::string text = shapekit::write_fsd(model);
    for (const char* name : {"rotshat.fsd", "crate.fsd"}) fuzz::write_file(f.dir + name, text.data(), text.size());
    fuzz::write_file(f.dir + "obj_list.dat", "\"OBJECT_LIST\" 0", 15);
    fuzz::write_file(f.dir + "grthreat.dat", "\"GR_THREAT_LIST\" 0", 18);
    data_path = f.path;
    set_shape_dir(f.path);
    set_shape_texture_dir(f.path);
    setup_trig_tables();
    setup_objects();
    setup_world();
    build_random_table();
    init_view();
    init_a_world_class();
    init_a_mobile_class();
    init_dead_class();
    init_debris_class();
    mark_object_ids();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    // The letter's own bytes, so that a read past them is caught.
    const std::vector<uint8_t> letter(data, data + size);
    debris_object_handler(letter.data(), static_cast<int32_t>(size));
    for (int frame = 0; frame < 3; ++frame) update_world_objects();
    kill_all_objects();
    delete_objects_above_mark();
    return 0;
}

// A letter must never stop the game.
void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { __builtin_trap(); }
void stop_titled(const char*, const char*, ...) { __builtin_trap(); }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}
