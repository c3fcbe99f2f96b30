// TARGA images from outside: any bytes behind a header of the one kind the
// reader takes (uncompressed, 32-bit, no identification field or colour
// map; others end the process by design) must load within the work buffers
// and the surface, or be refused. The first three input bytes choose the
// surface and the start position in the image; the rest is the file.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"

namespace {

void accept_header(std::string& bytes) {
    if (bytes.size() > 16) {
        bytes[0] = 0;
        bytes[1] = 0;
        bytes[2] = 2;
        bytes[16] = 32;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_images("tga");
    fuzz::load_picture(files, "fuzz.tga", data, size, accept_header);
    return 0;
}
