// World-file record bodies through COMMON's and DATA_WIDGET's readers: any
// body of up to 1023 characters sets the fields within their ranges or ends
// in a fatal message, on objects of both game bases.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/datawidg.h"
#include "sim/objects/emitters.h"
#include "sim/common/geometry.h"
#include "sim/weapons/shatter.h"
#include "tests/fuzz/objects_fuzz.h"

namespace {

// The base class's data comes first, so the inherited handlers find their fields at the start of
// the object; the widget behind it is located by the offset passed to add_data_widget.
struct Unit {
    AMobileData mobile;
    DataWidget widget;
};
struct Site {
    AWorldData world;
    DataWidget widget;
};

struct Classes {
    ClassRecord* unit;
    ClassRecord* site;
};

// Runs once per process, through a static in the entry point. The id mark is set last, so that the
// cleanup after each input removes only objects made later.
Classes set_up() {
    const fuzz::Files& f = objects_fuzz::files("objects_records");
    fuzz::write_file(f.dir + "obj_list.dat", "\"OBJECT_LIST\" 0", 15);
    fuzz::write_file(f.dir + "grthreat.dat", "\"GR_THREAT_LIST\" 0", 18);
    for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
        fuzz::write_file(f.dir + "default" + std::to_string(size) + ".sha", "0\n", 2);
    shatter_path = f.path;
    setup_trig_tables();
    setup_objects();
    setup_world();
    build_random_table();
    init_a_world_class();
    init_a_mobile_class();
    init_object_sounds();
    Classes c{create_class(sizeof(ClassRecord), "Unit", sizeof(Unit), class_a_mobile),
              create_class(sizeof(ClassRecord), "Site", sizeof(Site), class_a_world)};
    add_data_widget(c.unit, offsetof(Unit, widget));
    add_data_widget(c.site, offsetof(Site, widget));
    mark_object_ids();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Classes classes = set_up();
    static Symbol* fd_read = getsym("fd_read");
    static Symbol* dw_fd_read = getsym("dw_fd_read");
    if (size == 0) return 0;
    RecordBody body{};
    // An empty input has already returned, so size - 1 cannot wrap: one byte gives an empty body,
    // and longer input is cut at RECORD_BODY_MAX.
    body.size = static_cast<int32_t>(std::min<size_t>(size - 1, RECORD_BODY_MAX));
    std::memcpy(body.text, data + 1, static_cast<size_t>(body.size));
    // An odd first byte makes a Unit, an even one a Site: 3 gives a Unit.
    const int32_t id = new_object(data[0] & 1 ? classes.unit : classes.site);
    try {
        // Both readers get the same body; a fatal message in the first skips the second.
        send2(id, fd_read, reinterpret_cast<intptr_t>(&body));
        send2(id, dw_fd_read, reinterpret_cast<intptr_t>(&body));
        // Walks the name to its terminator, so that a missing one shows up as an overrun.
        if (const DataWidget* w = data_widget(id)) (void)std::strlen(w->dead_shape);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    // Reached after a fatal message too, so no object carries over into the next input.
    kill_all_objects();
    delete_objects_above_mark();
    return 0;
}
