// SUR files from outside: any bytes must give a refused file or a surface
// whose levels were written within their bounds, also when the surface is
// reloaded for another texture detail. The first input byte sets the
// loader: texture, flag merging, texture detail, minimum texture width and
// format choice; the rest is the file.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "dunmoss/image/sur.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char FILE_NAME[] = "fuzz.sur";

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_images("sur");
    imagekit::memory_driver().pixel_budget = size_t{1} << 20;
    return files;
}

// A linked image naming the input itself would hand SUR bytes to the image
// readers, whose malformed headers end the process by design.
bool names_itself(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find(FILE_NAME) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    if (size < 1 || names_itself(data, size)) return 0;
    if (!fuzz::write_file(files.dir + FILE_NAME, data + 1, size - 1)) return 0;
    fuzz::load_sur(files, FILE_NAME, data[0]);
    free_all_surfaces();
    return 0;
}
