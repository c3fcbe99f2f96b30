// Text data from outside: every token reader over any bytes stays inside its
// buffers and terminates them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Exactly-sized heap buffers, so that one byte too far is caught.
template <int N>
void read_text(int (*reader)(FileHandle*, char*, int), FileHandle* file) {
    char* buffer = static_cast<char*>(std::malloc(N));
    if (reader(file, buffer, N)) (void)std::strlen(buffer);
    std::free(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_symbols_and_files("tokens");
    if (size == 0) return 0;
    // The first byte picks the order of readers; the rest is the file.
    const uint8_t plan = data[0];
    if (!fuzz::write_file(files.dir + "in.dat", data + 1, size - 1)) return 0;
    FileHandle* file = sfopen(files.path, "in.dat", (plan & 0x80) ? "rt" : "rb");
    if (!file) return 0;
    for (int step = 0; step < 64 && !sfeof(file); ++step) {
        int i = 0, j = 0, k = 0;
        unsigned u = 0;
        float f = 0;
        double d = 0;
        Symbol* symbol = nullptr;
        switch ((plan + step) % 12) {
        case 0: sfread_int(file, &i); break;
        case 1: sfread_uint(file, &u); break;
        case 2: sfread_hex(file, &i); break;
        case 3: sfread_float(file, &f); break;
        case 4: sfread_double(file, &d); break;
        case 5: sfread_3int(file, &i, &j, &k); break;
        case 6: read_text<33>(sfread_string, file); break;
        case 7: read_text<17>(sfread_token, file); break;
        case 8: read_text<33>(sfread_word, file); break;
        case 9: sfread_symbol(file, &symbol); break;
        case 10: read_text<64>(sfread_line, file); break;
        default: sfskip_line(file); break;
        }
    }
    sfclose(file);
    return 0;
}
