// The splash picture's BMP reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/shell/splash.h"

namespace {

// Appends the value low byte first, the order BMP fields use, whatever the host's byte order: 54
// becomes 36 00 00 00 in hex.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
}
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// A BMP of the given size whose pixel (x, y) has blue x, green y, red 7
// (stored bottom-up unless the height is negative).
std::string bmp(int32_t width, int32_t height, uint16_t bits = 24, uint32_t compression = 0) {
    const int32_t rows = height < 0 ? -height : height;
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes, so the
    // stride is 12.
    const uint32_t stride = (static_cast<uint32_t>(width) * (bits / 8) + 3) & ~3u;
    std::string s = "BM";
    put32(s, 54 + stride * static_cast<uint32_t>(rows));
    put32(s, 0);
    put32(s, 54);
    put32(s, 40);
    put32(s, static_cast<uint32_t>(width));
    put32(s, static_cast<uint32_t>(height));
    put16(s, 1);
    put16(s, bits);
    put32(s, compression);
    for (int i = 0; i < 5; ++i) put32(s, 0);
    for (int32_t r = 0; r < rows; ++r) {
        // With 2 rows and a positive height, the first stored row is y = 1, the picture's bottom.
        const int32_t y = height < 0 ? r : rows - 1 - r;
        std::string row;
        for (int32_t x = 0; x < width; ++x) {
            row += static_cast<char>(x);
            row += static_cast<char>(y);
            row += static_cast<char>(7);
            // The fourth byte is stored as 0, yet the upright test expects alpha 0xFF, so the
            // reader can't pass it through.
            if (bits == 32) row += static_cast<char>(0);
        }
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

bool decode(const std::string& s, std::vector<uint32_t>* pixels, int* w, int* h) {
    return decode_bmp(reinterpret_cast<const uint8_t*>(s.data()), s.size(), pixels, w, h);
}

TEST(SplashBmp, PicturesReadUpright) {
    // Widths 3, 5 and 1 at 24 bits leave 3, 1 and 1 padding bytes; the negative height covers
    // top-down storage.
    for (const auto& [width, height, bits] : {std::tuple{3, 2, 24}, {5, -3, 24}, {2, 2, 32}, {1, 1, 24}}) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(decode(bmp(width, height, static_cast<uint16_t>(bits)), &pixels, &w, &h)) << width << "x" << height;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height < 0 ? -height : height);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(pixels[static_cast<size_t>(y * w + x)], 0xFF070000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x));
    }
}

TEST(SplashBmp, RefusesWhatItCannotRead) {
    std::string cut = bmp(4, 4);
    // Rows of 4 pixels fill their 12 bytes exactly, so the byte lost is pixel data, not padding.
    cut.resize(cut.size() - 1);
    std::string bad_offset = bmp(2, 2);
    // Bytes 10 to 13 hold the pixel data's offset; it becomes 0x7F0000FF, far past the end.
    bad_offset[10] = static_cast<char>(0xFF);
    bad_offset[13] = static_cast<char>(0x7F);
    // The 4097-wide picture carries all its pixel data, so its width alone must get it refused.
    const std::string cases[] = {
        "", "BM", std::string(60, 'B'), cut, bad_offset,
        bmp(4, 4, 8), bmp(4, 4, 24, 1), bmp(0, 4), bmp(4, 0), bmp(4097, 1),
    };
    for (const std::string& c : cases) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_FALSE(decode(c, &pixels, &w, &h)) << c.size() << " bytes";
    }
}

}  // namespace
