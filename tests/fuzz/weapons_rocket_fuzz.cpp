// Rockets and flares from outside: byte 0 picks a Rocket's load_state text
// (0), a letter 25 (1) or a letter 29 (2), the rest is the text or the
// letter (its type word put in place). The rocket is filled or refused, the
// letter makes a ghost or flare or is ignored; then a few frames are drawn
// and updated: never a fatal stop, an overrun or a hang.
#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/flare.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/sm_trail.h"
#include "tests/fuzz/weapons_fuzz.h"

namespace {

const fuzz::Files& set_up() {
    static const fuzz::Files& made = [&]() -> const fuzz::Files& {
        const fuzz::Files& f = weapons_fuzz::set_up("weapons_rocket");
        shapekit::ShapeLevel level;
        level.range = 1000;
        level.points = {{-256, -256, 0}, {256, -256, 0}, {256, 256, 0}, {-256, 256, 0}};
        level.polygons = {{0x20, {0, 1, 2, 3}}};
        shapekit::ShapeModel model;
        model.levels.push_back(level);
        const std::string quad = shapekit::write_fsd(model);
        for (const char* name : {"M_hyd.fsd", "hyd_subm.FSD", "misglow.fsd", "trail.fsd", "trail2.fsd",
                                 "trail3.fsd", "trail4.fsd", "flare.fsd"})
            fuzz::write_file(f.dir + name, quad.data(), quad.size());
        init_Sm_trail_class();
        init_Flare_class();
        return f;
    }();
    return made;
}

void load_rocket(const fuzz::Files& f, const uint8_t* data, size_t size) {
    static Symbol* load_state = getsym("load_state");
    const int32_t id = new_object(class_rocket);
    if (!fuzz::write_file(f.dir + "fuzz.state", data, size)) return;
    FileHandle* in = sfopen(f.path, "fuzz.state", "r");
    if (in == nullptr) return;
    try {
        send2(id, load_state, reinterpret_cast<intptr_t>(in));
    } catch (...) {
        sfclose(in);
        throw;
    }
    sfclose(in);
    attach_object(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = set_up();
    if (size == 0) return 0;
    const int kind = data[0] % 3;
    std::vector<uint8_t> rest(data + 1, data + size);
    if (kind != 0 && rest.size() >= 4) put32(rest.data(), kind == 1 ? ROCKET_LETTER : FLARE_LETTER);
    const auto length = static_cast<int32_t>(rest.size());
    try {
        if (kind == 0) {
            load_rocket(f, rest.data(), rest.size());
        } else if (kind == 1) {
            if (length >= 4) new_rocket_ghost(rest.data(), length);
        } else {
            receive_flare_letter(rest.data(), length, 0);
        }
        for (int frame = 0; frame < 3; ++frame) {
            draw_world_objects();
            update_world_objects();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
        // A state text may stop the reader; a letter never may.
        if (kind != 0) __builtin_trap();
    }
    objects_fuzz::clear_animated();
    return 0;
}
