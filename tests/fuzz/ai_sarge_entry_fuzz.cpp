// SARGEDATA entries of ground-data files and squad leader snapshot text:
// the first byte picks which. Either makes a squad leader or ends in a fatal
// message, and the squad then runs a few frames without a fault.
#include <algorithm>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "sim/ai/sarge.h"
#include "tests/fuzz/ai_grunit_fuzz.h"

namespace {

// Feeds each input to a squad leader by one of two ways, chosen by the lowest bit of its first
// byte: 0x03 goes to load_state as snapshot text, 0x02 to file_read_sarge as a ground-data entry.
// The formations, the orders and the class are set up once and shared by all runs. Only the entry
// way adds trucks and runs frames; both end in the same clearing of objects.
const fuzz::Files& set_up() {
    static const fuzz::Files& made = [&]() -> const fuzz::Files& {
        const fuzz::Files& f = grunit_fuzz::set_up("ai_sarge_entry");
        // Each formation has three places and six offsets, two numbers to a place.
        const char formations[] =
            "SARGE_FORMATIONS_VERSION 1\nFORMATION_NUM 2\nFORMATION line\nFORMATION_CATAGORY TRUCK TRUCK 3\n"
            "OFFSETS -20 0 0 0 20 0\nFORMATION charge_formation\nFORMATION_CATAGORY TRUCK TRUCK 3\n"
            "OFFSETS -10 0 0 0 10 0\n";
        fuzz::write_file(f.dir + "formatn.saf", formations, sizeof formations - 1);
        // The first order names the formation "line", so that name has to match the list above.
        const char orders[] =
            "SARGE_ORDERS_VERSION 1\nACTION GOTO_FORMATION FORMATION line WHERE 100 0 100\nACTION SCOUT "
            "SPOKE_NUM 4 RADIUS 150\nCONTINGENCY UNIT_CLOSE DIST 1500\nACTION CHARGE_E\n";
        fuzz::write_file(f.dir + "alpha.sao", orders, sizeof orders - 1);
        init_Sarge_class();
        mark_object_ids();
        return f;
    }();
    return made;
}

// Unlike grunit_fuzz::run_frames, this leaves each unit's sarge field alone, so the trucks are not
// made their own leaders.
void run_frames() {
    for (int frame = 0; frame < 3; ++frame) update_world_objects();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = set_up();
    static Symbol* load_state = getsym("load_state");
    if (size == 0) return 0;
    try {
        if (data[0] & 1) {
            const int32_t id = new_object(class_sarge);
            if (fuzz::write_file(f.dir + "state.txt", data + 1, size - 1)) {
                FileHandle* in = sfopen(f.path, "state.txt", "r");
                try {
                    send2(id, load_state, reinterpret_cast<intptr_t>(in));
                } catch (...) {
                    // The handle is closed before the exception goes on to the outer catch, which
                    // ends the input normally.
                    sfclose(in);
                    throw;
                }
                sfclose(in);
            }
        } else if (fuzz::write_file(f.dir + "ground.dat", data + 1, size - 1)) {
            // Two trucks of squad "alpha" wait for their leader.
            for (int i = 0; i < 2; ++i) {
                const int32_t unit = new_object(class_grunit);
                if (GrunitData* u = grunit_data(unit)) {
                    // The name has to be that of the squad, and is set before the truck is
                    // attached and the leader read.
                    std::strcpy(u->sarge_name, "alpha");
                    u->animate.amobile.common.type = obtype_by_name("TRUCK");
                    attach_object(unit);
                }
            }
            FileHandle* in = sfopen(f.path, "ground.dat", "r");
            try {
                file_read_sarge(in);
            } catch (...) {
                sfclose(in);
                throw;
            }
            sfclose(in);
            run_frames();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
