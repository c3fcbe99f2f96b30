// PCX images: surfaces read from files the PCX writer makes, the screen
// grab read back, and the run-length code both ways.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/image/pcx_code.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/view_window.h"
#include "support/image_files.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/pcx_write.h"

namespace {

using namespace imagekit;

IndexedPicture indexed_picture(int w, int h) {
    IndexedPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<uint8_t>(x * 31 + y * 7 + (x > w / 2 ? 200 : 0));
    for (int i = 0; i < 256; ++i)
        p.palette[i] = {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), static_cast<uint8_t>(i), 0};
    return p;
}

Picture colour_picture(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), static_cast<uint8_t>(x < 3 ? 0xC5 : 9),
                          static_cast<uint8_t>(x)};
    return p;
}

class PcxFiles : public test_images::ImageFileTest {
protected:
    PcxFiles() : ImageFileTest("pcx_test") {}
    void SetUp() override {
        ImageFileTest::SetUp();
        init_image_buffers();
    }
    sSurface* load(const Bytes& bytes, int w, int h, int x = 0, int y = 0, uint16_t flags = 0, int levels = 0,
                   const char* name = "pic.pcx") {
        save(name, bytes);
        return create_file_surface(flags, w, h, levels, 0, path, name, x, y);
    }
};

TEST_F(PcxFiles, EightBitPictureWithItsPalette) {
    const IndexedPicture picture = indexed_picture(7, 5);  // odd width: lines are padded
    sSurface* s = load(write_pcx(picture), 7, 5);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(memory_pixel(s, 0, x, y).index, picture.at(x, y)) << x << "," << y;
    ASSERT_NE(s->palette->entries, system_palette.entries);
    EXPECT_EQ(s->palette->entries[0].alpha, 0);
    EXPECT_EQ(s->palette->entries[9].alpha, 255);
    EXPECT_EQ(s->palette->entries[9].red, 9);
    EXPECT_EQ(s->palette->entries[9].blue, 246);

    // Without the marker byte the palette is left as it was.
    Bytes unmarked = write_pcx(picture);
    unmarked[unmarked.size() - PCX_PALETTE_SIZE] = 11;
    s = load(unmarked, 7, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->palette->entries, system_palette.entries);
}

TEST_F(PcxFiles, TwentyFourBitPictureIsOpaque) {
    const Picture picture = colour_picture(5, 4);
    sSurface* s = load(write_pcx(picture), 5, 4);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            sColour expected = picture.at(x, y);
            expected.alpha = 255;
            ASSERT_TRUE(same_colour(memory_pixel(s, 0, x, y).colour, expected)) << x << "," << y;
        }
}

struct Window {
    int x, y, w, h;
    int loaded_rows, loaded_columns;
};

// A load takes the rectangle at the start position, cut to the image; one
// starting outside it loads nothing and still succeeds.
TEST_F(PcxFiles, StartPositionAndCut) {
    const IndexedPicture picture = indexed_picture(10, 6);
    const Window windows[] = {{0, 0, 10, 6, 6, 10}, {3, 2, 4, 3, 3, 4}, {6, 4, 8, 8, 2, 4}, {10, 0, 4, 4, 0, 0},
                              {0, 6, 4, 4, 0, 0}};
    for (const Window& win : windows) {
        sSurface* s = load(write_pcx(picture), win.w, win.h, win.x, win.y);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < win.h; ++y)
            for (int x = 0; x < win.w; ++x) {
                const bool inside = y < win.loaded_rows && x < win.loaded_columns;
                const int expected = inside ? picture.at(win.x + x, win.y + y) : -1;
                ASSERT_EQ(memory_pixel(s, 0, x, y).index, expected) << win.x << "," << win.y << " at " << x << "," << y;
            }
        destroy_surface(s);
    }
}

// Texture levels lie side by side: a 64-pixel texture's levels 1 and 2
// start at columns 64 and 96.
TEST_F(PcxFiles, MipLevelsFromAStrip) {
    const IndexedPicture strip = indexed_picture(112, 64);
    sSurface* s = load(write_pcx(strip), 64, 64, 0, 0, SURFACE_TEXTURE, 2);
    ASSERT_NE(s, nullptr);
    for (const auto& [level, x, y, column] : std::vector<std::array<int, 4>>{
             {0, 0, 0, 0}, {0, 63, 63, 63}, {1, 0, 0, 64}, {1, 31, 31, 95}, {2, 0, 5, 96}, {2, 15, 15, 111}})
        EXPECT_EQ(memory_pixel(s, level, x, y).index, strip.at(column, y)) << level << " " << x;
}

// The grab writes the render target as 24-bit planes; read back, every
// pixel keeps its colour (alpha becomes opaque).
TEST_F(PcxFiles, ScreenGrabRoundTrip) {
    graphics_state.config.width = 13;
    graphics_state.config.height = 7;
    set_clip_window(2, 5, 1, 3);
    sSurface* screen = create_surface(0, 13, 7, 0, 0, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    const Picture picture = colour_picture(13, 7);
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
    ASSERT_EQ(lock_surface(screen, &lock), 1);
    for (int y = 0; y < 7; ++y) lock.rows.put_rgba_row(&lock, 0, y, 13, &picture.pixels[static_cast<size_t>(y) * 13]);
    unlock_surface(&lock);
    graphics_state.driver_kept->render_target = screen;

    save_screen_pcx(path, "grab0001.pcx");
    EXPECT_EQ(graphics_state.clip_left, 2);  // the clip window is restored
    EXPECT_EQ(graphics_state.clip_bottom, 3);
    EXPECT_EQ(list_count(surface_list), 1);  // the row surface is gone

    const std::string bytes = [&] {
        std::ifstream in(top / "grab0001.pcx", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_GE(bytes.size(), size_t{PCX_HEADER_SIZE});
    const PcxHeader h = pcx_unpack_header(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(h.version, 5);
    EXPECT_EQ(h.planes, 3);
    EXPECT_EQ(h.bytes_per_line, 14);
    EXPECT_EQ(h.xmax, 12);
    EXPECT_EQ(h.ymax, 6);
    EXPECT_EQ(h.horizontal_resolution, 13);
    EXPECT_EQ(h.palette_info, 1);

    graphics_state.driver_kept->render_target = nullptr;
    sSurface* back = create_file_surface(0, 13, 7, 0, 0, path, "grab0001.pcx", 0, 0);
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            sColour expected = picture.at(x, y);
            expected.alpha = 255;
            ASSERT_TRUE(same_colour(memory_pixel(back, 0, x, y).colour, expected)) << x << "," << y;
        }
}

struct Coding {
    std::vector<uint8_t> data;
    std::vector<uint8_t> code;
};

TEST(PcxCode, EncoderRuns) {
    const Coding cases[] = {
        {{5}, {5}},
        {{0xC5}, {0xC1, 0xC5}},
        {{0xBF, 0xC0}, {0xBF, 0xC1, 0xC0}},
        {{7, 7}, {0xC2, 7}},
        {std::vector<uint8_t>(63, 7), {0xFF, 7}},
        {std::vector<uint8_t>(64, 7), {0xFF, 7, 0xC1, 7}},
        {std::vector<uint8_t>(127, 0), {0xFF, 0, 0xFF, 0, 0xC1, 0}},
    };
    for (const Coding& c : cases) {
        std::vector<uint8_t> out(pcx_code_bound(c.data.size()));
        out.resize(pcx_encode(c.data.data(), c.data.size(), out.data()));
        EXPECT_EQ(out, c.code) << c.data.size();
    }
}

// A picture 4 wide and 2 high whose pixels are the hand-made stream.
Bytes hand_made(const std::vector<uint8_t>& stream, int width = 4, int height = 2) {
    IndexedPicture p(width, height);
    Bytes bytes = write_pcx(p);
    bytes.resize(PCX_HEADER_SIZE);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    return bytes;
}

std::vector<int> indices(const sSurface* s) {
    std::vector<int> out;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) out.push_back(memory_pixel(s, 0, x, y).index);
    return out;
}

TEST_F(PcxFiles, DecoderRuns) {
    // 0xC0 is a run of nothing; a run past the end of a line goes on into
    // the next one and never past the line buffer.
    sSurface* s = load(hand_made({0xC0, 0x33, 1, 0xC2, 2, 0xC8, 9}), 4, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(indices(s), (std::vector<int>{1, 2, 2, 9, 9, 9, 9, 9}));
    s = load(hand_made({0xFF, 4}), 4, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(indices(s), std::vector<int>(8, 4));
    // A picture that ends early is refused.
    EXPECT_EQ(load(hand_made({0xC4, 4}), 4, 2), nullptr);
}

struct HeaderCase {
    const char* what;
    size_t at;  // 16-bit field
    unsigned value;
};

// Headers whose lines would not fit the work buffers, or would not hold the
// picture's width, are refused rather than decoded past the buffers.
TEST_F(PcxFiles, OversizedHeadersAreRefused) {
    const HeaderCase cases[] = {
        {"width beyond the buffers", 8, 5000}, {"lines shorter than the width", 66, 3},
        {"lines beyond the buffer", 66, 5000}, {"negative width", 4, 10},
    };
    const Bytes good = write_pcx(indexed_picture(8, 4));
    for (const HeaderCase& c : cases) {
        Bytes bytes = good;
        set_u16(bytes, c.at, c.value);
        EXPECT_EQ(load(bytes, 8, 4), nullptr) << c.what;
    }
    Bytes planes = write_pcx(colour_picture(8, 4));
    set_u16(planes, 66, 6000);  // three planes of 6000 bytes
    EXPECT_EQ(load(planes, 8, 4), nullptr);
    EXPECT_EQ(load(Bytes(100, 10), 8, 4), nullptr) << "header cut short";
    EXPECT_EQ(create_file_surface(0, 8, 4, 0, 0, path, "missing.pcx", 0, 0), nullptr);
    EXPECT_EQ(list_count(surface_list), 0);
}

using PcxFilesDeathTest = PcxFiles;

TEST_F(PcxFilesDeathTest, BadHeadersAreFatal) {
    Bytes bytes = write_pcx(indexed_picture(4, 4));
    bytes[0] = 11;
    EXPECT_EXIT(load(bytes, 4, 4), testing::ExitedWithCode(1), "Not recognised as a PCX image file");
    bytes[0] = 10;
    bytes[1] = 3;
    EXPECT_EXIT(load(bytes, 4, 4), testing::ExitedWithCode(1), "Bad PCX version: 3");
    EXPECT_EXIT(create_file_surface(0, 4, 4, 0, 0, path, "", 0, 0), testing::ExitedWithCode(1),
                "load_surface_callback: Invalid filename in sSurface descriptor.");
}

// A reader called without the level lock held writes nothing.
TEST_F(PcxFiles, ReadersNeedTheLevelLock) {
    save("pic.pcx", write_pcx(indexed_picture(4, 4)));
    sSurface* s = create_surface(0, 4, 4, 0, 0, nullptr, nullptr);
    EXPECT_EQ(read_pcx_image(path, "pic.pcx", s, 0, 0, 4, 4), 0);
    EXPECT_EQ(memory_pixel(s, 0, 0, 0).index, -1);
}

}  // namespace
