// Location files of repeated scenery: any file gives a list of placements
// (as many as it has lines of three numbers), never an overrun or a hang.
#include "dunmoss/runtime/lists.h"
#include "sim/scenery/repeat_local.h"
#include "sim/common/game_setup.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = [] {
        fuzz::Files f = fuzz::set_up_symbols_and_files("scenery_location");
        shatter_path = f.path;
        return f;
    }();
    if (!fuzz::write_file(files.dir + "fuzz.loc", data, size)) return 0;
    List* list = list_new();
    read_location_file("fuzz.loc", list);
    // Three numbers take at least five characters with their separators.
    if (static_cast<size_t>(list_count(list)) > size / 5 + 1) __builtin_trap();
    free_location_list(list);
    return 0;
}
