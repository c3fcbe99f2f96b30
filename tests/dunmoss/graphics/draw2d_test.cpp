// The 2D wrappers against a recording operation table: what each primitive
// hands the driver once clipped, and that nothing it hands over ever lies
// outside the clip window or the render target, whatever the coordinates.
#include "dunmoss/graphics/draw2d.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dunmoss/graphics/surface.h"

namespace {

// One driver call: the operation's name and its integer arguments in the order the driver received
// them. The colour is not recorded.
struct Call {
    std::string op;
    std::vector<int> args;
    bool operator==(const Call&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print readable calls when a
// comparison fails.
void PrintTo(const Call& c, std::ostream* os) {
    *os << c.op;
    for (int v : c.args) *os << " " << v;
}

// Global because the operation table holds plain function pointers, which cannot carry a recorder
// object. Tests clear it before each drawing they want to judge alone.
std::vector<Call> calls;

void rec_clear_rows(int top, int bottom, const sColour*) { calls.push_back({"clear_rows", {top, bottom}}); }
void rec_put_pixel(int x, int y, const sColour*) { calls.push_back({"pixel", {x, y}}); }
void rec_put_hline(int x0, int x1, int y, const sColour*) { calls.push_back({"hline", {x0, x1, y}}); }
void rec_put_pattern(int x, int y, int length, int mask, const sColour*) {
    calls.push_back({"pattern", {x, y, length, mask}});
}
void rec_put_line(int x0, int y0, int x1, int y1, const sColour*) {
    calls.push_back({"line", {x0, y0, x1, y1}});
}
void rec_put_rect(int x0, int y0, int x1, int y1, const sColour*) {
    calls.push_back({"rect", {x0, y0, x1, y1}});
}
// The points are flattened to x, y pairs, since the caller's array need not outlive the call.
void rec_put_polygon(int count, const GfxPoint* points, const sColour*) {
    Call c{"polygon", {}};
    for (int i = 0; i < count; ++i) c.args.insert(c.args.end(), {points[i].x, points[i].y});
    calls.push_back(c);
}

const sColour white{255, 255, 255, 255};

// Puts recorders in the driver table and a 640 by 480 screen behind them, so a test draws through
// the public functions and then compares the recorded calls.
class Draw2d : public ::testing::Test {
protected:
    // The null driver fills the whole table first and the recorders then replace single entries;
    // the other way round it would overwrite them. The list is cleared last so that nothing
    // recorded during set-up counts.
    void SetUp() override {
        install_null_driver();
        graphics_ops.clear_rows = rec_clear_rows;
        graphics_ops.put_pixel = rec_put_pixel;
        graphics_ops.put_hline = rec_put_hline;
        graphics_ops.put_pattern_hline = rec_put_pattern;
        graphics_ops.put_line = rec_put_line;
        graphics_ops.put_rect = rec_put_rect;
        graphics_ops.put_polygon = rec_put_polygon;
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        graphics_state.driver_kept->render_target = nullptr;
        set_clip_window_2d(0, 639, 0, 479);
        calls.clear();
    }
    // The width goes back to 640 before select_digit_glyphs, which chooses by that width. Clearing
    // the render target matters because a test may have pointed it at a local surface.
    void TearDown() override {
        graphics_state.driver_kept->render_target = nullptr;
        set_stroke_text_size(5, 7, 2);
        graphics_state.config.width = 640;
        select_digit_glyphs();
        install_null_driver();
    }
};

using Calls = std::vector<Call>;

TEST_F(Draw2d, PixelsRunsAndRectanglesAreCutToTheWindow) {
    // The arguments are left, right, top, bottom, and the borders are inclusive: columns 10 to 20
    // and rows 5 to 15 can be drawn.
    set_clip_window_2d(10, 20, 5, 15);
    struct Case {
        const char* what;
        // A lambda without captures converts to this pointer, so each row carries its own drawing
        // call.
        void (*draw)();
        Calls expected;
    };
    // The leftmost pattern pixel is the mask's bit 15, so cutting columns on the left shifts the
    // mask left by as many bits. Starting at 8 with 16 pixels, two are lost: 0xFFFF becomes
    // 0xFFFC, and columns 10 to 20 leave a length of 11. Starting at 7 with mask 0x9000, three are
    // lost and only bit 12 survives, moved up to 0x8000. A cut on the right changes the length
    // alone.
    const Case cases[] = {
        {"pixel on the border", [] { plot_pixel(10, 15, &white); }, {{"pixel", {10, 15}}}},
        {"pixel one outside", [] { plot_pixel(9, 15, &white); }, {}},
        {"pixel below", [] { plot_pixel(12, 16, &white); }, {}},
        {"run reversed", [] { draw_hline(18, 12, 7, &white); }, {{"hline", {12, 18, 7}}}},
        {"run clamped", [] { draw_hline(-100, 100, 5, &white); }, {{"hline", {10, 20, 5}}}},
        {"run left of window", [] { draw_hline(0, 9, 7, &white); }, {}},
        {"run on a row outside", [] { draw_hline(12, 18, 4, &white); }, {}},
        {"column reversed and clamped", [] { draw_vline(30, 0, 11, &white); }, {{"line", {11, 5, 11, 15}}}},
        {"column outside", [] { draw_vline(0, 30, 21, &white); }, {}},
        {"rectangle corners swapped", [] { fill_rectangle(25, 20, 0, 0, &white); }, {{"rect", {10, 5, 20, 15}}}},
        {"rectangle missing", [] { fill_rectangle(21, 0, 40, 40, &white); }, {}},
        {"pattern cut on both sides",
         [] { draw_pattern_hline(8, 6, 16, 0xFFFF, &white); },
         {{"pattern", {10, 6, 11, 0xFFFC}}}},
        {"pattern mask moves with the cut", [] { draw_pattern_hline(7, 6, 4, 0x9000, &white); },
         {{"pattern", {10, 6, 1, 0x8000}}}},
        {"pattern longer than its mask", [] { draw_pattern_hline(12, 6, 40, 0x8001, &white); },
         {{"pattern", {12, 6, 9, 0x8001}}}},
        {"pattern right of window", [] { draw_pattern_hline(21, 6, 4, 0xF000, &white); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        c.draw();
        EXPECT_EQ(calls, c.expected);
    }
}

// The choice is made after clipping: -50 to 900 is cut to 0 to 639 and counts as full width, while
// a start at column 1 must stay a rectangle or column 0 would be overwritten.
TEST_F(Draw2d, WholeRowsUseClearRowsOnlyAcrossTheScreenWidth) {
    fill_rectangle(0, 10, 639, 20, &white);
    fill_rectangle(1, 10, 639, 20, &white);
    fill_rectangle(-50, 470, 900, 600, &white);
    EXPECT_EQ(calls, (Calls{{"clear_rows", {10, 20}}, {"rect", {1, 10, 639, 20}}, {"clear_rows", {470, 479}}}));
}

TEST_F(Draw2d, LinesAreClippedInXThenInY) {
    struct Case {
        int x0, y0, x1, y1;
        Calls expected;
    };
    // In the third row, x = 639 is reached at y = -4, and the y step then cuts the line at y = 0,
    // where x is 635. In the fourth, the ends are swapped to start at 90, and row 479 gives 90 +
    // 11 * 10 / 20, truncated to 95. A horizontal line goes out as a run, and a vertical one is
    // ordered from top to bottom.
    const Case cases[] = {
        {-10, -10, 10, 10, {{"line", {0, 0, 10, 10}}}},
        {10, 10, -10, -10, {{"line", {0, 0, 10, 10}}}},
        // Ends handed over with x0 <= x1 whatever the slope.
        {630, 5, 650, -15, {{"line", {630, 5, 635, 0}}}},
        {100, 470, 90, 490, {{"line", {95, 479, 100, 470}}}},
        // Truncation toward zero: y = 0 + 7 * 1 / 3.
        {-1, 0, 2, 7, {{"line", {0, 2, 2, 7}}}},
        {-20, 10, -5, 30, {}},
        {10, -20, 30, -1, {}},
        // Crosses the corner region outside: wholly outside after the x step.
        {-10, 5, 5, -10, {}},
        {5, 7, 9, 7, {{"hline", {5, 9, 7}}}},
        {5, 9, 5, 7, {{"line", {5, 7, 5, 9}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
        calls.clear();
        draw_line(c.x0, c.y0, c.x1, c.y1, &white);
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(Draw2d, SegmentClippingReportsWhichEndMoved) {
    // Each clip function looks at one axis only, so the x rows may use y values far outside rows
    // 30 to 40.
    set_clip_window_2d(10, 20, 30, 40);
    struct Case {
        GfxPoint a, b;
        bool on_x;
        int result;
        GfxPoint a_after, b_after;
    };
    // The result is 0 when nothing remains, with both ends left as they were, 2 when the second
    // end moved, and 1 otherwise, even if the first end moved. From (15,0) to (30,30), x = 20 lies
    // a third of the way along, which gives y = 10. From (0,20) to (10,45), rows 30 and 40 give x
    // = 4 and x = 8.
    const Case cases[] = {
        {{12, 0}, {18, 5}, true, 1, {12, 0}, {18, 5}},
        {{0, 0}, {20, 10}, true, 1, {10, 5}, {20, 10}},
        {{15, 0}, {30, 30}, true, 2, {15, 0}, {20, 10}},
        {{0, 0}, {30, 30}, true, 2, {10, 10}, {20, 20}},
        {{0, 0}, {9, 5}, true, 0, {0, 0}, {9, 5}},
        // An end on the border whose partner lies outside counts as outside.
        {{10, 0}, {5, 5}, true, 0, {10, 0}, {5, 5}},
        {{25, 1}, {20, 9}, true, 0, {25, 1}, {20, 9}},
        {{10, 0}, {10, 5}, true, 1, {10, 0}, {10, 5}},
        {{0, 20}, {10, 45}, false, 2, {4, 30}, {8, 40}},
        {{0, 50}, {4, 41}, false, 0, {0, 50}, {4, 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y);
        // Copies, because the clip functions move the ends in place.
        GfxPoint a = c.a, b = c.b;
        EXPECT_EQ(c.on_x ? clip_segment_x(&a, &b) : clip_segment_y(&a, &b), c.result);
        EXPECT_EQ(a.x, c.a_after.x);
        EXPECT_EQ(a.y, c.a_after.y);
        EXPECT_EQ(b.x, c.b_after.x);
        EXPECT_EQ(b.y, c.b_after.y);
    }
}

TEST_F(Draw2d, PolygonsAreClippedToTheWindowAndBounded) {
    set_clip_window_2d(0, 99, 0, 99);
    // A polygon is handed over as one call or not at all; an empty expected list stands for both
    // clipped away and refused.
    struct Case {
        const char* what;
        std::vector<GfxPoint> points;
        Calls expected;
    };
    // Clipped lists start with the last corner, whose edge comes first.
    const Case cases[] = {
        {"inside", {{10, 10}, {50, 10}, {30, 40}}, {{"polygon", {50, 10, 30, 40, 10, 10}}}},
        {"wholly outside", {{-30, -30}, {-10, -30}, {-20, -5}}, {}},
        {"one corner inside", {{10, 10}, {-10, 10}, {10, -10}},
         {{"polygon", {0, 0, 0, 0, 10, 0, 10, 10, 0, 10}}}},
        // Touching the left side at one corner keeps the corner.
        {"corner on the border", {{5, 0}, {0, 5}, {-5, 0}}, {{"polygon", {0, 5, 0, 0, 5, 0, 0, 5}}}},
        {"covering the window", {{-50, -50}, {150, -50}, {150, 150}, {-50, 150}},
         {{"polygon", {0, 99, 0, 0, 99, 0, 99, 99}}}},
        {"two points", {{10, 10}, {20, 20}}, {}},
        {"eight corners", {{40, 0}, {60, 0}, {99, 40}, {99, 60}, {60, 99}, {40, 99}, {0, 60}, {0, 40}},
         {{"polygon", {0, 60, 0, 40, 40, 0, 60, 0, 99, 40, 99, 60, 60, 99, 40, 99}}}},
        {"nine corners refused",
         {{40, 0}, {60, 0}, {99, 40}, {99, 60}, {60, 99}, {40, 99}, {0, 60}, {0, 40}, {20, 10}},
         {}},
        // A zigzag crossing the side again and again needs more than twelve
        // clipped points: refused, not overrun.
        {"zigzag refused",
         {{-10, 0}, {110, 10}, {-10, 20}, {110, 30}, {-10, 40}, {110, 50}, {-10, 60}, {110, 70}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        // The inside triangle comes out starting at its second corner, as it would after two
        // passes, x then y, that each put the last corner first. A clipped list may repeat a
        // point: with one corner inside, (0,0) appears twice, once as the cut on x and once as the
        // cut on y.
        fill_polygon(static_cast<int>(c.points.size()), c.points.data(), &white);
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(Draw2d, StrokeTextDrawsSegmentsHighBitFirstAndAdvances) {
    // With the default size 5 by 7 and spacing 2, each character advances 7 pixels, so the three
    // start at x = 100, 107 and 114.
    draw_stroke_text(100, 50, "A-1", &white);
    // 'A' = 0x23C7: bits 13, 9, 8, 7, 6, 2, 1, 0 at units of 2 pixels across, 3 down.
    const Calls a = {
        {"line", {104, 53, 104, 56}}, {"line", {100, 53, 100, 56}}, {"hline", {102, 104, 53}},
        {"hline", {100, 102, 53}},    {"line", {104, 50, 104, 53}}, {"line", {100, 50, 100, 53}},
        {"hline", {102, 104, 50}},    {"hline", {100, 102, 50}},
    };
    // The dash is two halves of the middle bar, the right one first because it has the higher bit.
    const Calls minus = {{"hline", {109, 111, 53}}, {"hline", {107, 109, 53}}};
    const Calls one = {{"line", {116, 53, 116, 56}}, {"line", {116, 50, 116, 53}}};
    Calls expected = a;
    expected.insert(expected.end(), minus.begin(), minus.end());
    expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(calls, expected);

    // '.' draws nothing but still advances; lower case uses the capitals.
    calls.clear();
    // Drawn at x = 7, where the letter of ".a" must land after the dot's advance.
    draw_stroke_char(7, 0, 'A', &white);
    const Calls capital = calls;
    calls.clear();
    draw_stroke_text(0, 0, ".a", &white);
    EXPECT_EQ(calls, capital);
    // Guards the comparison above, which two empty lists would also pass.
    EXPECT_EQ(capital.size(), 8u);
}

TEST_F(Draw2d, StrokeSizeScalesTheGrid) {
    // The grid has three columns and three rows of points, so a unit is half the size less one: (9
    // - 1) / 2 = 4 across and (5 - 1) / 2 = 2 down. The middle column is therefore x = 4.
    set_stroke_text_size(9, 5, 1);
    draw_stroke_char(0, 0, '1', &white);  // bits 11 and 4: the middle column
    EXPECT_EQ(calls, (Calls{{"line", {4, 2, 4, 4}}, {"line", {4, 0, 4, 2}}}));
}

TEST_F(Draw2d, DigitGlyphSetFollowsTheScreenWidth) {
    struct Case {
        int width;
        int advance;
        Calls eight;
    };
    // The widths sit on either side of the switch at 512. Both glyphs are centred on the given
    // point: at (10,20) the small one covers columns 9 to 11 and rows 18 to 22, the large one
    // columns 8 to 12 and rows 16 to 24.
    const Case cases[] = {
        {511, 4,
         {{"hline", {9, 11, 18}}, {"pixel", {9, 19}}, {"pixel", {11, 19}}, {"hline", {9, 11, 20}},
          {"pixel", {9, 21}}, {"pixel", {11, 21}}, {"hline", {9, 11, 22}}}},
        {512, 7,
         {{"hline", {8, 12, 16}}, {"line", {8, 17, 8, 19}}, {"line", {12, 17, 12, 19}}, {"hline", {8, 12, 20}},
          {"line", {8, 21, 8, 23}}, {"line", {12, 21, 12, 23}}, {"hline", {8, 12, 24}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        graphics_state.config.width = c.width;
        // The set is chosen here from the width just stored, so a change of width has to be
        // followed by this call.
        select_digit_glyphs();
        EXPECT_EQ(digit_glyph_advance(), c.advance);
        calls.clear();
        draw_digit(10, 20, 8, &white);
        EXPECT_EQ(calls, c.eight);
        calls.clear();
        // Values outside 0 to 9 must draw nothing rather than index past the glyphs.
        draw_digit(10, 20, 10, &white);
        draw_digit(10, 20, -1, &white);
        EXPECT_TRUE(calls.empty());
    }
}

// The disc fills, on every row, exactly the span between the outline's
// outermost pixels on that row, each row once and the middle row last; the
// outline is symmetric in all eight octants.
TEST_F(Draw2d, DiscRowsMatchTheCircleOutline) {
    for (int radius = 0; radius <= 40; ++radius) {
        SCOPED_TRACE(radius);
        // Even at radius 40 the circle stays well inside the 640 by 480 window, so clipping cannot
        // hide an error in the shape.
        const int cx = 300, cy = 200;
        calls.clear();
        draw_circle(cx, cy, radius, &white);
        std::map<int, int> widest;  // row offset -> largest column offset
        std::set<std::pair<int, int>> outline;
        for (const Call& c : calls) {
            ASSERT_EQ(c.op, "pixel");
            const int dx = c.args[0] - cx, dy = c.args[1] - cy;
            outline.insert({dx, dy});
            // A row seen for the first time starts at 0, which is the smallest possible offset, so
            // max needs no special case.
            widest[dy] = std::max(widest[dy], std::abs(dx));
        }
        for (const auto& [dx, dy] : outline) {
            // Mirroring on the diagonal and on both axes generates all eight octants, so these
            // three lookups are enough.
            EXPECT_TRUE(outline.count({dy, dx}) && outline.count({-dx, dy}) && outline.count({dx, -dy}))
                << dx << "," << dy;
            // The bound means within about half a pixel of the true circle, since (r + 0.5)
            // squared is r * r + r + 0.25.
            EXPECT_LE(std::abs(dx * dx + dy * dy - radius * radius), radius) << dx << "," << dy;
        }
        calls.clear();
        fill_circle(cx, cy, radius, &white);
        std::map<int, int> filled;
        for (const Call& c : calls) {
            ASSERT_EQ(c.op, "hline");
            const int dy = c.args[2] - cy;
            EXPECT_EQ(filled.count(dy), 0u) << "row " << dy << " filled twice";
            EXPECT_EQ(c.args[0] - cx, -(c.args[1] - cx));
            filled[dy] = c.args[1] - cx;
        }
        // Comparing the maps checks the set of rows as well as the widths, so a missing or extra
        // row fails too.
        EXPECT_EQ(filled, widest);
        // Fatal on purpose, because back() on an empty list is undefined.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().args, (std::vector<int>{cx - radius, cx + radius, cy}));
    }
}

// Nothing handed to the driver lies outside the window, which a render
// target smaller than the screen narrows further.
TEST_F(Draw2d, NothingReachesTheDriverOutsideWindowAndTarget) {
    sSurface target{};
    target.width = 200;
    target.height = 150;
    graphics_state.driver_kept->render_target = &target;
    set_clip_window_2d(20, 639, 10, 479);
    // The window's left and top combined with the target's last column and row: 200 by 150 ends at
    // 199 and 149, well before 639 and 479.
    const int left = 20, right = 199, top = 10, bottom = 149;
    const auto in_x = [&](int x) { return x >= left && x <= right; };
    const auto in_y = [&](int y) { return y >= top && y <= bottom; };

    // A fixed seed repeats the same rounds on each run, so a reported round number can be
    // replayed.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-400, 800);
    // Each value fits an int, but the difference of two can reach 4000000000, so clipping that
    // computes it in 32 bits would overflow.
    std::uniform_int_distribution<int> huge(-2000000000, 2000000000);
    for (int round = 0; round < 3000; ++round) {
        // Ten and nine share no factor, so the huge values reach each of the nine primitives in
        // turn, not always the same one.
        auto& pick = round % 10 == 0 ? huge : coordinate;
        const int a = pick(random), b = pick(random), c = pick(random), d = pick(random);
        calls.clear();
        switch (round % 9) {
        case 0: plot_pixel(a, b, &white); break;
        case 1: draw_hline(a, b, c, &white); break;
        case 2: draw_vline(a, b, c, &white); break;
        case 3: draw_line(a, b, c, d, &white); break;
        case 4: fill_rectangle(a, b, c, d, &white); break;
        // Lengths run from 0 to 31, which covers empty patterns and ones longer than the 16-bit
        // mask.
        case 5: draw_pattern_hline(a, b, c & 31, d, &white); break;
        case 6: {
            const GfxPoint points[] = {{a, b}, {c, d}, {pick(random), pick(random)}, {pick(random), pick(random)}};
            fill_polygon(4, points, &white);
            break;
        }
        // The remainder keeps the centre between -299 and 299 and the mask keeps the radius
        // between 0 and 127, even for negative picks. The circles thus stay small enough to walk
        // pixel by pixel while still crossing the borders.
        case 7: draw_circle(a % 300, b % 300, c & 127, &white); break;
        case 8: fill_circle(a % 300, b % 300, c & 127, &white); break;
        }
        for (const Call& call : calls) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " " << call.op);
            const std::vector<int>& v = call.args;
            if (call.op == "pixel") {
                EXPECT_TRUE(in_x(v[0]) && in_y(v[1]));
            } else if (call.op == "hline") {
                EXPECT_TRUE(v[0] <= v[1] && in_x(v[0]) && in_x(v[1]) && in_y(v[2]));
            } else if (call.op == "line" || call.op == "rect") {
                // Only x is ordered for both operations; a line may rise or fall, so its rows are
                // checked for range alone.
                EXPECT_TRUE(v[0] <= v[2] && in_x(v[0]) && in_x(v[2]) && in_y(v[1]) && in_y(v[3]));
            } else if (call.op == "pattern") {
                // The third argument is a length, so the last column drawn is the start plus the
                // length less one.
                EXPECT_TRUE(in_x(v[0]) && in_x(v[0] + v[2] - 1) && in_y(v[1]) && v[2] <= 16);
            } else if (call.op == "polygon") {
                for (size_t i = 0; i < v.size(); i += 2) EXPECT_TRUE(in_x(v[i]) && in_y(v[i + 1]));
            } else {
                // The window starts at column 20 and the target is narrower than the screen, so
                // clearing whole rows would be wrong in any round.
                ADD_FAILURE() << "rows cleared beyond the target's width";
            }
        }
    }
}

}  // namespace
