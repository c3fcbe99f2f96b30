/*
 * Checks how square texture slots get places inside registered square surfaces, each handled as a
 * region that is split into quadrants on demand. A request takes free space in the smallest region
 * that can serve it, and takes over another slot's place only when that slot has gone undrawn long
 * enough by the global frame counter. Leaves point back to their owning slots and regions point to
 * their surfaces, so both have to stay at fixed addresses while in use. The fixture sets the
 * allocator and the frame counter up before each test and frees the regions after it.
 */
#include "dunmoss/scene/ground_texture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

namespace {

// Matches a process that ended with the fatal error code, so a crash or a normal exit does not
// pass as a fatal request.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// Regions only read a surface's size, so plain records serve.
sSurface square(uint16_t side) {
    sSurface s{};
    s.width = side;
    s.height = side;
    return s;
}

// last_use stays 0, which at frame 10 makes the slot old enough to lose its place. Tests that need
// a place to be held set last_use themselves.
GroundTextureSlot slot_of(int32_t width) {
    GroundTextureSlot slot{};
    slot.width = width;
    return slot;
}

class GroundTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        graphics_state.frame_counter = 10;
    }
    // The region table outlives the fixture and holds pointers to its surfaces, so leaving it
    // filled would hand dangling pointers to the next test.
    void TearDown() override { free_ground_tex_regions(); }

    // Regions of 256 and 512, in that order.
    void register_256_and_512() {
        // The order fixes the indices used below: region 0 is the 256 one and region 1 the 512
        // one.
        register_ground_tex_surface(&s256);
        register_ground_tex_surface(&s512);
    }

    sSurface s256 = square(256);
    sSurface s512 = square(512);
};

struct Place {
    int32_t x, y;
    sSurface* surface;
};

TEST_F(GroundTextureTest, SplitsTheSmallestFittingRegionInQuadrantOrder) {
    register_256_and_512();
    // The 256 region splits to 128 and then to 64; each further request
    // takes the next quadrant, then the next 128 quadrant's first.
    const std::array<Place, 6> expected = {{{0, 0, &s256},
                                            {64, 0, &s256},
                                            {0, 64, &s256},
                                            {64, 64, &s256},
                                            {128, 0, &s256},
                                            {192, 0, &s256}}};
    // All six slots are old enough to be reused, yet each request gets a new place, so free space
    // comes before reuse. The vector has its full size from the start because leaves keep the
    // slots' addresses.
    std::vector<GroundTextureSlot> slots(expected.size(), slot_of(64));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(alloc_ground_texture(&slots[i]), 1);
        EXPECT_EQ(slots[i].x, expected[i].x);
        EXPECT_EQ(slots[i].y, expected[i].y);
        EXPECT_EQ(slots[i].surface, expected[i].surface);
        EXPECT_EQ(slots[i].flags, GROUND_SLOT_PLACED);
    }
    const TexLeaf* root = ground_tex_region(0)->root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->flags, TEX_LEAF_SPLIT);
    EXPECT_EQ(root->children[0]->flags, TEX_LEAF_SPLIT);
    EXPECT_EQ(root->children[0]->children[3]->owner, &slots[3]);
    // A region has no leaves until something is placed in it, so the unused 512 one still has no
    // root.
    EXPECT_EQ(ground_tex_region(1)->root, nullptr);
}

TEST_F(GroundTextureTest, ARegionOfTheExactWidthIsTakenWhole) {
    register_256_and_512();
    GroundTextureSlot a = slot_of(512);
    ASSERT_EQ(alloc_ground_texture(&a), 1);
    EXPECT_EQ(a.surface, &s512);
    EXPECT_EQ(ground_tex_region(1)->root->flags, TEX_LEAF_GIVEN_OUT);
    // A partly used 256 region is preferred to splitting further regions.
    GroundTextureSlot b = slot_of(128), c = slot_of(128);
    ASSERT_EQ(alloc_ground_texture(&b), 1);
    ASSERT_EQ(alloc_ground_texture(&c), 1);
    EXPECT_EQ(b.surface, &s256);
    EXPECT_EQ(c.surface, &s256);
    EXPECT_EQ(c.x, 128);
}

// Frames are counted after the slots were drawn at frame 10.
TEST_F(GroundTextureTest, APlaceIsReusedOnlyAfterTwoFramesUndrawn) {
    register_256_and_512();
    GroundTextureSlot first = slot_of(512);
    // Drawn at frame 10, the place is 0, 1 and 2 frames old in the three cases, and only the last
    // is enough. The 256 region is too small to help, so the request depends on this one place.
    first.last_use = 10;
    ASSERT_EQ(alloc_ground_texture(&first), 1);

    struct Case {
        uint32_t frame;
        int placed;
    };
    const std::array<Case, 3> cases = {{{10, 0}, {11, 0}, {12, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        graphics_state.frame_counter = c.frame;
        GroundTextureSlot second = slot_of(512);
        second.flags = 0x8;
        second.x = 7;
        EXPECT_EQ(alloc_ground_texture(&second), c.placed);
        if (c.placed == 1) {
            EXPECT_EQ(second.surface, &s512);
            EXPECT_EQ(second.flags, 0x8 | GROUND_SLOT_PLACED);
            // Losing the place clears the flag but not the surface, so the flag alone tells
            // whether a slot's position still counts.
            EXPECT_EQ(first.flags & GROUND_SLOT_PLACED, 0u);
            EXPECT_EQ(first.surface, &s512);  // the stale place is kept
            EXPECT_EQ(ground_tex_region(1)->root->owner, &second);
            EXPECT_EQ(ground_tex_region(1)->root->stamp, 12);
        } else {
            // A failed request clears the slot.
            EXPECT_EQ(second.flags, 0u);
            EXPECT_EQ(second.x, 0);
            EXPECT_EQ(second.surface, nullptr);
        }
    }
}

TEST_F(GroundTextureTest, ReuseSearchesTheSubtreeDepthFirst) {
    register_ground_tex_surface(&s256);
    std::array<GroundTextureSlot, 4> slots;
    for (GroundTextureSlot& s : slots) {
        s = slot_of(128);
        ASSERT_EQ(alloc_ground_texture(&s), 1);
    }
    // At frame 10 the ages are 1, 7, 8 and 10 (the last slot keeps 0). The search must pass over
    // the first and stop at the second, so it takes the first leaf that is old enough and not the
    // oldest.
    slots[0].last_use = 9;
    slots[1].last_use = 3;
    slots[2].last_use = 2;
    graphics_state.frame_counter = 10;
    const GroundTextureSlot probe = slot_of(128);
    TexLeaf* root = ground_tex_region(0)->root;
    EXPECT_EQ(reuse_tex_leaf(&probe, root, 1)->owner, &slots[1]);
    // Without the age every given-out leaf counts: the first one found.
    EXPECT_EQ(reuse_tex_leaf(&probe, root, 0)->owner, &slots[0]);
    const GroundTextureSlot wide = slot_of(512);
    EXPECT_EQ(reuse_tex_leaf(&wide, root, 1), nullptr);
    EXPECT_EQ(reuse_tex_leaf(&probe, nullptr, 1), nullptr);
}

TEST_F(GroundTextureTest, FreeingTakesEveryPlaceBackAndLeavesTheRegionsWhole) {
    register_256_and_512();
    std::array<GroundTextureSlot, 5> slots = {slot_of(64), slot_of(64), slot_of(512), slot_of(32),
                                              slot_of(128)};
    for (GroundTextureSlot& s : slots) ASSERT_EQ(alloc_ground_texture(&s), 1);
    // Counted while the leaves are in use. Freeing must raise the number, because leaves go back
    // to a free list, and the next request must lower it again. The regions themselves stay
    // registered.
    const int free_before = free_tex_leaf_count();
    free_ground_textures();
    for (const GroundTextureSlot& s : slots) EXPECT_EQ(s.flags & GROUND_SLOT_PLACED, 0u);
    EXPECT_EQ(ground_tex_region(0)->root, nullptr);
    EXPECT_EQ(ground_tex_region(1)->root, nullptr);
    EXPECT_GT(free_tex_leaf_count(), free_before);
    EXPECT_EQ(ground_tex_region_count(), 2);

    // The same sequence again lands in the same places, from recycled leaves.
    const int free_after = free_tex_leaf_count();
    GroundTextureSlot again = slot_of(64);
    ASSERT_EQ(alloc_ground_texture(&again), 1);
    EXPECT_EQ(again.x, 0);
    EXPECT_EQ(again.surface, &s256);
    EXPECT_LT(free_tex_leaf_count(), free_after);
}

TEST_F(GroundTextureTest, WidthsThatSplittingCannotMeetGetNoPlace) {
    sSurface s4 = square(4);
    register_ground_tex_surface(&s4);
    // A leaf of 4 splits into four of 2; a leaf of 2 is never split.
    std::array<GroundTextureSlot, 4> quarters;
    for (GroundTextureSlot& s : quarters) {
        s = slot_of(2);
        // Marks the place as drawn in the current frame, so the requests below cannot succeed by
        // taking it over.
        s.last_use = 10;
        EXPECT_EQ(alloc_ground_texture(&s), 1);
    }
    for (int32_t w : {1, 3, 0, -4}) {
        SCOPED_TRACE(w);
        GroundTextureSlot s = slot_of(w);
        // Set beforehand to show that a failed request clears the flag.
        s.flags = GROUND_SLOT_PLACED;
        EXPECT_EQ(alloc_ground_texture(&s), 0);
        EXPECT_EQ(s.flags, 0u);
    }
}

// Placing a width of 2 splits 16 to 8, to 4 and to 2. The root then has quadrants and cannot serve
// 16 even though most of it is free, while 8 goes to the second quadrant.
TEST_F(GroundTextureTest, ALeafWithQuadrantsIsNeverGivenOutWhole) {
    sSurface s16 = square(16);
    register_ground_tex_surface(&s16);
    GroundTextureSlot small = slot_of(2), whole = slot_of(16), eight = slot_of(8);
    ASSERT_EQ(alloc_ground_texture(&small), 1);
    EXPECT_EQ(alloc_ground_texture(&whole), 0);
    ASSERT_EQ(alloc_ground_texture(&eight), 1);
    EXPECT_EQ(eight.x, 8);  // quadrant 0 holds the small place
}

TEST_F(GroundTextureTest, TheRegionTableGrowsBy32) {
    // 40 surfaces exceed one step of 32, so the entries must survive the growth. The vector is
    // filled first because the regions keep the surfaces' addresses.
    std::vector<sSurface> surfaces(40, square(64));
    for (sSurface& s : surfaces) register_ground_tex_surface(&s);
    EXPECT_EQ(ground_tex_region_count(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(ground_tex_region(i)->surface, &surfaces[static_cast<size_t>(i)]);
    // TearDown frees again, so freeing an already empty table has to work too.
    free_ground_tex_regions();
    EXPECT_EQ(ground_tex_region_count(), 0);
}

// Each statement runs in a child process, so what it registers does not reach this one. A width
// above the largest region is fatal, whereas a width that merely finds no room returns 0.
TEST_F(GroundTextureTest, FatalRequests) {
    EXPECT_EXIT(
        {
            sSurface s = square(64);
            s.height = 32;
            register_ground_tex_surface(&s);
        },
        fatal_exit, "Surface must be square in register_ground_tex_surface");
    EXPECT_EXIT(
        {
            register_256_and_512();
            GroundTextureSlot s = slot_of(1024);
            alloc_ground_texture(&s);
        },
        fatal_exit, "Texture region width 1024: biggest available 512");
}

}  // namespace
