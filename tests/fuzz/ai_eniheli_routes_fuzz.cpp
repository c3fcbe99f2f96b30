// ".eni" route files: any bytes give groups whose state copy reads back
// alike, or the reader's fatal message; never an overrun or an overflow.
#include <cstdlib>
#include <vector>

#include "tests/fuzz/ai_eniheli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files& f = eniheli_fuzz::set_up("ai_eniheli_routes");
    if (!fuzz::write_file(f.dir + "T.eni", data, size)) return 0;
    try {
        init_eniheli_acps("T.eni", f.path, f.path);
        // Holds copies, since the second read refills the table that eniheli_group answers from.
        std::vector<EniheliGroup> first;
        for (int32_t g = 0; g < eniheli_group_count(); ++g) first.push_back(eniheli_group(g));
        read_eniheli_acps("acps.eni", f.path);
        // Equal counts also keep first[g] below in range.
        if (eniheli_group_count() != static_cast<int32_t>(first.size())) std::abort();
        for (int32_t g = 0; g < eniheli_group_count(); ++g) {
            const EniheliGroup &a = eniheli_group(g), &b = first[static_cast<size_t>(g)];
            if (a.route.size() != b.route.size() || a.formation != b.formation) std::abort();
            for (size_t k = 0; k < a.route.size(); ++k) {
                const EniheliAcp &p = a.route[k], &q = b.route[k];
                if (p.x != q.x || p.z != q.z || p.height != q.height || p.speed != q.speed || p.wait != q.wait ||
                    p.attack != q.attack)
                    std::abort();
            }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_eniheli_acps();
    return 0;
}
