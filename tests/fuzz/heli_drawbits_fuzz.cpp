// The parts widget's saved text: the first byte chooses a whole save (all
// parts) or a save of changes, the rest is the text. Any text loads or ends
// in a fatal message naming the handler; what loads keeps its parts within
// the table, and saves and loads again to the same parts.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "sim/heli/drawbits.h"
#include "tests/fuzz/heli_fuzz.h"

namespace {

bool same_parts(const DrawbitsData& a, const DrawbitsData& b) {
    for (int i = 0; i < DRAWBITS_PARTS; ++i) {
        const DrawbitsPart &x = a.parts[i], &y = b.parts[i];
        if (x.shape != y.shape || std::memcmp(x.offset, y.offset, sizeof x.offset) != 0 ||
            std::memcmp(x.rotation, y.rotation, sizeof x.rotation) != 0 || x.spin != y.spin ||
            x.smoothable != y.smoothable)
            return false;
    }
    return true;
}

void check_parts(const DrawbitsData& d) {
    for (const DrawbitsPart& p : d.parts) {
        for (int32_t angle : p.rotation)
            if (angle < -32768 || angle > 32767) std::abort();
        if (p.spin < 0 || p.spin > 7 || p.element != nullptr) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_drawbits"), true);
    (void)ready;
    if (size == 0) return 0;
    static Symbol* load = getsym("drawbits_load");
    static Symbol* load_changes = getsym("drawbits_load_changes");
    static Symbol* save = getsym("drawbits_save");
    const fuzz::Files& f = objects_fuzz::files("heli_drawbits");
    const bool whole = (data[0] & 1) != 0;
    // A fatal message throws out of a load: the open file is closed all the same.
    struct Open {
        FileHandle* file;
        ~Open() {
            if (file != nullptr) sfclose(file);
        }
    };
    try {
        const char body[] = ":Type VORTAK 2 ";
        const int32_t id = heli_fuzz::read_vortak("Vortak2", body, sizeof body - 1);
        if (fuzz::write_file(f.dir + "parts.txt", data + 1, size - 1)) {
            Open in{sfopen(f.path, "parts.txt", "r")};
            if (in.file != nullptr) {
                send2(id, whole ? load : load_changes, reinterpret_cast<intptr_t>(in.file));
                const DrawbitsData& d = *drawbits_data(id);
                check_parts(d);
                // Saved whole and read into a second helicopter: the same parts.
                {
                    Open out{sfopen(f.path, "again.txt", "w")};
                    if (out.file != nullptr) send2(id, save, reinterpret_cast<intptr_t>(out.file));
                }
                const int32_t copy = heli_fuzz::read_vortak("Vortak3", body, sizeof body - 1);
                Open again{sfopen(f.path, "again.txt", "r")};
                if (again.file != nullptr) {
                    send2(copy, load, reinterpret_cast<intptr_t>(again.file));
                    if (!same_parts(d, *drawbits_data(copy))) std::abort();
                }
            }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    heli_fuzz::clear();
    return 0;
}
