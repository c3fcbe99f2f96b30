// The splash picture: "tirel.bmp" from the current directory, read once and
// kept for the run, or the framework's built-in picture when it is missing
// or not a picture we read.
#include "sim/shell/splash.h"

#include <cstdio>
#include <cstdlib>

#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// With both sides at 4096 the decoded picture takes 4096 * 4096 * 4 bytes, 64 MiB, so a damaged
// header cannot ask for more.
constexpr int BMP_SIDE_MAX = 4096;
constexpr size_t BMP_FILE_MAX = 64u << 20;
constexpr size_t BMP_FILE_HEADER = 14;

// The top byte is widened to unsigned before the shift, because a byte of 128 or more shifted by
// 24 does not fit a signed int.
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Splash {
    bool tried = false;
    // Empty after the attempt means the file gave no picture, and paint_splash falls back to the
    // built-in one.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

Splash& splash() {
    static Splash s;
    return s;
}

void load_splash(Splash& s) {
    // Set before the file is opened, so a missing or bad file is not looked for again at each
    // repaint.
    s.tried = true;
    std::FILE* file = std::fopen("tirel.bmp", "rb");
    if (file == nullptr) return;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got = 0;
    // The size is tested after each block, so an oversized file is read at most one block past the
    // limit and then refused below.
    while ((got = std::fread(block, 1, sizeof block, file)) > 0 && bytes.size() <= BMP_FILE_MAX) {
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(file);
    if (bytes.size() > BMP_FILE_MAX || !decode_bmp(bytes.data(), bytes.size(), &s.pixels, &s.width, &s.height)) {
        s.pixels.clear();
    }
}

}  // namespace

bool decode_bmp(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height) {
    // 14 + 40 bytes cover the header fields read below; the pixel data gets its own check.
    if (size < BMP_FILE_HEADER + 40 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t offset = u32(data + 10);
    const uint8_t* info = data + BMP_FILE_HEADER;
    if (u32(info) < 40) return false;
    const auto w = static_cast<int32_t>(u32(info + 4));
    const auto h = static_cast<int32_t>(u32(info + 8));
    const uint16_t bits = u16(info + 14);
    const uint32_t compression = u32(info + 16);
    if (u16(info + 12) != 1 || (bits != 24 && bits != 32) || compression != 0) return false;
    const bool top_down = h < 0;
    // Widened before the sign is turned, since the negative of INT32_MIN does not fit 32 bits.
    const int64_t rows = top_down ? -static_cast<int64_t>(h) : h;
    if (w <= 0 || w > BMP_SIDE_MAX || rows <= 0 || rows > BMP_SIDE_MAX) return false;
    const size_t bytes_per_pixel = bits / 8;
    // Stored rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 9 bytes, and (9
    // + 3) & ~3 gives 12.
    const size_t stride = (static_cast<size_t>(w) * bytes_per_pixel + 3) & ~static_cast<size_t>(3);
    // Testing the offset first keeps the subtraction from wrapping, and dividing by the stride
    // avoids a product that could overflow. The last row must have its padding too.
    if (offset > size || (size - offset) / stride < static_cast<size_t>(rows)) return false;
    pixels->assign(static_cast<size_t>(w) * static_cast<size_t>(rows), 0);
    for (int64_t y = 0; y < rows; ++y) {
        // Bottom-up files store the lowest row first, so output row 0 comes from stored row rows -
        // 1.
        const uint8_t* row = data + offset + stride * static_cast<size_t>(top_down ? y : rows - 1 - y);
        for (int32_t x = 0; x < w; ++x) {
            // The bytes stand as blue, green, red. A fourth byte is ignored and the alpha is
            // forced to opaque.
            const uint8_t* p = row + static_cast<size_t>(x) * bytes_per_pixel;
            (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
    }
    *width = w;
    *height = static_cast<int>(rows);
    return true;
}

void paint_splash(PlatPaint* paint) {
    if (!main_window.window) return;
    Splash& s = splash();
    if (!s.tried) load_splash(s);
    const PlatRect client = plat_client_rect(main_window.window);
    const PlatRect whole = {0, 0, client.right - client.left, client.bottom - client.top};
    if (!s.pixels.empty()) {
        plat_paint_image(paint, s.pixels.data(), s.width, s.height, whole);
    } else {
        plat_paint_image(paint, flash_image_pixels(), FLASH_WIDTH, FLASH_HEIGHT, whole);
    }
}

void hold_splash() {
    if (!main_window.window || !plat_display_is_seen()) return;
    constexpr uint32_t REPAINT_MS = 250, STEP_MS = 10;
    const uint32_t start = plat_tick_count();
    // 0 stands for not painted yet, which is why a tick count of 0 is stored as 1 below.
    uint32_t painted = 0;
    // Unsigned differences stay right when the tick counter wraps around during the wait.
    for (uint32_t now = start; now - start < SPLASH_MIN_MS; now = plat_tick_count()) {
        // Painted again now and then: a desktop without a compositor keeps
        // nothing of a window that another one covered.
        if (painted == 0 || now - painted >= REPAINT_MS) {
            repaint_main_window();
            painted = now == 0 ? 1 : now;
        }
        plat_sleep_ms(STEP_MS);
    }
}
