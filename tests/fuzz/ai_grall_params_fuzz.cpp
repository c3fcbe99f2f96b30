// Armed-vehicle parameter files in both formats (the older one when the
// first word is not "PARAM_FILE_VERSION"), then a snapshot text read back
// over the vehicle: any text fills it or ends in a fatal message, and the
// vehicle then runs a few frames, parts and all, without a fault.
#include <cstring>

#include "sim/ai/grall.h"
#include "sim/weapons/ground_weapon.h"
#include "tests/fuzz/ai_grunit_fuzz.h"

namespace {

const fuzz::Files& set_up() {
    static const fuzz::Files& made = [&]() -> const fuzz::Files& {
        const fuzz::Files& f = grunit_fuzz::set_up("ai_grall_params");
        init_Grall_class();
        init_Grartic_class();
        GrWeaponSystem gun{};
        std::strcpy(gun.name, "gun");
        gun.max_range = 1024000;
        gun.upper_bound = 1024000;
        gun.muzzle_speed = 1000;
        gun.fire = GrFireRoutine::gun;
        gr_weapon_table.push_back(gun);
        return f;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = set_up();
    // The first half is the parameter file, the rest a snapshot text.
    const size_t half = size / 2;
    if (!fuzz::write_file(f.dir + "fuzz.prm", data, half)) return 0;
    if (!fuzz::write_file(f.dir + "state.txt", data + half, size - half)) return 0;
    const int32_t id = new_object(class_grall);
    try {
        grall_read_param_file(id, "fuzz.prm");
        attach_object(id);
        const fuzz::OpenFile in(data_path, "state.txt", "r");
        if (in.handle != nullptr) send2(id, getsym("load_state"), reinterpret_cast<intptr_t>(in.handle));
        grunit_fuzz::run_frames(id);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
