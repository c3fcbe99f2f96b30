// The movie player on short movies made by our encoder, drawn by the
// software renderer on the platform double's display with its scripted
// clock: frame timing, the last frame, doubled output, pause, rewind,
// sound and refusals.
#include "dunmoss/video/movie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/sound/sstage.h"
#include "platform/audio_double.h"
#include "platform/double.h"
#include "platform/media.h"
#include "support/files.h"
#include "support/soft_screen.h"

// Makes short movies on disk in known colours, plays them into the screen surface through the
// player, and reads single pixels back to tell which frame is showing. The screen is opened once
// for the suite, while each test gets its own directory, file path and five-frame movie. Tests
// open a movie, give it an output rectangle, then alternate updates with steps of the scripted
// clock, so a frame's due time is exact. Colours are compared with a tolerance, because the
// pictures pass through an encoder and 16-bit pixels.
void register_program_drivers() { soft_register_driver(); }

namespace {

using test_files::TempDir;

constexpr int W = 64, H = 48, FPS = 10;
// Divides without remainder to 100, so steps of MS land on frame times and don't drift.
constexpr uint32_t MS = 1000 / FPS;

// Frame i is a flat colour: red rises with i, green marks the second half.
struct Rgb {
    int r, g, b;
};
// With five frames red runs 40, 80, 120, 160, 200 and green changes at frame 2 (5 / 2 = 2).
// Neighbours differ by 40 in red, more than near() forgives, so a frame shown early or late fails.
// Red fits a byte up to frame 5 (240); frame 6 would give 280 and wrap in fill's cast.
Rgb frame_colour(int i, int frames) { return {40 + 40 * i, i >= frames / 2 ? 200 : 30, 90}; }

struct Fill {
    int frames;
};
// Handed to the encoder as a callback, so the frame count comes through `data`. Pixels are packed,
// three bytes each with no padding between rows.
void fill(int frame, int width, int height, uint8_t* rgb, void* data) {
    const Rgb c = frame_colour(frame, static_cast<Fill*>(data)->frames);
    for (int i = 0; i < width * height; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(c.r);
        rgb[3 * i + 1] = static_cast<uint8_t>(c.g);
        rgb[3 * i + 2] = static_cast<uint8_t>(c.b);
    }
}

bool write_movie(const std::string& file, int frames, bool sound) {
    // The spec only points at `data` and `tone`. Both are locals that must outlive
    // media_write_movie, so the movie has to be written before this function returns.
    Fill data{frames};
    // Multiplying first keeps the length exact: 22050 * 5 / 10 gives 11025 samples for the half
    // second of five.mkv.
    std::vector<int16_t> tone(static_cast<size_t>(22050 * frames / FPS));
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.1));
    MediaMovieSpec spec;
    spec.width = W;
    spec.height = H;
    spec.fps = FPS;
    spec.frames = frames;
    spec.fill = fill;
    spec.data = &data;
    if (sound) {
        spec.sound = tone.data();
        spec.sound_frames = tone.size();
    }
    return media_write_movie(file.c_str(), spec);
}

// A movie whose pictures change size part way: the first `change` frames are
// a flat colour, the rest blue on their left half and green on their right.
constexpr Rgb FIRST = {200, 40, 40}, LEFT = {40, 40, 200}, RIGHT = {40, 200, 40};
struct Resize {
    int change;
};
// The split comes from the width passed in with each picture, so it sits in the middle whatever
// size that picture has.
void fill_resized(int frame, int width, int height, uint8_t* rgb, void* data) {
    const int change = static_cast<Resize*>(data)->change;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = frame < change ? FIRST : x < width / 2 ? LEFT : RIGHT;
            uint8_t* p = rgb + 3 * (static_cast<size_t>(y) * width + x);
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
        }
    }
}

bool write_resized_movie(const std::string& file, int width, int height, int frames, int change, int new_width,
                         int new_height) {
    // `change` goes both to the fill data and to resize_at. They must agree, or the colours would
    // switch on a different frame from the size.
    Resize data{change};
    MediaMovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.fps = FPS;
    spec.frames = frames;
    spec.resize_at = change;
    spec.resize_width = new_width;
    spec.resize_height = new_height;
    spec.fill = fill_resized;
    spec.data = &data;
    return media_write_movie(file.c_str(), spec);
}

class MovieTest : public ::testing::Test {
protected:
    // Runs once for the suite, so what one test drew is still on the screen in the next. A test
    // that looks for black must call clear_screen first.
    static void SetUpTestSuite() {
        soft_screen::go_headless();
        fileio_setup();
        ASSERT_NE(soft_screen::open_window("movie test", 640, 480), nullptr);
        ASSERT_EQ(soft_screen::set_up(640, 480), 1);
    }
    void SetUp() override {
        // Drops the audio state an earlier test left, such as a device switched off or a stream
        // still counted.
        audio_double_reset();
        ASSERT_FALSE(dir_.path().empty());
        root_ = fileio_new_root(dir_.path().c_str(), nullptr);
        path_ = fileio_new_path("", root_);
        ASSERT_TRUE(write_movie(dir_.path() / "five.mkv", 5, true));
        // Each test starts at the same tick, away from zero, so due times have to be counted from
        // the movie's own start and not from tick 0.
        double_set_ticks(5000);
    }
    void TearDown() override {
        // The path was made on the root, so it goes first. The directory is a member and is
        // destroyed only after this has run.
        fileio_free_path(path_);
        fileio_free_root(root_);
    }
    sSurface* screen() { return graphics_state.driver_kept->render_target; }
    // The screen pixel at (x, y) as 8-bit channels.
    Rgb pixel(int x, int y) {
        sSurfaceLock lock{};
        lock.flags = LOCK_READ;
        lock.x = x;
        lock.y = y;
        lock.width = lock.height = 1;
        // The -1 channels of a failed lock match neither black nor, within near()'s tolerance, any
        // movie colour, so the failure shows in either kind of check.
        if (!lock_surface(screen(), &lock)) return {-1, -1, -1};
        uint16_t p;
        // The lock covers one pixel, so lock.pixels points right at it. Two bytes are copied: the
        // screen must have 16-bit pixels.
        std::memcpy(&p, lock.pixels, 2);
        unlock_surface(&lock);
        const ChannelLayout& l = screen()->format.layout;
        // Moves a channel to the top of eight bits and leaves the low bits zero: a 5-bit 25
        // becomes 200, and a full 31 becomes 248, not 255.
        auto channel = [p](int shift, int width) { return ((p >> shift) & ((1 << width) - 1)) << (8 - width); };
        return {channel(l.red_shift, l.red_width), channel(l.green_shift, l.green_width),
                channel(l.blue_shift, l.blue_width)};
    }
    // Black stands for "not drawn". Every movie colour has a red of at least 40, so the tests need
    // only compare red with 0.
    void clear_screen() {
        const sColour black = {0, 0, 0, 255};
        clear_rows(0, 479, &black);
    }
    // 24 per channel leaves room for encoding loss and the low bits a 16-bit pixel drops, yet
    // stays below the step of 40 between frames.
    static bool near(Rgb a, Rgb b) {
        return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
    }
    // Null when the movie doesn't open, so callers assert on the result, and they close the movie.
    // A 64 by 48 movie lands at (288, 216); doubled, it is 128 by 96 at (256, 192).
    Movie* open_centred(const char* name, int flags = 0) {
        Movie* movie = movie_open(path_, name, 0);
        if (!movie) return nullptr;
        const int scale = (flags & MOVIE_DOUBLE) ? 2 : 1;
        const int w = movie->width * scale, h = movie->height * scale;
        EXPECT_EQ(movie_set_output(movie, screen(), 0, (640 - w) / 2, (480 - h) / 2, w, h, flags), 1);
        return movie;
    }

    TempDir dir_{"movie"};
    FileRoot* root_ = nullptr;
    FilePath* path_ = nullptr;
};

// The update that draws the last frame is also the one that returns 0, so the fifth picture is
// still checked although its result says the movie has ended.
TEST_F(MovieTest, FramesComeWhenDueAndTheLastEndsIt) {
    Movie* movie = open_centred("five.mkv");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->width, W);
    EXPECT_EQ(movie->height, H);
    EXPECT_NEAR(movie->ms_per_frame, 100.0f, 0.5f);
    clear_screen();
    std::vector<int> results;
    for (int i = 0; i < 5; ++i) {
        results.push_back(movie_update(movie));
        EXPECT_TRUE(near(pixel(320, 240), frame_colour(i, 5))) << "frame " << i;
        // Column 287, the one just left of a rectangle that spans 288 to 351.
        EXPECT_EQ(pixel(320 - W / 2 - 1, 240).r, 0) << "nothing outside the rectangle";
        if (i == 0) {
            // Not due yet: the update changes nothing.
            clear_screen();
            // One tick short of the frame time. The screen was cleared, so even redrawing the old
            // frame would show; the single tick added afterwards makes frame 1 due.
            double_advance_ticks(MS - 1);
            EXPECT_EQ(movie_update(movie), 1);
            EXPECT_EQ(pixel(320, 240).r, 0);
            double_advance_ticks(1);
        } else {
            double_advance_ticks(MS);
        }
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_EQ(movie_close(movie), 1);
}

TEST_F(MovieTest, OneFrameMovieEndsAtOnce) {
    ASSERT_TRUE(write_movie(dir_.path() / "one.mkv", 1, false));
    Movie* movie = open_centred("one.mkv");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie_update(movie), 0);
    // With one frame, 0 >= 1 / 2 already holds, so the expected green is 200.
    EXPECT_TRUE(near(pixel(320, 240), frame_colour(0, 1)));
    movie_close(movie);
}

TEST_F(MovieTest, DoubledOutputCoversTwoByTwo) {
    Movie* movie = open_centred("five.mkv", MOVIE_DOUBLE);
    ASSERT_NE(movie, nullptr);
    clear_screen();
    EXPECT_EQ(movie_update(movie), 1);
    // Half the doubled size is W by H, so the rectangle starts at (256, 192). Its last pixel is
    // (383, 287), and column 384 must stay black.
    const int left = 320 - W, top = 240 - H;
    EXPECT_TRUE(near(pixel(left, top), frame_colour(0, 5)));
    EXPECT_TRUE(near(pixel(left + 2 * W - 1, top + 2 * H - 1), frame_colour(0, 5)));
    EXPECT_EQ(pixel(left + 2 * W, top).r, 0);
    movie_close(movie);
}

// Pictures that change size half-way are drawn at the size the movie opened
// with, filling its rectangle: larger ones never write past the player's
// picture, smaller ones leave nothing of the frames before them.
TEST_F(MovieTest, PicturesThatChangeSizeFillTheRectangle) {
    struct Case {
        const char* label;
        int width, height, new_width, new_height;
        int flags;
    };
    const Case cases[] = {
        {"larger", 32, 24, 96, 64, 0},
        {"larger, doubled", 32, 24, 96, 64, MOVIE_DOUBLE},
        {"smaller", 96, 64, 32, 24, 0},
        {"wider and lower", 48, 48, 128, 16, 0},
    };
    constexpr int FRAMES = 6, CHANGE = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case rewrites the same file, so the movie of the case before has to be closed by
        // now.
        ASSERT_TRUE(write_resized_movie(dir_.path() / "resized.mkv", c.width, c.height, FRAMES, CHANGE, c.new_width,
                                        c.new_height));
        Movie* movie = open_centred("resized.mkv", c.flags);
        ASSERT_NE(movie, nullptr);
        ASSERT_EQ(movie->width, c.width);
        ASSERT_EQ(movie->height, c.height);
        const int scale = (c.flags & MOVIE_DOUBLE) ? 2 : 1;
        const int w = c.width * scale, h = c.height * scale;
        const int left = (640 - w) / 2, top = (480 - h) / 2;
        clear_screen();
        std::vector<int> results;
        for (int i = 0; i < FRAMES; ++i) {
            SCOPED_TRACE(i);
            results.push_back(movie_update(movie));
            double_advance_ticks(MS);
            if (i < CHANGE) {
                EXPECT_TRUE(near(pixel(left + w / 2, top + h / 2), FIRST));
                continue;
            }
            // Rows near the top, middle and bottom catch remains of an older, larger picture.
            // Columns stay a pixel inside the edges and a quarter of the width from the split,
            // where scaling and encoding may blend colours; for w = 32 they are 1, 8, 24 and 30.
            for (const int y : {top + 1, top + h / 2, top + h - 2}) {
                EXPECT_TRUE(near(pixel(left + 1, y), LEFT)) << "left, row " << y - top;
                EXPECT_TRUE(near(pixel(left + w / 4, y), LEFT)) << "left, row " << y - top;
                EXPECT_TRUE(near(pixel(left + 3 * w / 4, y), RIGHT)) << "right, row " << y - top;
                EXPECT_TRUE(near(pixel(left + w - 2, y), RIGHT)) << "right, row " << y - top;
            }
            EXPECT_EQ(pixel(left + w, top + h / 2).r, 0) << "nothing right of the rectangle";
            EXPECT_EQ(pixel(left + w / 2, top + h).r, 0) << "nothing below it";
        }
        EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 0}));
        movie_close(movie);
    }
}

TEST_F(MovieTest, PauseAndRewind) {
    ASSERT_EQ(movie_init(), 1);  // the double's device: the player owns it
    Movie* movie = open_centred("five.mkv", MOVIE_SOUND);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(movie->sound_stream, 0);
    EXPECT_EQ(movie_update(movie), 1);
    EXPECT_GT(audio_double_stream_total(movie->sound_stream), 0) << "sound streamed with the frames";
    EXPECT_EQ(movie_pause(movie), 1);
    EXPECT_TRUE(audio_double_stream_paused(movie->sound_stream));
    double_advance_ticks(10 * MS);  // the caller stops updating while paused
    // An update is what ends the pause; there is no separate resume call. Ten frame times have
    // passed, yet the movie moves on by one frame and doesn't skip to catch up.
    EXPECT_EQ(movie_update(movie), 1);
    EXPECT_FALSE(audio_double_stream_paused(movie->sound_stream)) << "sound back on";
    EXPECT_TRUE(near(pixel(320, 240), frame_colour(1, 5))) << "the frame due is shown";
    // Rewind takes the address of a handle. It gets a copy here, and the test goes on with
    // `movie`, so the movie must stay at the same address.
    Movie* handle = movie;
    EXPECT_EQ(movie_rewind(&handle), 1);
    EXPECT_EQ(movie_update(movie), 1);
    EXPECT_TRUE(near(pixel(320, 240), frame_colour(0, 5))) << "back at the first frame";
    EXPECT_EQ(movie_rewind(nullptr), 0);
    movie_close(movie);
    EXPECT_EQ(movie_tidyup(), 1);
    EXPECT_FALSE(audio_is_open()) << "the player's own device is released";
}

TEST_F(MovieTest, WithoutSoundMoviesPlaySilent) {
    audio_double_set_device(false);
    EXPECT_EQ(movie_init(), 0) << "no device: reported, never fatal";
    Movie* movie = open_centred("five.mkv", MOVIE_SOUND);
    ASSERT_NE(movie, nullptr);
    // The output call still succeeds without a device. The cleared flag is how a caller learns
    // that the movie will be silent.
    EXPECT_EQ(movie->flags & MOVIE_SOUND, 0);
    EXPECT_EQ(movie_update(movie), 1);
    EXPECT_EQ(audio_double_stream_count(), 0);
    movie_close(movie);
    movie_tidyup();
}

TEST_F(MovieTest, SharesTheStagesDevice) {
    block_alloc_setup();
    ASSERT_EQ(sstage_init(), 1);
    ASSERT_EQ(sstage_open(), 1);
    // The stage opened the device first, so the player joins it and its tidy-up must leave it
    // open. In PauseAndRewind the player opened the device itself and releases it.
    ASSERT_EQ(movie_init(), 1);
    movie_tidyup();
    EXPECT_TRUE(audio_is_open()) << "the stage's device stays";
    sstage_close();
    EXPECT_FALSE(audio_is_open());
}

TEST_F(MovieTest, ContentDecidesNotTheName) {
    std::filesystem::copy_file(dir_.path() / "five.mkv", dir_.path() / "LOGO.SMK");
    test_files::write_file(dir_.path() / "notes.smk", std::string(4000, 'x'));
    struct Case {
        const char* name;
        bool opens;
    };
    // Names are matched without regard to case: "logo.smk" finds LOGO.SMK. notes.smk is found but
    // holds no movie, while missing.smk isn't there at all.
    for (const Case& c : {Case{"logo.smk", true}, Case{"Five.MKV", true}, Case{"notes.smk", false},
                          Case{"missing.smk", false}}) {
        SCOPED_TRACE(c.name);
        Movie* movie = movie_open(path_, c.name, 0);
        EXPECT_EQ(movie != nullptr, c.opens);
        // Also reached with null for the names that don't open; closing null returns 0.
        movie_close(movie);
    }
    EXPECT_EQ(movie_close(nullptr), 0);
    EXPECT_EQ(movie_pause(nullptr), 0);
}

TEST_F(MovieTest, OutputNeedsAKnownScreenAndTarget) {
    Movie* movie = movie_open(path_, "five.mkv", 0);
    ASSERT_NE(movie, nullptr);
    const int32_t type = graphics_state.config.screen_type;
    // The graphics state is shared by the suite, so the real type is put back straight after the
    // refusal.
    graphics_state.config.screen_type = 3;
    EXPECT_EQ(movie_set_output(movie, screen(), 0, 0, 0, W, H, 0), 0);
    graphics_state.config.screen_type = type;
    EXPECT_EQ(movie_set_output(movie, nullptr, 0, 0, 0, W, H, 0), 0);
    // This 0 doesn't mean the movie is over, and no frame is used up: once an output is set below,
    // the next update shows frame 0.
    EXPECT_EQ(movie_update(movie), 0) << "no output set";
    // A rectangle smaller than the video shows the part that fits.
    ASSERT_EQ(movie_set_output(movie, screen(), 0, 0, 0, 10, 10, 0), 1);
    clear_screen();
    EXPECT_EQ(movie_update(movie), 1);
    EXPECT_TRUE(near(pixel(9, 9), frame_colour(0, 5)));
    EXPECT_EQ(pixel(10, 10).r, 0);
    movie_close(movie);
}

}  // namespace
