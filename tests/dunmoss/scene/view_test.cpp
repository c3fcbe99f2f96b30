/*
 * Checks how view elements are made, sorted into depth buckets, scaled, split, relit and removed,
 * and how the pools behind them hand out and take back records. A typical test builds a shape in
 * memory, turns it into an element through one of the new_ functions, then reads the element's
 * fields, the bucket rings in view_state or the pool counts. That state is global, so the fixture
 * clears and sets it up again around its tests. Pool checks compare against counts taken inside
 * the test, because blocks may already exist. The death tests do without the fixture: the failing
 * call ends a child process instead.
 */
#include "dunmoss/scene/view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"

namespace {

// A view shape made in code: polygons given as lists of point indices.
struct TestShape {
    std::vector<Vector> points;
    std::vector<std::vector<int32_t>> indices;
    std::vector<ShapePolygon> polygons;
    std::vector<ShapePolygon*> table;
    ViewShape shape{};

    // Faces list their corners as indices into shape_points. Bad indices and empty faces are
    // passed on unchecked, which the refusal tests rely on.
    TestShape(std::vector<Vector> shape_points, std::vector<std::vector<int32_t>> faces,
              std::vector<Vector> normals = {}, int32_t shift = 0)
        : points(std::move(shape_points)), indices(std::move(faces)) {
        // Sized before the loop because table keeps the address of each polygon; growing the
        // vector later could move them and leave those pointers dangling.
        polygons.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            ShapePolygon& p = polygons[i];
            p.colour = &system_palette.entries[100];
            p.point_count = static_cast<int32_t>(indices[i].size());
            p.point_indices = indices[i].data();
            // A face without a given normal gets one along +z. Normals here have length 4096, so
            // {0, 0, 4096} is a unit vector.
            p.normal = i < normals.size() ? normals[i] : Vector{0, 0, 4096};
            table.push_back(&p);
        }
        shape.point_count = static_cast<int32_t>(points.size());
        shape.points = points.data();
        shape.polygon_count = static_cast<int32_t>(polygons.size());
        shape.polygons = table.data();
        shape.shift = shift;
        // A fixed value that is not worked out from the points. Tests that check a radius either
        // set their own or count on this 100.
        shape.radius = 100;
    }
};

// Two triangles of a square sharing points 0 and 2.
TestShape square() {
    return TestShape({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, {{0, 1, 2}, {0, 2, 3}});
}

// Growing a pool adds the same number to records and free, so this difference changes only when
// records are taken or returned.
int32_t in_use(const ViewPoolCount& count) { return count.records - count.free; }

// Walks next until it is back at the head, so the elements must form a closed ring. An empty
// bucket is a null head and gives an empty list.
std::vector<ViewElement*> ring(ViewElement* head) {
    std::vector<ViewElement*> out;
    if (head == nullptr) return out;
    ViewElement* e = head;
    do {
        out.push_back(e);
        e = e->next;
    } while (e != head);
    return out;
}

// Gives custom elements a draw function to hold. The tests look at placement and bookkeeping and
// do not use what it returns.
int draw_nothing(ViewElement*, int32_t, int32_t) { return 1; }

// Gives each test an empty view with the viewer at the origin, so an element's depth depends on
// its own centre alone. The shading words start at zero; flags found on a new element then come
// from the test itself or from the function that made it.
class ViewElements : public ::testing::Test {
protected:
    void SetUp() override {
        setup_trig_tables();
        matrix_stack_reset();
        clear_view();
        init_view();
        view_state.viewer_position = {0, 0, 0};
        graphics_state.capability_flags = GFX_CAP_COLOURED_LIGHTING;
        graphics_state.shading_shape = 0;
        graphics_state.shading_other = 0;
        graphics_state.shading_flagged = 0;
    }
    void TearDown() override { clear_view(); }
};

// Buckets start at 1 and are 1024 units deep at the default range: 1023 gives 1, 1024 gives 2, and
// 5000 gives 5000 / 1024 + 1 = 5. Very distant elements stop at 1024. The sort radius pushes a
// shape away, (1000 + 1024) / 1024 + 1 = 2, but pulls a custom element nearer, (3000 - 1024) /
// 1024 + 1 = 2, with 1 as the lowest result.
TEST_F(ViewElements, BucketNumbers) {
    struct Case {
        int32_t kind;
        Vector position;
        Vector offset;
        int32_t shift;
        int32_t sort_radius;
        int32_t range;
        int32_t bucket;
    };
    const std::vector<Case> cases = {
        {E_SHAPE, {0, 0, 0}, {}, 0, 0, VIEW_DEFAULT_RANGE, 1},
        {E_SHAPE, {1023, 0, 0}, {}, 0, 0, VIEW_DEFAULT_RANGE, 1},
        {E_SHAPE, {1024, 0, 0}, {}, 0, 0, VIEW_DEFAULT_RANGE, 2},
        {E_SHAPE, {0, 0, -5000}, {}, 0, 0, VIEW_DEFAULT_RANGE, 5},
        // Approximate length 4000 + 3000 / 4.
        {E_SHAPE, {3000, -4000, 0}, {}, 0, 0, VIEW_DEFAULT_RANGE, 5},
        {E_SHAPE, {1023 << 10, 0, 0}, {}, 0, 0, VIEW_DEFAULT_RANGE, 1024},
        {E_SHAPE, {2000000000, 0, 2000000000}, {}, 0, 0, VIEW_DEFAULT_RANGE, 1024},
        {E_SHAPE, {1000, 0, 0}, {}, 0, 1024, VIEW_DEFAULT_RANGE, 2},
        // A custom element's sort radius brings it nearer.
        {E_CUSTOM, {3000, 0, 0}, {}, 0, 1024, VIEW_DEFAULT_RANGE, 2},
        {E_CUSTOM, {1000, 0, 0}, {}, 0, 5000, VIEW_DEFAULT_RANGE, 1},
        // The centre is position + (offset << shift).
        {E_SHAPE, {0, 0, 0}, {100, 0, 0}, 4, 0, VIEW_DEFAULT_RANGE, 2},
        {E_SHAPE, {8192, 0, 0}, {}, 0, 0, 8192000, 2},
    };
    for (const Case& c : cases) {
        // Set again for each case because the last one uses a wider range, which makes the buckets
        // deeper: 8192 falls in bucket 2 there, where steps of 1024 would give 9.
        set_view_range(c.range);
        // A local element that is not linked into a ring; only the fields that decide the number
        // are filled in.
        ViewElement e{};
        e.kind = c.kind;
        e.position = c.position;
        e.offset = c.offset;
        e.shift = c.shift;
        e.sort_radius = c.sort_radius;
        EXPECT_EQ(element_bucket_number(&e), c.bucket)
            << "kind " << c.kind << " at " << c.position.x << "," << c.position.y << ","
            << c.position.z << " sort radius " << c.sort_radius;
    }
}

// Within a bucket the ring runs from the smallest key to the largest, and equal keys keep the
// order in which they were made.
TEST_F(ViewElements, BucketRingOrderAndRemoval) {
    // Keys (|dx| + |dy| + |dz|) of 100, 50 and 100, all in bucket 1.
    ViewElement* a = new_custom_element(draw_nothing, {100, 0, 0}, nullptr, 10, 1, 0);
    ViewElement* b = new_custom_element(draw_nothing, {0, 50, 0}, nullptr, 10, 2, 0);
    ViewElement* c = new_custom_element(draw_nothing, {0, 0, -100}, nullptr, 10, 3, 0);
    ASSERT_EQ(a->bucket, 1);
    // b was made second but has the smaller key, so it became the head. c ties with a at 100 and
    // goes behind it.
    EXPECT_EQ(ring(view_state.buckets[1]), (std::vector<ViewElement*>{b, a, c}));

    // The removals cover the three positions that matter: the head, where the bucket must move on
    // to a, then the tail, then the only element, which must leave the bucket null.
    remove_view_element(b);
    EXPECT_EQ(ring(view_state.buckets[1]), (std::vector<ViewElement*>{a, c}));
    remove_view_element(c);
    EXPECT_EQ(ring(view_state.buckets[1]), (std::vector<ViewElement*>{a}));
    remove_view_element(a);
    EXPECT_EQ(view_state.buckets[1], nullptr);
}

// The reach follows how far an element extends around its position, not where it stands: the shape
// at (7, 7, 7) adds nothing for those sevens.
TEST_F(ViewElements, ReachCountsOffsetAndRadius) {
    // The pending flags apply to one element only. The shape made next is counted without the flag
    // being reset here, so the custom element must have used it up.
    view_state.next_element_flags = ELEMENT_NO_REACH;
    new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 90000, 0, 0);
    EXPECT_EQ(view_state.reach, 0);
    TestShape shape = square();
    shape.shape.radius = 50;
    shape.shape.shift = 2;
    new_shape_instance(&shape.shape, {7, 7, 7}, nullptr, 0, 0);
    EXPECT_EQ(view_state.reach, 200);  // radius 50 << 2, offset 0
}

TEST_F(ViewElements, ElementPoolGrowsInBlocksAndReusesRecords) {
    const ViewPoolCount before = view_pool_counts().elements;
    std::vector<ViewElement*> made;
    // Uses up the free records, then one whole block, then one record more. That last record
    // forces a second new block, hence the growth by exactly two.
    for (int i = 0; i < before.free + VIEW_POOL_BLOCK + 1; ++i) {
        made.push_back(new_custom_element(draw_nothing, {i, 0, 0}, nullptr, 1, i, 0));
    }
    const ViewPoolCount grown = view_pool_counts().elements;
    EXPECT_EQ(grown.blocks, before.blocks + 2);
    EXPECT_EQ(grown.records, before.records + 2 * VIEW_POOL_BLOCK);

    // Comes from the first of the two new blocks, while the second still has free records. Getting
    // the same address back shows that a returned record is reused ahead of untouched ones.
    ViewElement* gone = made[made.size() - 3];
    EXPECT_EQ(remove_view_element(gone), 1);
    EXPECT_EQ(gone->kind, 0);
    EXPECT_EQ(new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 1, 0, 0), gone);
    EXPECT_EQ(view_pool_counts().elements.blocks, grown.blocks);
}

// Removing an element twice reports success both times but must free its record once. Were it on
// the free list twice, the next two elements would share one record and overwrite each other.
TEST_F(ViewElements, SecondRemovalDoesNotReturnTheRecordTwice) {
    ViewElement* e = new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 1, 0, 0);
    const int32_t free_before = view_pool_counts().elements.free;
    EXPECT_EQ(remove_view_element(e), 1);
    EXPECT_EQ(remove_view_element(e), 1);
    EXPECT_EQ(view_pool_counts().elements.free, free_before + 1);
    ViewElement* first = new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 1, 0, 0);
    ViewElement* second = new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 1, 0, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(remove_view_element(nullptr), 0);
}

// The heap gives blocks up to a size limit only.
size_t heap_limit = 0;
// Gets its memory from malloc, so it has to be installed together with std::free.
void* limited_heap(size_t size) { return size <= heap_limit ? std::malloc(size) : nullptr; }

TEST_F(ViewElements, PointPoolTakesSmallerBlocksWhenMemoryIsShort) {
    while (view_pool_counts().points.free > 0) new_view_point();
    // The loop above has emptied the free list, so the next point cannot be served without asking
    // the heap for a block.
    const ViewPoolCount before = view_pool_counts().points;
    heap_limit = 3000;
    block_alloc_set_heap(limited_heap, std::free);
    new_view_point();
    // The hooks are taken out right after the single call under test, so the limit does not reach
    // later allocations.
    block_alloc_set_heap(nullptr, nullptr);
    int expected = VIEW_POOL_BLOCK;
    // Rounds a size up to a multiple of BLOCK_GRAIN, which works only if the grain is a power of
    // two. With a grain of 16, 2990 would become 2992. The loop below then looks for the largest
    // record count whose rounded size still fits the limit.
    auto raised = [](size_t bytes) { return (bytes + BLOCK_GRAIN - 1) & ~(BLOCK_GRAIN - 1); };
    while (raised(sizeof(ViewPoint) * static_cast<size_t>(expected)) > heap_limit) --expected;
    const ViewPoolCount after = view_pool_counts().points;
    EXPECT_EQ(after.blocks, before.blocks + 1);
    EXPECT_EQ(after.records, before.records + expected);
    // Guards the test itself: if a full block fitted into 3000 bytes, the checks above would pass
    // without the fallback having been used.
    EXPECT_LT(expected, VIEW_POOL_BLOCK);
}

// Refuses each request, so a pool can serve only what it already holds.
void* no_heap(size_t) { return nullptr; }

// Running out of memory ends the program with exit code 1 and a message naming the pool, so
// callers of the new_ functions get no null back in this case.
TEST(ViewPoolsDeathTest, ExhaustedPoolsStop) {
    struct Case {
        void (*make)();
        const char* message;
    };
    const std::vector<Case> cases = {
        {[] { new_view_point(); }, "No memory for new view points"},
        {[] { new_view_polygon(); }, "No memory for new view polygons"},
        {[] { new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 1, 0, 0); },
         "No memory for new view elements"},
    };
    for (const Case& c : cases) {
        // The statement runs in a child process, so the reset allocator and the refusing heap do
        // not leak into other tests. The endless loop first uses up records that are still free
        // and ends only when the pool exits.
        EXPECT_EXIT(
            {
                block_alloc_reset();
                block_alloc_set_heap(no_heap, std::free);
                for (;;) c.make();
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

// Whether a colour belongs to the system palette is decided by its address, not its value: entries
// 251 and 252 hold the same channels, yet each leaves its own index in red. Without coloured
// lighting, entry 251 also gets its brightest channel in blue, max(10, 20, 30) = 30. The alpha of
// the source is dropped and 255 stored.
TEST_F(ViewElements, GPolygonColours) {
    sColour* palette = system_palette.entries;
    palette[100] = {10, 200, 30, 7};
    palette[251] = {10, 20, 30, 0};
    palette[252] = {10, 20, 30, 0};
    palette[253] = {90, 20, 30, 0};
    // Lives outside the palette, so it has no index. Its two-point case shows that lines are
    // exempt only for palette entries: blue still becomes max(1, 2, 3) = 3.
    static const sColour loose = {1, 2, 3, 4};
    struct Case {
        bool coloured;
        const sColour* colour;
        int32_t points;
        sColour expected;
    };
    const std::vector<Case> cases = {
        // System palette entries below 251 are taken as they are, with or
        // without coloured lighting.
        {true, &palette[100], 3, {10, 200, 30, 255}},
        {false, &palette[100], 3, {10, 200, 30, 255}},
        {true, &palette[251], 3, {10, 20, 251, 255}},
        {false, &palette[251], 3, {30, 20, 251, 255}},
        // 252 and up on a face select a translucency mode through red.
        {true, &palette[252], 3, {10, 20, 252, 255}},
        // A line takes its entry as it is.
        {true, &palette[252], 2, {10, 20, 30, 255}},
        {false, &palette[252], 2, {10, 20, 30, 255}},
        {false, &palette[253], 4, {90, 20, 253, 255}},
        // Other colours carry their brightest channel in blue without
        // coloured lighting.
        {true, &loose, 3, {1, 2, 3, 255}},
        {false, &loose, 3, {3, 2, 3, 255}},
        {false, &loose, 2, {3, 2, 3, 255}},
    };
    std::vector<Vector> points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    for (const Case& c : cases) {
        graphics_state.capability_flags = c.coloured ? GFX_CAP_COLOURED_LIGHTING : 0;
        std::vector<int32_t> indices = {0, 1, 2, 3};
        ShapePolygon polygon{c.colour, c.points, indices.data(), {0, 0, 4096}, nullptr};
        ViewElement element{};
        // A new table for each case, so no case picks up points made by an earlier one.
        std::vector<ViewPoint*> table(points.size(), nullptr);
        GPolygon* p = new_gpolygon(&polygon, points, &element, table);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->colour.blue, c.expected.blue) << "case index " << (&c - cases.data());
        EXPECT_EQ(p->colour.green, c.expected.green) << "case index " << (&c - cases.data());
        EXPECT_EQ(p->colour.red, c.expected.red) << "case index " << (&c - cases.data());
        EXPECT_EQ(p->colour.alpha, c.expected.alpha) << "case index " << (&c - cases.data());
    }
}

// The table maps shape indices to the points already made for them. A null slot is filled on first
// use, which is how polygons of one shape come to share points.
TEST_F(ViewElements, GPolygonPointsAndTexture) {
    graphics_state.frame_counter = 40;
    std::vector<Vector> points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    std::vector<int32_t> indices = {2, 0, 1};
    ShapeTextureRecord texture{nullptr, {{{1, 2}, {3, 4}, {5, 6}, {0, 0}}}};
    ShapePolygon polygon{&system_palette.entries[50], 3, indices.data(), {0, 4096, 0}, &texture};
    ViewElement element{};
    element.shift = 3;
    std::vector<ViewPoint*> table(3, nullptr);
    GPolygon* p = new_gpolygon(&polygon, points, &element, table);
    ASSERT_NE(p, nullptr);
    // Corner 0 refers to shape point 2, so its point is stored in slot 2 and starts with that
    // point's coordinates, both as local and as view.
    EXPECT_EQ(p->points[0], table[2]);
    EXPECT_EQ(p->points[0]->local.x, 7);
    EXPECT_EQ(p->points[0]->view.z, 9);
    // One behind the frame counter, 40 - 1, so a new point does not carry the stamp of the current
    // frame.
    EXPECT_EQ(p->points[0]->stamp, 39);
    EXPECT_EQ(p->points[0]->shift, 3);
    // Texture pairs go by corner, not by point index: corner 2 is shape point 1 but takes the
    // third pair, (5, 6).
    EXPECT_EQ(p->uv[2].v, 6);
    // An index past the table is refused before anything is made.
    std::vector<int32_t> bad = {0, 1, 3};
    ShapePolygon outside{&system_palette.entries[50], 3, bad.data(), {0, 0, 4096}, nullptr};
    EXPECT_EQ(new_gpolygon(&outside, points, &element, table), nullptr);
}

// The five indices are valid, so the corner count alone is at fault. Unlike a bad index, which
// gives null, this ends the program.
TEST(ViewElementsDeathTest, FivePointPolygonStops) {
    std::vector<Vector> points(5, Vector{0, 0, 0});
    std::vector<int32_t> indices = {0, 1, 2, 3, 4};
    sColour colour{};
    ShapePolygon polygon{&colour, 5, indices.data(), {0, 0, 4096}, nullptr};
    ViewElement element{};
    std::vector<ViewPoint*> table(5, nullptr);
    EXPECT_EXIT(new_gpolygon(&polygon, points, &element, table), ::testing::ExitedWithCode(1),
                "More than 4 points in new GPolygon");
}

// The two triangles have six corners but only four distinct points, so four records are taken. On
// removal points 0 and 2 are met twice; returning them twice would bring the count below where it
// started.
TEST_F(ViewElements, SharedPointsAreMadeAndReturnedOnce) {
    TestShape shape = square();
    const ViewPoolCounts before = view_pool_counts();
    ViewElement* e = new_shape_instance(&shape.shape, {0, 0, 0}, nullptr, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(in_use(view_pool_counts().points), in_use(before.points) + 4);
    EXPECT_EQ(in_use(view_pool_counts().polygons), in_use(before.polygons) + 2);
    const GPolygon* first = e->instance->polygons;
    EXPECT_EQ(first->points[0], first->next->points[0]);
    EXPECT_EQ(first->points[2], first->next->points[1]);

    remove_view_element(e);
    const ViewPoolCounts after = view_pool_counts();
    EXPECT_EQ(in_use(after.points), in_use(before.points));
    EXPECT_EQ(in_use(after.polygons), in_use(before.polygons));
    EXPECT_EQ(in_use(after.instances), in_use(before.instances));
    EXPECT_EQ(in_use(after.elements), in_use(before.elements));
}

// With the last argument 0 a shape must fit a table of SHAPE_MAX_POINTS entries; with 1 the
// element gets a table of its own size. Indices past the shape's points and faces without corners
// are refused either way.
TEST_F(ViewElements, ShapesThatDoNotFitThePointTableAreRefused) {
    std::vector<Vector> many(SHAPE_MAX_POINTS + 1, Vector{1, 1, 1});
    // One point too many for the common table, though its highest index is valid for the shape.
    // That makes size the only ground for refusal.
    TestShape big(many, {{0, 1, SHAPE_MAX_POINTS}});
    TestShape bad_index({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}});
    TestShape no_points({{0, 0, 0}}, {{}});
    const ViewPoolCounts before = view_pool_counts();

    EXPECT_EQ(new_shape_instance(&big.shape, {0, 0, 0}, nullptr, 0, 0), nullptr);
    EXPECT_EQ(new_polygon_group(&big.shape, {0, 0, 0}, nullptr, 0, 0), nullptr);
    for (int own = 0; own <= 1; ++own) {
        EXPECT_EQ(new_shape_instance(&bad_index.shape, {0, 0, 0}, nullptr, 0, own), nullptr);
        EXPECT_EQ(new_polygon_group(&bad_index.shape, {0, 0, 0}, nullptr, 0, own), nullptr);
        EXPECT_EQ(create_shape_instance(&no_points.shape, {0, 0, 0}, nullptr, 0, own), nullptr);
    }
    // The first two indices of bad_index are good, so a refusal must not leave points behind for
    // them.
    EXPECT_EQ(in_use(view_pool_counts().points), in_use(before.points));
    EXPECT_EQ(in_use(view_pool_counts().elements), in_use(before.elements));

    // An own table is as large as the shape.
    ViewElement* own = new_shape_instance(&big.shape, {0, 0, 0}, nullptr, 0, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->instance->point_count, SHAPE_MAX_POINTS + 1);
    // Corner 2 uses index SHAPE_MAX_POINTS, the last slot of the larger table.
    EXPECT_EQ(own->instance->polygons->points[2]->local.x, 1);
}

// The offset is the middle of the box around the points, and the radius is measured from there
// with the approximate length: the larger part plus a quarter of the smaller.
TEST_F(ViewElements, PolygonBounds) {
    ViewPoint a{}, b{}, c{};
    a.local = {-10, 0, 4};
    b.local = {20, 7, 4};
    c.local = {5, -3, 4};
    GPolygon polygon{};
    polygon.point_count = 3;
    // The empty fourth slot must not be read; point_count says where the corners end.
    polygon.points = {&a, &b, &c, nullptr};
    Vector offset{}, lo{}, hi{};
    const int32_t r = polygon_bounds(&polygon, offset, &lo, &hi);
    EXPECT_EQ(offset.x, 5);
    EXPECT_EQ(offset.y, 2);  // (-3 + 7) / 2
    EXPECT_EQ(offset.z, 4);
    EXPECT_EQ(lo.x, -10);
    EXPECT_EQ(hi.y, 7);
    // Farthest point b at (15, 5, 0): 15 + 5 / 4 = 16, plus a quarter.
    EXPECT_EQ(r, 20);
}

// The radius is stored with the shift applied, 40 << 3 = 320, while the bounds stay in shape
// units: bounds_max.y is still 100. Flags combine the pending ones with the shading word for
// shapes, and the pending ones are then cleared.
TEST_F(ViewElements, ShapeInstanceFields) {
    TestShape shape = square();
    shape.shape.shift = 3;
    shape.shape.radius = 40;
    shape.shape.bounds_max = {100, 100, 0};
    Matrix orientation = identity_matrix;
    graphics_state.shading_shape = 0x200;
    view_state.next_element_flags = ELEMENT_UNLIT;
    ViewElement* e = new_shape_instance(&shape.shape, {5000, 0, 0}, &orientation, 77, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, E_SHAPE);
    EXPECT_EQ(e->draw, draw_shape_instance);
    EXPECT_EQ(e->radius, 320);
    EXPECT_EQ(e->sort_radius, 0);
    EXPECT_EQ(e->user_value, 77);
    // The element keeps the caller's pointer, so the matrix has to live as long as the element is
    // used.
    EXPECT_EQ(e->matrix, &orientation);
    EXPECT_EQ(e->flags, ELEMENT_UNLIT | 0x200);
    EXPECT_EQ(e->bucket, 5);
    EXPECT_EQ(e->bounds_max.y, 100);
    EXPECT_EQ(e->instance->point_count, 4);
    EXPECT_EQ(view_state.next_element_flags, 0u);

    // create_shape_instance builds the element without putting it in a bucket, which bucket 0
    // marks. Removal has to cope with that state too.
    ViewElement* unplaced = create_shape_instance(&shape.shape, {0, 0, 0}, nullptr, 0, 0);
    EXPECT_EQ(unplaced->bucket, 0);
    remove_view_element(unplaced);
}

// A group turns its points and normals once, when it is made, and its polygons become separate
// elements with their own buckets. The turn weights the matrix rows by the coordinates: (100, 0,
// 0) gives 100 times the first row, (0, 0, 100), and (0, 0, 100) gives (-100, 0, 0).
TEST_F(ViewElements, PolygonGroupBakesItsMatrix) {
    TestShape shape({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {0, 0, 0}}, {{0, 1, 2}, {0, 2, 3}},
                    {{0, 0, 4096}, {4096, 0, 0}});
    shape.shape.radius = 10;
    shape.shape.shift = 1;
    Matrix quarter_turn = identity_matrix;
    matrix_from_angles(&quarter_turn, {0, ANGLE_QUARTER, 0});  // rows (0 0 1) (0 1 0) (-1 0 0)
    graphics_state.shading_other = 0x100;
    ViewElement* group = new_polygon_group(&shape.shape, {0, 0, 0}, &quarter_turn, 5, 1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->kind, E_GROUP);
    // The turn is already in the points, so a matrix kept here would stand for a second one.
    EXPECT_EQ(group->matrix, nullptr);
    EXPECT_EQ(group->radius, 20);
    EXPECT_EQ(view_state.group_list, group);
    // The bake switch lives in the shared view_state and must be off again afterwards, or elements
    // made later would be affected.
    EXPECT_FALSE(view_state.bake);
    ASSERT_EQ(list_count(group->instance->children), 2);

    auto* first = reinterpret_cast<ViewElement*>(list_first(group->instance->children));
    auto* second = reinterpret_cast<ViewElement*>(list_next(list_first(group->instance->children),
                                                            group->instance->children));
    EXPECT_EQ(first->kind, E_POLYGON);
    EXPECT_EQ(first->draw, draw_polygon_element);
    EXPECT_EQ(first->user_value, 25);
    // Polygons of a group take the shading word for other elements, not the one for shapes.
    EXPECT_EQ(first->flags, 0x100u);
    EXPECT_GT(first->bucket, 0);
    // Normals and points made in world orientation.
    EXPECT_EQ(first->polygon->normal.x, -4096);
    EXPECT_EQ(second->polygon->normal.z, 4096);
    EXPECT_EQ(first->polygon->points[0]->local.z, 100);
    EXPECT_EQ(first->polygon->points[2]->local.x, -100);
    // Shared point 0 and 2 of the shape are shared between the two children.
    EXPECT_EQ(first->polygon->points[0], second->polygon->points[0]);

    const ViewPoolCounts before = view_pool_counts();
    // Removing the group takes its two children with it, three elements in all, and returns the
    // four shared points once each.
    remove_view_element(group);
    EXPECT_EQ(view_state.group_list, nullptr);
    EXPECT_EQ(in_use(view_pool_counts().points), in_use(before.points) - 4);
    EXPECT_EQ(in_use(view_pool_counts().elements), in_use(before.elements) - 3);
}

// The caller's list of polygons becomes a group with one child for each polygon. The group keeps
// the radius it was given, while a child works out its own from its points.
TEST_F(ViewElements, PolygonListGroup) {
    List* polygons = list_new();
    for (int i = 0; i < 2; ++i) {
        GPolygon* p = new_view_polygon();
        p->point_count = 2;
        for (int k = 0; k < 2; ++k) {
            p->points[static_cast<size_t>(k)] = new_view_point();
            // Puts the second line from x = 1000 to 1040, so its middle is 1020 and its half
            // length 20, the numbers checked below.
            p->points[static_cast<size_t>(k)]->local = {i * 1000 + k * 40, 0, 0};
        }
        list_append(reinterpret_cast<ListItem>(p), polygons);
    }
    graphics_state.shading_flagged = 0x300;
    view_state.next_element_flags = ELEMENT_NO_FOG;
    ViewElement* group = new_polygon_list_group(polygons, {0, 0, 0}, 5000, 9, 2);
    EXPECT_EQ(group->radius, 5000);
    EXPECT_EQ(group->sort_radius, 5000);
    // The group itself gets just the pending flags; the shading word and the polygon list mark go
    // to the children.
    EXPECT_EQ(group->flags, ELEMENT_NO_FOG);
    // List items carry no type, so the cast must match what was put in: polygons in the caller's
    // list, elements in a group's children.
    auto* child = reinterpret_cast<ViewElement*>(list_last(group->instance->children));
    EXPECT_EQ(child->flags, ELEMENT_NO_FOG | 0x300 | ELEMENT_POLYGON_LIST);
    EXPECT_EQ(child->offset.x, 1020);
    EXPECT_EQ(child->user_value, 9);
    EXPECT_EQ(child->radius, 25 << 2);  // 20 + 20/4, in units of 4
    EXPECT_EQ(child->sort_radius, 2 * child->radius);
    list_free(polygons);
}

// Points shared between polygons must be multiplied once. A second pass over the shared point 2
// would give 100 * 2.5 * 2.5 = 625 instead of 250, and 400 instead of 200 in the group.
TEST_F(ViewElements, ScaleMultipliesEverySharedPointOnce) {
    TestShape shape = square();
    ViewElement* instance = new_shape_instance(&shape.shape, {0, 0, 0}, nullptr, 0, 1);
    instance->offset = {3, 0, -5};
    scale_view_element(instance, 2.5f);
    const GPolygon* p = instance->instance->polygons;
    EXPECT_EQ(p->points[0]->local.x, 0);
    EXPECT_EQ(p->points[1]->local.x, 250);
    EXPECT_EQ(p->points[2]->local.y, 250);  // shared by both triangles
    EXPECT_EQ(p->next->points[1], p->points[2]);
    EXPECT_EQ(instance->radius, 250);
    EXPECT_EQ(instance->offset.x, 7);   // 7.5 toward zero
    EXPECT_EQ(instance->offset.z, -12);  // -12.5 toward zero

    // The polygons of a group share points across children.
    ViewElement* group = new_polygon_group(&shape.shape, {0, 0, 0}, nullptr, 0, 1);
    scale_view_element(group, 2.0f);
    auto* child = reinterpret_cast<ViewElement*>(list_first(group->instance->children));
    EXPECT_EQ(child->polygon->points[2]->local.x, 200);
    EXPECT_EQ(child->polygon->points[2]->local.y, 200);
    EXPECT_EQ(scale_view_element(nullptr, 2.0f), 1);
}

// A point's normal is the sum of the normals of the faces that use it, brought back to unit
// length. Point 0 is in both triangles and gets the mixture; points 1 and 3 are in one each and
// get that face's normal.
TEST_F(ViewElements, SmoothKeepsScreenWordsAndSumsFaceNormals) {
    TestShape shape({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, {{0, 1, 2}, {0, 2, 3}},
                    {{0, 0, 4096}, {4096, 0, 0}});
    ViewElement* e = new_shape_instance(&shape.shape, {0, 0, 0}, nullptr, 0, 1);
    const GPolygon* p = e->instance->polygons;
    // These four corners are the square's four distinct points. Marker values in their screen
    // words show whether smoothing overwrites them.
    for (ViewPoint* point : {p->points[0], p->points[1], p->points[2], p->next->points[2]}) {
        point->screen_x = 1234;
        point->screen_y = -77;
    }
    smooth_view_element(e);
    // Normalised with the library's own function, so the expected value has the same rounding.
    Vector both = {4096, 0, 4096};
    vector_normalise(both);
    EXPECT_EQ(p->points[0]->normal.x, both.x);
    EXPECT_EQ(p->points[0]->normal.z, both.z);
    EXPECT_EQ(p->points[1]->normal.x, 0);
    EXPECT_EQ(p->points[1]->normal.z, 4096);
    EXPECT_EQ(p->next->points[2]->normal.x, 4096);
    for (ViewPoint* point : {p->points[0], p->points[1], p->points[2], p->next->points[2]}) {
        EXPECT_EQ(point->screen_x, 1234);
        EXPECT_EQ(point->screen_y, -77);
    }
}

// Each polygon becomes a shape element with points of its own, centred on the polygon's middle.
// That middle, shifted, is added to the position, so the piece stays where the polygon was.
TEST_F(ViewElements, SplitMakesOnePiecePerPolygon) {
    TestShape shape({{10, 0, 0}, {20, 0, 0}, {10, 10, 0}, {40, 40, 40}}, {{0, 1, 2}, {3, 2, 1}});
    shape.shape.shift = 2;
    ViewElement* e = new_shape_instance(&shape.shape, {1000, 0, 0}, nullptr, 6, 1);
    // Written after the instance was made, so the pieces must take their texture pairs from its
    // polygons and not from the shape.
    e->instance->polygons->uv = {{{1, 1}, {2, 2}, {3, 3}, {0, 0}}};
    List* pieces = split_shape_instance(e, 1);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(list_count(pieces), 2);
    auto* piece = reinterpret_cast<ViewElement*>(list_first(pieces));
    EXPECT_EQ(piece->kind, E_SHAPE);
    EXPECT_EQ(piece->user_value, 6);
    EXPECT_GT(piece->bucket, 0);
    // The polygon's middle (15, 5, 0) moves into the position; the sphere
    // is centred on the points.
    EXPECT_EQ(piece->position.x, 1000 + (15 << 2));
    EXPECT_EQ(piece->position.y, 5 << 2);
    const Vector centre = element_centre(piece);
    EXPECT_EQ(centre.x, piece->position.x);
    EXPECT_EQ(centre.y, piece->position.y);
    const GPolygon* front = piece->instance->polygons;
    // Local points are now relative to the middle: 20 - 15 = 5 here, and 10 - 5 = 5 for the next
    // corner.
    EXPECT_EQ(front->points[1]->local.x, 5);
    EXPECT_EQ(front->points[2]->local.y, 5);
    EXPECT_NE(front->points[0], e->instance->polygons->points[0]);
    // The back face: first point kept, the others reversed, normal negated.
    const GPolygon* back = front->next;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->points[0], front->points[0]);
    EXPECT_EQ(back->points[1], front->points[2]);
    EXPECT_EQ(back->points[2], front->points[1]);
    EXPECT_EQ(back->uv[1].u, 3);
    EXPECT_EQ(back->normal.z, -4096);

    // Front and back use the same three points, so removing the piece returns three and not six.
    const ViewPoolCounts before = view_pool_counts();
    remove_view_element(piece);
    EXPECT_EQ(in_use(view_pool_counts().points), in_use(before.points) - 3);
    list_free(pieces);

    ViewElement* custom = new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 1, 0, 0);
    EXPECT_EQ(split_shape_instance(custom, 0), nullptr);
}

// Refreshing works on shape elements only; another kind ends the program instead of returning an
// error.
TEST(ViewElementsDeathTest, RefreshOfANonShapeStops) {
    ViewElement custom{};
    custom.kind = E_CUSTOM;
    EXPECT_EXIT(refresh_shape_element(&custom), ::testing::ExitedWithCode(1),
                "Element type is not E_SHAPE in refresh element");
}

// Moving a group must pass the position and matrix on to its children, since those are the
// elements that stand in the buckets.
TEST_F(ViewElements, MoveAndRefresh) {
    TestShape shape = square();
    ViewElement* group = new_polygon_group(&shape.shape, {0, 0, 0}, nullptr, 0, 1);
    Matrix orientation = identity_matrix;
    move_view_element(group, {5, 6, 7}, &orientation);
    // The list is a ring whose head node carries no item, so the walk starts at the node after it
    // and stops on reaching it again.
    for (ListNode* n = group->instance->children->next; n != group->instance->children; n = n->next) {
        auto* child = reinterpret_cast<ViewElement*>(n->item);
        EXPECT_EQ(child->position.z, 7);
        EXPECT_EQ(child->matrix, &orientation);
    }
    EXPECT_EQ(move_view_element(nullptr, {0, 0, 0}, nullptr), 1);

    ViewElement* e = new_shape_instance(&shape.shape, {0, 0, 0}, nullptr, 0, 1);
    GPolygon* p = e->instance->polygons;
    p->points[0]->view = {0, 0, 0};
    // Refreshing takes the normal from the view coordinates, filled in by hand because nothing is
    // drawn. The edges are long on purpose: 65536 * 65536 is 2^32, too large for a 32-bit product.
    p->points[1]->view = {4096 * 16, 0, 0};
    p->points[2]->view = {0, 4096 * 16, 0};
    // Cleared first, so a normal left over from the shape cannot pass the check.
    p->normal = {0, 0, 0};
    refresh_shape_element(e);
    EXPECT_EQ(p->normal.x, 0);
    EXPECT_EQ(p->normal.y, 0);
    EXPECT_EQ(std::abs(p->normal.z), 4096);
}

// The three words go to custom elements, group polygons and polygons from a list, in that order.
// The last two are told apart by ELEMENT_POLYGON_LIST, and flags outside the shading bits, such as
// ELEMENT_UNLIT, must survive.
TEST_F(ViewElements, ShadingIsReappliedByKind) {
    ViewElement* custom = new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 1, 0, 0);
    TestShape shape = square();
    ViewElement* group = new_polygon_group(&shape.shape, {0, 0, 0}, nullptr, 0, 1);
    auto* child = reinterpret_cast<ViewElement*>(list_first(group->instance->children));
    List* polygons = list_new();
    GPolygon* p = new_view_polygon();
    p->point_count = 1;
    p->points[0] = new_view_point();
    list_append(reinterpret_cast<ListItem>(p), polygons);
    ViewElement* list_group = new_polygon_list_group(polygons, {0, 0, 0}, 10, 0, 0);
    auto* listed = reinterpret_cast<ViewElement*>(list_first(list_group->instance->children));
    custom->flags |= ELEMENT_UNLIT;

    reapply_element_shading(0x100, 0x200, 0x300);
    EXPECT_EQ(custom->flags, ELEMENT_UNLIT | 0x100);
    EXPECT_EQ(child->flags & ELEMENT_RENDER_BITS, 0x200u);
    EXPECT_EQ(listed->flags & ELEMENT_RENDER_BITS, 0x300u);
    list_free(polygons);
}

// Entries 10 to 29 are a grey ramp of 20 steps, so entry 11 is 255 / 19 = 13. Entries 30 to 245
// are a 6 x 6 x 6 colour cube in steps of 51, with blue changing fastest: 30 + 36 * 5 + 6 * 1 + 2
// has red 255, green 51 and blue 102.
TEST_F(ViewElements, SystemPalette) {
    sColour* entries = system_palette.entries;
    // Entries on either side of the generated range get odd values first, to show that setting up
    // the palette leaves them alone.
    entries[5] = {1, 2, 3, 4};
    entries[250] = {5, 6, 7, 8};
    init_system_palette();
    struct Case {
        int index;
        sColour expected;
    };
    const std::vector<Case> cases = {
        {5, {1, 2, 3, 4}},         {10, {0, 0, 0, 255}},      {11, {13, 13, 13, 255}},
        {29, {255, 255, 255, 255}}, {30, {0, 0, 0, 255}},      {31, {51, 0, 0, 255}},
        {30 + 36 * 5 + 6 * 1 + 2, {102, 51, 255, 255}},       {245, {255, 255, 255, 255}},
        {250, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        const sColour& e = entries[c.index];
        EXPECT_EQ(e.blue, c.expected.blue) << c.index;
        EXPECT_EQ(e.green, c.expected.green) << c.index;
        EXPECT_EQ(e.red, c.expected.red) << c.index;
        EXPECT_EQ(e.alpha, c.expected.alpha) << c.index;
    }
}

}  // namespace

namespace {

// Works from the local coordinates, whereas refresh_shape_element uses the view ones, so changing
// local.z is enough to tilt the result. Points 0 and 3 move together, which keeps the square flat.
TEST_F(ViewElements, NormalsFollowMovedPoints) {
    TestShape shape = square();
    ViewElement* e = new_shape_instance(&shape.shape, {0, 0, 0}, nullptr, 0, 1);
    GPolygon* p = e->instance->polygons;
    refresh_element_normals(e);
    const Vector flat = p->normal;
    EXPECT_EQ(std::abs(flat.z), 4096);
    // Tilt the square about y: the first point moves back.
    for (ViewPoint* point : {p->points[0], p->next->points[2]}) point->local.z = 100;
    EXPECT_EQ(refresh_element_normals(e), 1);
    EXPECT_NE(p->normal.x, 0);
    EXPECT_EQ(p->points[1]->normal, p->normal);  // only on the first triangle
    ViewElement* custom = new_custom_element(draw_nothing, {0, 0, 0}, nullptr, 1, 0, 0);
    EXPECT_EQ(refresh_element_normals(custom), 0);
    // Null gives 0 here, the same as a kind without polygons, while moving or scaling null returns
    // 1.
    EXPECT_EQ(refresh_element_normals(nullptr), 0);
}

}  // namespace
