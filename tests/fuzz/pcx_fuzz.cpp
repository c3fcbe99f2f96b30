// PCX images from outside: any bytes behind a PCX signature must load
// within the work buffers and the surface's levels, or be refused. The
// first three input bytes choose the surface (size, texture levels) and the
// start position in the image; the rest is the file, its manufacturer and
// version bytes set to what the reader accepts (others end the process by
// design).
#include <cstdint>
#include <string>

#include "dunmoss/image/pcx_code.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void accept_header(std::string& bytes) {
    if (bytes.size() >= 2) {
        bytes[0] = static_cast<char>(PCX_MANUFACTURER);
        bytes[1] = static_cast<char>((bytes[1] & 1) ? 5 : 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_images("pcx");
    fuzz::load_picture(files, "fuzz.pcx", data, size, accept_header);
    return 0;
}
