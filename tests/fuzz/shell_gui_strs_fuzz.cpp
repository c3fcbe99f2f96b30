// The GUI string list "gui_strs.dat", read through the file layer: any bytes
// give 291 entries of at most 511 characters each.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dunmoss/runtime/fatal.h"
#include "sim/common/gui_text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_symbols_and_files("shell_gui_strs");
    if (!fuzz::write_file(files.dir + "gui_strs.dat", data, size)) return 0;
    FileHandle* file = sfopen(files.path, "gui_strs.dat", "rb");
    if (file == nullptr) return 0;
    read_gui_strings(file);
    sfclose(file);
    for (const char* entry : gui_strings) {
        if (entry == nullptr || std::strlen(entry) > GUI_STRING_MAX) std::abort();
    }
    free_gui_strings();
    return 0;
}
