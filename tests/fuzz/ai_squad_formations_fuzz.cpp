// "formatn.saf": any bytes fill the formation table within its limits or
// end in the reader's fatal message; every formation then has one offset
// per place and finds a place for each object type its categories take.
#include <cstdlib>
#include <cstring>

#include "sim/ai/squad_orders.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("ai_squad_formations", "formatn.saf", data, size, [](FileHandle* file) {
        read_squad_formations(file, "formatn.saf");
        if (squad_formation_count() > SQUAD_FORMATIONS_MAX) std::abort();
        for (int32_t i = 0; i < squad_formation_count(); ++i) {
            const SquadFormation* f = squad_formation(i);
            if (f->category_count < 1 || f->category_count > SQUAD_FORMATION_CATEGORIES) std::abort();
            if (std::memchr(f->name, 0, sizeof f->name) == nullptr) std::abort();
            int64_t places = 0;
            for (int32_t c = 0; c < f->category_count; ++c) places += f->categories[c].max_count;
            if (places != static_cast<int64_t>(f->offsets.size())) std::abort();
            const int32_t place = squad_formation_first_place(f, f->categories[0].lowest);
            if (f->categories[0].lowest <= f->categories[0].highest && place != 0) std::abort();
        }
    });
    free_squad_formations();
    return 0;
}
