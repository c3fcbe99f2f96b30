// The allied helicopters' files from outside text: byte 0 picks the type
// file "allyheli.dat", the mission's ".ali" file (read, then its copy
// "acps.ali" written and read back) or a state copy read alone. A route is
// walked for a few frames by a commander with two members; every file is
// read or ends in a fatal message, without a fault.
#include <cstring>

#include "dunmoss/runtime/clock.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/allyheli.h"
#include "tests/fuzz/objects_anim_fuzz.h"

namespace {

struct Heli {
    AMobileData amobile;
    AllyheliCrew crew;
};

ClassRecord* set_up(const fuzz::Files&) {
    static ClassRecord* heli = [] {
        init_Allyheli_Command_class();
        ClassRecord* c = create_class(sizeof(ClassRecord), "fuzz_allyheli", sizeof(Heli), class_a_mobile);
        declare_field(c, ALLYHELI_CREW_FIELD, static_cast<int32_t>(offsetof(Heli, crew)));
        mark_object_ids();
        return c;
    }();
    return heli;
}

void walk(ClassRecord* heli) {
    const int32_t commander = new_allyheli_commander();
    const int32_t a = new_object(heli), b = new_object(heli);
    static Symbol* init = getsym("init_allyheli");
    static Symbol* info = getsym("update_allyheli_info");
    static Symbol* orders = getsym("give_me_some_orders");
    send2(commander, init, a);
    send2(commander, init, b);
    send2(commander, getsym("give_carrier_id"), a);
    send2(commander, getsym("give_downed_id"), b);
    if (AllyCommandData* c = ally_command_data(commander)) c->startup_timer = ALLYHELI_STARTUP_HOLD;
    frame_delta = 50;
    for (int frame = 0; frame < 4 && !ally_route.points.empty(); ++frame) {
        for (const int32_t h : {a, b}) {
            AiOrders o{};
            send3(commander, orders, h, reinterpret_cast<intptr_t>(&o));
            send2(commander, info, h);
        }
        send1(commander, getsym("update"));
    }
    getsym("Allyheli_Commander")->value = make_int_value(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::set_up_animated("ai_allyheli_acps");
    ClassRecord* heli = set_up(f);
    if (size == 0) return 0;
    try {
        if (data[0] % 3 == 2) {
            if (fuzz::write_file(f.dir + "types.dat", data + 1, size - 1)) read_allyheli_types(f.path, "types.dat");
        } else if (fuzz::write_file(f.dir + "fuzz.ali", data + 1, size - 1)) {
            if (data[0] % 3 == 1) {
                read_allyheli_acps("fuzz.ali", f.path);
            } else {
                init_ally_acps("fuzz.ali", f.path, f.path);
                read_allyheli_acps(ALLYHELI_STATE_COPY, f.path);
            }
            walk(heli);
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_allyheli_acps();
    free_allyheli_types();
    objects_fuzz::clear_animated();
    return 0;
}
