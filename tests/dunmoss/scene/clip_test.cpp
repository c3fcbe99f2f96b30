/*
 * Checks edge and line clipping against the near and far planes and the window's sides, comparing
 * results with the projection formula and with linear interpolation between the original ends.
 * Points are given in view units and projected, then a clip call may move the caller's point
 * pointers on to new pooled points where an end is cut off. The tables therefore expect both a
 * returned code and which pointers moved. The projection, frame counter and pools are shared
 * state: the projection has to be set before any point is built, and the pools are reset before
 * each clipped case.
 */
#include "dunmoss/scene/clip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dunmoss/scene/projection.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "support/graphics.h"

namespace {

// A 640 x 480 window at zoom 1: screen x = 1024 x / z + 1282 and screen
// y = 962 - 1024 y / z quarter pixels for a point (x, y, z) in view units.
constexpr int32_t NEAR_Z = 100;   // view units
constexpr int32_t FAR_Z = 10000;  // view units
constexpr int32_t NEAR_SCALED = NEAR_Z << 12;
// The far limit is passed with 8 fewer fraction bits than the near one: 10000 << 12 is 40960000,
// and >> 8 leaves 160000. Giving both limits the same scale would move one plane by a factor of
// 256.
constexpr int32_t FAR_SCALED = (FAR_Z << 12) >> 8;
constexpr int32_t LEFT = 0;
// Limits are inclusive quarter pixels, so the right one is the last quarter of pixel 639: 4 * 639
// + 3 = 2559. The bottom one is 1919 in the same way.
constexpr int32_t RIGHT = 4 * 639 + 3;
constexpr int32_t TOP = 0;
constexpr int32_t BOTTOM = 4 * 479 + 3;
constexpr uint32_t FRAME = 7;

struct At {
    int32_t x, y, z;
};

// A point at (x, y, z) view units, projected as the view projects it.
ViewPoint point_at(At at) {
    ViewPoint p{};
    p.local = {at.x, at.y, at.z};
    p.colour = {0, 0, 0, 255};
    // Stamped one frame back, so that a stamp equal to FRAME on a clipped point shows that the
    // clipper set it and did not just copy it from an end.
    p.stamp = static_cast<int32_t>(FRAME) - 1;
    project_view_point(&p);
    return p;
}

// The clipper reads global projection, depth limits and frame counter, so each test starts from
// the same values. The points and the colours come from separate pools, and each needs its own
// reset.
class Clipper : public ::testing::Test {
protected:
    void SetUp() override {
        test_graphics::reset_3d();
        test_graphics::project_640x480();
        set_projection_depth_limits(NEAR_SCALED, FAR_SCALED);
        graphics_state.frame_counter = FRAME;
        reset_clip_pools();
        reset_clip_colour_pool();
    }
};

// Where the dividing projection puts a view position.
void expect_projected(const ViewPoint& p) {
    // The divisor is held at 1 or more, so a tiny z cannot divide by zero. With z = 100 it is
    // 409600 / 1024 = 400, so x = 200 lands at 819200 / 400 + 1282 = 3330. Dividing z first
    // matters, because the truncation has to match the clipper's exactly.
    const int32_t k = std::max(p.view.z / view_projection.zoom1024, 1);
    EXPECT_EQ(p.screen_x, p.view.x / k + view_projection.centre_qx);
    EXPECT_EQ(p.screen_y, view_projection.centre_qy - p.view.y / k);
    EXPECT_EQ(p.depth, p.view.z >> 12);
}

// Tells which of the caller's two pointers must point to a new point after the call. A single
// depth plane can cut off just one end, so "both" occurs in the side cases alone.
enum class Replaced { none, p, q, both };

// ---- near and far ----------------------------------------------------------

struct DepthCase {
    std::string name;
    At p, q;
    // 0 when the edge adds nothing, 1 when it adds its start (kept or replaced), 2 when it also
    // adds a new end. An end that is kept is not counted, which is why an edge wholly inside gives
    // 1.
    int result;
    Replaced replaced;
    uint8_t new_code;  // of the new point
};

// The pair's u follows z along the edge, so a new point on the plane must
// carry u = plane z * 256 whatever fraction of the edge it cut off.
TexturePair pair_for(const ViewPoint& point) { return {(point.view.z >> 12) * 256, 7}; }

// Runs one case through the textured and the plain clipper, which must agree on the code and on
// which pointer moves. The pointers are set up afresh in each pass because the call changes them,
// while a and b stay at hand as the original ends.
void run_depth_case(const DepthCase& c, bool far) {
    SCOPED_TRACE(c.name + (far ? " (far)" : " (near)"));
    const int32_t plane_z = far ? FAR_Z : NEAR_Z;
    for (bool textured : {true, false}) {
        reset_clip_pools();
        ViewPoint a = point_at(c.p);
        ViewPoint b = point_at(c.q);
        TexturePair pair_a = pair_for(a);
        TexturePair pair_b = pair_for(b);
        ViewPoint* p = &a;
        ViewPoint* q = &b;
        TexturePair* pp = &pair_a;
        TexturePair* pq = &pair_b;
        int result = 0;
        if (textured) {
            result = far ? clip_edge_far(p, q, pp, pq) : clip_edge_near(p, q, pp, pq);
        } else {
            result = far ? clip_edge_far_plain(p, q) : clip_edge_near_plain(p, q);
        }
        EXPECT_EQ(result, c.result);
        const bool p_new = c.replaced == Replaced::p;
        const bool q_new = c.replaced == Replaced::q;
        EXPECT_EQ(p != &a, p_new);
        EXPECT_EQ(q != &b, q_new);
        if (!p_new && !q_new) continue;
        const ViewPoint& n = p_new ? *p : *q;
        const ViewPoint& replaced = p_new ? a : b;
        EXPECT_EQ(n.view.z, plane_z << 12);
        EXPECT_EQ(n.stamp, static_cast<int32_t>(FRAME));
        EXPECT_EQ(n.clip_code, c.new_code);
        // The shift is carried over from the end that was cut off, not from the one that stays.
        EXPECT_EQ(n.shift, replaced.shift);
        expect_projected(n);
        if (textured) {
            const TexturePair& pair = p_new ? *pp : *pq;
            // u rises by 256 per view unit of z, so the tolerance of 64 allows an error of a
            // quarter unit in depth.
            EXPECT_NEAR(pair.u, plane_z * 256, 64);
            EXPECT_EQ(pair.v, 7);
        }
        // The new point lies on the edge: its x follows z as the ends' do.
        const double f = static_cast<double>(plane_z - c.p.z) / (c.q.z - c.p.z);
        // In "uneven crossing" z runs from 40 to 200, so the plane at 100 gives f = 60 / 160 =
        // 0.375 and x = 30 - 0.375 * 80 = 0.
        EXPECT_NEAR(n.view.x / 4096.0, c.p.x + f * (c.q.x - c.p.x), 1.0);
    }
}

// The plane itself counts as visible for a start point but creates no new point: an edge that
// starts on it and goes behind gives 1, and one that only arrives at it gives 0. The last two
// cases show that a new point gets its own window code, since depth clipping can leave it outside
// the sides.
TEST_F(Clipper, NearEdges) {
    const std::vector<DepthCase> cases = {
        {"entering from behind", {0, 0, 50}, {0, 0, 150}, 1, Replaced::p, 0},
        {"leaving to behind", {0, 0, 150}, {0, 0, 50}, 2, Replaced::q, 0},
        {"uneven crossing", {30, -20, 40}, {-50, 10, 200}, 1, Replaced::p, 0},
        {"both behind", {0, 0, 50}, {10, 0, 80}, 0, Replaced::none, 0},
        {"both in front", {0, 0, 150}, {10, 0, 180}, 1, Replaced::none, 0},
        // A corner on the plane is the last visible point of its edge.
        {"start on the plane, end behind", {0, 0, 100}, {0, 0, 50}, 1, Replaced::none, 0},
        {"start behind, end on the plane", {0, 0, 50}, {0, 0, 100}, 0, Replaced::none, 0},
        // The crossing at x = 200, z = 100 projects right of the window.
        {"new point outside the window", {300, 0, 50}, {100, 0, 150}, 1, Replaced::p, CLIP_X},
        {"new point above the window", {0, 300, 50}, {0, 100, 150}, 1, Replaced::p, CLIP_Y},
    };
    for (const DepthCase& c : cases) run_depth_case(c, false);
}

// The same rules mirrored at z = 10000. "Leaving to beyond" cuts at f = 5000 / 12000, so its new x
// is 100 - 400 * 0.4167, about -67.
TEST_F(Clipper, FarEdges) {
    const std::vector<DepthCase> cases = {
        {"entering from beyond", {0, 0, 20000}, {0, 0, 5000}, 1, Replaced::p, 0},
        {"leaving to beyond", {100, 50, 5000}, {-300, 20, 17000}, 2, Replaced::q, 0},
        {"both beyond", {0, 0, 12000}, {10, 0, 20000}, 0, Replaced::none, 0},
        {"both before", {0, 0, 5000}, {10, 0, 6000}, 1, Replaced::none, 0},
        {"start on the plane, end beyond", {0, 0, 10000}, {0, 0, 15000}, 1, Replaced::none, 0},
    };
    for (const DepthCase& c : cases) run_depth_case(c, true);
}

// ---- sides -----------------------------------------------------------------

struct SideCase {
    std::string name;
    bool x_axis;
    At p, q;
    int result;
    Replaced replaced;
    int32_t p_screen_override = -1;  // puts P's clipped coordinate exactly here
    int32_t q_screen_override = -1;
};

// Shared by the view space and screen space tests, so both kinds of side clipper are held to the
// same codes and replacements.
const std::vector<SideCase>& side_cases() {
    static const std::vector<SideCase> cases = {
        {"inside", true, {-500, 0, 1000}, {500, 0, 1000}, 1, Replaced::none},
        {"wholly left", true, {-2000, 0, 1000}, {-1500, 100, 1000}, 0, Replaced::none},
        {"wholly right", true, {2000, 0, 1000}, {1500, 100, 1000}, 0, Replaced::none},
        {"entering from the left", true, {-2000, 300, 1000}, {0, 0, 1000}, 1, Replaced::p},
        {"leaving to the right", true, {0, 0, 1000}, {2000, -300, 1000}, 2, Replaced::q},
        {"left to right", true, {-2000, 0, 1000}, {2000, 200, 1000}, 2, Replaced::both},
        {"right to left", true, {2000, 0, 1500}, {-2000, 200, 1000}, 2, Replaced::both},
        {"start on the right edge, end outside",
         true,
         {1200, 0, 1000},
         {2000, 0, 1000},
         1,
         Replaced::none,
         RIGHT},
        {"start outside, end on the right edge",
         true,
         {2000, 0, 1000},
         {1200, 0, 1000},
         0,
         Replaced::none,
         -1,
         RIGHT},
        {"start on the left edge, end outside",
         true,
         {-1200, 0, 1000},
         {-2000, 0, 1000},
         1,
         Replaced::none,
         LEFT},
        {"entering from above", false, {100, 2000, 1000}, {0, 0, 1000}, 1, Replaced::p},
        {"leaving below", false, {0, 0, 1000}, {-100, -2000, 1000}, 2, Replaced::q},
        {"top to bottom", false, {0, 2000, 1000}, {300, -2000, 1000}, 2, Replaced::both},
        {"wholly below", false, {0, -2000, 1000}, {300, -1500, 1000}, 0, Replaced::none},
    };
    return cases;
}

struct SideSetUp {
    ViewPoint a, b;
    TexturePair pair_a, pair_b;
};

// u follows view x and v view y, 16 per view unit.
SideSetUp side_points(const SideCase& c) {
    SideSetUp s{point_at(c.p), point_at(c.q), {}, {}};
    int32_t ViewPoint::*screen = c.x_axis ? &ViewPoint::screen_x : &ViewPoint::screen_y;
    // The test is >= 0 because LEFT is 0 and must work as an override. An override is needed to
    // hit an edge exactly: x = 1200 at z = 1000 projects to 2510, not 2559. The view position is
    // left alone, so these cases also require the screen coordinate to decide what is inside.
    if (c.p_screen_override >= 0) s.a.*screen = c.p_screen_override;
    if (c.q_screen_override >= 0) s.b.*screen = c.q_screen_override;
    s.pair_a = {c.p.x * 16, c.p.y * 16};
    s.pair_b = {c.q.x * 16, c.q.y * 16};
    // The ends differ in every component, so a colour taken from the wrong end or left unblended
    // shows up.
    s.a.colour = {0, 0, 0, 10};
    s.b.colour = {200, 100, 40, 20};
    return s;
}

// The edge that the new point's clipped coordinate lies on.
int32_t expected_edge(const SideCase& c, const ViewPoint& replaced) {
    // Valid only for an end that was cut off: a coordinate inside the window would fall through to
    // RIGHT or BOTTOM. For x = -2000 at z = 1000 the screen x is -766, which selects LEFT.
    const int32_t v = c.x_axis ? replaced.screen_x : replaced.screen_y;
    if (c.x_axis) return v < LEFT ? LEFT : RIGHT;
    return v < TOP ? TOP : BOTTOM;
}

// These clippers cut in view space and then give the new point its screen position, so both are
// checked: the view position against the side plane and the screen coordinate against the edge.
TEST_F(Clipper, SideEdgesInViewSpace) {
    for (const SideCase& c : side_cases()) {
        SCOPED_TRACE(c.name);
        reset_clip_pools();
        SideSetUp s = side_points(c);
        ViewPoint* p = &s.a;
        ViewPoint* q = &s.b;
        TexturePair* pp = &s.pair_a;
        TexturePair* pq = &s.pair_b;
        const int result =
            c.x_axis ? clip_view_edge_x(p, q, pp, pq) : clip_view_edge_y(p, q, pp, pq);
        EXPECT_EQ(result, c.result);
        const bool p_new = c.replaced == Replaced::p || c.replaced == Replaced::both;
        const bool q_new = c.replaced == Replaced::q || c.replaced == Replaced::both;
        EXPECT_EQ(p != &s.a, p_new);
        EXPECT_EQ(q != &s.b, q_new);
        // Pairs each pointer, as the call left it, with the end it started from. Pointers that did
        // not move have nothing new to check.
        for (auto [n, pair, replaced] : {std::tuple{p, pp, &s.a}, std::tuple{q, pq, &s.b}}) {
            if (n == replaced) continue;
            const int32_t edge = expected_edge(c, *replaced);
            const int64_t side = c.x_axis ? side_value_x(n->view.x >> 12, n->view.z >> 12)
                                          : side_value_y(n->view.y >> 12, n->view.z >> 12);
            // On the plane, to within a view unit.
            EXPECT_LE(std::llabs(side), 4096 * 2);
            EXPECT_EQ(c.x_axis ? n->screen_x : n->screen_y, edge);
            // Only the bit of the axis just clipped must be clear. The other axis may still be
            // outside and is clipped by its own call.
            EXPECT_EQ(n->clip_code & (c.x_axis ? CLIP_X : CLIP_Y), 0);
            EXPECT_EQ(n->stamp, static_cast<int32_t>(FRAME));
            // The pair and the colour follow the position along the edge.
            EXPECT_NEAR(pair->u, n->view.x / 4096.0 * 16, 40);
            EXPECT_NEAR(pair->v, n->view.y / 4096.0 * 16, 40);
            // The fraction is measured in view space from the end that was cut off. It differs
            // from the screen fraction when the depths differ: for "right to left", with z from
            // 1500 to 1000, it is about 0.038 here and 0.026 on screen.
            const double f = c.x_axis ? (n->view.x / 4096.0 - replaced->view.x / 4096.0) /
                                            ((replaced == &s.a ? s.b : s.a).view.x / 4096.0 -
                                             replaced->view.x / 4096.0)
                                      : (n->view.y / 4096.0 - replaced->view.y / 4096.0) /
                                            ((replaced == &s.a ? s.b : s.a).view.y / 4096.0 -
                                             replaced->view.y / 4096.0);
            const double blue_from = replaced->colour.blue;
            const double blue_to = (replaced == &s.a ? s.b : s.a).colour.blue;
            EXPECT_NEAR(n->colour.blue, blue_from + f * (blue_to - blue_from), 2.0);
            EXPECT_EQ(n->colour.alpha, replaced->colour.alpha);
        }
    }
}

// These clippers interpolate along the projected line, and the coloured ones take colours through
// separate pointers, with new colours from their own pool. Both pools are therefore reset for each
// pass.
TEST_F(Clipper, SideEdgesInScreenSpace) {
    for (const SideCase& c : side_cases()) {
        for (bool coloured : {false, true}) {
            SCOPED_TRACE(c.name + (coloured ? " (coloured)" : " (plain)"));
            reset_clip_pools();
            reset_clip_colour_pool();
            SideSetUp s = side_points(c);
            ViewPoint* p = &s.a;
            ViewPoint* q = &s.b;
            sColour colour_a = s.a.colour;
            sColour colour_b = s.b.colour;
            sColour* cp = &colour_a;
            sColour* cq = &colour_b;
            int result = 0;
            if (coloured) {
                result = c.x_axis ? clip_edge_x_coloured(p, q, cp, cq)
                                  : clip_edge_y_coloured(p, q, cp, cq);
            } else {
                result = c.x_axis ? clip_edge_x_plain(p, q) : clip_edge_y_plain(p, q);
            }
            EXPECT_EQ(result, c.result);
            const bool p_new = c.replaced == Replaced::p || c.replaced == Replaced::both;
            const bool q_new = c.replaced == Replaced::q || c.replaced == Replaced::both;
            EXPECT_EQ(p != &s.a, p_new);
            EXPECT_EQ(q != &s.b, q_new);
            for (auto [n, colour, replaced] : {std::tuple{p, cp, &s.a}, std::tuple{q, cq, &s.b}}) {
                if (n == replaced) continue;
                // The other end is the original one even when both were cut off, so the two new
                // points are each measured along the full edge and the second does not build on
                // the first.
                const ViewPoint& other = replaced == &s.a ? s.b : s.a;
                const int32_t edge = expected_edge(c, *replaced);
                // On the window edge and on the screen line between the ends.
                const double along_e = c.x_axis ? replaced->screen_x : replaced->screen_y;
                const double along_f = c.x_axis ? other.screen_x : other.screen_y;
                const double f = (edge - along_e) / (along_f - along_e);
                const double across_e = c.x_axis ? replaced->screen_y : replaced->screen_x;
                const double across_f = c.x_axis ? other.screen_y : other.screen_x;
                EXPECT_EQ(c.x_axis ? n->screen_x : n->screen_y, edge);
                EXPECT_NEAR(c.x_axis ? n->screen_y : n->screen_x,
                            across_e + f * (across_f - across_e), 1.0);
                // Depth is linear on screen here. "Right to left" has f = 88 / 3413, about 0.026,
                // so depth goes from 1500 to about 1487, where a cut in view space would give
                // about 1481.
                EXPECT_NEAR(n->depth, replaced->depth + f * (other.depth - replaced->depth), 1.0);
                EXPECT_EQ(n->clip_code & (c.x_axis ? CLIP_X : CLIP_Y), 0);
                if (coloured) {
                    const sColour& ce = replaced == &s.a ? colour_a : colour_b;
                    const sColour& cf = replaced == &s.a ? colour_b : colour_a;
                    EXPECT_NEAR(colour->blue, ce.blue + f * (cf.blue - ce.blue), 1.0);
                    EXPECT_NEAR(colour->green, ce.green + f * (cf.green - ce.green), 1.0);
                    EXPECT_NEAR(colour->red, ce.red + f * (cf.red - ce.red), 1.0);
                    EXPECT_EQ(colour->alpha, ce.alpha);
                }
            }
        }
    }
}

// Every pool refuses new points once full instead of writing past its end,
// and the drawer learns of it.
TEST_F(Clipper, FullPoolsDropEdges) {
    ViewPoint a = point_at({-2000, 0, 1000});
    ViewPoint b = point_at({2000, 0, 1000});
    TexturePair pair_a{0, 0};
    TexturePair pair_b{0, 0};
    int made = 0;
    // Each edge crosses both sides and takes two points, so this many edges ask for twice what the
    // pool holds. The pointers restart at the original ends each time, which keeps the demand at
    // two per call.
    for (int i = 0; i < CLIP_POOL_SIZE; ++i) {
        ViewPoint* p = &a;
        ViewPoint* q = &b;
        TexturePair* pp = &pair_a;
        TexturePair* pq = &pair_b;
        if (clip_view_edge_x(p, q, pp, pq) == CLIP_EDGE_BOTH) made += 2;
    }
    // The first half of the calls must succeed and the rest must return something other than
    // CLIP_EDGE_BOTH. The equality needs an even pool size, since points are counted in twos.
    EXPECT_EQ(made, CLIP_POOL_SIZE);
    EXPECT_TRUE(clip_pools_exhausted());

    // The colour pool has its own user and its own reset.
    sColour ca{}, cb{};
    int coloured = 0;
    // Runs one edge more than the colour pool can serve. Resetting the point pools in every pass
    // leaves colours as the only thing that can run out, and the flag checked afterwards comes
    // from the last pass because that reset clears it.
    for (int i = 0; i <= CLIP_POOL_SIZE / 2; ++i) {
        reset_clip_pools();
        ViewPoint* p = &a;
        ViewPoint* q = &b;
        sColour* cp = &ca;
        sColour* cq = &cb;
        if (clip_edge_x_coloured(p, q, cp, cq) == CLIP_EDGE_BOTH) coloured += 2;
    }
    EXPECT_EQ(coloured, CLIP_POOL_SIZE);
    EXPECT_TRUE(clip_pools_exhausted());
    // Colours are still used up at this point. The plain clipper takes none, so it must work again
    // once the points are back.
    reset_clip_pools();
    EXPECT_FALSE(clip_pools_exhausted());
    ViewPoint* p = &a;
    ViewPoint* q = &b;
    EXPECT_EQ(clip_edge_x_plain(p, q), CLIP_EDGE_BOTH);
}

// ---- lines -----------------------------------------------------------------

struct LineCase {
    std::string name;
    At a, b;
    // The number of ends left to draw. Unlike the edge codes, a line wholly inside gives 2, and 1
    // means that a single point survives.
    int result;
    // Screen x, y and depth of the kept ends (first, then second).
    std::vector<int32_t> first;
    // Left empty when that end is not kept, which skips the comparison.
    std::vector<int32_t> second;
    int32_t a_screen_x = -1;  // puts the first end's screen x exactly here
};

// Lines are cut by depth and by the sides in one call, and the ends are changed in place. A line
// that touches a limit with one end and leaves the view from there shrinks to that point, unless
// the point is itself outside the window: x = 200 at z = 100 projects to 3330, so nothing is kept.
TEST_F(Clipper, Lines) {
    const std::vector<LineCase> cases = {
        {"inside", {0, 0, 1000}, {500, 500, 1000}, 2, {1282, 962, 1000}, {1794, 450, 1000}},
        {"both behind", {0, 0, 50}, {10, 0, 80}, 0, {}, {}},
        {"crossing the near plane",
         {0, 0, 50},
         {0, 0, 150},
         2,
         {1282, 962, NEAR_Z},
         {1282, 962, 150}},
        {"nearer end on the near plane, other behind",
         {50, 0, 100},
         {0, 0, 50},
         1,
         {1794, 962, NEAR_Z},
         {}},
        {"on the near plane but outside the window", {200, 0, 100}, {0, 0, 50}, 0, {}, {}},
        {"both beyond far", {0, 0, 12000}, {0, 0, 20000}, 0, {}, {}},
        {"crossing the far plane",
         {0, 0, 5000},
         {0, 0, 20000},
         2,
         {1282, 962, 5000},
         {1282, 962, FAR_Z}},
        {"both left", {-2000, 0, 1000}, {-1500, 0, 1000}, 0, {}, {}},
        {"one end on the left edge, other left",
         {-1200, 0, 1000},
         {-2000, 0, 1000},
         1,
         {LEFT, 962, 1000},
         {},
         LEFT},
        // (2559 - 3330) * (962 + 62) / (1282 - 3330) = 385.5 rounds to 386.
        {"leaving right",
         {0, 0, 1000},
         {2000, 1000, 1000},
         2,
         {1282, 962, 1000},
         {RIGHT, -62 + 386, 1000}},
        {"leaving through the top",
         {0, 0, 1000},
         {0, 2000, 1000},
         2,
         {1282, 962, 1000},
         {1282, TOP, 1000}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewPoint a = point_at(c.a);
        ViewPoint b = point_at(c.b);
        // Moves just the screen coordinate: x = -1200 at z = 1000 projects to 54, and the case
        // needs exactly LEFT.
        if (c.a_screen_x >= 0) a.screen_x = c.a_screen_x;
        EXPECT_EQ(clip_view_line(a, b), c.result);
        if (!c.first.empty()) {
            EXPECT_EQ((std::vector<int32_t>{a.screen_x, a.screen_y, a.depth}), c.first);
        }
        if (!c.second.empty()) {
            EXPECT_EQ((std::vector<int32_t>{b.screen_x, b.screen_y, b.depth}), c.second);
        }
    }
}

}  // namespace
