// The splash picture's BMP reader: any bytes give a picture whose pixels fit
// its size, or a refusal.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sim/shell/splash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (decode_bmp(data, size, &pixels, &width, &height)) {
        if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
            std::abort();
        }
    }
    return 0;
}
