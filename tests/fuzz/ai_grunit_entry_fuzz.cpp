// GRUNITS entries of ground-data files and ground unit record bodies: the
// first byte picks which; either makes a unit or ends in a fatal message,
// and the unit then runs a few frames without a fault.
#include <algorithm>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/world/worldfile.h"
#include "tests/fuzz/ai_grunit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = grunit_fuzz::set_up("ai_grunit_entry");
    static Symbol* fd_read = getsym("fd_read");
    if (size == 0) return 0;
    try {
        if (data[0] & 1) {
            const int32_t id = new_object(class_grunit);
            RecordBody body{};
            body.size = static_cast<int32_t>(std::min<size_t>(size - 1, RECORD_BODY_MAX));
            std::memcpy(body.text, data + 1, static_cast<size_t>(body.size));
            send2(id, fd_read, reinterpret_cast<intptr_t>(&body));
            attach_object(id);
            grunit_fuzz::run_frames(id);
        } else if (fuzz::write_file(f.dir + "ground.dat", data + 1, size - 1)) {
            FileHandle* in = sfopen(f.path, "ground.dat", "r");
            int32_t id = 0;
            try {
                id = file_read_grunit(in);
            } catch (...) {
                sfclose(in);
                throw;
            }
            sfclose(in);
            grunit_fuzz::run_frames(id);
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
