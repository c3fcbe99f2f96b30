// TARGA images: 32-bit true-colour files made by the TARGA writer, loaded
// through the memory driver.
#include <gtest/gtest.h>

#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/graphics/surface.h"
#include "support/image_files.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/tga_write.h"

namespace {

using namespace imagekit;

Picture picture(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * y),
                          static_cast<uint8_t>(10 * x + y)};
    return p;
}

class TgaFiles : public test_images::ImageFileTest {
protected:
    TgaFiles() : ImageFileTest("tga_test") {}
    sSurface* load(const Bytes& bytes, int w, int h, int x = 0, int y = 0, const char* name = "pic.tga") {
        save(name, bytes);
        return create_file_surface(0, w, h, 0, 0, path, name, x, y);
    }
};

struct Window {
    bool top_row_first;
    int x, y, w, h;
    int rows, columns;
};

// Rows are stored bottom first and the origin bit is not consulted, so a
// file written top row first loads upside down. Alpha is kept as stored.
TEST_F(TgaFiles, RowsColumnsAndAlpha) {
    const Picture p = picture(9, 6);
    const Window windows[] = {
        {false, 0, 0, 9, 6, 6, 9}, {false, 2, 1, 4, 3, 3, 4}, {false, 5, 4, 8, 8, 2, 4},
        {false, 9, 0, 2, 2, 0, 0}, {true, 0, 0, 9, 6, 6, 9},  {true, 1, 2, 3, 3, 3, 3},
    };
    for (const Window& w : windows) {
        // Any other extension than PCX, in any case, is read as a TARGA.
        sSurface* s = load(write_tga(p, w.top_row_first), w.w, w.h, w.x, w.y, w.top_row_first ? "up.Tgx" : "pic.tga");
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < w.h; ++y)
            for (int x = 0; x < w.w; ++x) {
                const MemoryPixel& got = memory_pixel(s, 0, x, y);
                if (y >= w.rows || x >= w.columns) {
                    ASSERT_EQ(got.colour.alpha, 0) << "outside the image";
                    continue;
                }
                const int image_y = w.top_row_first ? p.height - 1 - (w.y + y) : w.y + y;
                ASSERT_TRUE(same_colour(got.colour, p.at(w.x + x, image_y))) << w.x << "," << w.y << " at " << x << "," << y;
            }
        destroy_surface(s);
    }
}

TEST_F(TgaFiles, TooWideOrShortFilesAreRefused) {
    Bytes wide = write_tga(picture(2, 2));
    wide[12] = 0x88;  // width 5000
    wide[13] = 0x13;
    EXPECT_EQ(load(wide, 4, 2), nullptr);
    Bytes cut = write_tga(picture(4, 4));
    cut.resize(cut.size() - 1);
    EXPECT_EQ(load(cut, 4, 4), nullptr);
    EXPECT_EQ(load(Bytes(10, 0), 4, 4), nullptr);
    EXPECT_EQ(list_count(surface_list), 0);
}

using TgaFilesDeathTest = TgaFiles;

TEST_F(TgaFilesDeathTest, UnsupportedKindsAreFatal) {
    const Bytes good = write_tga(picture(2, 2));
    struct Case {
        size_t offset;  // of the header byte changed
        uint8_t value;
        const char* message;
    };
    const Case cases[] = {
        {0, 1, "Not a supported TARGA image file pic.tga"},  // an image id
        {1, 1, "Not a supported TARGA image file pic.tga"},  // a colour map
        {16, 24, "Not 32 bit pixels in pic.tga"},
        {2, 10, "Bad TARGA image type: pic.tga: 10"},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        bytes[c.offset] = c.value;
        EXPECT_EXIT(load(bytes, 2, 2), testing::ExitedWithCode(1), c.message) << "byte " << c.offset;
    }
}

}  // namespace
